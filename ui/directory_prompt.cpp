/*
 * Shows the start and current directories and reads a new one, repeating the whole picture until
 * ChangeDir succeeds. The change itself is the result; no path is returned.
 */
#include "ui/directory_prompt.h"

#include "app/state/appstate.h"
#include "platform/console.h"
#include "platform/dosdir.h"
#include "platform/timer.h"
#include "screens/screens.h"

namespace {

constexpr int kFieldColumn = 27;
constexpr int kStartRow = 9;
constexpr int kCurrentRow = 11;
constexpr int kInputRow = 13;
constexpr std::uint32_t kNoSuchDirectoryMs = 750;

}  // namespace

void DirectoryPrompt(const std::string& startDir, std::string& currentDir) {
    if (App.LineMode == 25) SetTextMode(3);
    if (App.LineMode == 50) SetTextMode(259);
    SetForeground(15);
    // Taken once, before the loop: the caller's string ends up with the directory in force on
    // entry, not the one typed.
    currentDir = Cut(GetCurrentDir(), kDirLength);
    for (;;) {
        // Each retry redraws everything, which also wipes the error message and the refused input.
        ClearWindow();
        DrawScreen(DirectoryScreen);
        MoveCursor(kFieldColumn, kStartRow);
        WriteConsole(startDir);
        MoveCursor(kFieldColumn, kCurrentRow);
        WriteConsole(currentDir);
        MoveCursor(kFieldColumn, kInputRow);
        const std::string line = Cut(ReadLine(), kDirLength);
        if (ChangeDir(line) == 0) return;
        // A path on another drive may already have made that drive current.
        SetForeground(12);
        MoveCursor(kFieldColumn, kInputRow);
        WriteConsole("No Such Directory\r\n");
        WaitMs(kNoSuchDirectoryMs);
        SetForeground(15);
    }
}
