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
