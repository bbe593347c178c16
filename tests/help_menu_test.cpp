/*
 * Drives HelpMenu on the headless host with scripted keys and clicks, and judges it by the
 * characters and colours on the screen. Input and probes are queued on a Session first, because
 * they take effect only during the run that RunHelpMenu or Session::Run then starts. The probes
 * fire at their virtual times, read the screen through HighlightedTopic and PageShown, and leave
 * the results in locals, which are compared once the run has ended. The closing test goes through
 * the real main loop instead, to check how the main menu enters and leaves the help menu.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/state/appstate.h"
#include "app/program.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "services/mouse_support.h"
#include "tests/harness/scaffolds.h"
#include "tests/harness/session.h"
#include "ui/help_menu.h"

namespace {

using harness::AttrAt;
using harness::ScreenRow;
using harness::Session;

// In a text attribute the high half is the background and the low half the foreground: 0x30 is
// black on cyan, 0x0F bright white on black.
constexpr std::uint8_t kHighlightAttr = 0x30, kLabelAttr = 0x0F;

// The run ends when HelpMenu returns or at stopMs, whichever comes first, so a script without ESC
// can still be checked: run.returned then stays false.
void RunHelpMenu(Session& s, harness::DialogRun& run, std::uint64_t stopMs) {
    harness::RunUntilReturn(s, run, stopMs, [] { HelpMenu(13, App.MenuLabels); });
}

// The topic drawn in the highlight colours, 0 when none or more than one is.
int HighlightedTopic() {
    // Topic n stands on row n + 6, so rows 7 to 19 are looked at, in column 26, the first column
    // of a label.
    int found = 0;
    for (int topic = 1; topic <= 13; ++topic) {
        if (AttrAt(26, topic + 6) != kHighlightAttr) continue;
        // A second highlighted row means a move left the old highlight standing; giving 0 makes
        // such a screen fail, since the tests expect a topic from 1 to 13.
        if (found != 0) return 0;
        found = topic;
    }
    return found;
}

// The page on the screen, by the title on row 3; 0 for the help menu itself.
int PageShown() {
    const std::string title = ScreenRow(3);
    if (title.find("HELP  MENU") != std::string::npos) return 0;
    const char* titles[] = {"Change Directory",   "Change File Mask",   "Display Ansi",
                            "Execute VGA",        "Display Capture",    "Play/Stop MOD",
                            "Change Delay",       "Change Video Mode",  "Change MOD Volume",
                            "Screen Saver Timer", "HELP & Information", "Mouse On/Off",
                            "Exit to Dos/Shell"};
    for (int k = 1; k <= 13; ++k)
        if (title.find(titles[k - 1]) != std::string::npos) return k;
    // Neither the menu nor a known page, for example a blanked screen; kept apart from 0 so that
    // it cannot pass for the menu.
    return -1;
}

TEST(HelpMenu, OnlyTheArrowsMoveTheHighlightAndItWraps) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> keys;  // scan codes of extended keys, or 0 then a character
        int topic;
    };
    // The arrows' scan codes are also letters in ASCII, Up 0x48 being 'H' and Down 0x50 being 'P',
    // so a menu that ignored the extended prefix would take those letters for arrows.
    const std::uint8_t up = pc::scan::Up, down = pc::scan::Down;
    const Case cases[] = {
        {"opens on topic 1", {}, 1},
        {"up from 1 to 13", {up}, 13},
        {"down from 13 to 1", {up, down}, 1},
        {"two down", {down, down}, 3},
        {"H and P are letters, not arrows", {0, 'H', 0, 'P', 0, 'h'}, 1},
        {"other extended keys", {pc::scan::Left, pc::scan::PgDn}, 1},
    };
    for (const Case& c : cases) {
        Session s;
        s.WriteConfig("25", "N");
        harness::DialogRun run;
        std::uint64_t at = 200;
        for (std::size_t i = 0; i < c.keys.size(); ++i, at += 200) {
            // A 0 uses up two entries but only one time step: {0, 'H', 0, 'P', 0, 'h'} types at
            // 200, 400 and 600 ms, and the probe below comes at 1000 ms.
            if (c.keys[i] == 0) {
                s.Type(at, std::string(1, static_cast<char>(c.keys[++i])));
            } else {
                s.Extended(at, c.keys[i]);
            }
        }
        int topic{}, page{};
        s.At(at + 200, [&] {
            topic = HighlightedTopic();
            page = PageShown();
        });
        RunHelpMenu(s, run, at + 1000);
        EXPECT_EQ(topic, c.topic) << c.name;
        EXPECT_EQ(page, 0) << c.name;
        EXPECT_FALSE(run.returned) << c.name;
    }
}

TEST(HelpMenu, EnterShowsThePageAnyKeyLeadsBackEscToTheMainMenu) {
    Session s;
    s.WriteConfig("25", "N");
    harness::DialogRun run;
    // Three steps down from topic 1 lead to topic 4, whose page Enter opens at 600 ms.
    for (int i = 0; i < 3; ++i) s.Extended(200 + 100 * i, pc::scan::Down);
    s.Type(600, "\r");
    int page{}, topicAfter{}, pageAfter{};
    std::uint8_t labelAttr{};
    s.At(900, [&] { page = PageShown(); });
    s.Type(1000, "x");
    s.At(1400, [&] {
        pageAfter = PageShown();
        topicAfter = HighlightedTopic();
        // Row 7 is topic 1, highlighted when the menu opened; after the return from the page it
        // must have the plain label colour.
        labelAttr = AttrAt(26, 7);
    });
    // Opens the page again, so the single ESC that follows is pressed on the page, and must leave
    // the page and the help menu together.
    s.Type(1500, "\r");
    s.Type(1900, "\x1b");
    RunHelpMenu(s, run, 5000);
    EXPECT_EQ(page, 4);
    EXPECT_EQ(pageAfter, 0);
    EXPECT_EQ(topicAfter, 4) << "the highlight stays on the topic that was shown";
    EXPECT_EQ(labelAttr, kLabelAttr);
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(App.LastKey, 27);
}

TEST(HelpMenu, FiftyLineLayoutListsItsOwnLabels) {
    Session s;
    s.WriteConfig("50", "N");
    harness::DialogRun run;
    std::uint16_t mode{};
    std::string label4;
    s.At(300, [&] {
        mode = pc::CurrentScreen().mode;
        // Row 10 is topic 4, as in the 25-line layout; the 26 characters include the blanks that
        // pad the label.
        label4 = harness::ScreenText(26, 10, 26);
    });
    RunHelpMenu(s, run, 1000);
    EXPECT_EQ(mode, 259);
    EXPECT_EQ(label4, "  F4 -Execute VGA         ");
}

TEST(HelpMenu, ClicksOnALabelShowItsPageAndLeaveTheHighlight) {
    struct Case {
        int column, row;
        int page;  // 0: the click is ignored
    };
    // Labels take clicks in columns 26 to 53 and rows 7 to 19, and the topic is the row less 6, so
    // row 10 is page 4. The first four cases lie inside or on the edges, the last four one cell
    // outside.
    const Case cases[] = {{26, 10, 4}, {53, 10, 4}, {40, 7, 1}, {40, 19, 13},
                          {25, 10, 0}, {54, 10, 0}, {40, 6, 0}, {40, 20, 0}};
    for (const Case& c : cases) {
        Session s;
        s.WriteConfig("25", "N");
        harness::DialogRun run{.withMouse = true};
        // Puts the highlight on topic 2, which no case clicks, so a click that moved it would show
        // in topicAfter.
        s.Extended(200, pc::scan::Down);
        s.Click(400, c.column, c.row);
        int page{}, topicAfter{}, pageAfter{};
        s.At(700, [&] { page = PageShown(); });
        s.Click(800, 1, 25);  // anywhere on a page leads back
        s.At(1200, [&] {
            pageAfter = PageShown();
            topicAfter = HighlightedTopic();
        });
        s.Type(1300, "\x1b");
        RunHelpMenu(s, run, 3000);
        EXPECT_EQ(page, c.page) << c.column << "," << c.row;
        EXPECT_EQ(pageAfter, 0) << c.column << "," << c.row;
        EXPECT_EQ(topicAfter, 2) << c.column << "," << c.row;
        EXPECT_TRUE(run.returned) << c.column << "," << c.row;
        EXPECT_TRUE(run.pointerBalanced) << c.column << "," << c.row;
    }
}

TEST(HelpMenu, EscapeByKeyOrButtonReturnsWithoutAPage) {
    struct Case {
        const char* name;
        bool key;
        int column;  // of a click on row 5
        bool returns;
    };
    // "<ESC>" fills columns 27 to 31 of row 5; both end columns must work, and the cells on either
    // side must not.
    const Case cases[] = {
        {"ESC key", true, 0, true},
        {"<ESC> left edge", false, 27, true},
        {"<ESC> right edge", false, 31, true},
        {"beside <ESC>", false, 26, false},
        {"beside <ESC>, right", false, 32, false},
    };
    for (const Case& c : cases) {
        Session s;
        s.WriteConfig("25", "N");
        harness::DialogRun run{.withMouse = true};
        if (c.key) s.Type(300, "\x1b");
        if (c.column != 0) s.Click(300, c.column, 5);
        std::string row3, row5;
        // ESC returns after the 100 ms wait, a click on "<ESC>" after three of them.
        s.At(c.key ? 350 : 450, [&] {
            row3 = ScreenRow(3);
            row5 = ScreenRow(5);
        });
        RunHelpMenu(s, run, 2000);
        EXPECT_EQ(run.returned, c.returns) << c.name;
        // The pointer's shows and hides are expected to pair up exactly when the menu returned; a
        // run stopped inside it leaves pointerBalanced false.
        EXPECT_TRUE(c.returns == run.pointerBalanced) << c.name;
        // Only the click blanks the screen before returning. At 350 ms the ESC key is still in its
        // wait with the menu drawn, and an ignored click changes nothing.
        if (!c.key && c.returns) {
            EXPECT_EQ(row3.find_first_not_of(' '), std::string::npos)
                << c.name << ": blank for a moment";
            EXPECT_EQ(row5.find_first_not_of(' '), std::string::npos) << c.name;
        } else {
            EXPECT_NE(row5.find("<ESC>"), std::string::npos)
                << c.name << ": no page, no blank screen";
        }
    }
}

// A button held past the page's start is the click that chose the page: the
// page stays until the button is let go and pressed again.
TEST(HelpMenu, AHeldClickDoesNotAlsoEndThePage) {
    Session s;
    s.WriteConfig("25", "N");
    harness::DialogRun run{.withMouse = true};
    // Mouse positions are pixels from 0 and a cell is 8 wide and high, so this is column 40, row
    // 10: the label of topic 4.
    s.MouseMove(300, 8 * 39, 8 * 9);
    s.MouseButtons(301, 1);
    s.MouseButtons(900, 0);
    int pageHeld{}, pageLater{}, pageAfterClick{};
    // The first probe falls while the button is down, the second 300 ms after it was let go;
    // neither may find the page gone. Only the new click at 1300 ms ends it.
    s.At(800, [&] { pageHeld = PageShown(); });
    s.At(1200, [&] { pageLater = PageShown(); });
    s.Click(1300, 40, 10);
    s.At(1600, [&] { pageAfterClick = PageShown(); });
    RunHelpMenu(s, run, 2000);
    EXPECT_EQ(pageHeld, 4);
    EXPECT_EQ(pageLater, 4);
    EXPECT_EQ(pageAfterClick, 0);
}

TEST(MainLoop, HelpIsEntry11AndTheMenuReopensOnIt) {
    Session s;
    s.WriteConfig("25", "N");
    s.Type(300, "h");
    int page{};
    s.At(500, [&] { page = PageShown(); });
    s.Type(600, "\x1b");
    std::uint8_t entry11Attr{};
    std::uint16_t lastChoice{};
    s.At(900, [&] {
        entry11Attr = AttrAt(40, 11 + 6);  // clear of the moving markers
        lastChoice = App.LastMenuChoice;
    });
    // ESC in the main menu asks before leaving, and the 'y' answers it, so the program ends by
    // itself with code 0 well before 3000 ms.
    s.Type(1000, "\x1b");
    s.Type(1300, "y");
    EXPECT_EQ(s.Run(3000), 0);
    EXPECT_EQ(page, 0) << "the help menu, no page yet";
    EXPECT_EQ(lastChoice, 11);
    EXPECT_EQ(entry11Attr, 0x1B) << "the main menu's highlight";
}

}  // namespace
