/*
 * Wraps the interrupt 33h mouse driver: requests go through MouseCall, and ReadMouseState turns
 * raw pointer and button bits into 1-based text cells and flags in App.MouseState. MouseButtonDown
 * and PointerIn read that record without asking the driver, so they are as fresh as the last
 * ReadMouseState. StartMouseSupport has to run first, because ReadMouseState divides by the cell
 * sizes it sets.
 */
#include "services/mouse_support.h"

#include <cstring>

#include "app/state/appstate.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "services/saver.h"

namespace {
constexpr char kLogitechSignature[14] = {'L', 'O', 'G', 'I', 'T', 'E', 'C',
                                         'H', ' ', 'M', 'O', 'U', 'S', 'E'};
}

void StartMouseSupport() {
    App.MouseCellWidth = 8;
    App.MouseCellHeight = 8;
}

Registers MouseCall(Registers regs) {
    pc::SafePoint();
    CallInterrupt(0x33, regs);
    return regs;
}

bool MouseReset() { return MouseCall(Registers{0, 0, 0, 0}).ax == 0xFFFF; }
void MouseShow() { MouseCall(Registers{1, 0, 0, 0}); }
void MouseHide() { MouseCall(Registers{2, 0, 0, 0}); }

void MouseMoveTo(std::uint16_t x, std::uint16_t y) { MouseCall(Registers{4, 0, x, y}); }

bool MouseButtonDown() {
    const MouseStateRecord& m = App.MouseState;
    return App.MouseEnabled != 0 && (m.MouseLeft || m.MouseRight || m.MouseMiddle);
}

void IgnoreHeldButtons() {
    if (App.MouseEnabled == 0) return;
    App.MouseHeldButtons = static_cast<std::uint8_t>(MouseCall(Registers{3, 0, 0, 0}).bx & 7);
}

void ReadMouseState() {
    Registers r = MouseCall(Registers{3, 0, 0, 0});
    // Runs before the held mask is applied, so a click that wakes the saver is masked in this same
    // read: with bx 1 the saver sets held bit 1, the next line keeps it, and MouseLeft comes out
    // false.
    SaverTakesClick(static_cast<std::uint8_t>(r.bx & 7));
    // Held 1 with bx 0 becomes 0, so the next press of that button is reported.
    App.MouseHeldButtons &= static_cast<std::uint8_t>(r.bx);
    r.bx = static_cast<std::uint16_t>(r.bx & ~App.MouseHeldButtons);
    // At a cell width of 8, x 0 to 7 gives column 1 and x 639 gives column 80.
    App.MouseState.MouseColumn = static_cast<std::uint16_t>(r.cx / App.MouseCellWidth + 1);
    App.MouseState.MouseRow = static_cast<std::uint16_t>(r.dx / App.MouseCellHeight + 1);
    App.MouseState.MouseLeft = (r.bx & 1) != 0;
    App.MouseState.MouseRight = (r.bx & 2) != 0;
    App.MouseState.MouseMiddle = (r.bx & 4) != 0;
}

void ClearMousePosition() {
    App.MouseState.MouseColumn = 0;
    App.MouseState.MouseRow = 0;
}

bool PointerIn(const ButtonArea& area) {
    return InArea(area, App.MouseState.MouseColumn, App.MouseState.MouseRow);
}

bool IsLogitechDriver() {
    const FarPtr vector = GetVector(0x33);
    // Offset plus 16 as one 32-bit number: a carry goes into the segment word.
    const std::uint32_t farValue = (std::uint32_t{vector.segment} << 16 | vector.offset) + 16;
    const FarPtr at{static_cast<std::uint16_t>(farValue >> 16),
                    static_cast<std::uint16_t>(farValue)};
    return std::memcmp(pc::MemoryAt(at), kLogitechSignature, sizeof kLogitechSignature) == 0;
}
