#pragma once
// The drawing language of the screen sources (screens/art/*.art): a line-based
// script that paints cells into a canvas per screen. See screens/art/README.md.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screens/codec.h"

inline constexpr int kCanvasRows = 50;
inline constexpr int kCanvasColumns = 80;

struct Canvas {
    std::string name;
    bool raw = false;  // a plain cell picture (the saver logo), not a stream
    int startRow = 1;  // 1-based row of the first line
    int lines = 25;    // next-line codes the stream holds
    std::uint32_t blankLead = 0;
    std::array<std::array<std::optional<ScreenCell>, kCanvasColumns>, kCanvasRows> cells{};
};

struct ScriptResult {
    std::vector<Canvas> canvases;
    std::string error;  // "file:line: message" on failure
};

// Runs the sources in order; definitions carry over from one file to the next.
ScriptResult RunArtScripts(const std::vector<std::string>& paths);

// The picture lines of a canvas as the encoder takes them (unset cells inside a
// line become blanks in black on black); empty when the canvas breaks a rule.
std::vector<CellLine> CanvasLines(const Canvas& canvas, std::string& error);
