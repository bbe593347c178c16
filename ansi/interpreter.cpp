#include "ansi/interpreter.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "ansi/music.h"
#include "ansi/sequence.h"
#include "app/state/appstate.h"
#include "app/state/key_bytes.h"
#include "platform/console.h"
#include "platform/timer.h"

namespace {

constexpr char kShiftOut = 14;

constexpr char kBell = 7;
// Every sequence the interpreter knows is decided within this many
// characters after its introducer.
constexpr std::size_t kLongestSequence = 10;

// One character of the file, or nothing at a line end or the file's end.
bool Fetch(char& c) {
    const std::string_view got = PeekTextRun(App.AnsiFile, 1);
    if (got.empty()) return false;
    c = got[0];
    TakeTextChars(App.AnsiFile, 1);
    return true;
}

void ResetCodes() {
    App.DisplayState.ForeCode = 37;
    App.DisplayState.BackCode = 40;
}

// Inline where a colour form has just set the codes, so they go on in
// registers and the console is called at once.
[[gnu::always_inline]] inline void SetAnsiColours(int type, int foreCode, int backCode) {
    const int intensity = type == 1 ? 8 : type == 5 ? 128 : 0;
    const bool fore = foreCode >= 30 && foreCode <= 37;
    const bool back = backCode >= 40 && backCode <= 47;
    if (!fore && !back) return;
    SetColours(fore ? intensity + kPcColour[static_cast<std::size_t>(foreCode - 30)] : -1,
               back ? kPcColour[static_cast<std::size_t>(backCode - 40)] : -1);
}

[[gnu::always_inline]] inline void ApplyColours() {
    SetAnsiColours(App.DisplayState.AttrType, App.DisplayState.ForeCode,
                   App.DisplayState.BackCode);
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

[[gnu::always_inline]] inline void ColourForm(const AnsiCommand& c) {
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
        const std::string_view run = PeekTextRun(App.AnsiFile, kTextRunWhole);
        if (run.empty()) return;
        const std::size_t end = std::min(run.find(kShiftOut), run.size());
        const std::size_t room = kMusicTextLength - App.MusicText.size();
        App.MusicText.append(run.substr(0, std::min(end, room)));
        if (end < run.size()) {
            TakeTextChars(App.AnsiFile, end + 1);
            break;
        }
        TakeTextChars(App.AnsiFile, end);
    }
    PlayMusic(App.MusicText);
}

[[gnu::always_inline]] inline void Act(const AnsiCommand& c) {
    switch (c.op) {
        case AnsiOp::None:
            break;
        case AnsiOp::CursorUp:
            MoveCursor(CursorColumn(), CursorRow() - c.count);
            break;
        case AnsiOp::CursorDown:
            MoveCursor(CursorColumn(), CursorRow() + c.count);
            break;
        case AnsiOp::CursorRight:
            MoveCursor(CursorColumn() + c.count, CursorRow());
            break;
        case AnsiOp::CursorLeft:
            MoveCursor(CursorColumn() - c.count, CursorRow());
            break;
        case AnsiOp::CursorTo:
            MoveCursor(c.column, c.row);
            break;
        case AnsiOp::SavePosition:
            App.DisplayState.SavedColumn = static_cast<std::uint16_t>(CursorColumn());
            App.DisplayState.SavedRow = static_cast<std::uint16_t>(CursorRow());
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

// Act for the forms DecideCommonSequence takes, inline where each of them is
// decided: the switches fold away on its constant command.
[[gnu::always_inline]] inline void ActCommon(const AnsiCommand& c) {
    if (c.op == AnsiOp::Colour)
        ColourForm(c);
    else
        Act(c);
}

// What DecideCommonSequence decides is taken from the run and acted on.
struct TakeCommon {
    std::string_view& run;
    [[gnu::always_inline]] bool operator()(const AnsiCommand& command, std::size_t length) {
        TakeTextChars(App.AnsiFile, 2 + length);
        run.remove_prefix(2 + length);
        ActCommon(command);
        return true;
    }
};

// The sequence at the start of the run (its ESC): the introducer and the
// characters it needs, decided at once on what the file holds before its
// line end. Fetched one at a time, the same characters would be taken.
SequenceDecision DecideAt(std::string_view run) {
    if (run.size() < 2) return SequenceDecision{false, AnsiCommand{}, run.size()};
    const std::string_view after = run.substr(2, kLongestSequence);
    SequenceDecision decision = DecideSequence(after);
    // Cut short by the line end: what there was is taken, to no effect.
    if (decision.needMore) decision = SequenceDecision{false, AnsiCommand{}, after.size()};
    decision.length += 2;
    return decision;
}

void DrawText(std::string_view text) { WriteConsole(text); }

void EscapeSequence() {
    const SequenceDecision decision = DecideAt(PeekTextRun(App.AnsiFile, 2 + kLongestSequence));
    TakeTextChars(App.AnsiFile, decision.length);
    Act(decision.command);
}

void PlainElement(std::string_view text, std::uint16_t delayMs) {
    ++App.DisplayState.PlainCount;
    if (App.DisplayState.PlainCount % 2 == 0) WaitMs(delayMs);
    if (!text.empty()) DrawText(text);
}

// Step 4 of an element: false once the file has ended.
bool AfterElement() {
    if (!AtLineEnd(App.AnsiFile)) return true;
    SkipTextLine(App.AnsiFile);
    DrawText("\r\n");
    return !AtFileEnd(App.AnsiFile);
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
    const std::string_view first = PeekTextRun(App.AnsiFile, 1);
    if (!first.empty() && first[0] == static_cast<char>(kEscape)) {
        EscapeSequence();
    } else {
        TakeTextChars(App.AnsiFile, first.size());
        PlainElement(first, delayMs);
    }
    return AfterElement();
}

std::uint32_t AnsiElements(std::uint32_t most, bool& more) {
    std::uint32_t done = 0;
    more = true;
    // What is left of the run from the file's position: taken as it is used.
    std::string_view run = PeekTextRun(App.AnsiFile, kTextRunWhole);
    // Shorter than asked for, a run reaches the line end: a sequence near
    // its end has all its characters there, and peeking again gives no more.
    bool whole = run.size() < kTextRunWhole;
    while (done < most) {
        bool last = false;
        if (run.empty()) {
            PlainElement(run, 0);
            ++done;
        } else if (run[0] == static_cast<char>(kEscape)) {
            if (run.size() < 2 + kLongestSequence && !whole) {
                run = PeekTextRun(App.AnsiFile, kTextRunWhole);
                whole = run.size() < kTextRunWhole;
            }
            TakeCommon take{run};
            if (run.size() >= 2 && DecideCommonSequence(run.data() + 2, run.size() - 2, take)) {
                ++done;
            } else {
                const SequenceDecision decision = DecideAt(run);
                const AnsiOp op = decision.command.op;
                // A tune takes time: the key poll before it comes first.
                if (op == AnsiOp::Music && done > 0) return done;
                TakeTextChars(App.AnsiFile, decision.length);
                run.remove_prefix(decision.length);
                Act(decision.command);
                ++done;
                // A tune reads on in the file; a new mode fills the whole
                // video memory, so a stretch holds one.
                if (op == AnsiOp::Music) run = {};
                last = op == AnsiOp::Music || op == AnsiOp::TextMode;
            }
        } else if (run[0] == kBell) {
            if (done > 0) return done;
            TakeTextChars(App.AnsiFile, 1);
            PlainElement(run.substr(0, 1), 0);
            run.remove_prefix(1);
            ++done;
            last = true;
        } else {
            // Plain text up to the next sequence, line end or bell, and at
            // most `most` elements: each character one of them. What is left
            // of the reader's run ends no later than the run, so has its slack.
            const std::size_t n =
                WriteConsoleUntil(TextRun{run.substr(0, most - done)}, kEscape, kBell);
            App.DisplayState.PlainCount += static_cast<std::uint32_t>(n);
            TakeTextChars(App.AnsiFile, n);
            run.remove_prefix(n);
            done += static_cast<std::uint32_t>(n);
        }
        // The run holds no line end: before its end, the file is not at one.
        if (run.empty()) {
            more = AfterElement();
            if (!more) return done;
            if (!last) {
                run = PeekTextRun(App.AnsiFile, kTextRunWhole);
                whole = run.size() < kTextRunWhole;
            }
        }
        if (last) return done;
    }
    return done;
}

void ActOnSequence(const AnsiCommand& command) { Act(command); }
