/*
 * Blanks the text screen after an idle spell and puts it back on a key, click or pointer move.
 * SaverTick counts up App.SaverCounter and, once past App.SaverTicks, saves screen, cursor and
 * colour, with SaverSaved marking that the backup is valid; activity resets the counter and clears
 * SaverSaved. Both handlers finish by calling the ones HookSaver stored, so timer and keyboard
 * service go on.
 */
#include "services/saver.h"

#include <cstring>

#include "app/state/appstate.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "platform/interrupts.h"
#include "screens/saver_logo.h"
#include "services/mouse_support.h"

namespace {

constexpr std::size_t kScreenBytes = 8000;
constexpr std::size_t kCursorColumnByte = 8000;
constexpr std::size_t kCursorRowByte = 8001;
constexpr std::uint32_t kLogoMoveTicks = 100;

// The screen, the cursor and the colour the saver took: text written after
// the saver is in the colour it was before, not black on black.
void GiveScreenBack() {
    std::memcpy(TextVideoMemory(), App.SaverBackup.data(), kScreenBytes);
    MoveCursor(App.SaverBackup[kCursorColumnByte], App.SaverBackup[kCursorRowByte]);
    const std::uint8_t attr = App.SaverAttr;
    // Attribute 0x9E gives foreground 14 + 16 = 30, the 16 standing for blink, and background 1.
    SetForeground((attr & 0x0F) + ((attr & 0x80) != 0 ? 16 : 0));
    SetBackground((attr >> 4) & 7);
}

void GiveScreenBackUnderThePointer() {
    App.SaverActive = 0;
    // The driver keeps the cell under its pointer and writes it back on hiding, so hide before the
    // copy, or a saver cell would land on the restored screen.
    MouseHide();
    GiveScreenBack();
    MouseShow();
}

}  // namespace

// Call once: a second call would store these routines as their own predecessors, and the chain
// would call itself.
void HookSaver() {
    App.PreviousKeyboardHandler = GetVector(0x09);
    SetVector(0x09, RoutineAddress(SaverKey));
    App.PreviousTimerHandler = GetVector(0x08);
    SetVector(0x08, RoutineAddress(SaverTick));
}

bool SaverTakesClick(std::uint8_t buttons) {
    if (App.MouseEnabled != 1 || App.SaverSaved != 1 || buttons == 0) return false;
    GiveScreenBackUnderThePointer();
    App.SaverSaved = 0;
    App.SaverCounter = 0;
    App.MouseHeldButtons |= buttons;
    return true;
}

void SaverTick() {
    if (App.MouseEnabled == 1) {
        const Registers pointer = MouseCall(Registers{3, 0, 0, 0});
        const std::uint16_t x = pointer.cx, y = pointer.dx;
        SaverTakesClick(static_cast<std::uint8_t>(pointer.bx & 7));
        if (x != App.LastMouseX || y != App.LastMouseY) {
            if (App.SaverSaved == 1) GiveScreenBackUnderThePointer();
            App.SaverSaved = 0;
            App.SaverCounter = 0;
            App.LastMouseX = x;
            App.LastMouseY = y;
        }
    }
    if (App.DisplayBusy == 1) App.SaverCounter = 0;
    // With SaverTicks 1000, the tick that finds 1001 takes the backup and leaves 1002; the first
    // logo comes at 1100, and until then the saver leaves the old text in place.
    if (App.SaverCounter > App.SaverTicks) {
        App.SaverActive = 1;
        App.SaverCounter = App.SaverCounter + 1;
        if (App.SaverSaved == 0) App.SaverAttr = CurrentAttr();
        SetBackground(0);
        SetForeground(0);
        if (App.SaverSaved == 0) {
            App.SaverBackup[kCursorColumnByte] = static_cast<std::uint8_t>(CursorColumn());
            App.SaverBackup[kCursorRowByte] = static_cast<std::uint8_t>(CursorRow());
            std::memcpy(App.SaverBackup.data(), TextVideoMemory(), kScreenBytes);
            App.SaverSaved = 1;
        }
        if (App.SaverCounter % kLogoMoveTicks == 0) {
            ClearWindow();
            DrawSaverLogo();
        }
    } else {
        App.SaverCounter = App.SaverCounter + 1;
    }
    CallHandler(App.PreviousTimerHandler);
}

void SaverKey() {
    if (App.SaverSaved == 1) {
        App.SaverActive = 0;
        GiveScreenBack();
    }
    App.SaverSaved = 0;
    App.SaverCounter = 0;
    CallHandler(App.PreviousKeyboardHandler);
}

void DrawSaverLogo() {
    const std::uint32_t r = RandomBelow(10);
    const std::uint32_t c = RandomBelow(35);
    // A logo row is copied whole from column c, so its last c cells run on into the start of the
    // screen row below.
    for (std::uint32_t i = 0; i < kSaverLogoRows; ++i)
        std::memcpy(TextVideoMemory() + 160 * (r + i) + 2 * c, SaverLogo.data() + 160 * i, 160);
}
