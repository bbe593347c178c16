/*
 * Runs the program inside harness sessions and checks the state it builds from the configuration
 * file and what it puts back when it ends. Files and keys are given before Run, which returns only
 * after the program has ended; the tests then read the global App, the interrupt vectors and the
 * screen as the run left them. The shut-down tests pass Run a body of their own, to act between
 * StartUp and ShutDown.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/state/appstate.h"
#include "app/program.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/interrupts.h"
#include "tests/harness/session.h"

namespace {

using harness::Session;

// Leaves the program the way a user does: ESC on the main menu, then Yes in
// the Exit dialog (with no menu, the dialog ignores the ESC).
void Leave(Session& s) { s.Type(200, "\x1by"); }

// No file is written and no keys are queued: the program must end by itself, with the message on
// the screen and as teletype text.
TEST(StartUp, MissingConfigurationReportsErrorTwoAndEndsWithOne) {
    Session s;
    EXPECT_EQ(s.Run(), 1);
    EXPECT_EQ(harness::ScreenRow(1).substr(0, 12), "ERROR CODE 2");
    EXPECT_EQ(harness::ScreenRow(2).substr(0, 22), "KQ-ZR495.CFG not found");
    EXPECT_EQ(s.Host().TeletypeText(), "ERROR CODE 2\r\nKQ-ZR495.CFG not found\r\n");
    EXPECT_FALSE(s.Host().Activated()) << "no text mode may be set before the message";
    EXPECT_EQ(GetVector(0x08), pc::BiosTimerHandler());
    EXPECT_EQ(GetVector(0x09), pc::BiosKeyboardHandler());
}

struct LineModeCase {
    const char* line5;
    int lineMode;
};

TEST(StartUp, LineFiveGivesLineMode) {
    // The first two characters decide: "2550" gives 25 and "50xyz" gives 50, while " 25" starts
    // with a blank and a 2 and gives 0, as does a line shorter than two.
    const LineModeCase cases[] = {{"25", 25}, {"50", 50}, {"50xyz", 50}, {" 25", 0},
                                  {"5", 0},   {"", 0},    {"2550", 25}};
    for (const auto& c : cases) {
        Session s;
        s.WriteConfig(c.line5, "Y");
        Leave(s);
        EXPECT_EQ(s.Run(), 0) << c.line5;
        EXPECT_EQ(App.LineMode, c.lineMode) << '"' << c.line5 << '"';
    }
}

}  // namespace

namespace {

using harness::Session;

TEST(StartUp, StartValues) {
    Session s;
    s.WriteConfig("25", "Y");
    Leave(s);
    ASSERT_EQ(s.Run(), 0);
    EXPECT_EQ(App.ShowFileInfo, 'Y');
    EXPECT_EQ(App.DisplayBusy, 0);
    EXPECT_EQ(App.MouseEnabled, 0);
    EXPECT_EQ(App.SaverSaved, 0);
    EXPECT_EQ(App.SaverActive, 0);
    EXPECT_EQ(App.ModVolume, 255);
    EXPECT_EQ(App.CaptureCounter, 0);
    EXPECT_EQ(App.VideoMode, 3);
    EXPECT_EQ(App.SaverTicks, 5460);
    EXPECT_EQ(App.AnsiMask, "*.ans");
    EXPECT_EQ(App.ModMask, "*.mod");
    EXPECT_EQ(App.CharDelay, 0);
    EXPECT_EQ(App.MouseCellWidth, 8);
    EXPECT_EQ(App.MouseCellHeight, 8);
    EXPECT_EQ(App.StartDir.substr(0, 3), "C:\\");
    EXPECT_EQ(App.CurrentDir, App.StartDir);
    EXPECT_EQ(App.MenuLabels[0], "     Change Directory       ");
    EXPECT_EQ(App.MenuLabels[12], "     Exit to Dos/Shell      ");
    for (const auto& label : App.MenuLabels) EXPECT_EQ(label.size(), 28u);
    // MenuChoice counts from 1 and MenuLabels from 0, so entry 13 is MenuLabels[12], the Exit
    // line.
    EXPECT_EQ(App.MenuChoice, 13);
    EXPECT_EQ(App.LastMenuChoice, 13) << "the one pass chose entry 13";
}

TEST(StartUp, LabelsFollowTheLayout) {
    {
        Session s;
        s.WriteConfig("50", "N");
        Leave(s);
        ASSERT_EQ(s.Run(), 0);
        EXPECT_EQ(App.MenuLabels[9], "  F10-Screen Saver Timer  ");
        EXPECT_EQ(App.MenuLabels[10], "   H -HELP & Information  ");
        for (const auto& label : App.MenuLabels) EXPECT_EQ(label.size(), 26u);
    }
    {
        // 80 is neither 25 nor 50, so the labels stay empty, yet the run still ends with 0. The
        // 26-character labels of the session before must be gone too.
        Session s;
        s.WriteConfig("80", "N");
        Leave(s);
        ASSERT_EQ(s.Run(), 0);
        for (const auto& label : App.MenuLabels) EXPECT_TRUE(label.empty());
    }
}

TEST(StartUp, ShortAndOddConfigurationFiles) {
    struct Case {
        const char* text;
        int lineMode;
        bool showInfo;
    };
    const Case cases[] = {
        {"", 0, false},
        {"1\r\n2\r\n3\r\n4\r\n50\r\n", 50, false},                // no line 7
        {"1\r2\r3\r4\r25\r6\rY\r", 25, true},                     // CR alone ends lines
        {"1\r\n2\r\n3\r\n4\r\n25\r\n6\r\ny\r\n", 25, false},      // a small y is not Y
        {"1\n2\n3\n4\n50\n6\nY\n", 0, false},                     // LF alone ends nothing
        {"1\r\n2\r\n3\r\n4\r\n25\x1a\r\n6\r\nY\r\n", 25, false},  // 26 ends the file
        {"1\r\n2\r\n3\r\n4\r\n2", 0, false},                      // a line 5 of one character
    };
    for (const Case& c : cases) {
        Session s;
        s.WriteFile("kq-zr495.cfg", c.text);
        Leave(s);
        EXPECT_EQ(s.Run(), 0) << c.text;
        EXPECT_EQ(App.LineMode, c.lineMode) << c.text;
        EXPECT_EQ(App.ShowFileInfo == 'Y', c.showInfo) << c.text;
    }
}

TEST(StartUp, TheConfigurationFileIsFoundWhateverItsCase) {
    Session s;
    s.WriteFile("KQ-ZR495.CFG", "\r\n\r\n\r\n\r\n50\r\n\r\nY\r\n");
    Leave(s);
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(App.LineMode, 50);
}

TEST(ShutDown, RestoresVectorsCursorAndMode) {
    Session s;
    s.WriteConfig("25", "Y");
    Leave(s);
    FarPtr hookedTimer{}, hookedKeyboard{};
    s.Run(1000, [&] {
        StartUp();
        hookedTimer = GetVector(0x08);
        hookedKeyboard = GetVector(0x09);
        // Mode and cursor are moved off the values expected at the end, so the checks below show
        // that they were put back.
        SetTextMode(259);
        MoveCursor(10, 10);
        MainLoop();
        ShutDown();
    });
    // Without these two, the checks for the BIOS handlers would also pass if nothing had been
    // hooked.
    EXPECT_NE(hookedTimer, pc::BiosTimerHandler()) << "the saver hooks the timer";
    EXPECT_NE(hookedKeyboard, pc::BiosKeyboardHandler());
    EXPECT_EQ(GetVector(0x08), pc::BiosTimerHandler());
    EXPECT_EQ(GetVector(0x09), pc::BiosKeyboardHandler());
    const pc::ScreenView v = pc::CurrentScreen();
    EXPECT_EQ(v.mode, 3);
    EXPECT_FALSE(v.cursor.Hidden());
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 1);
    EXPECT_TRUE(s.Host().ShutDown());
}

TEST(ShutDown, AFailedReturnToTheStartDirectoryIsARunTimeErrorWithVectorsRestored) {
    Session s;
    s.WriteConfig("25", "Y");
    const std::string dir = s.Dir().string();
    const int code = s.Run(1000, [&] {
        StartUp();
        // App.StartDir names this directory by now; with it gone, the change back in ShutDown
        // fails, and the run ends with the number of the run-time error, 3, as its code.
        std::filesystem::remove_all(dir);
        ShutDown();
    });
    EXPECT_EQ(code, 3);
    EXPECT_NE(pc::LastFailureReport().find("Runtime error 3"), std::string::npos)
        << pc::LastFailureReport();
    // Even on this way out the vectors must be back at the BIOS handlers, or interrupts would go
    // on calling into a program that has ended.
    EXPECT_EQ(GetVector(0x08), pc::BiosTimerHandler());
    EXPECT_EQ(GetVector(0x09), pc::BiosKeyboardHandler());
    EXPECT_TRUE(s.Host().ShutDown());
}

}  // namespace
