#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ansi/display.h"
#include "ansi/interpreter.h"
#include "ansi/sequence.h"
#include "app/state/appstate.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/speaker.h"
#include "platform/textfile.h"
#include "platform/timer.h"
#include "services/mouse_support.h"
#include "tests/harness/session.h"

namespace {

// The interpreter as it was before it drew in stretches: one element at a
// time, each character fetched on its own and each sequence decided again
// after every character, with a key poll before every element. What the
// display does must not tell the two apart. Only the loop is the old one:
// what a decided sequence does is the interpreter's own, so the two share
// it and this compares how they fetch, decide and write.
namespace plain {

constexpr char kEscape = 27;

// One character of the file, or nothing at a line end or the file's end.
bool Fetch(char& c) {
    const std::string got = ReadTextChars(App.AnsiFile, 1);
    if (got.empty()) return false;
    c = got[0];
    return true;
}

void EscapeSequence() {
    char introducer = 0;
    if (!Fetch(introducer)) return;
    std::string fetched;
    for (;;) {
        const SequenceDecision decision = DecideSequence(fetched);
        if (!decision.needMore) {
            ActOnSequence(decision.command);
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

bool Element(std::uint16_t delayMs) {
    const std::string first = ReadTextChars(App.AnsiFile, 1);
    if (first.size() == 1 && first[0] == kEscape)
        EscapeSequence();
    else
        PlainElement(first, delayMs);
    if (!AtLineEnd(App.AnsiFile)) return true;
    SkipTextLine(App.AnsiFile);
    WriteConsole("\r\n");
    return !AtFileEnd(App.AnsiFile);
}

}  // namespace plain

// What a display leaves behind: both video memories, the console, the
// interpreter's state and every speaker change with its time.
struct Outcome {
    std::string colour, mono;
    int cursorX = 0, cursorY = 0;
    std::uint16_t mode = 0;
    std::uint8_t attr = 0;
    std::uint32_t plainCount = 0;
    int attrType = 0, foreCode = 0, backCode = 0, savedColumn = 0, savedRow = 0;
    std::string music;
    std::vector<std::pair<std::uint64_t, unsigned>> speaker;

    bool operator==(const Outcome&) const = default;
};

Outcome Observe() {
    Outcome o;
    o.colour.assign(reinterpret_cast<const char*>(TextVideoMemory()), pc::kColourTextBytes);
    o.mono.assign(reinterpret_cast<const char*>(MonoVideoMemory()), pc::kMonoTextBytes);
    const pc::ScreenView v = pc::CurrentScreen();
    o.cursorX = v.cursorX;
    o.cursorY = v.cursorY;
    o.mode = v.mode;
    o.attr = CurrentAttr();
    o.plainCount = App.DisplayState.PlainCount;
    o.attrType = App.DisplayState.AttrType;
    o.foreCode = App.DisplayState.ForeCode;
    o.backCode = App.DisplayState.BackCode;
    o.savedColumn = App.DisplayState.SavedColumn;
    o.savedRow = App.DisplayState.SavedRow;
    o.music = App.MusicText;
    for (const auto& change : pc::SpeakerLog()) o.speaker.emplace_back(change.atUs, change.hz);
    return o;
}

// The cells that differ, for the failure message.
std::string FirstDifference(const Outcome& a, const Outcome& b) {
    for (std::size_t i = 0; i < a.colour.size(); ++i)
        if (a.colour[i] != b.colour[i]) return "colour memory byte " + std::to_string(i);
    for (std::size_t i = 0; i < a.mono.size(); ++i)
        if (a.mono[i] != b.mono[i]) return "mono memory byte " + std::to_string(i);
    if (a.speaker != b.speaker)
        return "speaker log: " + std::to_string(a.speaker.size()) + " against " +
               std::to_string(b.speaker.size()) + " changes";
    return "cursor, mode, attribute or interpreter state";
}

struct Display {
    std::uint16_t delayMs = 0;
    std::uint16_t mode = 3;
};
Display gDisplay;
Outcome gOutcome;
std::uint64_t gEndUs = 0;

std::string gName = "ART.ANS";

void StartProgram() {
    App = AppState{};
    StartConsole();
    StartMouseSupport();
    App.LineMode = 25;
    App.AnsiFile.name = gName;
}

// The display loop as it stood, with a key poll before every element.
void PlainProgram() {
    StartProgram();
    MoveCursor(1, 1);
    SetTextMode(gDisplay.mode);
    StartDisplayState();
    OpenTextFile(App.AnsiFile, gName);
    bool more = true;
    while (more) {
        KeyWaiting();
        more = plain::Element(gDisplay.delayMs);
    }
    CloseTextFile(App.AnsiFile);
    gEndUs = pc::NowUs();
    gOutcome = Observe();
}

// Art made of everything the interpreter meets: text with every control
// code, line ends of all kinds, sequences whole, broken and cut by a line
// end, tunes (some cut short, some too long), mode switches, wraps, scrolls
// and a 26 with text behind it.
std::string MakeArt(std::mt19937& random) {
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto digit = [&] { return static_cast<char>('0' + pick(10)); };
    static const std::string kSequenceChars = "0123456789;;;;HfhFABCDJmmmsuk=M$+- xl";
    // The forms the interpreter decides at one look, now and then with a
    // blank, a sign, a $ or a letter in a digit's place, or cut short by a
    // line end.
    const auto commonForm = [&] {
        static const char* kShapes[] = {"#m",      "##m",      "#C",        "##C",    "#A",
                                        "##B",     "#D",       "#;#m",      "##;##m", "#;##m",
                                        "#;#;##m", "#;##;##m", "#;#;##;##m"};
        std::string form = kShapes[pick(static_cast<int>(std::size(kShapes)))];
        for (char& c : form)
            if (c == '#') c = pick(12) == 0 ? " +-$xA"[pick(6)] : digit();
        if (pick(8) == 0)
            form = form.substr(0, static_cast<std::size_t>(pick(static_cast<int>(form.size())))) +
                   "\r\n";
        return form;
    };
    std::string art;
    const int tokens = 20 + pick(300);
    for (int t = 0; t < tokens; ++t) {
        switch (pick(26)) {
            case 0:
                art += "\r\n";
                break;
            case 1:
                art += pick(2) ? "\r" : "\n";
                break;
            case 2:
                art += static_cast<char>("\x00\x08\x09\x0b\x0c\x1b\x0e\x1f"[pick(8)]);
                break;
            case 3:
                if (pick(6) == 0) art += '\x07';
                break;
            case 4: {
                // A sequence of random characters, as long as any form.
                art += '\x1b';
                art += pick(8) ? '[' : static_cast<char>(pick(256));
                const int n = pick(11);
                for (int i = 0; i < n; ++i)
                    art += kSequenceChars[static_cast<std::size_t>(
                        pick(static_cast<int>(kSequenceChars.size())))];
                break;
            }
            case 5:
                art += "\x1b[" + std::to_string(pick(60)) + ";" + std::to_string(pick(90)) +
                       (pick(2) ? "H" : "f");
                break;
            case 6:
                art += "\x1b[" + std::string(1, digit()) + ";3" + digit() + ";4" + digit() + "m";
                break;
            case 7:
                art += "\x1b[0;" + std::string(1, digit()) + ";3" + digit() + ";4" + digit() + "m";
                break;
            case 8:
                art += "\x1b[" + std::to_string(pick(30)) + "ABCD"[pick(4)];
                break;
            case 9:
                art += "\x1b[" + std::string(1, "su2kJ"[pick(5)]) + (pick(2) ? "" : "J");
                break;
            case 10:
                if (pick(4) == 0) art += "\x1b[=" + std::string(1, "01234567"[pick(8)]) + "h";
                break;
            case 11:
                if (pick(3) == 0) {
                    art += "\x1b[MF T255L64";
                    const int notes = pick(pick(10) == 0 ? 300 : 6);
                    for (int i = 0; i < notes; ++i) art += "CDEFGAB<>P"[pick(10)];
                    if (pick(5) != 0) art += '\x0e';
                }
                break;
            case 12:
                if (pick(40) == 0) art += std::string("\x1a") + "hidden";
                break;
            case 13:
                art += std::string(static_cast<std::size_t>(60 + pick(200)), "\xb0\xdb "[pick(3)]);
                break;
            case 14:
            case 15:
                art += "\x1b[" + commonForm();
                break;
            default: {
                const int n = 1 + pick(20);
                for (int i = 0; i < n; ++i) art += static_cast<char>(32 + pick(224));
            }
        }
    }
    // A file that ends in the middle of one.
    if (pick(6) == 0) art += "\x1b[" + commonForm().substr(0, static_cast<std::size_t>(pick(4)));
    if (pick(2)) art += "\r\n";
    return art;
}

constexpr std::uint16_t kModes[] = {0, 1, 2, 3, 7, 256, 257, 258, 259};

// Draws generated files both ways and compares; seeds from `first` on.
void CompareGenerated(std::uint32_t first, int files) {
    harness::Session s;
    static int current;
    for (int k = 0; k < files; ++k) {
        const std::uint32_t seed = first + static_cast<std::uint32_t>(k);
        std::mt19937 random(seed);
        const std::string art = MakeArt(random);
        gDisplay.mode = kModes[random() % std::size(kModes)];
        gDisplay.delayMs = random() % 4 == 0 ? static_cast<std::uint16_t>(1 + random() % 3) : 0;

        current = -1;
        // A file of its own each: emptying one again can be slow on a busy disk.
        gName = "A" + std::to_string(k) + ".ANS";
        s.WriteFile("a" + std::to_string(k) + ".ans", art);
        ASSERT_EQ(s.Run(10'000'000, PlainProgram), 0) << "seed " << seed;
        const Outcome before = gOutcome;
        // The display now, looked at in its end wait, just after the plain
        // loop had finished: drawing later than that would show as a
        // difference. The looks of earlier files stay in the script, idle.
        const std::uint64_t lookMs = gEndUs / 1000 + 1;
        gOutcome = Outcome{};
        current = k;
        s.At(lookMs, [k] {
            if (k == current) gOutcome = Observe();
        });
        s.Run(lookMs + 1, [] {
            StartProgram();
            ShowAnsiFile(gDisplay.delayMs, gDisplay.mode);
        });
        ASSERT_TRUE(gOutcome == before)
            << "seed " << seed << ", mode " << gDisplay.mode << ", delay " << gDisplay.delayMs
            << ": " << FirstDifference(before, gOutcome);
    }
}

TEST(AnsiRuns, DrawAsThePlainLoopDidSeeds0To499) { CompareGenerated(0, 500); }
TEST(AnsiRuns, DrawAsThePlainLoopDidSeeds500To999) { CompareGenerated(500, 500); }
TEST(AnsiRuns, DrawAsThePlainLoopDidSeeds1000To1499) { CompareGenerated(1000, 500); }
TEST(AnsiRuns, DrawAsThePlainLoopDidSeeds1500To1999) { CompareGenerated(1500, 500); }
TEST(AnsiRuns, DrawAsThePlainLoopDidSeeds2000To2499) { CompareGenerated(2000, 500); }
TEST(AnsiRuns, DrawAsThePlainLoopDidSeeds2500To2999) { CompareGenerated(2500, 500); }

// Files longer than the text reader's buffer, so that runs, sequences and
// line ends fall across its fills.
TEST(AnsiRuns, LongFilesDrawAsThePlainLoopDid) {
    harness::Session s;
    for (std::uint32_t seed = 0; seed < 12; ++seed) {
        std::mt19937 random(90000 + seed);
        std::string art;
        while (art.size() < 2 * kTextBufferBytes + 1000) art += MakeArt(random);
        std::erase(art, '\x1a');
        gDisplay.mode = 3;
        gDisplay.delayMs = 0;
        gName = "L" + std::to_string(seed) + ".ANS";
        s.WriteFile("l" + std::to_string(seed) + ".ans", art);
        ASSERT_EQ(s.Run(100'000'000, PlainProgram), 0) << "seed " << seed;
        const Outcome before = gOutcome;
        const std::uint64_t lookMs = gEndUs / 1000 + 1;
        gOutcome = Outcome{};
        static std::uint32_t current;
        current = seed;
        s.At(lookMs, [seed] {
            if (seed == current) gOutcome = Observe();
        });
        s.Run(lookMs + 1, [] {
            StartProgram();
            ShowAnsiFile(gDisplay.delayMs, gDisplay.mode);
        });
        ASSERT_TRUE(gOutcome == before)
            << "seed " << seed << ": " << FirstDifference(before, gOutcome);
    }
}

// Decided on more characters than it takes, a sequence is decided the same,
// and its length is where the decision fell when fed one at a time.
TEST(AnsiRuns, ASequenceDecidedOnMoreCharactersTakesItsOwnLength) {
    std::mt19937 random(3);
    static const std::string kChars = "0123456789;;;HfhFABCDJmsuk=M$+- x";
    for (int k = 0; k < 20000; ++k) {
        std::string s;
        for (int i = 0; i < 12; ++i) s += kChars[random() % kChars.size()];
        std::size_t taken = 0;
        SequenceDecision fed = DecideSequence("");
        while (fed.needMore) fed = DecideSequence(std::string_view(s).substr(0, ++taken));
        const SequenceDecision whole = DecideSequence(s);
        ASSERT_FALSE(whole.needMore) << s;
        ASSERT_LE(taken, 10u) << s;
        EXPECT_EQ(fed.length, taken) << s;
        EXPECT_EQ(whole.length, taken) << s;
        EXPECT_TRUE(whole.command == fed.command) << s;
    }
}

// Each element of a display costs its microsecond of machine time as it
// did, so a picture of 28,000 elements still takes 28 ms to draw, and a key
// pressed meanwhile is taken within a millisecond of its press.
TEST(AnsiRuns, EscDuringAPictureWithoutDelayEndsItWithinAMillisecond) {
    std::string art;
    for (int line = 0; line < 400; ++line)
        art += "\x1b[1;3" + std::to_string(line % 8) + "m" + std::string(70, '\xdb') + "\r\n";
    art += "END\r\n";
    gName = "ART.ANS";
    for (const std::uint64_t pressMs : {3u, 7u, 20u}) {
        harness::Session s;
        s.WriteFile("art.ans", art);
        s.Key(pressMs, *pc::KeyForChar(27));
        static bool endShownBefore;
        s.At(pressMs - 1, [] { endShownBefore = harness::ScreenRow(24).find("END") == 0; });
        static std::uint64_t end;
        end = 0;
        s.Run(1000, [] {
            StartProgram();
            ShowAnsiFile(0, 3);
            end = pc::NowUs();
        });
        EXPECT_GE(end, pressMs * 1000);
        EXPECT_LT(end, pressMs * 1000 + 1000) << "ESC at " << pressMs << " ms";
        EXPECT_EQ(App.LastKey, 27);
        EXPECT_FALSE(endShownBefore) << "the picture is still being drawn when ESC comes";
    }
}

}  // namespace
