#pragma once
// Control sequences cut to what libvterm 0.1.4's parser holds. It keeps 16
// arguments of a CSI sequence and, for each ';' or ':' past the 15th, writes
// one slot further past them into its own heap: any program's
// printf '\e[;;;;;;;;;;;;;;;;;;;;m' corrupts it. Separators past the 15th are
// left out, as xterm leaves out parameters past its own limit. Its arguments
// are a long that digits multiply by ten with no bound (undefined behaviour
// past LONG_MAX): digits past the fifth of an argument are left out too.
// Run over output already made well-formed UTF-8; state carries across reads.
#include <cstdint>
#include <string>

namespace pc::pty {

struct SequenceGuard {
    enum class State : std::uint8_t { Text, Escape, Arguments, Intermediates };
    State state = State::Text;
    bool started = false;  // a digit or separator seen: no leader byte from here
    int separators = 0;
    int digits = 0;
};

// Leaves out of `bytes`, in place, what the parser could not hold.
void GuardSequences(SequenceGuard& guard, std::string& bytes);

}  // namespace pc::pty
