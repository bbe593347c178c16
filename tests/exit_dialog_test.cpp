/*
 * Runs the exit dialog inside scripted sessions and checks the choice it hands back, 13 to leave
 * and 11 to stay. Each test queues its keys, clicks and screen probes first, because they are
 * timed in milliseconds of the run that follows. The body passed to the run calls the dialog and
 * copies results into the test's locals, which are checked once the run is over. A dialog that
 * never returns shows as the run being stopped at its time limit.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/state/appstate.h"
#include "app/program.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/keys.h"
#include "platform/timer.h"
#include "services/mouse_support.h"
#include "tests/harness/scaffolds.h"
#include "tests/harness/session.h"
#include "ui/exit_dialog.h"

namespace {

using harness::Session;

// The exit dialog after the start-up: the exit code, and its choice (0 while
// it still waits).
int RunExitDialog(Session& s, bool withMouse, std::uint16_t& choice) {
    return harness::RunAfterStartUp(s, 5000, withMouse, [&choice] {
        std::uint16_t chosen = 13;
        ExitDialog(chosen);
        // Reached only when the dialog returns, so one that still waits leaves the caller's 0 in
        // place.
        choice = chosen;
        Halt(0);
    });
}

TEST(ExitDialog, Keys) {
    struct Case {
        const char* typed;
        int choice;  // 0: the dialog is still waiting
    };
    // Escape and q are ignored rather than taken as an answer: Escape followed by n still gives
    // 11.
    const Case cases[] = {{"y", 13},   {"Y", 13}, {"n", 11},    {"N", 11},
                          {"\x1b", 0}, {"q", 0},  {"\x1bn", 11}};
    for (const Case& c : cases) {
        Session s;
        s.WriteConfig("25", "Y");
        s.Type(200, c.typed);
        std::uint16_t choice = 0;
        const int code = RunExitDialog(s, false, choice);
        EXPECT_EQ(code, c.choice == 0 ? pc::kStoppedByHost : 0) << c.typed;
        EXPECT_EQ(choice, c.choice) << c.typed;
    }
}

// The pointer at a cell, in driver units, with the left button pressed and let go.
TEST(ExitDialog, ButtonAreasAndTheirEdges) {
    struct Case {
        int column, row;
        std::uint8_t button;
        int choice;
    };
    // The first button covers columns 21 to 31 and rows 9 to 11; columns 20 and 32 and rows 8 and
    // 12 lie just outside. Button values 1, 2 and 4 are all accepted.
    const Case cases[] = {
        {21, 9, 1, 13}, {31, 11, 1, 13}, {20, 9, 1, 0},   {32, 10, 1, 0}, {25, 8, 1, 0},
        {25, 12, 1, 0}, {37, 10, 2, 11}, {47, 11, 4, 11}, {48, 10, 1, 0},
    };
    for (const Case& c : cases) {
        Session s;
        s.WriteConfig("25", "Y");
        s.Click(300, c.column, c.row, c.button);
        std::uint16_t choice = 0;
        const int code = RunExitDialog(s, true, choice);
        EXPECT_EQ(code, c.choice == 0 ? pc::kStoppedByHost : 0) << c.column << "," << c.row;
        EXPECT_EQ(choice, c.choice) << c.column << "," << c.row;
    }
}

TEST(ExitDialog, ShellRunsTheUsersShellAndComesBack) {
    Session s;
    s.WriteConfig("25", "Y");
    const std::filesystem::path shell = s.Dir() / "fake-shell";
    s.WriteFile("fake-shell", "#!/bin/sh\necho ran > shell-ran\n");
    std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
    s.Options().shell = shell.string();
    s.Type(200, "s");
    std::string row15;
    pc::CursorShape cursor{};
    std::uint16_t choice = 0;
    s.At(300, [&] {
        row15 = harness::ScreenText(35, 15, 14);
        cursor = pc::CurrentScreen().cursor;
    });
    s.Run(5000, [&] {
        StartUp();
        // Hidden beforehand, so a visible cursor at the probe shows that the dialog turned it on.
        HideCursor();
        std::uint16_t chosen = 13;
        ExitDialog(chosen);
        choice = chosen;
        // Keeps the program running for the probe at 300; the time limit ends the run.
        for (;;) WaitMs(1000);
    });
    EXPECT_EQ(choice, 11);
    EXPECT_EQ(row15, "EXIT to Return");
    EXPECT_FALSE(cursor.Hidden());
    EXPECT_EQ(s.ReadFile("shell-ran"), "ran\n");
}

TEST(ExitDialog, AShellThatCannotStartShowsItsMessageForOneSecond) {
    Session s;
    s.WriteConfig("25", "Y");
    s.Options().shell = (s.Dir() / "no-such-shell").string();
    s.Type(200, "S");
    std::string message;
    std::uint64_t returnedAtUs{};
    // Half a second after the key, while the message is still held.
    s.At(700, [&] { message = harness::ScreenText(1, 16, 21); });
    s.Run(5000, [&] {
        StartUp();
        std::uint16_t choice = 13;
        ExitDialog(choice);
        returnedAtUs = pc::NowUs();
        Halt(0);
    });
    EXPECT_EQ(message, "Command.com not found");
    // The key comes at 200 ms and the message stays for 1000 ms, so the return is at 1,200,000
    // microseconds or later.
    EXPECT_GE(returnedAtUs, 1'200'000u);
}

TEST(MainLoop, WithoutALayoutEveryPassIsTheExitDialog) {
    Session s;
    s.WriteConfig("00", "Y");
    s.Type(200, "n");
    std::uint16_t choiceAfterNo{};
    s.At(250, [&] { choiceAfterNo = App.LastMenuChoice; });
    s.Type(500, "y");
    EXPECT_EQ(s.Run(5000), 0);
    EXPECT_EQ(App.MenuChoice, 13);
    EXPECT_EQ(App.LastMenuChoice, 13);
    // The dialog gives 11 for n, yet the next pass already has 13 here, and only the y at 500 ends
    // the program.
    EXPECT_EQ(choiceAfterNo, 13);
}

}  // namespace
