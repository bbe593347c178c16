/*
 * Packs lines of character and attribute cells into a byte stream and unpacks such a stream into a
 * cell buffer. Both directions carry a current attribute that starts at 0 and changes only through
 * codes, so a stream must be decoded from its first byte. Where a code is expected, bytes below 32
 * steer the decoder and bytes from 32 up are characters that stand for themselves.
 */
#include "screens/codec.h"

namespace {

constexpr std::uint8_t kNextLine = 24;
constexpr std::uint8_t kBlankRun = 25;
constexpr std::uint8_t kCharRun = 26;
constexpr std::uint8_t kBlink = 27;
constexpr std::uint32_t kCellsPerRow = 80;
constexpr std::uint32_t kLongestRun = 256;

// Sends only the parts of the attribute that differ, since the decoder keeps the rest. Going from
// 0x00 to 0x9E gives 14, 17 and 27. The last one toggles blink instead of setting it, so current
// must match what the decoder holds at this point.
void EmitAttr(std::vector<std::uint8_t>& out, std::uint8_t& current, std::uint8_t wanted) {
    if ((current & 0x0F) != (wanted & 0x0F)) out.push_back(wanted & 0x0F);
    if ((current & 0x70) != (wanted & 0x70))
        out.push_back(static_cast<std::uint8_t>(16 + ((wanted >> 4) & 7)));
    if ((current & 0x80) != (wanted & 0x80)) out.push_back(kBlink);
    current = wanted;
}

void EmitRun(std::vector<std::uint8_t>& out, ScreenCell cell, std::uint32_t count) {
    while (count > 0) {
        // The count byte holds the length less one, so a run ends at 256 cells: 300 blanks become
        // 25, 255 and then 25, 43.
        const std::uint32_t n = count < kLongestRun ? count : kLongestRun;
        if (cell.Char == ' ' && n >= 2) {
            out.insert(out.end(), {kBlankRun, static_cast<std::uint8_t>(n - 1)});
        } else if (cell.Char < 32 || n >= 4) {
            out.insert(out.end(), {kCharRun, static_cast<std::uint8_t>(n - 1), cell.Char});
        } else {
            out.insert(out.end(), n, cell.Char);
        }
        count -= n;
    }
}

}  // namespace

void DecodeCrunched(std::uint8_t* memory, std::size_t memoryBytes, const std::uint8_t* source,
                    std::uint32_t destinationCell, std::uint16_t length) {
    const std::size_t cells = memoryBytes / 2;
    std::uint8_t attr = 0;
    std::size_t lineStart = destinationCell;
    std::size_t position = destinationCell;
    auto put = [&](std::uint8_t ch, std::uint32_t count) {
        for (; count > 0; --count, ++position) {
            if (position >= cells) continue;
            memory[position * 2] = ch;
            memory[position * 2 + 1] = attr;
        }
    };
    std::size_t i = 0;
    while (i < length) {
        const std::uint8_t code = source[i];
        if (code < 16) {
            attr = static_cast<std::uint8_t>((attr & 0xF0) | code);
        } else if (code < kNextLine) {
            attr = static_cast<std::uint8_t>((attr & 0x8F) | ((code - 16) << 4));
        } else if (code == kNextLine) {
            // Counts from the line's start, not from where writing stopped: a picture begun at
            // cell 165 continues at 245, in the same column.
            lineStart += kCellsPerRow;
            position = lineStart;
        } else if (code == kBlankRun) {
            if (length - i < 2) return;
            put(' ', source[i + 1] + 1u);
            ++i;
        } else if (code == kCharRun) {
            // A run cut off by the end of the stream stops decoding before its missing bytes are
            // read.
            if (length - i < 3) return;
            put(source[i + 2], source[i + 1] + 1u);
            i += 2;
        } else if (code == kBlink) {
            attr ^= 0x80;
        } else if (code >= 32) {
            put(code, 1);
        }
        ++i;
    }
}

std::vector<std::uint8_t> EncodeCrunched(const std::vector<CellLine>& lines,
                                         std::uint32_t blankLead) {
    std::vector<std::uint8_t> out;
    std::uint8_t attr = 0;
    EmitRun(out, ScreenCell{' ', 0}, blankLead);
    for (const CellLine& line : lines) {
        std::size_t i = 0;
        while (i < line.size()) {
            std::size_t j = i + 1;
            while (j < line.size() && line[j] == line[i]) ++j;
            EmitAttr(out, attr, line[i].Attr);
            EmitRun(out, line[i], static_cast<std::uint32_t>(j - i));
            i = j;
        }
        out.push_back(kNextLine);
    }
    return out;
}
