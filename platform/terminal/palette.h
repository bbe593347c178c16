#pragma once
// The VGA's 16 colours and how each colour depth of a terminal asks for one.
#include <array>
#include <cstdint>
#include <string>

namespace pc::term {

enum class ColourDepth : std::uint8_t { Ansi16, Table256, Direct24 };

// How the terminal's own 16 colours are made the VGA's while the display is
// up, for a terminal that shows only those 16 exactly.
enum class PaletteLoad : std::uint8_t {
    None,
    Osc4,         // OSC 4 sets an entry, OSC 104 gives the terminal's own back
    LinuxConsole  // ESC ] P sets an entry, ESC ] R gives the console's own back
};

using Rgb = std::uint32_t;  // 0xRRGGBB

// BIOS order: 6 is brown, not dark yellow.
inline constexpr std::array<Rgb, 16> kVgaPalette{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The grey a monitor without colour shows for a VGA colour (modes 0 and 2).
Rgb GreyOf(Rgb colour);

// The SGR parameters that set the colour: "38;2;170;0;0", "38;5;124", "31".
void AppendColour(std::string& out, Rgb colour, bool foreground, ColourDepth depth);

// What sets the terminal's 16 colours to the VGA's, and what gives its own back.
std::string LoadVgaPalette(PaletteLoad load);
std::string RestorePalette(PaletteLoad load);

// Nearest entry in the xterm 256-colour table (16-255) and among the 16 ANSI colours.
int Nearest256(Rgb colour);
int NearestAnsi(Rgb colour);

}  // namespace pc::term
