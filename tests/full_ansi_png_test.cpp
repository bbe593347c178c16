// The PNG of a full-ANSI picture from the real binary: as wide as its SAUCE
// record, its cells as wide as the letter spacing asks, its own colours exact.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/render/render.h"
#include "tests/sauce_fixture.h"

namespace {

namespace fs = std::filesystem;
using fixture::SauceRecordBytes;

struct PngCase {
    std::string name;
    std::string art;
    std::string options;
    int width, height;
    int x, y;  // a pixel to look at
    pc::render::Rgb colour;
};

TEST(FullAnsiPng, ThePictureAsItsRecordAndColoursAsk) {
    const fs::path dir = fs::temp_directory_path() / ("full_png_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string e = "\x1b[";
    std::string screen;  // 25 rows of one character
    for (int row = 0; row < 25; ++row) screen += "x\r\n";
    const PngCase cases[] = {
        {"wide", std::string(150, 'A') + '\x1a' + SauceRecordBytes("W", 0, 0, 160), "", 1440, 16,
         1439, 0, 0x000000},
        {"eight", e + "44m" + std::string(80, ' ') + '\x1a' +
                      SauceRecordBytes("E", 0, fixture::kSauceEightDots, 80),
         "", 640, 16, 639, 15, 0x0000AA},
        {"nine", e + "44m" + std::string(80, ' ') + '\x1a' +
                     SauceRecordBytes("N", 0, fixture::kSauceNineDots, 80),
         "", 720, 16, 719, 15, 0x0000AA},
        {"stretched", screen, "--aspect", 720, 540, 0, 539, 0x000000},
        // The 4:3 of the screen each was made for: 640 x 400 and 720 x 350 dots.
        {"stretched8", screen + '\x1a' + SauceRecordBytes("S", 0, fixture::kSauceEightDots, 80),
         "--aspect", 640, 480, 0, 479, 0x000000},
        {"stretchedega", screen + '\x1a' + SauceRecordBytes("S", 0, 0, 80, "IBM EGA"), "--aspect",
         720, 540, 0, 539, 0x000000},
        // A font of 8 lines fills those screens with 50 rows and 43.
        {"stretchedvga50", screen + screen + '\x1a' + SauceRecordBytes("S", 0, 0, 80, "IBM VGA50"),
         "--aspect", 720, 540, 0, 539, 0x000000},
        {"stretchedega43", screen + screen.substr(0, 18 * 3) + '\x1a' + SauceRecordBytes("S", 0, 0, 80, "IBM EGA43"),
         "--aspect", 720, 540, 0, 539, 0x000000},
        {"rgb", e + "48;2;1;2;3mX", "", 720, 16, 0, 0, 0x010203},
        {"table", e + "48;5;201m ", "", 720, 16, 4, 8, 0xFF00FF},
        {"pablo", e + "0;250;128;7t ", "", 720, 16, 4, 8, 0xFA8007},
        {"palette", "\x1b]4;4;#123456\x07" + e + "44m ", "", 720, 16, 4, 8, 0x123456},
        {"ice", e + "5;41m " + '\x1a' + SauceRecordBytes("I", 0, fixture::kSauceIce, 80), "", 720,
         16, 4, 8, 0xFF5555},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir / (c.name + ".ans"), std::ios::binary) << c.art;
        const std::string command = "cd '" + dir.string() + "' && " + ANSIVIEW_BINARY + " " +
                                    c.options + " --png " + c.name + ".png " + c.name +
                                    ".ans </dev/null >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        pc::render::Image png;
        ASSERT_TRUE(pc::render::ReadPng((dir / (c.name + ".png")).string(), png));
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        if (png.width == c.width && png.height == c.height) {
            EXPECT_EQ(png.At(c.x, c.y), c.colour);
        }
    }
    fs::remove_all(dir);
}

// More than the million lines libpng allows unless told: the picture whole.
TEST(FullAnsiPng, APictureOfMoreThanAMillionLines) {
    const fs::path dir = fs::temp_directory_path() / ("full_png_tall_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    constexpr int kRows = 1'000'000 / 16 + 1;
    std::string art;
    for (int row = 1; row < kRows; ++row) art += "\r\n";
    art += "\x1b[44m ";
    std::ofstream(dir / "tall.ans", std::ios::binary) << art;
    const std::string command = "cd '" + dir.string() + "' && " + ANSIVIEW_BINARY +
                                " --png tall.png tall.ans </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Read back by its header: the whole picture would be 2.9 GB of pixels.
    std::ifstream in(dir / "tall.png", std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const std::uint32_t height = std::uint32_t{header[20]} << 24 | std::uint32_t{header[21]} << 16 |
                                 std::uint32_t{header[22]} << 8 | header[23];
    EXPECT_EQ(height, static_cast<std::uint32_t>(kRows * 16));
    fs::remove_all(dir);
}

}  // namespace
