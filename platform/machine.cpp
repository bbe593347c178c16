#include "platform/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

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
std::uint64_t gWork = 0;
std::uint64_t gWorkAtLastIdlePoll = ~std::uint64_t{0};
std::vector<void (*)()> gShutdownHooks;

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
    CurrentHost().Pump();
    DeliverTicks();
    DeliverKeyEvents();
}

void MarkWork() { ++gWork; }

void IdlePoll() {
    if (gInInterrupt) return;
    if (gWork == gWorkAtLastIdlePoll) {
        CurrentHost().Idle(NextTickDueUs());
        SafePoint();
    } else {
        CurrentHost().BusyPoll();
    }
    gWorkAtLastIdlePoll = gWork;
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
    for (const auto hook : gShutdownHooks) hook();
    CurrentHost().Shutdown();
}

void AtShutdown(void (*hook)()) {
    if (std::find(gShutdownHooks.begin(), gShutdownHooks.end(), hook) == gShutdownHooks.end())
        gShutdownHooks.push_back(hook);
}

int RunMachine(Host& host, const MachineOptions& options, void (*program)()) {
    gHost = &host;
    gOptions = options;
    gInInterrupt = false;
    gHostShutDown = false;
    gWork = 0;
    gWorkAtLastIdlePoll = ~std::uint64_t{0};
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
