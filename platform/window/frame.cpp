/*
 * Turns the console's state into a frame and draws it. ComposeFrame resets the screen description,
 * then has either ComposeScreen copy video memory or ComposeCanvas cut rows out of the picture;
 * both also set the shape the window fit works from. Cells and colours are copied into the frame,
 * but the palette pointer leads into the view's colour plane, which must outlive the drawing.
 * DrawFrame follows the canvas flag set while composing. ShrinkLine stands apart and reads an
 * image already drawn.
 */
#include "platform/window/frame.h"

#include <algorithm>
#include <cstring>

#include "platform/font_names.h"
#include "platform/render/sauce_fonts.h"

namespace pc::window {
namespace {

std::vector<render::CellRgb>& DrawnColours(const std::vector<CellColours>& from,
                                           std::vector<render::CellRgb>& out) {
    out.clear();
    out.reserve(from.size());
    for (const CellColours& own : from) out.push_back({own.fore, own.back});
    return out;
}

// The picture's font when it is as high as the screen's cells (cellHeight;
// 0: any height), else null for the screen's own.
const render::Font* FontOf(const std::vector<std::uint8_t>& own, int ownHeight,
                           const std::string& name, int cellHeight) {
    const FontSource source = SauceFontSource(name);
    // The VGA font is the screen's own, at 8 x 16 or, at 50 rows, 8 x 8.
    const bool screens = source.file.empty() || (cellHeight == 0 && source.vga437 && source.height == 16);
    return render::PictureFont(own, ownHeight, screens ? "" : kConsoleFontFolder + source.file,
                               source.height, source.vga437, cellHeight);
}

void UseFont(const render::Font* font, render::Screen& s) {
    if (font != nullptr) render::DrawIn(*font, s);
}

// The cursor's place is left to the callers, since the canvas shifts it by the view's offset.
void CommonParts(const ScreenView& view, render::Screen& s) {
    s.biosMode = view.biosMode;
    s.rows = view.rows;
    s.cursorStart = view.cursor.start;
    s.cursorEnd = view.cursor.end;
    s.blink = view.blink;
}

void ComposeScreen(const ScreenView& view, const MousePointer& pointer, Aspect aspect, Frame& f) {
    render::Screen& s = f.screen;
    CommonParts(view, s);
    s.columns = view.columns;
    const std::size_t cells = static_cast<std::size_t>(view.columns * view.rows);
    f.cells.assign(view.cells, view.cells + 2 * cells);
    f.colours.clear();
    // A plane the display set up belongs to its screen only; over anything
    // drawn since, video memory is all there is.
    const ScreenColourPlane* plane = view.colours;
    if (plane != nullptr && !plane->view.shown) {
        s.palette = &plane->palette;
        // The screen gets a bare pointer without a length, so a plane with fewer entries than the
        // screen has cells is passed over.
        if (plane->cells.size() >= cells) s.colours = DrawnColours(plane->cells, f.colours).data();
        // Past 25 rows the cells are 8 lines high (50 x 8 = 400), else 16 (25 x 16 = 400).
        UseFont(FontOf(plane->font, plane->fontHeight, plane->fontName, view.rows > 25 ? 8 : 16), s);
    }
    s.cursorX = view.cursorX;
    s.cursorY = view.cursorY;
    if (pointer.visible) {
        s.pointerColumn = render::PointerColumn(pointer.x, view.columns);
        s.pointerRow = render::PointerRow(pointer.y);
    }
    f.shape = Shape{};
    f.shape.stretched = aspect == Aspect::Monitor;
}

void ComposeCanvas(const ScreenView& view, const Canvas& canvas, const MousePointer& pointer,
                   Aspect aspect, Frame& f) {
    const ScreenColourPlane& plane = *view.colours;
    const CanvasView& shown = plane.view;
    render::Screen& s = f.screen;
    CommonParts(view, s);
    s.columns = canvas.columns;
    s.palette = &plane.palette;
    s.eightDotCells = canvas.eightDotCells;
    // The font goes in before CellPixelHeight measures s below.
    UseFont(FontOf(plane.font, plane.fontHeight, plane.fontName, 0), s);
    // A font of fewer lines than the screen's (IBM VGA50) fills the lines of
    // its own screen with more rows: those of the view and, as far as the
    // picture goes, the rows below them, else above.
    const int rows = render::FontScreenRows(view.rows, render::CellPixelHeight(s),
                                            SauceFontSource(plane.fontName).screenLines);
    const std::size_t end = std::max(canvas.rows, shown.top + static_cast<std::size_t>(view.rows));
    // With 50 rows to fill, a view of 25 at row 60 and a picture of 100 rows, end is 100 and first
    // min(60, 50) = 50, so the view starts 10 rows down. With 200 picture rows, first stays 60.
    const std::size_t first =
        std::min(shown.top, end > static_cast<std::size_t>(rows) ? end - static_cast<std::size_t>(rows) : 0);
    s.rows = rows;
    const auto columns = static_cast<std::size_t>(canvas.columns);
    const std::size_t cells = columns * static_cast<std::size_t>(rows);
    f.cells.resize(2 * cells);
    f.colours.clear();
    if (!canvas.colours.empty()) f.colours.assign(cells, render::CellRgb{});
    for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r) {
        std::uint8_t* out = f.cells.data() + 2 * r * columns;
        const std::size_t row = first + r;
        // A picture shorter than the frame is filled up with blanks; their colours keep the
        // default set above.
        if (row >= canvas.rows) {
            for (std::size_t c = 0; c < columns; ++c) {
                out[2 * c] = ' ';
                out[2 * c + 1] = kBlankAttribute;
            }
            continue;
        }
        std::memcpy(out, canvas.cells.data() + 2 * row * columns, 2 * columns);
        if (f.colours.empty()) continue;
        const CellColours* own = canvas.colours.data() + row * columns;
        for (std::size_t c = 0; c < columns; ++c) f.colours[r * columns + c] = {own[c].fore, own[c].back};
    }
    // The notice covers the start of the top row, cut at the picture's width, and the picture's
    // own colours are taken off those cells.
    for (std::size_t i = 0; i < std::min(shown.notice.size(), columns); ++i) {
        f.cells[2 * i] = static_cast<std::uint8_t>(shown.notice[i]);
        f.cells[2 * i + 1] = kNoticeAttribute;
        if (!f.colours.empty()) f.colours[i] = {};
    }
    // Taken once the vector has its final size, as growing it could move the storage.
    if (!f.colours.empty()) s.colours = f.colours.data();
    s.cursorX = view.cursorX + shown.left;
    // first is at most shown.top, so this only moves the cursor down: top 60, first 50 and cursor
    // row 3 give row 13.
    s.cursorY = view.cursorY + static_cast<int>(shown.top - first);
    // The driver's pointer moves over the screen's cells; the picture's are
    // as many across and down the same place.
    if (pointer.visible) {
        // Multiplied before dividing to keep the fraction: column 41 of 80 becomes 82 on a picture
        // of 160 columns.
        s.pointerColumn = render::PointerColumn(pointer.x, view.columns) * canvas.columns / view.columns;
        s.pointerRow = render::PointerRow(pointer.y) * rows / view.rows;
    }
    // A copy with the view's column count, to measure how wide the screen would be with this
    // picture's cells.
    render::Screen screenShape = s;
    screenShape.columns = view.columns;
    f.shape.width = render::PictureWidth(s);
    f.shape.lines = rows * render::CellPixelHeight(s);
    f.shape.nineDots = !s.eightDotCells;
    f.shape.stretched = aspect == Aspect::Monitor || !canvas.squarePixels;
    // The screen its font was made for, which filled a 4:3 monitor.
    f.shape.screenWidth = render::PictureWidth(screenShape);
    f.shape.screenLines = f.shape.lines;
}

}  // namespace

void ComposeFrame(const ScreenView& view, const Canvas& canvas, const MousePointer& pointer,
                  Aspect aspect, Frame& frame) {
    // A frame is reused, so pointers and pointer position from the last composition must go first.
    frame.screen = render::Screen{};
    frame.canvas = ShowsCanvas(view);
    if (frame.canvas)
        ComposeCanvas(view, canvas, pointer, aspect, frame);
    else
        ComposeScreen(view, pointer, aspect, frame);
    // Set last, because filling the cells may have moved their storage.
    frame.screen.cells = frame.cells.data();
}

void DrawFrame(const Frame& frame, const render::Fonts& fonts, render::Phases phases,
               render::Image& image) {
    if (frame.canvas)
        render::DrawPicture(frame.screen, frame.screen.rows, fonts, phases, image);
    else
        render::Draw(frame.screen, fonts, phases, image);
}

void ShrinkLine(const render::Image& picture, const Fit& fit, int dy, std::vector<render::Rgb>& line) {
    line.assign(static_cast<std::size_t>(fit.w), 0);
    const long width = picture.width, lines = picture.height;
    // Each pixel's range ends where the next begins: 1440 dots on 640 pixels give pixel 0 dots 0
    // to 1 and pixel 3 dots 6 to 8. fit.w and fit.h must not be 0.
    const int top = static_cast<int>(dy * lines / fit.h);
    const int end = std::max(top + 1, static_cast<int>((dy + 1L) * lines / fit.h));
    for (int dx = 0; dx < fit.w; ++dx) {
        const int left = static_cast<int>(dx * width / fit.w);
        // At least one dot, or an axis that is not shrunk could give an empty range and a division
        // by zero.
        const int right = std::max(left + 1, static_cast<int>((dx + 1L) * width / fit.w));
        std::uint32_t red = 0, green = 0, blue = 0;
        for (int sy = top; sy < end; ++sy)
            for (int sx = left; sx < right; ++sx) {
                const render::Rgb c = picture.At(sx, sy);
                red += c >> 16 & 0xFF;
                green += c >> 8 & 0xFF;
                blue += c & 0xFF;
            }
        const auto dots = static_cast<std::uint32_t>((end - top) * (right - left));
        // Adding half the count rounds to nearest: a red sum of 510 over 4 dots gives 512 / 4 =
        // 128.
        line[static_cast<std::size_t>(dx)] =
            (red + dots / 2) / dots << 16 | (green + dots / 2) / dots << 8 | (blue + dots / 2) / dots;
    }
}

}  // namespace pc::window
