#pragma once
// What the window draws: video memory as the VGA shows it, or, while the full
// mode's display shows a picture the screen does not hold as it is (wider or
// narrower than the screen, 8-dot cells, its own aspect or font), the canvas
// rows of its view at their full width in the picture's own spacing, font
// and aspect. Something drawn over the display's screen since (the screen
// saver) is video memory again.
#include <vector>

#include "platform/canvas.h"
#include "platform/console.h"
#include "platform/mouse.h"
#include "platform/render/render.h"
#include "platform/settings.h"
#include "platform/window/fit.h"

namespace pc::window {

struct Frame {
    render::Screen screen;  // its cells and colours are the frame's own below
    Shape shape;            // how it fits the window
    bool canvas = false;    // the canvas view, not video memory
    std::vector<std::uint8_t> cells;
    std::vector<render::CellRgb> colours;
    Frame() = default;
    Frame(const Frame&) = delete;  // the screen points into it
    Frame& operator=(const Frame&) = delete;
};

void ComposeFrame(const ScreenView& view, const Canvas& canvas, const MousePointer& pointer,
                  Aspect aspect, Frame& frame);

// Draws a frame whole: 720 x 400 for video memory, the picture's size for the canvas.
void DrawFrame(const Frame& frame, const render::Fonts& fonts, render::Phases phases,
               render::Image& image);

// A picture drawn smaller than its dots (a wide one in proportion): each
// pixel of line dy (0 .. fit.h - 1) of the fit is the mean of the dots it
// covers, so the picture shows in small rather than as one dot of every few.
void ShrinkLine(const render::Image& picture, const Fit& fit, int dy, std::vector<render::Rgb>& line);

}  // namespace pc::window
