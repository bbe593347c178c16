/*
 * Checks how a text screen, held as character and attribute bytes, becomes the bytes sent to a
 * terminal, and how terminal mouse positions map back to driver units. TestScreen supplies the
 * cells; ComposeFrame resolves them through a Viewport into glyphs and RGB colours, and
 * EncodeFrame turns that Frame into escape sequences. A Shadow passed from one EncodeFrame call to
 * the next carries what the terminal already shows, so the expected bytes in a test depend on the
 * frames encoded before them. FitViewport and PanViewport choose the part of the screen to show
 * when the terminal is smaller. Expected strings are compared byte for byte, so a change in the
 * order of sequences fails even if the picture would look the same.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/glyphs/cp437.h"
#include "platform/terminal/encoder.h"
#include "platform/terminal/frame.h"
#include "platform/terminal/palette.h"

namespace {

using namespace pc::term;

// A screen of the given size filled with one character and attribute.
struct TestScreen {
    // Two bytes a cell, character then attribute, row by row. view.cells points into this buffer,
    // so it must not be resized after construction, and a copy of the struct would have a view
    // that still reads the original's bytes.
    std::vector<std::uint8_t> bytes;
    pc::ScreenView view;

    TestScreen(int columns, int rows, std::uint8_t biosMode = 3, std::uint8_t ch = ' ',
               std::uint8_t attr = 0x07) {
        // The buffer gets its final size before view.cells takes its address; 80x25 needs 4000
        // bytes.
        bytes.resize(static_cast<std::size_t>(2 * columns * rows));
        for (std::size_t i = 0; i < bytes.size(); i += 2) {
            bytes[i] = ch;
            bytes[i + 1] = attr;
        }
        view.biosMode = biosMode;
        view.mode = biosMode;
        view.columns = columns;
        view.rows = rows;
        view.cells = bytes.data();
        view.cursor.start = 0x20;  // hidden
    }
    // Writes straight into the buffer the view reads, so the next ComposeFrame sees it. There is
    // no bounds check: with 80 columns (10, 4) is byte 660, while x = 80 would land in the first
    // cell of the next row.
    void Put(int x, int y, std::uint8_t ch, std::uint8_t attr) {
        bytes[static_cast<std::size_t>(2 * (y * view.columns + x))] = ch;
        bytes[static_cast<std::size_t>(2 * (y * view.columns + x) + 1)] = attr;
    }
};

// The fifth field is clipped: false, as the whole screen is in view. The hint flag after it keeps
// its default.
Viewport Whole(const pc::ScreenView& s) { return Viewport{0, 0, s.columns, s.rows, false}; }

// Number of code points in a UTF-8 string.
int CodePoints(std::string_view utf8) {
    int n = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "╔" is E2 95 94: only E2
    // passes, so it counts as one.
    for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

TEST(TerminalOutput, GlyphTableHasOneDistinctCodePointForEveryCode) {
    std::set<std::string_view> seen;
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const std::string_view glyph = kCp437[static_cast<std::size_t>(code)];
        EXPECT_EQ(CodePoints(glyph), 1);
        // EF B8 8F is U+FE0F, which asks for the emoji form of the character before it; a symbol
        // such as ☺ could then take two columns and shift the rest of the row.
        EXPECT_EQ(glyph.find("\xef\xb8\x8f"), std::string_view::npos) << "variation selector";
        EXPECT_GE(static_cast<unsigned char>(glyph[0]), 0x20) << "control byte";
        // Codes 0 and 255 are blanks just like code 32, so they would be reported as duplicates of
        // the space; they are checked by value after the loop.
        if (code != 0 && code != 255) {
            EXPECT_TRUE(seen.insert(glyph).second) << "duplicate " << glyph;
        }
    }
    EXPECT_EQ(kCp437[0], " ");
    EXPECT_EQ(kCp437[255], " ");
    const std::vector<std::pair<int, std::string_view>> known = {
        {0x01, "☺"}, {0x0F, "☼"}, {0x1F, "▼"}, {0x41, "A"}, {0x7F, "⌂"}, {0x80, "Ç"}, {0xB0, "░"},
        {0xC9, "╔"}, {0xDB, "█"}, {0xE1, "ß"}, {0xF9, "∙"}, {0xFA, "·"}, {0xFE, "■"},
    };
    for (const auto& [code, glyph] : known)
        EXPECT_EQ(kCp437[static_cast<std::size_t>(code)], glyph) << code;
}

TEST(TerminalOutput, TeletypeTextIsCp437AsUtf8WithLineEndsKept) {
    // The glyph table has a printable entry for 0Dh and 0Ah too, as the test above requires, so
    // the conversion has to pass line ends through instead of looking them up.
    EXPECT_EQ(Cp437ToUtf8("ERROR\r\n\xc9\xcd\xbb"), "ERROR\r\n╔═╗");
}

TEST(TerminalOutput, VgaColoursInEachDepth) {
    // From the measured table: the nearest xterm-256 entries for VGA 0-15.
    const int k256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
    // VGA numbers have blue in bit 0 and red in bit 2, ANSI numbers the other way round. The map
    // swaps those bits and keeps green and bright: VGA 1 becomes 4, 6 becomes 3, 9 becomes 12.
    const int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (std::size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const Rgb c = kVgaPalette[i];
        std::string direct, table, ansiFg, ansiBg;
        // AppendColour adds only the SGR parameters, without the leading ESC [ or the final m, so
        // the encoder can join a foreground and a background in one sequence. The bool is true for
        // a foreground.
        AppendColour(direct, c, true, ColourDepth::Direct24);
        AppendColour(table, c, false, ColourDepth::Table256);
        AppendColour(ansiFg, c, true, ColourDepth::Ansi16);
        AppendColour(ansiBg, c, false, ColourDepth::Ansi16);
        // An Rgb is 0xRRGGBB, so red is what remains after shifting out 16 bits.
        EXPECT_EQ(direct, "38;2;" + std::to_string(c >> 16) + ";" +
                              std::to_string((c >> 8) & 0xFF) + ";" + std::to_string(c & 0xFF));
        EXPECT_EQ(table, "48;5;" + std::to_string(k256[i]));
        const int a = kAnsi[i];
        // ANSI 0-7 use 30-37 and 8-15 use 90-97, with backgrounds 10 higher. VGA 9 is ANSI 12: 90
        // + 4 = 94 in front, 104 behind.
        EXPECT_EQ(ansiFg, std::to_string((a < 8 ? 30 : 90) + (a & 7)));
        EXPECT_EQ(ansiBg, std::to_string((a < 8 ? 40 : 100) + (a & 7)));
    }
    std::string brown;
    AppendColour(brown, kVgaPalette[6], true, ColourDepth::Direct24);
    EXPECT_EQ(brown, "38;2;170;85;0");
}

TEST(TerminalOutput, TheVgaPaletteInTheTerminalsOwnSixteen) {
    // Entries in ANSI order: 3 is brown, 4 blue, 9 bright red.
    const std::string osc4 = LoadPalette(PaletteLoad::Osc4);
    // The failure message prints entry + 1 to leave out the ESC, so that a failing test does not
    // change the palette of the terminal it runs in.
    for (const char* entry : {"\x1b]4;0;rgb:00/00/00\x1b\\", "\x1b]4;3;rgb:aa/55/00\x1b\\",
                              "\x1b]4;4;rgb:00/00/aa\x1b\\", "\x1b]4;9;rgb:ff/55/55\x1b\\",
                              "\x1b]4;15;rgb:ff/ff/ff\x1b\\"})
        EXPECT_NE(osc4.find(entry), std::string::npos) << entry + 1;
    const std::string console = LoadPalette(PaletteLoad::LinuxConsole);
    // An entry is ESC ] P, one hex digit for the index and six for the colour: 3 + 1 + 6 = 10
    // bytes, with no terminator after it.
    EXPECT_EQ(console.size(), 16u * 10u);
    for (const char* entry :
         {"\x1b]P0000000", "\x1b]P3aa5500", "\x1b]P40000aa", "\x1b]P9ff5555", "\x1b]Pfffffff"})
        EXPECT_NE(console.find(entry), std::string::npos) << entry + 1;
    EXPECT_EQ(RestorePalette(PaletteLoad::Osc4), "\x1b]104\x1b\\");
    // The colours the terminal told are set again; OSC 104 only for the rest.
    pc::term::ToldPalette told;
    told[3] = "rgb:cdcd/cdcd/0000";
    // The reset has to come before the told colour; after it, OSC 104 would wipe entry 3 again.
    EXPECT_EQ(RestorePalette(PaletteLoad::Osc4, told),
              "\x1b]104\x1b\\\x1b]4;3;rgb:cdcd/cdcd/0000\x1b\\");
    // With all sixteen told there is nothing left for OSC 104 to reset, so the output has to start
    // straight with entry 0.
    told.fill("rgb:00/00/00");
    told[15] = "rgb:ff/ff/ff";
    const std::string allTold = RestorePalette(PaletteLoad::Osc4, told);
    EXPECT_EQ(allTold.find("\x1b]104"), std::string::npos);
    EXPECT_EQ(allTold.substr(0, 20), "\x1b]4;0;rgb:00/00/00\x1b\\");
    EXPECT_EQ(allTold.substr(allTold.size() - 21), "\x1b]4;15;rgb:ff/ff/ff\x1b\\");
    // Entries 0-9 take 20 bytes, and 10-15 take 21 for their second index digit: 200 + 126 = 326.
    // The exact size leaves no room for a repeated or extra sequence.
    EXPECT_EQ(allTold.size(), 10u * 20u + 6u * 21u);
    EXPECT_EQ(RestorePalette(PaletteLoad::LinuxConsole), "\x1b]R");
    EXPECT_EQ(LoadPalette(PaletteLoad::None) + RestorePalette(PaletteLoad::None), "");
}

TEST(TerminalOutput, BlinkingTextTakesItsBackgroundInTheOffPhase) {
    TestScreen screen(80, 25);
    screen.Put(0, 0, 'B', 0x9E);  // blinking yellow on blue
    screen.Put(1, 0, 'N', 0x1E);  // the same without blink
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        const Frame f = ComposeFrame(screen.view, {}, on, Whole(screen.view));
        // 9Eh is blink (bit 7), background 1 and foreground 14. In the off phase the text takes
        // its background colour, 0000AA, and so disappears without a change of glyph.
        EXPECT_EQ(f.cells[0].fg, on ? 0xFFFF55u : 0x0000AAu);
        EXPECT_EQ(f.cells[0].bg, 0x0000AAu) << "bit 7 is blink, not a bright background";
        EXPECT_EQ(f.cells[1].fg, 0xFFFF55u);
    }
    Shadow shadow;
    std::string bytes;
    EncodeFrame(ComposeFrame(screen.view, {}, true, Whole(screen.view)), shadow, {}, bytes);
    // The two searches cover SGR 5 alone and as the last parameter. VGA colour components are 0,
    // 85, 170 or 255, so ";5m" cannot come from the end of a colour.
    EXPECT_EQ(bytes.find("\x1b[5m"), std::string::npos);
    EXPECT_EQ(bytes.find(";5m"), std::string::npos) << "never SGR 5";
}

TEST(TerminalOutput, MonochromeAndGreyModes) {
    struct Case {
        const char* name;
        std::uint8_t mode, attr;
        Rgb fg, bg;
        bool underline;
    };
    // In mode 7 the attribute selects a style, not colours: 1Eh has no blue background, only the
    // bright bit counts. Grey modes turn a colour into its brightness, about 30% for red and 11%
    // for blue: AA (170) gives 51 = 33h for red and 19 = 13h for blue.
    const std::vector<Case> cases = {
        {"mono normal", 7, 0x07, 0xAAAAAA, 0x000000, false},
        {"mono bright", 7, 0x0F, 0xFFFFFF, 0x000000, false},
        {"mono underline", 7, 0x01, 0xAAAAAA, 0x000000, true},
        {"mono bright underline", 7, 0x09, 0xFFFFFF, 0x000000, true},
        {"mono reverse", 7, 0x70, 0x000000, 0xAAAAAA, false},
        {"mono invisible", 7, 0x00, 0x000000, 0x000000, false},
        {"mono colour attribute is normal", 7, 0x1E, 0xFFFFFF, 0x000000, false},
        {"grey mode 2 white", 2, 0x0F, 0xFFFFFF, 0x000000, false},
        {"grey mode 0 red on blue", 0, 0x14, 0x333333, 0x131313, false},
        {"colour mode 3", 3, 0x14, 0xAA0000, 0x0000AA, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Modes 0 and 1 have 40 columns; the width has to agree with the mode, since the mode sets
        // how wide a cell is drawn.
        TestScreen screen(c.mode <= 1 ? 40 : 80, 25, c.mode, 'x', c.attr);
        const Frame f = ComposeFrame(screen.view, {}, true, Whole(screen.view));
        EXPECT_EQ(f.cells[0].fg, c.fg);
        EXPECT_EQ(f.cells[0].bg, c.bg);
        EXPECT_EQ(f.cells[0].underline, c.underline);
    }
}

TEST(TerminalOutput, OnlyChangedCellsAreWritten) {
    TestScreen screen(80, 25);
    // One Shadow serves the whole test. Each step below expects only the difference from the step
    // before, so the steps cannot be reordered or run alone.
    Shadow shadow;
    std::string first;
    EncodeFrame(ComposeFrame(screen.view, {}, true, Whole(screen.view)), shadow, {}, first);
    EXPECT_NE(first.find("\x1b[0m\x1b[2J"), std::string::npos)
        << "a first frame clears and paints everything";
    EXPECT_NE(first.find(std::string(80, ' ')), std::string::npos)
        << "one colour change for a blank row";

    std::string again;
    EncodeFrame(ComposeFrame(screen.view, {}, true, Whole(screen.view)), shadow, {}, again);
    EXPECT_EQ(again, "") << "nothing changed, nothing sent";

    screen.Put(10, 4, 'A', 0x4E);
    screen.Put(11, 4, 'B', 0x4E);
    std::string changed;
    EncodeFrame(ComposeFrame(screen.view, {}, true, Whole(screen.view)), shadow, {}, changed);
    // Cell (10, 4) is at terminal row 5, column 11, but output starts one cell earlier, at column
    // 10. The closing blank resets only the background, so the pen keeps the yellow foreground.
    EXPECT_EQ(changed, "\x1b[5;10H \x1b[38;2;255;255;85;48;2;170;0;0mAB\x1b[48;2;0;0;0m ")
        << "the changed cells and one on each side, for xterm's glyph edges";

    screen.Put(10, 5, 'C', 0x4E);
    screen.Put(11, 5, 'D', 0x4E);
    std::string next;
    EncodeFrame(ComposeFrame(screen.view, {}, true, Whole(screen.view)), shadow, {}, next);
    // The pen's yellow survives from the previous frame through the Shadow, so only the red
    // background is sent. Row 4 is not sent again.
    EXPECT_EQ(next, "\x1b[6;10H \x1b[48;2;170;0;0mCD\x1b[48;2;0;0;0m ")
        << "the foreground the pen has: no SGR for it";

    // The second field wraps the frame in the synchronized output sequences, mode 2026.
    EncodeOptions sync{ColourDepth::Ansi16, true};
    screen.Put(0, 0, 'x', 0x01);
    std::string synced;
    EncodeFrame(ComposeFrame(screen.view, {}, true, Whole(screen.view)), shadow, sync, synced);
    // Column 1 is left out of the cursor address because it is the default, and there is no cell
    // to the left to repaint. The pen's background is already black, so changing the colour depth
    // sends only the new foreground, 34.
    EXPECT_EQ(synced, "\x1b[?2026h\x1b[1H\x1b[34mx \x1b[?2026l");

    screen.Put(3, 0, ' ', 0x20);
    std::string blank;
    EncodeFrame(ComposeFrame(screen.view, {}, true, Whole(screen.view)), shadow, sync, blank);
    // No cursor address is needed: writing "x " left the cursor at terminal column 3, which is
    // cell 2, the left neighbour of the changed cell 3.
    EXPECT_EQ(blank, "\x1b[?2026h \x1b[42m \x1b[40m \x1b[?2026l") << "a blank needs no foreground";
}

TEST(TerminalOutput, FortyColumnCellsAreTwoTerminalColumns) {
    TestScreen screen(40, 25, 1);
    screen.Put(0, 0, 'A', 0x07);
    screen.Put(1, 0, 0xC4, 0x07);  // ─
    screen.Put(2, 0, 0xDB, 0x07);  // █
    screen.Put(3, 0, 0xBF, 0x07);  // ┐
    screen.Put(4, 0, 0xDD, 0x07);  // ▌
    const Frame f = ComposeFrame(screen.view, {}, true, Whole(screen.view));
    EXPECT_EQ(f.cellWidth, 2);
    std::string glyphs;
    for (int x = 0; x < 5; ++x)
        AppendGlyph(glyphs, f.cells[static_cast<std::size_t>(x)].glyph, f.cellWidth);
    // A cell must fill exactly two terminal columns. The letter takes its fullwidth form, the
    // horizontal line is doubled, the corner gets a space so nothing extends to its right, and the
    // left half block becomes a full block and a space, as half of two columns is one.
    EXPECT_EQ(glyphs, "Ａ──  ┐ █ ") << "the full block is a blank on its colour";
    Shadow shadow;
    std::string bytes;
    EncodeFrame(f, shadow, {}, bytes);
    screen.Put(20, 3, 'Z', 0x07);
    bytes.clear();
    EncodeFrame(ComposeFrame(screen.view, {}, true, Whole(screen.view)), shadow, {}, bytes);
    // Output starts at the left neighbour, cell 19: 2 * 19 + 1 = column 39. Its two blanks bring
    // the cursor to 41 for the letter.
    EXPECT_EQ(bytes, "\x1b[4;39H  Ｚ  ") << "cell 21 (and those beside it) at terminal column 41";
}

TEST(TerminalOutput, CursorAndMousePointer) {
    TestScreen screen(80, 25, 3, ' ', 0x1F);
    screen.view.cursor = pc::CursorShape{6, 7};
    screen.view.cursorX = 5;
    screen.view.cursorY = 2;
    // The pointer position is in driver units, 8 to a cell, so (24, 8) is column 3, row 1, which
    // is index 1 * 80 + 3 in the frame.
    pc::MousePointer pointer{true, true, 8 * 3, 8 * 1, 0};
    const Frame f = ComposeFrame(screen.view, pointer, true, Whole(screen.view));
    EXPECT_TRUE(f.cursorVisible);
    const Cell& under = f.cells[1 * 80 + 3];
    EXPECT_EQ(under.fg, kVgaPalette[0]) << "attribute 1Fh under the pointer becomes 60h";
    EXPECT_EQ(under.bg, kVgaPalette[6]);
    EXPECT_EQ(f.cells[1 * 80 + 4].bg, kVgaPalette[1]);
    pointer.visible = false;
    EXPECT_EQ(ComposeFrame(screen.view, pointer, true, Whole(screen.view)).cells[1 * 80 + 3].bg,
              kVgaPalette[1]);

    Shadow shadow;
    std::string bytes;
    EncodeFrame(f, shadow, {}, bytes);
    // The position is 1-based: cell (5, 2) is row 3, column 6. It has to come last, since painting
    // cells moves the cursor.
    const std::string end = "\x1b[3;6H\x1b[?25h";
    EXPECT_EQ(bytes.substr(bytes.size() - end.size()), end) << "the cursor ends at its cell, shown";
    screen.view.cursor = pc::CursorShape{0x20, 0x20};
    // The Shadow holds frame f, which had the pointer drawn. Showing it again makes the cells
    // equal to that frame, so hiding the cursor is the only output left.
    pointer.visible = true;
    bytes.clear();
    EncodeFrame(ComposeFrame(screen.view, pointer, true, Whole(screen.view)), shadow, {}, bytes);
    EXPECT_EQ(bytes, "\x1b[?25l");
}

TEST(TerminalOutput, FullBlocksGoOutAsBlanksOnTheirColour) {
    struct Case {
        const char* name;
        std::uint8_t mode, glyph, attr;
        bool blinkOn;
        std::uint8_t shownGlyph;
        Rgb fg, bg;
        bool underline;
    };
    // A full block covers its background, so a blank with both colours set to the foreground looks
    // the same: attribute 16h gives AA5500 twice. Blink is resolved first, which is why the off
    // phase gives the blue background. Partly filled glyphs still need both colours and stay as
    // they are.
    const std::vector<Case> cases = {
        {"brown block on blue", 3, 0xDB, 0x16, true, ' ', 0xAA5500, 0xAA5500, false},
        {"blinking block, on phase", 3, 0xDB, 0x9E, true, ' ', 0xFFFF55, 0xFFFF55, false},
        {"blinking block, off phase", 3, 0xDB, 0x9E, false, ' ', 0x0000AA, 0x0000AA, false},
        {"grey mode", 0, 0xDB, 0x0F, true, ' ', 0xFFFFFF, 0xFFFFFF, false},
        {"monochrome block", 7, 0xDB, 0x0F, true, ' ', 0xFFFFFF, 0xFFFFFF, false},
        {"monochrome underlined block stays", 7, 0xDB, 0x01, true, 0xDB, 0xAAAAAA, 0x000000, true},
        {"half block stays", 3, 0xDC, 0x16, true, 0xDC, 0xAA5500, 0x0000AA, false},
        {"shade stays", 3, 0xB2, 0x16, true, 0xB2, 0xAA5500, 0x0000AA, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestScreen screen(c.mode <= 1 ? 40 : 80, 25, c.mode, c.glyph, c.attr);
        const Frame f = ComposeFrame(screen.view, {}, c.blinkOn, Whole(screen.view));
        EXPECT_EQ(f.cells[0].glyph, c.shownGlyph);
        EXPECT_EQ(f.cells[0].fg, c.fg);
        EXPECT_EQ(f.cells[0].bg, c.bg);
        EXPECT_EQ(f.cells[0].underline, c.underline);
    }
    // A row of blocks over another colour is sent without a block glyph.
    TestScreen screen(80, 25);
    for (int x = 0; x < 80; ++x) screen.Put(x, 3, 0xDB, 0x1E);
    Shadow shadow;
    std::string bytes;
    EncodeFrame(ComposeFrame(screen.view, {}, true, Whole(screen.view)), shadow, {}, bytes);
    EXPECT_EQ(bytes.find("█"), std::string::npos);
    // The prefix is matched from 48 on, without ESC [, because a foreground may stand before it in
    // the same sequence. The 80 blanks after it show that the row needs no further colour change.
    EXPECT_NE(bytes.find("48;2;255;255;85m" + std::string(80, ' ')), std::string::npos);
}

TEST(TerminalOutput, TheViewFollowsWhatTheUserActsOn) {
    // 80-column screens in 80-column terminals: the rows shown.
    struct Case {
        const char* name;
        int screenRows, cursorRow, termRows;  // rows 0-based
        int previousTop;
        Follow follow;
        int top, rows;
        bool hint;
    };
    // The view moves just far enough to bring the cursor in: with 25 terminal rows one goes to the
    // hint, so cursor row 33 needs top 33 - 23 = 10. Cursor starts from the previous top,
    // NewScreen from 0, and Keep ignores the cursor but still limits the top to 50 - 24 = 26. One
    // row short, the hint is dropped, as it would hide a second row.
    const std::vector<Case> cases = {
        {"fits: the whole screen", 25, 24, 25, 0, Follow::Cursor, 0, 25, false},
        {"one row short: the hint gives way, key line row 24 in view", 25, 2, 24, 0,
         Follow::NewScreen, 0, 24, false},
        {"one row short: a picture's last line in view", 25, 24, 24, 0, Follow::Cursor, 1, 24,
         false},
        {"50 lines in 25: highlighted entry of a new page", 50, 33, 25, 0, Follow::NewScreen, 10,
         24, true},
        {"50 lines in 25: the first entry, from the top", 50, 23, 25, 0, Follow::NewScreen, 0, 24,
         true},
        {"the highlight moves down past the view", 50, 30, 25, 0, Follow::Cursor, 7, 24, true},
        {"the highlight moves within the view: no move", 50, 20, 25, 10, Follow::Cursor, 10, 24,
         true},
        {"a hand pan holds", 50, 33, 25, 26, Follow::Keep, 26, 24, true},
        {"a new page ends the pan", 50, 0, 25, 26, Follow::NewScreen, 0, 24, true},
        {"a pan past the end is held at the bottom", 50, 0, 25, 40, Follow::Keep, 26, 24, true},
        {"one row terminal: no room for a hint", 25, 5, 1, 0, Follow::Cursor, 5, 1, false},
        {"two rows short keeps the hint", 25, 24, 23, 0, Follow::Cursor, 3, 22, true},
        {"a bigger terminal after a pan", 50, 0, 60, 26, Follow::Keep, 0, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestScreen screen(80, c.screenRows);
        screen.view.cursorX = 51;
        screen.view.cursorY = c.cursorRow;
        const Viewport v = FitViewport(screen.view, 80, c.termRows,
                                       Viewport{0, c.previousTop, 80, 24, true, true}, c.follow);
        EXPECT_EQ(v.top, c.top);
        EXPECT_EQ(v.rows, c.rows);
        EXPECT_EQ(v.hint, c.hint);
        // clipped and hint are separate: one row short the view is clipped and yet has no hint.
        EXPECT_EQ(v.clipped, c.rows < c.screenRows);
        EXPECT_EQ(v.left, 0);
        EXPECT_EQ(v.columns, 80);
    }
    // Narrow terminals: the columns shown follow the cursor the same way.
    struct Narrow {
        const char* name;
        int screenColumns, cursorColumn, termColumns;
        int left, columns;
    };
    // Left is the cursor column minus the last visible offset: 70 - 59 = 11. A cursor at 80 would
    // give 21, but the limit is 80 - 60 = 20. In 40-column mode 60 terminal columns hold 30 cells,
    // so 35 - 29 = 6.
    const std::vector<Narrow> narrow = {
        {"the field being typed", 80, 70, 60, 11, 60},
        {"a cursor past the last column", 80, 80, 60, 20, 60},
        {"40 columns, two terminal columns a cell", 40, 35, 60, 6, 30},
    };
    for (const Narrow& c : narrow) {
        SCOPED_TRACE(c.name);
        TestScreen screen(c.screenColumns, 25, c.screenColumns == 40 ? 1 : 3);
        screen.view.cursorX = c.cursorColumn;
        const Viewport v = FitViewport(screen.view, c.termColumns, 40, {}, Follow::Cursor);
        EXPECT_EQ(v.left, c.left);
        EXPECT_EQ(v.columns, c.columns);
        EXPECT_EQ(v.rows, 25);
        EXPECT_TRUE(v.hint);
    }
}

// What the cursor is in, a block of cells up to a ring of blank ones, is
// brought whole into view where it fits: the 50-line menu (thirteen entries
// under the logo, three blank rows between) and a dialog in a narrow terminal.
TEST(TerminalOutput, TheMenuOrDialogTheCursorIsInIsShownWholeWhereItFits) {
    struct Rect {
        int left, top, right, bottom;
    };
    // Bounds are inclusive: the menu covers rows 23-35, thirteen of them, and rows 20-22 separate
    // it from the logo.
    const Rect logo{8, 8, 72, 19}, menu{29, 23, 50, 35}, dialog{20, 8, 59, 14};
    enum class Scene { Menu, MenuUnderLogo, LogoTouchingMenu, Dialog };
    const auto drawnFor = [&](Scene scene) {
        switch (scene) {
            case Scene::Menu:
                return std::vector<Rect>{menu};
            case Scene::MenuUnderLogo:
                return std::vector<Rect>{logo, menu};
            case Scene::LogoTouchingMenu:
                return std::vector<Rect>{{8, 8, 72, 23}, menu};
            case Scene::Dialog:
                break;
        }
        return std::vector<Rect>{dialog};
    };
    struct Case {
        const char* name;
        int screenRows, termColumns, termRows;
        Scene scene;  // text on black, or a dialog's blue
        int cursorX, cursorY;
        Follow follow;
        int left, top;
    };
    // The previous top is 3 throughout. The menu ends at row 35, so 24 visible rows need top 35 -
    // 23 = 12, even with the cursor on its first entry. Joined to the logo the block is 28 rows
    // and cannot fit, so only the cursor counts. The dialog ends at column 59, so 45 columns need
    // left 59 - 44 = 15.
    const std::vector<Case> cases = {
        {"the 50-line menu's first entry: all thirteen entries", 50, 80, 25, Scene::MenuUnderLogo,
         29, 23, Follow::NewScreen, 0, 12},
        {"the 50-line menu's last entry: all thirteen entries", 50, 80, 25, Scene::MenuUnderLogo,
         29, 35, Follow::Cursor, 0, 12},
        {"the highlight moving down past the view: the whole menu", 50, 80, 25, Scene::Menu, 29, 30,
         Follow::Cursor, 0, 12},
        {"the logo touching the menu: too tall, the cursor alone", 50, 80, 25,
         Scene::LogoTouchingMenu, 29, 23, Follow::NewScreen, 0, 0},
        {"a dialog in 45 columns: its right edge in view", 25, 45, 25, Scene::Dialog, 25, 10,
         Follow::NewScreen, 15, 0},
        {"a dialog wider than the terminal: the cursor alone", 25, 30, 25, Scene::Dialog, 25, 10,
         Follow::NewScreen, 0, 0},
        {"a held pan is not undone", 50, 80, 25, Scene::MenuUnderLogo, 29, 23, Follow::Keep, 0, 3},
        {"a dialog that leaves the cursor in the corner: what was drawn", 25, 45, 25, Scene::Dialog,
         0, 0, Follow::NewScreen, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestScreen screen(80, c.screenRows);
        const bool isDialog = c.scene == Scene::Dialog;
        // Outside the dialog every third cell is left blank, like gaps between words. The gaps are
        // one cell wide, so the block must still be taken as one piece.
        for (const Rect& r : drawnFor(c.scene))
            for (int y = r.top; y <= r.bottom; ++y)
                for (int x = r.left; x <= r.right; ++x)
                    screen.Put(x, y, isDialog || (x + y) % 3 != 0 ? 'E' : ' ',
                               isDialog ? 0x1F : 0x07);
        screen.view.cursorX = c.cursorX;
        screen.view.cursorY = c.cursorY;
        // Drawn on a cleared screen.
        const std::string cleared(screen.bytes.size(), '\0');
        const Viewport v =
            FitViewport(screen.view, c.termColumns, c.termRows, Viewport{0, 3, 80, 24, true, true},
                        c.follow, DrawnCells(screen.view, cleared));
        EXPECT_EQ(v.left, c.left);
        EXPECT_EQ(v.top, c.top);
    }
    // What was drawn: cells changed to something shown, not those blanked.
    TestScreen screen(80, 25);
    screen.Put(3, 4, 'A', 0x07);
    screen.Put(70, 20, ' ', 0x07);
    // A copy of the raw cell bytes, in the layout of view.cells. It must be taken before the next
    // Put calls, which change the buffer in place.
    const std::string before(reinterpret_cast<const char*>(screen.bytes.data()),
                             screen.bytes.size());
    screen.Put(10, 5, 'B', 0x07);
    screen.Put(12, 9, ' ', 0x10);  // a blank on blue shows
    screen.Put(3, 4, ' ', 0x07);
    screen.Put(70, 20, 'C', 0x07);
    screen.Put(70, 20, ' ', 0x07);  // drawn and taken back within the frame
    // Only (10, 5) and (12, 9) count, and the block spans both, bounds inclusive. Cell (3, 4)
    // changed but now shows nothing, and (70, 20) ends as it began.
    const CellBlock drawn = DrawnCells(screen.view, before);
    EXPECT_EQ(drawn.left, 10);
    EXPECT_EQ(drawn.top, 5);
    EXPECT_EQ(drawn.right, 12);
    EXPECT_EQ(drawn.bottom, 9);
    const std::string now(reinterpret_cast<const char*>(screen.bytes.data()), screen.bytes.size());
    EXPECT_TRUE(DrawnCells(screen.view, now).Empty()) << "nothing changed";
}

TEST(TerminalOutput, TheHintRowSaysWhatIsShownAndHowToPan) {
    TestScreen screen(80, 50);
    const Viewport view{0, 17, 80, 24, true, true};
    const Frame f = ComposeFrame(screen.view, {}, true, view);
    EXPECT_EQ(f.hint, " columns 1-80 rows 18-41 of 80x50 - Shift+arrows, Alt+PgUp/PgDn, wheel ");
    // A pan is limited to the screen: 17 + 100 stops at 50 - 24 = 26, and a negative left stops at
    // 0.
    EXPECT_EQ(PanViewport(screen.view, view, 0, 100).top, 26);
    EXPECT_EQ(PanViewport(screen.view, view, -5, -100).left, 0);
    EXPECT_EQ(ComposeFrame(screen.view, {}, true, Viewport{0, 0, 80, 49, true, false}).hint, "")
        << "one row short: no hint";
    // In a narrow terminal, the longest form that fits its width.
    const std::vector<std::pair<int, std::string>> narrow = {
        {60, " columns 1-60 rows 18-41 of 80x50 - Shift+arrows "},
        {40, " columns 1-40 rows 18-41 of 80x50 "},
        {30, " 1-30,18-41 of 80x50 "},
        {15, " 1-15,18-41 "},
        {8, " 1-8,18-"},
    };
    for (const auto& [columns, hint] : narrow) {
        EXPECT_EQ(
            ComposeFrame(screen.view, {}, true, Viewport{0, 17, columns, 24, true, true}).hint,
            hint)
            << columns << " columns";
    }
    // The 20 cells in view cover 40 terminal columns, so the 33-character hint fits; measured in
    // cells it would have been shortened.
    TestScreen forty(40, 50, 1);
    EXPECT_EQ(ComposeFrame(forty.view, {}, true, Viewport{0, 0, 20, 24, true, true}).hint,
              " columns 1-20 rows 1-24 of 40x50 ")
        << "two terminal columns a cell";
}

TEST(TerminalOutput, ANewPageIsMoreThanHalfTheCellsChanged) {
    TestScreen screen(80, 25);
    const std::string before(reinterpret_cast<const char*>(screen.bytes.data()),
                             screen.bytes.size());
    EXPECT_FALSE(IsNewPage(screen.view, before));
    // 1000 of 2000 cells change, which fills rows 0-11 and half of row 12. Cell (0, 13) is
    // therefore still untouched and becomes number 1001 below.
    for (int i = 0; i < 1000; ++i) screen.Put(i % 80, i / 80, 'x', 0x07);
    EXPECT_FALSE(IsNewPage(screen.view, before)) << "exactly half";
    screen.Put(0, 13, 0x20, 0x17);
    EXPECT_TRUE(IsNewPage(screen.view, before)) << "an attribute counts";
    // The first 2000 bytes describe only 1000 cells, so the sizes differ and no comparison of
    // cells can be made.
    EXPECT_TRUE(IsNewPage(screen.view, before.substr(0, 2000))) << "another size";
    EXPECT_TRUE(IsNewPage(screen.view, "")) << "nothing shown yet";
}

TEST(TerminalOutput, MouseCellsBecomeDriverUnitsThroughTheViewport) {
    struct Case {
        const char* name;
        int screenColumns, screenRows;
        Viewport view;
        int column, row;  // terminal cell, 1-based
        DriverPoint point;
    };
    // The cell is the 0-based terminal position, halved in 40-column mode, limited to the view,
    // then moved by its left and top and multiplied by 8. Column 22 gives 21 / 2 = 10, so 80, the
    // same as column 21. Row 25 of a 24-row view is limited to offset 23: (26 + 23) * 8 = 392.
    const std::vector<Case> cases = {
        {"top left", 80, 25, {0, 0, 80, 25, false}, 1, 1, {0, 0}},
        {"column 10 row 5", 80, 25, {0, 0, 80, 25, false}, 10, 5, {72, 32}},
        {"bottom right", 80, 25, {0, 0, 80, 25, false}, 80, 25, {632, 192}},
        {"beyond the screen in a big terminal", 80, 25, {0, 0, 80, 25, false}, 120, 40, {632, 192}},
        {"40 columns: two terminal columns a cell", 40, 25, {0, 0, 40, 25, false}, 21, 3, {80, 16}},
        {"40 columns: the right half of a cell", 40, 25, {0, 0, 40, 25, false}, 22, 3, {80, 16}},
        {"panned view", 80, 50, {0, 26, 80, 24, true}, 1, 1, {0, 208}},
        {"the hint row counts as the last shown", 80, 50, {0, 26, 80, 24, true}, 5, 25, {32, 392}},
        {"narrow terminal panned right", 80, 25, {20, 0, 60, 24, true}, 60, 2, {632, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestScreen screen(c.screenColumns, c.screenRows, c.screenColumns == 40 ? 1 : 3);
        const DriverPoint p = DriverPointFor(c.column, c.row, screen.view, c.view);
        EXPECT_EQ(p.x, c.point.x);
        EXPECT_EQ(p.y, c.point.y);
    }
}

}  // namespace
