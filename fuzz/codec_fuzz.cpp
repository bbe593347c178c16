// The stored-screen decoder over any bytes into a screen of exactly its size,
// so a write past it is caught; and the encoder's output decoded back into
// the cells it was made from. The first byte chooses which.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "screens/codec.h"

namespace {

constexpr std::size_t kColumns = 80;
constexpr std::size_t kRows = 25;
constexpr std::size_t kScreenBytes = kColumns * kRows * 2;

void DecodeAnything(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const std::uint32_t cell = (std::uint32_t{data[0]} << 8 | data[1]) % (kColumns * kRows + 200);
    std::vector<std::uint8_t> source(data + 2, data + size);
    std::vector<std::uint8_t> screen(kScreenBytes);
    const auto length = static_cast<std::uint16_t>(source.size() > 0xFFFF ? 0xFFFF : source.size());
    DecodeCrunched(screen.data(), screen.size(), source.data(), cell, length);
}

// Cells two bytes each, cut into lines that fit a row beside the blank lead.
void RoundTrip(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    const std::uint32_t lead = data[0] % kColumns;
    std::vector<CellLine> lines;
    std::size_t room = kColumns - lead;
    for (std::size_t i = 1; i + 1 < size && lines.size() < kRows; room = kColumns) {
        CellLine line;
        for (; i + 1 < size && line.size() < room; i += 2) line.push_back({data[i], data[i + 1]});
        lines.push_back(std::move(line));
    }
    const std::vector<std::uint8_t> code = EncodeCrunched(lines, lead);
    if (code.size() > 0xFFFF) return;
    std::vector<std::uint8_t> screen(kScreenBytes, 0xEE);
    DecodeCrunched(screen.data(), screen.size(), code.data(), 0,
                   static_cast<std::uint16_t>(code.size()));
    for (std::size_t c = 0; c < lead; ++c)
        if (screen[c * 2] != ' ' || screen[c * 2 + 1] != 0) std::abort();
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const std::size_t start = row * kColumns + (row == 0 ? lead : 0);
        for (std::size_t c = 0; c < lines[row].size(); ++c) {
            const std::size_t at = (start + c) * 2;
            if (screen[at] != lines[row][c].Char || screen[at + 1] != lines[row][c].Attr)
                std::abort();
        }
        // Cells a line does not reach keep what was under them.
        const std::size_t end = start + lines[row].size();
        if (end < (row + 1) * kColumns && screen[end * 2] != 0xEE) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if ((data[0] & 1) != 0)
        RoundTrip(data + 1, size - 1);
    else
        DecodeAnything(data + 1, size - 1);
    return 0;
}
