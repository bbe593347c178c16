#include "platform/pty/sequence_guard.h"

namespace pc::pty {
namespace {

// libvterm's CSI_ARGS_MAX, less the one argument before the first separator.
constexpr int kMostSeparators = 15;
constexpr int kMostDigits = 5;

// One printable byte in the state it finds; false to leave it out.
bool Step(SequenceGuard& g, std::uint8_t c) {
    using State = SequenceGuard::State;
    switch (g.state) {
        case State::Text:
            return true;
        case State::Escape:
            // The parser stays in its escape state for intermediates and for
            // bytes it does not know; '[' starts a CSI whatever came before.
            if (c == '[') {
                g.state = State::Arguments;
                g.started = false;
                g.separators = 0;
                g.digits = 0;
            } else if (c > 0x2F && c < 0x80) {
                g.state = State::Text;
            }
            return true;
        case State::Arguments:
            if (c == ';' || c == ':') {
                g.started = true;
                g.digits = 0;
                if (g.separators == kMostSeparators) return false;
                ++g.separators;
            } else if (c >= '0' && c <= '9') {
                g.started = true;
                if (g.digits == kMostDigits) return false;
                ++g.digits;
            } else if (c >= 0x20 && c <= 0x2F) {
                g.state = State::Intermediates;
            } else if (g.started || c < 0x3C || c > 0x3F) {  // a leader only comes first
                g.state = State::Text;
            }
            return true;
        case State::Intermediates:
            if (c < 0x20 || c > 0x2F) g.state = State::Text;
            return true;
    }
    return true;
}

}  // namespace

void GuardSequences(SequenceGuard& g, std::string& bytes) {
    std::size_t kept = 0;
    for (const char ch : bytes) {
        const auto c = static_cast<std::uint8_t>(ch);
        bool keep = true;
        // As the parser takes them: ESC starts a sequence anywhere (in a
        // string too), CAN and SUB end one, other controls leave it as it is.
        if (c == 0x1B)
            g.state = SequenceGuard::State::Escape;
        else if (c == 0x18 || c == 0x1A)
            g.state = SequenceGuard::State::Text;
        else if (c >= 0x20 && c != 0x7F)
            keep = Step(g, c);
        if (keep) bytes[kept++] = ch;
    }
    bytes.resize(kept);
}

}  // namespace pc::pty
