#include "platform/terminal/features.h"

namespace pc::term {
namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

void NoteReply(std::string_view reply, Features& features) {
    if (reply.starts_with("\x1b[?2026;") && EndsWith(reply, "$y")) {
        // 1 set, 2 reset: known; 0 unknown, 4 permanently reset.
        const char state = reply.size() > 8 ? reply[8] : '0';
        features.synchronized = state == '1' || state == '2';
    } else if (reply.starts_with("\x1b[?") && EndsWith(reply, "u")) {
        features.kitty = true;
    } else if (reply.starts_with("\x1bP1+r524742")) {
        features.rgb = true;
    } else if (reply.starts_with("\x1b[?") && EndsWith(reply, "c")) {
        features.answered = true;
    }
}

ColourDepth ChooseDepth(ColourChoice choice, std::string_view term, std::string_view colorterm,
                        const Features& features) {
    switch (choice) {
        case ColourChoice::Ansi16:
            return ColourDepth::Ansi16;
        case ColourChoice::Table256:
            return ColourDepth::Table256;
        case ColourChoice::Direct24:
            return ColourDepth::Direct24;
        case ColourChoice::Detect:
            break;
    }
    // The Linux console maps 24-bit colours to 16 itself, and not well.
    if (term == "linux") return ColourDepth::Ansi16;
    if (colorterm == "truecolor" || colorterm == "24bit" || EndsWith(term, "-direct") ||
        features.rgb)
        return ColourDepth::Direct24;
    if (term.find("256") != std::string_view::npos) return ColourDepth::Table256;
    return ColourDepth::Ansi16;
}

}  // namespace pc::term
