// A picture's own font, and the font its SAUCE record names, drawn by the window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ansi/full_ansi.h"
#include "app/state/appstate.h"
#include "platform/boot.h"
#include "platform/console.h"
#include "platform/font_names.h"
#include "platform/render/render.h"
#include "platform/render/sauce_fonts.h"
#include "platform/window/window_host.h"
#include "tests/sauce_fixture.h"

namespace {

pc::window::WindowHost* gWindow = nullptr;
pc::render::Image gShown;
bool gRead = false;

void ShowPicture() {
    App = AppState{};
    StartConsole();
    SetTextMode(3);
    StartFullDisplay("PIC.ANS");
    std::size_t done = 0;
    while (FullDisplayStep(kFullBlockBytes, 0, done)) {}
    EndFullDisplay();
    HideCursor();
    gRead = gWindow->ReadBack(gShown);
}

// The lines of the first cell with ink, one bit a dot of its 8.
std::vector<int> FirstCell(const std::string& art) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const auto dir = std::filesystem::temp_directory_path() / ("window_font_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "pic.ans", std::ios::binary) << art;
    LaunchOptions o;
    o.fullAnsi = true;
    Launch = o;
    pc::window::WindowHost host(pc::Aspect::Square);
    std::string error;
    std::vector<int> lines;
    EXPECT_TRUE(host.Open(error)) << error;
    gWindow = &host;
    gRead = false;
    pc::MachineOptions options;
    options.startDir = dir.string();
    pc::RunMachine(host, options, ShowPicture);
    EXPECT_TRUE(gRead);
    for (int y = 0; gRead && y < 16; ++y) {
        int bits = 0;
        for (int x = 0; x < 8; ++x) bits = bits << 1 | (gShown.At(x, y) != 0x000000);
        lines.push_back(bits);
    }
    Launch = LaunchOptions{};
    gWindow = nullptr;
    std::filesystem::remove_all(dir);
    return lines;
}

TEST(WindowFont, ThePicturesOwnFontAndTheOneSauceNames) {
    // An XBin (by its SAUCE record) whose font has 'A' as a bar on its line 3.
    std::string xbin = std::string("XBIN\x1a", 5) + std::string{80, 0, 1, 0, 16, 2};
    std::string font(256 * 16, '\0');
    font['A' * 16 + 3] = static_cast<char>(0xFF);
    xbin += font + std::string(80, '\0');
    xbin[11 + 256 * 16] = 'A';
    xbin[11 + 256 * 16 + 1] = 0x0F;
    std::string record = fixture::SauceRecordBytes("T", 0, 0, 80);
    record[94] = 6;
    record[95] = 0;
    std::vector<int> bar(16, 0);
    bar[3] = 0xFF;
    EXPECT_EQ(FirstCell(xbin + "\x1a" + record), bar);

    // cp850's 8 x 16 font draws 9Bh as a slashed o, where the screen's font has a cent sign.
    const std::string art = "\x9B";
    const std::vector<int> vga = FirstCell(art);
    const std::vector<int> cp850 = FirstCell(art + "\x1a" + fixture::SauceRecordBytes("T", 0, 0, 80, "IBM VGA 850"));
    ASSERT_EQ(cp850.size(), 16u);
    EXPECT_NE(cp850, vga);
    EXPECT_EQ(cp850[7], 0xDE);  // a line of the slashed o: ##.####.
    // A font of another height makes the cells as high as its glyphs: the
    // EGA's 14 lines, the next row's below them.
    const std::vector<int> ega = FirstCell(art + "\x1a" + fixture::SauceRecordBytes("T", 0, 0, 80, "IBM EGA 850"));
    const pc::FontSource source = pc::SauceFontSource("IBM EGA 850");
    pc::render::Font egaFont;
    std::string why;
    ASSERT_TRUE(pc::render::LoadFontFile(pc::kConsoleFontFolder + source.file, 14, source.vga437, egaFont, why)) << why;
    std::vector<int> glyph(16, 0);
    for (int y = 0; y < 14; ++y) glyph[static_cast<std::size_t>(y)] = egaFont.glyphs[0x9B * 14 + y];
    EXPECT_EQ(ega, glyph);
    EXPECT_NE(ega, cp850);
}

}  // namespace
