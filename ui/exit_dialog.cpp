/*
 * Asks whether to end the program, stay, or run a command shell first. Each answer closes the
 * dialog, and the caller learns the outcome from menuChoice alone. The shell runs before
 * LeaveDialog, which is told whether the pointer was hidden on the way.
 */
#include "ui/exit_dialog.h"

#include "app/state/appstate.h"
#include "platform/console.h"
#include "platform/dos_errors.h"
#include "platform/dosdir.h"
#include "platform/interrupts.h"
#include "platform/process.h"
#include "platform/timer.h"
#include "services/dialog_loop.h"
#include "services/mouse_support.h"

namespace {

constexpr DialogAction kYes{'Y', {21, 9, 31, 11}};
constexpr DialogAction kNo{'N', {37, 9, 47, 11}};
constexpr DialogAction kShell{'S', {53, 9, 63, 11}};
// The literal's own terminating 0 ends the key list.
constexpr char kKeys[] = "YNS";
constexpr char kCommandInterpreter[] = "c:\\command.com";
constexpr std::uint32_t kShellErrorMs = 1000;

const char* ShellErrorMessage(int error) {
    switch (error) {
        case doserror::FileNotFound:
            return "Command.com not found";
        case doserror::PathNotFound:
            return "Path not found";
        case doserror::AccessDenied:
            return "Access denied";
        case doserror::NotEnoughMemory:
            return "Not enough memory";
        // Other errors print nothing, though RunShell still pauses for them.
        default:
            return "";
    }
}

void RunShell() {
    MoveCursor(35, 15);
    SetForeground(15);
    WriteConsole("EXIT to Return\r\n");
    RestoreCursor();
    // The two swaps must stay paired around the run: the second undoes the first before this
    // program goes on.
    SwapInterruptVectors();
    RunProgram(kCommandInterpreter, "");
    SwapInterruptVectors();
    if (LastDosError() != 0) {
        WriteConsole(ShellErrorMessage(LastDosError()));
        WaitMs(kShellErrorMs);
    }
}

}  // namespace

void ExitDialog(std::uint16_t& menuChoice) {
    EnterDialog(ExitScreen, 100);
    std::uint8_t key = 0;
    bool close = false;
    bool pointerHidden = false;
    while (!close) {
        NextDialogPass(key, kKeys, true);
        // Yes leaves menuChoice as the caller set it, so the program ends only if it came in as
        // 13.
        if (ActionFires(key, kYes)) close = true;
        if (ActionFires(key, kNo)) {
            close = true;
            menuChoice = 11;
        }
        if (ActionFires(key, kShell)) {
            // The pointer goes before the shell takes over the screen; the flag below passes this
            // on to LeaveDialog.
            if (App.MouseEnabled != 0) MouseHide();
            pointerHidden = true;
            close = true;
            menuChoice = 11;
            RunShell();
        }
    }
    LeaveDialog(pointerHidden);
}
