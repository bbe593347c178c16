/*
 * Feeds byte strings to RepairUtf8 and compares what it appends to the output. One test repairs
 * each string of a table in a single call; the other cuts one string at every position and passes
 * both halves through the same carry, which must give the same bytes as the uncut string.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/pty/utf8_repair.h"

namespace {

// U+FFFD, the replacement character, in its three UTF-8 bytes.
const std::string kBad = "\xEF\xBF\xBD";

std::string Repaired(const std::string& in) {
    pc::pty::Utf8Carry carry;
    std::string out;
    pc::pty::RepairUtf8(carry, in, out);
    return out;
}

TEST(Utf8Repair, BrokenSequencesBecomeReplacementCharacters) {
    struct Case {
        const char* what;
        std::string in, out;
    };
    // Strings holding a zero byte need an explicit length, or they would end there. C0 80 E0 80 80
    // gives five replacements, one a byte, while the cut-off E2 96 gives one.
    const Case cases[] = {
        {"libvterm's overflow: a sequence broken by a C0 byte", std::string("4\xED\x00" "4", 4),
         "4" + kBad + std::string("\x00" "4", 2)},
        {"well-formed of every length", "a\xC3\xA9\xE2\x96\x88\xF0\x9F\x98\x80",
         "a\xC3\xA9\xE2\x96\x88\xF0\x9F\x98\x80"},
        {"a lone continuation byte", "a\x80z", "a" + kBad + "z"},
        {"overlong forms", "\xC0\x80\xE0\x80\x80", kBad + kBad + kBad + kBad + kBad},
        {"a surrogate", "\xED\xA0\x80", kBad + kBad + kBad},
        {"past U+10FFFF", "\xF4\x90\x80\x80\xF5", kBad + kBad + kBad + kBad + kBad},
        {"a truncated sequence is one replacement", "\xE2\x96z\xF0\x9F\x98\x1B[m",
         kBad + "z" + kBad + "\x1B[m"},
        {"a lead byte breaks the one before", "\xE2\xC3\xA9", kBad + "\xC3\xA9"},
    };
    for (const Case& c : cases) EXPECT_EQ(Repaired(c.in), c.out) << c.what;
}

// A sequence split between two reads arrives whole, and only once.
TEST(Utf8Repair, ASequenceSplitBetweenReadsIsHeldUntilItsEnd) {
    const std::string text("\xC3\xA9\xE2\x96\x88\xF0\x9F\x98\x80\xED\x00\x80z", 13);
    const std::string whole = Repaired(text);
    // Cuts at 0 and 13 leave one half empty; a cut at 1 leaves C3 waiting in the carry for A9.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        pc::pty::Utf8Carry carry;
        std::string out;
        pc::pty::RepairUtf8(carry, text.substr(0, cut), out);
        const std::size_t first = out.size();
        pc::pty::RepairUtf8(carry, text.substr(cut), out);
        EXPECT_EQ(out, whole) << "cut at " << cut << " after " << first << " bytes";
    }
}

}  // namespace
