/*
 * Checks how the main menu turns keys and clicks into choices, and how it draws itself in the
 * 25-line and 50-line layouts. DecideMenuKey is tested alone with a table of bytes; the other
 * tests run in a Session, queue input and probes by time before Run, and read the screen and App
 * while it goes on. A Shape carries what differs between the layouts, so that one table of cases
 * can serve both. Two tests give Run a body of their own, to draw the menu's picture or to call
 * MainMenu50 directly.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/state/appstate.h"
#include "app/program.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/keys.h"
#include "platform/timer.h"
#include "screens/screens.h"
#include "tests/harness/session.h"
#include "ui/main_menu.h"
#include "ui/main_menu_keys.h"

namespace {

using harness::AttrAt;
using harness::CharAt;
using harness::Session;

// The function keys' scan codes 59 to 68 give entries 1 to 10 by taking off 58, with or without a
// 0 before them; so the characters with these codes, ; to D, choose as well: @ is 64, entry 6. Up
// and Down, 72 and 80, share their codes with H and P in the same way and wrap round between 1 and
// 13. ESC, h and m choose only without a 0 before them.
TEST(MenuKeys, OneByteDecisions) {
    using K = MenuKeyKind;
    struct Case {
        std::uint8_t key;
        // True when the byte before was a 0, the first half of an extended key.
        bool afterPrefix;
        int current;
        MenuKeyDecision expected;
    };
    const Case cases[] = {
        {27, false, 5, {K::Choose, 13}},
        {'h', false, 5, {K::Choose, 11}},
        {'m', false, 5, {K::Choose, 12}},
        {0, false, 5, {K::ReadScanCode, 0}},
        // After the 0 the same bytes are scan codes: Alt+F1 is 104, Alt+F6 109.
        {27, true, 5, {}},
        {104, true, 5, {}},
        {109, true, 5, {}},
        {0, true, 5, {}},
        {59, false, 5, {K::Choose, 1}},
        {68, false, 5, {K::Choose, 10}},
        {59, true, 5, {K::Choose, 1}},
        {68, true, 5, {K::Choose, 10}},
        {58, false, 5, {}},
        {69, false, 5, {}},
        {'@', false, 5, {K::Choose, 6}},
        {'A', false, 5, {K::Choose, 7}},
        {72, true, 5, {K::Move, 4}},
        {'H', false, 5, {K::Move, 4}},
        {72, true, 1, {K::Move, 13}},
        {80, true, 5, {K::Move, 6}},
        {'P', false, 13, {K::Move, 1}},
        {80, true, 12, {K::Move, 13}},
        {13, false, 7, {K::Choose, 7}},
        {13, true, 7, {K::Choose, 7}},
        {'M', false, 5, {}},
        {77, true, 5, {}},
        {'E', false, 5, {}},
        {84, true, 5, {}},
        {255, false, 5, {}},
    };
    for (const Case& c : cases) {
        const MenuKeyDecision d = DecideMenuKey(c.key, c.afterPrefix, c.current, kMenuEntries);
        EXPECT_EQ(d, c.expected) << "key " << int(c.key) << (c.afterPrefix ? " after 0" : "")
                                 << " on entry " << c.current << ": kind " << int(d.kind)
                                 << " entry " << d.entry;
    }
}

// What the tests know of each layout's screen.
struct Shape {
    const char* line5;
    // Entry n stands on row n + rowOffset: entry 1 on row 7 or 24, entry 13 on row 19 or 36.
    int rowOffset;
    std::uint8_t labelAttr, highlightAttr;
    int zoneLeft, zoneRight;
};
// The high four bits of an attribute are the background: 0x30 is black on cyan, 0x1B light cyan on
// blue.
constexpr Shape kShape25{"25", 6, 0x30, 0x1B, 26, 53};
constexpr Shape kShape50{"50", 23, 0x70, 0x1F, 28, 51};

// The entry whose label is in the highlight colours (read mid-label, clear of
// the markers), or 0 when none is.
int HighlightedEntry(const Shape& shape) {
    for (int entry = 1; entry <= kMenuEntries; ++entry)
        if (AttrAt(40, entry + shape.rowOffset) == shape.highlightAttr) return entry;
    return 0;
}

// One key: a character as typed, or an extended key by its scan code.
struct Input {
    // A scan other than 0 makes this an extended key, and ch is then not looked at.
    std::uint8_t ch = 0;
    std::uint8_t scan = 0;
    pc::Modifier mods = pc::Modifier::None;
};
Input Ch(char c) { return {static_cast<std::uint8_t>(c), 0}; }
Input Ext(std::uint8_t scan, pc::Modifier mods = pc::Modifier::None) { return {0, scan, mods}; }

// Keys 200 ms apart from 100 ms on; returns the time just after the last.
std::uint64_t Press(Session& s, const std::vector<Input>& keys) {
    std::uint64_t at = 100;
    for (const Input& k : keys) {
        // KeyForChar's result is dereferenced as it comes, so ch must be a character that has a
        // key.
        if (k.scan != 0)
            s.Extended(at, k.scan, k.mods);
        else
            s.Key(at, *pc::KeyForChar(k.ch));
        at += 200;
    }
    // Two keys go in at 100 and 300 and this gives 500, which leaves the last one 200 ms to take
    // effect before a probe; with no keys it is 100.
    return at;
}

struct Seen {
    int lastChoice = -1;
    int highlighted = -1;
};

// Looks while the program still runs, since the highlight is read from the screen as it stands at
// that moment. No case leaves the program, so the run must end at its time limit and not with an
// exit code.
Seen RunKeys(const Shape& shape, const std::vector<Input>& keys) {
    Session s;
    s.WriteConfig(shape.line5, "N");
    Seen seen;
    s.At(Press(s, keys), [&] {
        seen.lastChoice = App.LastMenuChoice;
        seen.highlighted = HighlightedEntry(shape);
    });
    EXPECT_EQ(s.Run(5000), pc::kStoppedByHost);
    return seen;
}

TEST(MainMenu, KeysInBothLayouts) {
    using namespace pc::scan;
    const Input down = Ext(Down), up = Ext(Up), esc = Ch('\x1b');
    // A cancelled exit first, so the menu is back on entry 13 with 13 as the
    // last choice, whatever the commands behind the entries do.
    auto back = [&](std::vector<Input> keys) {
        // The case's own keys move back two places, so the first of them comes at 500 ms instead
        // of 100.
        keys.insert(keys.begin(), {esc, Ch('n')});
        return keys;
    };
    struct Case {
        const char* what;
        std::vector<Input> keys;
        int lastChoice;
        int highlighted;  // 0: a command may have the screen
    };
    // A move changes the highlight and leaves LastMenuChoice alone: two Downs from the start give
    // choice 1 and highlight 3. A choice sets LastMenuChoice: after the cancelled exit, Up, Up and
    // Enter go from 13 over 12 to 11 and choose 11.
    const std::vector<Case> cases = {
        {"nothing yet", {}, 1, 1},
        {"ESC", {esc}, 13, 0},
        {"a cancelled exit reopens on 13", back({}), 13, 13},
        {"F1", back({Ext(F1)}), 1, 0},
        {"F5", back({Ext(F5)}), 5, 0},
        {"F10", back({Ext(F10)}), 10, 0},
        {"; is F1", back({Ch(';')}), 1, 0},
        {"? is F5", back({Ch('?')}), 5, 0},
        {"@ is F6", back({Ch('@')}), 6, 0},
        {"D is F10", back({Ch('D')}), 10, 0},
        {": and E choose nothing", back({Ch(':'), Ch('E')}), 13, 13},
        {"h", back({Ch('h')}), 11, 0},
        {"m", back({Ch('m')}), 12, 0},
        {"m, then ESC in the mouse dialog", {Ch('m'), esc}, 12, 12},
        {"Up", back({up}), 13, 12},
        {"Down wraps from 13 to 1", back({down}), 13, 1},
        {"Up wraps from 1 to 13", {up}, 1, 13},
        {"Down", {down, down}, 1, 3},
        {"capital H is Up", back({Ch('H')}), 13, 12},
        {"capital P is Down", back({Ch('P')}), 13, 1},
        {"capital M is the Right arrow's 77: nothing", back({Ch('M')}), 13, 13},
        {"Right, Left, Home: nothing", back({Ext(Right), Ext(Left), Ext(Home)}), 13, 13},
        {"Alt+F1 and Alt+F6 are 0,104 and 0,109, not h and m",
         back({Ext(F1, pc::Modifier::Alt), Ext(F6, pc::Modifier::Alt)}), 13, 13},
        {"Shift+F1 is 0,84: nothing", back({Ext(F1, pc::Modifier::Shift)}), 13, 13},
        {"Enter", back({up, up, Ch('\r')}), 11, 0},
    };
    for (const Shape& shape : {kShape25, kShape50}) {
        for (const Case& c : cases) {
            const Seen seen = RunKeys(shape, c.keys);
            EXPECT_EQ(seen.lastChoice, c.lastChoice) << shape.line5 << " lines: " << c.what;
            if (c.highlighted != 0) {
                EXPECT_EQ(seen.highlighted, c.highlighted) << shape.line5 << " lines: " << c.what;
            }
        }
    }
}

TEST(MainMenu, EscThenYesEndsTheRunInBothLayouts) {
    for (const Shape& shape : {kShape25, kShape50}) {
        Session s;
        s.WriteConfig(shape.line5, "N");
        s.Type(100, "\x1b");
        s.Type(300, "y");
        EXPECT_EQ(s.Run(5000), 0) << shape.line5;
        EXPECT_EQ(App.MenuChoice, 13);
    }
}

TEST(MainMenu, LabelsColoursAndModes) {
    for (const Shape& shape : {kShape25, kShape50}) {
        SCOPED_TRACE(shape.line5);
        Session s;
        s.WriteConfig(shape.line5, "N");
        // Puts the highlight on entry 2, so that entry 1 shows whether it got its plain colours
        // back.
        s.Extended(100, pc::scan::Down);
        s.At(200, [&] {
            const pc::ScreenView v = pc::CurrentScreen();
            EXPECT_EQ(v.mode, shape.rowOffset == 6 ? 3 : 259);
            for (int entry = 1; entry <= kMenuEntries; ++entry) {
                const int row = entry + shape.rowOffset;
                const std::string& label = App.MenuLabels[static_cast<std::size_t>(entry - 1)];
                const int length = static_cast<int>(label.size());
                // The markers reach five columns in, 28 to 32 on the left, so the highlighted
                // label is compared from column 33 on and ten columns shorter.
                if (entry == 2) {
                    // The 25-line markers come and go on the blanks at both ends.
                    EXPECT_EQ(harness::ScreenText(33, row, length - 10),
                              label.substr(5, label.size() - 10));
                    EXPECT_EQ(AttrAt(36, row), shape.highlightAttr);
                    continue;
                }
                EXPECT_EQ(harness::ScreenText(28, row, length), label) << entry;
                EXPECT_EQ(AttrAt(28, row), shape.labelAttr) << entry;
                EXPECT_EQ(AttrAt(27 + length, row), shape.labelAttr) << entry;
            }
            if (shape.rowOffset == 23) {
                EXPECT_TRUE(v.cursor.Hidden());
            }
        });
        s.Run(1000);
    }
}

TEST(MainMenu, TheFiftyLinePictureStandsTenRowsDown) {
    std::vector<std::string> picture;
    Session plain;
    plain.WriteConfig("50", "N");
    // Draws the same picture without the menu, at the top of the screen, and keeps its 13 rows.
    // This run must come before the second one, whose probe indexes picture.
    plain.Run(100, [&] {
        SetTextMode(259);
        SetBackground(0);
        ClearWindow();
        DrawScreen(MainMenuScreen50);
        picture.clear();
        for (int row = 1; row <= 13; ++row) picture.push_back(harness::ScreenRow(row));
        Halt(0);
    });
    Session s;
    s.WriteConfig("50", "N");
    s.At(100, [&] {
        // A blank cell may hold a space or a 0; the length 2 is given because the 0 would
        // otherwise end the string early.
        for (int row = 1; row <= 10; ++row)
            EXPECT_EQ(harness::ScreenRow(row).find_first_not_of(std::string(" \0", 2)),
                      std::string::npos)
                << row;
        // Row 11 is compared with picture[0] and row 23 with picture[12]; the labels start below,
        // on row 24.
        for (int row = 11; row <= 23; ++row)
            EXPECT_EQ(harness::ScreenRow(row), picture[row - 11]) << row;
    });
    s.Run(1000);
    ASSERT_EQ(picture.size(), 13u);
    EXPECT_NE(picture[1].find("VoXa"), std::string::npos) << "the picture has text near its top";
}

TEST(MainMenu, TheFiftyLineMenuHandsBackModeThree) {
    Session s;
    s.WriteConfig("50", "N");
    s.Extended(100, pc::scan::F4);
    std::uint16_t modeDuring{}, modeAfter{}, choice{};
    s.At(50, [&] { modeDuring = pc::CurrentScreen().mode; });
    s.Run(1000, [&] {
        StartUp();
        // Not the 4 that is expected afterwards, so the choice read back must come from the F4
        // key.
        App.MenuChoice = 13;
        MainMenu50();
        modeAfter = pc::CurrentScreen().mode;
        choice = App.MenuChoice;
        Halt(0);
    });
    EXPECT_EQ(modeDuring, 259);
    EXPECT_EQ(modeAfter, 3);
    EXPECT_EQ(choice, 4);
}

// The markers on the highlighted row: the phase and colour of the pair in
// view, or colour 1 (the background) when both have vanished.
struct Markers {
    int phase = -1;
    int colour = -1;
    // How many pairs are in view. If there were several, phase and colour would be those of the
    // innermost, which is looked at last.
    int visible = 0;
    bool operator==(const Markers&) const = default;
};

// Looks at the five places a pair can take, from columns 28 and 55 at phase 0 to 32 and 51 at
// phase 4. The right marker must mirror the left one in place and share its colours.
Markers MarkersOn(int row) {
    Markers m;
    for (int phase = 0; phase <= 4; ++phase) {
        const int left = 28 + phase, right = 55 - phase;
        if (CharAt(left, row) != 174) continue;
        // Colour 1 on the background 1 cannot be seen: the marker is still in its cell but counts
        // as vanished.
        if ((AttrAt(left, row) & 0x0F) == 1) continue;
        m.phase = phase;
        m.colour = AttrAt(left, row) & 0x0F;
        m.visible += 1;
        EXPECT_EQ(CharAt(right, row), 175) << phase;
        EXPECT_EQ(AttrAt(right, row), AttrAt(left, row)) << phase;
        EXPECT_EQ(AttrAt(left, row) >> 4, 1) << "on blue";
    }
    if (m.visible == 0) m.colour = 1;
    return m;
}

TEST(MainMenu, MarkersFlashThroughTheirPhasesAndColours) {
    struct Case {
        // The pairs of a step take the colours 0, 8, 4, 12, 4, 8 and then the background's 1,
        // seven times 10 ms. The phases checked fit a cycle of ten steps: 0 1 2 3 4 4 3 2 1 0. So
        // 1165 ms is 45 ms into step 16, which starts at 1120: the seventh step of its cycle,
        // phase 3, and pair 4, colour 4. Each probe comes 5 ms into a pair, clear of the changes.
        std::uint64_t atMs;
        int row;
        int phase, colour;  // phase -1: both vanished
    };
    // Step k starts at 70k ms; pair j of it shows from 10j ms for 10 ms. Down
    // comes at 20000 ms, inside step 285 (phase 4): that step runs to its end
    // at 20020 ms, then the markers start again at phase 0 on the next row.
    const Case cases[] = {
        {5, 7, 0, 0},       {15, 7, 0, 8},     {25, 7, 0, 4},      {35, 7, 0, 12},
        {45, 7, 0, 4},      {55, 7, 0, 8},     {65, 7, -1, 1},     {75, 7, 1, 0},
        {145, 7, 2, 0},     {285, 7, 4, 0},    {315, 7, 4, 12},    {355, 7, 4, 0},
        {425, 7, 3, 0},     {635, 7, 0, 0},    {705, 7, 0, 0},     {775, 7, 1, 0},
        {1015, 7, 4, 12},   {1085, 7, 4, 12},  {1165, 7, 3, 4},    {20'005, 7, 4, 8},
        {20'015, 7, -1, 1}, {20'025, 8, 0, 0}, {20'085, 8, -1, 1}, {20'095, 8, 1, 0},
    };
    Session s;
    s.WriteConfig("25", "N");
    s.Extended(20'000, pc::scan::Down);
    for (const Case& c : cases) {
        s.At(c.atMs, [c] {
            const Markers m = MarkersOn(c.row);
            EXPECT_EQ(m.colour, c.colour) << "at " << c.atMs << " ms";
            EXPECT_EQ(m.phase, c.phase) << "at " << c.atMs << " ms";
            EXPECT_EQ(m.visible, c.phase < 0 ? 0 : 1) << "at " << c.atMs << " ms";
            EXPECT_EQ(AttrAt(40, c.row), 0x1B) << "the label keeps its highlight";
        });
    }
    s.Run(21'000);
}

// Character and attribute by turns: column 28 + i is at bytes 2i and 2i + 1, 56 bytes in all.
std::string CellsOf(int row) {
    std::string cells;
    for (int column = 28; column <= 55; ++column) {
        cells.push_back(static_cast<char>(CharAt(column, row)));
        cells.push_back(static_cast<char>(AttrAt(column, row)));
    }
    return cells;
}

TEST(MainMenu, MarkersStopWhileTheSaverHasTheScreen) {
    // 5460 idle ticks: the saver takes the screen at tick 5462 and first
    // blanks it at tick 5500, so in between the menu's row must stand still.
    const std::uint64_t takenMs = pc::TickDueUs(5462) / 1000 + 1;
    const std::uint64_t blankedMs = pc::TickDueUs(5500) / 1000;
    const std::uint64_t keyMs = blankedMs + 1000;
    Session s;
    s.WriteConfig("25", "N");
    std::vector<std::string> frozen;
    std::vector<int> active;
    // Two looks before the saver has the screen, three soon after it took it, and one in the last
    // moment before it blanks.
    for (const std::uint64_t at :
         {takenMs - 30, takenMs - 15, takenMs, takenMs + 15, takenMs + 35, blankedMs - 1}) {
        s.At(at, [&] {
            frozen.push_back(CellsOf(7));
            active.push_back(App.SaverActive);
        });
    }
    // M neither chooses nor moves anything in the menu, so the highlight stays on row 7, where the
    // probes look.
    s.Type(keyMs, "M");
    std::vector<Markers> after;
    for (const std::uint64_t at : {keyMs + 5, keyMs + 15, keyMs + 25}) {
        s.At(at, [&] {
            after.push_back(MarkersOn(7));
            active.push_back(App.SaverActive);
        });
    }
    EXPECT_EQ(s.Run(keyMs + 100), pc::kStoppedByHost);
    ASSERT_EQ(frozen.size(), 6u);
    EXPECT_NE(frozen[0], frozen[1]) << "animating before the saver";
    EXPECT_EQ(frozen[2], frozen[3]);
    EXPECT_EQ(frozen[2], frozen[4]);
    EXPECT_EQ(frozen[2], frozen[5]);
    EXPECT_EQ(active, (std::vector<int>{0, 0, 1, 1, 1, 1, 0, 0, 0}));
    // The key gives the screen back and reaches the menu, which starts over.
    EXPECT_EQ(after, (std::vector<Markers>{{0, 0, 1}, {0, 8, 1}, {0, 4, 1}}));
}

constexpr std::uint8_t kLeft = 1, kRight = 2, kMiddle = 4;

TEST(MainMenu, ClicksInTheZoneAndJustOutside) {
    struct Case {
        int column, row;
        std::uint8_t buttons;
        int entry;  // 0: nothing happens
    };
    struct LayoutCases {
        Shape shape;
        std::vector<Case> cases;
    };
    // Inside the zone the entry is row - rowOffset: row 16 in 25 lines and row 33 in 50 lines both
    // give 10, and each of the three buttons picks. The zone is columns 26 to 53 and rows 7 to 19,
    // or columns 28 to 51 and rows 24 to 36; most clicks without effect fall just past one of its
    // edges.
    const LayoutCases layouts[] = {
        {kShape25,
         {{26, 7, kLeft, 1},
          {53, 16, kRight, 10},
          {40, 17, kMiddle, 11},
          {30, 9, kLeft, 3},
          {25, 7, kLeft, 0},
          {54, 10, kLeft, 0},
          {55, 10, kRight, 0},
          {40, 6, kLeft, 0},
          {40, 20, kMiddle, 0},
          {1, 1, kLeft, 0}}},
        {kShape50,
         {{28, 24, kLeft, 1},
          {51, 33, kRight, 10},
          {40, 34, kMiddle, 11},
          {30, 26, kLeft, 3},
          {27, 24, kLeft, 0},
          {52, 30, kLeft, 0},
          {53, 30, kRight, 0},
          {40, 23, kLeft, 0},
          {40, 37, kMiddle, 0},
          {40, 9, kLeft, 0}}},
    };
    for (const LayoutCases& layout : layouts) {
        for (const Case& c : layout.cases) {
            SCOPED_TRACE(std::string(layout.shape.line5) + " lines, click at " +
                         std::to_string(c.column) + "," + std::to_string(c.row));
            Session s;
            s.WriteConfig(layout.shape.line5, "N");
            s.Type(100, "m");  // the Mouse On/Off dialog, then On
            s.Type(300, "1");
            s.Click(1500, c.column, c.row, c.buttons);
            Seen seen;
            s.At(2000, [&] {
                seen.lastChoice = App.LastMenuChoice;
                seen.highlighted = HighlightedEntry(layout.shape);
            });
            EXPECT_EQ(s.Run(3000), pc::kStoppedByHost);
            EXPECT_EQ(App.MouseEnabled, 1);
            // Opening the mouse dialog with m left 12 as the last choice and the highlight, so a
            // click without effect still finds 12 in both.
            if (c.entry == 0) {
                EXPECT_EQ(seen.lastChoice, 12);
                EXPECT_EQ(seen.highlighted, 12) << "the menu keeps waiting";
            } else {
                EXPECT_EQ(seen.lastChoice, c.entry);
            }
        }
    }
}

// Row 9 would be entry 3 if the click counted. At 115 ms, 45 ms into step 1, the markers must
// stand at phase 1 in colour 4, just as without a click.
TEST(MainMenu, WithTheMouseOffClicksDoNothingAndTheMarkersRun) {
    Session s;
    s.WriteConfig("25", "N");
    s.Click(100, 40, 9, kLeft);
    Markers during;
    s.At(115, [&] { during = MarkersOn(7); });
    EXPECT_EQ(s.Run(1000), pc::kStoppedByHost);
    EXPECT_EQ(App.LastMenuChoice, 1);
    EXPECT_EQ(during, (Markers{1, 4, 1}));
}

// The m leaves entry 12 highlighted, on row 12 + 6 = 18. The looks are 15 ms apart and a pair
// vanishes for only 10 ms of its 70, so running markers could not slip past all four.
TEST(MainMenu, WithTheMouseOnTheMarkersStayAway) {
    Session s;
    s.WriteConfig("25", "N");
    s.Type(100, "m");
    s.Type(300, "1");
    std::vector<std::string> rows;
    for (const std::uint64_t at : {1000, 1015, 1030, 1045})
        s.At(at, [&] { rows.push_back(CellsOf(18)); });
    EXPECT_EQ(s.Run(1100), pc::kStoppedByHost);
    ASSERT_EQ(rows.size(), 4u);
    const std::string label = App.MenuLabels[11];
    for (const std::string& row : rows) {
        for (std::size_t i = 0; i < label.size(); ++i) {
            EXPECT_EQ(row[2 * i], label[i]) << i;
            EXPECT_EQ(static_cast<std::uint8_t>(row[2 * i + 1]), 0x1B) << i;
        }
    }
}

}  // namespace
