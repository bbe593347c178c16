/*
 * Runs the program from start-up to exit. With files on the command line it shows them and shuts
 * down; otherwise a loop puts up the menu for App.LineMode, runs the chosen entry through a table
 * and starts again. App.MenuChoice carries the choice and also decides the end: the loop stops
 * when it is 13 after the command has run.
 */
#include <array>

#include "ansi/list_commands.h"
#include "app/state/appstate.h"
#include "app/program.h"
#include "mod/mod_dialog.h"
#include "mod/volume_dialog.h"
#include "platform/console.h"
#include "platform/dosdir.h"
#include "platform/failure.h"
#include "platform/interrupts.h"
#include "platform/mod/kit.h"
#include "services/mouse_dialog.h"
#include "ui/delay_meter.h"
#include "ui/directory_prompt.h"
#include "ui/execute_dialog.h"
#include "ui/exit_dialog.h"
#include "ui/file_mask_prompt.h"
#include "ui/help_menu.h"
#include "ui/main_menu.h"
#include "ui/saver_timer_dialog.h"
#include "ui/video_mode_dialog.h"

namespace {

using MenuCommand = void (*)();

// The command behind each main-menu entry, 1 to 13.
const std::array<MenuCommand, kMenuEntries> kDispatch{
    // 1 Change Directory
    [] { DirectoryPrompt(App.StartDir, App.CurrentDir); },
    // 2 Change File Mask
    [] { App.AnsiMask = Cut(FileMaskPrompt(App.AnsiMask), kMaskLength); },
    // 3 Display Ansi
    AnsiListCommand,
    // 4 Execute VGA
    ExecuteDialog,
    // 5 Display Capture
    CaptureListCommand,
    // 6 Play/Stop MOD
    [] { ModDialog(App.ModMask, App.ModVolume); },
    // 7 Change Delay
    [] { App.CharDelay = DelayMeter(static_cast<std::uint8_t>(App.CharDelay)); },
    // 8 Change Video Mode
    [] { VideoModeDialog(App.VideoMode); },
    // 9 Change MOD Volume
    [] { VolumeDialog(App.ModVolume); },
    // 10 Screen Saver Timer
    [] { SaverTimerDialog(App.SaverTicks); },
    // 11 HELP & Information
    [] {
        // MenuChoice is set to 11 once the help returns, so MainLoop's test for 13 brings the menu
        // back.
        HelpMenu(kMenuEntries, App.MenuLabels);
        App.MenuChoice = 11;
    },
    // 12 Mouse On/Off
    MouseDialog,
    // 13 Exit to Dos/Shell
    [] { ExitDialog(App.MenuChoice); },
};

using MenuProcedure = void (*)();
// The main menu of each layout.
constexpr MenuProcedure kMainMenu25 = MainMenu25;
constexpr MenuProcedure kMainMenu50 = MainMenu50;

}  // namespace

void RunMenuCommand(std::uint16_t entry) {
    // Entries 1 to 13 map to indexes 0 to 12; the check comes first because 0 would index outside
    // the table.
    if (entry < 1 || entry > kMenuEntries) return;
    if (const MenuCommand command = kDispatch[entry - 1]) command();
}

void MainLoop() {
    do {
        HideCursor();
        // Exit is the default: with a LineMode other than 25 or 50 no menu runs, and entry 13 is
        // dispatched.
        App.MenuChoice = 13;
        if (App.LineMode == 25) kMainMenu25();
        if (App.LineMode == 50) kMainMenu50();
        // Recorded before the command runs, since a command may change MenuChoice.
        App.LastMenuChoice = App.MenuChoice;
        RunMenuCommand(App.MenuChoice);
        ClearWindow();
    } while (App.MenuChoice != 13);
}

void ShutDown() {
    ModStop();
    if (const int error = ChangeDir(App.StartDir); error != 0)
        IoFailure(error, "changing back to " + App.StartDir);
    // Puts back the keyboard (09h) and timer (08h) interrupt handlers held in App.
    SetVector(0x09, App.PreviousKeyboardHandler);
    SetVector(0x08, App.PreviousTimerHandler);
    MoveCursor(1, 1);
    RestoreCursor();
    SetTextMode(3);
    Halt(0);
}

void ProgramMain() {
    StartUp();
    if (Launch.files.empty())
        MainLoop();
    else
        ShowLaunchFiles();
    ShutDown();
}
