/*
 * Keeps the cells of a child's terminal screen, fed by libvterm's state callbacks.
 * AttachChildScreen comes first: it sizes two buffers, registers the callbacks and resets the
 * state; from then on each callback that needs the screen reaches it through the user pointer.
 * Cells are written to the shown buffer through a table of stored row numbers, so a scroll of
 * whole rows moves no cells. Each write also widens a span of changed columns for its row, and the
 * spans grow until ClearChanges empties them.
 */
#include "platform/pty/child_screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace pc::pty {
namespace {

ChildScreen& Of(void* user) { return *static_cast<ChildScreen*>(user); }

// The cells of a screen row, wherever they are stored. The pointer stands for that row only until
// a scroll turns the table or the other buffer is shown.
ChildCell* Row(ChildScreen& s, int row) {
    const int stored = s.storedAt[s.shown][static_cast<std::size_t>(row)];
    return s.cells[s.shown].data() + static_cast<std::size_t>(stored) * s.columns;
}

// A rectangle cut to the screen. libvterm's own lie inside it, but one of
// its faults (a glyph of width -1 in insert mode) once reached outside, and
// a cut costs nothing beside the cells it guards.
bool Clip(const ChildScreen& s, VTermRect& r) {
    r.start_row = std::max(r.start_row, 0);
    r.end_row = std::min(r.end_row, s.rows);
    r.start_col = std::max(r.start_col, 0);
    r.end_col = std::min(r.end_col, s.columns);
    return r.start_row < r.end_row && r.start_col < r.end_col;
}

// One span per row, so the gap between two changes counts as changed: columns 2 to 5 and then 10
// to 12 give 2 to 12. The rows must already lie on the screen, as nothing is cut here.
void Changed(ChildScreen& s, VTermRect r) {
    for (int row = r.start_row; row < r.end_row; ++row) {
        ChildScreen::Span& span = s.changed[static_cast<std::size_t>(row)];
        span.first = std::min(span.first, r.start_col);
        span.end = std::max(span.end, r.end_col);
    }
}

void Changed(ChildScreen& s, int fromRow, int toRow) {
    std::fill(s.changed.begin() + fromRow, s.changed.begin() + toRow,
              ChildScreen::Span{0, s.columns});
}

// Erased cells take the pen's colours (the background-colour erase xterm does).
void EraseCells(ChildScreen& s, VTermRect r, bool selective) {
    if (!Clip(s, r)) return;
    // The pen's bold, blink and reverse go into the blank along with its colours. Protection is
    // dropped, so a later selective erase can clear the cell again.
    ChildCell blank = s.pen;
    blank.ch = 0;
    blank.protect = false;
    for (int row = r.start_row; row < r.end_row; ++row) {
        ChildCell* cells = Row(s, row);
        for (int col = r.start_col; col < r.end_col; ++col)
            if (!selective || !cells[col].protect) cells[col] = blank;
    }
    Changed(s, r);
}

int PutGlyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
    ChildScreen& s = Of(user);
    if (pos.row < 0 || pos.row >= s.rows || pos.col < 0 || pos.col >= s.columns) return 0;
    ChildCell* cells = Row(s, pos.row);
    ChildCell& cell = cells[pos.col];
    cell = s.pen;
    // Only the first code point is kept; combining marks that follow it are dropped.
    cell.ch = info->chars[0];
    cell.protect = info->protected_cell != 0;
    // A glyph of width 2 at column 10 marks column 11 as its right half; at the last column there
    // is no room and nothing is marked.
    for (int col = pos.col + 1; col < pos.col + info->width && col < s.columns; ++col)
        cells[col].ch = kWideRightHalf;
    Changed(s,
            VTermRect{pos.row, pos.row + 1, pos.col, std::min(pos.col + info->width, s.columns)});
    return 1;
}

// A scroll of whole rows turns the rows' numbers; any other libvterm does
// itself through MoveCells and Erase.
int ScrollRect(VTermRect rect, int downward, int rightward, void* user) {
    ChildScreen& s = Of(user);
    // The table can only turn rows of full width: a narrower scroll would drag along the cells
    // beside the rectangle.
    if (rightward != 0 || rect.start_col != 0 || rect.end_col != s.columns) return 0;
    if (!Clip(s, rect)) return 1;
    const int height = rect.end_row - rect.start_row;
    // Nothing of the old rows would remain, and the rotations below need a distance within the
    // height.
    if (std::abs(downward) >= height) {
        EraseCells(s, rect, false);
        return 1;
    }
    const auto first = s.storedAt[s.shown].begin() + rect.start_row;
    const auto last = s.storedAt[s.shown].begin() + rect.end_row;
    VTermRect brought = rect;
    if (downward > 0) {
        // With rows stored as 0 1 2 3, a scroll by 1 gives 1 2 3 0: the old top row is reused at
        // the bottom, and brought shrinks to that row.
        std::rotate(first, first + downward, last);
        brought.start_row = rect.end_row - downward;
    } else {
        std::rotate(first, last + downward, last);
        // downward is negative here, so the minus adds: at -1 the table 0 1 2 3 becomes 3 0 1 2
        // and brought is the top row alone.
        brought.end_row = rect.start_row - downward;
    }
    Changed(s, rect.start_row, rect.end_row);
    // Comes after the rotation because the erase finds its rows through the turned table; before
    // it, rows still in use would be blanked.
    EraseCells(s, brought, false);
    return 1;
}

int MoveCells(VTermRect dest, VTermRect src, void* user) {
    ChildScreen& s = Of(user);
    // Offsets from destination to source: a move from row 5 to row 3 gives down = 2.
    const int down = src.start_row - dest.start_row, right = src.start_col - dest.start_col;
    // Only where both the source and its destination are on the screen.
    if (!Clip(s, src)) return 1;
    // What was cut from the source is cut from the destination too. Source rows -1 to 3 moving to
    // 0 to 4 have down = -1; the source becomes 0 to 3, so the destination becomes 1 to 4.
    dest.start_row = std::max(dest.start_row, src.start_row - down);
    dest.end_row = std::min(dest.end_row, src.end_row - down);
    dest.start_col = std::max(dest.start_col, src.start_col - right);
    dest.end_col = std::min(dest.end_col, src.end_col - right);
    if (!Clip(s, dest)) return 1;
    const auto width = static_cast<std::size_t>(dest.end_col - dest.start_col);
    const int height = dest.end_row - dest.start_row;
    // Each row read before it is written over: from the top when the cells move up.
    for (int i = 0; i < height; ++i) {
        const int row = down >= 0 ? dest.start_row + i : dest.end_row - 1 - i;
        // A move sideways within one row can overlap itself, which memmove allows.
        std::memmove(Row(s, row) + dest.start_col, Row(s, row + down) + dest.start_col + right,
                     width * sizeof(ChildCell));
    }
    Changed(s, dest);
    return 1;
}

int Erase(VTermRect rect, int selective, void* user) {
    EraseCells(Of(user), rect, selective != 0);
    return 1;
}

int SetPenAttr(VTermAttr attr, VTermValue* val, void* user) {
    // One pen serves both buffers, and a change affects only cells written or erased later.
    ChildCell& pen = Of(user).pen;
    switch (attr) {
        case VTERM_ATTR_BOLD:
            pen.bold = val->boolean != 0;
            break;
        case VTERM_ATTR_BLINK:
            pen.blink = val->boolean != 0;
            break;
        case VTERM_ATTR_REVERSE:
            pen.reverse = val->boolean != 0;
            break;
        case VTERM_ATTR_FOREGROUND:
            pen.fg = val->color;
            break;
        case VTERM_ATTR_BACKGROUND:
            pen.bg = val->color;
            break;
        default:
            break;  // what the PC's cells cannot show
    }
    return 1;
}

int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
    ChildScreen& s = Of(user);
    if (prop == VTERM_PROP_ALTSCREEN) {
        // Only the index changes: each buffer keeps its cells and row table, so leaving the
        // alternate screen brings back the main one as it was.
        s.shown = val->boolean != 0 ? 1 : 0;
        Changed(s, 0, s.rows);
    } else if (prop == VTERM_PROP_REVERSE) {
        s.reverseScreen = val->boolean != 0;
        Changed(s, 0, s.rows);
    }
    return 1;  // 0 would refuse the change (the alternate screen)
}

// A line made double-width keeps only its left half, as libvterm's screen did.
int SetLineInfo(int row, const VTermLineInfo* now, const VTermLineInfo* before, void* user) {
    const bool turned =
        now->doublewidth != before->doublewidth || now->doubleheight != before->doubleheight;
    if (turned && now->doublewidth != 0) {
        ChildScreen& s = Of(user);
        // On 80 columns this blanks columns 40 to 79. A line turned back to single width is left
        // alone.
        EraseCells(s, VTermRect{row, row + 1, s.columns / 2, s.columns}, false);
    }
    return 1;
}

constexpr VTermStateCallbacks kCallbacks{
    .putglyph = PutGlyph,
    .movecursor = nullptr,
    .scrollrect = ScrollRect,
    .moverect = MoveCells,
    .erase = Erase,
    .initpen = nullptr,
    .setpenattr = SetPenAttr,
    .settermprop = SetTermProp,
    .bell = nullptr,
    .resize = nullptr,
    .setlineinfo = SetLineInfo,
};

}  // namespace

void AttachChildScreen(ChildScreen& s, VTermState* state, int rows, int columns) {
    s.rows = rows;
    s.columns = columns;
    for (int b = 0; b < 2; ++b) {
        s.cells[b].assign(static_cast<std::size_t>(rows * columns), ChildCell{});
        s.storedAt[b].resize(static_cast<std::size_t>(rows));
        std::iota(s.storedAt[b].begin(), s.storedAt[b].end(), 0);
    }
    s.shown = 0;
    s.pen = ChildCell{};
    s.reverseScreen = false;
    s.changed.assign(static_cast<std::size_t>(rows), ChildScreen::Span{0, columns});
    // libvterm keeps the address of s, so s must stay in place while the state can call back. The
    // buffers are sized before this because the reset on the next line already runs callbacks.
    vterm_state_set_callbacks(state, &kCallbacks, &s);
    vterm_state_reset(state, 1);
}

void ClearChanges(ChildScreen& s) {
    // An empty span starts at the right edge and ends at 0, so the first change's min and max take
    // over its own columns.
    std::fill(s.changed.begin(), s.changed.end(), ChildScreen::Span{s.columns, 0});
}

}  // namespace pc::pty
