#include "platform/mouse.h"

#include <algorithm>
#include <cstring>

#include "platform/console.h"
#include "platform/interrupts.h"
#include "platform/machine.h"

namespace pc {
namespace {

// The resident driver's segment. Its entry is at offset 0; 16 bytes further
// on lies the text a Logitech driver carries there.
constexpr FarPtr kDriverEntry{0xC800, 0x0000};
constexpr char kLogitechSignature[] = "LOGITECH MOUSE";
constexpr char kMicrosoftBanner[] = "MS MOUSE DRIVER";
// Function 3 called within this time counts as the program using the mouse.
constexpr std::uint64_t kInUseWindowUs = 500'000;

struct Driver {
    MouseDriverKind kind = MouseDriverKind::None;
    int level = -1;  // 0 is visible; reset hides
    int x = 0, y = 0;
    std::uint8_t buttons = 0;
    // Presses no position call has reported yet: a click that comes and goes
    // between two polls still shows as held once.
    std::uint8_t unseenPresses = 0;
    bool reset = false;
    std::uint64_t lastPollUs = 0;
    bool polled = false;
};
Driver gDriver;
Registers gRegisters;

int MaxX() { return 639; }
int MaxY() { return CurrentScreen().rows * 8 - 1; }

void Clamp() {
    gDriver.x = std::clamp(gDriver.x, 0, MaxX());
    gDriver.y = std::clamp(gDriver.y, 0, MaxY());
}

void DriverInterrupt() {
    Registers& r = gRegisters;
    switch (r.ax) {
        case 0:
            gDriver.level = -1;
            gDriver.reset = true;
            gDriver.unseenPresses = 0;
            gDriver.x = (MaxX() + 1) / 2;
            gDriver.y = (MaxY() + 1) / 2;
            r.ax = 0xFFFF;
            r.bx = 2;
            break;
        case 1:
            if (gDriver.level < 0) ++gDriver.level;
            break;
        case 2:
            --gDriver.level;
            break;
        case 3:
            r.bx = gDriver.buttons | gDriver.unseenPresses;
            // The saver's look from the timer interrupt must not use up a
            // click the program has yet to see.
            if (!InInterrupt()) gDriver.unseenPresses = 0;
            r.cx = static_cast<std::uint16_t>(gDriver.x);
            r.dx = static_cast<std::uint16_t>(gDriver.y);
            gDriver.lastPollUs = NowUs();
            gDriver.polled = true;
            break;
        case 4:
            gDriver.x = static_cast<std::int16_t>(r.cx);
            gDriver.y = static_cast<std::int16_t>(r.dx);
            Clamp();
            break;
        default:
            break;
    }
}

}  // namespace

void HostMouseMove(int x, int y) {
    gDriver.x = x;
    gDriver.y = y;
    Clamp();
}

void HostMouseButtons(std::uint8_t buttons) {
    buttons &= 0x07;
    gDriver.unseenPresses |= static_cast<std::uint8_t>(buttons & ~gDriver.buttons);
    gDriver.buttons = buttons;
}

MousePointer CurrentMousePointer() {
    return MousePointer{gDriver.kind != MouseDriverKind::None,
                        gDriver.kind != MouseDriverKind::None && gDriver.level == 0, gDriver.x,
                        gDriver.y, gDriver.buttons};
}

bool MouseInUse() {
    if (gDriver.kind == MouseDriverKind::None || !gDriver.reset) return false;
    return gDriver.level == 0 || (gDriver.polled && NowUs() - gDriver.lastPollUs < kInUseWindowUs);
}

Registers& InterruptRegisters() { return gRegisters; }

void ResetMouse(MouseDriverKind kind) {
    gDriver = Driver{};
    gDriver.kind = kind;
    gRegisters = Registers{};
    if (kind == MouseDriverKind::None) return;
    PlaceRoutine(kDriverEntry, DriverInterrupt);
    SetVector(0x33, kDriverEntry);
    const char* text = kind == MouseDriverKind::Logitech ? kLogitechSignature : kMicrosoftBanner;
    std::memcpy(MemoryAt(FarPtr{kDriverEntry.segment, 16}), text, std::strlen(text));
}

}  // namespace pc

void CallInterrupt(std::uint8_t number, Registers& regs) {
    Registers& shared = pc::InterruptRegisters();
    const Registers outer = shared;
    shared = regs;
    CallHandler(GetVector(number));
    regs = shared;
    shared = outer;
}
