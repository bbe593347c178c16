#pragma once
// Fonts of any height from console-data's files, for the pictures whose
// SAUCE record names one (platform/font_names.h says which file).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/render.h"

namespace pc::render {

// 256 glyphs of any height, one byte a row, bit 7 the leftmost dot; a
// picture's own may have 512 (Screen.glyphCount).
struct Font {
    int height = 16;
    std::vector<std::uint8_t> glyphs;
};
// The screen drawn in that font.
void DrawIn(const Font& font, Screen& screen);

// A PSF font file of that cell height; vga437: a file that stands for code
// page 437 at that height gets our glyphs where its own page differs (or,
// at 16 lines, where default8x16 is not the VGA). False, with why.
bool LoadFontFile(const std::string& path, int height, bool vga437, Font& font,
                  std::string& why);

// The font a picture is drawn in: its own glyphs (256 or 512 of ownHeight lines),
// else the font file (path empty: none), read once a path; null for the
// screen's font: none given, a file that cannot be read, or a height that is
// not cellHeight when one is asked (0: any).
const Font* PictureFont(const std::vector<std::uint8_t>& own, int ownHeight,
                        const std::string& path, int height, bool vga437, int cellHeight);

// Glyphs of a font file that are not those of the VGA's code page 437 at
// that height, drawn as the VGA (and the EGA) drew them.
struct DrawnRows {
    std::uint8_t code;
    std::array<std::uint8_t, 16> rows;  // the first `height` of them
};
extern const std::array<DrawnRows, 3> kDrawnTallGlyphs;    // over default8x16
extern const std::array<DrawnRows, 3> kDrawnMiddleGlyphs;  // over cp865-8x14

}  // namespace pc::render
