#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "platform/render/render.h"
#include "platform/render/sauce_fonts.h"

namespace pc::render {
namespace {

constexpr const char* kTallFont = "/usr/share/consolefonts/default8x16.psf.gz";
// Checked glyph by glyph against default8x16: the same design at 8 x 8 in
// all but the three code points below, where code page 865 has others.
constexpr const char* kSmallFont = "/usr/share/consolefonts/cp865-8x8.psf.gz";

// A version 1 PSF of 256 glyphs (or more: the first 256 are CP437's).
bool ReadPsf(const char* path, int height, std::uint8_t* glyphs, std::string& error) {
    gzFile f = gzopen(path, "rb");
    if (f == nullptr) {
        error = std::string("cannot read ") + path + ": " + std::strerror(errno);
        return false;
    }
    std::uint8_t header[4];
    const unsigned size = 256u * static_cast<unsigned>(height);
    const bool ok = gzread(f, header, 4) == 4 && header[0] == 0x36 && header[1] == 0x04 &&
                    header[3] == height && gzread(f, glyphs, size) == static_cast<int>(size);
    gzclose(f);
    if (!ok) error = std::string(path) + " is not a PSF font of 8 x " + std::to_string(height);
    return ok;
}

}  // namespace

const std::array<DrawnGlyph, 3> kDrawnSmallGlyphs{{
    // cent sign
    {0x9B, {0x18, 0x18, 0x7E, 0xC0, 0xC0, 0x7E, 0x18, 0x18}},
    // yen sign
    {0x9D, {0xC3, 0x66, 0x3C, 0x7E, 0x18, 0x7E, 0x18, 0x18}},
    // right-pointing double angle quotation mark, the mirror of 0xAE
    {0xAF, {0x00, 0xCC, 0x66, 0x33, 0x66, 0xCC, 0x00, 0x00}},
}};

bool LoadFonts(Fonts& fonts, std::string& error) {
    if (!ReadPsf(kTallFont, 16, fonts.tall.data(), error) ||
        !ReadPsf(kSmallFont, 8, fonts.small.data(), error))
        return false;
    for (const DrawnGlyph& g : kDrawnSmallGlyphs)
        std::memcpy(&fonts.small[g.code * 8u], g.rows.data(), 8);
    for (const DrawnRows& g : kDrawnTallGlyphs)
        std::memcpy(&fonts.tall[g.code * 16u], g.rows.data(), 16);
    return true;
}

}  // namespace pc::render
