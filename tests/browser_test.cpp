/*
 * Checks the file browser at two levels. Two tables first call the paging arithmetic directly with
 * list sizes, rows per page and spots. The other tests run BrowseFiles inside a scripted session:
 * a test schedules its keys, clicks and looks at the screen by time, and only then calls Browse,
 * which writes the configuration, builds a numbered list, runs the session and hands back the
 * selection, the quit flag, the screen mode and the pointer's state. Because the names carry their
 * own index, the text found in the highlight colours tells which entry the browser stands on.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/state/appstate.h"
#include "app/program.h"
#include "files/browser.h"
#include "files/browser_page.h"
#include "files/file_list.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "services/mouse_support.h"
#include "tests/harness/scaffolds.h"
#include "tests/harness/session.h"

namespace {

using harness::AttrAt;
using harness::ScreenText;
using harness::Session;
using M = BrowserMove;

// A spot is a page and a position on it, both from 1, and positions run down one column before
// going on to the next. With five columns, 20 rows give 100 positions to a page and 40 rows give
// 200. Steps of one name or one column answer 0 when they have nowhere to go, while steps of ten
// stop at the page's first or last name instead: back 10 from position 7 gives 1.
TEST(BrowserPages, ArithmeticTable) {
    struct Case {
        const char* name;
        int count, rows;
        BrowserSpot spot;
        M move;
        int expected;  // position, or 0: not allowed
    };
    // On a short last page the list's end bounds the move: of 1995 names page 20 holds 95, so
    // forward 10 from 90 stops at 95, and of 105 names page 2 holds 5, so right from its position
    // 1 would reach 21 and is refused. The end of a full page is a bound too: forward 10 from 98
    // stops at 100 although names 101 to 105 follow.
    const Case cases[] = {
        {"one name: up", 1, 20, {1, 1}, M::Up, 0},
        {"one name: down", 1, 20, {1, 1}, M::Down, 0},
        {"one name: left", 1, 20, {1, 1}, M::Left, 0},
        {"one name: right", 1, 20, {1, 1}, M::Right, 0},
        {"one name: back 10", 1, 20, {1, 1}, M::Back10, 1},
        {"one name: forward 10", 1, 20, {1, 1}, M::Forward10, 1},
        {"100: end is row 20 of column 5", 100, 20, {1, 1}, M::LastOnPage, 100},
        {"120, page 2: end is name 120", 120, 20, {2, 7}, M::LastOnPage, 20},
        {"105: forward 10 from 98 stops at 100", 105, 20, {1, 98}, M::Forward10, 100},
        {"forward 10 from row 20 of column 1", 2000, 20, {1, 20}, M::Forward10, 30},
        {"back 10 from row 10 of column 2", 2000, 20, {1, 30}, M::Back10, 20},
        {"back 10 near the top", 2000, 20, {3, 7}, M::Back10, 1},
        {"forward 10 at the list's end", 2000, 20, {20, 95}, M::Forward10, 100},
        {"forward 10 short of a short last page", 1995, 20, {20, 90}, M::Forward10, 95},
        {"down stops at a full page's end", 105, 20, {1, 100}, M::Down, 0},
        {"down stops at the last name", 105, 20, {2, 5}, M::Down, 0},
        {"down wraps to the next column", 105, 20, {1, 20}, M::Down, 21},
        {"up wraps to the column on the left", 105, 20, {1, 21}, M::Up, 20},
        {"up at the first position", 105, 20, {2, 1}, M::Up, 0},
        {"left in column 1", 105, 20, {1, 5}, M::Left, 0},
        {"left", 105, 20, {1, 25}, M::Left, 5},
        {"right", 105, 20, {1, 5}, M::Right, 25},
        {"right from column 5", 105, 20, {1, 90}, M::Right, 0},
        {"right past the list's end", 105, 20, {2, 1}, M::Right, 0},
        {"home", 105, 20, {2, 4}, M::FirstOnPage, 1},
        {"50 lines: forward 10 from row 40", 2000, 40, {1, 40}, M::Forward10, 50},
        {"50 lines: end of a short page", 250, 40, {2, 1}, M::LastOnPage, 50},
        {"50 lines: right", 250, 40, {1, 1}, M::Right, 41},
        {"50 lines: down wraps at row 40", 250, 40, {1, 40}, M::Down, 41},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MovedPosition(c.move, c.spot, c.count, c.rows), c.expected) << c.name;
    }
}

// Follows an index in the list to its page and position, then to its row and column, and back
// again. Name 150 of 2000 with 20 rows is on page 149 / 100 + 1 = 2 at position 149 % 100 + 1 =
// 50, which is row 49 % 20 + 1 = 10 of column 49 / 20 + 1 = 3.
TEST(BrowserPages, PagesEntryAndTurning) {
    struct Case {
        int count, rows, selection;
        int pages;
        BrowserSpot entry;
        GridPlace place;
        BrowserSpot next, previous;
    };
    // A turn lands on the first name of the neighbouring page, and where there is no such page the
    // spot stays as it was: from {1, 98} of 105 names, forward gives {2, 1} and back gives {1, 98}
    // again.
    const Case cases[] = {
        {1, 20, 1, 1, {1, 1}, {1, 1}, {1, 1}, {1, 1}},
        {100, 20, 100, 1, {1, 100}, {20, 5}, {1, 100}, {1, 100}},
        {105, 20, 98, 2, {1, 98}, {18, 5}, {2, 1}, {1, 98}},
        {120, 20, 120, 2, {2, 20}, {20, 1}, {2, 20}, {1, 1}},
        {2000, 20, 150, 20, {2, 50}, {10, 3}, {3, 1}, {1, 1}},
        // A multiple of the page size starts on that very name.
        {2000, 20, 200, 20, {2, 100}, {20, 5}, {3, 1}, {1, 1}},
        {2000, 20, 2000, 20, {20, 100}, {20, 5}, {20, 100}, {19, 1}},
        {2000, 40, 1999, 10, {10, 199}, {39, 5}, {10, 199}, {9, 1}},
        // Out of the list: the nearest end.
        {105, 20, 0, 2, {1, 1}, {1, 1}, {2, 1}, {1, 1}},
        {105, 20, 106, 2, {2, 5}, {5, 1}, {2, 5}, {1, 1}},
    };
    for (const Case& c : cases) {
        const std::string at = std::to_string(c.count) + " names, " + std::to_string(c.rows) +
                               " rows, entering at " + std::to_string(c.selection);
        EXPECT_EQ(PageCount(c.count, c.rows), c.pages) << at;
        const BrowserSpot entry = SpotOf(c.selection, c.count, c.rows);
        EXPECT_EQ(entry, c.entry) << at;
        EXPECT_EQ(PlaceOf(entry.Position, c.rows), c.place) << at;
        EXPECT_EQ(PositionOf(c.place, c.rows), entry.Position) << at;
        EXPECT_EQ(TurnedPage(entry, 1, c.count, c.rows), c.next) << at;
        EXPECT_EQ(TurnedPage(entry, -1, c.count, c.rows), c.previous) << at;
    }
    // PlaceAt takes a screen cell, column first. The grid begins at column 3 of row 2 and a grid
    // column is 15 cells wide, so 3 to 17 belong to the first and 18 opens the second; 77 is the
    // last cell of the fifth.
    EXPECT_EQ(PlaceAt(3, 2), (GridPlace{1, 1}));
    EXPECT_EQ(PlaceAt(17, 2), (GridPlace{1, 1}));
    EXPECT_EQ(PlaceAt(18, 2), (GridPlace{1, 2}));
    EXPECT_EQ(PlaceAt(77, 41), (GridPlace{40, 5}));
}

// ---- scripted sessions ----

struct Run {
    // The tests set these fields with designated initialisers, which must name them in this order;
    // those left out keep the defaults here.
    int count = 105;
    int selection = 50;
    const BrowserLayout* layout = &kBrowserLayout25;
    bool mouse = false;
};

// Filled in the order of these fields once BrowseFiles has returned. Should the run stop before
// that, the defaults remain, and a selection of 0 satisfies no test.
struct Outcome {
    int selection = 0;
    bool quit = false;
    std::uint16_t mode = 0;
    bool pointerVisible = false;
};

// Names that say their own index: N1.ANS, N2.ANS ...
std::vector<std::uint8_t> NumberedList(int count) {
    // Slots have a fixed size, each with a length byte followed by the characters. Entry k is in
    // slot k - 1, so N12.ANS begins at 11 * kFileListSlotBytes with the length 7. Slots past count
    // stay zero, and count has to fit in kFileListBytes.
    std::vector<std::uint8_t> list(kFileListBytes);
    for (int k = 1; k <= count; ++k) {
        const std::string name = 'N' + std::to_string(k) + ".ANS";
        std::uint8_t* slot = list.data() + kFileListSlotBytes * (k - 1);
        slot[0] = static_cast<std::uint8_t>(name.size());
        for (std::size_t i = 0; i < name.size(); ++i)
            slot[1 + i] = static_cast<std::uint8_t>(name[i]);
    }
    return list;
}

// Runs the session, so a test's keys, clicks and looks have to be scheduled on s beforehand. The
// lambda copies the browser's results to out before Halt ends the program; the last check compares
// the run's exit code with the 0 given to Halt.
Outcome Browse(Session& s, const Run& run, std::uint64_t stopMs = 20'000) {
    // The line count in the configuration is kept in step with the layout passed to the browser.
    s.WriteConfig(run.layout == &kBrowserLayout50 ? "50" : "25", "N");
    std::vector<std::uint8_t> list = NumberedList(run.count);
    Outcome out;
    const auto browse = [&] {
        // BrowseFiles changes both variables: the selection is the entry to start on when it goes
        // in and the choice when it comes back.
        std::int16_t selection = static_cast<std::int16_t>(run.selection);
        bool quit = false;
        BrowseFiles(selection, list.data(), static_cast<std::int16_t>(run.count), quit,
                    *run.layout);
        out = {selection, quit, pc::CurrentScreen().mode, pc::CurrentMousePointer().visible};
        Halt(0);
    };
    EXPECT_EQ(harness::RunAfterStartUp(s, stopMs, run.mouse, browse), 0);
    return out;
}

// The text in the highlight colours on the grid, or empty.
std::string Highlighted(int gridRows) {
    // The grid begins on row 2, so 20 rows are screen rows 2 to 21. Each cell in attribute 0x0B is
    // joined on, row by row; two names highlighted at once would come out as one longer string and
    // fail the comparison.
    std::string text;
    for (int row = 2; row <= gridRows + 1; ++row)
        for (int column = 1; column <= 80; ++column)
            if (AttrAt(column, row) == 0x0B) text += ScreenText(column, row, 1);
    return text;
}

// A key as the browser's test gives it: an extended key's scan code, or a character.
struct Stroke {
    bool extended;
    std::uint8_t code;
};
// E and C keep the key tables short: E takes a scan code, C a character.
Stroke E(std::uint8_t scan) { return {true, scan}; }
Stroke C(char ch) { return {false, static_cast<std::uint8_t>(ch)}; }

void Strokes(Session& s, const std::vector<Stroke>& strokes) {
    // The first stroke is at 200 ms and the others follow 200 ms apart, so a test can look at the
    // opening screen at 100 and at the effect of one stroke before the next.
    std::uint64_t t = 200;
    for (const Stroke& k : strokes) {
        if (k.extended) {
            s.Extended(t, k.code);
        } else {
            // The character must be one that KeyForChar has a key for, as its answer is
            // dereferenced.
            s.Key(t, *pc::KeyForChar(k.code));
        }
        t += 200;
    }
}

TEST(Browser, EveryKeyOfTheTable) {
    namespace sc = pc::scan;
    const Stroke enter = C('\r');
    struct Case {
        const char* name;
        int count, selection;
        std::vector<Stroke> keys;
        int expected;
    };
    // Two rows start beyond the list: 157 and 150 of 105 names both open on page 2, so Home gives
    // 101 and minus goes back to 1.
    const std::vector<Case> cases = {
        {"enter", 105, 50, {enter}, 50},
        {"up", 105, 21, {E(sc::Up), enter}, 20},
        {"down", 105, 20, {E(sc::Down), enter}, 21},
        {"down at a full page's end", 105, 100, {E(sc::Down), enter}, 100},
        {"left", 105, 25, {E(sc::Left), enter}, 5},
        {"right", 105, 5, {E(sc::Right), enter}, 25},
        {"right past the end", 105, 101, {E(sc::Right), enter}, 101},
        {"home", 105, 157, {E(sc::Home), enter}, 101},
        {"end of a short page", 120, 101, {E(sc::End), enter}, 120},
        {"pgup", 105, 30, {E(sc::PgUp), enter}, 20},
        {"pgdn stops at the page's end", 105, 98, {E(sc::PgDn), enter}, 100},
        {"plus", 105, 5, {C('+'), enter}, 101},
        {"plus on the last page", 100, 7, {C('+'), enter}, 7},
        {"minus", 105, 150, {C('-'), enter}, 1},
        {"minus on the first page", 105, 7, {C('-'), enter}, 7},
        {"H is up", 105, 21, {C('H'), enter}, 20},
        {"P is down", 105, 20, {C('P'), enter}, 21},
        {"K is left", 105, 25, {C('K'), enter}, 5},
        {"M is right", 105, 5, {C('M'), enter}, 25},
        {"G is home", 105, 57, {C('G'), enter}, 1},
        {"O is end", 105, 57, {C('O'), enter}, 100},
        {"I is pgup", 105, 57, {C('I'), enter}, 47},
        {"Q is pgdn", 105, 57, {C('Q'), enter}, 67},
        {"other keys do nothing", 105, 57, {C('x'), C('h'), E(sc::F1), enter}, 57},
        {"one name: no move goes anywhere",
         1,
         1,
         {E(sc::Up), E(sc::Down), E(sc::Left), E(sc::Right), E(sc::PgUp), E(sc::PgDn), enter},
         1},
    };
    for (const Case& c : cases) {
        Session s;
        Strokes(s, c.keys);
        const Outcome out = Browse(s, {.count = c.count, .selection = c.selection});
        EXPECT_EQ(out.selection, c.expected) << c.name;
        EXPECT_FALSE(out.quit) << c.name;
        EXPECT_EQ(out.mode, 3) << c.name;
    }
}

// Leaving without a choice shows in two ways: quit is set, and the selection becomes one past the
// list, 106 for 105 names, not the 42 it started on.
TEST(Browser, EscapeQuits) {
    Session s;
    Strokes(s, {C('\x1b')});
    const Outcome out = Browse(s, {.count = 105, .selection = 42});
    EXPECT_EQ(out.selection, 106);
    EXPECT_TRUE(out.quit);
}

// Entry 150 of 200 is position 50 of page 2: row 10 of the third column, which on the screen is
// column 3 + 2 * 15 = 33 and row 10 + 1 = 11. That cell's attribute is read before and after the
// Down key.
TEST(Browser, PageColoursAndIndicator) {
    Session s;
    std::string highlight, indicator, first, last;
    std::vector<std::uint8_t> attrs;
    s.At(100, [&] {
        // N101.ANS takes columns 3 to 10 of row 2, so column 11 is the first cell after it.
        // N105.ANS stands four rows lower, on row 6.
        highlight = Highlighted(20);
        indicator = ScreenText(74, 24, 5);
        first = ScreenText(3, 2, 6);
        last = ScreenText(3, 6, 6);
        attrs = {AttrAt(3, 2),   AttrAt(10, 2),  AttrAt(11, 2),
                 AttrAt(74, 24), AttrAt(78, 24), AttrAt(33, 11)};
    });
    // Down moves the highlight and gives the old name its colours back.
    std::string moved;
    std::uint8_t oldAttr{};
    Strokes(s, {E(pc::scan::Down)});
    s.At(500, [&] {
        moved = Highlighted(20);
        oldAttr = AttrAt(33, 11);
    });
    s.Key(600, *pc::KeyForChar('\r'));
    EXPECT_EQ(Browse(s, {.count = 200, .selection = 150}).selection, 151);
    EXPECT_EQ(highlight, "N150.ANS");
    EXPECT_EQ(indicator, " 2/ 2");
    EXPECT_EQ(first, "N101.A");
    EXPECT_EQ(last, "N105.A");
    // Names in dark grey on light grey with nothing after them, the highlight
    // light cyan on black, the page figures light green on green.
    EXPECT_EQ(attrs, (std::vector<std::uint8_t>{0x78, 0x78, 0x00, 0x2A, 0x2A, 0x0B}));
    EXPECT_EQ(moved, "N151.ANS");
    EXPECT_EQ(oldAttr, 0x78);
}

// Zones are clicked at their edges and beside them, starting from entry 50. A click outside leaves
// the selection alone, so the Enter at 600 returns 50; a zone that returns by itself, such as
// escape, has ended the run by then. On the grid the cell decides: column 18 of row 2 is the first
// row of the second grid column, position 21.
TEST(Browser, ClicksInAndJustOutsideTheZones) {
    struct Case {
        const char* name;
        int column, row;
        int expected;  // with Enter after the click
        // Rows that leave this out expect a choice; only the clicks on escape set it.
        bool quit = false;
    };
    const Case cases[] = {
        {"up", 9, 24, 49},
        {"left of up", 8, 24, 50},
        {"between up and down", 10, 24, 50},
        {"down", 11, 24, 51},
        {"right, left half", 13, 24, 70},
        {"right, right half", 14, 24, 70},
        {"before right", 12, 24, 50},
        {"left", 16, 24, 30},
        {"left, right half", 17, 24, 30},
        {"between right and left", 15, 24, 50},
        {"home", 19, 24, 1},
        {"home's end", 22, 24, 1},
        {"before home", 18, 24, 50},
        {"after home", 23, 24, 50},
        {"end", 24, 24, 100},
        {"end's end", 26, 24, 100},
        {"after end", 27, 24, 50},
        {"pgup", 28, 24, 40},
        {"pgup's end", 31, 24, 40},
        {"after pgup", 32, 24, 50},
        {"pgdn", 33, 24, 60},
        {"pgdn's end", 36, 24, 60},
        {"after pgdn", 37, 24, 50},
        {"plus", 5, 24, 101},
        {"before plus", 4, 24, 50},
        {"after plus", 6, 24, 50},
        {"minus from page 1", 7, 24, 50},
        {"escape", 48, 24, 106, true},
        {"escape's end", 50, 24, 106, true},
        {"before escape", 47, 24, 50},
        {"after escape", 51, 24, 50},
        {"enter", 59, 24, 50},
        {"enter's end", 63, 24, 50},
        {"pick a name's first column", 3, 2, 1},
        {"pick a name's fifteenth column", 17, 2, 1},
        {"pick column 2", 18, 2, 21},
        {"pick column 5, last row", 77, 21, 100},
        {"right of the grid", 78, 21, 50},
        {"left of the grid", 2, 2, 50},
        {"below the grid", 3, 22, 50},
        {"above the grid", 3, 1, 50},
    };
    for (const Case& c : cases) {
        Session s;
        s.Click(200, c.column, c.row, 1, 49);
        s.Key(600, *pc::KeyForChar('\r'));
        const Outcome out = Browse(s, {.count = 105, .selection = 50, .mouse = true});
        EXPECT_EQ(out.selection, c.expected) << c.name;
        EXPECT_EQ(out.quit, c.quit) << c.name;
        EXPECT_FALSE(out.pointerVisible) << c.name << ": the browser hides the pointer it showed";
    }
}

// No Enter is sent, so the click has to end the browser by itself before the run stops at 2000 ms.
// With a key to follow, the enter zone's result could not be told from the key's.
TEST(Browser, ClickedChoicesReturnAtOnce) {
    struct Case {
        const char* name;
        int selection, column, row;
        int expected;
    };
    // Screen cell 33, 5 is row 4 of the third grid column, position 2 * 20 + 4 = 44, and on page 2
    // that is entry 144.
    const Case cases[] = {
        {"enter's zone", 50, 61, 24, 50},
        {"a name on page 2", 150, 33, 5, 144},
        {"minus, then a pick", 150, 7, 24, 0},
    };
    for (const Case& c : cases) {
        Session s;
        s.Click(200, c.column, c.row, 1, 49);
        // An expected 0 marks the row that needs a second click, since minus only turns to page 1.
        // Cell 48, 3 is then row 2 of the fourth column, position 3 * 20 + 2 = 62; without the
        // turn it would be 162.
        if (c.expected == 0) s.Click(600, 48, 3, 1, 49);
        const Outcome out =
            Browse(s, {.count = 200, .selection = c.selection, .mouse = true}, 2000);
        EXPECT_EQ(out.selection, c.expected == 0 ? 62 : c.expected) << c.name;
    }
}

// Page 2 of 105 names holds only five, so position 21 of it lies past the list. Both screen and
// result are checked: the highlight must still be on 103 after the click, and Enter must return
// it.
TEST(Browser, APickOnAnEmptyCellIsIgnored) {
    Session s;
    std::string highlight;
    s.Click(200, 18, 2, 1, 49);  // name 121 of a list of 105
    s.At(500, [&] { highlight = Highlighted(20); });
    s.Key(600, *pc::KeyForChar('\r'));
    EXPECT_EQ(Browse(s, {.count = 105, .selection = 103, .mouse = true}).selection, 103);
    EXPECT_EQ(highlight, "N103.ANS");
}

// Buttons come as a bit mask: 1 is the left, 2 the right and 4 the middle.
TEST(Browser, RightAndMiddleButtonsClickLikeTheLeft) {
    for (const std::uint8_t buttons : {std::uint8_t{2}, std::uint8_t{4}}) {
        Session s;
        s.Click(200, 9, 24, buttons, 49);
        s.Key(600, *pc::KeyForChar('\r'));
        EXPECT_EQ(Browse(s, {.count = 105, .selection = 50, .mouse = true}).selection, 49)
            << int(buttons);
    }
}

// The click on home is the telling one: had it counted, the result would be 1 and not 50.
TEST(Browser, WithTheMouseOffButtonsDoNothing) {
    Session s;
    s.Click(200, 19, 24, 1, 49);  // home
    s.Click(300, 61, 24, 1, 49);  // enter
    s.Key(600, *pc::KeyForChar('\r'));
    EXPECT_EQ(Browse(s, {.count = 105, .selection = 50, .mouse = false}).selection, 50);
}

// Pressed at 300 and repeating every 125 ms, the button steps at 425, 550, 675 and 800, and the
// first five looks come 60 ms after the press or a step. The first still shows 96, so the press
// alone does not move at once. Four steps reach 100, the end of the full page, where further
// repeats change nothing although the list goes on to 105.
TEST(Browser, AHeldButtonRepeatsEvery125Ms) {
    Session s;
    std::vector<std::string> seen;
    // Mouse positions count from 0 in units of eight to a text cell, so column 11 of row 24 is 80,
    // 184.
    s.MouseMove(200, 8 * (11 - 1), 8 * (24 - 1));  // the down arrow
    s.MouseButtons(300, 1);
    for (const std::uint64_t t : {360, 485, 610, 735, 860, 1500})
        s.At(t, [&] { seen.push_back(Highlighted(20)); });
    s.MouseButtons(2000, 0);
    s.Key(2100, *pc::KeyForChar('\r'));
    EXPECT_EQ(Browse(s, {.count = 105, .selection = 96, .mouse = true}).selection, 100);
    EXPECT_EQ(seen, (std::vector<std::string>{"N96.ANS", "N97.ANS", "N98.ANS", "N99.ANS",
                                              "N100.ANS", "N100.ANS"}));
}

// PgDn takes the selection from 50 to 60. The click must not run that key's move again, or Enter
// would return 70.
TEST(Browser, AClickAfterAKeyDoesOnlyWhatItsZoneSays) {
    Session s;
    pc::MousePointer pointer{};
    s.At(100, [&] { pointer = pc::CurrentMousePointer(); });
    s.Extended(200, pc::scan::PgDn);
    s.Click(500, 40, 23, 1, 49);  // outside every zone
    s.Key(900, *pc::KeyForChar('\r'));
    EXPECT_EQ(Browse(s, {.count = 105, .selection = 50, .mouse = true}).selection, 60);
    EXPECT_TRUE(pointer.visible);
    EXPECT_EQ(pointer.x, 1) << "the pointer starts in the top-left cell";
    EXPECT_EQ(pointer.y, 1);
}

// Forty rows give 200 entries to a page, so 300 names fill one page and half of the next, and left
// and right step by 40: from 50 to 10 and to 90.
TEST(Browser, FiftyLineLayout) {
    namespace sc = pc::scan;
    struct Case {
        const char* name;
        int count, selection;
        std::vector<Stroke> keys;
        int clickColumn, clickRow;  // 0: none
        int expected;
        bool quit;
        std::uint16_t modeAfter;
    };
    const Stroke enter = C('\r');
    const std::vector<Case> cases = {
        {"enter switches to mode 3", 300, 250, {enter}, 0, 0, 250, false, 3},
        {"escape stays in 259", 300, 250, {C('\x1b')}, 0, 0, 301, true, 259},
        {"down wraps at row 40", 300, 40, {E(sc::Down), enter}, 0, 0, 41, false, 3},
        {"end of a short page", 300, 201, {E(sc::End), enter}, 0, 0, 300, false, 3},
        {"plus", 300, 5, {C('+'), enter}, 0, 0, 201, false, 3},
        {"click up", 300, 50, {enter}, 3, 44, 49, false, 3},
        {"click beside up", 300, 50, {enter}, 6, 44, 50, false, 3},
        {"click down", 300, 50, {enter}, 5, 45, 51, false, 3},
        {"click right", 300, 50, {enter}, 3, 46, 90, false, 3},
        {"click left", 300, 50, {enter}, 3, 47, 10, false, 3},
        {"click pgup", 300, 50, {enter}, 8, 48, 40, false, 3},
        {"click beside pgup", 300, 50, {enter}, 9, 48, 50, false, 3},
        {"click pgdn", 300, 50, {enter}, 3, 49, 60, false, 3},
        {"click home", 300, 50, {enter}, 28, 44, 1, false, 3},
        {"click end", 300, 50, {enter}, 23, 45, 200, false, 3},
        {"click beside end", 300, 50, {enter}, 28, 45, 50, false, 3},
        {"click plus", 300, 50, {enter}, 25, 46, 201, false, 3},
        {"click minus", 300, 250, {enter}, 23, 47, 1, false, 3},
        {"click escape", 300, 50, {}, 27, 48, 301, true, 259},
        {"click enter", 300, 50, {}, 29, 49, 50, false, 3},
        {"click beside enter", 300, 50, {enter}, 30, 49, 50, false, 3},
        {"pick row 40 of column 1", 300, 50, {}, 3, 41, 40, false, 3},
        {"below the grid", 300, 50, {enter}, 3, 42, 50, false, 3},
    };
    for (const Case& c : cases) {
        Session s;
        // The click at 100 comes before the first stroke at 200. Rows without keys rely on the
        // click itself to end the browser.
        if (c.clickColumn != 0) s.Click(100, c.clickColumn, c.clickRow, 1, 49);
        Strokes(s, c.keys);
        const Outcome out = Browse(s, {.count = c.count,
                                       .selection = c.selection,
                                       .layout = &kBrowserLayout50,
                                       .mouse = true});
        EXPECT_EQ(out.selection, c.expected) << c.name;
        EXPECT_EQ(out.quit, c.quit) << c.name;
        EXPECT_EQ(out.mode, c.modeAfter) << c.name;
    }
}

// Entry 1999 of 2000 is position 199 of page 10: row 39 of the fifth column, on screen row 40. The
// search for the highlight therefore has to cover all 40 grid rows.
TEST(Browser, FiftyLineScreen) {
    Session s;
    std::string highlight, indicator;
    std::uint16_t mode{};
    bool cursorHidden{};
    std::uint8_t pageAttr{};
    s.At(100, [&] {
        highlight = Highlighted(40);
        indicator = ScreenText(71, 47, 7);
        pageAttr = AttrAt(72, 47);
        mode = pc::CurrentScreen().mode;
        cursorHidden = pc::CurrentScreen().cursor.Hidden();
    });
    s.Key(200, *pc::KeyForChar('\r'));
    EXPECT_EQ(Browse(s, {.count = 2000, .selection = 1999, .layout = &kBrowserLayout50}).selection,
              1999);
    EXPECT_EQ(highlight, "N1999.ANS");
    EXPECT_EQ(indicator, "10 of10");
    EXPECT_EQ(pageAttr, 0x2A);
    EXPECT_EQ(mode, 259);
    EXPECT_TRUE(cursorHidden);
}

}  // namespace
