#include "ui/video_mode_dialog.h"

#include <array>
#include <string>

#include "app/state/appstate.h"
#include "app/state/key_bytes.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/timer.h"
#include "services/dialog_loop.h"
#include "services/mouse_support.h"

namespace {

// Choice n (1..5) sets the mode at n - 1; its legend is on row n + 7.
constexpr std::array<std::uint16_t, 5> kChoiceModes{0, 1, 2, 3, 259};
// The legends "[ESC]" and "[1]" to "[5]"; a click on row 7 closes the dialog.
constexpr ButtonArea kLegends{24, 7, 28, 12};
constexpr int kEscapeRow = 7;
constexpr int kFirstChoiceRow = 8;
constexpr int kCurrentColumn = 35;
constexpr int kNewColumn = 50;
constexpr int kFieldRow = 14;
constexpr std::uint8_t kNoChoice = '9';
constexpr std::uint32_t kPassMs = 150;

bool IsDialogKey(std::uint8_t key) {
    return (key >= '0' && key <= '5') || key == kEscape || key == kEnter;
}

// Unlike the common loop, any key read while the pointer rests on the legends
// counts as a click there, and a click elsewhere is not a pass at all.
void WaitForPass(std::uint8_t& key) {
    for (;;) {
        bool keyWaiting = false;
        for (;;) {
            if (App.MouseEnabled != 0) ReadMouseState();
            keyWaiting = KeyWaiting();
            if (MouseButtonDown() || keyWaiting) break;
        }
        if (keyWaiting) key = ReadKeyCode();
        if (IsDialogKey(key) || PointerIn(kLegends)) return;
    }
}

void WriteChoice(int column, int choice) {
    MoveCursor(column, kFieldRow);
    WriteConsole(std::string(1, static_cast<char>('0' + choice)));
}

}  // namespace

void VideoModeDialog(std::uint16_t& videoMode) {
    const std::uint16_t modeOnEntry = videoMode;
    EnterDialog(VideoModeScreen, 0);
    SetForeground(15);
    WriteChoice(kCurrentColumn, videoMode <= 3 ? videoMode + 1 : 5);
    std::uint8_t key = 0;
    for (;;) {
        ClearMousePosition();
        key = kNoChoice;
        WaitForPass(key);
        if (IsDialogKey(key)) ClearMousePosition();
        for (int n = 1; n <= static_cast<int>(kChoiceModes.size()); ++n) {
            if (key == '0' + n || App.MouseState.MouseRow == n + kFirstChoiceRow - 1) {
                videoMode = kChoiceModes[n - 1];
                WriteChoice(kNewColumn, n);
            }
        }
        WaitMs(kPassMs);
        if (key == kEscape || key == kEnter || App.MouseState.MouseRow == kEscapeRow) break;
    }
    if (key == kEscape) videoMode = modeOnEntry;
    LeaveDialog(false);
}
