#pragma once
// A child's output cut to what libvterm 0.1.4 survives, after it is made
// well-formed UTF-8. Each of these crashed it or wrote outside its memory
// (the fuzz target found them against a libvterm built with AddressSanitizer):
// - a CSI sequence keeps 16 arguments, and each ';' or ':' past the 15th
//   wrote one slot further into its heap (printf '\e[;;;;;;;;;;;;;;;;;;;;m'):
//   separators past the 15th are left out, as xterm leaves out parameters
//   past its own limit; and an argument's digits past the fifth, since it
//   multiplies a long by ten with no bound;
// - a DECRQSS request (DCS $ q ... ST) it does not know made it print with
//   a format that reads a number as a string, and a string split between two
//   writes reaches it without its first part: the only DCS strings it acts
//   on, the requests it answers (m, r, s, SP q, " q), reach it whole in one
//   write, and the content of every other DCS is left out;
// - a C1 control character as UTF-8 (U+0080 to U+009F) is a glyph of width
//   -1 to it, which in insert mode moves cells outside the screen: they are
//   left out (nothing in UTF-8 mode takes them as controls);
// - REP (CSI n b) of a wide character at the end of a row writes past the
//   row: the sequence is cancelled and the character it repeats is written
//   n times (at most 256) instead, as xterm shows REP, wrapping at the edge.
// The parser's state is followed as it takes the bytes, across reads.
#include <cstdint>
#include <string>
#include <string_view>

namespace pc::pty {

struct SequenceGuard {
    enum class State : std::uint8_t {
        Text,
        Escape,
        Arguments,      // of a CSI
        Intermediates,  // of a CSI
        String,         // an OSC's
        Dcs,            // a DCS's bytes so far, held
        DcsEscape,      // a request it answers and the ESC after it, held
        DcsDropped,     // the rest of a DCS left out
    };
    State state = State::Text;
    bool started = false;  // a digit or separator seen: no leader byte from here
    bool leader = false;
    int separators = 0;
    int digits = 0;
    long first = -1;  // the CSI's first argument, -1 for none
    std::string held;
    std::string last;     // the last character written, as REP repeats it
    std::string pending;  // a character's bytes so far
};

// Appends `in`, cut as above, to `out`.
void GuardSequences(SequenceGuard& guard, std::string_view in, std::string& out);

}  // namespace pc::pty
