/*
 * Recognises an escape sequence from the characters fetched so far. DecideSequence branches on the
 * first character, and the steps it calls each look a little further into the same view, until one
 * returns a finished command or asks for more. Nothing is remembered between calls: with one more
 * character the whole decision runs again from the start. So each step must check the size before
 * it reads a character, and must return the same answer when extra characters follow.
 */
#include "ansi/sequence.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool EndsPosition(char c) { return c == 'H' || c == 'f'; }
// Ends a position whose column was left out; it accepts h and F as well, which EndsPosition does
// not.
bool EndsRowOnly(char c) { return c == 'H' || c == 'h' || c == 'F' || c == 'f'; }

int HexDigit(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

int MarkedParamValue(std::string_view chars);

// ParamValue: the plain digits every real picture has inline in the decision
// steps, anything else by a call.
inline int Param(std::string_view chars) {
    if (chars.size() == 2 && IsDigit(chars[0]) && IsDigit(chars[1]))
        return 10 * (chars[0] - '0') + (chars[1] - '0');
    if (chars.size() == 1 && IsDigit(chars[0])) return chars[0] - '0';
    return MarkedParamValue(chars);
}

// A default decision has needMore set, so this asks for one more character.
SequenceDecision More() { return SequenceDecision{}; }

SequenceDecision Done(AnsiCommand command, std::size_t length) {
    return SequenceDecision{false, command, length};
}
// The operation is None, but the length still counts the characters looked at, so they are used up
// and not shown as text.
SequenceDecision Nothing(std::size_t length) { return Done(AnsiCommand{}, length); }

SequenceDecision Move(char direction, int count, std::size_t length) {
    AnsiCommand c;
    c.count = count;
    switch (direction) {
        case 'A':
            c.op = AnsiOp::CursorUp;
            break;
        case 'B':
            c.op = AnsiOp::CursorDown;
            break;
        case 'C':
            c.op = AnsiOp::CursorRight;
            break;
        default:
            c.op = AnsiOp::CursorLeft;
            break;
    }
    return Done(c, length);
}

bool IsMove(char c) { return c >= 'A' && c <= 'D'; }

SequenceDecision To(int column, int row, std::size_t length) {
    AnsiCommand c;
    c.op = AnsiOp::CursorTo;
    c.column = column;
    c.row = row;
    return Done(c, length);
}

SequenceDecision Colour(std::size_t length, int form, int p1, int p2 = 0, int p3 = 0,
                        bool third = false) {
    return Done(ColourCommand(form, p1, p2, p3, third), length);
}

SequenceDecision Simple(AnsiOp op, std::size_t length) {
    AnsiCommand c;
    c.op = op;
    return Done(c, length);
}

// s holds c1, c2, ... (s[0] is c1), so the characters of the decision steps
// are s[k - 1].
SequenceDecision TextModeSwitch(std::string_view s) {
    // The third character is part of the sequence but is not looked at: =3h and =3l both give mode
    // 3.
    if (s.size() < 3) return More();
    AnsiCommand c;
    c.op = AnsiOp::TextMode;
    switch (s[1]) {
        case '0':
            c.mode = 0;
            break;
        case '1':
            c.mode = 1;
            break;
        case '2':
            c.mode = 7;
            break;
        case '3':
            c.mode = 3;
            break;
        case '4':
        case '5':
        case '6':
            c.mode = 256;
            break;
        default:
            return Nothing(3);
    }
    return Done(c, 3);
}

SequenceDecision ColumnOnRowOne(std::string_view s) {
    if (s.size() < 3) return More();
    // ;5H is column 5 with three characters. Otherwise two characters make the column and a fourth
    // ends the sequence whatever it is, so ;12H is column 12.
    if (EndsPosition(s[2])) return To(Param(s.substr(1, 1)), 1, 3);
    if (s.size() < 4) return More();
    return To(Param(s.substr(1, 2)), 1, 4);
}

// c1 ; c3 ; c5 c6 c7 ...
SequenceDecision StepFour(std::string_view s) {
    if (s.size() < 7) return More();
    const int c1 = Param(s.substr(0, 1));
    const int c3 = Param(s.substr(2, 1));
    // The longest form, ten characters. Its first parameter is not passed on: 0;1;33;44m gives
    // form 7 with 1, 33 and 44.
    if (s[6] == ';') {
        if (s.size() < 10) return More();
        return Colour(10, 7, c3, Param(s.substr(4, 2)), Param(s.substr(7, 2)));
    }
    if (s[6] == 'm') return Colour(7, 6, c1, c3, Param(s.substr(4, 2)));
    return Nothing(7);
}

// c1 ; c3 c4 c5 ..., c4 a digit
SequenceDecision StepFive(std::string_view s) {
    if (s.size() < 5) return More();
    const int c1 = Param(s.substr(0, 1));
    const int c3c4 = Param(s.substr(2, 2));
    // Rows come first in the sequence but second in To: 5;12H is column 12 on row 5.
    if (EndsPosition(s[4])) return To(c3c4, c1, 5);
    if (s[4] == 'm') return Colour(5, 4, c1, c3c4);
    if (s[4] != ';') return Nothing(5);
    if (s.size() < 7) return More();
    // The seventh character tells how wide the third parameter is. With a digit there, as in
    // 1;33;44m, an eighth is needed, and the result is 1, 33 and 44 with third set.
    if (!IsDigit(s[6])) return Colour(7, 5, c1, c3c4);
    if (s.size() < 8) return More();
    return Colour(8, 5, c1, c3c4, Param(s.substr(5, 2)), true);
}

// c1 ; c3 ...
SequenceDecision StepThree(std::string_view s) {
    if (s.size() < 3) return More();
    const int c1 = Param(s.substr(0, 1));
    if (EndsRowOnly(s[2])) return To(1, c1, 3);
    if (s.size() < 4) return More();
    const char c4 = s[3];
    if (EndsPosition(c4)) return To(Param(s.substr(2, 1)), c1, 4);
    if (c4 == ';') return StepFour(s);
    // Only c4 has to be a digit. c3 may be a mark, so 5;-3H comes through here and Param reads -3
    // as the column.
    if (IsDigit(c4)) return StepFive(s);
    if (c4 == 'm') return Colour(4, 3, c1, Param(s.substr(2, 1)));
    return Nothing(4);
}

// c1 c2 ; c4 ...
SequenceDecision StepSeven(std::string_view s) {
    if (s.size() < 4) return More();
    const int row = Param(s.substr(0, 2));
    if (EndsRowOnly(s[3])) return To(1, row, 4);
    if (s.size() < 5) return More();
    // A one-character second parameter counts only as a column: 12;5H is column 5 on row 12. The
    // colour form 8 needs two, as in 33;44m.
    if (EndsPosition(s[4])) return To(Param(s.substr(3, 1)), row, 5);
    if (!IsDigit(s[4])) return Nothing(5);
    if (s.size() < 6) return More();
    if (EndsPosition(s[5])) return To(Param(s.substr(3, 2)), row, 6);
    if (s[5] == 'm') return Colour(6, 8, row, Param(s.substr(3, 2)));
    return Nothing(6);
}

// c1 c2 c3 ..., two digits
SequenceDecision StepSix(std::string_view s) {
    if (s.size() < 3) return More();
    const int c1c2 = Param(s.substr(0, 2));
    const char c3 = s[2];
    if (c3 == 'H') return To(1, c1c2, 3);
    if (IsMove(c3)) return Move(c3, c1c2, 3);
    if (c3 == 'm') return Colour(3, 2, c1c2);
    if (c3 == ';') return StepSeven(s);
    // No form has three digits in its first parameter. The character after them is taken too, so
    // 100m is dropped whole and its m does not appear as text.
    if (IsDigit(c3)) return s.size() < 4 ? More() : Nothing(4);
    return Nothing(3);
}

// c1 c2 ..., c1 a digit
SequenceDecision StepTwo(std::string_view s) {
    if (s.size() < 2) return More();
    const int c1 = Param(s.substr(0, 1));
    const char c2 = s[1];
    if (c2 == 'H') return To(1, c1, 2);
    // The digit before J is not looked at, so 0J and 1J clear the screen just as 2J does.
    if (c2 == 'J') return Simple(AnsiOp::ClearScreen, 2);
    if (IsMove(c2)) return Move(c2, c1, 2);
    if (c2 == 'm') return Colour(2, 1, c1);
    if (c2 == ';') return StepThree(s);
    if (IsDigit(c2)) return StepSix(s);
    return Nothing(2);
}

}  // namespace

namespace {

// A parameter that is not plain digits. Kept out of line, so that Param,
// with the digits every real picture has, is small enough to go inline.
[[gnu::noinline]] int MarkedParamValue(std::string_view chars) {
    // The marks are taken off in a fixed order, blank, sign, then $, and each may be absent: -3
    // gives -3 and $A gives 10. A mark with nothing behind it gives 0.
    if (!chars.empty() && chars.front() == ' ') chars.remove_prefix(1);
    int sign = 1;
    if (!chars.empty() && (chars.front() == '+' || chars.front() == '-')) {
        if (chars.front() == '-') sign = -1;
        chars.remove_prefix(1);
    }
    int base = 10;
    if (!chars.empty() && chars.front() == '$') {
        base = 16;
        chars.remove_prefix(1);
    }
    if (chars.empty()) return 0;
    int value = 0;
    for (const char c : chars) {
        const int digit = base == 16 ? HexDigit(c) : IsDigit(c) ? c - '0' : -1;
        // One wrong character voids the whole parameter: 5x is 0, not 5.
        if (digit < 0) return 0;
        value = value * base + digit;
    }
    return sign * value;
}

}  // namespace

int ParamValue(std::string_view chars) { return Param(chars); }

SequenceDecision DecideSequence(std::string_view s) {
    if (s.empty()) return More();
    const char c1 = s[0];
    switch (c1) {
        case 'A':
        case 'B':
        case 'C':
        case 'D':
            return Move(c1, 1, 1);
        case 'H':
            return To(1, 1, 1);
        case 's':
            return Simple(AnsiOp::SavePosition, 1);
        case 'u':
            return Simple(AnsiOp::RestorePosition, 1);
        case 'k':
            return Simple(AnsiOp::ClearLine, 1);
        case 'M':
            // Takes the M alone; the tune behind it is not part of the decision.
            return Simple(AnsiOp::Music, 1);
        case '=':
            return TextModeSwitch(s);
        case ';':
            return ColumnOnRowOne(s);
        default:
            break;
    }
    // Without a leading digit nothing further is recognised, and just that one character is used
    // up.
    if (IsDigit(c1)) return StepTwo(s);
    return Nothing(1);
}
