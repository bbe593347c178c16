#pragma once
// The cells of a child's terminal, kept for libvterm's state layer in place
// of libvterm's own screen. Its screen moved every row's cells for each line
// that scrolled off, three quarters of the viewer's time under a child that
// floods the terminal; here the rows are held by an index, so a scroll of the
// whole width moves row numbers and blanks the rows it brings in. What the
// window shows of a cell is kept: the first character, the colours, bold,
// blink, reverse, and the protection a selective erase respects.
#include <vterm.h>

#include <cstdint>
#include <vector>

namespace pc::pty {

// The right half of a wide character, as libvterm's screen marks it.
constexpr std::uint32_t kWideRightHalf = 0xFFFFFFFFu;

struct ChildCell {
    std::uint32_t ch = 0;  // 0 for a blank
    VTermColor fg{}, bg{};
    bool bold = false, blink = false, reverse = false;
    bool protect = false;  // DECSCA: kept by a selective erase
};

struct ChildScreen {
    int rows = 0, columns = 0;
    // The main screen and the alternate one full-screen programs draw on.
    std::vector<ChildCell> cells[2];
    std::vector<int> storedAt[2];  // the stored row each row of the screen shows
    int shown = 0;
    ChildCell pen;               // what new glyphs and erased cells take
    bool reverseScreen = false;  // DECSCNM: every cell's reverse turned over
    // What changed in each row since the last ClearChanges, so a clock's one
    // cell redraws one cell: columns [first, end), none while first >= end.
    struct Span {
        int first, end;
    };
    std::vector<Span> changed;
};

// A blank screen of this size drawing what `state` decides; the state is
// then reset (hard), which erases it with the default pen.
void AttachChildScreen(ChildScreen& screen, VTermState* state, int rows, int columns);

inline const ChildCell& CellAt(const ChildScreen& s, int row, int column) {
    const int stored = s.storedAt[s.shown][static_cast<std::size_t>(row)];
    return s.cells[s.shown][static_cast<std::size_t>(stored * s.columns + column)];
}

void ClearChanges(ChildScreen& screen);

}  // namespace pc::pty
