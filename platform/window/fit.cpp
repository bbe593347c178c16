/*
 * Works out the size and place of a picture in a window area. FitPicture takes the largest
 * whole-number scale, else 8-dot cells, else a shrunken picture, and centres the result;
 * PictureColumn maps a drawn column back through that Fit, and WindowForPicture uses it to decide
 * whether a window has to grow.
 */
#include "platform/window/fit.h"

#include <algorithm>

namespace pc::window {

int ShownLines(const Shape& shape, bool eightDots) {
    if (!shape.stretched) return shape.lines;
    // The screen's width in the dots drawn: 8 of every 9 in 8-dot cells.
    const long screenWidth = eightDots && shape.nineDots ? shape.screenWidth * 8L / 9 : shape.screenWidth;
    return render::StretchedHeight(shape.lines, static_cast<int>(screenWidth),
                                   std::max(1, shape.screenLines));
}

Fit FitPicture(int areaW, int areaH, const Shape& shape) {
    Fit fit;
    fit.pictureWidth = shape.width;
    fit.pictureLines = shape.lines;
    const int lines = ShownLines(shape, false);
    // Whole-number division: 720 by 400 in 1500 by 1000 gives 2, and 0 means that full size does
    // not fit.
    const int scale = std::min(areaW / shape.width, areaH / lines);
    const int eightDotWidth = shape.width / 9 * 8;
    if (scale >= 1) {
        fit.w = shape.width * scale;
        fit.h = lines * scale;
    } else if (shape.nineDots && shape.width % 9 == 0 && areaW >= eightDotWidth &&
               areaH >= ShownLines(shape, true)) {
        fit.w = eightDotWidth;
        fit.h = ShownLines(shape, true);
        fit.eightDots = true;
    } else {
        // The tighter side sets the width and the height follows: 720 by 400 in 600 by 300 becomes
        // 540 by 300.
        fit.w = std::max(1, std::min(areaW, static_cast<int>(static_cast<long>(areaH) * shape.width / lines)));
        fit.h = std::max(1, static_cast<int>(static_cast<long>(fit.w) * lines / shape.width));
    }
    fit.x = (areaW - fit.w) / 2;
    fit.y = (areaH - fit.h) / 2;
    return fit;
}

Fit FitPicture(int areaW, int areaH, Aspect aspect) {
    Shape screen;
    screen.stretched = aspect == Aspect::Monitor;
    return FitPicture(areaW, areaH, screen);
}

int PictureColumn(const Fit& fit, int dx) {
    // The ninth column of each cell is not drawn: dx 7 is column 7, dx 8 is column 9.
    if (fit.eightDots) return dx / 8 * 9 + dx % 8;
    return static_cast<int>(static_cast<long>(dx) * fit.pictureWidth / fit.w);
}

Area ClientRoom(const Area& usable, int top, int left, int bottom, int right) {
    return Area{usable.x + left, usable.y + top, usable.w - left - right, usable.h - top - bottom};
}

Area WindowForPicture(const Area& room, const Area& window, const Shape& shape) {
    if (FitPicture(window.w, window.h, shape).w >= shape.width) return window;
    const Fit fit = FitPicture(room.w, room.h, shape);
    if (fit.w <= window.w && fit.h <= window.h) return window;
    Area grown;
    grown.w = std::max(window.w, fit.w);
    grown.h = std::max(window.h, fit.h);
    // Centred in the room, but a window larger than the room starts at its left and top edges.
    grown.x = std::max(room.x, room.x + (room.w - grown.w) / 2);
    grown.y = std::max(room.y, room.y + (room.h - grown.h) / 2);
    return grown;
}

}  // namespace pc::window
