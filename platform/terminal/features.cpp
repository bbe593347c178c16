#include "platform/terminal/features.h"

#include <charconv>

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
    } else if (reply.starts_with("\x1bP>|XTerm(")) {
        const std::string_view number = reply.substr(std::string_view("\x1bP>|XTerm(").size());
        std::from_chars(number.data(), number.data() + number.size(), features.xtermPatch);
    } else if (reply.starts_with("\x1bP>|tmux ")) {
        features.tmux = true;
    } else if (reply.starts_with("\x1b]4;3;rgb:")) {
        features.palette = true;
    } else if (reply.starts_with("\x1b[?") && EndsWith(reply, "c")) {
        features.answered = true;
    }
}

ColourPlan ChooseColours(ColourChoice choice, std::string_view term, std::string_view colorterm,
                         const Features& features, std::string_view tmuxClient) {
    switch (choice) {
        case ColourChoice::Ansi16:
            return {ColourDepth::Ansi16, PaletteLoad::None};
        case ColourChoice::Palette16:
            return {ColourDepth::Ansi16,
                    term == "linux" ? PaletteLoad::LinuxConsole : PaletteLoad::Osc4};
        case ColourChoice::Table256:
            return {ColourDepth::Table256, PaletteLoad::None};
        case ColourChoice::Direct24:
            return {ColourDepth::Direct24, PaletteLoad::None};
        case ColourChoice::Detect:
            break;
    }
    // The Linux console maps 24-bit and 256 colours to its 16 (8 behind),
    // and its palette can be set.
    if (term == "linux") return {ColourDepth::Ansi16, PaletteLoad::LinuxConsole};
    if (colorterm == "truecolor" || colorterm == "24bit" || EndsWith(term, "-direct") ||
        features.rgb)
        return {ColourDepth::Direct24, PaletteLoad::None};
    // xterm draws 24-bit colours exactly from patch 331 on, whatever TERM
    // says, and does not answer the RGB query.
    if (features.xtermPatch >= 331) return {ColourDepth::Direct24, PaletteLoad::None};
    // tmux 3.3 brings 24-bit colours down to what its own terminal shows
    // (exactly in xterm and kitty). On the Linux console that is 8 colours,
    // where the 16-colour form comes closer.
    if (features.tmux)
        return tmuxClient == "linux" ? ColourPlan{ColourDepth::Ansi16, PaletteLoad::None}
                                     : ColourPlan{ColourDepth::Direct24, PaletteLoad::None};
    if (term.find("256") != std::string_view::npos || features.xtermPatch > 0)
        return {ColourDepth::Table256, PaletteLoad::None};
    if (features.palette) return {ColourDepth::Ansi16, PaletteLoad::Osc4};
    return {ColourDepth::Ansi16, PaletteLoad::None};
}

}  // namespace pc::term
