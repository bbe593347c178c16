/*
 * Brings the global state to its start values, taking settings from the configuration file and the
 * command line. The order within StartUp matters: App is wiped first, the configuration then fills
 * LineMode and ShowFileInfo, and Launch has the last word on both. The two configuration readers
 * differ only in how they open the file; they share one parser and borrow App.AnsiFile as the
 * handle.
 */
#include "app/state/appstate.h"
#include "app/menu_labels.h"
#include "app/program.h"
#include "platform/console.h"
#include "platform/dosdir.h"
#include "platform/failure.h"
#include "platform/textfile.h"
#include "services/mouse_support.h"
#include "services/saver.h"

namespace {
constexpr char kConfigFileName[] = "kq-zr495.cfg";

// Lines 5 and 7 of the configuration file opened in App.AnsiFile.
void ReadConfigLines() {
    for (int line = 1; line <= 4; ++line) SkipTextLine(App.AnsiFile);
    const std::string line5 = ReadTextChars(App.AnsiFile, 2);
    SkipTextLine(App.AnsiFile);
    SkipTextLine(App.AnsiFile);
    App.ShowFileInfo = static_cast<char>(ReadTextChar(App.AnsiFile));
    SkipTextLine(App.AnsiFile);
    CloseTextFile(App.AnsiFile);
    // Other text gives 0, for which FillMenuLabels leaves the labels empty and MainLoop shows no
    // menu.
    App.LineMode = line5 == "25" ? 25 : line5 == "50" ? 50 : 0;
}

}  // namespace

bool ReadConfigFile(int& error) {
    if (!OpenStartFolderTextFile(App.AnsiFile, kConfigFileName, &error)) return false;
    ReadConfigLines();
    return true;
}

bool ReadHostConfigFile(const std::string& hostPath, int& error) {
    if (!OpenHostTextFile(App.AnsiFile, hostPath, &error)) return false;
    ReadConfigLines();
    return true;
}

void StartUp() {
    App = AppState{};
    StartConsole();
    StartMouseSupport();

    int error = 0;
    if (!ReadConfigFile(error)) {
        if (!Launch.arguments) {
            WriteConsole("ERROR CODE " + std::to_string(error) + "\r\n");
            WriteConsole("KQ-ZR495.CFG not found\r\n");
            Halt(1);
        }
        // Started from a shell on any folder: the user's own settings, else 25 lines.
        if (Launch.fallbackConfig.empty() || !ReadHostConfigFile(Launch.fallbackConfig, error)) {
            App.LineMode = 25;
            App.ShowFileInfo = 'N';
        }
    }
    if (Launch.lines != 0) App.LineMode = Launch.lines;
    if (Launch.info) App.ShowFileInfo = 'Y';
    // Comes after the info option, so a render gets no information screen even when one was asked
    // for.
    if (Launch.atEndWait != nullptr) App.ShowFileInfo = 'N';

    App.DisplayBusy = 0;
    App.MouseEnabled = 0;
    App.SaverSaved = 0;
    App.ModVolume = 255;
    App.CaptureCounter = 0;
    App.VideoMode = 3;
    // Files named on the command line draw in the rows asked for, not only the menus.
    if (Launch.lines == 50 && !Launch.files.empty()) App.VideoMode = 259;

    App.StartDir = Cut(GetCurrentDir(), kDirLength);
    App.CurrentDir = App.StartDir;
    App.LastMenuChoice = 1;

    SetTextMode(3);
    App.SaverActive = 0;
    App.SaverTicks = 5460;

    // Hooked once the saver's fields above are set, since the interrupt handlers share them.
    HookSaver();

    App.AnsiMask = "*.ans";
    App.ModMask = "*.mod";

    SetForeground(15);
    SetBackground(0);
    ClearWindow();
    App.CharDelay = 0;
    if (Launch.delayMs >= 0) App.CharDelay = static_cast<std::uint16_t>(Launch.delayMs);

    // Picks the labels by LineMode, so it must follow the configuration and the command line's
    // override.
    FillMenuLabels();
}
