#include "platform/console.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/simd.h"
#include "platform/speaker.h"
#include "platform/timer.h"

namespace pc {
namespace {

struct Console {
    std::uint16_t mode = 3;
    std::uint8_t biosMode = 3;
    int columns = 80;
    int rows = 25;
    // The window and the cursor in 0-based screen cells; the window inclusive.
    int left = 0, top = 0, right = 79, bottom = 24;
    int x = 0, y = 0;
    std::uint8_t attr = 0x07;
    std::uint8_t normalAttr = 0x07;
    CursorShape shape;
    bool activated = false;
    bool blink = true;
};
Console gConsole;

// The BIOS's bell: its tone for a short while.
constexpr unsigned kBellHz = 896;
constexpr std::uint32_t kBellMs = 125;

std::uint8_t* Cells() {
    return gConsole.biosMode == 7 ? Memory() + kMonoTextBase : Memory() + kColourTextBase;
}
std::uint8_t* CellAt(int x, int y) { return Cells() + 2 * (y * gConsole.columns + x); }

// Blanks in light grey on black, as a mode set leaves the screen. Every run
// of the machine starts with one, so the loop must stay cheap.
void BlankCells(std::uint8_t* cells, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < bytes; i += 2) {
        cells[i] = ' ';
        cells[i + 1] = 0x07;
    }
}

void FillRow(int y, int fromX, int toX, std::uint8_t attr) {
    std::uint8_t* cell = CellAt(fromX, y);
    const std::uint8_t blank[2] = {' ', attr};
    std::uint16_t pair;
    std::memcpy(&pair, blank, 2);
    // Many cells a store: a scroll blanks a whole row at every line end.
    int x = fromX;
#if defined(ANSIVIEW_SSE2)
    const __m128i eight = _mm_set1_epi16(static_cast<short>(pair));
    for (; x + 7 <= toX; x += 8, cell += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cell), eight);
#endif
    const std::uint64_t four = pair * 0x0001000100010001u;
    for (; x + 3 <= toX; x += 4, cell += 8) std::memcpy(cell, &four, 8);
    for (; x <= toX; ++x, cell += 2) std::memcpy(cell, &pair, 2);
}

void ScrollWindowUp() {
    Console& c = gConsole;
    const std::size_t bytes = static_cast<std::size_t>(2 * (c.right - c.left + 1));
    if (c.left == 0 && c.right == c.columns - 1)
        // Full-width rows lie one after another: the window moves in one go.
        std::memmove(CellAt(0, c.top), CellAt(0, c.top + 1),
                     bytes * static_cast<std::size_t>(c.bottom - c.top));
    else
        for (int y = c.top; y < c.bottom; ++y)
            std::memmove(CellAt(c.left, y), CellAt(c.left, y + 1), bytes);
    FillRow(c.bottom, c.left, c.right, c.attr);
}

void LineFeed() {
    if (gConsole.y < gConsole.bottom)
        ++gConsole.y;
    else
        ScrollWindowUp();
}

void StoreAndAdvance(std::uint8_t ch) {
    std::uint8_t* cell = CellAt(gConsole.x, gConsole.y);
    cell[0] = ch;
    cell[1] = gConsole.attr;
    if (++gConsole.x > gConsole.right) {
        gConsole.x = gConsole.left;
        LineFeed();
    }
}

void Bell() {
    if (InInterrupt()) return;
    SpeakerOn(kBellHz);
    WaitMs(kBellMs);
    SpeakerOff();
}

// The codes WriteConsole acts on rather than stores.
bool IsControlCode(std::uint8_t ch) { return ch == 7 || ch == 8 || ch == 10 || ch == 13; }

constexpr std::uint64_t kEveryByte = 0x0101010101010101u;

// True when one of the eight bytes is below 14, where every control code lies.
bool AnyBelow14(std::uint64_t word) {
    return ((word - 14 * kEveryByte) & ~word & 0x80 * kEveryByte) != 0;
}

// Four codes (the low half of word) as four cells of the attribute.
std::uint64_t FourCells(std::uint64_t word, std::uint64_t attrs) {
    word &= 0xFFFFFFFFu;
    word = (word | word << 16) & 0x0000FFFF0000FFFFu;
    word = (word | word << 8) & 0x00FF00FF00FF00FFu;
    return word | attrs;
}

// Stores codes into cells up to the first control code or `most` of them,
// eight a step where none of the eight can be one; how many it stored.
std::size_t StoreCodes(const std::uint8_t* codes, std::size_t most, std::uint8_t* cell,
                       std::uint8_t attr) {
    const std::uint64_t attrs = attr * 0x0100010001000100u;
    std::size_t n = 0;
    for (;;) {
        if constexpr (std::endian::native == std::endian::little) {
            for (; n + 8 <= most; n += 8) {
                std::uint64_t word;
                std::memcpy(&word, codes + n, 8);
                if (AnyBelow14(word)) break;
                const std::uint64_t low = FourCells(word, attrs);
                const std::uint64_t high = FourCells(word >> 32, attrs);
                std::memcpy(cell + 2 * n, &low, 8);
                std::memcpy(cell + 2 * n + 8, &high, 8);
            }
        }
        // A run's last few codes four at a time where none is low: most
        // runs between two sequences are short.
        if constexpr (std::endian::native == std::endian::little) {
            if (n + 4 <= most) {
                std::uint32_t four;
                std::memcpy(&four, codes + n, 4);
                if (!AnyBelow14(four | 0xFFFFFFFF00000000u)) {
                    const std::uint64_t cells = FourCells(four, attrs);
                    std::memcpy(cell + 2 * n, &cells, 8);
                    n += 4;
                }
            }
        }
        // The eight that held a low code, one at a time.
        for (const std::size_t stop = std::min(most, n + 8); n < stop; ++n) {
            if (IsControlCode(codes[n])) return n;
            cell[2 * n] = codes[n];
            cell[2 * n + 1] = attr;
        }
        if (n == most) return n;
    }
}

#if defined(ANSIVIEW_SSE2)
// 32 bytes of ones, then 32 of zeros: the bytes from kOnesThenZeros + 32 - m
// on mask the first m bytes of a block. A read, where a test of m would be
// a branch that random runs mispredict.
constexpr std::uint8_t kOnesThenZeros[64] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The first `count` (0 to 16) of sixteen codes into their cells; the cells
// past them keep what they hold.
void StoreFirst(__m128i codes, std::size_t count, std::uint8_t* cell, std::uint8_t attr) {
    const __m128i attrs = _mm_set1_epi32(static_cast<int>(attr * 0x01010101u));
    const __m128i cells[2] = {_mm_unpacklo_epi8(codes, attrs), _mm_unpackhi_epi8(codes, attrs)};
    auto* out = reinterpret_cast<__m128i*>(cell);
    const auto* keep = reinterpret_cast<const __m128i*>(kOnesThenZeros + 32 - 2 * count);
    for (int j = 0; j < 2; ++j) {
        const __m128i mask = _mm_loadu_si128(keep + j);
        const __m128i old = _mm_loadu_si128(out + j);
        _mm_storeu_si128(out + j,
                         _mm_or_si128(_mm_and_si128(mask, cells[j]), _mm_andnot_si128(mask, old)));
    }
}
#endif

void WriteCode(std::uint8_t ch) {
    Console& c = gConsole;
    switch (ch) {
        case 7:
            Bell();
            break;
        case 8:
            if (c.x > c.left) --c.x;
            break;
        case 10:
            LineFeed();
            break;
        case 13:
            c.x = c.left;
            break;
        default:
            StoreAndAdvance(ch);
            break;
    }
}

// Line input's rubout: one cell back, across a wrap onto the row above.
void EraseBack() {
    Console& c = gConsole;
    if (c.x > c.left) {
        --c.x;
    } else if (c.y > c.top) {
        --c.y;
        c.x = c.right;
    } else {
        return;
    }
    std::uint8_t* cell = CellAt(c.x, c.y);
    cell[0] = ' ';
    cell[1] = c.attr;
}

void Enter() {
    SafePoint();
    MarkWork();
}

}  // namespace

bool AnyBlinkBit(const ScreenView& screen, int left, int top, int columns, int rows) {
    for (int y = top; y < top + rows; ++y)
        for (int x = left; x < left + columns; ++x)
            if ((screen.cells[2 * (y * screen.columns + x) + 1] & 0x80) != 0) return true;
    return false;
}

int ShownRows() { return std::clamp(pc::CurrentHost().ShownRows(gConsole.rows), 1, gConsole.rows); }

bool ShowsCanvas(const ScreenView& view) {
    if (view.colours == nullptr || !view.colours->view.shown) return false;
    const std::vector<std::uint8_t>& screen = view.colours->view.screen;
    return screen.size() == static_cast<std::size_t>(2 * view.columns * view.rows) &&
           std::memcmp(screen.data(), view.cells, screen.size()) == 0;
}

ScreenView CurrentScreen() {
    const Console& c = gConsole;
    const ScreenColourPlane& plane = TheScreenColours();
    return ScreenView{c.mode,  c.biosMode, c.columns, c.rows, Cells(), c.x,
                      c.y,     c.shape,    c.blink,   plane.active ? &plane : nullptr};
}

void ResetConsole() {
    gConsole = Console{};
    BlankCells(Memory() + kColourTextBase, kColourTextBytes);
}

}  // namespace pc

using pc::gConsole;

std::uint8_t* TextVideoMemory() { return pc::Memory() + pc::kColourTextBase; }
std::uint8_t* MonoVideoMemory() { return pc::Memory() + pc::kMonoTextBase; }

std::uint8_t CurrentAttr() { return gConsole.attr; }
std::uint8_t NormalAttr() { return gConsole.normalAttr; }

void StartConsole() {
    pc::Console& c = gConsole;
    if (c.biosMode > 3 && c.biosMode != 7) SetTextMode(3);
    c.normalAttr = static_cast<std::uint8_t>(pc::CellAt(c.x, c.y)[1] & 0x7F);
    c.attr = c.normalAttr;
}

void SetTextMode(std::uint16_t mode) {
    pc::Enter();
    pc::ClearScreenColours();
    pc::Console& c = gConsole;
    std::uint8_t bios = static_cast<std::uint8_t>(mode & 0xFF);
    if (bios > 3 && bios != 7) bios = 3;
    const bool font8x8 = (mode & 0x100) != 0;
    c.biosMode = bios;
    c.mode = static_cast<std::uint16_t>(bios | (font8x8 ? 0x100 : 0));
    c.columns = bios <= 1 ? 40 : 80;
    // The monochrome memory holds one 80 x 25 screen, whatever the font.
    c.rows = font8x8 && bios != 7 ? 50 : 25;
    const std::uint32_t base = bios == 7 ? pc::kMonoTextBase : pc::kColourTextBase;
    const std::uint32_t bytes = bios == 7 ? pc::kMonoTextBytes : pc::kColourTextBytes;
    pc::BlankCells(pc::Memory() + base, bytes);
    c.left = 0;
    c.top = 0;
    c.right = c.columns - 1;
    c.bottom = c.rows - 1;
    c.x = 0;
    c.y = 0;
    c.attr = c.normalAttr;
    c.shape = pc::CursorShape{};
    c.blink = true;
    if (!c.activated) {
        c.activated = true;
        pc::CurrentHost().Activate();
    }
}

void SetBlinkEnabled(bool enabled) {
    pc::Enter();
    gConsole.blink = enabled;
}

void ClearWindow() {
    pc::Enter();
    pc::Console& c = gConsole;
    for (int y = c.top; y <= c.bottom; ++y) pc::FillRow(y, c.left, c.right, c.attr);
    c.x = c.left;
    c.y = c.top;
}

void ClearToLineEnd() {
    pc::Enter();
    pc::FillRow(gConsole.y, gConsole.x, gConsole.right, gConsole.attr);
}

void InsertLineAtCursor() {
    pc::Enter();
    pc::Console& c = gConsole;
    const std::size_t bytes = static_cast<std::size_t>(2 * (c.right - c.left + 1));
    for (int y = c.bottom; y > c.y; --y)
        std::memmove(pc::CellAt(c.left, y), pc::CellAt(c.left, y - 1), bytes);
    pc::FillRow(c.y, c.left, c.right, c.attr);
}

void SetTextWindow(int x1, int y1, int x2, int y2) {
    pc::Enter();
    pc::Console& c = gConsole;
    if (x1 < 1 || x1 > x2 || x2 > c.columns || y1 < 1 || y1 > y2 || y2 > c.rows) return;
    c.left = x1 - 1;
    c.top = y1 - 1;
    c.right = x2 - 1;
    c.bottom = y2 - 1;
    c.x = c.left;
    c.y = c.top;
}

void MoveCursor(int column, int row) {
    pc::Enter();
    pc::Console& c = gConsole;
    if (column < 1 || row < 1 || column > c.right - c.left + 1 || row > c.bottom - c.top + 1)
        return;
    c.x = c.left + column - 1;
    c.y = c.top + row - 1;
}

int CursorColumn() { return gConsole.x - gConsole.left + 1; }
int CursorRow() { return gConsole.y - gConsole.top + 1; }

namespace pc {
namespace {

// A colour above 15 blinks.
std::uint8_t WithForeground(std::uint8_t attr, std::uint8_t colour) {
    attr = static_cast<std::uint8_t>((attr & 0x70) | (colour & 0x0F));
    if (colour > 15) attr |= 0x80;
    return attr;
}

std::uint8_t WithBackground(std::uint8_t attr, std::uint8_t colour) {
    return static_cast<std::uint8_t>((attr & 0x8F) | ((colour & 0x07) << 4));
}

}  // namespace
}  // namespace pc

void SetForeground(std::uint8_t colour) {
    pc::Enter();
    gConsole.attr = pc::WithForeground(gConsole.attr, colour);
}

void SetBackground(std::uint8_t colour) {
    pc::Enter();
    gConsole.attr = pc::WithBackground(gConsole.attr, colour);
}

void SetColours(int foreground, int background) {
    pc::Enter();
    std::uint8_t attr = gConsole.attr;
    if (foreground >= 0) attr = pc::WithForeground(attr, static_cast<std::uint8_t>(foreground));
    if (background >= 0) attr = pc::WithBackground(attr, static_cast<std::uint8_t>(background));
    gConsole.attr = attr;
}

void WriteConsole(std::string_view text) {
    pc::Enter();
    pc::Console& c = gConsole;
    if (!c.activated) pc::CurrentHost().Teletype(text);
    const auto* codes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        if (pc::IsControlCode(codes[i])) {
            pc::WriteCode(codes[i++]);
            continue;
        }
        // Codes that are only stored, up to the window's right edge, in one pass.
        const std::size_t room =
            std::min(static_cast<std::size_t>(c.right - c.x + 1), text.size() - i);
        const std::size_t n = pc::StoreCodes(codes + i, room, pc::CellAt(c.x, c.y), c.attr);
        i += n;
        c.x += static_cast<int>(n);
        if (c.x > c.right) {
            c.x = c.left;
            pc::LineFeed();
        }
    }
}

std::size_t WriteConsoleUntil(TextRun run, std::uint8_t stopA, std::uint8_t stopB) {
    const std::string_view text = run.text;
    const auto* codes = reinterpret_cast<const std::uint8_t*>(text.data());
#if defined(ANSIVIEW_SSE2)
    static_assert(kTextRunSlack >= sizeof(__m128i), "a look at the last code reads 15 past it");
    pc::Console& c = gConsole;
    if (c.activated && !text.empty()) {
        pc::Enter();
        std::size_t i = 0;
        for (;;) {
            // Sixteen codes a look, at most to the window's right edge: the
            // stored ones go in at once up to the first stop or the first
            // code below 14, where every control code lies. No call in
            // these steps, so that nothing of them has to be kept in memory.
            const __m128i a = _mm_set1_epi32(static_cast<int>(stopA * 0x01010101u));
            const __m128i b = _mm_set1_epi32(static_cast<int>(stopB * 0x01010101u));
            const __m128i thirteen = _mm_set1_epi8(13);
            unsigned low = 0;
            for (;;) {
                const std::size_t m = std::min<std::size_t>(
                    {text.size() - i, static_cast<std::size_t>(c.right - c.x + 1), 16});
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i));
                const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
                                           _mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b)))) |
                                       1u << m;
                const std::size_t first = static_cast<std::size_t>(std::countr_zero(stops));
                low = static_cast<unsigned>(
                          _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, thirteen), thirteen))) &
                      ((1u << first) - 1);
                const std::size_t n =
                    low != 0 ? static_cast<std::size_t>(std::countr_zero(low)) : first;
                pc::StoreFirst(v, n, pc::CellAt(c.x, c.y), c.attr);
                i += n;
                c.x += static_cast<int>(n);
                if (low != 0 || c.x > c.right) break;
                if (first < m || i == text.size()) return i;
            }
            // Past the right edge, or at a code that WriteConsole writes as it does.
            if (c.x > c.right) {
                c.x = c.left;
                pc::LineFeed();
            }
            if (low != 0) pc::WriteCode(codes[i++]);
            if (i == text.size() || (low == 0 && (codes[i] == stopA || codes[i] == stopB)))
                return i;
        }
    }
#endif
    std::size_t n = 0;
    while (n < text.size() && codes[n] != stopA && codes[n] != stopB) ++n;
    WriteConsole(text.substr(0, n));
    return n;
}

std::string ReadLine() {
    std::string line;
    for (;;) {
        const std::uint8_t key = ReadKeyCode();
        pc::Enter();
        if (key == 0) {
            ReadKeyCode();  // an extended key edits nothing
        } else if (key == 13) {
            WriteConsole("\r\n");
            return line;
        } else if (key == 8) {
            if (!line.empty()) {
                line.pop_back();
                pc::EraseBack();
            }
        } else if (key == 27) {
            for (; !line.empty(); line.pop_back()) pc::EraseBack();
        } else if (key >= 32 && line.size() < pc::kMaxLineInput) {
            line.push_back(static_cast<char>(key));
            pc::StoreAndAdvance(key);
        }
    }
}

void HideCursor() {
    pc::Enter();
    gConsole.shape = pc::CursorShape{32, 32};
}

void RestoreCursor() {
    pc::Enter();
    gConsole.shape = pc::CursorShape{6, 7};
}
