/*
 * Sets up a dialog's screen, waits for input and tells which action was chosen. A dialog calls
 * EnterDialog once, alternates NextDialogPass with ActionFires until an action closes it, and ends
 * with LeaveDialog. The key travels in the caller's variable, the click in mouse state shared
 * between these calls.
 */
#include "services/dialog_loop.h"

#include "app/state/appstate.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "services/mouse_support.h"

namespace {

bool IsDialogKey(std::uint8_t key, std::string_view dialogKeys) {
    return key != 0 && dialogKeys.find(static_cast<char>(key)) != std::string_view::npos;
}

}  // namespace

void EnterDialog(const CrunchedScreen& screen, std::uint32_t waitMs) {
    if (App.LineMode == 25) SetTextMode(3);
    if (App.LineMode == 50) SetTextMode(259);
    ClearWindow();
    DrawScreen(screen);
    if (waitMs != 0) WaitMs(waitMs);
    if (App.MouseEnabled != 0) {
        MouseMoveTo(1, 1);
        MouseShow();
        IgnoreHeldButtons();
    }
}

void NextDialogPass(std::uint8_t& key, std::string_view dialogKeys, bool capitals) {
    for (;;) {
        ClearMousePosition();
        bool keyWaiting = false;
        for (;;) {
            if (App.MouseEnabled != 0) ReadMouseState();
            keyWaiting = KeyWaiting();
            if (MouseButtonDown() || keyWaiting) break;
        }
        if (keyWaiting) {
            key = ReadKeyCode();
            if (capitals) key = UpperAscii(key);
        }
        if (IsDialogKey(key, dialogKeys)) {
            // A dialog key beats a click in the same pass: with the position cleared, ActionFires
            // goes by the key.
            ClearMousePosition();
            return;
        }
        // A rejected key with no button down leads to another wait.
        if (MouseButtonDown()) return;
    }
}

bool ActionFires(std::uint8_t key, const DialogAction& action) {
    return (key != 0 && key == action.key) || PointerIn(action.area);
}

void LeaveDialog(bool pointerAlreadyHidden) {
    if (App.MouseEnabled != 0 && !pointerAlreadyHidden) MouseHide();
}
