/*
 * Decodes the SAUCE record at the end of a picture, with its comment lines, and works out where
 * the art in front of them stops. ParseSauce does this on bytes in memory; ReadSauce hands it only
 * the tail of an open file and then turns the result into a count from the start of the file.
 */
#include "files/sauce.h"

#include <algorithm>
#include <string>

#include "platform/bytefile.h"

namespace {

constexpr std::size_t kRecordBytes = 128;
constexpr std::size_t kCommentBytes = 64;
constexpr char kEndOfFile = 26;

// A text field: padded with blanks or NULs at its end.
std::string Field(std::string_view record, std::size_t at, std::size_t length) {
    std::string text(record.substr(at, length));
    // Text after the first NUL is dropped even when the field goes on; blanks are trimmed only
    // after that cut.
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The low byte comes first: bytes 44 and 1 give 44 + 256 = 300. The casts to unsigned keep a byte
// above 127 from turning negative where char is signed.
std::uint16_t Word(std::string_view record, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(record[at]) |
                                      static_cast<std::uint8_t>(record[at + 1]) << 8);
}

}  // namespace

SauceRecord ParseSauce(std::string_view bytes) {
    SauceRecord sauce;
    // Without a record the whole input counts as art, so this is set before the early returns.
    sauce.artBytes = static_cast<std::uint32_t>(bytes.size());
    if (bytes.size() < kRecordBytes) return sauce;
    const std::size_t start = bytes.size() - kRecordBytes;
    const std::string_view record = bytes.substr(start);
    if (record.substr(0, 7) != "SAUCE00") return sauce;
    sauce.present = true;
    sauce.fileSize = static_cast<std::uint32_t>(Word(record, 90) | Word(record, 92) << 16);
    sauce.dataType = static_cast<std::uint8_t>(record[94]);
    sauce.fileType = static_cast<std::uint8_t>(record[95]);
    for (std::size_t i = 0; i < 4; ++i) sauce.tInfo[i] = Word(record, 96 + 2 * i);
    sauce.flags = static_cast<std::uint8_t>(record[105]);
    sauce.title = Field(record, 7, 35);
    sauce.author = Field(record, 42, 20);
    sauce.group = Field(record, 62, 20);
    sauce.date = Field(record, 82, 8);
    const std::uint8_t dataType = static_cast<std::uint8_t>(record[94]);
    const std::uint8_t fileType = static_cast<std::uint8_t>(record[95]);
    const std::size_t comments = static_cast<std::uint8_t>(record[104]);
    const std::uint8_t flags = static_cast<std::uint8_t>(record[105]);
    // Character pictures (ASCII, ANSi, ANSiMation) and BinaryText carry the width and the flags.
    const bool character = dataType == 1 && fileType <= 2;
    if (character) sauce.width = Word(record, 96);
    if (character || dataType == 5) {
        sauce.ice = (flags & 1) != 0;
        // For example flags 13 (binary 01101) give ice on, spacing 2, so 9-dot letters, and aspect
        // 1, so stretched.
        const int spacing = (flags >> 1) & 3, aspect = (flags >> 3) & 3;
        sauce.letterSpacing = spacing == 1 ? 8 : spacing == 2 ? 9 : 0;
        sauce.stretched = aspect == 1;
        sauce.fontName = Field(record, 106, 22);
    }

    std::size_t artEnd = start;
    const std::size_t block = 5 + comments * kCommentBytes;
    // The size test must come before substr, as start - block would wrap round for a count too
    // large for the file. A count with no COMNT at the expected place is ignored, and the art then
    // runs up to the record.
    if (comments > 0 && block <= start && bytes.substr(start - block, 5) == "COMNT") {
        artEnd = start - block;
        for (std::size_t i = 0; i < comments; ++i)
            sauce.comments.push_back(Field(bytes, artEnd + 5 + i * kCommentBytes, kCommentBytes));
    }
    // Takes off a single EOF byte; any before it stay part of the art.
    if (artEnd > 0 && bytes[artEnd - 1] == kEndOfFile) --artEnd;
    sauce.artBytes = static_cast<std::uint32_t>(artEnd);
    return sauce;
}

SauceRecord ReadSauce(ByteFile& file, std::uint32_t& fileBytes) {
    fileBytes = ByteFileSize(file);
    // The record, the most comment lines it can count, their COMNT and the EOF byte.
    constexpr std::uint32_t kLongestTail = kRecordBytes + 5 + 255 * kCommentBytes + 1;
    const std::uint32_t tailBytes = std::min(fileBytes, kLongestTail);
    std::string tail(tailBytes, '\0');
    SeekByteFile(file, fileBytes - tailBytes);
    tail.resize(ReadFileBlock(file, reinterpret_cast<std::uint8_t*>(tail.data()), tailBytes));
    SeekByteFile(file, 0);
    SauceRecord sauce = ParseSauce(tail);
    // ParseSauce counted from the start of the tail, so the bytes skipped in front are added. A
    // 100000-byte file without a record has a tail of 16454, and 16454 + 83546 gives 100000 again.
    sauce.artBytes += fileBytes - static_cast<std::uint32_t>(tail.size());
    return sauce;
}

std::string ReadWholeFile(const std::string& name) {
    ByteFile file;
    OpenByteFile(file, name);
    const std::uint32_t size = ByteFileSize(file);
    std::string bytes(size, '\0');
    bytes.resize(ReadFileBlock(file, reinterpret_cast<std::uint8_t*>(bytes.data()), size));
    CloseByteFile(file);
    return bytes;
}

std::string SauceDateText(const std::string& date) {
    // Only the length is checked: "19960812" becomes "08/12/1996", while a text of another length,
    // such as an empty one, is returned as it stands.
    if (date.size() != 8) return date;
    return date.substr(4, 2) + "/" + date.substr(6, 2) + "/" + date.substr(0, 4);
}
