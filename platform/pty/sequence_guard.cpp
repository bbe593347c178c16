#include "platform/pty/sequence_guard.h"

#include <algorithm>
#include <array>

namespace pc::pty {
namespace {

using State = SequenceGuard::State;

// libvterm's CSI_ARGS_MAX, less the one argument before the first separator.
constexpr int kMostSeparators = 15;
constexpr int kMostDigits = 5;
// The longest DCS libvterm takes: "$q" and a request of two bytes.
constexpr std::size_t kMostHeld = 4;
constexpr long kMostRepeats = 256;

constexpr char kEsc = 0x1B, kBel = 0x07, kCan = 0x18, kSub = 0x1A;

bool InDcs(State s) { return s == State::Dcs || s == State::DcsEscape || s == State::DcsDropped; }

bool InString(State s) { return s == State::String || InDcs(s); }

bool Answered(const std::string& held) {
    static constexpr std::array<std::string_view, 5> kAnswered = {"$qm", "$qr", "$qs", "$q q",
                                                                  "$q\"q"};
    return std::find(kAnswered.begin(), kAnswered.end(), held) != kAnswered.end();
}

// The characters REP repeats: what is written in text, a whole character at a time.
void Written(SequenceGuard& g, char ch) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (c < 0x80) {
        g.last.assign(1, ch);
        g.pending.clear();
        return;
    }
    if (c >= 0xC0) g.pending.clear();
    g.pending += ch;
    const auto lead = static_cast<std::uint8_t>(g.pending[0]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (g.pending.size() == length) {
        g.last = g.pending;
        g.pending.clear();
    }
}

void StartCsi(SequenceGuard& g) {
    g.state = State::Arguments;
    g.started = false;
    g.leader = false;
    g.separators = 0;
    g.digits = 0;
    g.first = -1;
}

// The final byte of a CSI with its arguments: false to leave it out.
bool EndCsi(SequenceGuard& g, char ch, std::string& out) {
    g.state = State::Text;
    if (ch != 'b' || g.leader) return true;
    // libvterm's parser drops a CSI that CAN interrupts.
    out += kCan;
    const long count = std::min(g.first <= 0 ? 1 : g.first, kMostRepeats);
    for (long i = 0; i < count; ++i) out += g.last;
    return false;
}

// One printable byte in the state it finds; false to leave it out.
bool Step(SequenceGuard& g, char ch, std::string& out) {
    const auto c = static_cast<std::uint8_t>(ch);
    switch (g.state) {
        case State::Text:
            Written(g, ch);
            return true;
        case State::Escape:
            // The parser stays in its escape state for intermediates and for
            // bytes it does not know; '[' starts a CSI whatever came before.
            if (c == '[') {
                StartCsi(g);
            } else if (c == 'P') {
                g.state = State::Dcs;
                g.held.clear();
            } else if (c == ']') {
                g.state = State::String;
            } else if (c > 0x2F && c < 0x80) {
                g.state = State::Text;  // an escape, or the end of a string
            }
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
                if (g.separators == 0) g.first = (g.first < 0 ? 0 : g.first * 10) + (c - '0');
                g.started = true;
            } else if (c >= 0x20 && c <= 0x2F) {
                g.state = State::Intermediates;
            } else if (!g.started && c >= 0x3C && c <= 0x3F) {
                g.leader = true;  // a leader only comes first
            } else if (c >= 0x40 && c <= 0x7E) {
                return EndCsi(g, ch, out);
            } else {
                g.state = State::Text;  // not a sequence after all
            }
            return true;
        case State::Intermediates:
            if (c < 0x20 || c > 0x2F) g.state = State::Text;
            return true;
        case State::String:
            return true;
        case State::Dcs:
            // Held whole, so it reaches libvterm in one write or not at all:
            // across two, its parser loses the first part of a string.
            if (g.held.size() == kMostHeld) {
                g.held.clear();
                g.state = State::DcsDropped;
            } else {
                g.held += ch;
            }
            return false;
        case State::DcsEscape:
        case State::DcsDropped:
            return false;
    }
    return true;
}

// Where text runs from `at`: ASCII and the controls that leave the state as
// it is, most of a listing or a log, taken in one append. Its last printable
// byte is what REP would repeat.
std::size_t TextRunEnd(SequenceGuard& g, std::string_view in, std::size_t at) {
    std::size_t end = at, printable = std::string_view::npos;
    for (; end < in.size(); ++end) {
        const auto c = static_cast<std::uint8_t>(in[end]);
        if (c >= 0x20 && c < 0x7F)
            printable = end;
        else if (c >= 0x80 || c == kEsc || c == kCan || c == kSub)
            break;
    }
    if (printable != std::string_view::npos) {
        g.last.assign(1, in[printable]);
        g.pending.clear();
    }
    return end;
}

}  // namespace

void GuardSequences(SequenceGuard& g, std::string_view in, std::string& out) {
    out.reserve(out.size() + in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (g.state == State::Text) {
            const std::size_t end = TextRunEnd(g, in, i);
            out.append(in.substr(i, end - i));
            i = end;
            if (i == in.size()) break;
        }
        const char ch = in[i];
        const auto c = static_cast<std::uint8_t>(ch);
        // Well-formed input: a C1 character's two bytes come in the same read.
        if (c == 0xC2 && i + 1 < in.size() && static_cast<std::uint8_t>(in[i + 1]) < 0xA0) {
            ++i;
            continue;
        }
        // A request libvterm answers ends with ST only if '\' follows its ESC
        // at once: any byte between goes into the request, ESC and all.
        if (g.state == State::DcsEscape) {
            if (ch == '\\') {
                out += g.held;
                g.held.clear();
                g.state = State::Text;
                out += ch;
                continue;
            }
            g.held.clear();
            out += kEsc;
            g.state = State::Escape;
        }
        // As the parser takes them: ESC starts a sequence anywhere (in a
        // string too), BEL ends a string, CAN and SUB end anything, other
        // controls leave the state as it is.
        bool keep = true;
        if (ch == kEsc) {
            if (g.state == State::Dcs && Answered(g.held)) {
                g.held += ch;
                g.state = State::DcsEscape;
                continue;
            }
            g.held.clear();
            g.state = State::Escape;
        } else if (ch == kCan || ch == kSub) {
            g.held.clear();  // whatever was under way is abandoned
            g.state = State::Text;
        } else if (ch == kBel && InString(g.state)) {
            if (g.state == State::Dcs && Answered(g.held)) out += g.held;
            g.held.clear();
            g.state = State::Text;
        } else if (c >= 0x20 && c != 0x7F) {
            keep = Step(g, ch, out);
        }
        if (keep) out += ch;
    }
}

}  // namespace pc::pty
