/*
 * Drives the dialog that sets the saver's timeout with timed keys, clicks and held buttons, and
 * checks the number of ticks it leaves. The timeout goes in and comes out through App.SaverTicks,
 * in steps of 1092 ticks to the minute, from 1 minute to 30 (32760). A run that reaches its stop
 * time before the dialog returns gives kStillOpen, which is how the tests tell a click that closes
 * the dialog from one that does not. The last test runs the program on after the dialog to see the
 * saver obey the new value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/state/appstate.h"
#include "app/program.h"
#include "platform/machine.h"
#include "platform/timer.h"
#include "screens/codec.h"
#include "screens/screens.h"
#include "services/mouse_support.h"
#include "tests/harness/scaffolds.h"
#include "tests/harness/session.h"
#include "ui/saver_timer_dialog.h"

namespace {

using harness::Session;

using harness::kStillOpen;

struct TimerRun : harness::ValueRun {
    TimerRun() { openWith = 5460; }  // five minutes, the shipped timeout
};

void RunTimer(Session& s, TimerRun& run, std::uint64_t stopMs = 12000) {
    // The shared runner passes a plain number in and takes one back, while this dialog works on
    // App.SaverTicks, so the lambda stores the value first and reads it again afterwards.
    harness::RunValueDialog(s, run, stopMs, [](int ticks) {
        App.SaverTicks = static_cast<std::uint16_t>(ticks);
        SaverTimerDialog(App.SaverTicks);
        return int{App.SaverTicks};
    });
}

// One key every 250 ms from 200 on.
void Script(Session& s, std::string_view keys) {
    // A step takes 200 ms, so at 250 ms apart each one is over before the next key comes. The
    // longest script, 27 steps and Return, ends at 200 + 250 * 27 = 6950 ms, well before the
    // default stop.
    for (std::size_t i = 0; i < keys.size(); ++i) s.Type(200 + 250 * i, std::string(1, keys[i]));
}

// True when rows 10 to 17 of the screen hold the large clock of n minutes.
bool ShowsClock(int minutes) {
    constexpr std::uint8_t kUntouched = 0xEE;
    // Room for 50 rows of 80 cells at two bytes each. Cells the decoder does not write keep the
    // filler and are left out of the comparison.
    std::vector<std::uint8_t> picture(8000, kUntouched);
    const CrunchedScreen& clock = SaverMinutesScreen(minutes);
    DecodeCrunched(picture.data(), picture.size(), clock.Data, clock.StartCell, clock.Length);
    int compared = 0;
    for (int row = 10; row <= 17; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // The character comes first and its attribute next; row 10, column 1 is at 2 * 9 * 80
            // = 1440.
            const std::size_t at = 2 * static_cast<std::size_t>((row - 1) * 80 + column - 1);
            if (picture[at] == kUntouched) continue;
            if (harness::CharAt(column, row) != picture[at] ||
                harness::AttrAt(column, row) != picture[at + 1])
                return false;
            ++compared;
        }
    }
    // A picture with nothing in these rows would otherwise match whatever the screen shows.
    return compared > 0;
}

TEST(SaverTimerDialog, Keys) {
    struct Case {
        std::uint16_t openWith;
        std::string keys;
        int result;
    };
    // Five minutes and 25 steps up make 30, and two more change nothing; likewise the fifth step
    // down stays at 1. 1600 ticks are 1.47 minutes and become 1, 1700 are 1.56 and become 2. From
    // 0 a single step gives 1 minute, not 2.
    const Case cases[] = {
        {5460, "\r", 5460},
        {5460, "++++\x1b", 5460},
        {5460, std::string(25, '+') + "\r", 32760},
        {5460, std::string(27, '+') + "\r", 32760},
        {5460, "-----\r", 1092},
        {5460, "+-+\r", 6552},
        {1092, "-\r", 1092},
        {32760, "+-\r", 31668},
        {5460, "x=_\r", 5460},
        {5460, "++", kStillOpen},
        // Ticks are rounded to whole minutes on the way in.
        {1600, "\r", 1092},
        {1700, "\r", 2184},
        {0, "+\r", 1092},
    };
    for (const Case& c : cases) {
        Session s;
        Script(s, c.keys);
        TimerRun run;
        run.openWith = c.openWith;
        RunTimer(s, run);
        EXPECT_EQ(run.result, c.result) << c.openWith << " " << c.keys;
    }
}

TEST(SaverTimerDialog, TheClockShowsTheMinutesAsTheyChange) {
    Session s;
    Script(s, "++-");
    bool shown[4]{};
    s.At(100, [&] { shown[0] = ShowsClock(5); });
    // The keys come at 200, 450 and 700, so each look is 240 ms after its key and 10 ms before the
    // next would be due.
    s.At(440, [&] { shown[1] = ShowsClock(6); });
    s.At(690, [&] { shown[2] = ShowsClock(7); });
    s.At(940, [&] { shown[3] = ShowsClock(6); });
    TimerRun run;
    RunTimer(s, run, 1200);
    EXPECT_TRUE(shown[0]);
    EXPECT_TRUE(shown[1]);
    EXPECT_TRUE(shown[2]);
    EXPECT_TRUE(shown[3]);
    // The clock stands at 6 here, so this also proves that ShowsClock can tell two clocks apart.
    EXPECT_FALSE(ShowsClock(5));
    EXPECT_EQ(run.result, kStillOpen);
}

TEST(SaverTimerDialog, StepsWaitTheirTimeEvenAtTheBounds) {
    struct Case {
        std::uint16_t openWith;
        const char* keys;
    };
    for (const Case& c : {Case{32760, "+\r"}, Case{1092, "-\r"}, Case{5460, "+\r"}}) {
        Session s;
        // Both keys arrive together at 200, so Return is read when the step's 200 ms are over, at
        // 400, even where the value cannot change.
        s.Type(200, c.keys);
        TimerRun run;
        run.openWith = c.openWith;
        RunTimer(s, run);
        EXPECT_GE(run.returnedAtUs, 400'000u) << c.keys;
        EXPECT_LT(run.returnedAtUs, 410'000u) << c.keys;
    }
}

TEST(SaverTimerDialog, ClicksOnTheLegends) {
    struct Case {
        int column, row;
        int result;
    };
    // The plus is the single cell 24,3 and the minus 24,4; the cells beside and above them leave
    // the five minutes alone.
    const Case cases[] = {
        {24, 3, 6552}, {23, 3, 5460}, {25, 3, 5460}, {24, 4, 4368},  {23, 4, 5460},
        {24, 2, 5460}, {52, 4, 5460}, {53, 2, 5460}, {40, 12, 5460},
    };
    for (const Case& c : cases) {
        Session s;
        s.Click(300, c.column, c.row);
        s.Type(1000, "\r");
        TimerRun run;
        run.withMouse = true;
        RunTimer(s, run);
        EXPECT_EQ(run.result, c.result) << c.column << "," << c.row;
    }
}

TEST(SaverTimerDialog, ClicksOnEscAndReturnCloseTheDialog) {
    struct Case {
        int column, row;
        int result;
    };
    // "+" first, so that ESC and RETURN give different results.
    const Case cases[] = {{52, 3, 5460}, {54, 3, 5460}, {51, 3, kStillOpen}, {55, 3, kStillOpen},
                          {49, 4, 6552}, {54, 4, 6552}, {48, 4, kStillOpen}, {55, 4, kStillOpen}};
    for (const Case& c : cases) {
        Session s;
        s.Type(200, "+");
        s.Click(600, c.column, c.row);
        TimerRun run;
        run.withMouse = true;
        RunTimer(s, run, 2000);
        EXPECT_EQ(run.result, c.result) << c.column << "," << c.row;
    }
}

TEST(SaverTimerDialog, AClickAfterAKeyDoesNotRepeatTheKey) {
    Session s;
    s.Type(200, "+");
    s.Click(600, 40, 22);
    s.Type(1000, "\r");
    TimerRun run;
    run.withMouse = true;
    RunTimer(s, run);
    // One step up from 5460; a repeated plus would have given 7644.
    EXPECT_EQ(run.result, 6552);
}

TEST(SaverTimerDialog, HeldButtonStepsAMinuteEvery200Ms) {
    struct Case {
        int row;
        std::uint16_t openWith;
        std::uint64_t releaseMs;
        int result;
    };
    // The press is seen a little after 301; each step ends 200 ms after the
    // last, and the button is read again after it.
    const Case cases[] = {{3, 5460, 1000, 9828},
                          {3, 5460, 1250, 10920},
                          {4, 5460, 1000, 1092},
                          {3, 30576, 3000, 32760},
                          {4, 2184, 3000, 1092}};
    for (const Case& c : cases) {
        Session s;
        // Eight pixels to a cell, counted from 0: 8 * 23 is column 24, where the plus and minus
        // are.
        s.MouseMove(300, 8 * 23, 8 * (c.row - 1));
        s.MouseButtons(301, 1);
        s.MouseButtons(c.releaseMs, 0);
        s.Type(3500, "\r");
        TimerRun run;
        run.openWith = c.openWith;
        run.withMouse = true;
        RunTimer(s, run);
        EXPECT_EQ(run.result, c.result) << c.row << " " << c.releaseMs;
    }
}

TEST(SaverTimerDialog, TheNewTimeoutReachesTheSaverAtOnce) {
    Session s;
    Script(s, "----\r");
    bool active{};
    // The keys end at 1200 with the timeout at one minute. Dividing by 18, a little under the true
    // tick rate, gives 60666 ms, slightly over that minute, and 2000 more are slack; the old five
    // minutes would still be far off.
    s.At(1300 + 1092 * 1000 / 18 + 2000, [&] { active = App.SaverActive != 0; });
    s.WriteConfig("25", "N");
    s.Run(1300 + 1092 * 1000 / 18 + 3000, [&] {
        StartUp();
        SaverTimerDialog(App.SaverTicks);
        for (;;) WaitMs(1000);
    });
    EXPECT_EQ(App.SaverTicks, 1092);
    EXPECT_TRUE(active);
}

}  // namespace
