// The SAUCE reader over any file's bytes: a record is found exactly where
// the format puts it, its fields keep to their widths, and the picture ends
// where the record, its comments and the EOF byte before them begin.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/sauce.h"

namespace {

constexpr std::size_t kRecordBytes = 128;

// A field as read: within its width, with no padding left at its end.
void CheckField(const std::string& field, std::size_t width) {
    if (field.size() > width || field.find('\0') != std::string::npos) std::abort();
    if (!field.empty() && field.back() == ' ') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const SauceRecord sauce = ParseSauce(bytes);
    const bool there = size >= kRecordBytes && bytes.substr(size - kRecordBytes, 7) == "SAUCE00";
    if (sauce.present != there) std::abort();
    if (!sauce.present) {
        if (sauce.artBytes != size || !sauce.comments.empty() || sauce.width != 0 || sauce.ice)
            std::abort();
        return 0;
    }
    CheckField(sauce.title, 35);
    CheckField(sauce.author, 20);
    CheckField(sauce.group, 20);
    CheckField(sauce.date, 8);
    if (sauce.comments.size() > 255) std::abort();
    for (const std::string& line : sauce.comments) CheckField(line, 64);

    // What lies between the picture and the record is the EOF byte, if any,
    // and the comment block, if it was read.
    const std::size_t record = size - kRecordBytes;
    std::size_t art = record;
    if (!sauce.comments.empty()) art -= 5 + 64 * sauce.comments.size();
    if (art > record || bytes.substr(art, sauce.comments.empty() ? 0 : 5) !=
                            (sauce.comments.empty() ? "" : "COMNT"))
        std::abort();
    if (art > 0 && bytes[art - 1] == 26) --art;
    if (sauce.artBytes != art) std::abort();

    const std::string date = SauceDateText(sauce.date);
    if (date.size() != (sauce.date.size() == 8 ? 10 : sauce.date.size())) std::abort();
    return 0;
}
