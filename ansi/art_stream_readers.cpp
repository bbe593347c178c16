// The formats written as a stream of characters at a moving cursor: plain
// text and the three that put codes of their own in it (PCBoard, Avatar,
// TundraDraw). None interprets escape sequences.
#include <algorithm>

#include "ansi/art_picture.h"
#include "ansi/art_readers.h"

namespace {

constexpr std::uint8_t kTab = 9, kLineFeed = 10, kCarriageReturn = 13, kEndOfFile = 26;

int StreamColumns(const ArtHints& hints) {
    // A missing or oversized width falls back to 80 here, unlike in the grid readers, where
    // SetColumns refuses it.
    return hints.width >= 1 && hints.width <= kMaxArtColumns ? hints.width : 80;
}

// A line end, tab or end of file as the editors take them; false for any
// other byte, which is a character. CR LF, LF CR and CR CR LF all end one
// line: CR only goes back to the first column.
bool LineControl(std::uint8_t byte, ArtPen& pen, bool& ended) {
    switch (byte) {
        case kCarriageReturn:
            pen.column = 0;
            return true;
        case kLineFeed:
            NewArtLine(pen);
            return true;
        case kTab:
            // Goes to the next multiple of 8 without drawing: column 3 goes to 8, and 8 to 16. At
            // 80 columns, 75 goes to 80, and the next character then wraps.
            pen.column = (pen.column / 8 + 1) * 8;
            return true;
        case kEndOfFile:
            // The byte counts as handled, so it is not drawn, and the caller's loop stops at its
            // next test.
            ended = true;
            return true;
        default:
            return false;
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool StartsWith(std::string_view bytes, std::size_t at, std::string_view prefix) {
    // substr throws if at is past the end. Callers pass the position after a byte they have just
    // read, which is the end at most, and there the result is simply false.
    return bytes.substr(at, prefix.size()) == prefix;
}

void ClearToLineEnd(ArtPicture& picture, const ArtPen& pen) {
    // The pen may stand on a row that nothing has been written to, so the row is made before its
    // cells are indexed.
    if (!EnsureArtRow(picture, pen.row)) return;
    // The blanks take the pen's attribute, so its background runs to the edge. The pen stays where
    // it is, and if it waits past the last column no cell changes.
    for (int x = pen.column; x < picture.columns; ++x) {
        const std::size_t cell =
            static_cast<std::size_t>(pen.row) * static_cast<std::size_t>(picture.columns) +
            static_cast<std::size_t>(x);
        picture.cells[2 * cell] = ' ';
        picture.cells[2 * cell + 1] = pen.attribute;
    }
}

// Fills a rectangle from the pen (Avatar's area commands), rows and columns
// counted from it, kept inside the picture's width.
void FillArea(ArtPicture& picture, const ArtPen& pen, std::uint8_t character,
              std::uint8_t attribute, int rows, int columns) {
    for (int y = pen.row; y < pen.row + rows; ++y) {
        // Rows are made as the area goes down. When the picture is full the rest of the area is
        // dropped and the rows already filled stay.
        if (!EnsureArtRow(picture, y)) return;
        for (int x = pen.column; x < std::min(pen.column + columns, picture.columns); ++x) {
            const std::size_t cell =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.columns) +
                static_cast<std::size_t>(x);
            picture.cells[2 * cell] = character;
            picture.cells[2 * cell + 1] = attribute;
        }
    }
}

}  // namespace

bool ReadPlainText(std::string_view bytes, const ArtHints& hints, ArtPicture& picture,
                   std::string&) {
    picture.columns = StreamColumns(hints);
    ArtPen pen;
    bool ended = false;
    for (std::size_t at = 0; at < bytes.size() && !ended; ++at) {
        const std::uint8_t byte = static_cast<std::uint8_t>(bytes[at]);
        // A control byte never reaches PutArtCharacter. When the picture is full the loop ends but
        // the reader still succeeds, with rowsDropped telling that something is missing.
        if (!LineControl(byte, pen, ended) && !PutArtCharacter(picture, pen, byte)) break;
    }
    return true;
}

bool ReadPcBoard(std::string_view bytes, const ArtHints& hints, ArtPicture& picture, std::string&) {
    picture.columns = StreamColumns(hints);
    ArtPen pen;
    bool ended = false;
    for (std::size_t at = 0; at < bytes.size() && !ended; ++at) {
        const std::uint8_t byte = static_cast<std::uint8_t>(bytes[at]);
        // Each code that is recognised steps over its own bytes and continues. An @ that starts
        // none of them falls through to the end of the loop and is drawn as a character.
        if (byte == '@') {
            // @X<background><foreground>: the attribute in two hex digits.
            if (StartsWith(bytes, at + 1, "X") && at + 3 < bytes.size() &&
                HexDigit(bytes[at + 2]) >= 0 && HexDigit(bytes[at + 3]) >= 0) {
                pen.attribute = static_cast<std::uint8_t>(HexDigit(bytes[at + 2]) << 4 |
                                                          HexDigit(bytes[at + 3]));
                // The loop adds the fourth step: @X1F sets attribute 1Fh and takes four bytes in
                // all.
                at += 3;
                continue;
            }
            if (StartsWith(bytes, at + 1, "CLS@")) {
                ClearArtPicture(picture, pen);
                at += 4;
                continue;
            }
            // @POS:nn@ moves to a column, counted from 1.
            if (StartsWith(bytes, at + 1, "POS:")) {
                const std::size_t close = bytes.find('@', at + 5);
                int column = 0;
                // Needs at least one digit and allows at most four between the colon and the
                // closing @, which also keeps the number far from overflowing an int.
                bool digits = close != std::string_view::npos && close > at + 5 && close - at <= 9;
                for (std::size_t i = at + 5; digits && i < close; ++i) {
                    if (bytes[i] < '0' || bytes[i] > '9')
                        digits = false;
                    else
                        column = column * 10 + (bytes[i] - '0');
                }
                if (digits) {
                    // @POS:40@ puts the pen at column 39. The clamp takes 0 to the first column
                    // and numbers beyond the width to the last one.
                    pen.column = std::clamp(column - 1, 0, picture.columns - 1);
                    at = close;
                    continue;
                }
            }
        }
        if (!LineControl(byte, pen, ended) && !PutArtCharacter(picture, pen, byte)) break;
    }
    return true;
}

bool ReadAvatar(std::string_view bytes, const ArtHints& hints, ArtPicture& picture, std::string&) {
    constexpr std::uint8_t kClear = 12, kRepeat = 25, kCommand = 22;
    constexpr std::uint8_t kDefaultAttribute = 3;
    picture.columns = StreamColumns(hints);
    ArtPen pen;
    bool ended = false;
    // Reads 0 past the end, so a command cut short gets zero arguments instead of reading outside
    // the bytes.
    const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(ArtByte(bytes, i)); };
    for (std::size_t at = 0; at < bytes.size() && !ended; ++at) {
        const std::uint8_t byte = static_cast<std::uint8_t>(bytes[at]);
        if (byte == kClear) {
            ClearArtPicture(picture, pen);
            // Set after the clear because ClearArtPicture leaves the attribute alone. Before any
            // clear the pen has ArtPen's own 07h.
            pen.attribute = kDefaultAttribute;
            continue;
        }
        if (byte == kRepeat) {  // ^Y character count
            const std::uint8_t character = byteAt(at + 1);
            // The character goes straight to the picture, so a control byte such as 10 is drawn
            // and not obeyed. A count of 0 draws nothing.
            for (std::uint32_t i = 0; i < byteAt(at + 2); ++i)
                if (!PutArtCharacter(picture, pen, character)) return true;
            at += 2;
            continue;
        }
        // Tested before LineControl, and each case steps over its arguments, because an argument
        // may well be 13 or 26 and must not act as a line end or end of file.
        if (byte == kCommand && at + 1 < bytes.size()) {
            const std::uint8_t command = byteAt(at + 1);
            // at now stands on the command byte, so the first argument is at + 1 in the cases
            // below. The loop's own step then leaves the last byte used.
            at += 1;
            switch (command) {
                case 1:
                    pen.attribute = byteAt(at + 1);
                    at += 1;
                    break;  // ^V^A attribute
                case 2:
                    pen.attribute |= 0x80;
                    break;  // blink on
                case 3:
                    pen.row = std::max(0, pen.row - 1);
                    break;
                case 4:
                    // Only the pen moves: rows appear when something is written, and EnsureArtRow
                    // applies the limit then.
                    ++pen.row;
                    break;
                case 5:
                    pen.column = std::max(0, pen.column - 1);
                    break;
                case 6:
                    pen.column = std::min(picture.columns - 1, pen.column + 1);
                    break;
                case 7:
                    ClearToLineEnd(picture, pen);
                    break;
                case 8:  // ^V^H row column, from 1
                    // Arguments 5 and 10 mean row 4, column 9; a 0 is taken like a 1.
                    pen.row = std::max(0, static_cast<int>(byteAt(at + 1)) - 1);
                    pen.column =
                        std::clamp(static_cast<int>(byteAt(at + 2)) - 1, 0, picture.columns - 1);
                    at += 2;
                    break;
                case 9:
                    break;  // insert mode: a picture read once has nothing to insert into
                case 10:
                case 11:
                    // The five argument bytes still have to be skipped, or they would be drawn as
                    // text.
                    at += 5;
                    break;  // scrolling an area: not drawn
                case 12:    // ^V^L attribute rows columns: clear an area
                    FillArea(picture, pen, ' ', byteAt(at + 1), byteAt(at + 2) + 1,
                             byteAt(at + 3) + 1);
                    at += 3;
                    break;
                case 13:  // ^V^M attribute character rows columns: fill an area
                    FillArea(picture, pen, byteAt(at + 2), byteAt(at + 1), byteAt(at + 3) + 1,
                             byteAt(at + 4) + 1);
                    at += 4;
                    break;
                case 14:
                    break;  // delete a character: as insert mode
                case 25: {  // ^V^Y length pattern count: repeat a pattern
                    const std::size_t length = byteAt(at + 1);
                    // The start is held to the end of the bytes because substr throws beyond it; a
                    // pattern cut short is just shorter.
                    const std::string_view pattern =
                        bytes.substr(std::min(bytes.size(), at + 2), length);
                    // The count lies behind the pattern: 22 25 3 a b c 2 draws abcabc.
                    const std::uint32_t count = byteAt(at + 2 + length);
                    for (std::uint32_t i = 0; i < count; ++i)
                        for (const char c : pattern)
                            if (!PutArtCharacter(picture, pen, static_cast<std::uint8_t>(c)))
                                return true;
                    at += 2 + length;
                    break;
                }
                default:
                    break;
            }
            continue;
        }
        if (!LineControl(byte, pen, ended) && !PutArtCharacter(picture, pen, byte)) break;
    }
    return true;
}

bool ReadTundra(std::string_view bytes, ArtPicture& picture, std::string& error) {
    // 24, "TUNDRA24", then characters and four commands: 1 moves the cursor
    // (row, column), 2 and 4 set the foreground or background before a
    // character, 6 both; colours are 32-bit big-endian 0x00RRGGBB.
    constexpr std::size_t kHeader = 9;
    if (bytes.substr(0, kHeader) != std::string_view("\x18TUNDRA24", kHeader)) {
        error = "not a TundraDraw file (no TUNDRA24 header)";
        return false;
    }
    picture.columns = 80;
    ArtPen pen;
    // These are not the default colours, so the first character already makes the picture keep
    // colours for each cell.
    pen.colours = {0xAAAAAA, 0x000000};
    for (std::size_t at = kHeader; at < bytes.size(); ++at) {
        const std::uint8_t byte = static_cast<std::uint8_t>(bytes[at]);
        if (byte == 1) {
            const std::uint32_t row = ArtLongBe(bytes, at + 1);
            const std::uint32_t column = ArtLongBe(bytes, at + 5);
            // Limited while still unsigned, so a huge value cannot turn negative as an int. A row
            // at the limit is refused at the next character, which ends the reading.
            pen.row = static_cast<int>(std::min<std::uint32_t>(row, kMaxArtRows));
            pen.column = static_cast<int>(std::min<std::uint32_t>(column, 79));
            at += 8;
            continue;
        }
        std::uint8_t character = byte;
        if (byte == 2 || byte == 4 || byte == 6) {
            // The character comes before its colours, and this is also how the glyphs 1, 2, 4 and
            // 6 can be drawn although those bytes are commands.
            character = static_cast<std::uint8_t>(ArtByte(bytes, at + 1));
            std::size_t next = at + 2;
            if (byte != 4) {
                // The mask clears the top byte, so a colour from the file can never equal
                // kArtAttributeColour. The new colour stays with the pen for later plain
                // characters.
                pen.colours.fore = ArtLongBe(bytes, next) & 0xFFFFFF;
                next += 4;
            }
            if (byte != 2) {
                pen.colours.back = ArtLongBe(bytes, next) & 0xFFFFFF;
                next += 4;
            }
            // One less because the loop adds it back: 02 41 00 FF 00 00 draws 41h in red and takes
            // six bytes, while command 6 takes ten.
            at = next - 1;
        }
        // LineControl is not asked here, so 10, 13 and 26 are drawn as glyphs; rows change only by
        // wrapping or by command 1.
        if (!PutArtCharacter(picture, pen, character)) break;
    }
    return true;
}
