#include "platform/canvas.h"

#include <algorithm>

namespace pc {
namespace {

Canvas gCanvas;
ScreenColourPlane gScreenColours;

// Rows held past those kept, let go at once when the canvas is full, so a
// picture of any length costs one move of the kept rows every this many.
std::size_t RowsDroppedAtOnce(std::size_t kept) { return kept / 10; }

std::size_t RowBytes() { return static_cast<std::size_t>(2 * gCanvas.columns); }

// The top rows go, and rows never drawn between them and a row far below count as gone too.
void DropTopRows(std::size_t count) {
    Canvas& c = gCanvas;
    const std::size_t held = std::min(count, c.rows);
    const auto cellsGone = static_cast<std::ptrdiff_t>(held * static_cast<std::size_t>(c.columns));
    c.cells.erase(c.cells.begin(), c.cells.begin() + 2 * cellsGone);
    if (!c.colours.empty()) c.colours.erase(c.colours.begin(), c.colours.begin() + cellsGone);
    c.rows -= held;
    c.droppedRows += count;
}

void GrowTo(std::size_t rows) {
    Canvas& c = gCanvas;
    const std::size_t cells = rows * static_cast<std::size_t>(c.columns);
    std::size_t i = c.cells.size();
    c.cells.resize(2 * cells);
    for (; i < 2 * cells; i += 2) {
        c.cells[i] = ' ';
        c.cells[i + 1] = kBlankAttribute;
    }
    if (!c.colours.empty()) c.colours.resize(cells);
    c.rows = rows;
}

}  // namespace

Canvas& TheCanvas() { return gCanvas; }

// Address space for every row a canvas holds is taken at the start, so the
// rows are never moved as it grows; pages are only touched, and memory only
// used, as rows come into being.
void ResetCanvas(int columns) {
    gCanvas = Canvas{};
    gCanvas.columns = std::clamp(columns, 1, kMaxCanvasColumns);
    const std::size_t kept = CanvasRowsKept(gCanvas.columns);
    gCanvas.cells.reserve(2 * (kept + RowsDroppedAtOnce(kept)) * static_cast<std::size_t>(gCanvas.columns));
}

std::uint8_t* CanvasCells(std::size_t row) {
    const std::size_t kept = CanvasRowsKept(gCanvas.columns);
    if (row >= kept + RowsDroppedAtOnce(kept)) {
        const std::size_t drop = row + 1 - kept;
        DropTopRows(drop);
        row -= drop;
    }
    if (row >= gCanvas.rows) GrowTo(row + 1);
    return gCanvas.cells.data() + row * RowBytes();
}

void SetCanvasColours(std::size_t row, int column, CellColours colours) {
    Canvas& c = gCanvas;
    if (c.colours.empty()) {
        if (colours == CellColours{}) return;
        c.colours.resize(c.rows * static_cast<std::size_t>(c.columns));
    }
    c.colours[row * static_cast<std::size_t>(c.columns) + static_cast<std::size_t>(column)] =
        colours;
}

CellColours CanvasColoursAt(std::size_t row, int column) {
    const Canvas& c = gCanvas;
    if (c.colours.empty() || row >= c.rows) return CellColours{};
    return c.colours[row * static_cast<std::size_t>(c.columns) + static_cast<std::size_t>(column)];
}

void BlankCanvasCells(std::size_t row, int from, int to, std::uint8_t attr) {
    std::uint8_t* cells = gCanvas.cells.data() + row * RowBytes();
    for (int i = from; i <= to; ++i) {
        cells[2 * i] = ' ';
        cells[2 * i + 1] = attr;
    }
    if (!gCanvas.colours.empty()) {
        CellColours* plane = gCanvas.colours.data() + row * static_cast<std::size_t>(gCanvas.columns);
        std::fill(plane + from, plane + to + 1, CellColours{});
    }
}

ScreenColourPlane& TheScreenColours() { return gScreenColours; }

void ClearScreenColours() {
    gScreenColours.active = false;
    gScreenColours.palette = kVgaColours;
    gScreenColours.cells.clear();
    gScreenColours.view.shown = false;
    gScreenColours.view.notice.clear();
}

}  // namespace pc
