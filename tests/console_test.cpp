/*
 * Runs short programs against the platform layer on a simulated machine with virtual time, then
 * checks what they left in video memory, the cursor, the key buffer and the speaker log.
 * Keystrokes are scheduled on a session before its Run call, and the program passed to Run draws,
 * reads keys or waits while the session's clock delivers them. Programs hand results back through
 * captured locals or through the global machine state, which stays readable after Run returns and
 * after the session is gone. Screen coordinates start at 1, and cursor positions are relative to
 * the current text window.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/failure.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/memory.h"
#include "platform/speaker.h"
#include "platform/timer.h"
#include "tests/harness/session.h"

namespace {

using harness::ScreenText;
using harness::Session;

// Runs a console program on a fresh machine and leaves the machine as it ended.
void RunOnFreshMachine(std::function<void()> program) {
    // The session is destroyed on return while the tests still read the screen, cursor and speaker
    // log afterwards, so that state must outlive it. Locals captured by reference are fine because
    // Run finishes the program before returning.
    Session s;
    s.Run(1000, std::move(program));
}

TEST(Console, ModeSetsColumnsRowsAndClearsTheScreen) {
    struct Case {
        std::uint16_t mode;
        int columns, rows;
        std::uint8_t bios;
    };
    // The low byte picks the mode and 256 asks for 50 rows: 259 is 256 + 3, giving 80x50 in mode
    // 3. Mode 7 stays at 25 rows even with 256 added (263). Low bytes that are not text modes,
    // such as 4, 19 and 255, fall back to mode 3, and 0x1FF still keeps its 50 rows.
    const Case cases[] = {{0, 40, 25, 0}, {1, 40, 25, 1},   {2, 80, 25, 2},    {3, 80, 25, 3},
                          {7, 80, 25, 7}, {259, 80, 50, 3}, {257, 40, 50, 1},  {263, 80, 25, 7},
                          {4, 80, 25, 3}, {19, 80, 25, 3},  {0x1FF, 80, 50, 3}};
    for (const Case& c : cases) {
        RunOnFreshMachine([&c] {
            // Text and a changed colour go in first, so that a mode set which failed to clear the
            // cells or reset the attribute would show up in the checks.
            WriteConsole("dirt");
            SetForeground(12);
            SetTextMode(c.mode);
        });
        const pc::ScreenView v = pc::CurrentScreen();
        EXPECT_EQ(v.columns, c.columns) << c.mode;
        EXPECT_EQ(v.rows, c.rows) << c.mode;
        EXPECT_EQ(v.biosMode, c.bios) << c.mode;
        EXPECT_EQ(CursorColumn(), 1);
        EXPECT_EQ(CursorRow(), 1);
        EXPECT_EQ(CurrentAttr(), NormalAttr()) << c.mode;
        EXPECT_EQ(v.cells[0], ' ') << c.mode;
    }
}

TEST(Console, WriteStoresCellsInTheCurrentAttribute) {
    RunOnFreshMachine([&] {
        SetTextMode(3);
        SetForeground(14);
        SetBackground(1);
        // The arguments are column, then row. The run fills columns 79 and 80 of row 2, so the
        // next character lands in column 1 of row 3 and leaves the cursor at column 2.
        MoveCursor(79, 2);
        WriteConsole("ab");  // wraps after the last column
        WriteConsole("c");
    });
    EXPECT_EQ(ScreenText(79, 2, 2), "ab");
    // The attribute holds the background in the high digit and the foreground in the low one:
    // background 1 and foreground 14 give 0x1E.
    EXPECT_EQ(harness::AttrAt(80, 2), 0x1E);
    EXPECT_EQ(harness::CharAt(1, 3), 'c');
    EXPECT_EQ(CursorColumn(), 2);
    EXPECT_EQ(CursorRow(), 3);
}

TEST(Console, ControlCodes) {
    RunOnFreshMachine([&] {
        SetTextMode(3);
        // Row 1 goes from "abc" to "abX" to "ZbX", with the cursor then in column 2. The line feed
        // keeps that column, so q lands at column 2 of row 2, and the six backspaces stop at
        // column 1, where w is stored.
        WriteConsole("abc\x08X");                   // back one, overwrite
        WriteConsole("\rZ");                        // to the left edge
        WriteConsole("\nq");                        // down, column kept
        WriteConsole("\x08\x08\x08\x08\x08\x08w");  // 8 stops at the left edge
    });
    EXPECT_EQ(ScreenText(1, 1, 4), "ZbX ");
    EXPECT_EQ(ScreenText(1, 2, 3), "wq ");
}

TEST(Console, BellSoundsTheSpeakerAndStoresNothing) {
    RunOnFreshMachine([&] {
        SetTextMode(3);
        // The literal is split because a hex escape takes in every hex digit that follows: "\x07b"
        // would be the single character 0x7B instead of a bell and a b.
        WriteConsole(
            "a\x07"
            "b");
    });
    EXPECT_EQ(ScreenText(1, 1, 3), "ab ");
    const auto& log = pc::SpeakerLog();
    // One bell makes two log entries, a tone and a later entry of 0 Hz that ends it, so the bell
    // itself takes up virtual time.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_GT(log[0].hz, 0u);
    EXPECT_EQ(log[1].hz, 0u);
    EXPECT_GT(log[1].atUs, log[0].atUs);
}

TEST(Console, ScrollingStaysInsideTheWindow) {
    RunOnFreshMachine([&] {
        SetTextMode(3);
        // Rows 1 to 25 are filled with A to Y. Stopping at 79 characters keeps the cursor off the
        // right edge, since a full row 25 could wrap and scroll the whole screen before the test
        // begins.
        for (int row = 1; row <= 25; ++row) {
            MoveCursor(1, row);
            WriteConsole(std::string(79, static_cast<char>('A' + row - 1)));
        }
        SetTextWindow(10, 5, 20, 8);
        SetBackground(2);
        // Row 4 of the window is screen row 8, its bottom row, and column 1 is screen column 10.
        MoveCursor(1, 4);
        WriteConsole("\r\nnew");  // from the window's bottom row: scroll the window only
    });
    // Columns 10 to 20 of row 5 take the F cells from row 6, while columns 1 to 9 and 21 to 22 lie
    // outside the window and keep their E.
    EXPECT_EQ(ScreenText(1, 5, 22), "EEEEEEEEEFFFFFFFFFFFEE") << "only the window's cells move up";
    EXPECT_EQ(ScreenText(10, 7, 11), "HHHHHHHHHHH");
    EXPECT_EQ(ScreenText(9, 8, 13), "Hnew        H");
    EXPECT_EQ(harness::AttrAt(20, 8), 0x27) << "the new row is blank in the current attribute";
    EXPECT_EQ(ScreenText(1, 9, 2), "II");
    EXPECT_EQ(ScreenText(1, 4, 2), "DD");
}

// Text goes into the cells several codes a step, whole or up to each of its
// stop codes (ESC and the bell here, which are skipped); one code a call
// takes the plain path. All leave the same cells and cursor, whatever the
// codes (control codes, other low codes, high ones), the window, the mode
// and where the run starts.
TEST(Console, AWholeRunStoresWhatItsCodesOneAtATimeStore) {
    // The fixed seed makes every run generate the same rounds, so the round number in a failure
    // message is enough to reproduce it.
    std::mt19937 random(12);
    const std::uint16_t modes[] = {3, 1, 7, 259};
    for (int round = 0; round < 300; ++round) {
        const std::uint16_t mode = modes[random() % 4];
        const int columns = mode == 1 ? 40 : 80;
        const int rows = mode == 259 ? 50 : 25;
        // About a third of the rounds pick a random left edge and the rest use column 1. Each
        // later bound is drawn from what remains, so left <= right <= columns and top <= bottom <=
        // rows hold. This matters because SetTextWindow ignores invalid windows, and a round would
        // then test the full screen instead.
        const int left = 1 + static_cast<int>(random() % 3 == 0 ? random() % columns : 0);
        const int right = left + static_cast<int>(random() % (columns - left + 1));
        const int top = 1 + static_cast<int>(random() % 4);
        const int bottom = top + static_cast<int>(random() % (rows - top + 1));
        // Values from 16 to 31 set the blink bit as well, so blinking attributes are covered too.
        const std::uint8_t colour = static_cast<std::uint8_t>(random() % 32);
        const int column = 1 + static_cast<int>(random() % (right - left + 1));
        const int row = 1 + static_cast<int>(random() % (bottom - top + 1));
        // The length runs from 0 to 299, so empty text is among the cases.
        std::string withStops(random() % 300, ' ');
        for (char& c : withStops) {
            const unsigned kind = random() % 20;
            constexpr char kLow[] = {0, 1, 6, 8, 9, 10, 11, 12, 13};
            // About 17 codes in 20 are printable or high ones, which leaves long stretches between
            // the special codes. The bell is left out of kLow and comes from the third choice
            // alone, while ESC can also come from the range 14 to 31.
            c = kind == 0   ? kLow[random() % sizeof kLow]
                : kind == 1 ? static_cast<char>(14 + random() % 18)
                : kind == 2 ? "\x1b\x07"[random() % 2]
                            : static_cast<char>(32 + random() % 224);
        }
        // The stop codes are removed here because the third way skips them. Without this the three
        // ways would be given different text to store.
        std::string text;
        for (const char c : withStops)
            if (c != 27 && c != 7) text += c;
        enum class Way { Whole, OneAtATime, UpToStops };
        auto write = [&](Way way) {
            std::vector<std::uint8_t> cells;
            int cursorColumn = 0, cursorRow = 0;
            RunOnFreshMachine([&] {
                SetTextMode(mode);
                SetTextWindow(left, top, right, bottom);
                SetForeground(colour);
                MoveCursor(column, row);
                if (way == Way::Whole) {
                    WriteConsole(text);
                } else if (way == Way::OneAtATime) {
                    for (const char c : text) WriteConsole(std::string(1, c));
                } else {
                    // Codes past the text that are not its own, as a text
                    // reader's run has them.
                    const std::string padded = withStops + std::string(kTextRunSlack, '\x1b');
                    // The view ends at the real text but points into the padded string, so the
                    // slack after it is readable memory. The string must outlive every view taken
                    // from it.
                    for (std::string_view rest(padded.data(), withStops.size()); !rest.empty();) {
                        // The result is the number of codes stored before the first stop code, or
                        // the whole length when there is none. The next assertions check both that
                        // no stop was swallowed and that the run did not end early.
                        const std::size_t n = WriteConsoleUntil(TextRun{rest}, 27, 7);
                        ASSERT_EQ(rest.substr(0, n).find_first_of("\x1b\x07"), std::string::npos);
                        ASSERT_TRUE(n == rest.size() || rest[n] == 27 || rest[n] == 7);
                        // Steps over the stored codes and the stop after them. For "ab", ESC, "c"
                        // the first call gives 2 and 3 codes are removed; the second gives 1,
                        // where the minimum keeps the removal at 1, because removing more than the
                        // view holds is undefined.
                        rest.remove_prefix(std::min(n + 1, rest.size()));
                    }
                }
                cursorColumn = CursorColumn();
                cursorRow = CursorRow();
            });
            // Both video memories are compared whole, whichever mode is set, so a stray write
            // outside the window or into the other memory fails too. The cursor is appended so
            // that one comparison covers everything.
            const std::uint8_t* colourCells = pc::Memory() + pc::kColourTextBase;
            const std::uint8_t* monoCells = pc::Memory() + pc::kMonoTextBase;
            cells.assign(colourCells, colourCells + pc::kColourTextBytes);
            cells.insert(cells.end(), monoCells, monoCells + pc::kMonoTextBytes);
            cells.push_back(static_cast<std::uint8_t>(cursorColumn));
            cells.push_back(static_cast<std::uint8_t>(cursorRow));
            return cells;
        };
        // Writing one code per call is the reference, and both faster ways must match it byte for
        // byte.
        const std::vector<std::uint8_t> oneAtATime = write(Way::OneAtATime);
        for (const Way way : {Way::Whole, Way::UpToStops})
            ASSERT_EQ(write(way), oneAtATime)
                << "round " << round << (way == Way::Whole ? ", whole" : ", up to stops")
                << ", mode " << mode << ", window " << left << "," << top << "-" << right << ","
                << bottom << ", text of " << text.size();
    }
}

TEST(Console, WindowRulesForMovesAndClears) {
    RunOnFreshMachine([&] {
        SetTextMode(3);
        SetTextWindow(0, 1, 10, 10);  // ignored: x1 below 1
        SetTextWindow(5, 5, 4, 10);   // ignored: x1 above x2
        SetTextWindow(1, 1, 81, 10);  // ignored: beyond the columns
        // This is the only window accepted here: 20 columns by 4 rows with its corner at (11, 6).
        // The later MoveCursor(3, 2) therefore means screen cell (13, 7), and an ignored move
        // leaves the cursor there instead of clamping it.
        SetTextWindow(11, 6, 30, 9);
        MoveCursor(3, 2);
        MoveCursor(0, 1);   // ignored
        MoveCursor(21, 1);  // ignored: outside the window
        MoveCursor(1, 5);   // ignored
        WriteConsole("x");
        SetBackground(4);
        // Clears screen columns 14 to 30 of row 7 in the current attribute, 0x47, and leaves the
        // cursor where the x put it.
        ClearToLineEnd();
    });
    EXPECT_EQ(CursorColumn(), 4);
    EXPECT_EQ(CursorRow(), 2);
    EXPECT_EQ(harness::CharAt(13, 7), 'x');
    EXPECT_EQ(harness::AttrAt(14, 7), 0x47);
    EXPECT_EQ(harness::AttrAt(30, 7), 0x47);
    EXPECT_EQ(harness::AttrAt(31, 7), 0x07) << "the clear stops at the window's right edge";
}

TEST(Console, ClearWindowAndInsertLine) {
    RunOnFreshMachine([&] {
        SetTextMode(3);
        for (int row = 1; row <= 5; ++row) {
            MoveCursor(1, row);
            WriteConsole(std::string(5, static_cast<char>('0' + row)));
        }
        SetTextWindow(2, 2, 4, 4);
        // Row 2 of this window is screen row 3. Inserting there blanks columns 2 to 4 of row 3 and
        // pushes its 333 down over the 444 of row 4; columns 1 and 5 are outside and stay.
        MoveCursor(1, 2);
        InsertLineAtCursor();
        SetTextWindow(1, 5, 80, 5);
        SetBackground(6);
        ClearWindow();
    });
    EXPECT_EQ(ScreenText(1, 2, 5), "22222");
    EXPECT_EQ(ScreenText(1, 3, 5), "3   3");
    EXPECT_EQ(ScreenText(1, 4, 5), "43334") << "the bottom row of the window is lost";
    EXPECT_EQ(ScreenText(1, 5, 5), "     ");
    EXPECT_EQ(harness::AttrAt(80, 5), 0x67);
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 1);
}

TEST(Console, ColoursAndBlink) {
    struct Step {
        bool foreground;
        std::uint8_t colour;
        std::uint8_t attrAfter;
    };
    // A foreground of 16 or more sets blink: 20 over background 1 gives 0x80 + 0x10 + 4 = 0x94. A
    // foreground below 16 clears blink again, as 3 does. The background keeps its low three bits,
    // so 9 acts as 1, and it leaves blink alone.
    const Step steps[] = {
        {true, 15, 0x0F}, {false, 1, 0x1F}, {true, 16 + 4, 0x94}, {false, 9, 0x94},
        {true, 31, 0x9F}, {true, 3, 0x13},  {false, 7, 0x73},     {false, 0, 0x03},
    };
    std::uint8_t seen[std::size(steps)]{};
    RunOnFreshMachine([&] {
        SetTextMode(3);
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            if (steps[i].foreground)
                SetForeground(steps[i].colour);
            else
                SetBackground(steps[i].colour);
            seen[i] = CurrentAttr();
        }
    });
    for (std::size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(seen[i], steps[i].attrAfter) << "step " << i;
}

TEST(Console, FortyColumnModesWrapAtColumnForty) {
    RunOnFreshMachine([&] {
        SetTextMode(1);
        MoveCursor(39, 1);
        WriteConsole("abc");
    });
    EXPECT_EQ(harness::CharAt(39, 1), 'a');
    EXPECT_EQ(harness::CharAt(40, 1), 'b');
    EXPECT_EQ(harness::CharAt(1, 2), 'c');
    EXPECT_EQ(TextVideoMemory()[80], 'c') << "a 40-column row is 80 bytes of video memory";
}

TEST(Console, ModeSevenWritesTheMonochromeMemory) {
    RunOnFreshMachine([&] {
        SetTextMode(3);
        WriteConsole("colour");
        SetTextMode(7);
        WriteConsole("mono");
    });
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(MonoVideoMemory()), 1), "m");
    // Each cell is a character byte followed by an attribute byte, so offset 6 is the fourth
    // character of "mono".
    EXPECT_EQ(MonoVideoMemory()[6], 'o');
    EXPECT_EQ(TextVideoMemory()[0], 'c') << "mode 7 neither clears nor writes the colour memory";
    EXPECT_EQ(harness::ScreenText(1, 1, 4), "mono");
}

TEST(Console, FiftyRowModeScrollsAtRowFifty) {
    RunOnFreshMachine([&] {
        SetTextMode(259);
        MoveCursor(1, 50);
        // The line feed on row 50 scrolls, which moves "last" up to row 49 and leaves "next" on
        // row 50.
        WriteConsole("last\r\nnext");
    });
    EXPECT_EQ(ScreenText(1, 49, 4), "last");
    EXPECT_EQ(ScreenText(1, 50, 4), "next");
    EXPECT_EQ(CursorRow(), 50);
}

TEST(Console, CursorShapes) {
    pc::CursorShape hidden{}, shown{};
    RunOnFreshMachine([&] {
        SetTextMode(3);
        HideCursor();
        // Each shape is copied while the program runs, since the restore replaces the hidden one
        // before any check could see it.
        hidden = pc::CurrentScreen().cursor;
        RestoreCursor();
        shown = pc::CurrentScreen().cursor;
    });
    EXPECT_EQ(hidden.start, 32);
    EXPECT_EQ(hidden.end, 32);
    EXPECT_TRUE(hidden.Hidden());
    EXPECT_EQ(shown.start, 6);
    EXPECT_EQ(shown.end, 7);
    EXPECT_FALSE(shown.Hidden());
}

TEST(Console, NormalAttrIsTheCellUnderTheCursorWithoutBlink) {
    RunOnFreshMachine([&] {
        // Byte 1 is the attribute of the top left cell. It has to be set before StartConsole,
        // which takes the normal attribute from it without the blink bit: 0x9E becomes 0x1E. The
        // mode set then starts from that value.
        TextVideoMemory()[1] = 0x9E;  // blinking yellow on blue where the cursor rests
        StartConsole();
        SetTextMode(3);
    });
    EXPECT_EQ(NormalAttr(), 0x1E);
    EXPECT_EQ(CurrentAttr(), 0x1E);
}

// ---- keyboard ----

TEST(Keyboard, ExtendedKeysGiveZeroThenTheScanCode) {
    Session s;
    s.Type(0, "a");
    s.Extended(0, pc::scan::Up);
    s.Extended(0, pc::scan::F1, pc::Modifier::Shift);
    s.Key(0, *pc::KeyForAltChar('x'));
    s.Key(0, *pc::KeyForChar(0));  // Ctrl+2: character 0, scan code 3
    std::string codes;
    bool waitingAfterZero{};
    s.Run(100, [&] {
        // Five keys give nine codes: one for the plain a and two for each of the other four, a
        // zero and then the scan code.
        for (int i = 0; i < 9; ++i) {
            const std::uint8_t code = ReadKeyCode();
            if (code == 0 && i == 1) waitingAfterZero = KeyWaiting();
            codes += std::to_string(code) + " ";
        }
    });
    EXPECT_EQ(codes, "97 0 72 0 84 0 45 0 3 ");
    EXPECT_TRUE(waitingAfterZero) << "the scan code of an extended key counts as waiting";
}

TEST(Keyboard, ReleasesAndModifiersProduceNoKey) {
    Session s;
    s.Press(0, KeyEvent{pc::scan::LeftShift, 0, true});
    s.Release(0, KeyEvent{pc::scan::LeftShift, 0, false});
    // A release with no earlier press. If it or the Shift events produced a key, the read would
    // return before 10 ms or with another code than Q.
    s.Release(5, *pc::KeyForChar('q'));
    s.Key(10, *pc::KeyForChar('Q'));
    std::uint64_t readAtUs{};
    std::uint8_t code{};
    s.Run(100, [&] {
        code = ReadKeyCode();
        readAtUs = pc::NowUs();
    });
    EXPECT_EQ(code, 'Q');
    EXPECT_EQ(readAtUs, 10'000u);
}

TEST(Keyboard, TheBufferHoldsFifteenKeysAndTheRestWaitTheirTurn) {
    Session s;
    s.Type(0, "abcdefghijklmnopqrst");  // 20 keys while the program is busy
    std::string got;
    int freeWhenFull{}, freeAfterOne{};
    s.Run(1000, [&] {
        // Gives the typed keys time to arrive before the program looks. The buffer then holds a to
        // o, and p to t are held back until there is room.
        WaitMs(100);
        freeWhenFull = pc::KeyBufferFree();
        got.push_back(static_cast<char>(ReadKeyCode()));
        // The next poll brings in one held key for the one read.
        KeyWaiting();
        freeAfterOne = pc::KeyBufferFree();
        while (KeyWaiting()) got.push_back(static_cast<char>(ReadKeyCode()));
    });
    EXPECT_EQ(got, "abcdefghijklmnopqrst");
    EXPECT_EQ(freeWhenFull, 0);
    EXPECT_EQ(freeAfterOne, 0);
}

TEST(Keyboard, AFloodIsCutAfter4096Keys) {
    Session s;
    s.At(0, [] {
        KeyEvent key = *pc::KeyForChar('x');
        // All 5000 presses arrive in one callback, before the program can read any. The 4096 kept
        // are counted over everything it reads later, and the releases in between do not use up
        // places.
        for (int i = 0; i < 5000; ++i) {
            key.press = true;
            pc::HostKeyEvent(key);
            key.press = false;
            pc::HostKeyEvent(key);
        }
    });
    int got = 0;
    s.Run(1000, [&] {
        WaitMs(100);
        while (KeyWaiting()) {
            ReadKeyCode();
            ++got;
        }
    });
    EXPECT_EQ(got, 4096);
}

// ---- line input ----

TEST(ReadLine, Editing) {
    struct Case {
        const char* typed;  // \x1b is ESC, \b Backspace
        const char* line;
        const char* screen;  // row 1 after the input
    };
    // Backspace drops the last character and does nothing on an empty line, ESC drops the whole
    // line, and Tab and code 1 are ignored. The screen column shows that erased text is also
    // blanked, with "abc" leaving nothing behind "xy".
    const Case cases[] = {
        {"hello\r", "hello", "hello "},  {"helo\bp\r", "help", "help  "},
        {"abc\x1bxy\r", "xy", "xy    "}, {"\b\ba\r", "a", "a     "},
        {"a\tb\x01\r", "ab", "ab    "},
    };
    for (const Case& c : cases) {
        Session s;
        s.Type(0, c.typed);
        std::string line;
        s.Run(1000, [&] {
            SetTextMode(3);
            line = ReadLine();
        });
        EXPECT_EQ(line, c.line) << c.typed;
        EXPECT_EQ(ScreenText(1, 1, 6), c.screen) << c.typed;
        EXPECT_EQ(CursorRow(), 2) << "Enter moves to the next row's start";
        EXPECT_EQ(CursorColumn(), 1);
    }
}

TEST(ReadLine, ExtendedKeysEditNothingAndTheLineStopsAt255) {
    Session s;
    // The Left key arrives as 0 and then scan code 75, which is also the letter K, so ReadLine has
    // to consume the second code or a K would enter the line.
    s.Extended(0, pc::scan::Left);
    // The 45 characters beyond 255 are dropped, yet Enter is still accepted and ends the line.
    s.Type(1, std::string(300, 'z') + "\r");
    std::string line;
    s.Run(1000, [&] {
        SetTextMode(3);
        // Columns 27 to 80 take the first 54 characters, so the 55th is echoed at column 1 of row
        // 14.
        MoveCursor(27, 13);
        line = ReadLine();
    });
    EXPECT_EQ(line, std::string(255, 'z'));
    EXPECT_EQ(harness::CharAt(27, 13), 'z');
    EXPECT_EQ(harness::CharAt(1, 14), 'z') << "the echo wraps like any console output";
}

TEST(ReadLine, BackspaceCrossesAWrappedRow) {
    Session s;
    // The echo puts a and b in columns 79 and 80 and c and d on row 2. The third backspace must go
    // from column 1 of row 2 back to column 80 of row 1, which the console's own backspace code
    // does not do, as it stops at the left edge.
    s.Type(0, "abcd\b\b\b\r");
    std::string line;
    s.Run(1000, [&] {
        SetTextMode(3);
        MoveCursor(79, 1);
        line = ReadLine();
    });
    EXPECT_EQ(line, "a");
    EXPECT_EQ(ScreenText(79, 1, 2), "a ");
    EXPECT_EQ(ScreenText(1, 2, 2), "  ");
}

// ---- time and sound ----

TEST(Timing, WaitMsMovesVirtualTimeExactly) {
    std::uint64_t before{}, after{}, zero{};
    Session s;
    s.Run(100'000, [&] {
        before = pc::NowUs();
        WaitMs(7500);
        after = pc::NowUs();
        WaitMs(0);
        zero = pc::NowUs();
    });
    EXPECT_EQ(after - before, 7'500'000u);
    EXPECT_EQ(zero, after);
}

TEST(Timing, TicksComeAt1092AMinute) {
    Session s;
    std::uint64_t ticks{}, bios{};
    s.Run(200'000, [&] {
        // The timer runs at about 18.2 ticks a second, so 60 seconds give 1092 whole ticks. Both
        // counters start from zero on a new session.
        WaitMs(60'000);
        ticks = pc::TicksRaised();
        bios = pc::BiosTickCount();
    });
    EXPECT_EQ(ticks, 1092u);
    EXPECT_EQ(bios, 1092u);
}

TEST(Speaker, TonesOfEighteenHertzAndBelowAreIgnored) {
    Session s;
    s.Run(1000, [&] {
        // This call must leave no trace: the log ends up with two entries, the 19 Hz tone and its
        // end 250 ms later.
        SpeakerOn(18);
        SpeakerOn(19);
        WaitMs(250);
        SpeakerOff();
    });
    const auto& log = pc::SpeakerLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].hz, 19u);
    EXPECT_EQ(log[1].hz, 0u);
    EXPECT_EQ(log[1].atUs - log[0].atUs, 250'000u);
}

}  // namespace

namespace {

// Setting the mode first matters here, because no session resets the machine and an earlier test
// may have left another mode or window. With no host, KeyWaiting has to answer false at once
// instead of waiting for input.
TEST(Console, WorksWithNoHostAtAll) {
    // No machine is running here: the console needs no host to draw into memory.
    SetTextMode(3);
    MoveCursor(3, 4);
    WriteConsole("free");
    EXPECT_EQ(harness::ScreenText(3, 4, 4), "free");
    EXPECT_FALSE(KeyWaiting());
}

}  // namespace

namespace {

TEST(Timing, ABusyLoopThatRedrawsWhileItWaitsStillSeesTimePass) {
    harness::Session s;
    s.Type(40, "k");
    std::uint8_t key{};
    std::uint64_t passes = 0;
    // Run returns the code the program passed to Halt, so the 0 also shows that the loop ended by
    // itself.
    EXPECT_EQ(s.Run(1000,
                    [&] {
                        SetTextMode(3);
                        // The key is due at 40 ms of virtual time and the loop never waits, so the
                        // polling and drawing calls must move the clock themselves or the loop
                        // would not end.
                        while (!KeyWaiting()) {
                            WriteConsole("\r*");  // work in every pass: never an idle poll
                            ++passes;
                        }
                        key = ReadKeyCode();
                        Halt(0);
                    }),
              0);
    EXPECT_EQ(key, 'k');
    // The bound is a minimum: 40'000 passes within 40 ms means that a pass costs no more than
    // about a microsecond, so busy programs are not rushed through their time.
    EXPECT_GE(passes, 40'000u) << "about a microsecond of machine time a pass";
}

}  // namespace
