#include "ansi/interpreter.h"

#include <array>
#include <string>

#include "ansi/music.h"
#include "ansi/sequence.h"
#include "app/appstate.h"
#include "app/key_bytes.h"
#include "platform/console.h"
#include "platform/timer.h"

namespace {

constexpr char kShiftOut = 14;
// ANSI colour order (black red green yellow blue magenta cyan white) to the PC's.
constexpr std::array<std::uint8_t, 8> kPcColour{0, 4, 2, 6, 1, 5, 3, 7};

// One character of the file, or nothing at a line end or the file's end.
bool Fetch(char& c) {
    const std::string got = ReadTextChars(App.AnsiFile, 1);
    if (got.empty()) return false;
    c = got[0];
    return true;
}

void ResetCodes() {
    App.DisplayState.ForeCode = 37;
    App.DisplayState.BackCode = 40;
}

void ApplyColours() {
    SetAnsiColours(App.DisplayState.AttrType, App.DisplayState.ForeCode, App.DisplayState.BackCode);
}

void SetType(int type) { App.DisplayState.AttrType = static_cast<std::int16_t>(type); }
void SetFore(int code) { App.DisplayState.ForeCode = static_cast<std::int16_t>(code); }
void SetBack(int code) { App.DisplayState.BackCode = static_cast<std::int16_t>(code); }

void SetTypeWithReset(int type) {
    SetType(type);
    if (type == 0) ResetCodes();
}

// A code above 39 is a background, any other a foreground.
void SetOneCode(int code) {
    if (code > 39)
        SetBack(code);
    else
        SetFore(code);
}

void ColourForm(const AnsiCommand& c) {
    switch (c.form) {
        case 1:
            SetTypeWithReset(c.p1);
            break;
        case 2:
            SetOneCode(c.p1);
            break;
        case 3:
            SetTypeWithReset(c.p1);
            SetType(c.p2);
            break;
        case 4:
            SetType(c.p1);
            if (c.p2 > 39) {
                SetBack(c.p2);
                if (c.p1 == 0) SetFore(37);
            } else {
                SetFore(c.p2);
                if (c.p1 == 0) SetBack(40);
            }
            break;
        case 5:
            SetTypeWithReset(c.p1);
            if (c.third) {
                SetBack(c.p3);
                SetFore(c.p2);
            }
            break;
        case 6:
            SetTypeWithReset(c.p1);
            ApplyColours();
            SetType(c.p2);
            SetOneCode(c.p3);
            break;
        case 7:
            SetType(c.p1);
            SetFore(c.p2);
            SetBack(c.p3);
            break;
        case 8:
            SetFore(c.p1);
            SetBack(c.p2);
            break;
        default:
            return;
    }
    ApplyColours();
}

// Music runs from the character after the one behind M up to SO. One cut
// by a line end or the file's end is not played: a real music sequence
// always has its SO, and without it the text of the picture would sound.
void CollectAndPlayMusic() {
    App.MusicText.clear();
    char c = 0;
    if (!Fetch(c)) return;
    for (;;) {
        if (!Fetch(c)) return;
        if (c == kShiftOut) break;
        if (App.MusicText.size() < kMusicTextLength) App.MusicText.push_back(c);
    }
    PlayMusic(App.MusicText);
}

void Act(const AnsiCommand& c) {
    const int column = CursorColumn();
    const int row = CursorRow();
    switch (c.op) {
        case AnsiOp::None:
            break;
        case AnsiOp::CursorUp:
            MoveCursor(column, row - c.count);
            break;
        case AnsiOp::CursorDown:
            MoveCursor(column, row + c.count);
            break;
        case AnsiOp::CursorRight:
            MoveCursor(column + c.count, row);
            break;
        case AnsiOp::CursorLeft:
            MoveCursor(column - c.count, row);
            break;
        case AnsiOp::CursorTo:
            MoveCursor(c.column, c.row);
            break;
        case AnsiOp::SavePosition:
            App.DisplayState.SavedColumn = static_cast<std::uint16_t>(column);
            App.DisplayState.SavedRow = static_cast<std::uint16_t>(row);
            break;
        case AnsiOp::RestorePosition:
            MoveCursor(App.DisplayState.SavedColumn, App.DisplayState.SavedRow);
            break;
        case AnsiOp::ClearLine:
            ClearToLineEnd();
            break;
        case AnsiOp::ClearScreen:
            ClearWindow();
            MoveCursor(1, 1);
            break;
        case AnsiOp::Music:
            CollectAndPlayMusic();
            break;
        case AnsiOp::TextMode:
            SetTextMode(c.mode);
            break;
        case AnsiOp::Colour:
            ColourForm(c);
            break;
    }
}

void EscapeSequence() {
    char introducer = 0;
    if (!Fetch(introducer)) return;
    std::string fetched;
    for (;;) {
        const SequenceDecision decision = DecideSequence(fetched);
        if (!decision.needMore) {
            Act(decision.command);
            return;
        }
        char c = 0;
        if (!Fetch(c)) return;
        fetched.push_back(c);
    }
}

void PlainElement(const std::string& text, std::uint16_t delayMs) {
    ++App.DisplayState.PlainCount;
    if (App.DisplayState.PlainCount % 2 == 0) WaitMs(delayMs);
    if (!text.empty()) WriteConsole(text);
}

}  // namespace

void StartDisplayState() {
    App.DisplayState.PlainCount = 0;
    App.DisplayState.SavedColumn = 1;
    App.DisplayState.SavedRow = 1;
    App.DisplayState.AttrType = 0;
    App.DisplayState.ForeCode = 30;
    App.DisplayState.BackCode = 40;
}

bool AnsiElement(std::uint16_t delayMs) {
    const std::string first = ReadTextChars(App.AnsiFile, 1);
    if (first.size() == 1 && first[0] == static_cast<char>(kEscape))
        EscapeSequence();
    else
        PlainElement(first, delayMs);
    if (!AtLineEnd(App.AnsiFile)) return true;
    SkipTextLine(App.AnsiFile);
    WriteConsole("\r\n");
    return !AtFileEnd(App.AnsiFile);
}

void SetAnsiColours(int type, int foreCode, int backCode) {
    const int intensity = type == 1 ? 8 : type == 5 ? 128 : 0;
    if (foreCode >= 30 && foreCode <= 37)
        SetForeground(static_cast<std::uint8_t>(
            intensity + kPcColour[static_cast<std::size_t>(foreCode - 30)]));
    if (backCode >= 40 && backCode <= 47)
        SetBackground(kPcColour[static_cast<std::size_t>(backCode - 40)]);
}
