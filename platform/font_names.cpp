/*
 * Turns a SAUCE font name into a console font file name with its cell height and screen lines. The
 * name is folded to upper case, its family prefix picks the height, and the rest picks the code
 * page. No file is opened here; a name without a match gives a default source whose file is empty.
 */
#include "platform/font_names.h"

#include <cctype>

namespace pc {
namespace {

std::string Upper(std::string_view text) {
    std::string upper(text);
    // toupper takes only unsigned char values or EOF, so a byte from 128 up must not reach it as a
    // negative char.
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

}  // namespace

FontSource SauceFontSource(std::string_view name) {
    std::string upper = Upper(name);
    if (upper.empty()) upper = "IBM VGA";
    // The longer names first: "IBM VGA50" is not "IBM VGA" and a code page of "50".
    struct Family {
        const char* prefix;
        int height;
        int screenLines;
    };
    constexpr Family kFamilies[] = {
        {"IBM VGA50", 8, 400}, {"IBM EGA43", 8, 350}, {"IBM VGA", 16, 400}, {"IBM EGA", 14, 350}};
    for (const Family& family : kFamilies) {
        const std::string_view prefix = family.prefix;
        if (upper.compare(0, prefix.size(), prefix) != 0) continue;
        std::string page = upper.substr(prefix.size());
        if (!page.empty() && page[0] != ' ') return {};  // "IBM VGA25G", another shape
        while (!page.empty() && page[0] == ' ') page.erase(0, 1);
        FontSource source;
        source.height = family.height;
        source.screenLines = family.screenLines;
        // Heights 14 and 8 name cp865 files, so vga437 has to tell the renderer to draw page 437's
        // glyphs over them.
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
            // The default source drops the family's values too: height is 16 again, even for an
            // 8-line family.
            if (!ships) return {};
            // "IBM VGA50 850" gives cp850-8x8.psf.gz; the MIK stem brings its own separator, so
            // "IBM VGA MIK" gives Mik_8x16.psf.gz.
            source.file = std::string(cp.stem) + (std::string_view(cp.stem).back() == '_' ? "" : "-") +
                          "8x" + std::to_string(family.height) + ".psf.gz";
            return source;
        }
        return {};
    }
    return {};
}

}  // namespace pc
