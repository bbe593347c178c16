/*
 * Runs VideoModeDialog in a scripted session and checks the mode it leaves, what it draws and when
 * it returns. Each test first schedules its keys, clicks and screen reads on a Session, in
 * milliseconds, and then RunDialog opens the dialog and plays them. The mode goes in and comes out
 * through the global App.VideoMode, while return times are in microseconds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/state/appstate.h"
#include "app/program.h"
#include "platform/machine.h"
#include "services/mouse_support.h"
#include "tests/harness/scaffolds.h"
#include "tests/harness/session.h"
#include "ui/video_mode_dialog.h"

namespace {

using harness::Session;

using harness::kStillOpen;

// Mode 3, the dialog's choice 4, is the mode of entry unless a test sets another, so 3 is the
// result when nothing was chosen.
struct DialogRun : harness::ValueRun {
    DialogRun() { openWith = 3; }
};

// Puts the opening mode in App.VideoMode and reads it back once the dialog returns. Scripts
// without a closing key expect kStillOpen, so stopMs must lie after the last scheduled event.
void RunDialog(Session& s, DialogRun& run, std::uint64_t stopMs = 3000) {
    harness::RunValueDialog(s, run, stopMs, [](int mode) {
        App.VideoMode = static_cast<std::uint16_t>(mode);
        VideoModeDialog(App.VideoMode);
        return int{App.VideoMode};
    });
}

TEST(VideoModeDialog, Keys) {
    struct Case {
        const char* typed;
        int result;
    };
    // Digits 1 to 4 give modes 0 to 3 and 5 gives 259. Enter keeps the choice, Escape goes back to
    // the mode of entry, and other keys change nothing: "h5x" and Enter still gives 259.
    const Case cases[] = {
        {"1\r", 0},        {"2\r", 1},        {"3\r", 2},        {"4\r", 3},     {"5\r", 259},
        {"5\x1b", 3},      {"\r", 3},         {"\x1b", 3},       {"0\r", 3},     {"3", kStillOpen},
        {"0", kStillOpen}, {"6", kStillOpen}, {"q", kStillOpen}, {"h5x\r", 259},
    };
    for (const Case& c : cases) {
        Session s;
        for (std::size_t i = 0; c.typed[i] != '\0'; ++i)
            s.Type(200 + 200 * i, std::string(1, c.typed[i]));
        DialogRun run;
        RunDialog(s, run);
        EXPECT_EQ(run.result, c.result) << c.typed;
    }
}

TEST(VideoModeDialog, EscapeKeyRestoresTheModeOfEntryAfterSeveralChoices) {
    Session s;
    s.Type(200, "2");
    s.Type(400, "5");
    s.Type(600, "\x1b");
    DialogRun run;
    run.openWith = 259;
    RunDialog(s, run);
    EXPECT_EQ(run.result, 259);
}

TEST(VideoModeDialog, TheNewFieldShowsEachChoiceInTurn) {
    Session s;
    std::vector<std::string> seen;
    std::string before;
    s.At(150, [&] { before = harness::ScreenText(50, 14, 1); });
    const char* typed = "241";
    for (int i = 0; i < 3; ++i) {
        s.Type(200 + 300 * i, std::string(1, typed[i]));
        // Keys come at 200, 500 and 800 ms and reads at 400, 700 and 1000, so each read sees one
        // choice before the next replaces it. Enter follows at 1200.
        s.At(400 + 300 * i, [&] {
            seen.push_back(harness::ScreenText(50, 14, 1));
            // The low four bits of the attribute are the text colour, here bright white.
            EXPECT_EQ(harness::AttrAt(50, 14) & 0x0F, 0x0F);
        });
    }
    s.Type(1200, "\r");
    DialogRun run;
    RunDialog(s, run);
    EXPECT_EQ(before, " ");
    EXPECT_EQ(seen, (std::vector<std::string>{"2", "4", "1"}));
    EXPECT_EQ(run.result, 0);
}

TEST(VideoModeDialog, CurrentFieldShowsTheChoiceOfEntry) {
    struct Case {
        std::uint16_t openWith;
        const char* shown;
    };
    const Case cases[] = {{0, "1"}, {1, "2"}, {2, "3"}, {3, "4"}, {259, "5"}};
    for (const Case& c : cases) {
        Session s;
        std::string field;
        // Eleven cells hold "CURRENT=>", the digit and "<". The read at 150 ms comes well before
        // the stop at 500, and no key is typed.
        s.At(150, [&] { field = harness::ScreenText(26, 14, 11); });
        DialogRun run;
        run.openWith = c.openWith;
        RunDialog(s, run, 500);
        EXPECT_EQ(field, std::string("CURRENT=>") + c.shown + "<") << c.openWith;
    }
}

TEST(VideoModeDialog, EachPassWaits150Ms) {
    Session s;
    s.Type(200, "\r");
    DialogRun run;
    RunDialog(s, run);
    // Enter at 200 ms plus one wait of 150 ms makes 350 ms; the upper bound leaves 50 ms to spare.
    EXPECT_GE(run.returnedAtUs, 350'000u);
    EXPECT_LT(run.returnedAtUs, 400'000u);
}

TEST(VideoModeDialog, ClicksOnTheLegends) {
    struct Case {
        int column, row;
        std::uint8_t button;
        int chosen;  // kStillOpen: the click does nothing
    };
    // Rows 8 to 12 stand for modes 0, 1, 2, 3 and 259. Columns 24 and 28 still count, 23 and 29 do
    // not, and buttons 1, 2 and 4 all choose.
    const Case cases[] = {
        {24, 8, 1, 0},           {28, 9, 1, 1},           {24, 10, 1, 2},
        {26, 11, 2, 3},          {28, 12, 4, 259},        {40, 10, 1, kStillOpen},
        {23, 10, 1, kStillOpen}, {29, 10, 1, kStillOpen}, {26, 13, 1, kStillOpen},
        {26, 6, 1, kStillOpen},
    };
    for (const Case& c : cases) {
        Session s;
        s.Click(300, c.column, c.row, c.button);
        // Enter keeps whatever the click chose, and proves the dialog was still open.
        s.Type(800, "\r");
        DialogRun run;
        run.withMouse = true;
        RunDialog(s, run);
        EXPECT_EQ(run.result, c.chosen == kStillOpen ? 3 : c.chosen) << c.column << "," << c.row;
    }
}

// Unlike the Escape key, a click on row 7 keeps the new mode. The return after 500 ms shows that
// the click, not the digit, closed the dialog.
TEST(VideoModeDialog, TheEscapeLegendClosesKeepingTheNewChoice) {
    Session s;
    s.Type(200, "5");
    s.Click(500, 26, 7);
    DialogRun run;
    run.withMouse = true;
    RunDialog(s, run);
    EXPECT_EQ(run.result, 259);
    EXPECT_GT(run.returnedAtUs, 500'000u);
}

// The pointer resting on the dialog, then a key: the key counts as a click
// where the pointer rests only while no digit has cleared its position.
TEST(VideoModeDialog, KeysWhileThePointerRests) {
    struct Case {
        const char* name;
        int pointerRow;  // column 25
        const char* key;
        int result;
        std::uint64_t returnsAfterUs;  // 0: any time
    };
    const Case cases[] = {
        {"any key on the legends counts as a click", 9, "q", 1, 0},
        {"a digit clears the pointer position", 7, "2", 1, 600'000},
    };
    for (const Case& c : cases) {
        Session s;
        // The pointer is placed in pixels, 8 to a cell and counted from 0: column 25, row 9
        // becomes 192, 64.
        s.MouseMove(200, 8 * (25 - 1), 8 * (c.pointerRow - 1));
        s.Type(300, c.key);
        s.Type(600, "\r");
        DialogRun run;
        run.withMouse = true;
        RunDialog(s, run);
        EXPECT_EQ(run.result, c.result) << c.name;
        // In the digit case the pointer rests on the closing legend. A return after 600 ms means
        // Enter ended the dialog, not the digit typed at 300.
        if (c.returnsAfterUs != 0) {
            EXPECT_GT(run.returnedAtUs, c.returnsAfterUs)
                << c.name << ": the pointer on [ESC] must not close the pass of a key";
        }
    }
}

// The same click picks mode 2 when the mouse is on; here Enter returns the opening mode 3.
TEST(VideoModeDialog, WithTheMouseOffClicksDoNothing) {
    Session s;
    s.Click(300, 24, 10);
    s.Type(800, "\r");
    DialogRun run;
    RunDialog(s, run);
    EXPECT_EQ(run.result, 3);
}

}  // namespace
