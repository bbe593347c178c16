#pragma once
// Where a picture goes in an area of pixels (the window, the whole screen):
// the largest whole-number scale that fits, so every dot keeps its columns
// and lines; where not even scale 1 fits but the picture with 8-dot cells
// does (the 720 x 400 screen on a 640 x 480 one), that, as the VGA's 640-dot
// modes show it, the ninth dot of each cell left out; smaller than that, the
// largest picture in proportion, some dots lost. Drawn for a 4:3 screen
// (ANSIVIEW_ASPECT=4:3, or a picture's own aspect) the lines are stretched
// as a 4:3 monitor stretched the screen's: 400 to 540 at 720 columns, to 480
// at 640.
#include "platform/render/render.h"
#include "platform/settings.h"

namespace pc::window {

// A picture of width x lines dots; stretched: drawn for a 4:3 screen, on
// which the screen it belongs to (screenWidth x screenLines dots at 9-dot
// cells) filled the width and three quarters of it in height.
struct Shape {
    int width = render::kWidth, lines = render::kHeight;
    bool nineDots = true;  // 9-dot cells, which may lose their ninth dot
    bool stretched = false;
    int screenWidth = render::kWidth, screenLines = render::kHeight;
};

struct Fit {
    int x = 0, y = 0, w = 0, h = 0;
    bool eightDots = false;
    int pictureWidth = render::kWidth, pictureLines = render::kHeight;  // what is scaled
};

// The screen of the DOS program: 720 x 400.
Fit FitPicture(int areaW, int areaH, Aspect aspect);
Fit FitPicture(int areaW, int areaH, const Shape& shape);
// The lines the picture takes at scale 1, stretched or not, in 8-dot cells or its own.
int ShownLines(const Shape& shape, bool eightDots);

// The picture's column shown at column dx (0 .. w-1) of the fit.
int PictureColumn(const Fit& fit, int dx);

// A part of the desktop, in its pixels.
struct Area {
    int x = 0, y = 0, w = 0, h = 0;
};

// Where a window's own area may go (SDL places and sizes a window by it) on
// the usable part of the desktop, when the window manager's frame has these
// borders around it.
Area ClientRoom(const Area& usable, int top, int left, int bottom, int right);

// The window for a picture it cannot show at scale 1 (one wider than the
// screen): as large as the room lets it be for that picture, centred in the
// room and never above or left of it, so the frame's title bar stays on the
// desktop; else the window as it is.
Area WindowForPicture(const Area& room, const Area& window, const Shape& shape);

}  // namespace pc::window
