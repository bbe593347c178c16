/*
 * Plays a string of letter commands on the PC speaker in one pass from left to right. PlayMusic
 * takes a command letter and hands the Player to a helper, which consumes its own operands by
 * moving `at` on. Settings made by L, O, T and M stay in the Player for later notes, and
 * characters that are no command are skipped. An ESC during a wait sets `stopped`, which ends the
 * loop and is reported in App.MusicStopped.
 */
#include "ansi/music.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "app/state/appstate.h"
#include "platform/speaker.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace {

// Octaves are held as powers of two in hertz: the C of O1 is 2^5 = 32 Hz.
constexpr int kLowestOctave = 5;    // O1
constexpr int kHighestOctave = 11;  // O7
constexpr double kNormal = 7.0 / 8.0, kLegato = 1.0, kStaccato = 3.0 / 4.0;

// Starts as O4 T120 MN L4.
struct Player {
    std::string_view text;
    std::size_t at = 0;
    int octave = 8;
    // Whole notes a minute: T120 gives 30, so a quarter note lasts 60000 / (4 * 30) = 500 ms.
    double tempo = 120.0 / 4.0;
    double mode = kNormal;
    // 500 ms * 7/8, cut to whole milliseconds. It is worked out when L runs, so a later T or M
    // leaves it alone.
    std::uint32_t lengthMs = 437;
    bool stopped = false;  // ESC was pressed
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool NextIs(const Player& p, char c) {
    return p.at < p.text.size() && UpperAscii(p.text[p.at]) == c;
}
bool NextIsDigit(const Player& p) { return p.at < p.text.size() && IsDigit(p.text[p.at]); }

// A length of one or two digits; only 1..64 takes effect, the digits are
// consumed either way.
std::optional<int> LengthOperand(Player& p) {
    if (!NextIsDigit(p)) return std::nullopt;
    int value = p.text[p.at++] - '0';
    // Two digits at most: L128 reads as 12, and PlayMusic then skips the 8.
    if (NextIsDigit(p)) value = value * 10 + (p.text[p.at++] - '0');
    if (value < 1 || value > 64) return std::nullopt;
    return value;
}

// The tempo is at least T001 (as T/4) and the mode at least 3/4, so neither
// division can be by zero.
double DurationMs(const Player& p, int length) { return 60000.0 / (length * p.tempo) * p.mode; }
std::uint32_t WholeMs(double ms) { return static_cast<std::uint32_t>(ms); }

int Semitone(char letter) {
    switch (letter) {
        case 'C':
            return 0;
        case 'D':
            return 2;
        case 'E':
            return 4;
        case 'F':
            return 5;
        case 'G':
            return 7;
        case 'A':
            return 9;
        default:
            return 11;
    }
}

void PlayNote(Player& p, char letter) {
    int semitone = Semitone(letter);
    if (NextIs(p, '+')) {
        ++p.at;
        // The sign is consumed even where it changes nothing: E+ sounds as E, C- as C.
        if (letter != 'E' && letter != 'B') ++semitone;
    } else if (NextIs(p, '-')) {
        ++p.at;
        if (letter != 'F' && letter != 'C') --semitone;
    }
    const std::optional<int> length = LengthOperand(p);
    const double base = length ? std::trunc(DurationMs(p, *length)) : p.lengthMs;
    double soundMs = base;
    // Each dot adds half of what the one before added: 400 ms becomes 600, then 700.
    for (double added = base / 2; NextIs(p, '.'); added /= 2) {
        ++p.at;
        soundMs += added;
    }
    // Dividing by the mode gives the note's full time; its silent part is 437 / 0.875 * 0.125,
    // about 62 ms. Legato leaves none.
    const double gapMs = soundMs / p.mode * (1 - p.mode);
    // Twelve semitones double the pitch: A in O4 is 2^(8 + 9/12), rounded to 431 Hz.
    const double hz = std::round(std::pow(2.0, p.octave + semitone / 12.0));
    SpeakerOn(static_cast<unsigned>(hz));
    p.stopped = WaitMsOrEscape(WholeMs(soundMs));
    SpeakerOff();
    // Skipped after an ESC, or this wait's answer would overwrite the one that stopped the music.
    if (!p.stopped) p.stopped = WaitMsOrEscape(WholeMs(gapMs));
}

// At a limit the sign is consumed without effect; an operand of another kind is left for PlayMusic
// to read as a command.
void SetOctave(Player& p) {
    if (NextIs(p, '+')) {
        ++p.at;
        if (p.octave < kHighestOctave) ++p.octave;
    } else if (NextIs(p, '-')) {
        ++p.at;
        if (p.octave > kLowestOctave) --p.octave;
    } else if (p.at < p.text.size() && p.text[p.at] >= '1' && p.text[p.at] <= '7') {
        p.octave = p.text[p.at++] - '0' + 4;
    }
}

// T000 would stop all time, so it leaves the tempo as it was.
void SetTempo(Player& p) {
    // A single digit is consumed without effect. T300 becomes 255 and T20 becomes 32, but T020 has
    // three digits and stays 20.
    int digits = 0, value = 0;
    while (digits < 3 && NextIsDigit(p)) {
        value = value * 10 + (p.text[p.at++] - '0');
        ++digits;
    }
    if (digits < 2) return;
    if (digits == 3 && value > 255) value = 255;
    if (digits == 2 && value < 32) value = 32;
    if (value == 0) return;
    p.tempo = value / 4.0;
}

// The character after M is consumed whatever it is, so the B of MB is not played as a note.
void SetMode(Player& p) {
    if (p.at >= p.text.size()) return;
    switch (UpperAscii(p.text[p.at++])) {
        case 'N':
            p.mode = kNormal;
            break;
        case 'L':
            p.mode = kLegato;
            break;
        case 'S':
            p.mode = kStaccato;
            break;
        default:
            break;
    }
}

}  // namespace

// ESC is the one key that acts during the music: it silences it at once,
// however long the note, where every other key waits for the music's end.
void PlayMusic(std::string_view text) {
    Player p;
    p.text = text;
    App.MusicStopped = 0;
    while (p.at < text.size() && !p.stopped) {
        const char command = UpperAscii(text[p.at++]);
        switch (command) {
            case 'A':
            case 'B':
            case 'C':
            case 'D':
            case 'E':
            case 'F':
            case 'G':
                PlayNote(p, command);
                break;
            case 'L':
                if (const std::optional<int> length = LengthOperand(p))
                    p.lengthMs = WholeMs(DurationMs(p, *length));
                break;
            case 'O':
                SetOctave(p);
                break;
            case 'P':
                if (const std::optional<int> length = LengthOperand(p))
                    p.stopped = WaitMsOrEscape(WholeMs(DurationMs(p, *length)));
                break;
            case 'T':
                SetTempo(p);
                break;
            case 'M':
                SetMode(p);
                break;
            default:
                break;
        }
    }
    if (p.stopped) App.MusicStopped = 1;
}
