#include "platform/render/render.h"

#include <algorithm>

namespace pc::render {
namespace {

constexpr Rgb kMonoNormal = 0xAAAAAA, kMonoBright = 0xFFFFFF;
// The VGA BIOS puts mode 7's underline on the last scan line of the cell.
constexpr int kUnderlineFromBottom = 1;

struct CellLook {
    Rgb fg, bg;
    bool underline;
};

// Modes 0 and 2 differ from 1 and 3 only in the colour burst of a composite
// signal, which a VGA does not have: they show in colour too.
CellLook ColourLook(std::uint8_t attr, bool blink, bool blinkOn, const std::array<Rgb, 16>& palette,
                    CellRgb own) {
    CellLook look{palette[attr & 0x0F], palette[(attr >> 4) & (blink ? 0x07 : 0x0F)], false};
    if (own.fore != kAttributeRgb) look.fg = own.fore;
    if (own.back != kAttributeRgb) look.bg = own.back;
    if (blink && (attr & 0x80) != 0 && !blinkOn) look.fg = look.bg;
    return look;
}

// Mode 7 has no colours: black, normal and bright, underline for foreground 1.
CellLook MonoLook(std::uint8_t attr, bool blink, bool blinkOn) {
    const int fore = attr & 0x07, back = (attr >> 4) & 0x07;
    const Rgb ink = (attr & 0x08) != 0 ? kMonoBright : kMonoNormal;
    CellLook look{ink, 0x000000, false};
    if (back == 7 && fore == 0)
        look = {0x000000, !blink && (attr & 0x80) != 0 ? kMonoBright : kMonoNormal,
                false};  // reverse
    else if (fore == 0)
        look.fg = 0x000000;  // invisible
    else
        look.underline = fore == 1 && back == 0;
    if (blink && (attr & 0x80) != 0 && !blinkOn) {
        look.fg = look.bg;
        look.underline = false;
    }
    return look;
}

}  // namespace

bool CursorLines(std::uint8_t start, std::uint8_t end, int cellHeight, int& first, int& last) {
    if ((start & 0x20) != 0) return false;
    int s = start & 0x1F, e = end & 0x1F;
    if (cellHeight == 16 && s < 8 && e < 8) {
        // The BIOS's emulation of the 8-line shapes: an underline stays at the
        // bottom, anything that starts higher grows from the same place.
        s = s >= 6 ? s * 2 + 1 : s * 2;
        e = e == 7 ? 14 : e * 2 + 1;
    }
    if (s > e || s >= cellHeight) return false;
    first = s;
    last = std::min(e, cellHeight - 1);
    return true;
}

void DrawCell(const Screen& screen, const Fonts& fonts, Phases phases, int c, int r, Image& image) {
    const bool small = screen.rows > 25;
    const int cellHeight = CellPixelHeight(screen);
    const int dot = WideDots(screen) ? 2 : 1;
    const int dots = screen.eightDotCells ? 8 : 9;
    if (r < 0 || c < 0 || r >= std::min(screen.rows, image.height / cellHeight) ||
        c >= std::min(screen.columns, image.width / (dots * dot)))
        return;
    const std::uint8_t* font = screen.glyphs != nullptr ? screen.glyphs
                               : small                  ? fonts.small.data()
                                                        : fonts.tall.data();
    const std::uint8_t* cell = screen.cells + 2 * (r * screen.columns + c);
    const std::uint8_t ch = cell[0];
    std::uint8_t attr = cell[1];
    // The driver's default text pointer: screen mask 77FFh, cursor mask 7700h.
    if (c == screen.pointerColumn && r == screen.pointerRow)
        attr = static_cast<std::uint8_t>((attr & 0x77) ^ 0x77);
    // Two character maps: bit 3 picks the map and so no longer brightens the foreground.
    const bool twoMaps = screen.glyphs != nullptr && screen.glyphCount == 512;
    const std::size_t glyph = ch + (twoMaps && (attr & 0x08) != 0 ? 256u : 0u);
    const std::uint8_t* lines = font + glyph * static_cast<std::size_t>(cellHeight);
    if (twoMaps) attr &= 0xF7;
    const std::size_t at = static_cast<std::size_t>(r * screen.columns + c);
    const CellLook look =
        screen.biosMode == 7
            ? MonoLook(attr, screen.blink, phases.blinkOn)
            : ColourLook(attr, screen.blink, phases.blinkOn,
                         screen.palette != nullptr ? *screen.palette : kVgaPalette,
                         screen.colours != nullptr ? screen.colours[at] : CellRgb{});
    // The line-drawing characters carry their eighth dot into the ninth.
    const bool lineGraphic = dots == 9 && ch >= 0xC0 && ch <= 0xDF;
    int cursorFirst = 0, cursorLast = -1;
    if (phases.cursorOn && c == screen.cursorX && r == screen.cursorY)
        CursorLines(screen.cursorStart, screen.cursorEnd, cellHeight, cursorFirst, cursorLast);
    for (int y = 0; y < cellHeight; ++y) {
        std::uint16_t bits = static_cast<std::uint16_t>(lines[y] << 1);
        if (lineGraphic) bits |= (bits >> 1) & 1;
        if (look.underline && y == cellHeight - kUnderlineFromBottom) bits = 0x1FF;
        if (y >= cursorFirst && y <= cursorLast) bits = 0x1FF;
        Rgb* out = &image.pixels[static_cast<std::size_t>(r * cellHeight + y) *
                                     static_cast<std::size_t>(image.width) +
                                 static_cast<std::size_t>(c * dots * dot)];
        for (int x = 0; x < dots; ++x) {
            const Rgb colour = (bits >> (8 - x)) & 1 ? look.fg : look.bg;
            for (int d = 0; d < dot; ++d) *out++ = colour;
        }
    }
}

void Draw(const Screen& screen, const Fonts& fonts, Phases phases, Image& image) {
    image.width = kWidth;
    image.height = kHeight;
    image.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight);
    std::fill(image.pixels.begin(), image.pixels.end(), 0);
    for (int r = 0; r < screen.rows; ++r)
        for (int c = 0; c < screen.columns; ++c) DrawCell(screen, fonts, phases, c, r, image);
}

void DrawPictureRow(const Screen& picture, int screenRows, const Fonts& fonts, Phases phases,
                    int row, Image& band) {
    // The row as the first of a screen of screenRows rows, so it keeps the
    // font of the screen it came from.
    Screen screen = picture;
    screen.rows = screenRows;
    const std::size_t first = static_cast<std::size_t>(picture.columns) * static_cast<std::size_t>(row);
    screen.cells = picture.cells + 2 * first;
    if (picture.colours != nullptr) screen.colours = picture.colours + first;
    screen.cursorY = picture.cursorY == row ? 0 : -1;
    screen.pointerRow = picture.pointerRow == row ? 0 : -1;
    band.width = PictureWidth(picture);
    band.height = CellPixelHeight(screen);
    band.pixels.assign(static_cast<std::size_t>(band.width) * band.height, 0);
    for (int c = 0; c < screen.columns; ++c) DrawCell(screen, fonts, phases, c, 0, band);
}

void DrawPicture(const Screen& picture, int screenRows, const Fonts& fonts, Phases phases,
                 Image& image) {
    Screen screen = picture;
    screen.rows = screenRows;
    const int cellHeight = CellPixelHeight(screen);
    image.width = PictureWidth(picture);
    image.height = picture.rows * cellHeight;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    Image band;
    for (int row = 0; row < picture.rows; ++row) {
        DrawPictureRow(picture, screenRows, fonts, phases, row, band);
        std::copy(band.pixels.begin(), band.pixels.end(),
                  image.pixels.begin() + static_cast<std::ptrdiff_t>(image.width) * row * cellHeight);
    }
}

}  // namespace pc::render
