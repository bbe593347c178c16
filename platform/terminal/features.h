#pragma once
// What the terminal can do, from the environment and from its answers to
// the queries sent when the display starts.
#include <string>
#include <string_view>

#include "platform/settings.h"
#include "platform/terminal/palette.h"

namespace pc::term {

// DECRQM 2026, the kitty keyboard flags, XTGETTCAP RGB, then DA1, which
// every terminal answers, so its answer ends the wait.
inline constexpr std::string_view kFeatureQueries = "\x1b[?2026$p\x1b[?u\x1bP+q524742\x1b\\\x1b[c";

struct Features {
    bool synchronized = false;  // DEC mode 2026
    bool kitty = false;         // kitty keyboard protocol
    bool rgb = false;           // the terminal says it takes 24-bit colours
    bool answered = false;      // DA1 came back: no more answers to wait for
};

// Notes one reply (a whole CSI or DCS sequence) to kFeatureQueries.
void NoteReply(std::string_view reply, Features& features);

// TERM and COLORTERM as given (empty when unset).
ColourDepth ChooseDepth(ColourChoice choice, std::string_view term, std::string_view colorterm,
                        const Features& features);

}  // namespace pc::term
