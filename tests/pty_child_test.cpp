#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/state/appstate.h"
#include "app/program.h"
#include "platform/console.h"
#include "platform/dosdir.h"
#include "platform/failure.h"
#include "platform/keys.h"
#include "platform/process.h"
#include "platform/pty/pty_child.h"
#include "tests/harness/session.h"

namespace {

namespace fs = std::filesystem;
using harness::Session;

// The child's own steps take real time while the machine's clock is virtual
// and runs ahead while it waits for the child: runs are given an hour of it,
// and a probe holds the clock until the child has reached the point a test needs.
constexpr std::uint64_t kHourMs = 3'600'000;
void AwaitFile(const fs::path& path) {
    for (int i = 0; i < 5000 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(ChildOnPty, ItsOutputLandsInVideoMemory) {
    Session s;
    s.RunChildrenWith(pc::pty::RunOnPty);
    // A block, a colour, a character the PC has no glyph for, and a line that scrolls.
    s.WriteProgram("show.sh",
                   "#!/bin/sh\n"
                   "printf 'hello \\342\\226\\210 \\033[1;31mred\\033[0m \\343\\201\\202\\n'\n"
                   "printf '\\033[44;33msize %s\\033[m\\n' \"$(stty size)\"\n"
                   "exit 3\n");
    std::string row1, row2, row3;
    std::uint8_t redAttr = 0, blockChar = 0, blueAttr = 0;
    int cursorRow = 0, cursorColumn = 0, error = -1;
    s.Run(kHourMs, [&] {
        SetTextMode(3);
        MoveCursor(1, 1);
        WriteConsole("before\r\n");
        RunProgram("SHOW.SH", "");
        error = LastDosError();
        row1 = harness::Trimmed(harness::ScreenRow(1));
        row2 = harness::Trimmed(harness::ScreenRow(2));
        row3 = harness::Trimmed(harness::ScreenRow(3));
        blockChar = harness::CharAt(7, 2);
        redAttr = harness::AttrAt(9, 2);
        blueAttr = harness::AttrAt(1, 3);
        cursorRow = CursorRow();
        cursorColumn = CursorColumn();
    });
    EXPECT_EQ(row1, "before");  // the child starts where the program left the cursor
    EXPECT_EQ(row2, "hello \xdb red ?");
    EXPECT_EQ(blockChar, 0xDB);
    EXPECT_EQ(redAttr, 0x0C);
    EXPECT_EQ(row3, "size 25 80");  // the terminal has the screen's size
    EXPECT_EQ(blueAttr, 0x16);      // SGR 33 is the PC's brown
    EXPECT_EQ(cursorRow, 4);
    EXPECT_EQ(cursorColumn, 1);
    EXPECT_EQ(error, 0);  // its exit code is not read
}

TEST(ChildOnPty, ItScrollsTheScreenItStartedOver) {
    Session s;
    s.RunChildrenWith(pc::pty::RunOnPty);
    s.WriteProgram("lines.sh", "#!/bin/sh\nprintf 'a\\nb\\n'\n");
    std::string row22, row23, row24, row25;
    std::uint8_t frameAttr = 0;
    s.Run(kHourMs, [&] {
        SetTextMode(3);
        SetForeground(14);
        SetBackground(1);
        MoveCursor(1, 24);
        WriteConsole("frame");
        MoveCursor(1, 25);
        RunProgram("LINES.SH", "");
        row22 = harness::Trimmed(harness::ScreenRow(22));
        row23 = harness::Trimmed(harness::ScreenRow(23));
        row24 = harness::Trimmed(harness::ScreenRow(24));
        row25 = harness::Trimmed(harness::ScreenRow(25));
        frameAttr = harness::AttrAt(1, 22);
    });
    EXPECT_EQ(row23, "a");
    EXPECT_EQ(row24, "b");
    EXPECT_EQ(row25, "");
    EXPECT_EQ(row22, "frame");
    EXPECT_EQ(frameAttr, 0x1E);
}

// What cannot start gives the DOS error it gives on the other hosts.
TEST(ChildOnPty, DosErrorsAsOnTheOtherHosts) {
    const std::pair<const char*, int> cases[] = {
        {"OK.SH", 0}, {"BADINTERP.SH", 2}, {"GARBAGE", 11}, {"PLAIN.TXT", 5}, {"NONE.EXE", 2}};
    for (const bool onPty : {false, true}) {
        Session s;
        if (onPty) s.RunChildrenWith(pc::pty::RunOnPty);
        s.WriteProgram("ok.sh", "#!/bin/sh\nexit 3\n");
        s.WriteProgram("badinterp.sh", "#!/no/such/interpreter\n");
        s.WriteProgram("garbage", std::string("\x01\x02\x03\x04", 4));
        s.WriteProgram("plain.txt", "not a program", 0644);
        s.Run(kHourMs, [&] {
            SetTextMode(3);
            for (const auto& [path, error] : cases) {
                RunProgram(path, "");
                EXPECT_EQ(LastDosError(), error) << path << (onPty ? " on the pty" : "");
            }
        });
    }
}

// Keys that reach the BIOS buffer go to the child as a terminal sends them.
TEST(ChildOnPty, KeysReachItAsATerminalSendsThem) {
    Session s;
    s.RunChildrenWith(pc::pty::RunOnPty);
    s.WriteProgram("keys.sh", "#!/bin/sh\nstty raw -echo\n: > ready\nhead -c 22 > got\n");
    s.At(100, [&] { AwaitFile(s.Dir() / "ready"); });
    s.Type(200, "a");
    s.Extended(210, 0x48);  // Up
    s.Type(220, "\b\r");
    s.Extended(230, 0x3B);  // F1
    s.Extended(240, 0x4D, pc::Modifier::Ctrl);
    s.Key(250, *pc::KeyForAltChar('x'));
    s.Type(260, "\x03\x82");  // Ctrl+C, and a CP437 letter typed on the keypad
    s.Key(270, KeyEvent{pc::scan::Backspace, 0, true});  // Alt+Backspace
    int error = -1;
    s.Run(kHourMs, [&] {
        SetTextMode(3);
        RunProgram("KEYS.SH", "");
        error = LastDosError();
    });
    EXPECT_EQ(s.ReadFile("got"), "a\x1b[A\x7f\r\x1bOP\x1b[1;5C\x1bx\x03\xc3\xa9\x1b\x7f");
    EXPECT_EQ(error, 0);
}

// A run that ends while the child runs (the window closed) hangs up on it and
// on every process of its terminal: a job in a process group of its own that
// ignores the hang-up included.
TEST(ChildOnPty, ARunThatEndsUnderItLeavesNothingRunning) {
    const std::pair<const char*, const char*> cases[] = {
        // The pid written whole before the file appears under its name.
        {"a job of the child", "#!/bin/sh\nsleep 100 &\necho $! > pid.tmp\nmv pid.tmp pid\nwait\n"},
        {"a job of its own group deaf to SIGHUP",
         "#!/bin/sh\nset -m\n(trap '' HUP; exec sleep 100) &\necho $! > pid.tmp\nmv pid.tmp pid\n"
         "wait\n"},
    };
    for (const auto& [what, script] : cases) {
        Session s;
        s.RunChildrenWith(pc::pty::RunOnPty);
        s.WriteProgram("stay.sh", script);
        s.At(100, [&] { AwaitFile(s.Dir() / "pid"); });
        const int code = s.Run(2000, [] {
            SetTextMode(3);
            RunProgram("STAY.SH", "");
        });
        EXPECT_EQ(code, pc::kStoppedByHost) << what;
        // Gone, or a zombie left to an init that does not reap: dead either way.
        const std::string pid = s.ReadFile("pid");
        ASSERT_FALSE(pid.empty()) << what;
        const std::string stat = "/proc/" + pid.substr(0, pid.size() - 1) + "/stat";
        // The hang-up reaches it in its own time, which a loaded machine makes
        // long: up to 10 s.
        bool gone = false;
        for (int i = 0; i < 2000 && !gone; ++i) {
            std::string number, name, state;
            std::ifstream(stat) >> number >> name >> state;
            gone = state.empty() || state == "Z";
            if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(gone) << what;
        if (!gone) ::kill(std::stoi(pid), SIGKILL);
    }
}

// A full-screen program draws on the alternate screen: quitting it brings
// back the screen the shell wrote on, and its cursor.
TEST(ChildOnPty, AFullScreenProgramLeavesTheShellsScreenAsItWas) {
    Session s;
    s.RunChildrenWith(pc::pty::RunOnPty);
    s.WriteProgram("pager.sh",
                   "#!/bin/sh\nprintf 'prompt$ less\\n'\n"
                   "printf '\\033[?1049h\\033[H\\033[2Jpage one\\033[10;5Hmore'\n"
                   "printf '\\033[?1049l'\n");
    std::string row1, row2, row10;
    int cursorRow = 0;
    s.Run(kHourMs, [&] {
        SetTextMode(3);
        MoveCursor(1, 1);
        RunProgram("PAGER.SH", "");
        row1 = harness::Trimmed(harness::ScreenRow(1));
        row2 = harness::Trimmed(harness::ScreenRow(2));
        row10 = harness::Trimmed(harness::ScreenRow(10));
        cursorRow = CursorRow();
    });
    EXPECT_EQ(row1, "prompt$ less");
    EXPECT_EQ(row2, "");
    EXPECT_EQ(row10, "");
    EXPECT_EQ(cursorRow, 2);
}

// The saver takes the child's screen after the idle time and gives it back at
// the next key, which then reaches the child.
TEST(ChildOnPty, TheSaverStartsOverItAndGivesItBack) {
    Session s;
    s.WriteConfig("25", "Y");
    s.RunChildrenWith(pc::pty::RunOnPty);
    s.WriteProgram("ask.sh",
                   "#!/bin/sh\nprintf 'child here\\n'\n: > ready\nread line\n"
                   "printf 'got %s\\n' \"$line\"\n");
    const fs::path ready = s.Dir() / "ready";
    std::string shownBefore, shownAt310, shownAfterKey;
    bool saverAt310 = false, saverAfterKey = true;
    s.At(100, [&] { AwaitFile(ready); });
    s.At(290'000, [&] { shownBefore = harness::Trimmed(harness::ScreenRow(1)); });
    s.At(310'000, [&] {
        saverAt310 = App.SaverActive != 0;
        shownAt310 = harness::Trimmed(harness::ScreenRow(1));
    });
    s.Type(320'000, "ok\r");
    s.At(320'001, [&] {  // after the first key, before the Enter that ends the child
        saverAfterKey = App.SaverActive != 0;
        shownAfterKey = harness::Trimmed(harness::ScreenRow(1));
    });
    std::string answer;
    int error = -1;
    s.Run(400'000, [&] {
        StartUp();
        MoveCursor(1, 1);
        ClearWindow();
        RunProgram("ASK.SH", "");
        error = LastDosError();
        answer = harness::Trimmed(harness::ScreenRow(3));
        Halt(0);
    });
    EXPECT_EQ(shownBefore, "child here");
    EXPECT_TRUE(saverAt310);
    EXPECT_NE(shownAt310, "child here");
    EXPECT_FALSE(saverAfterKey);
    EXPECT_EQ(shownAfterKey, "child here");
    EXPECT_EQ(answer, "got ok");
    EXPECT_EQ(error, 0);
}

}  // namespace
