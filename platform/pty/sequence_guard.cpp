#include "platform/pty/sequence_guard.h"

#include <algorithm>
#include <array>

namespace pc::pty {
namespace {

using State = SequenceGuard::State;

// libvterm's CSI_ARGS_MAX, less the one argument before the first separator.
constexpr int kMostSeparators = 15;
constexpr int kMostDigits = 5;
// "$q" and a request of at most two bytes.
constexpr std::size_t kMostHeld = 4;

constexpr std::uint8_t kEsc = 0x1B, kBel = 0x07, kCan = 0x18, kSub = 0x1A;

bool InDcs(State s) {
    return s == State::DcsFirst || s == State::DcsDollar || s == State::Decrqss ||
           s == State::DcsDropped;
}

// The held DECRQSS goes on to libvterm as its string ends, if it answers it.
void EndDcs(SequenceGuard& g, std::string& out) {
    static constexpr std::array<std::string_view, 5> kAnswered = {"$qm", "$qr", "$qs", "$q q",
                                                                  "$q\"q"};
    if (g.state == State::Decrqss &&
        std::find(kAnswered.begin(), kAnswered.end(), g.held) != kAnswered.end())
        out += g.held;
    g.held.clear();
}

void StartCsi(SequenceGuard& g) {
    g.state = State::Arguments;
    g.started = false;
    g.separators = 0;
    g.digits = 0;
}

// One printable byte in the state it finds; false to leave it out.
bool Step(SequenceGuard& g, char ch, std::string& out) {
    const auto c = static_cast<std::uint8_t>(ch);
    switch (g.state) {
        case State::Text:
            return true;
        case State::Escape:
            // The parser stays in its escape state for intermediates and for
            // bytes it does not know; '[' starts a CSI whatever came before.
            if (c == '[')
                StartCsi(g);
            else if (c == 'P')
                g.state = State::DcsFirst;
            else if (c > 0x2F && c < 0x80)
                g.state = State::Text;
            return true;
        case State::Arguments:
            if (c == ';' || c == ':') {
                if (g.separators == kMostSeparators) return false;
                ++g.separators;
                g.started = true;
                g.digits = 0;
            } else if (c >= '0' && c <= '9') {
                if (g.digits == kMostDigits) return false;
                ++g.digits;
                g.started = true;
            } else if (c >= 0x20 && c <= 0x2F) {
                g.state = State::Intermediates;
            } else if (g.started || c < 0x3C || c > 0x3F) {  // a leader only comes first
                g.state = State::Text;
            }
            return true;
        case State::Intermediates:
            if (c < 0x20 || c > 0x2F) g.state = State::Text;
            return true;
        case State::DcsFirst:
            if (c != '$') {
                g.state = State::Text;  // a DCS libvterm ignores
                return true;
            }
            g.held.assign(1, ch);
            g.state = State::DcsDollar;
            return false;
        case State::DcsDollar:
            if (c != 'q') {
                out += g.held;
                g.held.clear();
                g.state = State::Text;
                return true;
            }
            g.held += ch;
            g.state = State::Decrqss;
            return false;
        case State::Decrqss:
            if (g.held.size() == kMostHeld) {
                g.held.clear();
                g.state = State::DcsDropped;
            } else {
                g.held += ch;
            }
            return false;
        case State::DcsDropped:
            return false;
    }
    return true;
}

}  // namespace

void GuardSequences(SequenceGuard& g, std::string_view in, std::string& out) {
    out.reserve(out.size() + in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char ch = in[i];
        const auto c = static_cast<std::uint8_t>(ch);
        // Well-formed input: a C1 character's two bytes come in the same read.
        if (c == 0xC2 && i + 1 < in.size() && static_cast<std::uint8_t>(in[i + 1]) < 0xA0) {
            ++i;
            continue;
        }
        // As the parser takes them: ESC starts a sequence anywhere (in a
        // string too), BEL ends a string, CAN and SUB end anything, other
        // controls leave the state as it is.
        bool keep = true;
        if (c == kEsc) {
            if (InDcs(g.state)) EndDcs(g, out);
            g.state = State::Escape;
        } else if (c == kCan || c == kSub) {
            g.held.clear();  // the string abandoned
            g.state = State::Text;
        } else if (c == kBel && InDcs(g.state)) {
            EndDcs(g, out);
            g.state = State::Text;
        } else if (c >= 0x20 && c != 0x7F) {
            keep = Step(g, ch, out);
        }
        if (keep) out += ch;
    }
}

}  // namespace pc::pty
