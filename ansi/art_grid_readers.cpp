// The formats that are a grid of cells as text memory holds them: BIN, and
// the ones that put a header, a palette or a font around such a grid.
#include <algorithm>

#include "ansi/art_picture.h"
#include "ansi/art_readers.h"

namespace {

constexpr std::size_t kVgaFontBytes = 256 * 16;
constexpr std::size_t kPaletteBytes = 16 * 3;
constexpr int kDefaultBinColumns = 160;

bool SetColumns(ArtPicture& picture, std::uint32_t columns, std::string& error) {
    // The check comes before the width is stored because MostArtRows divides by it and the cell
    // indexes multiply by it. A refused width leaves the picture's columns unchanged.
    if (columns == 0 || columns > kMaxArtColumns) {
        error = "a width of " + std::to_string(columns) + " columns (at most " +
                std::to_string(kMaxArtColumns) + ")";
        return false;
    }
    picture.columns = static_cast<int>(columns);
    return true;
}

// Lays character and attribute pairs into rows of the picture's width; a
// last row cut short is blank where it stops.
void LayCells(ArtPicture& picture, std::string_view pairs) {
    const std::size_t cells = pairs.size() / 2;
    const std::size_t columns = static_cast<std::size_t>(picture.columns);
    // Rounds up to whole rows: 170 cells at 80 columns give (170 + 79) / 80 = 3 rows, the last
    // with 70 blanks. An odd byte at the end belongs to no cell and is ignored.
    const std::size_t rows = (cells + columns - 1) / columns;
    if (rows == 0) return;
    const std::size_t most = static_cast<std::size_t>(MostArtRows(picture.columns));
    // Asks for the last row that may exist, which makes all rows above it too. Because the number
    // is capped first, EnsureArtRow does not see the excess, and rowsDropped has to be set here.
    if (!EnsureArtRow(picture, static_cast<int>(std::min(rows, most) - 1))) return;
    if (rows > most) picture.rowsDropped = true;
    // The cells go in from the top of the grid, so this expects a picture that holds no rows yet.
    const std::size_t kept = std::min(cells, picture.cells.size() / 2);
    std::copy_n(pairs.data(), 2 * kept, reinterpret_cast<char*>(picture.cells.data()));
}

void ReadPalette(ArtPicture& picture, std::string_view bytes, std::size_t at) {
    picture.hasPalette = true;
    for (std::size_t i = 0; i < 16; ++i) picture.palette[i] = ArtDacColour(bytes, at + 3 * i);
}

void ReadFont(ArtPicture& picture, std::string_view bytes, std::size_t at, int height, int glyphs) {
    // substr throws when the start lies past the end and shortens the result when the bytes run
    // out, so callers check the file's size before they come here.
    const std::string_view font = bytes.substr(at, static_cast<std::size_t>(height * glyphs));
    picture.font.assign(font.begin(), font.end());
    picture.fontHeight = height;
    picture.fontGlyphs = glyphs;
}

// XBin's runs: two bits say what repeats, six the count less one.
std::string ExpandXBinRuns(std::string_view data, std::size_t cells) {
    std::string out;
    out.reserve(2 * std::min<std::size_t>(cells, data.size()));
    std::size_t at = 0;
    // Stops at whichever comes first, the end of the data or the cells the header promised, so a
    // run cannot push the output past the picture.
    while (at < data.size() && out.size() < 2 * cells) {
        const std::uint8_t head = static_cast<std::uint8_t>(data[at++]);
        const int count = (head & 0x3F) + 1;
        const int kind = head >> 6;
        // Both bytes are peeked at before the kind is known, with a blank and 07h standing in past
        // the end. How far to step over them depends on the kind.
        const char fixed = at < data.size() ? data[at] : ' ';
        const char fixed2 = at + 1 < data.size() ? data[at + 1] : '\x07';
        // Example: 42h is kind 1 with a count of 3, so 42 41 07 1F 2E gives the character 41h
        // three times, in attributes 07h, 1Fh and 2Eh. Kind 2 repeats the attribute instead, and
        // kind 3 repeats both.
        if (kind == 1 || kind == 2) ++at;  // the one character or attribute that repeats
        if (kind == 3) at += 2;
        for (int i = 0; i < count && out.size() < 2 * cells; ++i) {
            char character = fixed, attribute = fixed2;
            if (kind == 0 || kind == 2) {
                // Returning before either push keeps the output in whole pairs when the data ends
                // inside a run.
                if (at >= data.size()) return out;
                character = data[at++];
                if (kind == 2) attribute = fixed;
            }
            if (kind == 0 || kind == 1) {
                if (at >= data.size()) return out;
                attribute = data[at++];
            }
            out.push_back(character);
            out.push_back(attribute);
        }
    }
    return out;
}

}  // namespace

bool ReadBin(std::string_view bytes, const ArtHints& hints, ArtPicture& picture,
             std::string& error) {
    // BinaryText keeps half its width in the file type; a character type, in TInfo1.
    std::uint32_t columns = kDefaultBinColumns;
    // A BinaryText file type of 80 means 160 columns. Doubling a byte cannot pass 510, so only the
    // width from TInfo1 can fail the check in SetColumns.
    if (hints.dataType == 5 && hints.fileType != 0)
        columns = 2u * hints.fileType;
    else if (hints.width != 0)
        columns = hints.width;
    if (!SetColumns(picture, columns, error)) return false;
    LayCells(picture, bytes);
    return true;
}

bool ReadXBin(std::string_view bytes, ArtPicture& picture, std::string& error) {
    if (bytes.substr(0, 5) != std::string_view("XBIN\x1A", 5) || bytes.size() < 11) {
        error = "not an XBin file (no XBIN header)";
        return false;
    }
    const std::uint32_t width = ArtWordLe(bytes, 5);
    const std::uint32_t height = ArtWordLe(bytes, 7);
    const int fontHeight = static_cast<int>(ArtByte(bytes, 9));
    const std::uint32_t flags = ArtByte(bytes, 10);
    if (!SetColumns(picture, width, error)) return false;
    // From here on, at marks the next part of the file: palette, font, then cells. Each optional
    // part is checked against the size before it is read and stepped over, so at never passes the
    // end.
    std::size_t at = 11;
    if ((flags & 1) != 0) {
        if (bytes.size() < at + kPaletteBytes) {
            error = "an XBin palette cut short";
            return false;
        }
        ReadPalette(picture, bytes, at);
        at += kPaletteBytes;
    }
    if ((flags & 2) != 0) {
        const int glyphs = (flags & 16) != 0 ? 512 : 256;
        if (fontHeight < 1 || fontHeight > 32) {
            error = "an XBin font " + std::to_string(fontHeight) + " lines high (1 to 32)";
            return false;
        }
        // The height was limited first, so this is at most 32 * 512 = 16384 bytes.
        const std::size_t fontBytes = static_cast<std::size_t>(fontHeight * glyphs);
        if (bytes.size() < at + fontBytes) {
            error = "an XBin font cut short";
            return false;
        }
        ReadFont(picture, bytes, at, fontHeight, glyphs);
        at += fontBytes;
    }
    picture.ice = (flags & 8) != 0;
    const std::uint32_t most = static_cast<std::uint32_t>(MostArtRows(picture.columns));
    // The claimed height is cut to the rows a picture may keep before it is multiplied, so the
    // header alone cannot ask for a huge expansion. A height of 0 gives no cells and an empty
    // picture.
    const std::size_t cells = static_cast<std::size_t>(width) * std::min(height, most);
    if (height > most) picture.rowsDropped = true;
    const std::string_view data = bytes.substr(at);
    if ((flags & 4) != 0) {
        LayCells(picture, ExpandXBinRuns(data, cells));
    } else {
        // Bytes after the last promised cell are left out, or they would become extra rows.
        LayCells(picture, data.substr(0, 2 * cells));
    }
    return true;
}

bool ReadAdf(std::string_view bytes, ArtPicture& picture, std::string& error) {
    // A version byte, the 64 colours of the EGA's palette, a VGA font, then 80-column cells.
    constexpr std::size_t kEgaPaletteBytes = 64 * 3;
    // 1 + 192 + 4096 = 4289 bytes come before the cells; a file of just that size is accepted as a
    // picture without rows.
    constexpr std::size_t kCellsAt = 1 + kEgaPaletteBytes + kVgaFontBytes;
    if (bytes.size() < kCellsAt) {
        error = "not an Artworx file (shorter than its palette and font)";
        return false;
    }
    // The 16 attribute colours are these of the 64, as the EGA's palette registers pick them.
    constexpr int kEgaIndex[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    // Attribute colour 6 is entry 20, for example, and its three bytes start at 1 + 3 * 20 = 61.
    picture.hasPalette = true;
    for (std::size_t i = 0; i < 16; ++i)
        picture.palette[i] = ArtDacColour(bytes, 1 + 3 * static_cast<std::size_t>(kEgaIndex[i]));
    ReadFont(picture, bytes, 1 + kEgaPaletteBytes, 16, 256);
    picture.ice = true;  // the editor drew 16 backgrounds, never blinking
    picture.columns = 80;
    LayCells(picture, bytes.substr(kCellsAt));
    return true;
}

bool ReadIceDraw(std::string_view bytes, ArtPicture& picture, std::string& error) {
    // "\x04" "1.4", the window x1 y1 x2 y2, runs of cells, then a VGA font and the palette.
    constexpr std::size_t kHeader = 12;
    // The literal is split because "\x041" would be read as a single hex escape that swallows the
    // 1.
    if (bytes.substr(0, 4) != std::string_view("\x04"
                                               "1.4",
                                               4) ||
        bytes.size() < kHeader + kVgaFontBytes + kPaletteBytes) {
        error = "not an iCE Draw 1.4 file";
        return false;
    }
    const std::uint32_t x1 = ArtWordLe(bytes, 4);
    const std::uint32_t x2 = ArtWordLe(bytes, 8);
    // Both edges belong to the window, so 0 to 79 is 80 columns. The order is tested first because
    // the unsigned subtraction would wrap.
    if (x2 < x1 || !SetColumns(picture, x2 - x1 + 1, error)) {
        if (error.empty()) error = "an iCE Draw window that ends before it starts";
        return false;
    }
    // Font and palette are found from the end of the bytes, so anything trailing the art, such as
    // a SAUCE record, has to be cut off before this call.
    const std::size_t fontAt = bytes.size() - kVgaFontBytes - kPaletteBytes;
    const std::string_view data = bytes.substr(kHeader, fontAt - kHeader);
    std::string cells;
    cells.reserve(data.size());
    // A cell of character 1 in attribute 0 starts a run: a count, then the cell it repeats.
    for (std::size_t at = 0; at + 1 < data.size();) {
        // Six bytes make a run: 01 00 50 00 DB 1F is 80 cells of character DBh in attribute 1Fh. A
        // run without all six ends the reading.
        if (data[at] == 1 && data[at + 1] == 0) {
            const std::uint32_t count = ArtWordLe(data, at + 2);
            if (at + 5 >= data.size()) break;
            // Six bytes can stand for 65535 cells, so runs stop growing the buffer at the most the
            // picture can keep.
            const std::size_t room = 2u * static_cast<std::size_t>(MostArtRows(picture.columns)) *
                                     static_cast<std::size_t>(picture.columns);
            for (std::uint32_t i = 0; i < count && cells.size() < room; ++i) {
                cells.push_back(data[at + 4]);
                cells.push_back(data[at + 5]);
            }
            at += 6;
        } else {
            cells.push_back(data[at]);
            cells.push_back(data[at + 1]);
            at += 2;
        }
    }
    LayCells(picture, cells);
    ReadFont(picture, bytes, fontAt, 16, 256);
    ReadPalette(picture, bytes, fontAt + kVgaFontBytes);
    picture.ice = true;
    return true;
}
