#pragma once
// The resident mouse driver behind software interrupt 33h (functions 0-4 of
// the Microsoft interface), and the pointing device the host moves.
#include <cstdint>

#include "platform/machine_options.h"

struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

// A software interrupt: the routine behind vector n runs with the registers
// and may change them.
void CallInterrupt(std::uint8_t number, Registers& regs);

namespace pc {

// ---- from the host ----
// Position in driver units (x = 8 per column, y = 8 per row in 80 columns).
void HostMouseMove(int x, int y);
// Bit 0 left, bit 1 right, bit 2 middle.
void HostMouseButtons(std::uint8_t buttons);

struct MousePointer {
    bool installed = false;
    bool visible = false;  // drawn: the show level is at its visible level
    int x = 0, y = 0;      // driver units
    std::uint8_t buttons = 0;
};
MousePointer CurrentMousePointer();
// True while some driver call has asked for the pointer to be tracked, so a
// host need only ask the terminal for mouse reports then.
bool MouseInUse();

void ResetMouse(MouseDriverKind kind);
// The registers of the software interrupt in progress.
Registers& InterruptRegisters();

}  // namespace pc
