#pragma once
// The platform's settings, read from environment variables that all begin
// with ANSIVIEW_. The program's command line is not read.
#include <cstdint>
#include <string>

#include "platform/machine_options.h"

namespace pc {

enum class HostKind : std::uint8_t { Terminal, Headless, Window };
// ANSIVIEW_COLOURS: the terminal host's colour depth, or detected when unset.
// Palette16: 16 colours, with the terminal's palette set to the VGA's.
enum class ColourChoice : std::uint8_t { Detect, Ansi16, Palette16, Table256, Direct24 };

// ANSIVIEW_ASPECT: the window host's picture, square pixels or a 4:3 monitor's.
enum class Aspect : std::uint8_t { Square, Monitor };

struct Settings {
    HostKind host = HostKind::Terminal;
    bool hostChosen = false;  // ANSIVIEW_HOST was given
    MachineOptions machine;
    std::uint64_t headlessMs = 0;  // virtual time a headless run lasts
    ColourChoice colours = ColourChoice::Detect;
    Aspect aspect = Aspect::Square;
    std::string error;  // a setting that could not be understood
};

// Reads the settings; startDir becomes the process's current directory.
Settings ReadSettings();

// The environment variable's value, "" when unset: the one place the
// platform and the launcher read the environment for what they are asked.
std::string Env(const char* name);

// DISPLAY or WAYLAND_DISPLAY names a graphical display to open windows on.
bool DisplayNamed();

}  // namespace pc
