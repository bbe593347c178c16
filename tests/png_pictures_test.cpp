// The real binary's --png over pictures that reach its bounds and formats:
// a picture taller than the canvas keeps, an XBin of two character maps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/render/render.h"
#include "tests/harness/shell.h"
#include "tests/sauce_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path dir = fs::temp_directory_path() / ("png_pictures_" + std::to_string(::getpid()));
    Folder() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Folder() { fs::remove_all(dir); }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
};

const std::string E = "\x1b[";

// A full block in a 24-bit colour of its own.
std::string Block(pc::render::Rgb colour) {
    return E + "38;2;" + std::to_string(colour >> 16) + ";" + std::to_string(colour >> 8 & 0xFF) +
           ";" + std::to_string(colour & 0xFF) + "m\xDB";
}

// One column, so the PNG is 9 dots wide: 131,070 rows, of which the canvas
// keeps the last 100,000. Each block fills its row and the next goes below.
TEST(PngPictures, ATallerPictureThanIsKeptSaysSoAndDrawsItsLastRows) {
    const Folder folder;
    constexpr int kRows = 131'070, kKept = 100'000, kGone = kRows - kKept;
    std::string art = Block(0xFFFFFF);  // row 0, which goes
    art += E + std::to_string(kGone - 2 + 1) + "H";
    for (int k = 0; k < 10; ++k) art += Block(0x100000u * static_cast<unsigned>(k + 1) + 0x33);
    art += E + "65535H" + E + "65535B" + Block(0x0000FF);
    folder.Write("tall.ans", art + '\x1a' + fixture::SauceRecordBytes("T", 0, 0, 1));
    const harness::Ran run =
        harness::ShellIn(folder.dir, std::string(ANSIVIEW_BINARY) + " --png tall.png tall.ans");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "ansiview: " + (folder.dir / "tall.png").string() + ": only the last " +
                              std::to_string(kKept) + " rows are drawn, " + std::to_string(kGone) +
                              " above them are not kept\n");
    pc::render::Image png;
    ASSERT_TRUE(pc::render::ReadPng((folder.dir / "tall.png").string(), png));
    EXPECT_EQ(png.width, 9);
    ASSERT_EQ(png.height, kKept * 16);
    // The first row kept is the third block of the ten, the last the blue one.
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(png.At(4, 16 * row + 8), 0x100000u * static_cast<unsigned>(row + 3) + 0x33)
            << "row " << row;
    EXPECT_EQ(png.At(4, png.height - 8), 0x0000FFu);
}

// An XBin of 512 glyphs: the second 256 where attribute bit 3 is set, the
// foreground in the 8 colours bit 3 leaves. Its 'A' is the left half of the
// cell in the first map, the right half in the second.
TEST(PngPictures, AnXBinOfFiveHundredTwelveGlyphsDrawsBothMaps) {
    const Folder folder;
    const struct {
        std::uint8_t attr;
        bool secondMap;
        pc::render::Rgb fore, back;
    } cells[] = {
        {0x07, false, 0xAAAAAA, 0x000000},
        {0x0F, true, 0xAAAAAA, 0x000000},
        {0x1C, true, 0xAA0000, 0x0000AA},
        {0x14, false, 0xAA0000, 0x0000AA},
    };
    std::string font(512 * 16, '\0');
    for (int y = 0; y < 16; ++y) {
        font['A' * 16 + y] = '\xF0';
        font[(256 + 'A') * 16 + y] = '\x0F';
    }
    constexpr char kFontAnd512 = 2 | 16;
    std::string xbin = std::string("XBIN\x1A", 5) + std::string{4, 0, 1, 0, 16, kFontAnd512} + font;
    for (const auto& cell : cells) xbin += std::string{'A', static_cast<char>(cell.attr)};
    folder.Write("maps.xb", xbin);
    const harness::Ran run =
        harness::ShellIn(folder.dir, std::string(ANSIVIEW_BINARY) + " --png maps.png maps.xb");
    ASSERT_EQ(run.status, 0) << run.output;
    pc::render::Image png;
    ASSERT_TRUE(pc::render::ReadPng((folder.dir / "maps.png").string(), png));
    ASSERT_EQ(png.width, 4 * 9);
    ASSERT_EQ(png.height, 16);
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        const auto& cell = cells[c];
        const pc::render::Rgb left = cell.secondMap ? cell.back : cell.fore;
        const pc::render::Rgb right = cell.secondMap ? cell.fore : cell.back;
        EXPECT_EQ(png.At(9 * c + 1, 8), left);
        EXPECT_EQ(png.At(9 * c + 6, 8), right);
    }
}

}  // namespace
