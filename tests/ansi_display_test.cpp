/*
 * Runs the art display under virtual time and checks how keys and mouse buttons sent at chosen
 * moments steer it: abort, pause, snapshot and the wait after the last character. Show writes the
 * art, resets App, starts console and mouse and notes when the display returned, so events have to
 * be queued on the session before it. Several tests turn the moment of a key into a number of
 * drawn characters, counted on the screen or in the capture file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "ansi/display.h"
#include "app/state/appstate.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "services/mouse_support.h"
#include "tests/harness/scaffolds.h"
#include "tests/harness/session.h"

namespace {

using harness::Session;

// 100 plain characters at a delay of 10 ms: drawing ends at 500 ms, the nth
// character is drawn at (n div 2) x 10 ms.
const std::string kArt(100, 'a');

// The program fills endMs and closed when the display returns, so they keep 0 and false if the
// host stops the run first; exit and modeAfter are set once the run is over.
struct Shown {
    int exit = 0;
    std::uint64_t endMs = 0;
    bool closed = false;  // the picture's file, once the display returned
    std::uint16_t modeAfter = 0;
};

Shown Show(Session& s, std::uint16_t mode = 3, std::uint8_t lineMode = 25, bool mouse = false,
           std::uint64_t stopMs = 60'000, const std::string& art = kArt) {
    s.WriteFile("art.ans", art);
    Shown shown;
    shown.exit = s.Run(stopMs, [&shown, mode, lineMode, mouse] {
        App = AppState{};
        StartConsole();
        // Has to follow the reset of App, which would wipe the cell sizes set here.
        StartMouseSupport();
        App.LineMode = lineMode;
        if (mouse) App.MouseEnabled = MouseReset() ? 1 : 0;
        App.AnsiFile.name = "ART.ANS";
        ShowAnsiFile(10, mode);
        shown.endMs = pc::NowUs() / 1000;
        shown.closed = App.AnsiFile.handle < 0;
    });
    shown.modeAfter = pc::CurrentScreen().mode;
    return shown;
}

KeyEvent Char(char c) { return *pc::KeyForChar(static_cast<std::uint8_t>(c)); }

int CountDrawn(char c) {
    int n = 0;
    for (int row = 1; row <= 25; ++row) {
        const std::string text = harness::ScreenRow(row);
        n += static_cast<int>(std::count(text.begin(), text.end(), c));
    }
    return n;
}

bool Exists(const Session& s, const char* name) { return std::filesystem::exists(s.Dir() / name); }

int CountInCapture(const std::string& bytes, char c) {
    int n = 0;
    // Characters are the even bytes; counting odd ones too would take an attribute 0x61 for an a.
    for (std::size_t i = 0; i < bytes.size(); i += 2) n += bytes[i] == c ? 1 : 0;
    return n;
}

TEST(AnsiDisplay, EscapeAbortsAtOnceInModeThree) {
    // ESC returns to mode 3 even with LineMode 50, where a normal end gives 259.
    for (const std::uint8_t lineMode : {25, 50}) {
        Session s;
        int drawnBeforeEscape = -1;
        s.At(195, [&] { drawnBeforeEscape = CountDrawn('a'); });
        s.Key(200, Char(27));
        const Shown shown = Show(s, 259, lineMode);
        EXPECT_EQ(shown.exit, 0);
        // Character 39 comes at (39 div 2) x 10 = 190 ms and character 40 at 200, so 39 are there
        // at 195.
        EXPECT_EQ(drawnBeforeEscape, 39);
        EXPECT_EQ(shown.endMs, 200u) << "no end wait after ESC";
        EXPECT_EQ(shown.modeAfter, 3);
        EXPECT_TRUE(shown.closed);
        EXPECT_EQ(App.LastKey, 27);
    }
}

TEST(AnsiDisplay, PauseEndsWithAnyKeyAndEscapeThenOnlyResumes) {
    Session s;
    int drawnInPause = -1, drawnAtEnd = -1;
    s.Key(100, Char('p'));
    s.At(250, [&] { drawnInPause = CountDrawn('a'); });
    s.Key(300, Char(27));
    s.At(1000, [&] { drawnAtEnd = CountDrawn('a'); });
    s.Key(2000, Char('\r'));
    const Shown shown = Show(s);
    // The p of 100 ms is taken with 20 characters drawn. ESC at 300 resumes, the other 80 take 400
    // ms, and the end wait then lasts from 700 until Enter.
    EXPECT_EQ(drawnInPause, 20);
    EXPECT_EQ(drawnAtEnd, 100);
    EXPECT_EQ(shown.endMs, 2000u);
    EXPECT_EQ(shown.modeAfter, 3);
    EXPECT_FALSE(Exists(s, "file0.cap"));
}

TEST(AnsiDisplay, PauseThenSnapshotTakesThePartlyDrawnScreen) {
    Session s;
    s.Key(100, Char('P'));
    s.Key(300, Char('S'));
    s.Key(2000, Char('\r'));
    const Shown shown = Show(s);
    EXPECT_EQ(shown.endMs, 2000u);
    const std::string capture = s.ReadFile("file0.cap");
    ASSERT_EQ(capture.size(), 4000u);
    // S ends the pause and takes the snapshot before another character is drawn, so the file holds
    // the 20 of the pause.
    EXPECT_EQ(CountInCapture(capture, 'a'), 20);
    EXPECT_EQ(capture[1], 0x07);
    EXPECT_EQ(App.CaptureCounter, 1);
    EXPECT_FALSE(Exists(s, "file1.cap"));
}

TEST(AnsiDisplay, ExtendedKeysActByTheirScanCodes) {
    {  // Down arrow is P and pauses; Delete ends the pause with its 0 and is S.
        Session s;
        s.Extended(100, pc::scan::Down);
        s.Extended(300, pc::scan::Del);
        s.Key(2000, Char('\r'));
        const Shown shown = Show(s);
        EXPECT_EQ(shown.endMs, 2000u);
        const std::string capture = s.ReadFile("file0.cap");
        ASSERT_EQ(capture.size(), 4000u);
        // An extended key arrives as 0 and then its scan code, one byte taken per character.
        // Down's 0 is read at 20 characters and its P at 21; Delete's 0 ends the pause, one more
        // character is drawn, and S takes the snapshot at 22.
        EXPECT_EQ(CountInCapture(capture, 'a'), 22);
    }
    {  // Ctrl+Left is s: a snapshot without a pause.
        Session s;
        s.Extended(100, pc::scan::Left, pc::Modifier::Ctrl);
        s.Key(2000, Char('\r'));
        Show(s);
        // The 0 is read at 20 characters and the s at 21.
        EXPECT_EQ(CountInCapture(s.ReadFile("file0.cap"), 'a'), 21);
    }
}

TEST(AnsiDisplay, EndWaitSnapshotOnlyWithTheSmallS) {
    {
        Session s;
        s.Key(2000, Char('s'));
        const Shown shown = Show(s);
        EXPECT_EQ(shown.endMs, 2000u);
        EXPECT_EQ(CountInCapture(s.ReadFile("file0.cap"), 'a'), 100);
    }
    for (const char key : {'S', 'x', '\r'}) {
        Session s;
        s.Key(2000, Char(key));
        const Shown shown = Show(s);
        EXPECT_EQ(shown.endMs, 2000u) << key;
        EXPECT_FALSE(Exists(s, "file0.cap")) << key;
    }
    {  // Delete's 0 ends the wait; it is no s.
        Session s;
        s.Extended(2000, pc::scan::Del);
        EXPECT_EQ(Show(s).endMs, 2000u);
        EXPECT_FALSE(Exists(s, "file0.cap"));
    }
}

TEST(AnsiDisplay, EndWaitEndsWithAnyButtonOnlyWhileTheMouseIsOn) {
    for (const std::uint8_t button : {1, 2, 4}) {
        Session s;
        s.MouseButtons(2000, button);
        const Shown shown = Show(s, 3, 25, true);
        EXPECT_EQ(shown.endMs, 2000u) << int{button};
        EXPECT_FALSE(Exists(s, "file0.cap"));
    }
    Session s;
    s.MouseButtons(2000, 1);
    // The click does not end the wait, so the host stops the run at 5000 ms.
    EXPECT_EQ(Show(s, 3, 25, false, 5000).exit, pc::kStoppedByHost) << "a click with the mouse off";
}

TEST(AnsiDisplay, ReturnModeFollowsLineMode) {
    // The art is shown in mode 1, so a return to 3 or 259 has to come from LineMode.
    const std::pair<std::uint8_t, std::uint16_t> cases[] = {{25, 3}, {50, 259}, {0, 1}};
    for (const auto& [lineMode, mode] : cases) {
        Session s;
        std::uint16_t modeWhileShown = 0;
        s.At(1000, [&] { modeWhileShown = pc::CurrentScreen().mode; });
        s.Key(2000, Char('\r'));
        const Shown shown = Show(s, 1, lineMode);
        EXPECT_EQ(shown.modeAfter, mode) << int{lineMode};
        EXPECT_EQ(modeWhileShown, 1);
        EXPECT_TRUE(shown.closed);
    }
}

TEST(AnsiDisplay, SnapshotSizeFollowsTheDisplayMode) {
    // Mode 259 gives 80 x 50 cells of 2 bytes; the others give 4000, also modes 0 and 1, whose 40
    // x 25 screen would need 2000.
    const std::pair<std::uint16_t, std::size_t> cases[] = {
        {3, 4000}, {259, 8000}, {1, 4000}, {0, 4000}, {2, 4000}};
    for (const auto& [mode, bytes] : cases) {
        Session s;
        s.Key(2000, Char('s'));
        Show(s, mode);
        EXPECT_EQ(s.ReadFile("file0.cap").size(), bytes) << mode;
    }
}

TEST(AnsiDisplay, SnapshotsNeverReplaceAnExistingFile) {
    Session s;
    s.WriteFile("file0.cap", "keep");
    s.WriteFile("file2.cap", "keep too");
    // file0 exists, so the first s writes file1; the second passes over file2 and writes file3;
    // the third writes file4 and leaves the counter at 5.
    s.Key(100, Char('s'));
    s.Key(200, Char('s'));
    s.Key(2000, Char('s'));
    Show(s);
    EXPECT_EQ(s.ReadFile("file0.cap"), "keep");
    EXPECT_EQ(s.ReadFile("file2.cap"), "keep too");
    EXPECT_EQ(s.ReadFile("file1.cap").size(), 4000u);
    EXPECT_EQ(s.ReadFile("file3.cap").size(), 4000u);
    EXPECT_EQ(s.ReadFile("file4.cap").size(), 4000u);
    EXPECT_EQ(CountInCapture(s.ReadFile("file4.cap"), 'a'), 100);
    EXPECT_EQ(App.CaptureCounter, 5);
}

TEST(AnsiDisplay, SnapshotReadsTheColourMemoryWhateverModeShows) {
    // The art draws into the colour memory, then switches to mode 7 and
    // writes into the monochrome one; the snapshot holds the colour cells.
    Session s;
    s.Key(2000, Char('s'));
    Show(s, 3, 25, false, 60'000, "colour\r\n\x1b[=2hmono");
    const std::string capture = s.ReadFile("file0.cap");
    ASSERT_EQ(capture.size(), 4000u);
    EXPECT_EQ(CountInCapture(capture, 'm'), 0);
    EXPECT_EQ(CountInCapture(capture, 'n'), 0);
    std::string firstCells;
    // Six cells of two bytes. The word has no m or n, so the zero counts above would be broken by
    // text written after the switch.
    for (std::size_t i = 0; i < 12; i += 2) firstCells += capture[i];
    EXPECT_EQ(firstCells, "colour");
}

}  // namespace
