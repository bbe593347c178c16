// The text-file reader over any bytes, served from memory. The first byte
// says how many of the next bytes are reading operations; the rest is the
// file. The same file is then read whole as the artist table and looked up.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/artists.h"
#include "platform/served_files.h"
#include "platform/textfile.h"

namespace {

constexpr char kName[] = "FUZZ.TXT";
constexpr std::uint8_t kCR = 13, kEndOfFile = 26;

void Operate(TextFile& file, std::uint8_t op) {
    switch (op % 5) {
        case 0: {
            const std::size_t n = op / 5 % 20;
            const std::string text = ReadTextChars(file, n);
            if (text.size() > n) std::abort();
            for (const char c : text)
                if (static_cast<std::uint8_t>(c) == kCR ||
                    static_cast<std::uint8_t>(c) == kEndOfFile)
                    std::abort();
            break;
        }
        case 1:
            ReadTextChar(file);
            break;
        case 2:
            SkipTextLine(file);
            break;
        case 3:
            AtLineEnd(file);
            break;
        case 4:
            // At the end every read stays there.
            if (AtFileEnd(file) && (ReadTextChar(file) != kEndOfFile || !AtLineEnd(file)))
                std::abort();
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("ANSIVIEW_ARTISTS", kName, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t opCount = data[0] < size - 1 ? data[0] : size - 1;
    const std::uint8_t* ops = data + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(ops + opCount), size - 1 - opCount);
    pc::ServeFileFromMemory(kName, bytes);

    TextFile file;
    OpenTextFile(file, kName);
    for (std::size_t i = 0; i < opCount; ++i) Operate(file, ops[i]);
    CloseTextFile(file);

    // The table is the file up to its first 26, at most 64 KiB of it.
    const std::string table = ReadArtistTable();
    const std::string_view whole = bytes.substr(0, bytes.find(static_cast<char>(kEndOfFile)));
    if (table != whole.substr(0, 64 * 1024)) std::abort();
    const std::string artist = ArtistForName(table, bytes.substr(0, 8));
    if (artist.empty() || artist.size() > kArtistNameLength) std::abort();
    return 0;
}
