#pragma once
// Text video memory to pixels as a VGA card shows it: 720 x 400, 9-dot
// cells, the 8 x 16 font for 25 rows and the 8 x 8 font for 50, the 16-colour
// palette, blink, the cursor and the mouse driver's text pointer. Every
// picture of the screen (the window, a screenshot, the review tool's PNGs)
// is drawn here, so it is the same wherever it appears.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pc::render {

using Rgb = std::uint32_t;  // 0x00RRGGBB

// BIOS order: 6 is brown, not dark yellow.
inline constexpr std::array<Rgb, 16> kVgaPalette{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

inline constexpr int kWidth = 720, kHeight = 400;

// The two text fonts, one byte a glyph row, bit 7 the leftmost dot.
struct Fonts {
    std::array<std::uint8_t, 256 * 16> tall{};
    std::array<std::uint8_t, 256 * 8> small{};
};

// The 8 x 16 glyphs of console-data's default8x16 (its 0, - and @ drawn
// as the VGA's) and the 8 x 8 glyphs of its cp865-8x8, with the three code
// points where code page 865 is not 437 drawn by us. False, with the reason, when a font cannot be read.
bool LoadFonts(Fonts& fonts, std::string& error);

// The glyphs where code page 865 differs from 437, as we draw them at 8 x 8.
struct DrawnGlyph {
    std::uint8_t code;
    std::array<std::uint8_t, 8> rows;
};
extern const std::array<DrawnGlyph, 3> kDrawnSmallGlyphs;

// A cell's colours of its own, beside its attribute (24-bit and 256-colour
// art); kAttributeRgb where the attribute's colour stands.
inline constexpr Rgb kAttributeRgb = 0xFF000000u;
struct CellRgb {
    Rgb fore = kAttributeRgb, back = kAttributeRgb;
};

struct Screen {
    std::uint8_t biosMode = 3;            // 0, 1, 2, 3 or 7
    int columns = 80;                     // 40 or 80
    int rows = 25;                        // 25, or 50 with the 8 x 8 font
    const std::uint8_t* cells = nullptr;  // character, attribute; rows x columns
    int cursorX = 0, cursorY = 0;         // 0-based cell
    // The BIOS cursor shape: start and end scan lines of an 8-line cell; bit
    // 5 of the start hides it.
    std::uint8_t cursorStart = 0x20, cursorEnd = 0;
    int pointerColumn = -1, pointerRow = -1;  // the mouse driver's pointer, -1 when hidden
    // The video BIOS's blink switch: off, attribute bit 7 brightens the
    // background instead of blinking.
    bool blink = true;
    // A picture of the full mode: each cell's own colours (null: none has),
    // the picture's palette in place of the VGA's (null: the VGA's), and
    // 8-dot cells when its letter spacing asks for them.
    const CellRgb* colours = nullptr;
    const std::array<Rgb, 16>* palette = nullptr;
    bool eightDotCells = false;
    // The picture's own font, 256 glyphs of glyphHeight lines (null: the
    // screen's); a cell is as high as its glyphs. 512 glyphs (an XBin's) are
    // the VGA's two character maps: attribute bit 3 picks the map, so the
    // foreground keeps 8 colours.
    const std::uint8_t* glyphs = nullptr;
    int glyphHeight = 0;
    int glyphCount = 256;
};

// Blink runs off the VGA's 70 Hz frames: characters 16 frames on and 16
// off, the cursor 8 and 8.
inline constexpr std::uint64_t kBlinkHalfUs = 228'571;
inline constexpr std::uint64_t kCursorHalfUs = 114'286;
struct Phases {
    bool blinkOn = true;
    bool cursorOn = true;
};
inline Phases PhasesAt(std::uint64_t nowUs) {
    return Phases{(nowUs / kBlinkHalfUs) % 2 == 0, (nowUs / kCursorHalfUs) % 2 == 0};
}

// The scan lines of the cursor in a cell of cellHeight lines, or false when
// none shows. A shape given for 8 lines is stretched to 16 as the VGA BIOS
// emulates it (6-7, the underline, is 13-14).
bool CursorLines(std::uint8_t start, std::uint8_t end, int cellHeight, int& first, int& last);

// The cell of the pointer at a position in the driver's units: 640 across
// whatever the columns, 8 a row.
inline int PointerColumn(int x, int columns) { return x / (640 / columns); }
inline int PointerRow(int y) { return y / 8; }

struct Image {
    int width = kWidth, height = kHeight;
    std::vector<Rgb> pixels = std::vector<Rgb>(static_cast<std::size_t>(kWidth) * kHeight);
    Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Draws the screen into a 720 x 400 image.
void Draw(const Screen& screen, const Fonts& fonts, Phases phases, Image& image);
// Draws one cell (column, row from 0) into an image Draw made, for a host
// that redraws only what changed; a cell is CellPixelHeight pixels high.
void DrawCell(const Screen& screen, const Fonts& fonts, Phases phases, int column, int row,
              Image& image);
// Draws a picture of any number of rows and columns (a tall one, a wide
// one) PictureWidth wide and as high as its rows, each drawn as a screen of
// screenRows rows shows it.
void DrawPicture(const Screen& picture, int screenRows, const Fonts& fonts, Phases phases,
                 Image& image);
// Draws one row of such a picture into band, PictureWidth wide and one cell high.
void DrawPictureRow(const Screen& picture, int screenRows, const Fonts& fonts, Phases phases,
                    int row, Image& band);
inline int CellPixelHeight(const Screen& screen) {
    if (screen.glyphs != nullptr) return screen.glyphHeight;
    return screen.rows > 25 ? 8 : 16;
}
// The rows of the screen a picture's font was made for, where that is more
// than the screen shows (screenRows): as many of its cells as that screen's
// lines hold (the VGA's 400, the EGA's 350), so 50 of IBM VGA50's 8 lines.
inline int FontScreenRows(int screenRows, int cellHeight, int screenLines) {
    return std::max(screenRows, screenLines / std::max(1, cellHeight));
}
// The 40-column modes (0 and 1) draw every dot twice as wide; a picture of
// few columns in another mode (a narrow XBin) keeps its dots.
inline bool WideDots(const Screen& screen) { return screen.columns <= 40 && screen.biosMode <= 1; }
inline int CellPixelWidth(const Screen& screen) {
    return (screen.eightDotCells ? 8 : 9) * (WideDots(screen) ? 2 : 1);
}
// How wide DrawPicture draws a picture: 720 for 80 columns of 9 dots.
inline int PictureWidth(const Screen& picture) { return picture.columns * CellPixelWidth(picture); }
// A 4:3 monitor showed the screen (screenWidth x screenLines dots: 720 or
// 640 across, 400 or the EGA font's 350 down) across its whole width and
// three quarters of that in height: the lines a picture of that many lines
// takes drawn so (400 to 540 at 720 dots, to 480 at 640), and the line of
// the picture each of them shows.
inline int StretchedHeight(int lines, int screenWidth, int screenLines) {
    const long down = 4L * screenLines;
    return static_cast<int>((lines * 3L * screenWidth + down - 1) / down);
}
inline int LineOfStretched(int line, int screenWidth, int screenLines) {
    return static_cast<int>(line * 4L * screenLines / (3L * screenWidth));
}
// The dots across the screen of a text mode, whatever its columns.
inline int ScreenDotsAcross(const Screen& screen) { return screen.eightDotCells ? 640 : 720; }

// Writes a PNG in place of what path names (a link there is replaced, not
// followed); false, with errno, when it cannot be written whole, and then
// what path named stays as it was and no part of the new file is left.
bool WritePng(const Image& image, const std::string& path);
// Writes a new file only: false, touching nothing, when anything has the
// name (errno EEXIST).
bool WriteNewPng(const Image& image, const std::string& path);
// Writes what DrawPicture draws as WritePng (overwrite) or WriteNewPng would,
// a row at a time: a tall picture never needs its whole image in memory.
// stretched: each line repeated as a 4:3 monitor showed a screen of
// screenRows rows (StretchedHeight).
bool WritePicturePng(const Screen& picture, int screenRows, const Fonts& fonts, Phases phases,
                     const std::string& path, bool overwrite, bool stretched = false);
// For a signal handler: removes the file that a picture's write under way
// has made so far, so a run a signal ends leaves no part of a picture.
void RemovePartialPng();
// Reads a PNG of any size into RGB; false when it cannot.
bool ReadPng(const std::string& path, Image& image);

}  // namespace pc::render
