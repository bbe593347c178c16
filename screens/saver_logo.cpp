/*
 * Turns a drawing made of plain characters into the logo's video cells, one colour to a row.
 */
#include "screens/saver_logo.h"

#include <string_view>

namespace {

// '#' full block, '=' lower half, '.' light shade; a row's colour by its index.
constexpr std::array<std::string_view, kSaverLogoRows> kRows{
    "",
    "  ####  ##   ##  ####  ##     ##   ## ## ##### ##   ##",
    " ##  ## ###  ## ##     ##     ##   ## ## ##    ##   ##",
    " ###### ## # ##  ####  ##     ##   ## ## ####  ## # ##",
    " ##  ## ##  ###     ## ##      ## ##  ## ##    #######",
    " ##  ## ##   ## #####  ##       ###   ## ##### ### ###",
    " ==================================================== ",
    "",
    "      . . .   press any key to return   . . .",
    "",
    "",
    "",
    "",
    "",
};
constexpr std::array<std::uint8_t, kSaverLogoRows> kRowColours{0, 9, 9, 11, 11, 3, 1, 0, 8, 0, 0, 0, 0, 0};

// Being constexpr, it lets SaverLogo be filled in before any code runs, so other static
// initialisers can read it.
constexpr std::array<std::uint8_t, kSaverLogoRows * 160> Build() {
    std::array<std::uint8_t, kSaverLogoRows * 160> logo{};
    for (std::size_t row = 0; row < kSaverLogoRows; ++row) {
        for (std::size_t col = 0; col < 80; ++col) {
            // Rows may be shorter than 80 characters; the rest is padded with blanks.
            const char ch = col < kRows[row].size() ? kRows[row][col] : ' ';
            std::uint8_t glyph = ' ';
            if (ch == '#') glyph = 0xDB;
            else if (ch == '=') glyph = 0xDC;
            else if (ch == '.') glyph = 0xB0;
            else if (ch != ' ') glyph = static_cast<std::uint8_t>(ch);
            // Two bytes a cell, 160 a row: the '#' at row 1, column 2 puts 0xDB at offset 164 and
            // colour 9 at 165. Blanks take attribute 0 whatever the row's colour.
            logo[row * 160 + col * 2] = glyph;
            logo[row * 160 + col * 2 + 1] = glyph == ' ' ? 0 : kRowColours[row];
        }
    }
    return logo;
}

}  // namespace

const std::array<std::uint8_t, kSaverLogoRows * 160> SaverLogo = Build();
