// The fonts SAUCE names, from console-data, and the VGA's own glyphs.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/font_names.h"
#include "platform/render/render.h"
#include "platform/render/sauce_fonts.h"

namespace {

using namespace pc::render;
using pc::FontSource;
using pc::SauceFontSource;

// The font a SAUCE name asks for, as a host loads it; false when we have none.
bool LoadSauceFont(const char* name, Font& font, std::string& why) {
    const FontSource source = SauceFontSource(name);
    if (source.file.empty()) {
        why = "none";
        return false;
    }
    return LoadFontFile(pc::kConsoleFontFolder + source.file, source.height, source.vga437, font,
                        why);
}

TEST(SauceFonts, NamesToConsoleDataFonts) {
    const struct {
        const char* name;
        const char* file;  // "" when we have none
        int height;
    } cases[] = {
        {"", "default8x16.psf.gz", 16},
        {"IBM VGA", "default8x16.psf.gz", 16},
        {"ibm vga  ", "default8x16.psf.gz", 16},
        {"IBM VGA 437", "default8x16.psf.gz", 16},
        {"IBM VGA50", "cp865-8x8.psf.gz", 8},
        {"IBM EGA", "cp865-8x14.psf.gz", 14},
        {"IBM EGA43", "cp865-8x8.psf.gz", 8},
        {"IBM VGA 850", "cp850-8x16.psf.gz", 16},
        {"IBM EGA 857", "cp857-8x14.psf.gz", 14},
        {"IBM VGA50 865", "cp865-8x8.psf.gz", 8},
        {"IBM EGA43 850", "cp850-8x8.psf.gz", 8},
        {"IBM VGA 866", "cp866-8x16.psf.gz", 16},
        {"IBM VGA MIK", "Mik_8x16.psf.gz", 16},
        {"IBM EGA 866", "", 0},     // console-data has it at 16 lines only
        {"IBM VGA 737", "", 0},     // a page it ships 9 dots wide only
        {"IBM VGA25G", "", 0},      // 8 x 19, no such font
        {"IBM VGA 8500", "", 0},
        {"Amiga Topaz 2+", "", 0},
        {"C64 PETSCII unshifted", "", 0},
    };
    for (const auto& c : cases) {
        const FontSource source = SauceFontSource(c.name);
        EXPECT_EQ(source.file, c.file) << '"' << c.name << '"';
        if (*c.file != 0) {
            EXPECT_EQ(source.height, c.height) << c.name;
        }
    }
}

// A glyph's rows as loaded.
std::vector<std::uint8_t> Glyph(const Font& font, std::uint8_t code) {
    const auto* first = font.glyphs.data() + code * static_cast<std::size_t>(font.height);
    return {first, first + font.height};
}

TEST(SauceFonts, LoadedWithTheGlyphsOfCodePage437) {
    Font ega;
    std::string why;
    ASSERT_TRUE(LoadSauceFont("IBM EGA", ega, why)) << why;
    EXPECT_EQ(ega.height, 14);
    ASSERT_EQ(ega.glyphs.size(), 256u * 14);
    // The yen sign of 437, not the slashed O of the 865 file it comes from.
    EXPECT_EQ(Glyph(ega, 0x9D), (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x66, 0x66, 0x3C,
                                                           0x18, 0x7E, 0x18, 0x7E, 0x18, 0x18,
                                                           0x00, 0x00}));
    Font cp850;
    ASSERT_TRUE(LoadSauceFont("IBM VGA 850", cp850, why)) << why;
    // 850 keeps its own slashed O where 437 has the yen sign.
    EXPECT_NE(Glyph(cp850, 0x9D), Glyph(ega, 0x9D));
    EXPECT_EQ(cp850.height, 16);
}

TEST(SauceFonts, TheVgaNameGivesTheTallFontOfTheScreen) {
    Font vga;
    std::string why;
    ASSERT_TRUE(LoadSauceFont("IBM VGA", vga, why)) << why;
    Fonts fonts;
    ASSERT_TRUE(LoadFonts(fonts, why)) << why;
    EXPECT_TRUE(std::equal(vga.glyphs.begin(), vga.glyphs.end(), fonts.tall.begin()));
    Font wrong;
    EXPECT_FALSE(LoadFontFile(pc::kConsoleFontFolder + std::string("cp850-8x8.psf.gz"), 16, false,
                              wrong, why));
}

TEST(SauceFonts, TheTallFontDrawsTheVgasZeroHyphenAndAt) {
    Fonts fonts;
    std::string error;
    ASSERT_TRUE(LoadFonts(fonts, error)) << error;
    const auto rows = [&](char c) {
        const auto* first = fonts.tall.data() + static_cast<std::uint8_t>(c) * 16u;
        return std::vector<std::uint8_t>(first, first + 16);
    };
    // default8x16 has a slashed zero, a short hyphen and an @ a row higher.
    EXPECT_EQ(rows('0'), (std::vector<std::uint8_t>{0x00, 0x00, 0x38, 0x6C, 0xC6, 0xC6, 0xD6, 0xD6,
                                                    0xC6, 0xC6, 0x6C, 0x38, 0, 0, 0, 0}));
    EXPECT_EQ(rows('-')[7], 0xFE);
    EXPECT_EQ(rows('@')[2], 0x00);
    EXPECT_EQ(rows('@')[3], 0x7C);
    // The rest is default8x16's own.
    EXPECT_EQ(rows('A')[2], 0x10);
}

}  // namespace
