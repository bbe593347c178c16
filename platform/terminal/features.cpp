#include "platform/terminal/features.h"

#include <cctype>
#include <charconv>
#include <string>

namespace pc::term {
namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// "rgb:" and three components of 1 to 4 hex digits: a colour as OSC 4 sets
// it again, and nothing a terminal could slip into the restore.
bool IsRgbSpec(std::string_view spec) {
    if (!spec.starts_with("rgb:")) return false;
    spec.remove_prefix(4);
    for (int component = 0; component < 3; ++component) {
        std::size_t digits = 0;
        while (digits < spec.size() && std::isxdigit(static_cast<unsigned char>(spec[digits])))
            ++digits;
        if (digits == 0 || digits > 4) return false;
        spec.remove_prefix(digits);
        if (component < 2) {
            if (spec.empty() || spec[0] != '/') return false;
            spec.remove_prefix(1);
        }
    }
    return spec.empty();
}

// "N;rgb:.../.../..." and the string's end: BEL, ST or urxvt's bare ESC.
void NotePaletteEntry(std::string_view entry, Features& features) {
    const std::size_t end = entry.find_first_of("\a\x1b");
    if (end != std::string_view::npos) entry = entry.substr(0, end);
    int index = -1;
    const auto [rest, error] = std::from_chars(entry.data(), entry.data() + entry.size(), index);
    if (error != std::errc{} || index < 0 || index >= 16 || rest == entry.data() + entry.size() ||
        *rest != ';')
        return;
    const std::string_view spec = entry.substr(static_cast<std::size_t>(rest + 1 - entry.data()));
    if (!IsRgbSpec(spec)) return;
    features.told[static_cast<std::size_t>(index)] = std::string(spec);
    features.palette = true;
}

// "1$r" or "0$r" (terminals differ on which digit says the request was
// valid; the style after it tells), one digit of a DECSCUSR style and " q",
// then the string's end.
void NoteCursorStyle(std::string_view reply, Features& features) {
    reply.remove_prefix(std::string_view("\x1bP").size());
    const std::size_t end = reply.find('\x1b');
    if (end != std::string_view::npos) reply = reply.substr(0, end);
    if (reply.size() != 6 || (reply[0] != '0' && reply[0] != '1') || reply.substr(1, 2) != "$r" ||
        reply[3] < '0' || reply[3] > '6' || reply.substr(4) != " q")
        return;
    features.cursorStyle = reply[3] - '0';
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
    } else if (reply.starts_with("\x1bP") && reply.find("$r") != std::string_view::npos) {
        NoteCursorStyle(reply, features);
    } else if (reply.starts_with("\x1b]4;")) {
        NotePaletteEntry(reply.substr(4), features);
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
