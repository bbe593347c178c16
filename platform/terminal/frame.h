#pragma once
// What the terminal is to show: the emulated screen turned into glyphs and
// true colours, cut to the part of it the terminal has room for.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/mouse.h"
#include "platform/terminal/palette.h"

namespace pc::term {

struct Cell {
    std::uint8_t glyph = ' ';
    Rgb fg = 0xAAAAAA;
    Rgb bg = 0x000000;
    bool underline = false;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The part of the emulated screen shown, in emulated cells.
struct Viewport {
    int left = 0, top = 0;
    int columns = 80, rows = 25;
    bool clipped = false;  // part of the screen is hidden: the user may pan
    bool hint = false;     // a row under the cells says which part is shown
    friend bool operator==(const Viewport&, const Viewport&) = default;
};

struct Frame {
    int columns = 0, rows = 0;  // emulated cells shown
    int cellWidth = 1;          // terminal columns per cell: 2 in the 40-column modes
    std::vector<Cell> cells;    // rows x columns
    bool cursorVisible = false;
    int cursorX = 0, cursorY = 0;  // in the frame's cells
    std::string hint;              // a row of its own under the cells; empty when all is shown
    friend bool operator==(const Frame&, const Frame&) = default;
};

// Terminal columns per emulated cell for a screen of this width.
inline int CellWidthFor(int screenColumns) { return screenColumns <= 40 ? 2 : 1; }

// What moves the viewport when a frame is made.
enum class Follow : std::uint8_t {
    Keep,       // stay put: nothing the user acts on moved, or the user panned
    Cursor,     // move as little as holds the cursor
    NewScreen,  // a new page: from the top left, as little as holds the cursor
};

// A rectangle of emulated cells, edges included.
struct CellBlock {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool Empty() const { return right < left || bottom < top; }
};

// The viewport for a terminal of the given size. The cursor stands for what
// the user acts on, shown or hidden: the program leaves it at the highlighted
// entry, the field being typed, the end of what a picture drew; and with it
// the block of cells it is in (the menu, the dialog), whole where it fits.
// Left where nothing is (a dialog of buttons leaves it in the corner), the
// cells drawn since the last frame stand for it. A terminal one row short of
// the screen gives that row to the screen rather than to the hint, so a
// 24-row terminal shows a 25-row screen's key line on row 24.
Viewport FitViewport(const ScreenView& screen, int termColumns, int termRows, Viewport previous,
                     Follow follow, const CellBlock& drawn = {});
// True when more than half of the cells differ from before (the bytes of the
// last screen shown, character and attribute), or the size changed.
bool IsNewPage(const ScreenView& screen, std::string_view before);
// The rectangle around the cells drawn since before: those that differ from
// it and show something (not a blank on black); every such cell when the
// size changed. Empty when there are none.
CellBlock DrawnCells(const ScreenView& screen, std::string_view before);
// Moves the viewport by cells, within the screen.
Viewport PanViewport(const ScreenView& screen, Viewport view, int dx, int dy);

// The mouse driver's position (8 units a cell) for a terminal cell (1-based),
// through the viewport; a cell past the shown part counts as its edge.
struct DriverPoint {
    int x = 0, y = 0;
    friend bool operator==(const DriverPoint&, const DriverPoint&) = default;
};
DriverPoint DriverPointFor(int termColumn, int termRow, const ScreenView& screen,
                           const Viewport& view);

// blinkOn: the phase of PC-style blinking in which blinking text is drawn.
Frame ComposeFrame(const ScreenView& screen, const MousePointer& pointer, bool blinkOn,
                   const Viewport& view);

}  // namespace pc::term
