#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "platform/terminal/features.h"

namespace {

using pc::ColourChoice;
using pc::term::ColourDepth;
using pc::term::Features;

TEST(TerminalFeatures, ColourDepthFromSettingEnvironmentAndAnswers) {
    struct Case {
        const char* name;
        ColourChoice choice;
        const char* term;
        const char* colorterm;
        bool rgbAnswer;
        ColourDepth depth;
    };
    const std::vector<Case> cases = {
        {"COLORTERM truecolor", ColourChoice::Detect, "xterm-256color", "truecolor", false,
         ColourDepth::Direct24},
        {"COLORTERM 24bit", ColourChoice::Detect, "xterm", "24bit", false, ColourDepth::Direct24},
        {"TERM -direct", ColourChoice::Detect, "xterm-direct", "", false, ColourDepth::Direct24},
        {"XTGETTCAP RGB answer", ColourChoice::Detect, "xterm-256color", "", true,
         ColourDepth::Direct24},
        {"tmux without COLORTERM", ColourChoice::Detect, "tmux-256color", "", false,
         ColourDepth::Table256},
        {"plain xterm", ColourChoice::Detect, "xterm", "", false, ColourDepth::Ansi16},
        {"Linux console even with COLORTERM", ColourChoice::Detect, "linux", "truecolor", false,
         ColourDepth::Ansi16},
        {"setting 16 wins", ColourChoice::Ansi16, "xterm-256color", "truecolor", true,
         ColourDepth::Ansi16},
        {"setting 256 wins", ColourChoice::Table256, "linux", "", false, ColourDepth::Table256},
        {"setting 24bit wins", ColourChoice::Direct24, "xterm", "", false, ColourDepth::Direct24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Features f;
        f.rgb = c.rgbAnswer;
        EXPECT_EQ(pc::term::ChooseDepth(c.choice, c.term, c.colorterm, f), c.depth);
    }
}

TEST(TerminalFeatures, RepliesToTheQueries) {
    struct Case {
        const char* name;
        std::string reply;
        bool synchronized, kitty, rgb, answered;
    };
    const std::vector<Case> cases = {
        {"2026 reset", "\x1b[?2026;2$y", true, false, false, false},
        {"2026 set", "\x1b[?2026;1$y", true, false, false, false},
        {"2026 unknown", "\x1b[?2026;0$y", false, false, false, false},
        {"kitty flags", "\x1b[?0u", false, true, false, false},
        {"RGB capability", "\x1bP1+r524742=382F382F38\x1b\\", false, false, true, false},
        {"RGB refused", "\x1bP0+r524742\x1b\\", false, false, false, false},
        {"DA1", "\x1b[?62;22c", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Features f;
        pc::term::NoteReply(c.reply, f);
        EXPECT_EQ(f.synchronized, c.synchronized);
        EXPECT_EQ(f.kitty, c.kitty);
        EXPECT_EQ(f.rgb, c.rgb);
        EXPECT_EQ(f.answered, c.answered);
    }
}

TEST(TerminalFeatures, ColoursSetting) {
    const std::vector<std::pair<const char*, ColourChoice>> good = {
        {"24bit", ColourChoice::Direct24},
        {"256", ColourChoice::Table256},
        {"16", ColourChoice::Ansi16}};
    for (const auto& [value, choice] : good) {
        ::setenv("ANSIVIEW_COLOURS", value, 1);
        const pc::Settings s = pc::ReadSettings();
        EXPECT_EQ(s.colours, choice) << value;
        EXPECT_EQ(s.error, "") << value;
    }
    ::setenv("ANSIVIEW_COLOURS", "truecolor", 1);
    EXPECT_EQ(pc::ReadSettings().error, "ANSIVIEW_COLOURS must be 24bit, 256 or 16");
    ::unsetenv("ANSIVIEW_COLOURS");
    EXPECT_EQ(pc::ReadSettings().colours, ColourChoice::Detect);
}

}  // namespace
