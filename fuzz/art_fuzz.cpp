// The art readers over any bytes. The first byte picks the format and what
// SAUCE would have said of the width; the rest is the file. Whatever they
// are given, the picture they build must be whole and within its bounds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ansi/art_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    constexpr ArtFormat kFormats[] = {ArtFormat::XBin,    ArtFormat::Bin,      ArtFormat::Adf,
                                      ArtFormat::IceDraw, ArtFormat::PcBoard,  ArtFormat::Avatar,
                                      ArtFormat::Tundra,  ArtFormat::PlainText};
    const ArtFormat format = kFormats[data[0] % 8];
    ArtHints hints;
    hints.dataType = (data[0] & 0x80) != 0 ? 5 : 1;
    hints.fileType = static_cast<std::uint8_t>(data[0] >> 3 & 0x0F);
    hints.width = static_cast<std::uint16_t>((data[0] >> 3 & 0x0F) * 40);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    ArtPicture picture;
    std::string error;
    if (!ReadArt(format, bytes, hints, picture, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    const std::size_t cells =
        static_cast<std::size_t>(picture.rows) * static_cast<std::size_t>(picture.columns);
    if (picture.columns < 1 || picture.columns > kMaxArtColumns) std::abort();
    if (picture.rows > MostArtRows(picture.columns)) std::abort();
    if (picture.cells.size() != 2 * cells) std::abort();
    if (!picture.colours.empty() && picture.colours.size() != cells) std::abort();
    if (!picture.font.empty() &&
        picture.font.size() > static_cast<std::size_t>(picture.fontHeight * picture.fontGlyphs))
        std::abort();
    return 0;
}
