#pragma once
// The fonts a SAUCE record names (TInfoS: "IBM VGA", "IBM EGA43 850", ...)
// as console-data's fonts of that code page and cell height. A name we have
// no font for is drawn in the VGA font, and the reader is told so.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc::render {

// 256 glyphs of any height, one byte a row, bit 7 the leftmost dot.
struct Font {
    int height = 16;
    std::vector<std::uint8_t> glyphs;
};

// Where a font comes from: a console-data file, and the glyphs of code page
// 437 we draw over a font of another page that stands in for it.
struct FontSource {
    std::string file;  // under /usr/share/consolefonts; empty: none we have
    int height = 16;
    bool vga437 = false;  // 437 at this height: our own glyphs go over the file's
};

// The source for a SAUCE font name; an empty name is the VGA font. A name
// we have no font for gives an empty file.
FontSource SauceFontSource(std::string_view name);

// The font a SAUCE record asks for. False, with the VGA font in font and the
// reason in why, when we have none of that name.
bool LoadSauceFont(std::string_view name, Font& font, std::string& why);

// Glyphs of a font file that are not those of the VGA's code page 437 at
// that height, drawn as the VGA (and the EGA) drew them.
struct DrawnRows {
    std::uint8_t code;
    std::array<std::uint8_t, 16> rows;  // the first `height` of them
};
extern const std::array<DrawnRows, 3> kDrawnTallGlyphs;    // over default8x16
extern const std::array<DrawnRows, 3> kDrawnMiddleGlyphs;  // over cp865-8x14

}  // namespace pc::render
