#pragma once
// The art formats of the scene besides ANSI, each read by a small reader of
// its own into one picture: a grid of character and attribute cells as in
// text memory, with the colours, palette and font a format may carry. The
// display draws such a picture as it draws a full-ANSI one.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ArtFormat : std::uint8_t {
    Ansi,       // escape sequences: the full-ANSI interpreter's
    XBin,       // .xb: header, palette, font, cells plain or compressed
    Bin,        // .bin: character and attribute pairs
    Adf,        // .adf: Artworx: palette, font, then 80-column BIN
    IceDraw,    // .idf: iCE Draw: a window of cells, runs, then font and palette
    PcBoard,    // .pcb: text with @X colour codes
    Avatar,     // .avt: text with Avatar control codes
    Tundra,     // .tnd: text with 24-bit colour commands
    PlainText,  // .asc .nfo .diz .txt: code page 437, nothing interpreted
};

// What a SAUCE record says of the file's kind (0 where it has none).
struct ArtHints {
    std::uint8_t dataType = 0;  // 1 character, 5 BinaryText, 6 XBin...
    std::uint8_t fileType = 0;  // within character: 0 ASCII, 1 ANSi, 4 PCBoard, 5 Avatar, 8 Tundra;
                                // within BinaryText: half the width
    std::uint16_t width = 0;    // TInfo1 of a character picture
    bool ice = false;
};

// SAUCE's data and file type first, the file name's extension second;
// anything else is ANSI.
ArtFormat ChooseArtFormat(std::string_view fileName, const ArtHints& hints);
// "ANSI", "XBin", ...: for the information screen and messages.
const char* ArtFormatName(ArtFormat format);

// A colour of the cell's own, 0x00RRGGBB, or this: the attribute's colour.
inline constexpr std::uint32_t kArtAttributeColour = 0xFF000000u;
struct ArtCellColours {
    std::uint32_t fore = kArtAttributeColour;
    std::uint32_t back = kArtAttributeColour;
    friend bool operator==(const ArtCellColours&, const ArtCellColours&) = default;
};

// The widest picture a reader builds, the most rows it keeps, and the most
// cells: a picture wider than 160 columns keeps fewer rows, so no file of a
// few bytes (a header that claims 4096 x 65535) can ask for gigabytes.
inline constexpr int kMaxArtColumns = 4096;
inline constexpr int kMaxArtRows = 100'000;
inline constexpr std::size_t kMaxArtCells = 160u * kMaxArtRows;
// The rows a picture of that width keeps at most.
int MostArtRows(int columns);

struct ArtPicture {
    int columns = 80;
    int rows = 0;
    std::vector<std::uint8_t> cells;      // character, attribute; rows x columns
    std::vector<ArtCellColours> colours;  // empty, or one a cell
    bool hasPalette = false;              // the 16 attribute colours, 0x00RRGGBB
    std::array<std::uint32_t, 16> palette{};
    std::vector<std::uint8_t> font;  // glyphs of fontHeight bytes (a bit a dot), or none
    int fontHeight = 0;
    int fontGlyphs = 0;        // 256, or 512 for an XBin that asks
    bool ice = false;          // attribute bit 7 brightens the background, never blinks
    bool rowsDropped = false;  // the picture had more than kMaxArtRows rows
};

// Reads the bytes of the picture (up to where SAUCE says the art ends) of
// any format but ANSI; false with the reason when they are not that format.
bool ReadArt(ArtFormat format, std::string_view bytes, const ArtHints& hints, ArtPicture& picture,
             std::string& error);
