#include "ui/execute_dialog.h"

#include <string>

#include "app/state/appstate.h"
#include "app/state/key_bytes.h"
#include "files/browser.h"
#include "files/file_list.h"
#include "platform/console.h"
#include "platform/dosdir.h"
#include "platform/heap.h"
#include "platform/interrupts.h"
#include "platform/process.h"
#include "services/dialog_loop.h"

namespace {

constexpr DialogAction kExe{'1', {21, 9, 31, 11}};
constexpr DialogAction kCom{'2', {37, 9, 47, 11}};
constexpr DialogAction kEscapeButton{kEscape, {53, 9, 63, 11}};
constexpr char kKeys[] = {'1', '2', kEscape, 0};

void RunPickedProgram() {
    SwapInterruptVectors();
    RunProgram(FileListName(App.FileList, App.FileSelection), "");
    if (LastDosError() != 0) {
        WriteConsole(std::to_string(LastDosError()) + "\r\n");
        ReadLine();
    }
    SwapInterruptVectors();
}

// The COM list keeps the 25-line picture even in the 50-line layout. True
// when the browser ran, which hides the pointer as it returns.
bool RunList(const char* mask, const BrowserLayout& layout) {
    App.ListMask = mask;
    App.FileList = AllocBlock(kFileListBytes);
    BuildFileList(App.ListMask, App.FileList, App.FileCount);
    if (App.FileCount == 0) {
        ShowNoFilesNotice();
    } else {
        App.FileSelection = 1;
        App.BrowserQuit = false;
        while (!App.BrowserQuit) {
            HideCursor();
            BrowseFiles(App.FileSelection, App.FileList, App.FileCount, App.BrowserQuit, layout);
            SetForeground(7);
            SetBackground(0);
            if (App.FileSelection <= App.FileCount) RunPickedProgram();
        }
    }
    FreeBlock(App.FileList, kFileListBytes);
    return App.FileCount != 0;
}

}  // namespace

void ExecuteDialog() {
    EnterDialog(ExecuteScreen, 100);
    App.LastKey = 0;
    bool leave = false;
    bool pointerHidden = false;
    while (!leave) {
        NextDialogPass(App.LastKey, kKeys, false);
        // One action a pass: after a list, MouseState holds whatever the
        // browser read last, which must not fire a second action.
        if (ActionFires(App.LastKey, kExe)) {
            pointerHidden =
                RunList("*.exe", App.LineMode == 50 ? kBrowserLayout50 : kBrowserLayout25);
            leave = true;
        } else if (ActionFires(App.LastKey, kCom)) {
            pointerHidden = RunList("*.com", kBrowserLayout25);
            leave = true;
        } else if (ActionFires(App.LastKey, kEscapeButton)) {
            leave = true;
        }
    }
    LeaveDialog(pointerHidden);
}
