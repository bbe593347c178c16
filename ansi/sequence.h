#pragma once
// The decision steps of the escape sequences the interpreter knows: a fixed
// family of forms whose parameters have one or two characters. Deciding is
// free of side effects; the interpreter fetches and acts.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// ANSI colour order (black red green yellow blue magenta cyan white) to the PC's.
inline constexpr std::array<std::uint8_t, 8> kPcColour{0, 4, 2, 6, 1, 5, 3, 7};

enum class AnsiOp : std::uint8_t {
    None,      // not recognised: what was fetched is lost
    CursorUp,  // by count
    CursorDown,
    CursorRight,
    CursorLeft,
    CursorTo,  // column, row
    SavePosition,
    RestorePosition,
    ClearLine,
    ClearScreen,
    Music,     // the music text follows in the file
    TextMode,  // mode
    Colour,    // form 1..8 with its parameters
};

struct AnsiCommand {
    AnsiOp op = AnsiOp::None;
    int count = 0;
    int column = 0;
    int row = 0;
    std::uint16_t mode = 0;
    int form = 0;
    // The form's parameters in the order they stand in the sequence.
    int p1 = 0, p2 = 0, p3 = 0;
    // Form 5 only: its third parameter had two characters.
    bool third = false;

    bool operator==(const AnsiCommand&) const = default;
};

struct SequenceDecision {
    bool needMore = true;  // fetch one more character and decide again
    AnsiCommand command;
    // Once decided: how many of the characters the sequence took. Decided on
    // more characters than it takes, the decision is the same.
    std::size_t length = 0;
};

// Decides on the characters fetched after the introducer so far.
SequenceDecision DecideSequence(std::string_view fetched);

// A parameter of one or two characters as a number: a leading blank is
// skipped, a leading + or - is a sign, a leading $ makes the next character a
// hexadecimal digit, anything else that is not a digit gives 0.
int ParamValue(std::string_view chars);

// A colour form with its parameters in the order they stand.
inline AnsiCommand ColourCommand(int form, int p1, int p2, int p3, bool third) {
    AnsiCommand c;
    c.op = AnsiOp::Colour;
    c.form = form;
    c.p1 = p1;
    c.p2 = p2;
    c.p3 = p3;
    c.third = third;
    return c;
}

namespace common_forms {

inline bool Digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
inline int Two(const char* d) { return 10 * (d[0] - '0') + (d[1] - '0'); }
inline bool IsMove(char c) { return c >= 'A' && c <= 'D'; }

template <class Take>
[[gnu::always_inline]] inline bool Colour(Take& take, std::size_t length, int form, int p1,
                                          int p2 = 0, int p3 = 0) {
    return take(ColourCommand(form, p1, p2, p3, form == 5), length);
}

template <class Take>
[[gnu::always_inline]] inline bool Move(Take& take, std::size_t length, char direction, int count) {
    AnsiCommand c;
    c.op = direction == 'A'   ? AnsiOp::CursorUp
           : direction == 'B' ? AnsiOp::CursorDown
           : direction == 'C' ? AnsiOp::CursorRight
                              : AnsiOp::CursorLeft;
    c.count = count;
    return take(c, length);
}

}  // namespace common_forms

// The forms nearly every picture is made of, over plain digits: the colour
// forms that end in m and the cursor moves by one or two digits, decided at
// one look. For one of them, take(command, length) is called with the
// command and length DecideSequence gives for the same characters, and its
// answer returned; anything else is false, left to DecideSequence. The
// `size` characters at s may run on past the sequence. Inline down to each
// form, so that what `take` does with the command it does on constants.
template <class Take>
[[gnu::always_inline]] inline bool DecideCommonSequence(const char* s, std::size_t size,
                                                        Take& take) {
    using namespace common_forms;
    if (size < 2 || !Digit(s[0])) return false;
    const int first = s[0] - '0';
    if (Digit(s[1])) {
        if (size < 3) return false;
        const int n = Two(s);
        if (s[2] == 'm') return Colour(take, 3, 2, n);
        if (IsMove(s[2])) return Move(take, 3, s[2], n);
        if (s[2] == ';' && size >= 6 && Digit(s[3]) && Digit(s[4]) && s[5] == 'm')
            return Colour(take, 6, 8, n, Two(s + 3));
        return false;
    }
    if (s[1] == 'm') return Colour(take, 2, 1, first);
    if (IsMove(s[1])) return Move(take, 2, s[1], first);
    if (s[1] != ';' || size < 4 || !Digit(s[2])) return false;
    const int second = s[2] - '0';
    if (s[3] == 'm') return Colour(take, 4, 3, first, second);
    if (s[3] == ';') {
        if (size < 7 || !Digit(s[4]) || !Digit(s[5])) return false;
        if (s[6] == 'm') return Colour(take, 7, 6, first, second, Two(s + 4));
        if (s[6] == ';' && size >= 10 && Digit(s[7]) && Digit(s[8]) && s[9] == 'm')
            return Colour(take, 10, 7, second, Two(s + 4), Two(s + 7));
        return false;
    }
    if (!Digit(s[3]) || size < 5) return false;
    const int wide = Two(s + 2);
    if (s[4] == 'm') return Colour(take, 5, 4, first, wide);
    if (s[4] == ';' && size >= 8 && Digit(s[5]) && Digit(s[6]) && s[7] == 'm')
        return Colour(take, 8, 5, first, wide, Two(s + 5));
    return false;
}
