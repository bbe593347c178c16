#pragma once
// A child's output made well-formed UTF-8 before the terminal emulator sees
// it: libvterm 0.1.4 overflows a buffer of its own on a sequence broken by a
// control byte (34 ED 00 34), and output of any program must not be able to
// corrupt the viewer. Each broken sequence becomes U+FFFD, as the Unicode
// standard's "maximal subpart" practice replaces it; a sequence split
// between two reads is held back until its end arrives.
#include <cstdint>
#include <string>
#include <string_view>

namespace pc::pty {

struct Utf8Carry {
    char held[4] = {};
    int heldLength = 0;
    int need = 0;  // continuation bytes still to come
    std::uint8_t low = 0x80, high = 0xBF;  // the range the next one must be in
};

// Appends `in`, repaired, to `out`.
void RepairUtf8(Utf8Carry& carry, std::string_view in, std::string& out);

}  // namespace pc::pty
