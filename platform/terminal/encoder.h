#pragma once
// Turns a frame into the fewest bytes that bring the terminal from what it
// shows (the shadow) to the frame: only changed cells, only the cursor moves
// and colour changes they need.
#include <string>

#include "platform/terminal/frame.h"
#include "platform/terminal/palette.h"

namespace pc::term {

struct Shadow {
    Frame shown;
    bool valid = false;  // false: the terminal's contents are unknown (start, resize, resume)
    // The terminal's pen and cursor as the last bytes left them.
    bool penKnown = false;
    Cell pen;
    bool positionKnown = false;
    int column = 0, row = 0;  // terminal cell, 0-based
    bool cursorShown = true;
};

struct EncodeOptions {
    ColourDepth depth = ColourDepth::Direct24;
    bool synchronized = false;      // wrap the frame in DEC mode 2026
    Palette16 shown = kVgaPalette;  // what the terminal's 16 colours are (16-colour depth)
};

// Appends what brings the terminal from shadow to frame; nothing when they are alike.
void EncodeFrame(const Frame& frame, Shadow& shadow, const EncodeOptions& options,
                 std::string& out);

// The text of one cell: its glyph, which in a two-column cell is drawn wide.
void AppendGlyph(std::string& out, std::uint8_t glyph, int cellWidth);

}  // namespace pc::term
