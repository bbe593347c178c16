// End to end: real binaries in a real terminal (tmux on a private server),
// checked through what tmux shows and the modes it says are on.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "tests/tmux_pane.h"

namespace {

using tmux::kRestored;
using tmux::Pane;
using tmux::Quote;
using tmux::Shell;

const std::string kDemo = std::string("ANSIVIEW_COLOURS=24bit ") + ANSIVIEW_TERMINAL_DEMO;

void WriteConfig(const std::filesystem::path& dir, const std::string& line5) {
    std::ofstream(dir / "kq-zr495.cfg") << "1\r\n2\r\n3\r\n4\r\n" << line5 << "\r\n6\r\nN\r\n";
}

TEST(Tmux, AnsiviewWithoutConfigurationPrintsTheErrorOnTheNormalTerminal) {
    Pane pane(ANSIVIEW_BINARY);
    ASSERT_TRUE(pane.WaitFor("EXIT=1")) << pane.Screen();
    EXPECT_NE(pane.Screen().find("ERROR CODE 2\nKQ-ZR495.CFG not found\nEXIT=1"), std::string::npos)
        << pane.Screen();
    EXPECT_EQ(pane.Modes(), kRestored);
}

TEST(Tmux, AnsiviewRunsAndEndsWithTheTerminalAsFound) {
    Pane pane(ANSIVIEW_BINARY, [](const std::filesystem::path& dir) { WriteConfig(dir, "25"); });
    // Out through the Exit dialog: Esc on the menu, then Yes.
    ASSERT_TRUE(pane.WaitFor("Display Ansi")) << pane.Screen();
    pane.Keys("Escape");
    ASSERT_TRUE(pane.WaitFor("[Y]es")) << pane.Screen();
    pane.Keys("y");
    ASSERT_TRUE(pane.WaitFor("EXIT=0")) << pane.Screen();
    EXPECT_EQ(pane.Modes(), kRestored);
}

TEST(Tmux, DemoShowsColoursGlyphsAndEchoesKeys) {
    Pane pane(kDemo);
    ASSERT_TRUE(pane.WaitFor("HELLO TERMINAL"));
    const std::string colours = pane.Colours();
    EXPECT_NE(colours.find("\x1b[38;2;255;255;85m\x1b[48;2;0;0;170mHELLO TERMINAL"),
              std::string::npos)
        << colours;
    EXPECT_NE(pane.Screen().find("╔═╗ ☺ ░▒▓"), std::string::npos) << pane.Screen();
    EXPECT_NE(colours.find("▓\x1b[48;2;170;170;170m "), std::string::npos)
        << "the full block is a blank on its colour: " << colours;
    EXPECT_EQ(pane.Modes(), "1 1 1 1")
        << "full screen, BIOS cursor shown, mouse reports on while in use";
    // Blinking is redrawing: in one phase the text in its colour, in the other in its background's.
    bool shown = false, hidden = false;
    for (int i = 0; i < 100 && !(shown && hidden); ++i) {
        const std::string now = pane.Colours();
        shown =
            shown || now.find("\x1b[38;2;255;85;85m\x1b[48;2;0;0;0mBLINKING") != std::string::npos;
        hidden =
            hidden || now.find("\x1b[38;2;0;0;0m\x1b[48;2;0;0;0mBLINKING") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    EXPECT_TRUE(shown && hidden) << shown << hidden;

    struct Case {
        const char* keys;
        const char* shown;
    };
    const Case cases[] = {
        {"a", "KEY 61"},      {"Up", "KEY 00 48"},   {"F5", "KEY 00 3F"},   {"C-Left", "KEY 00 73"},
        {"M-x", "KEY 00 2D"}, {"BTab", "KEY 00 0F"}, {"S-F1", "KEY 00 54"}, {"BSpace", "KEY 08"},
        {"Enter", "KEY 0D"},  {"Home", "KEY 00 47"}, {"DC", "KEY 00 53"},   {"F12", "KEY 00 86"},
        {"Escape", "KEY 1B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        pane.Keys("x");  // a different key first, so each answer is new
        ASSERT_TRUE(pane.WaitFor("KEY 78"));
        pane.Keys(c.keys);
        EXPECT_TRUE(pane.WaitFor(c.shown)) << pane.Screen();
    }
}

TEST(Tmux, MouseReportsMoveThePointerAndPressTheButtons) {
    Pane pane(kDemo);
    ASSERT_TRUE(pane.WaitFor("MOUSE"));
    pane.Bytes("\x1b[<0;10;5M");
    EXPECT_TRUE(pane.WaitFor("MOUSE 72 32 1")) << pane.Screen();
    pane.Bytes("\x1b[<2;10;5M");
    EXPECT_TRUE(pane.WaitFor("MOUSE 72 32 3")) << pane.Screen();
    pane.Bytes("\x1b[<0;10;5m\x1b[<2;10;5m\x1b[<35;80;25M");
    EXPECT_TRUE(pane.WaitFor("MOUSE 632 192 0")) << pane.Screen();
    pane.Bytes("\x1b[<35;1;1M");
    EXPECT_TRUE(pane.WaitFor("MOUSE 0 0 0")) << pane.Screen();
    // The pointer's cell is drawn with its attribute inverted: 1Eh becomes 61h.
    const std::string colours = pane.Colours();
    EXPECT_NE(
        colours.find(
            "\x1b[38;2;0;0;170m\x1b[48;2;170;85;0mH\x1b[38;2;255;255;85m\x1b[48;2;0;0;170mELLO"),
        std::string::npos)
        << colours;
}

TEST(Tmux, BracketedPasteArrivesWholeDespiteTheSmallKeyBuffer) {
    Pane pane(kDemo);
    ASSERT_TRUE(pane.WaitFor("HELLO"));
    // No c, f or q: the demo acts on those.
    const std::string text = "the-lazy-brown-dog-jumps-over-the-wide-river-bank-ok";
    pane.Tmux("set-buffer " + Quote(text));
    pane.Tmux("paste-buffer -p");
    EXPECT_TRUE(pane.WaitFor("TYPED " + text)) << pane.Screen();
}

TEST(Tmux, EveryWayOutRestoresTheTerminal) {
    struct Case {
        const char* name;
        std::string args;
        std::string key;  // sent to the program, or empty
        int signal;       // sent to the program, or 0
        std::string exit;
    };
    const Case cases[] = {
        {"normal exit", "", "q", 0, "EXIT=0"},
        {"SIGTERM", "", "", SIGTERM, "EXIT=143"},
        {"SIGHUP", "", "", SIGHUP, "EXIT=129"},
        {"SIGINT", "", "", SIGINT, "EXIT=130"},
        {"crash", "crash", "c", 0, "EXIT=139"},
        {"I/O failure", "", "f", 0, "EXIT=2"},
        {"SIGUSR1", "", "", SIGUSR1, "EXIT=138"},
        {"SIGUSR2", "", "", SIGUSR2, "EXIT=140"},
        {"SIGALRM", "", "", SIGALRM, "EXIT=142"},
        {"SIGPIPE", "", "", SIGPIPE, "EXIT=141"},
        {"SIGRTMIN", "", "", SIGRTMIN, "EXIT=" + std::to_string(128 + SIGRTMIN)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pane pane(kDemo + " " + c.args);
        ASSERT_TRUE(pane.WaitFor("HELLO"));
        if (!c.key.empty()) pane.Keys(c.key);
        if (c.signal != 0) ::kill(pane.ProgramPid(), c.signal);
        ASSERT_TRUE(pane.WaitFor(c.exit)) << pane.Screen();
        EXPECT_EQ(pane.Modes(), kRestored);
        EXPECT_EQ(pane.Screen().find("HELLO"), std::string::npos) << "the normal screen is back";
        if (std::string(c.name) == "I/O failure") {
            EXPECT_NE(pane.Screen().find("Runtime error 2 (File not found): DEMO.DAT"),
                      std::string::npos)
                << pane.Screen();
        }
    }
}

bool WaitForModes(const Pane& pane, const std::string& modes) {
    for (int i = 0; i < 200 && pane.Modes() != modes; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return pane.Modes() == modes;
}

TEST(Tmux, SuspendGivesTheTerminalBackAndContinueRepaints) {
    // Job control needs an interactive shell: under sh -c the program's
    // process group is orphaned and the kernel discards a stop.
    Pane pane("PS1=shell$\\  bash --norc --noprofile -i");
    ASSERT_TRUE(pane.WaitFor("shell$"));
    pane.Keys(Quote(kDemo) + " Enter");
    ASSERT_TRUE(pane.WaitFor("HELLO TERMINAL"));
    pane.Keys("C-z");
    EXPECT_TRUE(pane.WaitFor("Stopped")) << pane.Screen();
    EXPECT_EQ(pane.Modes(), kRestored);
    pane.Keys("fg Enter");
    EXPECT_TRUE(WaitForModes(pane, "1 1 1 1"));
    EXPECT_TRUE(pane.WaitFor("HELLO TERMINAL")) << pane.Screen();
    pane.Keys("a");
    EXPECT_TRUE(pane.WaitFor("KEY 61")) << "keys still come in raw";
    pane.Keys("q");
    EXPECT_TRUE(WaitForModes(pane, kRestored));
}

TEST(Tmux, AChildProgramGetsTheTerminalOnTheProgramsScreenAndGivesItBack) {
    // The child says when it has printed all it will, and holds the terminal
    // until the test's Ctrl+C, however slowly the machine runs.
    Pane pane(kDemo, [](const std::filesystem::path& dir) {
        std::ofstream(dir / "child.sh")
            << "echo CHILD-RAN; stty -a | grep -o -- '-\\?icanon'; echo CHILD-WAITS; sleep 600\n";
    });
    ASSERT_TRUE(pane.WaitFor("HELLO TERMINAL"));
    pane.Keys("r");
    ASSERT_TRUE(pane.WaitFor("CHILD-WAITS")) << pane.Screen();
    EXPECT_NE(pane.Screen().find("\nicanon"), std::string::npos)
        << "line input as found: " << pane.Screen();
    EXPECT_NE(pane.Screen().find("HELLO TERMINAL"), std::string::npos)
        << "the program's screen stays: " << pane.Screen();
    EXPECT_EQ(pane.Modes(), "1 1 0 0") << "every mode as found but the alternate screen";
    pane.Keys("C-c");  // the child's, not the viewer's
    EXPECT_TRUE(WaitForModes(pane, "1 1 1 1"));
    EXPECT_TRUE(pane.WaitFor("HELLO TERMINAL")) << pane.Screen();
    pane.Keys("a");
    EXPECT_TRUE(pane.WaitFor("KEY 61"));
}

TEST(Tmux, AShellKilledByASignalGivesTheTerminalBack) {
    // An interactive shell takes the terminal for its own process group; it
    // dies with kill -9 and cannot give it back itself.
    Pane pane(kDemo, [](const std::filesystem::path& dir) {
        std::ofstream(dir / "child.sh") << "PS1=inner$\\  exec bash --norc --noprofile -i\n";
    });
    ASSERT_TRUE(pane.WaitFor("HELLO TERMINAL"));
    pane.Keys("r");
    ASSERT_TRUE(pane.WaitFor("inner$")) << pane.Screen();
    pane.Keys("'kill -9 $$' Enter");
    EXPECT_TRUE(WaitForModes(pane, "1 1 1 1")) << pane.Modes();
    pane.Keys("a");
    EXPECT_TRUE(pane.WaitFor("KEY 61")) << "the viewer reads keys again: " << pane.Screen();
    pane.Keys("q");
    EXPECT_TRUE(pane.WaitFor("EXIT=0")) << pane.Screen();
}

TEST(Tmux, WhatAChildLeftInTheTerminalIsResetAndTheScreenRepainted) {
    Pane pane(kDemo, [](const std::filesystem::path& dir) {
        // Application keypad and cursor keys, every-motion mouse reports, the
        // screen cleared, and a title string never ended.
        std::ofstream(dir / "child.sh")
            << "printf '\\033=\\033[?1h\\033[?1003h\\033[2J\\033]2;never ended'\n";
    });
    ASSERT_TRUE(pane.WaitFor("HELLO TERMINAL"));
    pane.Keys("r");
    EXPECT_TRUE(WaitForModes(pane, "1 1 1 1"));
    EXPECT_TRUE(pane.WaitFor("HELLO TERMINAL")) << "repainted: " << pane.Screen();
    const std::string keypad = pane.Tmux("display -p '#{keypad_flag} #{keypad_cursor_flag}'");
    EXPECT_EQ(keypad, "0 0\n");
    pane.Keys("Up");
    EXPECT_TRUE(pane.WaitFor("KEY 00 48")) << "the Up arrow is still known: " << pane.Screen();
}

TEST(Tmux, FortyColumnCellsAreTwoColumnsWideForScreenAndMouse) {
    Pane pane(kDemo + " forty");
    ASSERT_TRUE(pane.WaitFor("ＨＥＬＬＯ  ＴＥＲＭＩＮＡＬ\nＢＬＩＮＫＩＮＧ\n╔═══╗   ☺   ░░▒▒▓▓"))
        << pane.Screen();
    EXPECT_NE(pane.Colours().find("▓▓\x1b[48;2;170;170;170m  "), std::string::npos)
        << pane.Colours();
    pane.Bytes("\x1b[<35;21;3M");  // terminal column 21 is the 11th cell
    EXPECT_TRUE(pane.WaitFor("ＭＯＵＳＥ  ８０  １６  ０")) << pane.Screen();
}

TEST(Tmux, ATallModeInASmallTerminalPansWithShiftArrows) {
    Pane pane(kDemo + " tall");
    ASSERT_TRUE(pane.WaitFor("Shift+arrows")) << pane.Screen();
    EXPECT_EQ(pane.Screen().find("BOTTOM ROW"), std::string::npos);
    pane.Bytes("\x1b[<65;1;1M");
    EXPECT_TRUE(pane.WaitFor("rows 4-27 of 80x50"))
        << "the wheel pans three rows: " << pane.Screen();
    pane.Keys("S-Up");
    EXPECT_TRUE(pane.WaitFor("rows 3-26 of 80x50")) << pane.Screen();
    // Alt+PgDn pages in every terminal, Shift+PgDn where it is passed on.
    pane.Keys("M-PageDown S-PageDown");
    EXPECT_TRUE(pane.WaitFor("BOTTOM ROW")) << pane.Screen();
    EXPECT_TRUE(pane.WaitFor("rows 27-50 of 80x50")) << pane.Screen();
    // A taller window shows it all, without the hint.
    pane.Tmux("resize-window -x 80 -y 50");
    EXPECT_TRUE(pane.WaitFor("HELLO TERMINAL")) << pane.Screen();
    EXPECT_TRUE(pane.WaitFor("BOTTOM ROW"));
    EXPECT_EQ(pane.Screen().find("Shift+arrows"), std::string::npos);
}

TEST(Tmux, TmuxOnTheLinuxConsoleAnsweringLateRepaintsTheScreenInSixteenColours) {
    // A tmux that takes a second to say its terminal is the Linux console,
    // where 16 colours come closer than the 24-bit ones drawn meanwhile.
    Pane pane("env -u COLORTERM PATH=bin:$PATH " + std::string(ANSIVIEW_TERMINAL_DEMO),
              [](const std::filesystem::path& dir) {
                  std::filesystem::create_directories(dir / "bin");
                  std::ofstream(dir / "bin" / "tmux") << "#!/bin/sh\nsleep 1\necho linux\n";
                  std::filesystem::permissions(dir / "bin" / "tmux",
                                               std::filesystem::perms::owner_all);
              });
    ASSERT_TRUE(pane.WaitFor("HELLO TERMINAL"));
    EXPECT_NE(pane.Colours().find("38;2;"), std::string::npos) << "drawn before the answer";
    bool sixteen = false;
    for (int i = 0; i < 100 && !sixteen; ++i) {
        const std::string colours = pane.Colours();
        sixteen = colours.find("38;2;") == std::string::npos &&
                  colours.find("48;2;") == std::string::npos &&
                  pane.Screen().find("HELLO TERMINAL") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(sixteen) << pane.Colours();
}

}  // namespace
