#include "platform/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/dos_names.h"
#include "platform/failure.h"
#include "platform/heap.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "platform/timer.h"

namespace pc {
namespace {

std::uint8_t gMemory[kMemoryBytes];
Host* gHost = nullptr;
MachineOptions gOptions;
bool gInInterrupt = false;
bool gHostShutDown = false;
// Before this time a safe point has nothing to do but look at the clock: no
// tick, no queued key event and nothing of the host's falls due.
std::uint64_t gSafePointDueUs = 0;

// The host a machine that is not running talks to: time stands still.
class NoHost final : public Host {
  public:
    std::uint64_t NowUs() override { return 0; }
    void Pump() override {}
    void Idle(std::uint64_t) override {}
};
NoHost gNoHost;

}  // namespace

std::uint8_t* Memory() { return gMemory; }

Host& CurrentHost() { return gHost != nullptr ? *gHost : gNoHost; }
const MachineOptions& Options() { return gOptions; }
std::uint64_t NowUs() { return CurrentHost().NowUs(); }
bool InInterrupt() { return gInInterrupt; }

InterruptScope::InterruptScope() : outer_(gInInterrupt) { gInInterrupt = true; }
InterruptScope::~InterruptScope() { gInInterrupt = outer_; }

void SafePoint() {
    if (gInInterrupt) return;
    Host& host = CurrentHost();
    if (host.NowUs() < gSafePointDueUs) return;
    host.Pump();
    DeliverTicks();
    DeliverKeyEvents();
    gSafePointDueUs = std::min(host.PumpDueUs(), NextTickDueUs());
}

void WakeSafePoints() { gSafePointDueUs = 0; }

void IdlePoll() {
    if (gInInterrupt) return;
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
    if (!gInInterrupt) CurrentHost().BusyPoll(passes);
}

void WaitUntilUs(std::uint64_t deadlineUs) {
    for (;;) {
        SafePoint();
        const std::uint64_t now = NowUs();
        if (now >= deadlineUs) return;
        CurrentHost().Idle(gInInterrupt ? deadlineUs : std::min(deadlineUs, NextTickDueUs()));
    }
}

void ShutdownHost() {
    if (gHostShutDown) return;
    gHostShutDown = true;
    CurrentHost().Shutdown();
}

int RunMachine(Host& host, const MachineOptions& options, void (*program)()) {
    gHost = &host;
    gOptions = options;
    gInInterrupt = false;
    gHostShutDown = false;
    gWorkMarked = true;
    gSafePointDueUs = 0;
    std::memset(gMemory, 0, sizeof gMemory);
    ResetInterrupts();
    ResetConsole();
    ResetKeyboard();
    ResetTimer();
    ResetSpeaker();
    ResetMouse(options.mouse);
    ResetHeap();
    SeedRandom(options.randomSeed);
    ResetDos(options);

    int exitCode = 0;
    try {
        program();
    } catch (const ProgramHalt& halt) {
        exitCode = halt.exitCode;
    } catch (const HostStop&) {
        exitCode = kStoppedByHost;
    }
    CurrentHost().SpeakerTone(0);
    ShutdownHost();
    gHost = nullptr;
    return exitCode;
}

}  // namespace pc
