/*
 * Chooses which part of the emulated text screen the terminal shows and turns it into a Frame of
 * glyphs and final colours. FitViewport sizes and places the window, PanViewport shifts it, and
 * ComposeFrame resolves attributes, blinking, pointer and cursor inside it; DriverPointFor goes
 * the other way, from a terminal cell to mouse units. IsNewPage and DrawnCells compare the screen
 * with an earlier copy of its bytes, and the block DrawnCells finds has the form FitViewport takes
 * as its fallback. No state is kept here: the viewport passes in and out by value, and
 * ComposeFrame relies on it lying within the screen.
 */
#include "platform/terminal/frame.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace pc::term {
namespace {

// What a monochrome display adapter shows for an attribute.
Cell MonoCell(std::uint8_t glyph, std::uint8_t attr, bool blinkOn) {
    constexpr Rgb kBlack = 0x000000, kNormal = 0xAAAAAA, kBright = 0xFFFFFF;
    Cell cell{glyph, kNormal, kBlack, false};
    const int fore = attr & 0x07, back = (attr >> 4) & 0x07;
    const bool bright = (attr & 0x08) != 0;
    // Only 0x70 and its bright or blinking variants are shown reversed; another background, as in
    // 0x17, stays black.
    if (back == 7 && fore == 0) {
        cell.fg = kBlack;
        cell.bg = kNormal;
    } else if (back == 0 && fore == 0) {
        cell.fg = kBlack;  // invisible
    } else {
        cell.fg = bright ? kBright : kNormal;
        // Foreground 1 on black means underlined: 0x01 is normal, 0x09 bright.
        cell.underline = fore == 1 && back == 0;
    }
    // In the off phase the text takes its background's colour; the underline must go too, or it
    // would stay on the screen.
    if ((attr & 0x80) != 0 && !blinkOn) {
        cell.fg = cell.bg;
        cell.underline = false;
    }
    return cell;
}

// palette: the picture's own 16 colours, or the VGA's; own: the cell's colours
// beside its attribute, kAttributeColour where the attribute's stand.
Cell ColourCell(std::uint8_t glyph, std::uint8_t attr, bool blinkOn, bool grey, bool blink,
                const std::array<Rgb, 16>& palette, CellColours own) {
    // Bit 7 is either blink or the background's high bit: 0x9E is colour 14 on 1, blinking, when
    // blink is on, and 14 on 9 when it is off.
    Cell cell{glyph, palette[attr & 0x0F], palette[(attr >> 4) & (blink ? 0x07 : 0x0F)], false};
    if (own.fore != kAttributeColour) cell.fg = own.fore;
    if (own.back != kAttributeColour) cell.bg = own.back;
    // Tested after the cell's own colours are in, so hidden text matches the background really
    // shown; grey comes last and so covers both.
    if (blink && (attr & 0x80) != 0 && !blinkOn) cell.fg = cell.bg;
    if (grey) {
        cell.fg = GreyOf(cell.fg);
        cell.bg = GreyOf(cell.bg);
    }
    return cell;
}

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// Nothing drawn there: a blank on black.
bool Blank(const ScreenView& screen, int x, int y) {
    // Cells lie row by row, two bytes each: the character, then its attribute.
    const std::uint8_t* cell = screen.cells + 2 * (y * screen.columns + x);
    const std::uint8_t background = screen.blink ? 0x70 : 0xF0;
    return (cell[0] == ' ' || cell[0] == 0x00 || cell[0] == 0xFF) && (cell[1] & background) == 0;
}

bool AllBlank(const ScreenView& screen, int left, int top, int right, int bottom) {
    // The bounds are inclusive and cut to the screen, so a strip wholly outside counts as blank.
    for (int y = std::max(top, 0); y <= std::min(bottom, screen.rows - 1); ++y)
        for (int x = std::max(left, 0); x <= std::min(right, screen.columns - 1); ++x)
            if (!Blank(screen, x, y)) return false;
    return true;
}

// What the cursor is in (the menu's entries, a dialog): the cells around it
// up to a ring of blank cells, corners included.
CellBlock BlockAround(const ScreenView& screen, int x, int y) {
    CellBlock b{x, y, x, y};
    // Each round tries the four sides and stops after one in which none grew. The strips reach one
    // cell past the block's ends, so for columns 5 to 9 the row above is tested from 4 to 10 and a
    // diagonal neighbour counts. A cell with only blanks around it stays a block of one.
    for (bool grown = true; grown;) {
        grown = false;
        if (b.top > 0 && !AllBlank(screen, b.left - 1, b.top - 1, b.right + 1, b.top - 1)) {
            --b.top;
            grown = true;
        }
        if (b.bottom < screen.rows - 1 &&
            !AllBlank(screen, b.left - 1, b.bottom + 1, b.right + 1, b.bottom + 1)) {
            ++b.bottom;
            grown = true;
        }
        if (b.left > 0 && !AllBlank(screen, b.left - 1, b.top - 1, b.left - 1, b.bottom + 1)) {
            --b.left;
            grown = true;
        }
        if (b.right < screen.columns - 1 &&
            !AllBlank(screen, b.right + 1, b.top - 1, b.right + 1, b.bottom + 1)) {
            ++b.right;
            grown = true;
        }
    }
    return b;
}

// Moves start (the first shown of `shown`) as little as brings first..last
// into view, when they fit.
int Hold(int start, int shown, int first, int last) {
    // A range too long to fit leaves start alone. Otherwise, with 40 shown from 0, the range 30 to
    // 50 moves start to 11, which puts 50 on the last place.
    if (last - first + 1 > shown) return start;
    if (first < start) return first;
    if (last >= start + shown) return last - shown + 1;
    return start;
}

// The hint row in the longest of its forms that fits the width.
std::string Hint(const ScreenView& screen, const Viewport& view, int width) {
    // Shown counted from 1, both ends included: left 10 with 60 columns reads 11-70.
    const std::string columns =
        std::to_string(view.left + 1) + "-" + std::to_string(view.left + view.columns);
    const std::string rows =
        std::to_string(view.top + 1) + "-" + std::to_string(view.top + view.rows);
    const std::string size = std::to_string(screen.columns) + "x" + std::to_string(screen.rows);
    const std::string forms[] = {
        " columns " + columns + " rows " + rows + " of " + size +
            " - Shift+arrows, Alt+PgUp/PgDn, wheel ",
        " columns " + columns + " rows " + rows + " of " + size + " - Shift+arrows ",
        " columns " + columns + " rows " + rows + " of " + size + " ",
        " " + columns + "," + rows + " of " + size + " ",
        " " + columns + "," + rows + " ",
    };
    // The forms run from longest to shortest, so the first that fits tells the most; if none fits,
    // the shortest is cut.
    for (const std::string& form : forms)
        if (static_cast<int>(form.size()) <= width) return form;
    return forms[std::size(forms) - 1].substr(0, static_cast<std::size_t>(std::max(width, 0)));
}

}  // namespace

Viewport FitViewport(const ScreenView& screen, int termColumns, int termRows, Viewport previous,
                     Follow follow, const CellBlock& drawn) {
    const int width = CellWidthFor(screen.columns);
    Viewport view;
    // Terminal columns are divided by the cell's width, so 80 of them hold 40 double-width cells.
    // At least one cell remains even in a terminal too small for it.
    view.columns = std::max(1, std::min(screen.columns, termColumns / width));
    view.rows = std::max(1, std::min(screen.rows, termRows));
    view.clipped = view.columns < screen.columns || view.rows < screen.rows;
    // A hint would cost a second row here: a 25-row screen in 24 rows shows 24 of them rather than
    // 23 and a hint.
    const bool oneRowShort = view.columns == screen.columns && view.rows == screen.rows - 1;
    view.hint = view.clipped && termRows > 1 && !oneRowShort;
    // When the cells fill the terminal, the hint takes the last row; when only columns are cut
    // off, a free row below may already hold it.
    if (view.hint && view.rows == termRows) view.rows = termRows - 1;
    if (follow == Follow::NewScreen) previous.left = previous.top = 0;
    // The previous place may come from another size of screen or terminal, so it is brought back
    // into range even when the view isn't following.
    view.left = Clamp(previous.left, 0, screen.columns - view.columns);
    view.top = Clamp(previous.top, 0, screen.rows - view.rows);
    if (follow != Follow::Keep) {
        const int x = Clamp(screen.cursorX, 0, screen.columns - 1);
        const int y = Clamp(screen.cursorY, 0, screen.rows - 1);
        // The cursor's cell is brought in first, so it stays in view if the block around it proves
        // too big and Hold leaves the start alone.
        view.left = Hold(view.left, view.columns, x, x);
        view.top = Hold(view.top, view.rows, y, y);
        // The menu or dialog the cursor is in, whole where it fits: not its
        // highlighted entry on the edge with the others out of sight.
        if (view.clipped) {
            CellBlock block = BlockAround(screen, x, y);
            // A cursor parked alone on a blank says nothing about where the content is, so the
            // freshly drawn cells are followed instead, even if that moves the cursor out of view.
            if (block.left == block.right && block.top == block.bottom && Blank(screen, x, y) &&
                !drawn.Empty())
                block = drawn;
            view.left = Hold(view.left, view.columns, block.left, block.right);
            view.top = Hold(view.top, view.rows, block.top, block.bottom);
        }
    }
    return view;
}

bool IsNewPage(const ScreenView& screen, std::string_view before) {
    const auto cells = static_cast<std::size_t>(screen.columns * screen.rows);
    // A copy of another size, an empty one included, can't be compared and counts as a new page.
    if (before.size() != 2 * cells) return true;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < cells; ++i)
        differ += screen.cells[2 * i] != static_cast<std::uint8_t>(before[2 * i]) ||
                  screen.cells[2 * i + 1] != static_cast<std::uint8_t>(before[2 * i + 1]);
    // More than half must differ, in character or attribute: on 80x25 that is 1001 cells, not
    // 1000.
    return differ > cells / 2;
}

CellBlock DrawnCells(const ScreenView& screen, std::string_view before) {
    const bool sameSize =
        before.size() == static_cast<std::size_t>(2 * screen.columns * screen.rows);
    // The box starts inside out, so the first cell found sets its four sides, and it stays that
    // way if none is found.
    CellBlock drawn{screen.columns, screen.rows, -1, -1};
    for (int y = 0; y < screen.rows; ++y) {
        for (int x = 0; x < screen.columns; ++x) {
            const std::size_t at = static_cast<std::size_t>(2 * (y * screen.columns + x));
            if (sameSize && screen.cells[at] == static_cast<std::uint8_t>(before[at]) &&
                screen.cells[at + 1] == static_cast<std::uint8_t>(before[at + 1]))
                continue;
            // Cells that were merely erased don't widen the box.
            if (Blank(screen, x, y)) continue;
            drawn.left = std::min(drawn.left, x);
            drawn.right = std::max(drawn.right, x);
            drawn.top = std::min(drawn.top, y);
            drawn.bottom = std::max(drawn.bottom, y);
        }
    }
    return drawn;
}

Viewport PanViewport(const ScreenView& screen, Viewport view, int dx, int dy) {
    // Panning stops at the edges: with 60 of 80 columns shown, left goes no further than 20.
    view.left = Clamp(view.left + dx, 0, screen.columns - view.columns);
    view.top = Clamp(view.top + dy, 0, screen.rows - view.rows);
    return view;
}

DriverPoint DriverPointFor(int termColumn, int termRow, const ScreenView& screen,
                           const Viewport& view) {
    const int width = CellWidthFor(screen.columns);
    // Terminal positions count from 1, so with double-width cells columns 3 and 4 both give the
    // view's second cell. Clicks outside, such as on the hint row, land on the nearest shown cell.
    const int column =
        Clamp(view.left + (termColumn - 1) / width, view.left, view.left + view.columns - 1);
    const int row = Clamp(view.top + termRow - 1, view.top, view.top + view.rows - 1);
    // The driver counts 8 units per cell both ways, so column 14 is 112; ComposeFrame divides by
    // the same 8.
    return DriverPoint{8 * column, 8 * row};
}

Frame ComposeFrame(const ScreenView& screen, const MousePointer& pointer, bool blinkOn,
                   const Viewport& view) {
    Frame frame;
    frame.columns = view.columns;
    frame.rows = view.rows;
    frame.cellWidth = CellWidthFor(screen.columns);
    frame.cells.resize(static_cast<std::size_t>(view.columns * view.rows));
    const bool mono = screen.biosMode == 7;
    const bool grey = screen.biosMode == 0 || screen.biosMode == 2;
    const int pointerX = pointer.x / 8, pointerY = pointer.y / 8;
    // Without a colour plane in use, the cells take the VGA palette and no colours of their own.
    const ScreenColourPlane* plane = ShowsCanvas(screen) ? screen.colours : nullptr;
    const std::array<Rgb, 16>& palette = plane != nullptr ? plane->palette : kVgaPalette;
    for (int y = 0; y < view.rows; ++y) {
        for (int x = 0; x < view.columns; ++x) {
            const int sx = view.left + x, sy = view.top + y;
            const std::uint8_t* src = screen.cells + 2 * (sy * screen.columns + sx);
            std::uint8_t attr = src[1];
            // The driver's default text pointer: screen mask 77FFh, cursor mask 7700h.
            if (pointer.visible && sx == pointerX && sy == pointerY)
                attr = static_cast<std::uint8_t>((attr & 0x77) ^ 0x77);
            const auto at = static_cast<std::size_t>(sy * screen.columns + sx);
            // A plane with fewer cells than the screen leaves the rest to their default
            // CellColours.
            const CellColours own =
                plane != nullptr && at < plane->cells.size() ? plane->cells[at] : CellColours{};
            Cell cell = mono ? MonoCell(src[0], attr, blinkOn)
                             : ColourCell(src[0], attr, blinkOn, grey, screen.blink, palette, own);
            // A terminal's own full block can leave a seam of the background
            // along its edge (xterm's first pixel row); a blank on a
            // background of the block's colour covers the cell.
            if (cell.glyph == 0xDB && !cell.underline) cell = Cell{' ', cell.fg, cell.fg, false};
            frame.cells[static_cast<std::size_t>(y * view.columns + x)] = cell;
        }
    }
    // The cursor is placed relative to the view and shown only inside it; above or left of it, the
    // stored place is held at 0, not negative.
    const int cx = screen.cursorX - view.left, cy = screen.cursorY - view.top;
    frame.cursorVisible =
        !screen.cursor.Hidden() && cx >= 0 && cy >= 0 && cx < view.columns && cy < view.rows;
    frame.cursorX = std::max(0, cx);
    frame.cursorY = std::max(0, cy);
    // The hint's width is in terminal columns, so double-width cells count twice.
    if (view.hint) frame.hint = Hint(screen, view, view.columns * frame.cellWidth);
    return frame;
}

}  // namespace pc::term
