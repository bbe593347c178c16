#pragma once
// The emulated PC at run time: the host it runs on, its clock, and the safe
// points at which interrupts reach the main flow.
#include <atomic>
#include <cstdint>

#include "platform/host.h"
#include "platform/machine_options.h"

namespace pc {

// The machine's state lives in machine.cpp, not in inline variables: an
// inline variable gets a hidden copy of its own in the SDL module, which would
// then see no host, a clock standing still and safe points always due.
// The host the machine runs on, null while none is attached.
extern Host* gHost;
// The host a machine that is not running talks to: time stands still.
Host& StandingStillHost();
// Inline, with NowUs: every console call's safe point reads the clock.
inline Host& CurrentHost() { return gHost != nullptr ? *gHost : StandingStillHost(); }
const MachineOptions& Options();
inline std::uint64_t NowUs() { return CurrentHost().NowUs(); }

// Whether the next safe point has work, in one word that a safe point loads:
// kSafePointWoken when it has (from any thread), kSafePointReadsClock while
// the host keeps no timer of its own and a safe point compares the clock
// with gSafePointDueUs.
inline constexpr std::uint8_t kSafePointWoken = 1;
inline constexpr std::uint8_t kSafePointReadsClock = 2;
extern std::atomic<std::uint8_t> gSafePointLook;
// Before this time a safe point has nothing to do: no tick, no queued key
// event and nothing of the host's falls due.
extern std::uint64_t gSafePointDueUs;
// The work of a safe point that fell due.
void DueSafePoint();
// A safe point: the host's input comes in, due ticks and key events run
// their interrupt handlers. Does nothing inside an interrupt handler. The
// console has one in every call: most find nothing due, at the cost of a
// load, and of a clock read on a host without a timer.
inline void SafePoint() {
    const std::uint8_t look = gSafePointLook.load(std::memory_order_relaxed);
    if (look != 0 && ((look & kSafePointWoken) != 0 || NowUs() >= gSafePointDueUs)) DueSafePoint();
}
// Something falls due sooner than the host last said: the next safe point
// does its whole work. Safe from any thread.
void WakeSafePoints();
// Console and file operations mark work; a key poll with no work since the
// last one is idle, and only then may the machine sleep.
extern bool gWorkMarked;
inline void MarkWork() { gWorkMarked = true; }
// A key poll that found nothing: sleeps until the next tick or input when
// the program has done nothing since its last poll.
void IdlePoll();
// Passes of a poll loop that ran without polling, each with work done.
void BusyPasses(std::uint64_t passes);
// Waits (without work) until the time, delivering events as they fall due.
void WaitUntilUs(std::uint64_t deadlineUs);
// Shuts the host down once, whichever way out comes first.
void ShutdownHost();
// A part of the machine that holds on to the host (the MOD player's music)
// lets go of it here: the hook runs on every way out, before the host shuts
// down. Registering the same hook again does nothing.
void AtShutdown(void (*hook)());

// The run begins on the host with the options, and ends; between the two,
// every call above reaches that host. Boot does this around the program.
void AttachHost(Host& host, const MachineOptions& options);
void DetachHost();

}  // namespace pc
