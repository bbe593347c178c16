#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "ansi/interpreter.h"
#include "app/state/appstate.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/speaker.h"
#include "tests/harness/scaffolds.h"
#include "tests/harness/session.h"

namespace {

using harness::Trimmed;

// Draws the bytes as a whole file; the screen stays for the test to read.
// Returns how long the drawing took, in virtual milliseconds.
std::uint64_t Draw(std::string_view art, std::uint16_t delayMs = 0, std::uint16_t mode = 3) {
    harness::Session s;
    s.WriteFile("art.ans", art);
    const harness::Drawn drawn = harness::DrawArt(s, mode, delayMs);
    EXPECT_EQ(drawn.exit, 0);
    return drawn.endUs / 1000;
}

// Where the first cell holding the character is, as column and row.
std::pair<int, int> Find(char marker) {
    const pc::ScreenView v = pc::CurrentScreen();
    for (int row = 1; row <= v.rows; ++row)
        for (int column = 1; column <= v.columns; ++column)
            if (harness::CharAt(column, row) == static_cast<std::uint8_t>(marker))
                return {column, row};
    return {0, 0};
}

const std::string E = "\x1b[";

struct AttrCase {
    std::string art;  // ends in the X whose attribute is checked
    std::uint8_t attr;
};

TEST(AnsiInterpreter, ColourFormsGiveTheAttributes) {
    const AttrCase cases[] = {
        {"X", 0x07},                               // NormalAttr before any colour
        {E + "1mX", 0x08},                         // bright black: ForeCode starts at 30
        {E + "1m" + E + "31mX", 0x0C},             // then bright red
        {E + "1m" + E + "31m" + E + "5mX", 0x84},  // blink takes the brightness away
        {E + "31m" + E + "7mX", 0x04},             // any other type: normal, no blink
        {E + "44m" + E + "0mX", 0x07},             // form 1, 0 resets
        {E + "39mX", 0x07},                        // form 2, a code with no colour
        {E + "0;1mX", 0x0F},                       // form 3
        {E + "31m" + E + "0;5mX", 0x87},
        {E + "0;44mX", 0x17},              // form 4 with the reset of the foreground
        {E + "44m" + E + "0;31mX", 0x04},  // ... and of the background
        {E + "1;31mX", 0x0C},
        {E + "1;33;44mX", 0x1E},             // form 5
        {E + "32m" + E + "1;31;5mX", 0x0A},  // form 5, one-character third: only the 1
        {E + "0;1;44mX", 0x1F},              // form 6
        {E + "31m" + E + "1;5;38mX", 0x0C},  // form 6: the first apply stands
        {E + "0;1;33;44mX", 0x1E},           // form 7, the leading 0 does nothing
        {E + "5;1;32;41mX", 0x4A},
        {E + "32;45mX", 0x52},  // form 8
        {E + "44;31mX", 0x07},  // form 8 without a check of which is which
        {E + "37;40m" + E + "1;37;46mX", 0x3F},
    };
    for (const auto& c : cases) {
        Draw(c.art);
        const auto [column, row] = Find('X');
        ASSERT_NE(row, 0) << c.art.substr(1);
        EXPECT_EQ(harness::AttrAt(column, row), c.attr) << c.art.substr(1);
    }
}

TEST(AnsiInterpreter, ModeSwitchResetsTheAttributeButKeepsTheCodes) {
    Draw(E + "31m" + E + "=3hX" + E + "1mY");
    EXPECT_EQ(harness::AttrAt(1, 1), 0x07);
    EXPECT_EQ(harness::CharAt(2, 1), 'Y');
    EXPECT_EQ(harness::AttrAt(2, 1), 0x0C);

    const std::pair<std::string, int> modes[] = {{"=1h", 40}, {"=4h", 40}, {"=3h", 80}};
    for (const auto& [sequence, columns] : modes) {
        Draw(E + sequence + "X");
        EXPECT_EQ(pc::CurrentScreen().columns, columns) << sequence;
        EXPECT_EQ(Find('X'), std::make_pair(1, 1)) << sequence;
    }
    Draw(E + "=4hX");
    EXPECT_EQ(pc::CurrentScreen().rows, 50);
    Draw(E + "=2hX");
    EXPECT_EQ(pc::CurrentScreen().biosMode, 7);
}

struct TextCase {
    std::string art;
    const char* row1;  // what stays drawn, trailing blanks cut
};

TEST(AnsiInterpreter, UnrecognisedFormsLoseWhatTheyFetched) {
    const TextCase cases[] = {
        {E + "KX", "X"},
        {E + "JX", "X"},
        {E + "10JX", "X"},
        {E + "255DX", "X"},
        {E + "12;5hX", "X"},
        {E + "?7hX", "7hX"},
        {E + "0;1;5;31mX", "1mX"},
        {E + "=9hX", "X"},
        {"ab" + E + "5xX", "abX"},
        {"\x1b"
         "X",
         ""},  // the introducer is any character
        {"\x1b"
         "XAX",
         "X"},
    };
    for (const auto& c : cases) {
        Draw(c.art);
        EXPECT_EQ(Trimmed(harness::ScreenRow(1)), c.row1) << c.art.substr(1);
    }
}

TEST(AnsiInterpreter, ClearingSequences) {
    const std::string before = "abc\r\ndef" + E + "44m" + E;
    for (const char digit : {'0', '1', '2'}) {
        Draw(before + digit + "JX");
        EXPECT_EQ(Find('X'), std::make_pair(1, 1)) << digit;
        EXPECT_EQ(Trimmed(harness::ScreenRow(2)), "") << digit;
        EXPECT_EQ(harness::AttrAt(80, 25), 0x10)
            << "cleared in black on blue: ForeCode is still 30";
    }
    Draw("abcdef" + E + "3D" + E + "kX");
    EXPECT_EQ(Trimmed(harness::ScreenRow(1)), "abcX");
    Draw("abcdef" + E + "3D" + E + "KX");
    EXPECT_EQ(Trimmed(harness::ScreenRow(1)), "abcXef");
}

struct CursorCase {
    std::string art;  // the X lands where the cursor was
    int column, row;
};

TEST(AnsiInterpreter, CursorMovesStayInsideTheScreen) {
    const CursorCase cases[] = {
        {E + "5;10HX", 10, 5},
        {E + "5;10fX", 10, 5},
        {E + "12;40HX", 40, 12},
        // The file's last line end would scroll a marker on the bottom row.
        {E + "25;80H" + E + "DX" + E + "H", 79, 25},
        {E + "5;10H" + E + "2AX", 10, 3},
        {E + "5;10H" + E + "10AX", 10, 5},  // no clamping
        {E + "5;10H" + E + "AX", 10, 4},
        {E + "5;10H" + E + "BX", 10, 6},
        {E + "5;10H" + E + "12BX", 10, 17},
        {E + "5;10H" + E + "21BX", 10, 5},
        {E + "5;10H" + E + "CX", 11, 5},
        {E + "5;10H" + E + "70CX", 80, 5},
        {E + "5;10H" + E + "71CX", 10, 5},
        {E + "5;10H" + E + "3DX", 7, 5},
        {E + "5;10H" + E + "10DX", 10, 5},
        {E + "5;10H" + E + "0;0HX", 10, 5},
        {E + "5;10H" + E + "26;1HX", 10, 5},
        {E + "5;10H" + E + "1;81HX", 10, 5},
        {E + "5;10H" + E + "HX", 1, 1},
        {E + "5;10H" + E + "12;hX", 1, 12},
        {E + "5;10H" + E + "12;FX", 1, 12},
        {E + "5;10H" + E + "12;HX", 1, 12},
        {E + "5;10H" + E + "12;5hX", 10, 5},
        {E + "5;10H" + E + "7HX", 1, 7},
        {E + "5;10H" + E + ";30HX", 30, 1},
        {E + "5;10H" + E + "s" + E + "20;70H" + E + "uX", 10, 5},
        {E + "5;10H" + E + "uX", 1, 1},
    };
    for (const auto& c : cases) {
        Draw(c.art);
        EXPECT_EQ(Find('X'), std::make_pair(c.column, c.row)) << c.art.substr(1);
    }
}

TEST(AnsiInterpreter, FiftyRowsInModeTwoFiftyNine) {
    Draw(E + "50;80H" + E + "DX" + E + "H", 0, 259);
    EXPECT_EQ(Find('X'), std::make_pair(79, 50));
    Draw(E + "5;10H" + E + "26BX", 0, 259);
    EXPECT_EQ(Find('X'), std::make_pair(10, 31));
}

TEST(AnsiInterpreter, LineEnds) {
    Draw(std::string(80, 'a') + "\r\nY");
    EXPECT_EQ(Find('Y'), std::make_pair(1, 3)) << "an 80-column line leaves an empty row";

    Draw("ab\ncd");
    EXPECT_EQ(Find('c'), std::make_pair(3, 2)) << "LF alone keeps the column";
    Draw("ab\rcd");
    EXPECT_EQ(Find('c'), std::make_pair(1, 2)) << "CR alone is a whole line end";
    Draw("ab\r\n\r\ncd");
    EXPECT_EQ(Find('c'), std::make_pair(1, 3));

    Draw(
        "ab\x1a"
        "cd\r\nef");
    EXPECT_EQ(Find('c'), std::make_pair(0, 0)) << "character 26 ends the file";
    EXPECT_EQ(pc::CurrentScreen().cursorY, 1) << "one last line end";
    Draw("ab");
    EXPECT_EQ(pc::CurrentScreen().cursorX, 0);
    EXPECT_EQ(pc::CurrentScreen().cursorY, 1);
    Draw("ab\r\n");
    EXPECT_EQ(pc::CurrentScreen().cursorY, 1) << "the file's own line end is the last one";
    Draw("");
    EXPECT_EQ(pc::CurrentScreen().cursorY, 1);
}

TEST(AnsiInterpreter, ALineEndInsideASequenceEndsIt) {
    const std::string cut[] = {"\x1b",          E,       E + "1", E + "12;", E + "1;33;4",
                               E + "0;1;33;44", E + "=", E + "M", E + "MF",  E + "MFcde"};
    for (const auto& head : cut) {
        for (const char* end : {"\r\nX", "\x1a", ""}) {
            const std::uint64_t elapsedMs = Draw(head + end);
            const std::string what = head.substr(1) + (end[0] == '\r' ? " CR" : " end");
            if (end[0] == '\r') {
                EXPECT_EQ(Find('X'), std::make_pair(1, 2)) << what;
            }
            EXPECT_EQ(Trimmed(harness::ScreenRow(1)), "") << what;
            EXPECT_EQ(harness::AttrAt(1, 2), 0x07) << what;
            EXPECT_TRUE(pc::SpeakerLog().empty()) << what << ": a cut music sequence is not played";
            EXPECT_EQ(elapsedMs, 0u) << what;
        }
    }
}

TEST(AnsiInterpreter, MusicIsCollectedUpToShiftOut) {
    Draw(E + "MF T120L8C\x0eX");
    EXPECT_EQ(App.MusicText, " T120L8C");
    ASSERT_EQ(pc::SpeakerLog().size(), 2u);
    EXPECT_EQ(pc::SpeakerLog()[0].hz, 256u);
    EXPECT_EQ(Find('X'), std::make_pair(1, 1));

    // 252 blanks, C and L1 fill the 255 characters: the 6C after them is
    // dropped, so only one note sounds.
    const std::uint64_t elapsedMs = Draw(E + "MF" + std::string(252, ' ') + "CL16C\x0e");
    EXPECT_EQ(App.MusicText.size(), 255u);
    EXPECT_EQ(pc::SpeakerLog().size(), 2u);
    EXPECT_EQ(elapsedMs, 437u + 62u);
}

TEST(AnsiInterpreter, CharDelayFallsBeforeEverySecondPlainElement) {
    EXPECT_EQ(Draw(std::string(1000, 'a'), 10), 5000u);
    EXPECT_EQ(Draw(std::string(999, 'a'), 10), 4990u);
    EXPECT_EQ(Draw("ab\r\n\r\ncd", 10), 20u);  // a, b, the empty line, c, d
    EXPECT_EQ(Draw("ab\r\n\r\n\r\ncd", 10), 30u);
    EXPECT_EQ(Draw(E + "31ma" + E + "1;32mb" + E + "Hc", 10), 10u);  // sequences are not counted
    EXPECT_EQ(Draw(std::string(1000, 'a'), 0), 0u);
}

}  // namespace
