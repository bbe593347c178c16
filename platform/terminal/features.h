#pragma once
// What the terminal can do, from the environment and from its answers to
// the queries sent when the display starts.
#include <string>
#include <string_view>

#include "platform/settings.h"
#include "platform/terminal/palette.h"

namespace pc::term {

// DECRQM 2026, the kitty keyboard flags, XTGETTCAP RGB, XTVERSION, the
// cursor's style (DECRQSS for DECSCUSR), the colours of the 16 palette
// entries (OSC 4, one query each: not every terminal takes several in one),
// then DA1, which every terminal answers, so its answer ends the wait.
inline constexpr std::string_view kFeatureQueries =
    "\x1b[?2026$p\x1b[?u\x1bP+q524742\x1b\\\x1b[>0q\x1bP$q q\x1b\\"
    "\x1b]4;0;?\x1b\\\x1b]4;1;?\x1b\\\x1b]4;2;?\x1b\\\x1b]4;3;?\x1b\\"
    "\x1b]4;4;?\x1b\\\x1b]4;5;?\x1b\\\x1b]4;6;?\x1b\\\x1b]4;7;?\x1b\\"
    "\x1b]4;8;?\x1b\\\x1b]4;9;?\x1b\\\x1b]4;10;?\x1b\\\x1b]4;11;?\x1b\\"
    "\x1b]4;12;?\x1b\\\x1b]4;13;?\x1b\\\x1b]4;14;?\x1b\\\x1b]4;15;?\x1b\\"
    "\x1b[c";

struct Features {
    bool synchronized = false;  // DEC mode 2026
    bool kitty = false;         // kitty keyboard protocol
    bool rgb = false;           // the terminal says it takes 24-bit colours
    int xtermPatch = 0;         // XTVERSION named xterm, of this patch level
    bool tmux = false;          // XTVERSION named tmux
    bool palette = false;       // the terminal told a palette entry's colour (OSC 4)
    ToldPalette told;           // the colours it told
    int cursorStyle = -1;       // the DECSCUSR style it told (0 to 6), or -1
    bool answered = false;      // DA1 came back: no more answers to wait for
};

// Notes one reply (a whole CSI, DCS or OSC sequence) to kFeatureQueries.
void NoteReply(std::string_view reply, Features& features);

struct ColourPlan {
    ColourDepth depth = ColourDepth::Ansi16;
    PaletteLoad palette = PaletteLoad::None;
    friend bool operator==(const ColourPlan&, const ColourPlan&) = default;
};

// TERM and COLORTERM as given (empty when unset); tmuxClient: the TERM of the
// terminal tmux itself draws on, as tmux tells it (empty when not in tmux).
ColourPlan ChooseColours(ColourChoice choice, std::string_view term, std::string_view colorterm,
                         const Features& features, std::string_view tmuxClient);

}  // namespace pc::term
