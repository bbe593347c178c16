#include <gtest/gtest.h>

#include <string>

#include "platform/pty/sequence_guard.h"

namespace {

std::string Guarded(std::string bytes) {
    pc::pty::SequenceGuard guard;
    pc::pty::GuardSequences(guard, bytes);
    return bytes;
}

const std::string k15(15, ';'), k40(40, ';');

TEST(SequenceGuard, ControlSequencesKeepAtMostSixteenArgumentsOfFiveDigits) {
    struct Case {
        const char* what;
        std::string in, out;
    };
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
    };
    for (const Case& c : cases) EXPECT_EQ(Guarded(c.in), c.out) << c.what;
}

TEST(SequenceGuard, ASequenceSplitBetweenReadsIsCountedWhole) {
    const std::string in = "a\x1b[" + k40 + "123456789m";
    const std::string whole = Guarded(in);
    for (std::size_t cut = 0; cut <= in.size(); ++cut) {
        pc::pty::SequenceGuard guard;
        std::string first = in.substr(0, cut), second = in.substr(cut);
        pc::pty::GuardSequences(guard, first);
        pc::pty::GuardSequences(guard, second);
        EXPECT_EQ(first + second, whole) << "cut at " << cut;
    }
}

}  // namespace
