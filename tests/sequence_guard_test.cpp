/*
 * Checks that GuardSequences turns terminal output into what libvterm can take, and that the
 * result does not depend on how the bytes are cut into reads. One test pairs inputs with exact
 * outputs, one cuts a single input at each position, and one sends random mixtures through
 * RepairUtf8 and then the guard. The guard object carries the state from read to read, so a stream
 * keeps one guard to its end and a new stream starts with a new one.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/pty/sequence_guard.h"
#include "platform/pty/utf8_repair.h"

namespace {

std::string Guarded(const std::string& bytes) {
    pc::pty::SequenceGuard guard;
    std::string out;
    pc::pty::GuardSequences(guard, bytes, out);
    return out;
}

// Fifteen separators are the most that pass in one sequence: where they count, k40 comes out as
// k15, and where they are plain text it comes out whole.
const std::string k15(15, ';'), k40(40, ';');

// A literal with its NUL bytes.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
    // N counts the NUL that ends the literal, so N - 1 leaves that one out; the explicit length
    // keeps the NUL bytes inside.
    return std::string(literal, N - 1);
}

std::string Times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(SequenceGuard, WhatLibvtermCannotTakeIsLeftOut) {
    struct Case {
        const char* what;
        std::string in, out;
    };
    // A separator left out starts no new argument: after k15, ";12;345678m" loses both separators,
    // 12 and 345 make up the five digits, and 678 is dropped. For REP the final b becomes CAN,
    // which cancels the sequence already passed on, and the character follows as often as asked: 3
    // gives three copies, 999 gives 256.
    const Case cases[] = {
        {"what libvterm holds stays", "\x1b[1;31;44m\x1b[?1049h\x1b[38:2::1:2:3m",
         "\x1b[1;31;44m\x1b[?1049h\x1b[38:2::1:2:3m"},
        {"separators past the 15th", "\x1b[" + k40 + "m", "\x1b[" + k15 + "m"},
        {"colons count as separators", "\x1b[" + std::string(20, ':') + "5m",
         "\x1b[" + std::string(15, ':') + "5m"},
        {"digits past the fifth", "\x1b[1234567;99999999H", "\x1b[12345;99999H"},
        {"text after the sequence is text", "\x1b[1m" + k40 + "1234567", "\x1b[1m" + k40 + "1234567"},
        {"a control inside keeps the count", "\x1b[" + k15 + "\r;;m", "\x1b[" + k15 + "\rm"},
        {"ESC starts afresh", "\x1b[" + k15 + "\x1b[" + k15 + "m", "\x1b[" + k15 + "\x1b[" + k15 + "m"},
        {"CAN ends it", "\x1b[" + k15 + "\x18" + k15, "\x1b[" + k15 + "\x18" + k15},
        {"a leader only comes first", "\x1b[1?" + k40, "\x1b[1?" + k40},
        {"intermediates end the arguments", "\x1b[1 " + k40, "\x1b[1 " + k40},
        {"'[' after an escape's intermediate", "\x1b([" + k40 + "m", "\x1b([" + k15 + "m"},
        {"in a string, ESC [ is a CSI too", "\x1b]0;t\x1b[" + k40 + "m", "\x1b]0;t\x1b[" + k15 + "m"},
        {"a separator left out does not end the digits", "\x1b[" + k15 + ";12;345678m",
         "\x1b[" + k15 + "12345m"},
        {"C1 characters", "a\xc2\x94" "b\xc2\x80\xc2\x9f\xc2\xa0", "ab\xc2\xa0"},
        {"requests libvterm answers", "\x1bP$qm\x1b\\\x1bP$q q\x07\x1bP$q\"q\x1b\\",
         "\x1bP$qm\x1b\\\x1bP$q q\x07\x1bP$q\"q\x1b\\"},
        {"a request it does not know", "\x1bP$qx\x1b\\\x1bP$q\x1b\\z", "\x1bP\x1b\\\x1bP\x1b\\z"},
        {"a long request, and a second $q in it", "\x1bP$qmmmmm$qx\x07z", "\x1bP\x07z"},
        {"a control inside a request", "\x1bP$q\rm\x1b\\", "\x1bP\r$qm\x1b\\"},
        {"an OSC is not held", "\x1b]0;title\x07", "\x1b]0;title\x07"},
        {"CAN ends a request", "\x1bP$qm\x18m", "\x1bP\x18m"},
        {"an ESC in a request answered goes into it unless ST follows",
         Bytes("\x1bP$qr\x1b\x00\\\x1bP$qr\x1b\\"), Bytes("\x1bP\x1b\x00\\\x1bP$qr\x1b\\")},
        {"BEL after an ESC in a string is a bell", "\x1bP$qx\x1b\x07$qm\x07", "\x1bP\x1b\x07$qm\x07"},
        {"REP written out, at most 256 times", "a\xe3\x81\x82\x1b[3b\x1b[999b",
         "a\xe3\x81\x82\x1b[3\x18\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\x1b[999\x18" + Times("\xe3\x81\x82", 256)},
        {"REP repeats the last printable character, past DEL and controls",
         "ab\x7f\r\x1b[2b\xe3\x81\x82\n\x1b[b", "ab\x7f\r\x1b[2\x18" "bb\xe3\x81\x82\n\x1b[\x18\xe3\x81\x82"},
        {"REP of nothing, and not REP", "\x1b[b\x1b[?2bx\x1b]0;ab\x07\x1b[b",
         "\x1b[\x18\x1b[?2bx\x1b]0;ab\x07\x1b[\x18x"},
        {"other DCS strings", "\x1bPq#0;2;0;0;0\x1b\\\x1bP$x\x1b\\\x1bPP$qx\x1b\\", "\x1bP\x1b\\\x1bP\x1b\\\x1bP\x1b\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(Guarded(c.in), c.out) << c.what;
}

TEST(SequenceGuard, ASequenceSplitBetweenReadsIsTakenWhole) {
    // Holds excess separators and digits, requests that pass and fail, a three-byte character with
    // a REP after it, and a request broken by an ESC that no backslash follows.
    const std::string in =
        "a\x1b[" + k40 + "123456789m\x1bP$q q\x1b\\\x1bP$qzz\x07b\xe3\x81\x82\x1b[4b\x1bP$qm\x1bz";
    const std::string whole = Guarded(in);
    // The cuts at 0 and at in.size() make one of the two reads empty, which must change nothing.
    // Both calls share the guard and append to out.
    for (std::size_t cut = 0; cut <= in.size(); ++cut) {
        pc::pty::SequenceGuard guard;
        std::string out;
        pc::pty::GuardSequences(guard, in.substr(0, cut), out);
        pc::pty::GuardSequences(guard, in.substr(cut), out);
        EXPECT_EQ(out, whole) << "cut at " << cut;
    }
}

// Output made of the pieces the guard tells apart, repaired and guarded as
// the terminal takes it: in reads of a few bytes it comes out as it does
// whole, so a run of text taken at once is taken as byte after byte would be.
TEST(SequenceGuard, GeneratedOutputComesOutTheSameInReadsOfAnySize) {
    const std::vector<std::string> pieces = {
        "plain text ", "\r\n", "\x7f", "\x1b[", "\x1b[3b", "\x1b[?1b", "\x1b[" + k40 + "m", "123456789",
        ";", "\x1bP$qm\x1b\\", "\x1bP$qzz\x1b\\", "\x1bP$q", "\x1b]0;title\x07", "\x07", "\x18",
        "\x1a", "\xc2\x85", "\xe3\x81\x82", "\xed\xa0", "\x1b", "\\", "b", "q", std::string(1, '\0'),
    };
    for (int seed = 1; seed <= 300; ++seed) {
        // mt19937 gives the same numbers for a seed on every platform, so the seed named in a
        // failure builds the same input again.
        std::mt19937 random(static_cast<unsigned>(seed));
        std::string in;
        for (int i = 0; i < 60; ++i) in += pieces[random() % pieces.size()];
        const auto feed = [&](std::size_t most) {
            pc::pty::Utf8Carry carry;
            pc::pty::SequenceGuard guard;
            std::string out;
            for (std::size_t at = 0; at < in.size();) {
                // A limit of in.size() takes all in one read; otherwise a read has 1 to most
                // bytes. The last length may reach past the end, where substr takes what is left
                // and the loop stops.
                const std::size_t length = most >= in.size() ? in.size() : 1 + random() % most;
                std::string repaired;
                pc::pty::RepairUtf8(carry, std::string_view(in).substr(at, length), repaired);
                pc::pty::GuardSequences(guard, repaired, out);
                at += length;
            }
            return out;
        };
        const std::string whole = feed(in.size());
        ASSERT_EQ(feed(1), whole) << "seed " << seed;
        ASSERT_EQ(feed(7), whole) << "seed " << seed;
    }
}

}  // namespace
