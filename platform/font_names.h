#pragma once
// The fonts a SAUCE record names (TInfoS: "IBM VGA", "IBM EGA43 850", ...)
// as console-data's fonts of that code page and cell height. The program
// says with it which font a picture is drawn in; the renderer loads the file.
#include <string>
#include <string_view>

namespace pc {

// Where a font comes from: a console-data file, and whether it stands for
// code page 437, whose glyphs the renderer draws over a file of another page.
struct FontSource {
    std::string file;  // under /usr/share/consolefonts; empty: none we have
    int height = 16;
    bool vga437 = false;
    int screenLines = 400;  // of the screen it was made for: the VGA's, or the EGA's 350
};

inline constexpr const char* kConsoleFontFolder = "/usr/share/consolefonts/";

// The source for a SAUCE font name; an empty name is the VGA font. A name
// we have no font for gives an empty file: the VGA font stands in for it.
FontSource SauceFontSource(std::string_view name);

}  // namespace pc
