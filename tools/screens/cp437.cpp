/*
 * Converts between Unicode code points and PC character bytes through the platform's glyph table.
 * The reverse map is built from that table once, on the first lookup, using DecodeUtf8.
 */
#include "tools/screens/cp437.h"

#include <map>

#include "platform/glyphs/cp437.h"

std::optional<std::uint8_t> Cp437FromUnicode(char32_t code) {
    static const std::map<char32_t, std::uint8_t> reverse = [] {
        std::map<char32_t, std::uint8_t> m;
        // Counting down lets a lower code overwrite a higher one that draws the same; the bounds
        // keep 0 and 255 out.
        for (int i = 254; i >= 1; --i) {
            const auto decoded = DecodeUtf8(pc::term::kCp437[i]);
            if (decoded && decoded->size() == 1) m[(*decoded)[0]] = static_cast<std::uint8_t>(i);
        }
        return m;
    }();
    const auto found = reverse.find(code);
    if (found == reverse.end()) return std::nullopt;
    return found->second;
}

std::string Utf8FromCp437(std::uint8_t ch) { return std::string(pc::term::kCp437[ch]); }

std::optional<std::u32string> DecodeUtf8(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + extra >= text.size() + (extra == 0 ? 1 : 0)) return std::nullopt;
        // The mask keeps the lead byte's payload: for E2 94 80 extra is 2, so 0x0F leaves 2, and
        // the two continuation bytes build 0x2500.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (cont & 0x3F);
        }
        out += c;
        i += extra + 1;
    }
    return out;
}
