// The readers of the scene's formats besides ANSI, each on fixtures of its
// own bytes, against the cells, colours, palette and font they must give.
#include <gtest/gtest.h>

#include <string>

#include "ansi/art_formats.h"

namespace {

// Takes ints and casts each one, so a value above 127 such as 0xC1 needs no cast where it is
// listed, and a zero byte stays in the string, where a plain literal would end at it.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (const int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// Each cell is two bytes, character then attribute, row after row, so this steps over the
// attributes. Blanks at the row's end are cut: a blank row gives "", and spaces a file wrote there
// look the same as cells it never reached. The row is not checked against the picture, which is
// why tests settle the row count with ASSERT_EQ before they index further rows.
std::string RowText(const ArtPicture& p, int row) {
    std::string text;
    for (int x = 0; x < p.columns; ++x)
        text.push_back(
            static_cast<char>(p.cells[2 * (static_cast<std::size_t>(row) * p.columns + x)]));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The odd byte of the cell: with 4 columns, x 1 in row 1 is byte 2 * (4 + 1) + 1 = 11. As in
// RowText, the cell must exist.
int AttrAt(const ArtPicture& p, int x, int row) {
    return p.cells[2 * (static_cast<std::size_t>(row) * p.columns + x) + 1];
}

// A refused file fails the test with the reader's reason but does not stop it, since ASSERT_TRUE
// cannot be used in a function that returns a value. The caller then gets the picture as the
// reader left it.
ArtPicture Read(ArtFormat format, const std::string& bytes, ArtHints hints = {}) {
    ArtPicture p;
    std::string error;
    EXPECT_TRUE(ReadArt(format, bytes, hints, p, error)) << error;
    return p;
}

// With data type 0 the name alone decides. Case does not matter there, and in "dir.v1/file.NFO"
// the dot in the directory must not be taken for the extension's. A name without an extension
// falls back to ANSI.
TEST(ArtFormats, SauceTypeFirstThenTheExtension) {
    struct Case {
        const char* name;
        int dataType, fileType;
        ArtFormat format;
    } cases[] = {
        {"a.ans", 0, 0, ArtFormat::Ansi},
        {"A.XB", 0, 0, ArtFormat::XBin},
        {"a.bin", 0, 0, ArtFormat::Bin},
        {"a.adf", 0, 0, ArtFormat::Adf},
        {"a.idf", 0, 0, ArtFormat::IceDraw},
        {"a.pcb", 0, 0, ArtFormat::PcBoard},
        {"a.avt", 0, 0, ArtFormat::Avatar},
        {"a.tnd", 0, 0, ArtFormat::Tundra},
        {"dir.v1/file.NFO", 0, 0, ArtFormat::PlainText},
        {"a.diz", 0, 0, ArtFormat::PlainText},
        {"a.asc", 0, 0, ArtFormat::PlainText},
        {"a.txt", 0, 0, ArtFormat::PlainText},
        {"noext", 0, 0, ArtFormat::Ansi},
        // SAUCE outranks the name...
        {"a.txt", 1, 1, ArtFormat::Ansi},
        {"a.ans", 5, 80, ArtFormat::Bin},
        {"a.ans", 6, 0, ArtFormat::XBin},
        {"a.ans", 1, 4, ArtFormat::PcBoard},
        {"a.ans", 1, 5, ArtFormat::Avatar},
        {"a.ans", 1, 8, ArtFormat::Tundra},
        // ...but ASCII, which tools write for anything, leaves it to the name.
        {"a.ans", 1, 0, ArtFormat::Ansi},
        {"a.nfo", 1, 0, ArtFormat::PlainText},
    };
    for (const Case& c : cases) {
        ArtHints hints;
        hints.dataType = static_cast<std::uint8_t>(c.dataType);
        hints.fileType = static_cast<std::uint8_t>(c.fileType);
        EXPECT_EQ(ChooseArtFormat(c.name, hints), c.format)
            << c.name << " " << c.dataType << "/" << c.fileType;
    }
}

// The format has no header, so the rows follow from the length, rounded up: ten bytes are five
// cells, which at 4 columns make one full row and one begun.
TEST(ArtFormats, BinTakesItsWidthFromSauceOr160) {
    ArtHints binary;
    binary.dataType = 5;
    binary.fileType = 2;  // half the width: 4 columns
    const ArtPicture four = Read(ArtFormat::Bin,
                                 "A\x1"
                                 "B\x2"
                                 "C\x3"
                                 "D\x4"
                                 "E\x5",
                                 binary);
    EXPECT_EQ(four.columns, 4);
    ASSERT_EQ(four.rows, 2);
    EXPECT_EQ(RowText(four, 0), "ABCD");
    EXPECT_EQ(RowText(four, 1), "E");
    EXPECT_EQ(AttrAt(four, 3, 0), 4);
    EXPECT_EQ(AttrAt(four, 1, 1), 0x07);  // the cut row is blank where the file stops

    // 161 cells are one more than a row of 160 holds, so the second row exists for a single cell.
    const ArtPicture wide = Read(ArtFormat::Bin, std::string(2 * 161, 'x'));
    EXPECT_EQ(wide.columns, 160);
    EXPECT_EQ(wide.rows, 2);
}

TEST(ArtFormats, XBinWithPaletteFontAndIceUncompressed) {
    // Width and height are 16-bit, low byte first, then come the font height and the flags: 1 for
    // a palette, 2 for a font, 8 for iCE colours. Flag 4, compression, is absent here, so the
    // cells follow as plain pairs.
    std::string file = std::string("XBIN\x1A", 5) + Bytes({2, 0, 2, 0, 8, 1 | 2 | 8});
    for (int i = 0; i < 16; ++i) file += Bytes({i == 1 ? 63 : 0, i == 1 ? 21 : 0, i == 1 ? 42 : 0});
    file += std::string(256 * 8, '\x55');
    // Character and attribute alternate: "ab" is the character a in attribute 'b', so the rows
    // read "ac" and "eg", and the last attribute is 'h'.
    file +=
        "ab"
        "cd"
        "ef"
        "gh";
    const ArtPicture p = Read(ArtFormat::XBin, file);
    EXPECT_EQ(p.columns, 2);
    ASSERT_EQ(p.rows, 2);
    EXPECT_EQ(RowText(p, 0), "ac");
    EXPECT_EQ(RowText(p, 1), "eg");
    EXPECT_EQ(AttrAt(p, 1, 1), 'h');
    EXPECT_TRUE(p.ice);
    ASSERT_TRUE(p.hasPalette);
    EXPECT_EQ(p.palette[1], 0xFF55AAu);  // 6-bit DAC values widened as the DAC does
    EXPECT_EQ(p.fontHeight, 8);
    EXPECT_EQ(p.fontGlyphs, 256);
    EXPECT_EQ(p.font.size(), 256u * 8);
}

TEST(ArtFormats, XBinRunsOfEveryKindAcrossRows) {
    // Flag 4 alone: compressed cells with neither palette nor font, though the header still gives
    // a font height of 16. The top two bits of a run's first byte are its kind and the low six its
    // count less one, so 0x42 is kind 1 over three cells. The runs hold 2 + 3 + 2 + 2 = 9 cells,
    // exactly 3 x 3.
    std::string file = std::string("XBIN\x1A", 5) + Bytes({3, 0, 3, 0, 16, 4});
    file += Bytes({0x01, 'A', 1, 'B', 2});  // plain: two cells
    file += Bytes({0x42, 'C', 3, 4, 5});    // one character, three attributes
    file += Bytes({0x81, 6, 'D', 'E'});     // one attribute, two characters
    file += Bytes({0xC1, 'F', 7});          // one cell twice
    const ArtPicture p = Read(ArtFormat::XBin, file);
    ASSERT_EQ(p.rows, 3);
    // The second run starts in the last cell of row 0 and goes on into row 1, so its attributes 3,
    // 4 and 5 land in two rows. The third crosses from row 1 to row 2 in the same way.
    EXPECT_EQ(RowText(p, 0), "ABC");
    EXPECT_EQ(RowText(p, 1), "CCD");
    EXPECT_EQ(RowText(p, 2), "EFF");
    EXPECT_EQ(AttrAt(p, 2, 0), 3);
    EXPECT_EQ(AttrAt(p, 1, 1), 5);
    EXPECT_EQ(AttrAt(p, 0, 2), 6);
    EXPECT_EQ(AttrAt(p, 2, 2), 7);
    EXPECT_FALSE(p.ice);
    EXPECT_FALSE(p.hasPalette);
    EXPECT_TRUE(p.font.empty());
}

// Only a part of each message is compared, so the wording around it may change. The 5000 bytes
// given to the iCE Draw reader are longer than the whole file in its own test below, so they are
// refused for their content and not for being short.
TEST(ArtFormats, BrokenHeadersAreRefusedWithAReason) {
    struct Case {
        ArtFormat format;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {ArtFormat::XBin,
         "XBIM\x1A"
         "0123456",
         "XBIN header"},
        {ArtFormat::XBin, std::string("XBIN\x1A", 5) + Bytes({0, 0, 1, 0, 16, 0}), "width of 0"},
        {ArtFormat::XBin, std::string("XBIN\x1A", 5) + Bytes({1, 0, 1, 0, 0, 2}), "0 lines high"},
        {ArtFormat::XBin, std::string("XBIN\x1A", 5) + Bytes({1, 0, 1, 0, 16, 1}) + "short",
         "palette cut short"},
        {ArtFormat::Adf, "\x01short", "Artworx"},
        {ArtFormat::IceDraw, std::string(5000, 'x'), "iCE Draw"},
        {ArtFormat::Tundra, "\x18TUNDRA23", "TUNDRA24"},
    };
    for (const Case& c : cases) {
        ArtPicture p;
        std::string error;
        EXPECT_FALSE(ReadArt(c.format, c.bytes, {}, p, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(ArtFormats, ArtworxPicksItsSixteenColoursFromTheEgaSixtyFour) {
    // One version byte, 64 palette entries of three bytes, a font of 256 glyphs by 16 lines, then
    // the cells. Only entry 20 has a colour, so finding it at palette[6] proves the reader picked
    // it by the EGA's numbering; taking the first sixteen entries would give black.
    std::string file = "\x01";
    for (int i = 0; i < 64; ++i) file += Bytes({i == 20 ? 42 : 0, i == 20 ? 21 : 0, 0});
    file += std::string(4096, '\0');
    file +=
        "Hi"
        "!\x4f";
    const ArtPicture p = Read(ArtFormat::Adf, file);
    EXPECT_EQ(p.columns, 80);
    EXPECT_EQ(RowText(p, 0), "H!");
    EXPECT_EQ(AttrAt(p, 1, 0), 0x4F);
    EXPECT_EQ(p.palette[6], 0xAA5500u);  // brown is the EGA's colour 20
    EXPECT_EQ(p.fontHeight, 16);
    EXPECT_TRUE(p.ice);
}

TEST(ArtFormats, IceDrawRunsThenItsFontAndPalette) {
    // The signature is in two literals because "\x041" would be read as one longer hex escape. The
    // four 16-bit numbers are corners, and the right one is inclusive, hence 3 for 4 columns. The
    // bottom one is 0 although two rows come out: the rows follow from the cells.
    std::string file =
        "\x04"
        "1.4" +
        Bytes({0, 0, 0, 0, 3, 0, 0, 0});  // x2 = 3: 4 columns
    file += "A\x1f";
    // The word 1 marks a run: a 16-bit count follows, then the cell to repeat. With A before it
    // and B after it that makes seven cells, so the run wraps after three and B ends up third in
    // row 1.
    file += Bytes({1, 0, 5, 0, 'z', 0x2e});  // a run of five
    file += "B\x03";
    file += std::string(4096, '\x0f');
    std::string palette(48, '\0');
    palette[3 * 15] = palette[3 * 15 + 1] = palette[3 * 15 + 2] = 63;
    file += palette;
    const ArtPicture p = Read(ArtFormat::IceDraw, file);
    EXPECT_EQ(p.columns, 4);
    ASSERT_EQ(p.rows, 2);
    EXPECT_EQ(RowText(p, 0), "Azzz");
    EXPECT_EQ(RowText(p, 1), "zzB");
    EXPECT_EQ(AttrAt(p, 1, 1), 0x2E);
    EXPECT_EQ(p.palette[15], 0xFFFFFFu);
    EXPECT_EQ(p.font.size(), 4096u);
    EXPECT_TRUE(p.ice);
}

TEST(ArtFormats, PcBoardCodes) {
    // The clear removes "gone" and goes back to the top left. A colour code takes exactly two hex
    // digits of either case, so the a, b and C behind them are text although they are hex digits
    // too. Columns count from 1, so position 5 leaves four blanks before x.
    const ArtPicture p = Read(ArtFormat::PcBoard, "gone@CLS@@X1Fab@X0cC\r\n@POS:5@x @USER@");
    ASSERT_EQ(p.rows, 2);
    EXPECT_EQ(RowText(p, 0), "abC");
    EXPECT_EQ(AttrAt(p, 0, 0), 0x1F);
    EXPECT_EQ(AttrAt(p, 2, 0), 0x0C);
    EXPECT_EQ(RowText(p, 1), "    x @USER@");  // a code it does not know is text
}

// Rows and columns in these codes count from 1, so row 2, column 3 is the cell at index 2 of row
// 1. Clearing the first line removes both the "a" and the run of dashes.
TEST(ArtFormats, AvatarCodes) {
    std::string file = Bytes({12}) + "a";                // clear: attribute 3
    file += Bytes({22, 1, 0x1E}) + Bytes({25, '-', 3});  // attribute, then a run of three
    file += Bytes({22, 8, 2, 3}) + "B";                  // to row 2, column 3
    file += Bytes({22, 25, 2, 'x', 'y', 2});             // the pattern "xy" twice
    file += Bytes({22, 8, 1, 1}) + Bytes({22, 7});       // home, then clear the line
    const ArtPicture p = Read(ArtFormat::Avatar, file);
    ASSERT_EQ(p.rows, 2);
    EXPECT_EQ(RowText(p, 0), "");
    EXPECT_EQ(AttrAt(p, 0, 0), 0x1E);  // cleared in the attribute then in force
    EXPECT_EQ(RowText(p, 1), "  Bxyxy");
    EXPECT_EQ(AttrAt(p, 2, 1), 0x1E);

    // The first file overwrites its "a" when it clears the line, so the attribute that code 12
    // sets needs a picture of its own.
    const ArtPicture cleared = Read(ArtFormat::Avatar, Bytes({12}) + "a");
    EXPECT_EQ(AttrAt(cleared, 0, 0), 3);
}

TEST(ArtFormats, TundraColoursAndMoves) {
    // Colours are four bytes, the first unused and then red, green and blue. Positions are 32-bit,
    // high byte first, and count from 0, unlike Avatar's.
    std::string file = "\x18TUNDRA24";
    file += Bytes({2, 'R', 0, 0xFF, 0x10, 0x20});         // foreground, then R
    file += Bytes({6, 'S', 0, 1, 2, 3, 0, 4, 5, 6});      // both, then S
    file += Bytes({1, 0, 0, 0, 2, 0, 0, 0, 78}) + "TUV";  // row 2, column 78: wraps
    const ArtPicture p = Read(ArtFormat::Tundra, file);
    ASSERT_EQ(p.rows, 4);
    EXPECT_EQ(RowText(p, 0), "RS");
    ASSERT_EQ(p.colours.size(), p.cells.size() / 2);
    EXPECT_EQ(p.colours[0].fore, 0xFF1020u);
    EXPECT_EQ(p.colours[0].back, 0x000000u);
    EXPECT_EQ(p.colours[1].fore, 0x010203u);
    EXPECT_EQ(p.colours[1].back, 0x040506u);
    // T and U fill columns 78 and 79 and V wraps to the next row. It carries no colour of its own,
    // so its background is still the one set with S.
    EXPECT_EQ(RowText(p, 2).substr(78), "TU");
    EXPECT_EQ(RowText(p, 3), "V");
    EXPECT_EQ(p.colours[3 * 80].back, 0x040506u);
}

// "\n\r" and "\r\r\n" each count as one line end, or blank rows would push the later ones down.
// The tab after d moves to column 8, the escape is kept as a character and leaves the attribute at
// 0x07, and 0x1A ends the text.
TEST(ArtFormats, PlainTextLineEndsTabsAndNoEscapes) {
    const std::string full(80, '=');
    const ArtPicture p =
        Read(ArtFormat::PlainText, "a\r\nb\n\rc\r\r\nd\te\n" + full + "\r\n\x1b[1mf\x1Ahidden");
    ASSERT_EQ(p.rows, 6);
    EXPECT_EQ(RowText(p, 0), "a");
    EXPECT_EQ(RowText(p, 1), "b");
    EXPECT_EQ(RowText(p, 2), "c");
    EXPECT_EQ(RowText(p, 3), "d       e");
    EXPECT_EQ(RowText(p, 4), full);  // a full line and its line end make one row
    EXPECT_EQ(RowText(p, 5), "\x1b[1mf");
    EXPECT_EQ(AttrAt(p, 0, 5), 0x07);
}

TEST(ArtFormats, AStreamStopsAtTheRowBoundAndSaysSo) {
    // Rows count up to the last one that holds a character, not by line ends, so line ends alone
    // give none.
    const ArtPicture p = Read(ArtFormat::PlainText, std::string(kMaxArtRows + 5, '\n') + "x");
    EXPECT_EQ(p.rows, 0);  // the one character falls beyond the bound
    EXPECT_TRUE(p.rowsDropped);
    ArtHints narrow;
    // At two columns the text wraps into kMaxArtRows + 5 rows without a single line end, so the
    // bound must hold for wrapping as well; the last five rows are dropped.
    narrow.width = 2;
    const ArtPicture tall =
        Read(ArtFormat::PlainText, std::string(2 * (kMaxArtRows + 5), 'x'), narrow);
    EXPECT_EQ(tall.rows, kMaxArtRows);
    EXPECT_TRUE(tall.rowsDropped);
}

}  // namespace
