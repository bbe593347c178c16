/*
 * Lets the user turn mouse support on or off, or leave with Escape. Each pass tests the three
 * actions against the key or click that ended the wait, and input matching none starts another
 * pass. The choice stays in App.MouseEnabled, which the dialog loop reads too.
 */
#include "services/mouse_dialog.h"

#include "app/state/appstate.h"
#include "app/state/key_bytes.h"
#include "platform/console.h"
#include "platform/timer.h"
#include "services/dialog_loop.h"
#include "services/mouse_support.h"

namespace {

constexpr DialogAction kOn{'1', {21, 9, 31, 11}};
constexpr DialogAction kOff{'2', {37, 9, 47, 11}};
constexpr DialogAction kEscapeButton{kEscape, {53, 9, 63, 11}};
// The closing 0 ends the text when the array is converted to a string_view.
constexpr char kKeys[] = {'1', '2', kEscape, 0};
constexpr std::uint32_t kMessageMs = 400;

void ToStatusField() { MoveCursor(31, 13); }

}  // namespace

void MouseDialog() {
    EnterDialog(MouseScreen, 100);
    std::uint8_t key = 0;
    bool close = false;
    bool pointerHidden = false;
    while (!close) {
        NextDialogPass(key, kKeys, false);
        SetForeground(0);
        SetBackground(3);
        ToStatusField();
        if (ActionFires(key, kOn)) {
            close = true;
            WriteConsole("Working...");
            if (MouseReset()) {
                // Set only once the reset succeeds; a failed reset leaves the earlier value.
                App.MouseEnabled = 1;
                // Back to the field's start, so the result covers the 10 characters of
                // "Working...".
                ToStatusField();
                WriteConsole(IsLogitechDriver() ? "Logitech or Compatable Installed"
                                                : "Microsoft of Compatable Installed");
            } else {
                ToStatusField();
                WriteConsole("No Mouse Detected.");
            }
            pointerHidden = true;
            WaitMs(kMessageMs);
        }
        if (ActionFires(key, kOff)) {
            WriteConsole("Working...");
            close = true;
            App.MouseEnabled = 0;
            // Called directly because LeaveDialog hides nothing once MouseEnabled is 0.
            MouseHide();
            pointerHidden = true;
            ToStatusField();
            WriteConsole("Mouse Un-Installed.");
            WaitMs(kMessageMs);
        }
        if (ActionFires(key, kEscapeButton)) close = true;
    }
    LeaveDialog(pointerHidden);
}
