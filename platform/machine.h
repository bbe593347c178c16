#pragma once
// The emulated PC as a whole: booting it on a host, running the program on
// it, and the safe points at which interrupts reach the main flow.
#include <cstdint>
#include <map>
#include <string>

#include "platform/host.h"
#include "platform/mouse.h"

namespace pc {

struct MachineOptions {
    // Host folder that is the current directory at start.
    std::string startDir;
    // Drive letters (capitals) and the host folders they stand for; C: is /
    // unless given here.
    std::map<char, std::string> drives;
    MouseDriverKind mouse = MouseDriverKind::Microsoft;
    std::uint32_t randomSeed = 0;
    // Runs DOS executables; empty: none installed.
    std::string dosEmulator = "dosbox";
    // The user's shell, which stands for the command interpreter.
    std::string shell = "/bin/sh";
};

// Boots the machine on the host, runs the program and returns its exit code.
// Whatever way the program ends, the vectors are put back and the host shut down.
int RunMachine(Host& host, const MachineOptions& options, void (*program)());

Host& CurrentHost();
const MachineOptions& Options();
std::uint64_t NowUs();

// A safe point: the host's input comes in, due ticks and key events run
// their interrupt handlers. Does nothing inside an interrupt handler.
void SafePoint();
// Console and file operations mark work; a key poll with no work since the
// last one is idle, and only then may the machine sleep.
void MarkWork();
// A key poll that found nothing: sleeps until the next tick or input when
// the program has done nothing since its last poll.
void IdlePoll();
// Waits (without work) until the time, delivering events as they fall due.
void WaitUntilUs(std::uint64_t deadlineUs);
bool InInterrupt();
// Shuts the host down once, whichever way out comes first.
void ShutdownHost();
// A part of the machine that holds on to the host (the MOD player's music)
// lets go of it here: the hook runs on every way out, before the host shuts
// down. Registering the same hook again does nothing.
void AtShutdown(void (*hook)());

// Marks a stretch of main flow that runs inside an interrupt handler.
class InterruptScope {
  public:
    InterruptScope();
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

  private:
    bool outer_;
};

}  // namespace pc
