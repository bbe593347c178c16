#pragma once
// The run-length code of the stored screens, apart from where it is drawn:
// the decoder works on any cell buffer in text-screen layout (character,
// attribute), the encoder is what the build's screen generator uses.
#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes length bytes into memory (memoryBytes of text-screen cells),
// starting at cell destinationCell; cells past the end of memory are dropped.
void DecodeCrunched(std::uint8_t* memory, std::size_t memoryBytes, const std::uint8_t* source,
                    std::uint32_t destinationCell, std::uint16_t length);

struct ScreenCell {
    std::uint8_t Char = ' ';
    std::uint8_t Attr = 0;
    friend bool operator==(ScreenCell, ScreenCell) = default;
};

// One picture line: the cells written from the line's start column.
using CellLine = std::vector<ScreenCell>;

// Every line is followed by a next-line code. blankLead cells of blanks in
// black on black come first, inside the first line (they may run past
// column 80); the first line's own cells then follow them.
std::vector<std::uint8_t> EncodeCrunched(const std::vector<CellLine>& lines,
                                         std::uint32_t blankLead = 0);
