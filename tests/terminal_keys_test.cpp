/*
 * Checks how DecodeInput turns terminal bytes into keys, mouse reports, paste marks and replies.
 * The tests either call the decoder directly, to see its status, length and timeout behaviour, or
 * go through FeedByteByByte, which keeps undecided bytes in a buffer and erases what each call has
 * used up, as a reading loop must. Tables of byte strings hold the expected results, and Show puts
 * a row's bytes into the trace of a failure. The tests share nothing but the constant key table,
 * so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/input_decoder.h"

namespace {

using pc::term::DecodeInput;
using pc::term::DecodeResult;
using pc::term::DecodeStatus;
using pc::term::InputEvent;
using pc::term::InputType;

// Spells the bytes out one by one for failure messages. An escape sequence printed raw would act
// on the terminal that shows the test's output instead of being readable there.
std::string Show(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xC3 would be negative here, and its number would
        // come out with a minus sign.
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x1b)
            out += "ESC ";
        else if (b < 0x20 || b >= 0x7f)
            out += "\\x" + std::to_string(b) + " ";
        else
            out += std::string(1, c) + " ";
    }
    return out;
}

// Feeds the bytes one at a time, as split reads would bring them, decoding
// after each; at the end the Esc timeout passes. Returns every event.
std::vector<InputEvent> FeedByteByByte(std::string_view bytes) {
    std::vector<InputEvent> events;
    std::string buffer;
    // Loops because one new byte can settle more than one thing: when 'a' follows a lone 0xC3, the
    // bad lead byte is dropped on the first pass and the 'a' becomes a key on the second.
    auto drain = [&](bool timedOut) {
        while (!buffer.empty()) {
            const DecodeResult r = DecodeInput(buffer, timedOut);
            // The undecided bytes stay in the buffer, so the next byte extends the same sequence.
            if (r.status == DecodeStatus::NeedMore) return;
            // Any other status gives no event, but its bytes are still erased below; that is how a
            // broken sequence disappears.
            if (r.status == DecodeStatus::Accepted) events.push_back(r.event);
            // At least one byte goes on each pass, so a reported length of 0 cannot keep the loop
            // running forever.
            buffer.erase(0, std::max<std::size_t>(r.length, 1));
        }
    };
    for (const char c : bytes) {
        buffer.push_back(c);
        // Decoding after every byte exposes a decision made too early: it would show up as an
        // extra or a wrong event.
        drain(false);
    }
    // No more bytes will come, so a trailing ESC is now settled as the Esc key.
    drain(true);
    return events;
}

struct KeyCase {
    const char* name;
    // A literal converts only up to its first NUL, which is why the Ctrl+Space row builds its
    // string with an explicit count.
    std::string bytes;
    std::uint8_t scan;  // what the BIOS puts in its buffer
    // 0 for keys that give no character, such as arrows and Alt combinations.
    std::uint8_t ascii;
};

// A modifier parameter is 1 plus a bit mask (Shift 1, Alt 2, Ctrl 4), so the 5 in "1;5D" is Ctrl
// and gives 0x73, not the plain Left's 0x4B. The final byte counts as much as the number: "13u" is
// Enter but "13~" is F3. Literals such as Alt+1 are split because a hex escape would swallow the
// digit after it.
const std::vector<KeyCase> kKeyCases = {
    {"printable", "a", 0x1E, 'a'},
    {"capital", "Q", 0x10, 'Q'},
    {"digit", "7", 0x08, '7'},
    {"space", " ", 0x39, ' '},
    {"Enter", "\r", 0x1C, 13},
    {"Tab", "\t", 0x0F, 9},
    {"Backspace DEL", "\x7f", 0x0E, 8},
    {"Backspace BS", "\x08", 0x0E, 8},
    {"Ctrl+A", "\x01", 0x1E, 1},
    {"Ctrl+Z", "\x1a", 0x2C, 26},
    {"Ctrl+Space", std::string(1, '\0'), 0x03, 0},
    {"Shift+Tab", "\x1b[Z", 0x0F, 0},
    {"Up", "\x1b[A", 0x48, 0},
    {"Down", "\x1b[B", 0x50, 0},
    {"Right", "\x1b[C", 0x4D, 0},
    {"Left", "\x1b[D", 0x4B, 0},
    {"Up in application mode", "\x1bOA", 0x48, 0},
    {"Home xterm", "\x1b[H", 0x47, 0},
    {"Home terminfo", "\x1bOH", 0x47, 0},
    {"Home tmux", "\x1b[1~", 0x47, 0},
    {"Home rxvt", "\x1b[7~", 0x47, 0},
    {"End xterm", "\x1b[F", 0x4F, 0},
    {"End terminfo", "\x1bOF", 0x4F, 0},
    {"End tmux", "\x1b[4~", 0x4F, 0},
    {"End rxvt", "\x1b[8~", 0x4F, 0},
    {"Ins", "\x1b[2~", 0x52, 0},
    {"Del", "\x1b[3~", 0x53, 0},
    {"PgUp", "\x1b[5~", 0x49, 0},
    {"PgDn", "\x1b[6~", 0x51, 0},
    {"F1 SS3", "\x1bOP", 0x3B, 0},
    {"F4 SS3", "\x1bOS", 0x3E, 0},
    {"F1 old xterm", "\x1b[11~", 0x3B, 0},
    {"F1 Linux console", "\x1b[[A", 0x3B, 0},
    {"F5 Linux console", "\x1b[[E", 0x3F, 0},
    {"F5", "\x1b[15~", 0x3F, 0},
    {"F6", "\x1b[17~", 0x40, 0},
    {"F10", "\x1b[21~", 0x44, 0},
    {"F11", "\x1b[23~", 0x85, 0},
    {"F12", "\x1b[24~", 0x86, 0},
    {"Ctrl+Left", "\x1b[1;5D", 0x73, 0},
    {"Ctrl+Right", "\x1b[1;5C", 0x74, 0},
    {"Ctrl+Home", "\x1b[1;5H", 0x77, 0},
    {"Alt+Left", "\x1b[1;3D", 0x9B, 0},
    {"Shift+Up is Up", "\x1b[1;2A", 0x48, 0},
    {"Shift+F1", "\x1b[1;2P", 0x54, 0},
    {"Shift+F1 old xterm", "\x1bO2P", 0x54, 0},
    {"Ctrl+F5", "\x1b[15;5~", 0x62, 0},
    {"Alt+F12", "\x1b[24;3~", 0x8C, 0},
    {"Ctrl+PgUp", "\x1b[5;5~", 0x84, 0},
    {"rxvt Ctrl+Left", "\x1bOd", 0x73, 0},
    {"rxvt Ctrl+Del", "\x1b[3^", 0x93, 0},
    {"rxvt Shift+Up", "\x1b[a", 0x48, 0},
    {"Alt+x", "\x1bx", 0x2D, 0},
    {"Alt+X", "\x1bX", 0x2D, 0},
    {"Alt+1",
     "\x1b"
     "1",
     0x78, 0},
    {"Alt+0",
     "\x1b"
     "0",
     0x81, 0},
    {"Alt+Enter", "\x1b\r", 0xA6, 0},
    {"Alt+Tab", "\x1b\t", 0xA5, 0},
    {"keypad Enter", "\x1bOM", 0x1C, 13},
    {"UTF-8 e acute is CP437 82h", "\xc3\xa9", 0, 0x82},
    {"UTF-8 box corner is CP437 DAh", "\xe2\x94\x8c", 0, 0xDA},
    {"kitty Esc", "\x1b[27u", 0x01, 27},
    {"kitty a", "\x1b[97u", 0x1E, 'a'},
    {"kitty Shift+a", "\x1b[97:65;2u", 0x1E, 'A'},
    {"kitty Ctrl+c", "\x1b[99;5u", 0x2E, 3},
    {"kitty Ctrl+\\", "\x1b[92;5u", 0x2B, 28},
    {"kitty Ctrl+]", "\x1b[93;5u", 0x1B, 29},
    {"kitty Alt+f", "\x1b[102;3u", 0x21, 0},
    {"kitty Enter", "\x1b[13u", 0x1C, 13},
    {"kitty Up with event type", "\x1b[1;1:1A", 0x48, 0},
    {"kitty F3", "\x1b[13~", 0x3D, 0},
};

TEST(TerminalKeys, EveryFormGivesTheBiosKeyOnlyWhenComplete) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(std::string(c.name) + ": " + Show(c.bytes));
        // No prefix is taken for a key on its own.
        for (std::size_t n = 1; n < c.bytes.size(); ++n)
            EXPECT_EQ(DecodeInput(std::string_view(c.bytes).substr(0, n), false).status,
                      DecodeStatus::NeedMore)
                << "after " << n << " bytes";
        const std::vector<InputEvent> events = FeedByteByByte(c.bytes);
        // Guards the indexing below; a failure here ends the whole test, so later rows are not
        // tried.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, InputType::Key);
        // The UTF-8 rows expect scan 0, a character without a key: e acute is 0 with 0x82.
        EXPECT_EQ(events[0].key.scan, c.scan);
        EXPECT_EQ(events[0].key.ascii, c.ascii);
        // Forms that carry no event type count as presses.
        EXPECT_TRUE(events[0].key.press);
    }
}

TEST(TerminalKeys, LoneEscIsToldFromASequenceByTheTimeout) {
    EXPECT_EQ(DecodeInput("\x1b", false).status, DecodeStatus::NeedMore);
    const DecodeResult esc = DecodeInput("\x1b", true);
    ASSERT_EQ(esc.status, DecodeStatus::Accepted);
    EXPECT_EQ(esc.event.key.scan, 0x01);
    EXPECT_EQ(esc.event.key.ascii, 27);
    // Esc, then after the timeout x: two keys, not Alt+x.
    const DecodeResult first = DecodeInput("\x1b", true);
    const DecodeResult second = DecodeInput("x", true);
    EXPECT_EQ(first.event.key.ascii, 27);
    EXPECT_EQ(second.event.key.ascii, 'x');
    // Esc Esc: the first is a key at once, the second waits for what follows.
    const DecodeResult twice = DecodeInput("\x1b\x1b", false);
    EXPECT_EQ(twice.status, DecodeStatus::Accepted);
    // The caller erases this many bytes; 2 would lose the second Esc.
    EXPECT_EQ(twice.length, 1u);
    EXPECT_EQ(twice.event.key.ascii, 27);
    // ESC O alone, timed out, is Alt+O; ESC P is Alt+P.
    EXPECT_EQ(DecodeInput("\x1bO", true).event.key.scan, 0x18);
    // ESC P also opens a device control string, like the reply in the last test, so it takes the
    // timeout to make it a key.
    EXPECT_EQ(DecodeInput("\x1bP", true).event.key.scan, 0x19);
}

TEST(TerminalKeys, BrokenSequencesAreDroppedNeverTyped) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::uint8_t> typed;  // characters of the keys that do come through
    };
    // Two outcomes are told apart here. A sequence that is broken or unknown vanishes whole, so
    // none of the 80 digits nor the ~ is typed; a byte that cannot belong to it survives as a key,
    // as 0x01 does inside "1;" and 'a' after 0xC3.
    const std::vector<Case> cases = {
        {"cut off after the parameters", "\x1b[1;5", {}},
        {"cut off after CSI", "\x1b[", {}},
        {"unknown tilde number", "\x1b[99~", {}},
        {"unknown final", "\x1b[5z", {}},
        {"control byte inside keeps the byte", std::string("\x1b[1;\x01", 5), {1}},
        {"overlong parameters", "\x1b[" + std::string(80, '1') + "~x", {'x'}},
        {"X10 mouse report", std::string("\x1b[M !!", 6), {}},
        {"UTF-8 cut off", "\xe2\x94", {}},
        {"UTF-8 not in code page 437",
         "\xe2\x82\xac"
         "a",
         {'a'}},
        {"bad UTF-8 continuation",
         "\xc3"
         "a",
         {'a'}},
        {"focus report", "\x1b[I", {}},
        {"OSC reply", "\x1b]11;rgb:0000/0000/0000\x1b\\b", {'b'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + Show(c.bytes));
        // A key without a character would add a 0, so a stray arrow or function key fails the
        // comparison too.
        std::vector<std::uint8_t> typed;
        // Events that are not keys are passed over, so a row says nothing about whether one was
        // reported.
        for (const InputEvent& e : FeedByteByByte(c.bytes))
            if (e.type == InputType::Key) typed.push_back(e.key.ascii);
        EXPECT_EQ(typed, c.typed);
    }
}

TEST(TerminalKeys, SeveralKeysInOneReadComeOutInOrder) {
    std::vector<std::uint8_t> scans;
    // Each key must end exactly where the next begins: ESC [ A is 0x48, a 0x1E, b 0x30, ESC [ 1;5
    // D 0x73 and CR 0x1C.
    for (const InputEvent& e : FeedByteByByte("\x1b[Aab\x1b[1;5D\r")) scans.push_back(e.key.scan);
    EXPECT_EQ(scans, (std::vector<std::uint8_t>{0x48, 0x1E, 0x30, 0x73, 0x1C}));
}

TEST(TerminalKeys, ModifiedExtendedKeysKeepTheirUnmodifiedScanForTheHost) {
    const DecodeResult r = DecodeInput("\x1b[1;2B", false);
    ASSERT_EQ(r.status, DecodeStatus::Accepted);
    EXPECT_EQ(r.event.baseScan, 0x50);
    // Shift+Up has the same scan code as Up in the key table, so for such keys the modifier is
    // visible only here.
    EXPECT_EQ(r.event.mods, pc::Modifier::Shift);
}

TEST(TerminalKeys, KittyReleasesAndModifierKeys) {
    struct Case {
        const char* name;
        std::string bytes;
        std::uint8_t scan;
        bool press;
    };
    // The number after the colon is the event type: 1 press, 2 repeat, 3 release. The modifier
    // field before it has to be there to carry it, hence the 1 for "none" in "97;1:3u".
    const std::vector<Case> cases = {
        {"release of a", "\x1b[97;1:3u", 0x1E, false},
        {"repeat is a press", "\x1b[97;1:2u", 0x1E, true},
        {"left Shift down", "\x1b[57441u", 0x2A, true},
        {"left Shift up", "\x1b[57441;2:3u", 0x2A, false},
        {"right Shift", "\x1b[57447u", 0x36, true},
        {"Ctrl", "\x1b[57442;5u", 0x1D, true},
        {"Alt", "\x1b[57443;3u", 0x38, true},
        {"release of Up", "\x1b[1;1:3A", 0x48, false},
        {"release of F5", "\x1b[15;1:3~", 0x3F, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + Show(c.bytes));
        const std::vector<InputEvent> events = FeedByteByByte(c.bytes);
        // A release is an event in its own right, neither dropped nor merged with a press.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].key.scan, c.scan);
        EXPECT_EQ(events[0].key.press, c.press);
    }
}

TEST(TerminalKeys, SgrMouseReports) {
    struct Case {
        const char* name;
        std::string bytes;
        int button;
        bool press, motion;
        int column, row;
    };
    // The first number holds the button with 32 added for motion: 35 is motion with button 3,
    // meaning none held, and 32 a drag with button 0. Wheel codes 64 and 65 stay as they are. A
    // final M is a press and m a release, so motion counts as a press too.
    const std::vector<Case> cases = {
        {"left press", "\x1b[<0;10;5M", 0, true, false, 10, 5},
        {"left release", "\x1b[<0;10;5m", 0, false, false, 10, 5},
        {"right press", "\x1b[<2;1;1M", 2, true, false, 1, 1},
        {"middle press", "\x1b[<1;80;25M", 1, true, false, 80, 25},
        {"motion, no button", "\x1b[<35;40;12M", 3, true, true, 40, 12},
        {"drag with left", "\x1b[<32;41;12M", 0, true, true, 41, 12},
        {"wheel up", "\x1b[<64;3;3M", 64, true, false, 3, 3},
        {"wheel down", "\x1b[<65;3;3M", 65, true, false, 3, 3},
        {"column past 223", "\x1b[<0;300;2M", 0, true, false, 300, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + Show(c.bytes));
        const std::vector<InputEvent> events = FeedByteByByte(c.bytes);
        ASSERT_EQ(events.size(), 1u);
        ASSERT_EQ(events[0].type, InputType::Mouse);
        EXPECT_EQ(events[0].mouse.button, c.button);
        EXPECT_EQ(events[0].mouse.press, c.press);
        EXPECT_EQ(events[0].mouse.motion, c.motion);
        EXPECT_EQ(events[0].mouse.column, c.column);
        EXPECT_EQ(events[0].mouse.row, c.row);
    }
    // Columns and rows count from 1, so column 0 gives no event at all.
    EXPECT_TRUE(FeedByteByByte("\x1b[<0;0;5M").empty()) << "a cell 0 report is broken";
}

TEST(TerminalKeys, PasteBracketsAndRepliesAreNotKeys) {
    std::vector<InputType> types;
    for (const InputEvent& e : FeedByteByByte(
             "\x1b[200~hi\x1b[201~\x1b[?2026;2$y\x1b[?1u\x1bP1+r524742=382F\x1b\\\x1b[?62;22c"))
        types.push_back(e.type);
    // Pasted text comes as ordinary keys, here h and i, and only the marks around it tell it from
    // typing. The four replies each give one event, and none of their printable characters leaks
    // out as a key.
    EXPECT_EQ(types, (std::vector<InputType>{
                         InputType::PasteBegin, InputType::Key, InputType::Key, InputType::PasteEnd,
                         InputType::Reply, InputType::Reply, InputType::Reply, InputType::Reply}));
}

}  // namespace
