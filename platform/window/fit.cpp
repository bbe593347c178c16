#include "platform/window/fit.h"

#include <algorithm>

#include "platform/render/render.h"

namespace pc::window {
namespace {

constexpr int kEightDotWidth = 640;  // 80 cells of 8 dots

int LinesFor(int width, Aspect aspect) {
    return aspect == Aspect::Monitor ? width * 3 / 4 : render::kHeight;
}

}  // namespace

Fit FitPicture(int areaW, int areaH, Aspect aspect) {
    Fit fit;
    const int lines = LinesFor(render::kWidth, aspect);
    const int scale = std::min(areaW / render::kWidth, areaH / lines);
    if (scale >= 1) {
        fit.w = render::kWidth * scale;
        fit.h = lines * scale;
    } else if (areaW >= kEightDotWidth && areaH >= LinesFor(kEightDotWidth, aspect)) {
        fit.w = kEightDotWidth;
        fit.h = LinesFor(kEightDotWidth, aspect);
        fit.eightDots = true;
    } else {
        fit.w = std::max(1, std::min(areaW, areaH * render::kWidth / lines));
        fit.h = std::max(1, fit.w * lines / render::kWidth);
    }
    fit.x = (areaW - fit.w) / 2;
    fit.y = (areaH - fit.h) / 2;
    return fit;
}

int PictureColumn(const Fit& fit, int dx) {
    if (fit.eightDots) return dx / 8 * 9 + dx % 8;
    return dx * render::kWidth / fit.w;
}

}  // namespace pc::window
