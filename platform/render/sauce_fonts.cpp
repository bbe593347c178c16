#include "platform/render/sauce_fonts.h"

#include <zlib.h>

#include <cctype>
#include <cstring>

#include "platform/render/render.h"

namespace pc::render {
namespace {

constexpr const char* kFontFolder = "/usr/share/consolefonts/";

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    while (!upper.empty() && upper.back() == ' ') upper.pop_back();
    return upper;
}

// The console-data stem of a code page's fonts, and the heights it ships.
struct CodePage {
    const char* page;
    const char* stem;
    bool heights16, heights14, heights8;
};
constexpr CodePage kCodePages[] = {
    {"850", "cp850", true, true, true}, {"857", "cp857", true, true, true},
    {"865", "cp865", true, true, true}, {"866", "cp866", true, false, false},
    {"MIK", "Mik_", true, false, false},
};

// A version 1 PSF of 256 glyphs or more (the first 256 are the code page's).
bool ReadPsfFont(const std::string& path, Font& font, std::string& why) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (f == nullptr) {
        why = "cannot read " + path;
        return false;
    }
    std::uint8_t header[4];
    bool ok = gzread(f, header, 4) == 4 && header[0] == 0x36 && header[1] == 0x04 &&
              header[3] >= 1 && header[3] <= 32;
    if (ok) {
        font.height = header[3];
        font.glyphs.assign(256u * static_cast<unsigned>(font.height), 0);
        ok = gzread(f, font.glyphs.data(), static_cast<unsigned>(font.glyphs.size())) ==
             static_cast<int>(font.glyphs.size());
    }
    gzclose(f);
    if (!ok) why = path + " is not a PSF font";
    return ok;
}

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

FontSource SauceFontSource(std::string_view name) {
    std::string upper = Upper(name);
    if (upper.empty()) upper = "IBM VGA";
    // The longer names first: "IBM VGA50" is not "IBM VGA" and a code page of "50".
    struct Family {
        const char* prefix;
        int height;
    };
    constexpr Family kFamilies[] = {
        {"IBM VGA50", 8}, {"IBM EGA43", 8}, {"IBM VGA", 16}, {"IBM EGA", 14}};
    for (const Family& family : kFamilies) {
        const std::string_view prefix = family.prefix;
        if (upper.compare(0, prefix.size(), prefix) != 0) continue;
        std::string page = upper.substr(prefix.size());
        if (!page.empty() && page[0] != ' ') return {};  // "IBM VGA25G", another shape
        while (!page.empty() && page[0] == ' ') page.erase(0, 1);
        FontSource source;
        source.height = family.height;
        if (page.empty() || page == "437") {
            source.vga437 = true;
            source.file = family.height == 16  ? "default8x16.psf.gz"
                          : family.height == 14 ? "cp865-8x14.psf.gz"
                                                : "cp865-8x8.psf.gz";
            return source;
        }
        for (const CodePage& cp : kCodePages) {
            if (page != cp.page) continue;
            const bool ships = family.height == 16   ? cp.heights16
                               : family.height == 14 ? cp.heights14
                                                     : cp.heights8;
            if (!ships) return {};
            source.file = std::string(cp.stem) + (std::string_view(cp.stem).back() == '_' ? "" : "-") +
                          "8x" + std::to_string(family.height) + ".psf.gz";
            return source;
        }
        return {};
    }
    return {};
}

bool LoadSauceFont(std::string_view name, Font& font, std::string& why) {
    const FontSource source = SauceFontSource(name);
    const auto vga = [&] {
        std::string ignored;
        if (ReadPsfFont(std::string(kFontFolder) + "default8x16.psf.gz", font, ignored))
            Draw(font, kDrawnTallGlyphs);
    };
    if (source.file.empty()) {
        why = "no font " + std::string(name) + " here: drawn in IBM VGA";
        vga();
        return false;
    }
    if (!ReadPsfFont(kFontFolder + source.file, font, why)) {
        why += ": drawn in IBM VGA";
        vga();
        return false;
    }
    if (source.vga437 && source.height == 16) Draw(font, kDrawnTallGlyphs);
    if (source.vga437 && source.height == 14) Draw(font, kDrawnMiddleGlyphs);
    if (source.vga437 && source.height == 8)
        for (const DrawnGlyph& g : kDrawnSmallGlyphs)
            std::memcpy(&font.glyphs[g.code * 8u], g.rows.data(), 8);
    return true;
}

}  // namespace pc::render
