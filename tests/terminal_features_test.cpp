/*
 * Checks how the viewer learns what a terminal can do and what it makes of that. NoteReply turns
 * the terminal's answers into fields of Features; ChooseColours weighs these against the user's
 * choice, TERM, COLORTERM and the terminal around tmux, and gives a colour depth and a way to load
 * the palette. One test puts the input decoder in front of NoteReply, and the last reads the
 * user's choice from the environment through ReadSettings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "platform/terminal/features.h"
#include "platform/terminal/input_decoder.h"

namespace {

using pc::ColourChoice;
using pc::term::ColourDepth;
using pc::term::Features;

TEST(TerminalFeatures, ColoursFromSettingEnvironmentAndAnswers) {
    using pc::term::ColourPlan;
    using pc::term::PaletteLoad;
    // A plan pairs a depth with a palette load. The three plans with 16 colours differ only in the
    // second part: no load, a load by OSC 4, or one the Linux console's way.
    const ColourPlan k24{ColourDepth::Direct24, PaletteLoad::None};
    const ColourPlan k256{ColourDepth::Table256, PaletteLoad::None};
    const ColourPlan k16{ColourDepth::Ansi16, PaletteLoad::None};
    const ColourPlan kOsc4{ColourDepth::Ansi16, PaletteLoad::Osc4};
    const ColourPlan kConsole{ColourDepth::Ansi16, PaletteLoad::LinuxConsole};
    // The answers as measured: xterm 379 says XTerm(379) and tells its palette
    // but not RGB; tmux 3.3a says "tmux 3.3a"; kitty 0.26.5 sets COLORTERM.
    Features xterm;
    xterm.xtermPatch = 379;
    xterm.palette = true;
    // Copied from xterm, so the two differ only in the patch number: 379 gets direct colour, 330
    // gets 256 colours although it tells its palette too.
    Features oldXterm = xterm;
    oldXterm.xtermPatch = 330;
    Features tmux;
    tmux.tmux = true;
    Features rgb;
    rgb.rgb = true;
    Features palette;
    palette.palette = true;
    struct Case {
        const char* name;
        ColourChoice choice;
        const char* term;
        const char* colorterm;
        Features features;
        const char* tmuxClient;
        ColourPlan plan;
    };
    // The rows where inputs disagree fix the precedence: a setting beats detection, TERM=linux
    // beats COLORTERM=truecolor, and inside tmux the client's terminal decides, so tmux-256color
    // gets 24 bits in xterm but 16 colours on the Linux console. The palette setting asks for a
    // load even when no palette answer came.
    const std::vector<Case> cases = {
        {"kitty", ColourChoice::Detect, "xterm-kitty", "truecolor", palette, "", k24},
        {"COLORTERM 24bit", ColourChoice::Detect, "xterm", "24bit", {}, "", k24},
        {"TERM -direct", ColourChoice::Detect, "xterm-direct", "", {}, "", k24},
        {"XTGETTCAP RGB answer", ColourChoice::Detect, "xterm-256color", "", rgb, "", k24},
        {"Debian's xterm: TERM=xterm, no COLORTERM", ColourChoice::Detect, "xterm", "", xterm, "",
         k24},
        {"xterm before direct colour", ColourChoice::Detect, "xterm", "", oldXterm, "", k256},
        {"tmux in xterm", ColourChoice::Detect, "tmux-256color", "", tmux, "xterm", k24},
        {"tmux in kitty", ColourChoice::Detect, "tmux-256color", "", tmux, "xterm-kitty", k24},
        {"tmux on the Linux console", ColourChoice::Detect, "tmux-256color", "", tmux, "linux",
         k16},
        {"screen-256color, not tmux", ColourChoice::Detect, "screen-256color", "", {}, "", k256},
        {"unknown terminal that tells its palette", ColourChoice::Detect, "xterm", "", palette, "",
         kOsc4},
        {"unknown terminal that tells nothing", ColourChoice::Detect, "xterm", "", {}, "", k16},
        {"Linux console even with COLORTERM",
         ColourChoice::Detect,
         "linux",
         "truecolor",
         {},
         "",
         kConsole},
        {"setting 16 wins", ColourChoice::Ansi16, "xterm-256color", "truecolor", rgb, "", k16},
        {"setting palette", ColourChoice::Palette16, "xterm-kitty", "truecolor", {}, "", kOsc4},
        {"setting palette on the console", ColourChoice::Palette16, "linux", "", {}, "", kConsole},
        {"setting 256 wins", ColourChoice::Table256, "linux", "", {}, "", k256},
        {"setting 24bit wins", ColourChoice::Direct24, "xterm", "", {}, "", k24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColourPlan plan =
            pc::term::ChooseColours(c.choice, c.term, c.colorterm, c.features, c.tmuxClient);
        EXPECT_EQ(plan.depth, c.plan.depth);
        EXPECT_EQ(plan.palette, c.plan.palette);
    }
}

TEST(TerminalFeatures, RepliesToTheQueries) {
    struct Case {
        const char* name;
        std::string reply;
        bool synchronized, kitty, rgb, answered;
        int xtermPatch = 0;
        bool tmux = false, palette = false;
    };
    // Mode 2026 counts as supported when reported set (1) or reset (2), since both show that the
    // terminal knows it; 0 means it does not. Only the DA1 rows expect answered, so no other reply
    // here may end the wait. The kitty field comes from the keyboard flags reply, not from kitty's
    // version string.
    const std::vector<Case> cases = {
        {"2026 reset", "\x1b[?2026;2$y", true, false, false, false},
        {"2026 set", "\x1b[?2026;1$y", true, false, false, false},
        {"2026 unknown", "\x1b[?2026;0$y", false, false, false, false},
        {"kitty flags", "\x1b[?0u", false, true, false, false},
        {"RGB capability", "\x1bP1+r524742=382F382F38\x1b\\", false, false, true, false},
        {"RGB refused", "\x1bP0+r524742\x1b\\", false, false, false, false},
        {"DA1", "\x1b[?62;22c", false, false, false, true},
        {"tmux's DA1", "\x1b[?1;2c", false, false, false, true},
        {"XTVERSION xterm", "\x1bP>|XTerm(379)\x1b\\", false, false, false, false, 379},
        {"XTVERSION tmux", "\x1bP>|tmux 3.3a\x1b\\", false, false, false, false, 0, true},
        {"XTVERSION kitty", "\x1bP>|kitty(0.26.5)\x1b\\", false, false, false, false},
        {"palette entry 3 by BEL", "\x1b]4;3;rgb:cdcd/cdcd/0000\a", false, false, false, false, 0,
         false, true},
        {"palette entry 3 by ST", "\x1b]4;3;rgb:cece/cbcb/0000\x1b\\", false, false, false, false,
         0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Features f;
        pc::term::NoteReply(c.reply, f);
        EXPECT_EQ(f.synchronized, c.synchronized);
        EXPECT_EQ(f.kitty, c.kitty);
        EXPECT_EQ(f.rgb, c.rgb);
        EXPECT_EQ(f.answered, c.answered);
        EXPECT_EQ(f.xtermPatch, c.xtermPatch);
        EXPECT_EQ(f.tmux, c.tmux);
        EXPECT_EQ(f.palette, c.palette);
    }
}

// The answers to the palette queries, fed as a terminal sends them (the
// DA1 answer after them) through the decoder a byte at a time: each entry
// told is kept as it can be set again, and DA1 still ends the wait.
TEST(TerminalFeatures, PaletteAnswersInTheFormsTerminalsSend) {
    const std::string da1 = "\x1b[?1;2c";
    struct Case {
        const char* name;
        std::string answers;
        int entry;
        const char* told;  // empty: nothing kept
    };
    // One to four hex digits a component pass, and the text is kept as it came, without padding:
    // "rgb:c/0/0" stays so. Two components, five digits or more text after the colour are refused.
    // Entry 16 has no slot, so its case looks at entry 3.
    const std::vector<Case> cases = {
        {"xterm, by BEL", "\x1b]4;3;rgb:cdcd/cdcd/0000\a", 3, "rgb:cdcd/cdcd/0000"},
        {"by ST", "\x1b]4;12;rgb:ff/54/54\x1b\\", 12, "rgb:ff/54/54"},
        {"urxvt, by a bare ESC", "\x1b]4;3;rgb:cdcd/cdcd/0000\x1b", 3, "rgb:cdcd/cdcd/0000"},
        {"urxvt, two entries", "\x1b]4;0;rgb:0000/0000/0000\x1b\x1b]4;15;rgb:ffff/ffff/ffff\x1b",
         15, "rgb:ffff/ffff/ffff"},
        {"one hex digit a component", "\x1b]4;1;rgb:c/0/0\a", 1, "rgb:c/0/0"},
        {"an entry past 15", "\x1b]4;16;rgb:cdcd/cdcd/0000\a", 3, ""},
        {"not a colour", "\x1b]4;3;rgb:cdcd/cdcd\a", 3, ""},
        {"five digits", "\x1b]4;3;rgb:cdcdc/cdcd/0000\a", 3, ""},
        {"something else in it", "\x1b]4;3;rgb:cd/cd/00;\x1b[2J\a", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.answers + da1;
        Features f;
        std::string pending;
        for (const char byte : bytes) {
            pending.push_back(byte);
            // A byte can settle one answer and leave the start of the next in pending, as when a
            // bare ESC ends urxvt's answer, so decoding goes on until more bytes are needed. The
            // loop has no other exit: the decoder must ask for more on an empty buffer too.
            for (;;) {
                const pc::term::DecodeResult r = pc::term::DecodeInput(pending, false);
                if (r.status == pc::term::DecodeStatus::NeedMore) break;
                if (r.status == pc::term::DecodeStatus::Accepted &&
                    r.event.type == pc::term::InputType::Reply)
                    pc::term::NoteReply(r.event.reply, f);
                // Drops at least one byte, or a result of length 0 would be decoded again without
                // end.
                pending.erase(0, std::max<std::size_t>(r.length, 1));
            }
        }
        // Holds for the refused answers as well: a malformed colour must not swallow the input
        // behind it or leave bytes that would be taken for keys.
        EXPECT_EQ(pending, "");
        EXPECT_TRUE(f.answered) << "DA1 recognised after the palette's answers";
        EXPECT_EQ(f.told[static_cast<std::size_t>(c.entry)], c.told);
        EXPECT_EQ(f.palette, *c.told != 0 || c.answers.find("4;0;") != std::string::npos);
    }
}

// DECRQSS for DECSCUSR, as xterm (steady block), kitty (blinking block) and
// VTE (its default) answer it, and what is not a style to set again.
TEST(TerminalFeatures, CursorStyleAnswers) {
    // Styles 0 to 6 are taken, whether the reply opens with 1 or 0, and also when a bare ESC ends
    // it. 7, 12, the list 2;3, an empty answer and one for another setting give -1, because 0 is
    // itself a style.
    const std::vector<std::pair<std::string, int>> cases = {
        {"\x1bP1$r2 q\x1b\\", 2},  {"\x1bP1$r1 q\x1b\\", 1},   {"\x1bP1$r0 q\x1b\\", 0},
        {"\x1bP0$r4 q\x1b\\", 4},  {"\x1bP1$r6 q\x1b", 6},     {"\x1bP0$r\x1b\\", -1},
        {"\x1bP1$r7 q\x1b\\", -1}, {"\x1bP1$r12 q\x1b\\", -1}, {"\x1bP1$r2;3 q\x1b\\", -1},
        {"\x1bP1$r0m\x1b\\", -1},
    };
    for (const auto& [reply, style] : cases) {
        Features f;
        pc::term::NoteReply(reply, f);
        // Without its first ESC, the reply printed on failure does not open a DCS string on the
        // terminal that shows the test's output.
        EXPECT_EQ(f.cursorStyle, style) << reply.substr(1);
        EXPECT_FALSE(f.answered);
    }
}

TEST(TerminalFeatures, ColoursSetting) {
    const std::vector<std::pair<const char*, ColourChoice>> good = {
        {"24bit", ColourChoice::Direct24},
        {"256", ColourChoice::Table256},
        {"palette", ColourChoice::Palette16},
        {"16", ColourChoice::Ansi16}};
    for (const auto& [value, choice] : good) {
        ::setenv("ANSIVIEW_COLOURS", value, 1);
        const pc::Settings s = pc::ReadSettings();
        EXPECT_EQ(s.colours, choice) << value;
        EXPECT_EQ(s.error, "") << value;
    }
    ::setenv("ANSIVIEW_COLOURS", "truecolor", 1);
    // "truecolor" is a value of COLORTERM but not of this setting, so it is refused with a message
    // that lists the values taken.
    EXPECT_EQ(pc::ReadSettings().error, "ANSIVIEW_COLOURS must be 24bit, 256, palette or 16");
    ::unsetenv("ANSIVIEW_COLOURS");
    // ReadSettings has to look at the environment on each call for this to give Detect again.
    // Unsetting the variable also keeps the bad value from later tests in the same process.
    EXPECT_EQ(pc::ReadSettings().colours, ColourChoice::Detect);
}

}  // namespace
