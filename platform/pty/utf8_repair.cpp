#include "platform/pty/utf8_repair.h"

namespace pc::pty {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

void RepairUtf8(Utf8Carry& c, std::string_view in, std::string& out) {
    out.reserve(out.size() + in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        // ASCII between sequences, most of any output, goes in one append.
        if (c.need == 0) {
            std::size_t end = i;
            while (end < in.size() && static_cast<std::uint8_t>(in[end]) < 0x80) ++end;
            out.append(in.substr(i, end - i));
            i = end;
            if (i == in.size()) break;
        }
        const char ch = in[i];
        const auto b = static_cast<std::uint8_t>(ch);
        if (c.need > 0) {
            if (b >= c.low && b <= c.high) {
                c.held[c.heldLength++] = ch;
                c.low = 0x80;
                c.high = 0xBF;
                if (--c.need == 0) {
                    out.append(c.held, static_cast<std::size_t>(c.heldLength));
                    c.heldLength = 0;
                }
                continue;
            }
            // The sequence so far is one replacement; this byte starts afresh.
            out += kReplacement;
            c.need = 0;
            c.heldLength = 0;
        }
        if (b < 0x80) {
            out += ch;
            continue;
        }
        // The lead bytes of Unicode's table of well-formed sequences, with the
        // narrower second-byte ranges that exclude overlong forms, surrogates
        // and code points past U+10FFFF.
        c.low = 0x80;
        c.high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            c.need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            c.need = 2;
            if (b == 0xE0) c.low = 0xA0;
            if (b == 0xED) c.high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            c.need = 3;
            if (b == 0xF0) c.low = 0x90;
            if (b == 0xF4) c.high = 0x8F;
        } else {
            out += kReplacement;
            continue;
        }
        c.held[0] = ch;
        c.heldLength = 1;
    }
}

}  // namespace pc::pty
