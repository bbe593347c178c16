#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/render/render.h"
#include "tests/harness/file_size_limit.h"

namespace {

using namespace pc::render;

// The fonts are loaded by the first test that asks and then shared. EXPECT is used because the
// lambda returns a value, which rules out ASSERT. If loading fails, the first caller reports the
// error and later callers get the same Fonts object without a second attempt.
const Fonts& TheFonts() {
    static const Fonts fonts = [] {
        Fonts f;
        std::string error;
        EXPECT_TRUE(LoadFonts(f, error)) << error;
        return f;
    }();
    return fonts;
}

// A blank screen of the given shape that a test puts a few cells on.
struct Cells {
    // Two bytes a cell, the character and then its attribute, row after row. screen.cells points
    // into this buffer, so the vector must not be resized while the screen is in use. Moving a
    // Cells keeps the vector's buffer and so the pointer, which lets Varied return one by value; a
    // copy's pointer would still lead to the original's buffer.
    std::vector<std::uint8_t> bytes;
    Screen screen;
    Cells(int columns, int rows, std::uint8_t biosMode = 3) : bytes(2u * columns * rows) {
        for (std::size_t i = 0; i < bytes.size(); i += 2) bytes[i] = ' ', bytes[i + 1] = 0x07;
        screen.biosMode = biosMode;
        screen.columns = columns;
        screen.rows = rows;
        screen.cells = bytes.data();
    }
    // The cell's offset is twice its index: Put(2, 1, ...) on 80 columns writes bytes 164 and 165.
    // x and y count from 0 and are not checked against the screen's shape.
    void Put(int x, int y, std::uint8_t ch, std::uint8_t attr) {
        bytes[2u * (y * screen.columns + x)] = ch;
        bytes[2u * (y * screen.columns + x) + 1] = attr;
    }
    // The call is qualified because this method's own name hides the free function Draw inside the
    // struct.
    Image Draw(Phases phases = {}) const {
        Image image;
        pc::render::Draw(screen, TheFonts(), phases, image);
        return image;
    }
};

TEST(Render, NinthColumnRepeatsTheEighthOnlyForTheLineDrawingCharacters) {
    // 0xB3 and 0xBF join the next cell in the font too, but a VGA blanks their ninth column.
    const std::uint8_t codes[] = {0xB3, 0xBF, 0xC0, 0xC4, 0xCD, 0xDB, 0xDF, 0xE0, 'A', '_'};
    for (const std::uint8_t ch : codes) {
        for (const int rows : {25, 50}) {
            Cells cells(80, rows);
            cells.Put(0, 0, ch, 0x1E);
            const Image image = cells.Draw();
            // Attribute 1E is yellow on blue, so the ninth dot, x = 8, must either equal the
            // eighth at x = 7 or be blue, palette entry 1. The codes include both ends of the
            // repeating range, C0 and DF, and the neighbours BF and E0 just outside it.
            const bool repeats = ch >= 0xC0 && ch <= 0xDF;
            bool eighthInked = false;
            for (int y = 0; y < (rows == 25 ? 16 : 8); ++y) {
                eighthInked |= image.At(7, y) == kVgaPalette[0x0E];
                EXPECT_EQ(image.At(8, y), repeats ? image.At(7, y) : kVgaPalette[1])
                    << "character " << int(ch) << ", " << rows << " rows, line " << y;
            }
            if (repeats) {
                // A glyph whose eighth column is empty would pass the loop above whether or not
                // the column is repeated, as both dots would be background. At least one inked
                // line proves that the repeating was really seen.
                EXPECT_TRUE(eighthInked) << int(ch);
            }
        }
    }
}

TEST(Render, GlyphsAndAttributesToPixels) {
    struct Case {
        const char* what;
        std::uint8_t mode;
        int columns, rows;
        int cx, cy;  // the cell drawn
        std::uint8_t ch, attr;
        bool blinkOn;
        int x, y;  // the pixel looked at
        Rgb want;
        // Last and with a default, so that only the rows which turn blinking off have to name it.
        // With it on, attribute F0 is a blinking cell on grey; with it off, bit 7 makes the
        // background bright white.
        bool blink = true;  // the BIOS's blink switch
    };
    const Case cases[] = {
        {"block in its foreground", 3, 80, 25, 1, 1, 0xDB, 0x1E, true, 9, 16, 0xFFFF55},
        {"the cell before is blank", 3, 80, 25, 1, 1, 0xDB, 0x1E, true, 8, 16, 0},
        {"blank in its background", 3, 80, 25, 0, 0, ' ', 0x4F, true, 4, 4, 0xAA0000},
        {"brown is not dark yellow", 3, 80, 25, 0, 0, ' ', 0x60, true, 4, 4, 0xAA5500},
        {"bit 7 blinks, it is no bright background", 3, 80, 25, 0, 0, ' ', 0xF0, true, 4, 4,
         0xAAAAAA},
        {"blink on shows the foreground", 3, 80, 25, 0, 0, 0xDB, 0x9E, true, 4, 4, 0xFFFF55},
        {"blink off shows the background", 3, 80, 25, 0, 0, 0xDB, 0x9E, false, 4, 4, 0x0000AA},
        {"blink switched off: a bright background", 3, 80, 25, 0, 0, ' ', 0xF0, true, 4, 4,
         0xFFFFFF, false},
        {"blink switched off: no blinking", 3, 80, 25, 0, 0, 0xDB, 0x9E, false, 4, 4, 0xFFFF55,
         false},
        {"mode 2 is in colour", 2, 80, 25, 0, 0, 0xDB, 0x04, true, 4, 4, 0xAA0000},
        {"40 columns: a cell is 18 dots", 1, 40, 25, 1, 0, 0xDB, 0x0C, true, 18, 0, 0xFF5555},
        {"40 columns: the cell before ends at 17", 1, 40, 25, 1, 0, 0xDB, 0x0C, true, 17, 0, 0},
        {"40 columns: the ninth dot doubled too", 1, 40, 25, 1, 0, 0xDB, 0x0C, true, 35, 0,
         0xFF5555},
        {"50 rows: a cell is 8 lines", 3, 80, 50, 0, 1, 0xDB, 0x0A, true, 0, 8, 0x55FF55},
        {"50 rows: the row before ends at 7", 3, 80, 50, 0, 1, 0xDB, 0x0A, true, 0, 7, 0},
        {"50 rows: the last row ends the picture", 3, 80, 50, 79, 49, 0xDB, 0x0A, true, 719, 399,
         0x55FF55},
        {"mode 7 normal", 7, 80, 25, 0, 0, 0xDB, 0x07, true, 4, 4, 0xAAAAAA},
        {"mode 7 intensity", 7, 80, 25, 0, 0, 0xDB, 0x0F, true, 4, 4, 0xFFFFFF},
        {"mode 7 colours are grey", 7, 80, 25, 0, 0, 0xDB, 0x04, true, 4, 4, 0xAAAAAA},
        {"mode 7 background is black", 7, 80, 25, 0, 0, ' ', 0x47, true, 4, 4, 0},
        {"mode 7 reverse: the background", 7, 80, 25, 0, 0, ' ', 0x70, true, 4, 4, 0xAAAAAA},
        {"mode 7 reverse: the glyph black", 7, 80, 25, 0, 0, 0xDB, 0x70, true, 4, 4, 0},
        {"mode 7 invisible", 7, 80, 25, 0, 0, 0xDB, 0x00, true, 4, 4, 0},
        {"mode 7 underline on the last line", 7, 80, 25, 0, 0, ' ', 0x01, true, 4, 15, 0xAAAAAA},
        {"mode 7 underline in all nine dots", 7, 80, 25, 0, 0, ' ', 0x09, true, 8, 15, 0xFFFFFF},
        {"mode 7 underline: only the last line", 7, 80, 25, 0, 0, ' ', 0x01, true, 4, 14, 0},
        {"mode 7 no underline with a background", 7, 80, 25, 0, 0, ' ', 0x71, true, 4, 15, 0},
        {"mode 7 blink off hides the underline", 7, 80, 25, 0, 0, ' ', 0x81, false, 4, 15, 0},
        {"mode 7 blink on", 7, 80, 25, 0, 0, 0xDB, 0x8F, true, 4, 4, 0xFFFFFF},
        {"mode 7 blink off", 7, 80, 25, 0, 0, 0xDB, 0x8F, false, 4, 4, 0},
    };
    for (const Case& c : cases) {
        Cells cells(c.columns, c.rows, c.mode);
        // Every attribute byte, at the odd offsets, becomes black on black before the one cell is
        // put. The rows that look just outside their cell expect 0, which the constructor's grey
        // 07 would not guarantee for other neighbours or in mode 7.
        for (std::size_t i = 1; i < cells.bytes.size(); i += 2) cells.bytes[i] = 0x00;
        cells.Put(c.cx, c.cy, c.ch, c.attr);
        cells.screen.blink = c.blink;
        const Image image = cells.Draw(Phases{c.blinkOn, true});
        EXPECT_EQ(image.At(c.x, c.y), c.want) << c.what;
    }
}

TEST(Render, TheGlyphsOfTheFonts) {
    Cells tall(80, 25), small(80, 50);
    tall.Put(0, 0, 'A', 0x0F);
    small.Put(0, 0, 'A', 0x0F);
    const Image a16 = tall.Draw(), a8 = small.Draw();
    // The row of an 8-dot glyph row by row, 1 for ink.
    auto row = [](const Image& image, int y) {
        // Shifts in one bit for each dot from left to right, so the leftmost dot ends as bit 7,
        // the order the font bytes use. A row with ink at x = 3 alone gives 0x10. The cell must be
        // white on black, as only pure white counts as ink.
        int bits = 0;
        for (int x = 0; x < 8; ++x) bits = bits << 1 | (image.At(x, y) == 0xFFFFFF);
        return bits;
    };
    // default8x16's A: rows 2-8 are 10 38 6C C6 C6 FE C6.
    EXPECT_EQ(row(a16, 2), 0x10);
    EXPECT_EQ(row(a16, 4), 0x6C);
    EXPECT_EQ(row(a16, 7), 0xFE);
    EXPECT_EQ(row(a16, 0), 0);
    // The 8x8 A: 38 6C C6 FE C6 C6 C6 00.
    EXPECT_EQ(row(a8, 0), 0x38);
    EXPECT_EQ(row(a8, 3), 0xFE);
    EXPECT_EQ(row(a8, 7), 0);
    // Our own glyphs where code page 865 has others.
    for (const DrawnGlyph& g : kDrawnSmallGlyphs) {
        // Cell 1 begins at x = 9, after the nine dots of the cell before. The same cell is
        // overwritten for each glyph, so one screen serves for the whole table. The ninth dot is
        // left out because the table's rows hold eight bits.
        small.Put(1, 0, g.code, 0x0F);
        const Image image = small.Draw();
        for (int y = 0; y < 8; ++y) {
            int bits = 0;
            for (int x = 0; x < 8; ++x) bits = bits << 1 | (image.At(9 + x, y) == 0xFFFFFF);
            EXPECT_EQ(bits, g.rows[static_cast<std::size_t>(y)]) << int(g.code) << " line " << y;
        }
    }
}

TEST(Render, CursorShapes) {
    struct Case {
        std::uint8_t start, end;
        int height;
        bool shows;
        // Compared only when the cursor shows; in the hidden rows these are fillers.
        int first, last;
    };
    const Case cases[] = {
        {6, 7, 16, true, 13, 14},       // the underline, as the VGA BIOS emulates it
        {6, 7, 8, true, 6, 7},          // in 8-line cells as given
        {0, 7, 16, true, 0, 14},        // block
        {0, 7, 8, true, 0, 7},          // block
        {0x20, 0x20, 16, false, 0, 0},  // hidden
        {32, 32, 8, false, 0, 0},       // hidden as the program hides it
        {7, 6, 16, false, 0, 0},        // start below the end
        {12, 15, 16, true, 12, 15},     // a 16-line shape is taken as it is
        {12, 15, 8, false, 0, 0},       // below an 8-line cell
    };
    for (const Case& c : cases) {
        // No row expects -1, so a CursorLines that returned true without setting the lines would
        // fail.
        int first = -1, last = -1;
        EXPECT_EQ(CursorLines(c.start, c.end, c.height, first, last), c.shows)
            << int(c.start) << "-" << int(c.end) << " in " << c.height;
        if (c.shows) {
            EXPECT_EQ(first, c.first) << int(c.start) << "-" << int(c.end) << " in " << c.height;
            EXPECT_EQ(last, c.last) << int(c.start) << "-" << int(c.end) << " in " << c.height;
        }
    }
    Cells cells(80, 25);
    cells.Put(2, 1, ' ', 0x1E);
    cells.screen.cursorX = 2;
    cells.screen.cursorY = 1;
    cells.screen.cursorStart = 6;
    cells.screen.cursorEnd = 7;
    const Image on = cells.Draw(Phases{true, true}), off = cells.Draw(Phases{true, false});
    // In the cell's foreground, across all nine dots, on lines 13 and 14 only.
    EXPECT_EQ(on.At(18, 16 + 13), 0xFFFF55);
    EXPECT_EQ(on.At(26, 16 + 14), 0xFFFF55);
    EXPECT_EQ(on.At(18, 16 + 12), 0x0000AA);
    EXPECT_EQ(on.At(18, 16 + 15), 0x0000AA);
    EXPECT_EQ(off.At(18, 16 + 13), 0x0000AA);
}

TEST(Render, ThePointerInvertsItsCell) {
    struct Case {
        // The driver's units are 8 to a row, and 8 to a column in 80 columns or 16 in 40. So 639
        // gives column 79 of 80, and 16 gives column 1 of 40. Rows need no screen shape: 199 is
        // row 24 and 399 is row 49.
        int x, y, columns, rows;  // driver units, screen shape
        std::uint8_t attr;
        int cellX, cellY;
        // The attribute loses blink and intensity (AND 77) and is then inverted (XOR 77). From 1E
        // this gives 16 and then 61, whose background 6 is brown, AA5500. From 70 it gives 07,
        // whose background is black.
        Rgb back;  // of the pointer's blank cell
    };
    const Case cases[] = {
        {0, 0, 80, 25, 0x1E, 0, 0, 0xAA5500},        // 1E: 16 XOR 77 is 61
        {639, 199, 80, 25, 0x07, 79, 24, 0xAAAAAA},  // 07 inverts to 70
        {15, 8, 80, 25, 0x8F, 1, 1, 0xAAAAAA},       // blink and intensity dropped: 70
        {16, 8, 40, 25, 0x70, 1, 1, 0x000000},       // 40 columns: 16 units a column
        {639, 399, 80, 50, 0x00, 79, 49, 0xAAAAAA},
    };
    for (const Case& c : cases) {
        Cells cells(c.columns, c.rows);
        const int column = PointerColumn(c.x, c.columns), row = PointerRow(c.y);
        EXPECT_EQ(column, c.cellX) << c.x << "," << c.y;
        EXPECT_EQ(row, c.cellY) << c.x << "," << c.y;
        cells.Put(c.cellX, c.cellY, ' ', c.attr);
        cells.screen.pointerColumn = column;
        cells.screen.pointerRow = row;
        const Image image = cells.Draw();
        const int dot = c.columns == 40 ? 2 : 1, height = c.rows == 50 ? 8 : 16;
        // The pixel lies three dots and three lines into the cell, clear of its edges. In 40
        // columns a cell is 18 pixels wide, so column 1 is looked at in x = 21.
        EXPECT_EQ(image.At(c.cellX * 9 * dot + 3, c.cellY * height + 3), c.back)
            << c.x << "," << c.y;
    }
}

// Every band of a tall picture is what the screen shows of those rows, in
// the screen's font even where the last band is short.
TEST(Render, APictureTallerThanTheScreenIsDrawnAScreenAtATime) {
    for (const int screenRows : {25, 50}) {
        SCOPED_TRACE(screenRows);
        // Two full screens and seven rows more, 57 or 107, so the last band is short. The cells
        // below never use attribute 0, which would hide the glyphs, and their pattern changes from
        // row to row, so a band taken from the wrong rows would differ.
        const int rows = screenRows * 2 + 7, height = screenRows == 50 ? 8 : 16;
        Cells picture(80, rows);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < 80; ++x)
                picture.Put(x, y, static_cast<std::uint8_t>('!' + (x + y) % 90),
                            static_cast<std::uint8_t>(1 + y % 15));
        Image tall;
        DrawPicture(picture.screen, screenRows, TheFonts(), Phases{}, tall);
        ASSERT_EQ(tall.width, kWidth);
        ASSERT_EQ(tall.height, rows * height);
        for (const int top : {0, screenRows, 2 * screenRows}) {
            // Full height even for the last band, because the number of rows decides the font. Its
            // rows past the end of the picture stay blank, and bandRows keeps them out of the
            // comparison.
            Cells screen(80, screenRows);
            for (int y = 0; y < screenRows && top + y < rows; ++y)
                for (int x = 0; x < 80; ++x)
                    screen.Put(x, y, picture.bytes[2u * ((top + y) * 80 + x)],
                               picture.bytes[2u * ((top + y) * 80 + x) + 1]);
            const Image shown = screen.Draw();
            const int bandRows = std::min(screenRows, rows - top);
            // Counts the differing pixels and checks once for a band; a check for each pixel could
            // report hundreds of thousands of failures.
            std::size_t differing = 0;
            for (int y = 0; y < bandRows * height; ++y)
                for (int x = 0; x < kWidth; ++x)
                    differing += tall.At(x, top * height + y) != shown.At(x, y);
            EXPECT_EQ(differing, 0u) << "the band from row " << top;
        }
    }
}

TEST(Render, PngsRoundTripAndNeverOverwrite) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("render_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Cells cells(80, 25);
    cells.Put(5, 5, 0xDB, 0x0D);
    const Image image = cells.Draw();
    const std::string path = (dir / "a.png").string();
    ASSERT_TRUE(WriteNewPng(image, path));
    Image back;
    ASSERT_TRUE(ReadPng(path, back));
    EXPECT_EQ(back.width, kWidth);
    EXPECT_EQ(back.height, kHeight);
    EXPECT_EQ(back.pixels, image.pixels);
    // A second write to the same name leaves the first file as it was.
    const auto size = std::filesystem::file_size(path);
    EXPECT_FALSE(WriteNewPng(Image{}, path));
    EXPECT_EQ(std::filesystem::file_size(path), size);
    std::filesystem::remove_all(dir);
}

// A folder of the test's own, gone when the test ends.
struct TempDir {
    // Named after the process alone, so only one TempDir may live at a time: a second would share
    // the folder, and the first to end would delete it for both. The destructor also runs when an
    // ASSERT leaves the test early.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("render_png_" + std::to_string(::getpid()));
    TempDir() { std::filesystem::create_directories(dir); }
    ~TempDir() { std::filesystem::remove_all(dir); }
    std::string operator/(const std::string& name) const { return (dir / name).string(); }
};

// A picture of varied glyphs and every attribute, blink bit included.
Cells Varied(int columns, int rows, std::uint8_t biosMode) {
    // The character steps by 7 along a row, and as 7 has no factor in common with 256, the 80
    // cells of a row all differ. The cast keeps the attribute's low eight bits. The blink bit
    // first appears in row 2 at x = 54, where 54 + 74 is 128.
    Cells picture(columns, rows, biosMode);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            picture.Put(x, y, static_cast<std::uint8_t>((x * 7 + y * 13) % 256),
                        static_cast<std::uint8_t>(x + y * 37));
    return picture;
}

// Written a row of cells at a time, a tall picture is still DrawPicture's
// drawing of it: both fonts, both columns, mode 7, every phase, and the
// cursor and pointer far below the first rows.
TEST(Render, ATallPicturesPngIsItsDrawingLineForLine) {
    struct Case {
        int screenRows, columns;
        std::uint8_t biosMode;
        bool blink;
        Phases phases;
    };
    const Case cases[] = {
        {25, 80, 3, true, {true, false}}, {25, 80, 3, true, {false, true}},
        {50, 80, 3, true, {true, true}},  {50, 80, 3, false, {false, false}},
        {25, 40, 1, true, {false, true}}, {25, 80, 7, true, {false, true}},
    };
    const TempDir temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screenRows << " rows, " << c.columns
                                        << " columns, mode " << int(c.biosMode) << ", blink "
                                        << c.phases.blinkOn << " cursor " << c.phases.cursorOn);
        const int rows = c.screenRows * 3 + 7;
        Cells picture = Varied(c.columns, rows, c.biosMode);
        picture.screen.blink = c.blink;
        picture.screen.cursorX = 3;
        picture.screen.cursorY = rows - 2;
        picture.screen.pointerColumn = 5;
        picture.screen.pointerRow = c.screenRows + 1;
        Image drawn;
        DrawPicture(picture.screen, c.screenRows, TheFonts(), c.phases, drawn);
        const std::string path = temp / "tall.png";
        // The cases share one file name, and the write below passes false as its last argument,
        // where the test of failing writes passes true to replace an existing file. The previous
        // case's file therefore has to go first.
        std::filesystem::remove(path);
        ASSERT_TRUE(
            WritePicturePng(picture.screen, c.screenRows, TheFonts(), c.phases, path, false));
        Image written;
        ASSERT_TRUE(ReadPng(path, written));
        ASSERT_EQ(written.height, drawn.height);
        ASSERT_EQ(written.width, kWidth);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < drawn.pixels.size(); ++i)
            differing += written.pixels[i] != drawn.pixels[i];
        EXPECT_EQ(differing, 0u);
        // The screens that hold the pointer and the cursor, as Draw shows them there.
        const int height = CellPixelHeight(Cells(c.columns, c.screenRows).screen);
        // The first top puts the pointer on row 1 of its screen, the second puts the cursor on the
        // last row but one. With 25 rows the picture has 82, so the second top is 57 and this
        // screen spans the end of one band and the start of the next.
        for (const int top : {c.screenRows, rows - c.screenRows}) {
            Cells screen(c.columns, c.screenRows, c.biosMode);
            std::copy_n(picture.bytes.begin() + 2 * top * c.columns, screen.bytes.size(),
                        screen.bytes.begin());
            screen.screen.blink = c.blink;
            screen.screen.cursorX = picture.screen.cursorX;
            // Positions are moved into the cut screen by taking off its top row. The mark that
            // belongs to the other screen then falls outside: with 25 rows the cursor lands on row
            // 55 of the first, and the pointer on row -31 of the second.
            screen.screen.cursorY = picture.screen.cursorY - top;
            screen.screen.pointerColumn = picture.screen.pointerColumn;
            screen.screen.pointerRow = picture.screen.pointerRow - top;
            const Image shown = screen.Draw(c.phases);
            differing = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    differing += written.At(x, top * height + y) != shown.At(x, y);
            EXPECT_EQ(differing, 0u) << "the screen from row " << top;
        }
    }
}

// Few colours pack several pixels a byte, more than 256 go out as RGB; a
// width that is not a whole number of bytes ends each line mid-byte.
TEST(Render, PngsOfAnyNumberOfColoursRoundTrip) {
    const TempDir temp;
    // The counts lie on both sides of each change of pixel size: one bit holds 2 colours, two bits
    // 4, four bits 16 and eight bits 256. At four bits, 13 pixels take 52 bits, which is six and a
    // half bytes.
    for (const int colours : {1, 2, 3, 4, 5, 16, 17, 256, 257, 1000}) {
        SCOPED_TRACE(colours);
        Image image;
        image.width = 13;
        image.height = 80;
        image.pixels.resize(13 * 80);
        // Gives the image exactly that many colours: 7919 is prime, so i * 7919 takes every
        // remainder within the 1040 pixels, and multiplying by an odd number modulo 2^24 keeps
        // them distinct. With 5 colours, pixel 1 has remainder 4 and becomes 04080C.
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] = static_cast<Rgb>((i * 7919 % colours) * 0x010203 % 0x1000000);
        const std::string path = temp / (std::to_string(colours) + ".png");
        ASSERT_TRUE(WritePng(image, path));
        Image back;
        ASSERT_TRUE(ReadPng(path, back));
        EXPECT_EQ(back.width, image.width);
        EXPECT_EQ(back.height, image.height);
        EXPECT_EQ(back.pixels, image.pixels);
    }
}

// A write that fails midway (a full disk) leaves what was there as it was
// and no part of the new picture anywhere in the folder.
TEST(Render, APngThatFailsMidwayLeavesTheOldFileAndNothingElse) {
    const TempDir temp;
    const Cells picture = Varied(80, 400, 3);
    Image image;
    DrawPicture(picture.screen, 25, TheFonts(), Phases{}, image);
    const std::string old = temp / "old.png";
    ASSERT_TRUE(WriteNewPng(Image{}, old));
    const auto oldSize = std::filesystem::file_size(old);
    bool newWritten = true, forcedWritten = true, imageWritten = true;
    int forcedError = 0;
    {
        const harness::FileSizeLimit limit(20000);
        ASSERT_TRUE(limit.Held());
        newWritten =
            WritePicturePng(picture.screen, 25, TheFonts(), Phases{}, temp / "new.png", false);
        forcedWritten = WritePicturePng(picture.screen, 25, TheFonts(), Phases{}, old, true);
        forcedError = errno;
        imageWritten = WriteNewPng(image, temp / "image.png");
    }
    EXPECT_FALSE(newWritten);
    EXPECT_FALSE(forcedWritten);
    EXPECT_EQ(forcedError, EFBIG);
    EXPECT_FALSE(imageWritten);
    EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(temp.dir),
                                                 std::filesystem::directory_iterator()),
              std::vector<std::filesystem::path>{old});
    EXPECT_EQ(std::filesystem::file_size(old), oldSize);
    Image back;
    EXPECT_TRUE(ReadPng(old, back)) << "the old picture, whole";
}

// A link at the name is replaced by the picture when writing over is asked
// for, and is otherwise a name taken; what it points at is never written.
TEST(Render, ALinkAtThePngsNameIsNeverWrittenThrough) {
    struct Case {
        const char* what;
        bool overwrite, pointsAtAFile;
        bool written;
    };
    const Case cases[] = {
        {"written over: the link replaced", true, true, true},
        {"written over: a dangling link replaced", true, false, true},
        {"a new file: a link is a name taken", false, true, false},
        {"a new file: a dangling link is a name taken", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir temp;
        const std::string text = temp / "notes.txt", link = temp / "out.png";
        if (c.pointsAtAFile) std::ofstream(text) << "keep";
        std::filesystem::create_symlink(text, link);
        Cells cells(80, 25);
        cells.Put(1, 1, 'A', 0x1E);
        const Image image = cells.Draw();
        EXPECT_EQ(c.overwrite ? WritePng(image, link) : WriteNewPng(image, link), c.written);
        EXPECT_EQ(std::filesystem::is_symlink(link), !c.written);
        if (c.pointsAtAFile) {
            std::ifstream in(text);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
        } else {
            EXPECT_FALSE(std::filesystem::exists(text)) << "nothing made through the link";
        }
        Image back;
        EXPECT_EQ(ReadPng(link, back), c.written);
        if (c.written) {
            EXPECT_EQ(back.pixels, image.pixels);
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.dir),
                                std::filesystem::directory_iterator()),
                  c.pointsAtAFile ? 2 : 1)
            << "no file left beside it";
    }
}

}  // namespace

TEST(Render, OnlyTheFortyColumnModesDoubleTheirDots) {
    struct Case {
        int columns;
        std::uint8_t biosMode;
        bool eightDots;
        int width;
    } cases[] = {
        {40, 1, false, 720}, {40, 0, true, 640},  // the 40-column modes
        {4, 3, false, 36},   {40, 3, false, 360},  // narrow pictures of a full-ANSI canvas
        {160, 3, true, 1280},
    };
    for (const Case& c : cases) {
        Cells picture(c.columns, 2, c.biosMode);
        picture.screen.eightDotCells = c.eightDots;
        picture.Put(0, 0, 0xDB, 0x0F);
        Image image;
        DrawPicture(picture.screen, 25, TheFonts(), Phases{}, image);
        EXPECT_EQ(image.width, c.width) << c.columns << " columns in mode " << int(c.biosMode);
        // The full block's dots: one cell's width lit on its first row.
        int lit = 0;
        for (int x = 0; x < image.width; ++x) lit += image.At(x, 0) != image.At(image.width - 1, 0);
        EXPECT_EQ(lit, c.width / c.columns) << c.columns << " columns in mode " << int(c.biosMode);
    }
}

namespace {

using namespace pc::render;

// A font of 512 glyphs whose 'A' is the left half of the cell in the first
// map and the right half in the second.
std::vector<std::uint8_t> TwoMapFont() {
    std::vector<std::uint8_t> font(512 * 16);
    for (int y = 0; y < 16; ++y) {
        font['A' * 16 + y] = 0xF0;
        font[(256 + 'A') * 16 + y] = 0x0F;
    }
    return font;
}

// Of 512 glyphs, attribute bit 3 picks the map and leaves the foreground 8
// colours; the same bytes as a font of 256 keep bit 3 as intensity.
TEST(Render, FiveHundredTwelveGlyphsAreTwoCharacterMaps) {
    struct Case {
        std::uint8_t attr;
        int glyphCount;
        bool secondMap;
        Rgb fore, back;
    };
    const Case cases[] = {
        {0x07, 512, false, 0xAAAAAA, 0x000000}, {0x0F, 512, true, 0xAAAAAA, 0x000000},
        {0x1C, 512, true, 0xAA0000, 0x0000AA},  {0x14, 512, false, 0xAA0000, 0x0000AA},
        {0xCE, 512, true, 0xAA5500, 0xAA0000},  {0x0F, 256, false, 0xFFFFFF, 0x000000},
        {0x1C, 256, false, 0xFF5555, 0x0000AA},
    };
    const std::vector<std::uint8_t> font = TwoMapFont();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << int(c.attr) << " of " << std::dec << c.glyphCount << " glyphs");
        Cells cells(80, 25);
        cells.Put(0, 0, 'A', c.attr);
        cells.screen.glyphs = font.data();
        cells.screen.glyphHeight = 16;
        cells.screen.glyphCount = c.glyphCount;
        const Image image = cells.Draw(Phases{true, false});
        const Rgb left = c.secondMap ? c.back : c.fore, right = c.secondMap ? c.fore : c.back;
        for (const int y : {0, 15}) {
            EXPECT_EQ(image.At(0, y), left);
            EXPECT_EQ(image.At(3, y), left);
            EXPECT_EQ(image.At(4, y), right);
            EXPECT_EQ(image.At(7, y), right);
            EXPECT_EQ(image.At(8, y), c.back) << "the ninth dot";
        }
    }
}

// The bytes of a PNG file, and the same with another size in its header
// (the header's checksum made good, so only the size is wrong).
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}
std::string Resized(std::string png, std::uint32_t width, std::uint32_t height) {
    const auto put = [&png](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(value >> (24 - 8 * i));
    };
    put(16, width);  // IHDR's data follows the signature, its length and its type
    put(20, height);
    put(29, Crc32(png.substr(12, 17)));
    return png;
}

// Past the million lines libpng's reader holds to unless told: a narrow
// picture of 70,000 rows (1.12 million lines) comes back as it was drawn.
TEST(Render, APngOfMoreThanAMillionLinesReadsBackWhole) {
    const TempDir temp;
    constexpr int kRows = 70'000;
    Cells picture(1, kRows);
    for (int y = 0; y < kRows; ++y) picture.Put(0, y, y % 7 == 0 ? 'Z' : 0xDB, 1 + y % 15);
    Image drawn;
    DrawPicture(picture.screen, 25, TheFonts(), Phases{}, drawn);
    const std::string path = temp / "tall.png";
    ASSERT_TRUE(WritePicturePng(picture.screen, 25, TheFonts(), Phases{}, path, false));
    Image back;
    ASSERT_TRUE(ReadPng(path, back));
    EXPECT_EQ(back.width, 9);
    EXPECT_EQ(back.height, kRows * 16);
    EXPECT_TRUE(back.pixels == drawn.pixels);
}

// A header may claim any size: past the bound it is refused before anything
// is read, and a claim the data does not bear out fails without a picture.
TEST(Render, APngHeaderThatClaimsTooMuchIsRefused) {
    const TempDir temp;
    Image small;
    small.width = 9;
    small.height = 2;
    small.pixels.assign(18, 0x123456);
    const std::string path = temp / "small.png";
    ASSERT_TRUE(WritePng(small, path));
    const std::string png = FileBytes(path);
    struct Case {
        const char* what;
        std::uint32_t width, height;
        bool read;
    };
    const Case cases[] = {
        {"as written", 9, 2, true},
        {"1.6 million lines the data does not hold", 9, 1'600'000, false},
        {"wider than any picture", 70'000, 2, false},
        {"more pixels than the bound", 65'536, 20'000, false},
        {"PNG's own most lines", 1, 0x7FFFFFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string claimed = temp / "claimed.png";
        std::ofstream(claimed, std::ios::binary) << Resized(png, c.width, c.height);
        Image back;
        EXPECT_EQ(ReadPng(claimed, back), c.read);
        if (c.read) {
            EXPECT_EQ(back.pixels, small.pixels);
        }
    }
}

}  // namespace
