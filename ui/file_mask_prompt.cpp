/*
 * Shows the current file mask and reads a new one, cut to kMaskLength.
 */
#include "ui/file_mask_prompt.h"

#include "app/state/appstate.h"
#include "platform/console.h"
#include "screens/screens.h"

namespace {

constexpr int kFieldColumn = 25;
constexpr int kCurrentRow = 9;
constexpr int kInputRow = 11;

}  // namespace

std::string FileMaskPrompt(const std::string& currentMask) {
    if (App.LineMode == 25) SetTextMode(3);
    if (App.LineMode == 50) SetTextMode(259);
    SetForeground(15);
    ClearWindow();
    DrawScreen(FileMaskScreen);
    MoveCursor(kFieldColumn, kCurrentRow);
    WriteConsole(currentMask);
    MoveCursor(kFieldColumn, kInputRow);
    const std::string line = Cut(ReadLine(), kMaskLength);
    // An empty line keeps the old mask, so Enter alone changes nothing.
    return line.empty() ? currentMask : line;
}
