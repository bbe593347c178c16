// The child's screen against libvterm's own, which it stands in for: the
// same output into both, then every cell compared (the character, the
// colours, bold, blink, reverse). Hand-made cases for each way cells move or
// are erased, then generated streams of those pieces in any order.
#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/memory.h"
#include "platform/pty/child_screen.h"
#include "platform/pty/child_terminal.h"
#include "platform/pty/utf8_repair.h"
#include "tests/harness/session.h"

namespace {

using pc::pty::ChildCell;
using pc::pty::ChildScreen;

// Two terminals fed the same bytes. In ours, libvterm's state layer drives the ChildScreen under
// test; in theirs it drives libvterm's own screen layer, the reference. Both need the same size
// and the same UTF-8 setting, or a difference would come from the set-up and not from the way
// cells are kept.
struct Pair {
    VTerm* ours = nullptr;
    ChildScreen screen;
    VTerm* theirs = nullptr;
    VTermScreen* reference = nullptr;
    int rows, columns;

    Pair(int screenRows, int screenColumns) : rows(screenRows), columns(screenColumns) {
        ours = vterm_new(rows, columns);
        vterm_set_utf8(ours, 1);
        pc::pty::AttachChildScreen(screen, vterm_obtain_state(ours), rows, columns);
        theirs = vterm_new(rows, columns);
        vterm_set_utf8(theirs, 1);
        reference = vterm_obtain_screen(theirs);
        // Without this call libvterm's screen ignores the switch to the alternate screen, and the
        // cases that use it could not agree. The hard reset then gives the reference its starting
        // state.
        vterm_screen_enable_altscreen(reference, 1);
        vterm_screen_reset(reference, 1);
    }
    ~Pair() {
        // vterm_free also releases the state and the screen obtained from a terminal, so reference
        // needs no call of its own.
        vterm_free(ours);
        vterm_free(theirs);
    }
    // A copy would hold the same two handles and free them a second time.
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;

    // Through the UTF-8 repair, as the window's terminal writes: libvterm
    // overflows its stack on a character split between two writes.
    void Write(std::string_view bytes) {
        // The repair runs once and its result goes to both terminals, so they cannot differ in
        // what they were given.
        std::string whole;
        pc::pty::RepairUtf8(carry, bytes, whole);
        vterm_input_write(ours, whole.data(), whole.size());
        vterm_input_write(theirs, whole.data(), whole.size());
    }
    // Holds the repair's state from one Write to the next, so a pair takes one continuous stream.
    pc::pty::Utf8Carry carry;

    // The first cell that differs, described; empty when none does.
    std::string FirstDifference() const {
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < columns; ++col) {
                VTermScreenCell want{};
                vterm_screen_get_cell(reference, VTermPos{row, col}, &want);
                const ChildCell& got = pc::pty::CellAt(screen, row, col);
                // The reference reports reverse with the whole screen's reversal already worked
                // in, while ChildScreen keeps the two apart. On a reversed screen a plain cell
                // thus counts as reversed and a reversed one as plain.
                const bool reverse = got.reverse != screen.reverseScreen;
                // Only the first code point of a cell is compared; combining marks stored after it
                // in the reference are left out.
                if (got.ch == want.chars[0] && vterm_color_is_equal(&got.fg, &want.fg) &&
                    vterm_color_is_equal(&got.bg, &want.bg) && got.bold == (want.attrs.bold != 0) &&
                    got.blink == (want.attrs.blink != 0) && reverse == (want.attrs.reverse != 0))
                    continue;
                // Colours take part in the comparison but not in this text: if each printed pair
                // agrees, it is a colour that differs.
                std::ostringstream out;
                out << "row " << row << " column " << col << ": character " << got.ch << " against "
                    << want.chars[0] << ", bold " << got.bold << '/' << want.attrs.bold
                    << ", blink " << got.blink << '/' << want.attrs.blink << ", reverse " << reverse
                    << '/' << want.attrs.reverse;
                return out.str();
            }
        return {};
    }
};

// Lines enough to scroll a screen of 25 several times over, in colours.
std::string Lines(int count, std::string_view end = "\r\n") {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "\x1b[" + std::to_string(31 + i % 7) + (i % 3 == 0 ? ";1" : "") + "mline " +
                std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), '=');
        text += end;
    }
    return text;
}

struct Case {
    const char* name;
    std::string output;
};

const std::vector<Case>& Cases() {
    // Built on the first call and kept, as the texts are the same for both screen heights. The
    // hard reset is written \033c because in \x1bc the c would be read as one more hex digit.
    static const std::vector<Case> cases = {
        {"lines scrolling past the bottom", Lines(100)},
        {"a line feed alone keeps the column", Lines(40, "\n")},
        {"a scroll region", "\x1b[5;12r\x1b[12;1H" + Lines(30) + "\x1b[r" + Lines(3)},
        {"reverse index at the top of a region", "x\x1b[3;9r\x1b[3;1H\x1bM\x1bMab\x1bM" + Lines(5)},
        {"scroll up and down by counts",
         Lines(25) + "\x1b[3S\x1b[2T\x1b[99S" + Lines(4) + "\x1b[99T\x1b[4;8r\x1b[2S\x1b[5T"},
        {"lines inserted and deleted",
         Lines(25) + "\x1b[10;1H\x1b[2L\x1b[5;1H\x1b[3M\x1b[24;1H\x1b[9L"},
        {"characters inserted and deleted",
         Lines(25) + "\x1b[7;5H\x1b[4@\x1b[12;3H\x1b[2P\x1b[1;1H\x1b[99P"},
        {"a scroll between left and right margins", Lines(25) + "\x1b[?69h\x1b[10;40s\x1b[25;20H" +
                                                        Lines(6) + "\x1b[5@\x1b[3P\x1b[?69l" +
                                                        Lines(2)},
        {"the alternate screen and back", Lines(30) + "\x1b[?1049h\x1b[44m" + Lines(40) +
                                              "\x1b[?1049l" + "\x1b[?47h\x1b[2Jalt\x1b[?47l"},
        {"a selective erase keeps protected cells",
         "\x1b[1\"qkept\x1b[0\"q gone\r\n\x1b[1\"qrow\x1b[0\"q "
         "also\x1b[1;1H\x1b[?2J\x1b[2;3H\x1b[?2K"},
        {"erases take the background colour",
         Lines(10) +
             "\x1b[44m\x1b[5;5H\x1b[K\x1b[7;1H\x1b[1K\x1b[2K\x1b[45m\x1b[J\x1b[46m\x1b[1J\x1b[10X"},
        {"the whole screen reversed", Lines(10) + "\x1b[7mrev\x1b[?5h\x1b[27mplain"},
        {"wide characters in the middle and at the edge",
         "\xe6\x97\xa5\xe6\x9c\xac\x1b[1;79H\xe6\x97\xa5\xe6\x9c\xac\x1b[3;80H\xe6\x97\xa5 "
         "\x1b[1;2Hx"},
        {"combining characters", "e\xcc\x81 a\xcc\x88\xcc\x81"},
        {"a double-width line", Lines(3) + "\x1b[2;1H\x1b#6\x1b[3;1H\x1b#3\x1b[1;1H\x1b#5"},
        {"the alignment pattern", "\x1b#8"},
        {"colours of 256 and of 24 bits",
         "\x1b[38;5;200mA\x1b[48;5;17mB\x1b[38;2;1;2;3;48;2;250;128;0mC\x1b[39;49mD\x1b[5mE\x1b[25;"
         "7mF"},
        {"insert mode", Lines(5) + "\x1b[4h\x1b[3;1Hinserted\x1b[1;75Hwrapping past\x1b[4l"},
        {"a soft and a hard reset", Lines(30) + "\x1b[44m\x1b[!p" + Lines(2) + "\033c" + Lines(1)},
        {"origin mode in a region",
         "\x1b[5;10r\x1b[?6h\x1b[1;1Htop\x1b[99;1H" + Lines(8) + "\x1b[?6l\x1b[r"},
    };
    return cases;
}

TEST(ChildScreen, EachWayCellsMoveOrGoAsLibvtermsScreenDoes) {
    for (const Case& c : Cases()) {
        // The same output takes different paths at the two heights: 30 lines scroll a screen of 25
        // rows but leave free rows on one of 50.
        for (const int rows : {25, 50}) {
            Pair pair(rows, 80);
            pair.Write(c.output);
            EXPECT_EQ(pair.FirstDifference(), "") << c.name << ", " << rows << " rows";
        }
    }
}

// Pieces of output in a random order, in reads of random length, so a move
// meets every state a scroll region, margins and the alternate screen leave.
TEST(ChildScreen, GeneratedOutputEndsAsOnLibvtermsScreen) {
    // Many pieces leave a state behind, such as a region, margins, insert mode, protection or a
    // reversed screen, which then acts on the pieces that follow. The run of 90 letters is wider
    // than the 80 columns, so it wraps by itself.
    const std::vector<std::string> pieces = {
        "text ",
        "\r\n",
        "\n",
        "\x1bM",
        "\x1b[3S",
        "\x1b[2T",
        "\x1b[L",
        "\x1b[3M",
        "\x1b[2@",
        "\x1b[4P",
        "\x1b[5;15r",
        "\x1b[r",
        "\x1b[?69h\x1b[7;50s",
        "\x1b[?69l",
        "\x1b[?1049h",
        "\x1b[?1049l",
        "\x1b[44m",
        "\x1b[0m",
        "\x1b[1;5;7m",
        "\x1b[K",
        "\x1b[J",
        "\x1b[2J",
        "\x1b[1\"q",
        "\x1b[0\"q",
        "\x1b[?2J",
        "\x1b[?5h",
        "\x1b[?5l",
        "\xe6\x97\xa5",
        "\x1b#6",
        "\x1b#5",
        "\x1b[4h",
        "\x1b[4l",
        "\x1b[20;70H",
        "\x1b[1;1H",
        "\x1b[25;1H",
        "\x1b[12;40H",
        "\x1b[6X",
        "\x1b[38;5;99m",
        std::string(90, 'w'),
    };
    for (int seed = 1; seed <= 200; ++seed) {
        // mt19937 gives the same numbers for a seed with every standard library, and plain
        // remainders keep it so, where the library's distributions may differ. A failing seed can
        // therefore be run again with the same output and read lengths.
        std::mt19937 random(static_cast<unsigned>(seed));
        std::string output;
        for (int i = 0; i < 300; ++i) output += pieces[random() % pieces.size()];
        Pair pair(seed % 2 == 0 ? 25 : 50, 80);
        for (std::size_t at = 0; at < output.size();) {
            // 1 to 64 bytes, so a read can end inside an escape sequence or between the three
            // bytes of the wide character. substr shortens the last read where fewer bytes are
            // left.
            const std::size_t length = 1 + random() % 64;
            pair.Write(std::string_view(output).substr(at, length));
            at += length;
        }
        const std::string difference = pair.FirstDifference();
        EXPECT_EQ(difference, "") << "seed " << seed;
        // EXPECT_EQ alone would carry on, so the loop is left at the first seed that fails.
        if (!difference.empty()) break;
    }
}

// Only the cells the child changed reach video memory, so what else drew
// there (the saver, a dialog) stays around a clock's one cell; a scroll
// brings every row of it.
TEST(ChildScreen, OnlyWhatTheChildChangedReachesVideoMemory) {
    harness::Session s;
    std::string afterCell, afterWide, afterScroll;
    s.Run(1000, [&] {
        SetTextMode(3);
        // No child process is started: feed hands over the output by hand and shows it at once, so
        // each look at the screen comes after the transfer.
        pc::pty::ChildTerminal* terminal = pc::pty::OpenChildTerminal();
        pc::pty::SetChildTerminalOutput(*terminal, -1);
        const auto feed = [&](std::string_view bytes) {
            pc::pty::FeedChildOutput(*terminal, bytes.data(), bytes.size());
            pc::pty::ShowChildTerminal(*terminal);
        };
        feed("\x1b[2;1Hthe child's row");
        const auto drawOver = [] {
            // A cell is two bytes, the character first, so 2 * (80 + x) is the character in column
            // x + 1 of row 2. The child's screen knows nothing of the Z, which stays until a cell
            // is transferred again.
            for (int x = 0; x < 80; ++x) TextVideoMemory()[2 * (80 + x)] = 'Z';
        };
        drawOver();
        feed("\x1b[2;5Hx");
        afterCell = harness::ScreenRow(2);
        drawOver();
        feed("\x1b[2;79H\xe6\x97\xa5");  // both halves of a wide character
        afterWide = harness::ScreenRow(2);
        drawOver();
        // A line feed on the bottom row of 25 scrolls the screen and brings row 2 up to row 1.
        feed("\x1b[25;1H\n");
        afterScroll = harness::ScreenRow(1);
        pc::pty::CloseChildTerminal(terminal);
    });
    EXPECT_EQ(afterCell,
              "ZZZZ"
              "x" +
                  std::string(75, 'Z'));
    // The wide character shows as a question mark in column 79 and a blank in column 80.
    EXPECT_EQ(afterWide, std::string(78, 'Z') + "? ");
    // The moved row comes whole from the child's screen, so no Z is left. Its 15 letters and 63
    // blanks make 78 columns, the question mark is the 79th, and the blank after it is trimmed
    // off.
    EXPECT_EQ(harness::Trimmed(afterScroll), "the xhild's row" + std::string(63, ' ') + "?");
}

}  // namespace
