/*
 * Turns RGB colours into the SGR parameters a terminal of a given depth takes, and builds the
 * sequences that load and restore its 16 colours. Where the depth cannot show a colour as it is,
 * the entry at the least squared RGB distance stands in for it. Two orders meet here: the RGB
 * arrays are in BIOS order while terminals count in ANSI order, and SwapRedBlue converts between
 * them.
 */
#include "platform/terminal/palette.h"

#include <array>

namespace pc::term {
namespace {

int Red(Rgb c) { return static_cast<int>((c >> 16) & 0xFF); }
int Green(Rgb c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(Rgb c) { return static_cast<int>(c & 0xFF); }

// Left squared, which is enough for comparing; the largest value, 3 x 255 x 255 = 195,075, fits an
// int.
int Distance(Rgb a, Rgb b) {
    const int dr = Red(a) - Red(b), dg = Green(a) - Green(b), db = Blue(a) - Blue(b);
    return dr * dr + dg * dg + db * db;
}

// Pre: index is 16 to 255. From 232 come 24 greys, 8 to 238; below lies a 6x6x6 cube: 124 gives i
// = 108, levels 3, 0, 0, so 0xAF0000.
Rgb Table256Colour(int index) {
    if (index >= 232) {
        const auto v = static_cast<Rgb>(8 + 10 * (index - 232));
        return v << 16 | v << 8 | v;
    }
    constexpr int kLevels[] = {0, 95, 135, 175, 215, 255};
    const int i = index - 16;
    return static_cast<Rgb>(kLevels[i / 36] << 16 | kLevels[i / 6 % 6] << 8 | kLevels[i % 6]);
}

// The 16 VGA colours are looked up on every colour change.
struct Lookup {
    std::array<int, 16> table256{};
    Lookup() {
        for (std::size_t i = 0; i < 16; ++i) table256[i] = Nearest256(kVgaPalette[i]);
    }
};
const Lookup& Vga() {
    // Built at the first use and kept, since each search goes through 240 entries.
    static const Lookup lookup;
    return lookup;
}

int VgaIndex(Rgb colour) {
    for (std::size_t i = 0; i < 16; ++i)
        if (kVgaPalette[i] == colour) return static_cast<int>(i);
    return -1;
}

// BIOS colour index to ANSI index and back: red and blue bits change places.
int SwapRedBlue(int index) { return (index & 0x0A) | (index & 1) << 2 | (index & 4) >> 2; }

constexpr char kHex[] = "0123456789abcdef";

std::string HexByte(int v) { return std::string{kHex[v >> 4], kHex[v & 15]}; }

}  // namespace

Rgb GreyOf(Rgb colour) {
    // The weights add up to 1000 and the 500 rounds: 0xAA0000 gives 51330 / 1000 = 51.
    const int y = (299 * Red(colour) + 587 * Green(colour) + 114 * Blue(colour) + 500) / 1000;
    const auto v = static_cast<Rgb>(y);
    return v << 16 | v << 8 | v;
}

int Nearest256(Rgb colour) {
    // Entries 0-15 are skipped because users can redefine them. On a tie the lower index stays.
    int best = 16;
    for (int i = 16; i < 256; ++i)
        if (Distance(colour, Table256Colour(i)) < Distance(colour, Table256Colour(best))) best = i;
    return best;
}

int NearestAnsi(Rgb colour, const Palette16& shown) {
    int best = 0;
    for (int i = 1; i < 16; ++i)
        if (Distance(colour, shown[static_cast<std::size_t>(i)]) <
            Distance(colour, shown[static_cast<std::size_t>(best)]))
            best = i;
    return SwapRedBlue(best);
}

std::string LoadPalette(PaletteLoad load, const Palette16& colours) {
    std::string out;
    for (int ansi = 0; ansi < 16; ++ansi) {
        const Rgb c = colours[static_cast<std::size_t>(SwapRedBlue(ansi))];
        if (load == PaletteLoad::Osc4) {
            out += "\x1b]4;" + std::to_string(ansi) + ";rgb:" + HexByte(Red(c)) + "/" +
                   HexByte(Green(c)) + "/" + HexByte(Blue(c)) + "\x1b\\";
        } else if (load == PaletteLoad::LinuxConsole) {
            out += "\x1b]P";
            out += kHex[ansi];
            // Six hex digits from the highest down, with no terminator: the console counts them.
            for (const int shift : {20, 16, 12, 8, 4, 0}) out += kHex[(c >> shift) & 15];
        }
    }
    return out;
}

std::string RestorePalette(PaletteLoad load, const ToldPalette& told) {
    switch (load) {
        case PaletteLoad::Osc4: {
            std::string out;
            std::string setBack;
            for (std::size_t ansi = 0; ansi < told.size(); ++ansi) {
                // Assigned rather than appended, so one reset is sent however many entries are
                // missing. It resets all 16, so it has to go out before the colours that are set
                // back.
                if (told[ansi].empty())
                    out = "\x1b]104\x1b\\";
                else
                    setBack += "\x1b]4;" + std::to_string(ansi) + ";" + told[ansi] + "\x1b\\";
            }
            return out + setBack;
        }
        case PaletteLoad::LinuxConsole:
            return "\x1b]R";
        case PaletteLoad::None:
            break;
    }
    return "";
}

void AppendColour(std::string& out, Rgb colour, bool foreground, ColourDepth depth,
                  const Palette16& shown) {
    switch (depth) {
        case ColourDepth::Direct24:
            out += foreground ? "38;2;" : "48;2;";
            out += std::to_string(Red(colour)) + ';' + std::to_string(Green(colour)) + ';' +
                   std::to_string(Blue(colour));
            return;
        case ColourDepth::Table256: {
            const int vga = VgaIndex(colour);
            out += foreground ? "38;5;" : "48;5;";
            out += std::to_string(vga >= 0 ? Vga().table256[static_cast<std::size_t>(vga)]
                                           : Nearest256(colour));
            return;
        }
        case ColourDepth::Ansi16: {
            const int ansi = NearestAnsi(colour, shown);
            // Entries 8-15 are the bright ones with bases of their own: 12 as foreground is 90 + 4
            // = 94.
            const int base = foreground ? (ansi < 8 ? 30 : 90) : (ansi < 8 ? 40 : 100);
            out += std::to_string(base + (ansi & 7));
            return;
        }
    }
}

}  // namespace pc::term
