/*
 * Ties the program's main flow to the attached host. A safe point with work due pumps the host,
 * then delivers timer ticks and queued keys, and works out when to look again. Waits and idle
 * polls hand time to the host, and shutdown runs the hooks and the host's own cleanup once per
 * attachment.
 */
#include "platform/machine.h"

#include <algorithm>
#include <vector>

#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/timer.h"

namespace pc {

Host* gHost = nullptr;
std::atomic<std::uint8_t> gSafePointLook{kSafePointWoken | kSafePointReadsClock};
std::uint64_t gSafePointDueUs = 0;
bool gWorkMarked = true;

namespace {

MachineOptions gOptions;
bool gHostShutDown = false;
std::vector<void (*)()> gShutdownHooks;

class NoHost final : public Host {
  public:
    std::uint64_t NowUs() override { return 0; }
    void Pump() override {}
    void Idle(std::uint64_t) override {}
};
NoHost gNoHost;

}  // namespace

Host& StandingStillHost() { return gNoHost; }
const MachineOptions& Options() { return gOptions; }

void DueSafePoint() {
    if (InInterrupt()) return;
    // Taken before the work, so a wake from another thread meanwhile holds
    // for the next safe point.
    gSafePointLook.fetch_and(static_cast<std::uint8_t>(~kSafePointWoken),
                             std::memory_order_relaxed);
    Host& host = CurrentHost();
    // Pump comes first so that keys it queues go out in this same pass; the due times are read
    // only after the deliveries.
    host.Pump();
    DeliverTicks();
    DeliverKeyEvents();
    gSafePointDueUs = std::min(host.PumpDueUs(), NextTickDueUs());
    // Keys that found the buffer full try again at every safe point.
    if (KeyEventsQueued() || gSafePointDueUs == 0)
        WakeSafePoints();
    else if ((gSafePointLook.load(std::memory_order_relaxed) & kSafePointReadsClock) == 0)
        host.WakeSafePointsAt(gSafePointDueUs);
}

void WakeSafePoints() { gSafePointLook.fetch_or(kSafePointWoken, std::memory_order_relaxed); }

// The first poll after marked work counts as busy and clears the mark; another with no work
// between lets the host idle, at most until the next tick.
void IdlePoll() {
    if (InInterrupt()) return;
    if (!gWorkMarked) {
        CurrentHost().AwaitInput();
        CurrentHost().Idle(NextTickDueUs());
        SafePoint();
    } else {
        CurrentHost().BusyPoll(1);
    }
    gWorkMarked = false;
}

void BusyPasses(std::uint64_t passes) {
    if (!InInterrupt()) CurrentHost().BusyPoll(passes);
}

void WaitUntilUs(std::uint64_t deadlineUs) {
    for (;;) {
        SafePoint();
        const std::uint64_t now = NowUs();
        if (now >= deadlineUs) return;
        // DueSafePoint delivers no ticks inside an interrupt, so an overdue tick would remain the
        // nearer limit and keep cutting the wait short.
        CurrentHost().Idle(InInterrupt() ? deadlineUs : std::min(deadlineUs, NextTickDueUs()));
    }
}

void ShutdownHost() {
    if (gHostShutDown) return;
    // Set before the hooks run, so a hook that leads back here returns at once.
    gHostShutDown = true;
    for (const auto hook : gShutdownHooks) hook();
    CurrentHost().Shutdown();
}

// Hooks outlast a change of host, and one registered twice still runs once.
void AtShutdown(void (*hook)()) {
    if (std::find(gShutdownHooks.begin(), gShutdownHooks.end(), hook) == gShutdownHooks.end())
        gShutdownHooks.push_back(hook);
}

void AttachHost(Host& host, const MachineOptions& options) {
    // Only the pointer is kept, so the host must live until DetachHost.
    gHost = &host;
    gOptions = options;
    gHostShutDown = false;
    gWorkMarked = true;
    gSafePointDueUs = 0;
    gSafePointLook.store(host.TimesSafePoints() ? kSafePointWoken
                                                : kSafePointWoken | kSafePointReadsClock);
}

void DetachHost() {
    gHost = nullptr;
    gSafePointLook.store(kSafePointReadsClock);
}

}  // namespace pc
