#include "platform/boot.h"

#include <cstring>

#include "platform/canvas.h"
#include "platform/console.h"
#include "platform/dos_names.h"
#include "platform/failure.h"
#include "platform/heap.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/speaker.h"
#include "platform/timer.h"

namespace pc {
namespace {

// The memory is all zero from the start of the process: only a machine booted
// again clears it, so a start does not fault in 1.1 MB (a millisecond) it
// mostly never reads.
bool gMemoryUsed = false;

}  // namespace

int RunMachine(Host& host, const MachineOptions& options, void (*program)()) {
    AttachHost(host, options);
    if (gMemoryUsed) std::memset(Memory(), 0, kMemoryBytes);
    gMemoryUsed = true;
    ResetInterrupts(BiosTimerInterrupt, BiosKeyboardInterrupt);
    ResetConsole();
    ClearScreenColours();
    TheCanvas() = Canvas{};
    ResetKeyboard();
    ResetTimer();
    ResetSpeaker();
    ResetMouse(options.mouse);
    ResetHeap();
    SeedRandom(options.randomSeed);
    ResetDos(options);
    ResetFailureReport();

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
    DetachHost();
    return exitCode;
}

}  // namespace pc
