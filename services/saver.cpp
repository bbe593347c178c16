#include "services/saver.h"

#include <cstring>

#include "app/appstate.h"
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

void GiveScreenBack() {
    std::memcpy(TextVideoMemory(), App.SaverBackup.data(), kScreenBytes);
    MoveCursor(App.SaverBackup[kCursorColumnByte], App.SaverBackup[kCursorRowByte]);
}

}  // namespace

void HookSaver() {
    App.PreviousKeyboardHandler = GetVector(0x09);
    SetVector(0x09, RoutineAddress(SaverKey));
    App.PreviousTimerHandler = GetVector(0x08);
    SetVector(0x08, RoutineAddress(SaverTick));
}

void SaverTick() {
    if (App.MouseEnabled == 1) {
        std::uint16_t x = 0, y = 0;
        MousePosition(x, y);
        if (x != App.LastMouseX || y != App.LastMouseY) {
            if (App.SaverSaved == 1) {
                App.SaverActive = 0;
                MouseHide();
                GiveScreenBack();
                MouseShow();
            }
            App.SaverSaved = 0;
            App.SaverCounter = 0;
            App.LastMouseX = x;
            App.LastMouseY = y;
        }
    }
    if (App.DisplayBusy == 1) App.SaverCounter = 0;
    if (App.SaverCounter > App.SaverTicks) {
        App.SaverActive = 1;
        App.SaverCounter = App.SaverCounter + 1;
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
    for (std::uint32_t i = 0; i < kSaverLogoRows; ++i)
        std::memcpy(TextVideoMemory() + 160 * (r + i) + 2 * c, SaverLogo.data() + 160 * i, 160);
}
