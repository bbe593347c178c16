#pragma once
// The decision steps of the escape sequences the interpreter knows: a fixed
// family of forms whose parameters have one or two characters. Deciding is
// free of side effects; the interpreter fetches and acts.
#include <cstddef>
#include <cstdint>
#include <string_view>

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

// The forms nearly every picture is made of, over plain digits: the colour
// forms that end in m and the cursor moves by one or two digits, decided at
// one look. True with the command and length DecideSequence gives for the
// same characters; false for anything else, left to DecideSequence. The
// `size` characters at s may run on past the sequence.
inline bool DecideCommonSequence(const char* s, std::size_t size, AnsiCommand& command,
                                 std::size_t& length) {
    const auto digit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
    const auto two = [](const char* d) { return 10 * (d[0] - '0') + (d[1] - '0'); };
    const auto colour = [&](std::size_t taken, int form, int p1, int p2 = 0, int p3 = 0) {
        command.op = AnsiOp::Colour;
        command.form = form;
        command.p1 = p1;
        command.p2 = p2;
        command.p3 = p3;
        command.third = form == 5;
        length = taken;
        return true;
    };
    const auto move = [&](std::size_t taken, char direction, int count) {
        command.op = direction == 'A'   ? AnsiOp::CursorUp
                     : direction == 'B' ? AnsiOp::CursorDown
                     : direction == 'C' ? AnsiOp::CursorRight
                                        : AnsiOp::CursorLeft;
        command.count = count;
        length = taken;
        return true;
    };
    const auto isMove = [](char c) { return c >= 'A' && c <= 'D'; };
    if (size < 2 || !digit(s[0])) return false;
    const int first = s[0] - '0';
    if (digit(s[1])) {
        if (size < 3) return false;
        const int n = two(s);
        if (s[2] == 'm') return colour(3, 2, n);
        if (isMove(s[2])) return move(3, s[2], n);
        if (s[2] == ';' && size >= 6 && digit(s[3]) && digit(s[4]) && s[5] == 'm')
            return colour(6, 8, n, two(s + 3));
        return false;
    }
    if (s[1] == 'm') return colour(2, 1, first);
    if (isMove(s[1])) return move(2, s[1], first);
    if (s[1] != ';' || size < 4 || !digit(s[2])) return false;
    const int second = s[2] - '0';
    if (s[3] == 'm') return colour(4, 3, first, second);
    if (s[3] == ';') {
        if (size < 7 || !digit(s[4]) || !digit(s[5])) return false;
        if (s[6] == 'm') return colour(7, 6, first, second, two(s + 4));
        if (s[6] == ';' && size >= 10 && digit(s[7]) && digit(s[8]) && s[9] == 'm')
            return colour(10, 7, second, two(s + 4), two(s + 7));
        return false;
    }
    if (!digit(s[3]) || size < 5) return false;
    const int wide = two(s + 2);
    if (s[4] == 'm') return colour(5, 4, first, wide);
    if (s[4] == ';' && size >= 8 && digit(s[5]) && digit(s[6]) && s[7] == 'm')
        return colour(8, 5, first, wide, two(s + 5));
    return false;
}
