#pragma once
// The picture of the full mode: a canvas of any width (up to kMaxCanvasColumns)
// that grows downward, cells as in text video memory (character, attribute),
// with a colour plane beside them for the cells whose colours are not the
// attribute's (24-bit and 256-colour art), and the picture's own palette of
// the 16 attribute colours. It is not video memory: the DOS program never
// touches it, and it stays empty there. A reader of any format fills it
// (ResetCanvas, then CanvasCells / SetCanvasColours row by row); the display
// shows a screenful of it, the window and the PNG writer draw it whole.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// 0x00RRGGBB, or kAttributeColour: the colour comes from the attribute.
inline constexpr std::uint32_t kAttributeColour = 0xFF000000u;
struct CellColours {
    std::uint32_t fore = kAttributeColour;
    std::uint32_t back = kAttributeColour;
    friend bool operator==(const CellColours&, const CellColours&) = default;
};

// The attribute colours in BIOS order, as the VGA's DAC holds them at boot.
inline constexpr std::array<std::uint32_t, 16> kVgaColours{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

inline constexpr int kMaxCanvasColumns = 4096;
// Rows kept at least; a taller picture keeps its last ones and counts the rest.
inline constexpr std::size_t kMaxCanvasRows = 100'000;
// ... as long as they hold no more cells than this (100,000 rows of 160 columns);
// a wider picture keeps as many rows as fit, 1,000 at least.
inline constexpr std::size_t kMaxCanvasCells = 16'000'000;
// The rows a canvas of that width keeps at least.
inline std::size_t CanvasRowsKept(int columns) {
    return std::clamp<std::size_t>(kMaxCanvasCells / static_cast<std::size_t>(columns), 1000,
                                   kMaxCanvasRows);
}
// A new row: a blank in the default colours, whatever the current ones.
inline constexpr std::uint8_t kBlankAttribute = 0x07;

struct Canvas {
    int columns = 80;
    std::size_t rows = 0;              // rows in being
    std::vector<std::uint8_t> cells;   // character, attribute; rows x columns
    std::vector<CellColours> colours;  // empty until a cell has colours of its own, then one a cell
    std::array<std::uint32_t, 16> palette = kVgaColours;
    bool ice = false;            // attribute bit 7 brightens the background, never blinks
    bool eightDotCells = false;  // letter spacing: 8 dots a cell, not the VGA's 9
    bool squarePixels = true;    // false: drawn for a 4:3 screen, 400 lines to 540
    std::size_t droppedRows = 0;  // rows let go from the top beyond CanvasRowsKept
    // The picture's own font (an XBin's, an ADF's, an iCE Draw's): 256 glyphs
    // of fontHeight lines, a byte a line, or an XBin's 512 (attribute bit 3
    // picks the second 256, as the VGA's second character map); empty: the
    // font SAUCE names (fontName, platform/font_names.h), else the screen's.
    std::vector<std::uint8_t> font;
    int fontHeight = 0;
    std::string fontName;
};

Canvas& TheCanvas();
// An empty canvas of that many columns (1 to kMaxCanvasColumns), the VGA palette.
void ResetCanvas(int columns);
// The cells of a row (from 0), bringing it and the rows above it into being.
// Past CanvasRowsKept the top rows go: the row numbers the caller holds
// then count from the new top, CanvasRowsDropped() tells how many went.
std::uint8_t* CanvasCells(std::size_t row);
// Colours of their own for a cell of a row in being; the plane is made at the first.
void SetCanvasColours(std::size_t row, int column, CellColours colours);
CellColours CanvasColoursAt(std::size_t row, int column);
// Blanks cells from..to (inclusive) of a row in being in the attribute, without colours.
void BlankCanvasCells(std::size_t row, int from, int to, std::uint8_t attr);
// How many rows went from the top since the canvas was reset.
inline std::size_t CanvasRowsDropped() { return TheCanvas().droppedRows; }

// Drawn over the first row of the view of a picture whose top rows went.
inline constexpr std::uint8_t kNoticeAttribute = 0x70;

// The part of the canvas the screen shows, for a host that draws the picture
// itself (the window: every column, in its letter spacing, aspect and font):
// canvas rows top .. top + the screen's rows - 1. Video memory holds columns
// left .. of them; screen is what the display wrote there, so a host can
// tell when something else (the screen saver) has drawn over it since.
struct CanvasView {
    bool shown = false;
    std::size_t top = 0;
    int left = 0;
    std::string notice;                // over the view's first row from its left, kNoticeAttribute
    std::vector<std::uint8_t> screen;  // video memory as the display left it
    std::uint64_t drawn = 0;           // counts the times the display showed the canvas
};

// What a screenful of the canvas brings to the screen beside video memory:
// the cell's own colours and the picture's palette, and the canvas view.
// Inactive (and empty) unless the full mode shows a picture that needs more
// than video memory shows.
struct ScreenColourPlane {
    bool active = false;
    std::array<std::uint32_t, 16> palette = kVgaColours;
    std::vector<CellColours> cells;  // rows x columns of the screen
    // The picture's font, for a host that draws glyphs: its own (256 or 512
    // glyphs of fontHeight lines, as Canvas.font), else the one SAUCE names;
    // empty: the screen's.
    std::vector<std::uint8_t> font;
    int fontHeight = 0;
    std::string fontName;
    CanvasView view;
};
ScreenColourPlane& TheScreenColours();
// Back to inactive: every mode set and the boot do this.
void ClearScreenColours();

}  // namespace pc
