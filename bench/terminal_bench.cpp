// Bytes and time per frame of the terminal host's output: a full repaint and
// a small change, for screens of different busyness, in each colour depth,
// beside the same screen as plain UTF-8 text.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/glyphs/cp437.h"
#include "platform/terminal/encoder.h"
#include "platform/terminal/frame.h"

namespace {

using namespace pc::term;

// Cells lie row by row, two bytes each: the glyph, then its colour attribute. The vector therefore
// holds columns * rows * 2 bytes.
struct Screen {
    const char* name;
    int columns, rows;
    std::vector<std::uint8_t> cells;
};

// A menu: a frame in one colour, a few lines of text, one highlighted bar.
Screen MenuScreen() {
    Screen s{"menu 80x25", 80, 25, std::vector<std::uint8_t>(80 * 25 * 2)};
    for (int i = 0; i < 80 * 25; ++i) {
        const int x = i % 80, y = i / 80;
        // The tests look at one coordinate each, so the lines cross the whole screen instead of
        // stopping at the corners.
        const bool border = x == 10 || x == 69 || y == 3 || y == 21;
        const bool inside = x > 10 && x < 69 && y > 3 && y < 21;
        // The border wins over text. Letters fill columns 16 to 39 of the even rows 4 to 20, and
        // follow the column: 16 gives Q, 26 gives A.
        s.cells[2 * i] = border                                       ? 0xDB
                         : inside && (y % 2 == 0) && x > 15 && x < 40 ? 'A' + (x % 26)
                                                                      : ' ';
        s.cells[2 * i + 1] = border ? 0x09 : y == 8 && inside ? 0x70 : inside ? 0x1F : 0x07;
    }
    return s;
}

// Block art: runs of shading glyphs in colours that change every few cells.
Screen ArtScreen(int rows) {
    Screen s{rows == 25 ? "ANSI art 80x25" : "ANSI art 80x50", 80, rows,
             std::vector<std::uint8_t>(80 * rows * 2)};
    // A fixed seed gives the same picture in every run. Both art screens draw from the same
    // sequence, so the first 25 rows of the taller one equal the shorter one.
    std::mt19937 random(7);
    const std::uint8_t glyphs[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, ' '};
    std::uint8_t glyph = 0xDB, attr = 0x07;
    int run = 0;
    for (int i = 0; i < 80 * rows; ++i) {
        // A run covers one cell more than the number drawn: a draw of 3 sets this cell and the
        // next three, so runs are 1 to 8 cells long.
        if (run-- <= 0) {
            glyph = glyphs[random() % 7];
            // Staying below 128 keeps the attribute's top bit clear.
            attr = static_cast<std::uint8_t>(random() % 128);
            run = static_cast<int>(random() % 8);
        }
        s.cells[2 * i] = glyph;
        s.cells[2 * i + 1] = attr;
    }
    return s;
}

// Glyphs (even bytes) take any of 256 values and attributes (odd bytes) stay below 128, so there
// are hardly any runs of equal colour for the encoder to use.
Screen NoiseScreen() {
    Screen s{"every cell different 80x25", 80, 25, std::vector<std::uint8_t>(80 * 25 * 2)};
    std::mt19937 random(11);
    for (std::size_t i = 0; i < s.cells.size(); ++i)
        s.cells[i] = static_cast<std::uint8_t>(random() % (i % 2 ? 128 : 256));
    return s;
}

// The view points into the screen's own cells. The screen must outlive it and its vector must not
// be resized, but later edits to the cells show through the view.
pc::ScreenView View(Screen& s) {
    pc::ScreenView v;
    v.columns = s.columns;
    v.rows = s.rows;
    v.cells = s.cells.data();
    v.cursor.start = 0x20;
    return v;
}

// The yardstick without colours or cursor moves: the UTF-8 length of each glyph plus one byte for
// a line end after each row's last column, 25 of them on an 80x25 screen.
std::size_t PlainUtf8(const Screen& s) {
    std::size_t bytes = 0;
    for (int i = 0; i < s.columns * s.rows; ++i)
        bytes += kCp437[s.cells[2 * i]].size() + (i % s.columns == s.columns - 1);
    return bytes;
}

}  // namespace

int main() {
    std::vector<Screen> screens = {MenuScreen(), ArtScreen(25), NoiseScreen(), ArtScreen(50)};
    const std::pair<const char*, ColourDepth> depths[] = {{"16", ColourDepth::Ansi16},
                                                          {"256", ColourDepth::Table256},
                                                          {"24-bit", ColourDepth::Direct24}};
    std::printf("%-28s %-7s %12s %12s %14s %12s %12s\n", "screen", "colours", "plain UTF-8",
                "full bytes", "full us/frame", "10-cell bytes", "idle us/frame");
    for (Screen& screen : screens) {
        const pc::ScreenView view = View(screen);
        const Viewport whole{0, 0, screen.columns, screen.rows, false};
        for (const auto& [label, depth] : depths) {
            const EncodeOptions options{depth, false};
            constexpr int kRounds = 200;
            std::string out;
            std::size_t fullBytes = 0;
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < kRounds; ++i) {
                // A new shadow each round means there is no earlier frame to compare with, so each
                // round encodes the full screen. Composing the frame is part of the time.
                Shadow shadow;
                out.clear();
                EncodeFrame(ComposeFrame(view, {}, true, whole), shadow, options, out);
                fullBytes = out.size();
            }
            const auto t1 = std::chrono::steady_clock::now();
            // A small change, as a menu bar moving or a few typed characters.
            Shadow shadow;
            // This first frame only fills the shadow. Its bytes are dropped, so the next encoding
            // holds just the difference.
            out.clear();
            EncodeFrame(ComposeFrame(view, {}, true, whole), shadow, options, out);
            // Flips the background bits of columns 30 to 39 in row 12, leaving glyphs and
            // foregrounds alone: 0x1F becomes 0x6F. On an 80-column screen the first byte touched
            // is 2 * 990 + 1 = 1981.
            for (int x = 0; x < 10; ++x)
                screen.cells[2 * (12 * screen.columns + 30 + x) + 1] ^= 0x70;
            out.clear();
            EncodeFrame(ComposeFrame(view, {}, true, whole), shadow, options, out);
            const std::size_t smallBytes = out.size();
            // The same XOR again restores the colours, so the next depth starts from the same
            // picture.
            for (int x = 0; x < 10; ++x)
                screen.cells[2 * (12 * screen.columns + 30 + x) + 1] ^= 0x70;
            // Nothing changed: what a frame costs when the program only waits.
            const auto t2 = std::chrono::steady_clock::now();
            // The shadow still holds the flipped colours, so the first round sends the ten cells
            // back and the other 199 meet an unchanged screen.
            for (int i = 0; i < kRounds; ++i) {
                out.clear();
                EncodeFrame(ComposeFrame(view, {}, true, whole), shadow, options, out);
            }
            const auto t3 = std::chrono::steady_clock::now();
            const double fullUs =
                std::chrono::duration<double, std::micro>(t1 - t0).count() / kRounds;
            const double idleUs =
                std::chrono::duration<double, std::micro>(t3 - t2).count() / kRounds;
            std::printf("%-28s %-7s %12zu %12zu %14.1f %12zu %12.1f\n", screen.name, label,
                        PlainUtf8(screen), fullBytes, fullUs, smallBytes, idleUs);
        }
    }
    return 0;
}
