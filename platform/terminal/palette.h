#pragma once
// The VGA's 16 colours and how each colour depth of a terminal asks for one.
#include <array>
#include <cstdint>
#include <string>

#include "platform/render/render.h"

namespace pc::term {

enum class ColourDepth : std::uint8_t { Ansi16, Table256, Direct24 };

// How the terminal's own 16 colours are made the VGA's while the display is
// up, for a terminal that shows only those 16 exactly.
enum class PaletteLoad : std::uint8_t {
    None,
    Osc4,         // OSC 4 sets an entry, OSC 104 gives the terminal's own back
    LinuxConsole  // ESC ] P sets an entry, ESC ] R gives the console's own back
};

using Rgb = render::Rgb;  // 0xRRGGBB
// The one palette, the window's and the pictures' too.
using render::kVgaPalette;
// The 16 attribute colours in BIOS order: the VGA's, or a picture's own.
using Palette16 = std::array<Rgb, 16>;

// The grey a monitor without colour shows for a VGA colour (modes 0 and 2).
Rgb GreyOf(Rgb colour);

// The SGR parameters that set the colour: "38;2;170;0;0", "38;5;124", "31".
// The 16 colours are taken to be `shown` (BIOS order): the VGA's, unless the
// terminal's own were loaded with others.
void AppendColour(std::string& out, Rgb colour, bool foreground, ColourDepth depth,
                  const Palette16& shown = kVgaPalette);

// The terminal's own 16 colours as it told them (OSC 4), in ANSI order:
// "rgb:cdcd/cdcd/0000", empty for an entry it did not tell.
using ToldPalette = std::array<std::string, 16>;

// What sets the terminal's 16 colours to these (the VGA's, or a picture's
// own while it shows), and what gives its own back: the colours it told set
// again, since some terminals (urxvt) ignore OSC 104; OSC 104 first only for
// the entries it did not tell.
std::string LoadPalette(PaletteLoad load, const Palette16& colours = kVgaPalette);
std::string RestorePalette(PaletteLoad load, const ToldPalette& told = {});

// Nearest entry in the xterm 256-colour table (16-255), and the ANSI index
// of the nearest of the 16 colours the terminal shows (BIOS order).
int Nearest256(Rgb colour);
int NearestAnsi(Rgb colour, const Palette16& shown = kVgaPalette);

}  // namespace pc::term
