/*
 * Writes the escape sequences and UTF-8 text that turn the screen described by the shadow into a
 * new frame. EncodeFrame picks the cells to send; each goes through MoveTo, SetPen and
 * AppendGlyph, which append bytes and read or update the shadow's cursor and pen. The shadow must
 * follow the bytes exactly, so where the terminal's cursor is in doubt its position is marked
 * unknown and the next move is absolute. The frame becomes the shadow's picture last, because the
 * comparison reads the old one.
 */
#include "platform/terminal/encoder.h"

#include "platform/glyphs/cp437.h"

namespace pc::term {
namespace {

// The cell's second column in the 40-column modes: what continues the
// glyph's right edge (box drawing lines, blocks), else a blank.
std::string_view RightHalf(std::uint8_t glyph) {
    // The horizontal stroke decides, not the upright: 0xC7 has a double upright but a single arm,
    // so a single line follows. Shades and blocks that look alike across their width repeat
    // themselves, and 0xB3, with no right arm, gets a blank.
    switch (glyph) {
        case 0xC0:
        case 0xC1:
        case 0xC2:
        case 0xC3:
        case 0xC4:
        case 0xC5:
        case 0xC7:
        case 0xD0:
        case 0xD2:
        case 0xD3:
        case 0xD6:
        case 0xD7:
        case 0xDA:
            return "─";
        case 0xC6:
        case 0xC8:
        case 0xC9:
        case 0xCA:
        case 0xCB:
        case 0xCC:
        case 0xCD:
        case 0xCE:
        case 0xCF:
        case 0xD1:
        case 0xD4:
        case 0xD5:
        case 0xD8:
            return "═";
        case 0xB0:
        case 0xB1:
        case 0xB2:
        case 0xDB:
        case 0xDC:
        case 0xDF:
            return kCp437[glyph];
        default:
            return " ";
    }
}

void MoveTo(std::string& out, Shadow& s, int column, int row) {
    if (s.positionKnown && s.row == row && s.column == column) return;
    // Forward on the same row, a relative move is enough: from column 5 to 9 it sends a count of
    // 4, and a gap of 1 needs no number.
    if (s.positionKnown && s.row == row && column > s.column) {
        const int gap = column - s.column;
        out += gap == 1 ? "\x1b[C" : "\x1b[" + std::to_string(gap) + "C";
    } else if (s.positionKnown && row == s.row + 1 && column == 0) {
        out += "\r\n";
    } else {
        // Terminal positions count from 1 and a missing column means 1, so row 2, column 0 is sent
        // as just "3H".
        out += "\x1b[";
        out += std::to_string(row + 1);
        if (column > 0) {
            out += ';';
            out += std::to_string(column + 1);
        }
        out += "H";
    }
    s.positionKnown = true;
    s.column = column;
    s.row = row;
}

void SetPen(std::string& out, Shadow& s, const Cell& cell, const EncodeOptions& options) {
    std::string params;
    auto add = [&params] {
        if (!params.empty()) params += ';';
    };
    // The leading 0 resets the attributes, so with an unknown pen both colours follow, but
    // underline only when it is wanted.
    if (!s.penKnown) params = "0";
    if (!s.penKnown || s.pen.fg != cell.fg) {
        add();
        AppendColour(params, cell.fg, true, options.depth, options.shown);
    }
    if (!s.penKnown || s.pen.bg != cell.bg) {
        add();
        AppendColour(params, cell.bg, false, options.depth, options.shown);
    }
    if (s.penKnown ? s.pen.underline != cell.underline : cell.underline) {
        add();
        params += cell.underline ? "4" : "24";
    }
    if (params.empty()) return;
    out += "\x1b[" + params + "m";
    s.pen = cell;
    s.penKnown = true;
}

void WriteCell(std::string& out, Shadow& s, const Cell& cell, int column, int row, int cellWidth,
               const EncodeOptions& options) {
    MoveTo(out, s, column, row);
    // A blank shows no foreground: the pen keeps what it has rather than
    // paying for a colour nobody sees.
    Cell look = cell;
    // An underlined blank does show its foreground, in the line, so it keeps its own colour.
    if (s.penKnown && !cell.underline &&
        (cell.glyph == ' ' || cell.glyph == 0x00 || cell.glyph == 0xFF))
        look.fg = s.pen.fg;
    SetPen(out, s, look, options);
    AppendGlyph(out, cell.glyph, cellWidth);
    s.column += cellWidth;
    // A glyph drawn as a wide emoji would leave the cursor one column off.
    if (MayDrawWide(cell.glyph)) s.positionKnown = false;
}

void WriteHint(std::string& out, Shadow& s, const Frame& frame, const EncodeOptions& options) {
    const int width = frame.columns * frame.cellWidth;
    // Cut and padded by bytes, which equals columns only while the hint is ASCII. Padding to the
    // full width wipes what a longer hint left behind.
    std::string text = frame.hint.substr(0, static_cast<std::size_t>(width));
    text.resize(static_cast<std::size_t>(width), ' ');
    MoveTo(out, s, 0, frame.rows);
    // An empty hint erases the row with blanks on black instead of the grey bar.
    const Cell look{' ', frame.hint.empty() ? Rgb{0xAAAAAA} : Rgb{0x000000},
                    frame.hint.empty() ? Rgb{0} : Rgb{0xAAAAAA}, false};
    SetPen(out, s, look, options);
    out += text;
    // The row was filled to its last column, where the cursor may be waiting to wrap.
    s.positionKnown = false;
}

}  // namespace

void AppendGlyph(std::string& out, std::uint8_t glyph, int cellWidth) {
    // 'A' (0x41) becomes U+FF21, sent as the three bytes EF BC A1.
    if (cellWidth == 2 && glyph > 0x20 && glyph < 0x7F) {
        // Fullwidth forms (U+FF01..FF5E) fill both columns.
        const int code = 0xFF01 + (glyph - 0x21);
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        return;
    }
    // Half of a two-column cell is one whole column, so the half blocks are a full block and a
    // blank.
    if (cellWidth == 2 && glyph == 0xDD) {
        out += "█ ";
        return;
    }
    if (cellWidth == 2 && glyph == 0xDE) {
        out += " █";
        return;
    }
    out += kCp437[glyph];
    if (cellWidth == 2) out += RightHalf(glyph);
}

void EncodeFrame(const Frame& frame, Shadow& shadow, const EncodeOptions& options,
                 std::string& out) {
    const Frame& old = shadow.shown;
    // With a different size the old cells can't be compared index by index, so the screen is drawn
    // afresh; the lambda below reads them only when the sizes match.
    const bool full = !shadow.valid || old.columns != frame.columns || old.rows != frame.rows ||
                      old.cellWidth != frame.cellWidth;
    std::string body;
    if (full) {
        // The reset comes before the clear because many terminals erase with the current
        // background. The default colours it leaves match no known Cell, so the pen stays unknown
        // until the first cell sets it.
        body = "\x1b[0m\x1b[2J";
        shadow.penKnown = false;
        shadow.positionKnown = false;
    }
    for (int y = 0; y < frame.rows; ++y) {
        const std::size_t row = static_cast<std::size_t>(y * frame.columns);
        const auto changed = [&](int x) {
            return x >= 0 && x < frame.columns &&
                   frame.cells[row + static_cast<std::size_t>(x)] !=
                       old.cells[row + static_cast<std::size_t>(x)];
        };
        for (int x = 0; x < frame.columns; ++x) {
            // xterm draws a glyph's edge pixels over the cells beside it and
            // clears only the cells it is sent: the neighbours of a change
            // go out again, or an old edge stays behind in them.
            if (!full && !changed(x - 1) && !changed(x) && !changed(x + 1)) continue;
            WriteCell(body, shadow, frame.cells[row + static_cast<std::size_t>(x)],
                      x * frame.cellWidth, y, frame.cellWidth, options);
        }
        // The cursor may stand in the pending-wrap state after a row's last column.
        if (shadow.positionKnown && shadow.row == y &&
            shadow.column >= frame.columns * frame.cellWidth)
            shadow.positionKnown = false;
    }
    // The clear has already emptied the hint row, so a full draw skips an empty hint; otherwise a
    // hint that became empty must still be written to erase the old one.
    if ((full && !frame.hint.empty()) || (!full && frame.hint != old.hint))
        WriteHint(body, shadow, frame, options);

    const bool drew = !body.empty();
    // Measured from where drawing left the cursor, not from where it stood before.
    const bool cursorMoves =
        frame.cursorVisible &&
        (!shadow.positionKnown || shadow.column != frame.cursorX * frame.cellWidth ||
         shadow.row != frame.cursorY);
    // Returning here keeps the output untouched, without even an empty synchronized pair.
    if (!drew && !cursorMoves && frame.cursorVisible == shadow.cursorShown) {
        shadow.shown = frame;
        shadow.valid = true;
        return;
    }
    // Drawing with a visible cursor would drag it across the screen.
    if (drew && shadow.cursorShown && !options.synchronized) {
        body.insert(0, "\x1b[?25l");
        shadow.cursorShown = false;
    }
    // The cursor is moved before it is shown, so it doesn't flash at the last drawn cell.
    if (frame.cursorVisible) {
        MoveTo(body, shadow, frame.cursorX * frame.cellWidth, frame.cursorY);
        if (!shadow.cursorShown) body += "\x1b[?25h";
    } else if (shadow.cursorShown) {
        // Still shown at this point only if nothing was drawn or the frame is synchronized.
        body += "\x1b[?25l";
    }
    shadow.cursorShown = frame.cursorVisible;
    if (options.synchronized) out += "\x1b[?2026h";
    out += body;
    if (options.synchronized) out += "\x1b[?2026l";
    shadow.shown = frame;
    shadow.valid = true;
}

}  // namespace pc::term
