/*
 * Decides what the characters after an ESC amount to, and turns colour numbers into RGB values or
 * RGB values into one of 16 colours. The text fetched so far is judged afresh on each call: its
 * last character tells whether the sequence is still open, and only a final byte leads to the body
 * being parsed. The text must therefore grow by one character between calls, since a final byte
 * found further back makes the whole sequence a swallowed one. No state is kept here between
 * calls.
 */
#include "ansi/full_sequence.h"

#include <array>

namespace {


// Bytes above 0x7E fail all three tests whether char is signed or not, so they end a sequence as a
// control character does.
bool IsParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

struct Rgb {
    int r, g, b;
};
// The VGA's 16 colours in ANSI order.
constexpr std::array<Rgb, 16> kAnsiRgb{{{0, 0, 0},
                                        {170, 0, 0},
                                        {0, 170, 0},
                                        {170, 85, 0},
                                        {0, 0, 170},
                                        {170, 0, 170},
                                        {0, 170, 170},
                                        {170, 170, 170},
                                        {85, 85, 85},
                                        {255, 85, 85},
                                        {85, 255, 85},
                                        {255, 255, 85},
                                        {85, 85, 255},
                                        {255, 85, 255},
                                        {85, 255, 255},
                                        {255, 255, 255}}};

// Each separator closes a parameter, even an empty one: "1;;5" gives 1, -1, 5 and "5;" gives 5,
// -1. Empty text gives none at all.
void SplitParams(std::string_view text, std::vector<int>& params) {
    params.clear();
    int value = -1;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            // Capping after every digit keeps the next multiplication within an int, however many
            // digits follow.
            if (value > 65535) value = 65535;
        } else {  // ; or : between parameters
            params.push_back(value);
            value = -1;
        }
    }
    if (!text.empty()) params.push_back(value);
}

}  // namespace

FullDecision DecideFullSequence(char introducer, std::string_view fetched) {
    FullDecision d;
    DecideFullSequenceInto(introducer, fetched, d);
    return d;
}

void DecideFullSequenceInto(char introducer, std::string_view fetched, FullDecision& d) {
    // The decision may hold an earlier sequence, so every field is reset before the first return.
    d.needMore = true;
    d.sequence.final = 0;
    d.sequence.marker = 0;
    d.sequence.intermediate = false;
    d.sequence.params.clear();
    if (introducer != '[') {  // ESC and one character: nothing we draw
        d.needMore = false;
        return;
    }
    if (fetched.empty()) return;
    const char last = fetched.back();
    if (IsParameterByte(last) || IsIntermediateByte(last)) {
        d.needMore = fetched.size() < kLongestFullSequence;
        return;
    }
    d.needMore = false;
    if (!IsFinalByte(last)) return;  // a control character cuts the sequence
    std::string_view body = fetched.substr(0, fetched.size() - 1);
    // A marker counts only as the first character: "?25h" gives marker ?, parameter 25 and final
    // h.
    if (!body.empty() && body[0] >= 0x3C && body[0] <= 0x3F) {
        d.sequence.marker = body[0];
        body.remove_prefix(1);
    }
    std::size_t numbers = 0;
    while (numbers < body.size() && IsParameterByte(body[numbers])) ++numbers;
    // Parameter bytes after an intermediate, or a marker in the middle, make
    // the sequence one we swallow.
    for (std::size_t i = numbers; i < body.size(); ++i) {
        if (!IsIntermediateByte(body[i])) return;
        d.sequence.intermediate = true;
    }
    for (std::size_t i = 0; i < numbers; ++i)
        if (body[i] >= 0x3C) return;
    SplitParams(body.substr(0, numbers), d.sequence.params);
    // Set last, so any return above leaves final at 0. Marker and intermediate may be set by then,
    // so final is the field to test first.
    d.sequence.final = last;
}

int FullParam(const FullSequence& s, std::size_t index, int fallback) {
    if (index >= s.params.size() || s.params[index] < 0) return fallback;
    return s.params[index];
}

std::uint8_t Nearest16OfRgb(int red, int green, int blue) {
    std::uint8_t best = 0;
    long bestDistance = -1;
    for (std::size_t i = 0; i < kAnsiRgb.size(); ++i) {
        const long dr = red - kAnsiRgb[i].r, dg = green - kAnsiRgb[i].g, db = blue - kAnsiRgb[i].b;
        const long distance = dr * dr + dg * dg + db * db;
        // Strictly less, so the lower index wins a tie. Grey 128,128,128 is 5292 from entry 7 and
        // 5547 from entry 8, and becomes 7.
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<std::uint8_t>(i);
        }
    }
    return best;
}

std::uint32_t XtermColour(int index) {
    // An index outside the table is drawn as 7, the normal light grey.
    index = index < 0 || index > 255 ? 7 : index;
    if (index < 16) {
        const Rgb& c = kAnsiRgb[static_cast<std::size_t>(index)];
        return static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b);
    }
    if (index >= 232) {
        const auto grey = static_cast<std::uint32_t>(8 + 10 * (index - 232));
        return grey << 16 | grey << 8 | grey;
    }
    constexpr std::array<std::uint32_t, 6> kLevels{0, 95, 135, 175, 215, 255};
    // The cube index is a three-digit number in base 6, red first: 208 leaves 192, digits 5, 2, 0,
    // so 255, 135, 0.
    const int cube = index - 16;
    return kLevels[static_cast<std::size_t>(cube / 36)] << 16 |
           kLevels[static_cast<std::size_t>(cube / 6 % 6)] << 8 |
           kLevels[static_cast<std::size_t>(cube % 6)];
}
