/*
 * Turns a console font file, or glyph bytes that came with a picture, into a Font that a Screen
 * can point at. PictureFont prefers the picture's own bytes and otherwise goes through
 * LoadFontFile, which reads the file, checks its height and, when asked, lays the drawn glyphs
 * over the ones read. The results live in statics inside PictureFont, and DrawIn lends them to the
 * screen without copying.
 */
#include "platform/render/sauce_fonts.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "platform/render/render.h"

namespace pc::render {
namespace {

// A version 1 PSF of 256 glyphs or more (the first 256 are the code page's).
bool ReadPsfFont(const std::string& path, Font& font, std::string& why) {
    // gzopen passes an uncompressed file through as it is, so packed and plain fonts both read
    // here.
    gzFile f = gzopen(path.c_str(), "rb");
    if (f == nullptr) {
        why = "cannot read " + path;
        return false;
    }
    // Two magic bytes, a mode byte that is not looked at, then the bytes a glyph takes, which at 8
    // dots across is its height.
    std::uint8_t header[4];
    bool ok = gzread(f, header, 4) == 4 && header[0] == 0x36 && header[1] == 0x04 &&
              header[3] >= 1 && header[3] <= 32;
    if (ok) {
        font.height = header[3];
        font.glyphs.assign(256u * static_cast<unsigned>(font.height), 0);
        // A truncated file reads short and fails; of a 512-glyph file only the first half is read.
        ok = gzread(f, font.glyphs.data(), static_cast<unsigned>(font.glyphs.size())) ==
             static_cast<int>(font.glyphs.size());
    }
    gzclose(f);
    if (!ok) why = path + " is not a PSF font";
    return ok;
}

// Copies the first font.height of each glyph's 16 rows, so the height must not pass 16. Rows the
// tables leave out are zero, hence blank.
void Draw(Font& font, const std::array<DrawnRows, 3>& glyphs) {
    for (const DrawnRows& g : glyphs)
        std::memcpy(&font.glyphs[g.code * static_cast<std::size_t>(font.height)], g.rows.data(),
                    static_cast<std::size_t>(font.height));
}

}  // namespace

// The VGA's 8 x 16 glyphs where default8x16 draws its own: the zero with a
// dot in it, the longer hyphen, the at sign a row lower.
const std::array<DrawnRows, 3> kDrawnTallGlyphs{{
    {'0', {0x00, 0x00, 0x38, 0x6C, 0xC6, 0xC6, 0xD6, 0xD6, 0xC6, 0xC6, 0x6C, 0x38}},
    {'-', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE}},
    {'@', {0x00, 0x00, 0x00, 0x7C, 0xC6, 0xC6, 0xDE, 0xDE, 0xDE, 0xDC, 0xC0, 0x7C}},
}};

// Code page 437's 8 x 14 glyphs where 865 has others: the cent and yen
// signs as cp850-8x14 draws them (at BD and BE there), and the right
// double angle quotation mark, the mirror of AE.
const std::array<DrawnRows, 3> kDrawnMiddleGlyphs{{
    {0x9B, {0x00, 0x00, 0x18, 0x18, 0x7C, 0xC6, 0xC0, 0xC0, 0xC6, 0x7C, 0x18, 0x18}},
    {0x9D, {0x00, 0x00, 0x00, 0x66, 0x66, 0x3C, 0x18, 0x7E, 0x18, 0x7E, 0x18, 0x18}},
    {0xAF, {0x00, 0x00, 0x00, 0x00, 0x00, 0xD8, 0x6C, 0x36, 0x6C, 0xD8}},
}};

bool LoadFontFile(const std::string& path, int height, bool vga437, Font& font,
                  std::string& why) {
    if (!ReadPsfFont(path, font, why)) return false;
    if (font.height != height) {
        why = path + " is not a font of " + std::to_string(height) + " lines";
        return false;
    }
    if (vga437 && height == 16) Draw(font, kDrawnTallGlyphs);
    if (vga437 && height == 14) Draw(font, kDrawnMiddleGlyphs);
    if (vga437 && height == 8)
        for (const DrawnGlyph& g : kDrawnSmallGlyphs)
            std::memcpy(&font.glyphs[g.code * 8u], g.rows.data(), 8);
    return true;
}

void DrawIn(const Font& font, Screen& screen) {
    // The screen borrows this memory: the font must outlive its use there, with its glyphs vector
    // untouched.
    screen.glyphs = font.glyphs.data();
    screen.glyphHeight = font.height;
    screen.glyphCount =
        font.glyphs.size() >= 512u * static_cast<std::size_t>(font.height) ? 512 : 256;
}

const Font* PictureFont(const std::vector<std::uint8_t>& own, int ownHeight,
                        const std::string& path, int height, bool vga437, int cellHeight) {
    static Font ownFont;
    static std::map<std::string, std::optional<Font>> files;
    if (!own.empty()) {
        const std::size_t glyph = static_cast<std::size_t>(std::max(0, ownHeight));
        // At 16 lines, 8192 bytes or more make 512 glyphs; 5000 bytes make 256, of which 4096
        // bytes are used and the rest ignored.
        const std::size_t bytes = (own.size() >= 512 * glyph ? 512 : 256) * glyph;
        if (ownHeight <= 0 || own.size() < bytes || (cellHeight != 0 && ownHeight != cellHeight))
            return nullptr;
        // The same glyphs again leave the buffer alone, so a screen already pointing into it stays
        // valid; different ones replace what earlier callers were given.
        if (ownFont.height != ownHeight || ownFont.glyphs.size() != bytes ||
            !std::equal(ownFont.glyphs.begin(), ownFont.glyphs.end(), own.begin()))
            ownFont = Font{ownHeight, {own.begin(), own.begin() + static_cast<std::ptrdiff_t>(bytes)}};
        return &ownFont;
    }
    if (path.empty() || (cellHeight != 0 && height != cellHeight)) return nullptr;
    auto found = files.find(path);
    if (found == files.end()) {
        Font font;
        std::string why;
        const bool loaded = LoadFontFile(path, height, vga437, font, why);
        // A failure is kept as nullopt, so a bad path is not tried again. Map nodes do not move,
        // so returned pointers survive later insertions.
        found = files.emplace(path, loaded ? std::optional(font) : std::nullopt).first;
    }
    return found->second ? &*found->second : nullptr;
}

}  // namespace pc::render
