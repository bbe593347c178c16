#pragma once
// The interrupt vector table. Handlers are native routines placed at far
// addresses; a vector holds an address, so saving, chaining and restoring
// vectors work exactly as they do on the real machine.
#include <cstdint>

#include "platform/memory.h"

using InterruptRoutine = void (*)();

FarPtr GetVector(std::uint8_t number);
void SetVector(std::uint8_t number, FarPtr handler);

// The far address at which a routine of the program can be reached; the same
// routine always gets the same address.
FarPtr RoutineAddress(InterruptRoutine routine);

// Runs whatever routine lives at the address, as a far call into a chained
// handler does. An address holding no routine behaves like a bare IRET.
void CallHandler(FarPtr handler);

// Exchanges the vectors the run-time library hooked at start with the ones it
// found, around running a child program. 08h and 09h are not among them.
void SwapInterruptVectors();

namespace pc {

// Addresses of the BIOS's own handlers, as the vector table held them at boot.
FarPtr BiosTimerHandler();
FarPtr BiosKeyboardHandler();

// Every vector at a bare IRET but 08h and 09h, which get the BIOS's own
// handlers; the run-time library's vectors hooked as at the program's start.
void ResetInterrupts(InterruptRoutine biosTimer, InterruptRoutine biosKeyboard);
// Puts 08h and 09h back to what they held at boot (for abnormal ends).
void RestoreBootTimerAndKeyboard();
// Raises a hardware interrupt: the routine behind the vector runs now.
void RaiseInterrupt(std::uint8_t number);
// Places a native routine at a fixed address (the BIOS and driver use this).
void PlaceRoutine(FarPtr address, InterruptRoutine routine);

bool InInterrupt();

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
