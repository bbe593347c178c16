/*
 * Decides which format a picture file has and hands its bytes to the reader for that format.
 * ChooseArtFormat turns SAUCE hints and a file name into an ArtFormat, and ReadArt resets the
 * picture and switches on that value. The second half is the toolkit the readers write with: rows
 * are made on demand, characters go in at a pen, and numbers come from bytes with bounds checks.
 * What they share is the ArtPicture, two bytes a cell, whose columns must be set before the first
 * row is made, since each cell's index is worked out from that width.
 */
#include "ansi/art_formats.h"

#include <algorithm>
#include <cctype>

#include "ansi/art_picture.h"
#include "ansi/art_readers.h"

namespace {

// SAUCE's character file types that name a format of their own.
constexpr std::uint8_t kSauceCharacter = 1;
constexpr std::uint8_t kSauceBinaryText = 5;
constexpr std::uint8_t kSauceXBin = 6;

std::string LowerExtension(std::string_view fileName) {
    // The folder part goes first, so a dot in a folder name is not taken for an extension:
    // "a.d/pic" gives "" and "a.d/PIC.XB" gives "xb".
    const std::size_t slash = fileName.find_last_of('/');
    const std::string_view base =
        slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    if (dot == std::string_view::npos) return "";
    std::string extension(base.substr(dot + 1));
    // The cast to unsigned char matters: std::tolower is undefined for a negative char, which a
    // name byte above 7Fh can be.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace

ArtFormat ChooseArtFormat(std::string_view fileName, const ArtHints& hints) {
    if (hints.dataType == kSauceBinaryText) return ArtFormat::Bin;
    if (hints.dataType == kSauceXBin) return ArtFormat::XBin;
    if (hints.dataType == kSauceCharacter) {
        switch (hints.fileType) {
            case 1:
            case 2:
                return ArtFormat::Ansi;  // ANSi, ANSiMation
            case 4:
                return ArtFormat::PcBoard;
            case 5:
                return ArtFormat::Avatar;
            case 8:
                return ArtFormat::Tundra;
            default:
                break;  // ASCII is what many tools write for any picture: the name decides
        }
    }
    // Reached when SAUCE gave no answer: no data type, one not handled above, or a character type
    // without a case. An extension not listed here, or none, ends as ANSI.
    const std::string extension = LowerExtension(fileName);
    if (extension == "xb") return ArtFormat::XBin;
    if (extension == "bin") return ArtFormat::Bin;
    if (extension == "adf") return ArtFormat::Adf;
    if (extension == "idf") return ArtFormat::IceDraw;
    if (extension == "pcb") return ArtFormat::PcBoard;
    if (extension == "avt") return ArtFormat::Avatar;
    if (extension == "tnd") return ArtFormat::Tundra;
    if (extension == "asc" || extension == "nfo" || extension == "diz" || extension == "txt")
        return ArtFormat::PlainText;
    return ArtFormat::Ansi;
}

const char* ArtFormatName(ArtFormat format) {
    switch (format) {
        case ArtFormat::Ansi:
            return "ANSI";
        case ArtFormat::XBin:
            return "XBin";
        case ArtFormat::Bin:
            return "BIN";
        case ArtFormat::Adf:
            return "Artworx ADF";
        case ArtFormat::IceDraw:
            return "iCE Draw";
        case ArtFormat::PcBoard:
            return "PCBoard";
        case ArtFormat::Avatar:
            return "Avatar";
        case ArtFormat::Tundra:
            return "TundraDraw";
        case ArtFormat::PlainText:
            return "text";
    }
    return "ANSI";
}

bool ReadArt(ArtFormat format, std::string_view bytes, const ArtHints& hints, ArtPicture& picture,
             std::string& error) {
    // Cells, palette and font of an earlier picture must not survive into this one, as the readers
    // only set what their format carries. The SAUCE ice flag is a starting value that XBin, ADF
    // and iCE Draw overwrite.
    picture = ArtPicture{};
    picture.ice = hints.ice;
    switch (format) {
        case ArtFormat::XBin:
            return ReadXBin(bytes, picture, error);
        case ArtFormat::Bin:
            return ReadBin(bytes, hints, picture, error);
        case ArtFormat::Adf:
            return ReadAdf(bytes, picture, error);
        case ArtFormat::IceDraw:
            return ReadIceDraw(bytes, picture, error);
        case ArtFormat::PcBoard:
            return ReadPcBoard(bytes, hints, picture, error);
        case ArtFormat::Avatar:
            return ReadAvatar(bytes, hints, picture, error);
        case ArtFormat::Tundra:
            return ReadTundra(bytes, picture, error);
        case ArtFormat::PlainText:
            return ReadPlainText(bytes, hints, picture, error);
        case ArtFormat::Ansi:
            break;
    }
    error = "ANSI is drawn by the interpreter, not read as a picture";
    return false;
}

// The pieces the readers share.

int MostArtRows(int columns) {
    // The division needs columns above 0. Up to 160 columns the row limit decides; beyond that the
    // cell limit does: 4096 columns leave 16,000,000 / 4096 = 3906 rows.
    return static_cast<int>(
        std::min<std::size_t>(kMaxArtRows, kMaxArtCells / static_cast<std::size_t>(columns)));
}

bool EnsureArtRow(ArtPicture& picture, int row) {
    // The limit is tested before anything grows, so a refused row leaves the cells as they were
    // and only marks the picture as cut.
    if (row >= MostArtRows(picture.columns)) {
        picture.rowsDropped = true;
        return false;
    }
    if (row < picture.rows) return true;
    const std::size_t cells =
        static_cast<std::size_t>(row + 1) * static_cast<std::size_t>(picture.columns);
    for (std::size_t i = picture.cells.size() / 2; i < cells; ++i) {
        picture.cells.push_back(' ');
        picture.cells.push_back(0x07);
    }
    // Once colours exist they must stay one a cell; the new entries default to the attribute's
    // colour.
    if (!picture.colours.empty()) picture.colours.resize(cells);
    picture.rows = row + 1;
    return true;
}

bool PutArtCharacter(ArtPicture& picture, ArtPen& pen, std::uint8_t character) {
    // The wrap waits for the next character. After 80 characters the pen rests at column 80, so a
    // CR LF there ends that same row instead of leaving a blank one.
    if (pen.column >= picture.columns) NewArtLine(pen);
    if (!EnsureArtRow(picture, pen.row)) return false;
    const std::size_t cell =
        static_cast<std::size_t>(pen.row) * static_cast<std::size_t>(picture.columns) +
        static_cast<std::size_t>(pen.column);
    picture.cells[2 * cell] = character;
    picture.cells[2 * cell + 1] = pen.attribute;
    // Colours are allocated at the first cell that needs its own. From then on each write stores
    // them, even default ones, or an overwritten cell would keep its old colours.
    if (pen.colours != ArtCellColours{} || !picture.colours.empty()) {
        if (picture.colours.empty()) picture.colours.resize(picture.cells.size() / 2);
        picture.colours[cell] = pen.colours;
    }
    ++pen.column;
    return true;
}

void NewArtLine(ArtPen& pen) {
    pen.column = 0;
    ++pen.row;
}

// The width, the palette and the pen's attribute and colours stay as they are.
void ClearArtPicture(ArtPicture& picture, ArtPen& pen) {
    picture.rows = 0;
    picture.cells.clear();
    picture.colours.clear();
    pen.column = 0;
    pen.row = 0;
}

std::uint32_t ArtByte(std::string_view bytes, std::size_t at) {
    return at < bytes.size() ? static_cast<std::uint8_t>(bytes[at]) : 0u;
}

std::uint32_t ArtWordLe(std::string_view bytes, std::size_t at) {
    return ArtByte(bytes, at) | ArtByte(bytes, at + 1) << 8;
}

std::uint32_t ArtLongBe(std::string_view bytes, std::size_t at) {
    return ArtByte(bytes, at) << 24 | ArtByte(bytes, at + 1) << 16 | ArtByte(bytes, at + 2) << 8 |
           ArtByte(bytes, at + 3);
}

std::uint32_t ArtDacColour(std::string_view bytes, std::size_t at) {
    std::uint32_t rgb = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint32_t six = ArtByte(bytes, at + i) & 0x3F;
        // The top two bits are repeated at the bottom so that full scale reaches 255: 63 gives 252
        // | 3 = 255, and 42 gives 168 | 2 = 170.
        rgb = rgb << 8 | (six << 2 | six >> 4);
    }
    return rgb;
}
