#pragma once
// Where the 720 x 400 picture goes in an area of pixels (the window, the
// whole screen): the largest whole-number scale that fits, so every dot
// keeps its columns and lines; where not even scale 1 fits but 640 columns
// do (a 640 x 480 screen), the picture with 8-dot cells as the VGA's 640-dot
// modes show it, the ninth dot of each cell left out; smaller than that, the
// largest picture in proportion, some dots lost. ANSIVIEW_ASPECT=4:3 makes
// the lines fill a 4:3 picture: 540 for 720 columns, 480 for 640.
#include "platform/settings.h"

namespace pc::window {

struct Fit {
    int x = 0, y = 0, w = 0, h = 0;
    bool eightDots = false;
};

Fit FitPicture(int areaW, int areaH, Aspect aspect);

// The picture's column shown at column dx (0 .. w-1) of the fit.
int PictureColumn(const Fit& fit, int dx);

}  // namespace pc::window
