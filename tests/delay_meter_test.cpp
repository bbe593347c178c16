/*
 * Drives the delay dialog with timed keys and mouse events and checks the value it returns, its
 * picture and its timing. A test schedules its input and screen samples on a Session, fills a
 * MeterRun with the opening delay, then calls RunMeter, which plays the schedule against the
 * dialog. Scheduling has to come first, because RunMeter comes back after the dialog has returned
 * or the stop time has passed. A result of kStillOpen means the dialog had not returned by then.
 * Delays run from 0 to 20, and the gauge shows delay d on screen row 24 - d.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/state/appstate.h"
#include "app/program.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "services/mouse_support.h"
#include "tests/harness/scaffolds.h"
#include "tests/harness/session.h"
#include "ui/delay_meter.h"

namespace {

using harness::Session;

using harness::kStillOpen;
using MeterRun = harness::ValueRun;

// stopMs has to lie after the last scheduled input, or that input would not be played before a
// dialog still open is given up.
void RunMeter(Session& s, MeterRun& run, std::uint64_t stopMs = 5000) {
    harness::RunValueDialog(s, run, stopMs, [](int delay) {
        // The dialog works on a byte while the harness passes ints, so the value is narrowed going
        // in and widened coming out.
        return int{DelayMeter(static_cast<std::uint8_t>(delay))};
    });
}

// One input every 200 ms from 200 on: ^ v { } are the Up, Down, PgUp and
// PgDn keys, anything else is typed as it stands.
void Script(Session& s, std::string_view inputs) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::uint64_t at = 200 + 200 * i;
        // These four characters are taken as key names, so a script cannot type them literally.
        switch (inputs[i]) {
            case '^':
                s.Extended(at, pc::scan::Up);
                break;
            case 'v':
                s.Extended(at, pc::scan::Down);
                break;
            case '{':
                s.Extended(at, pc::scan::PgUp);
                break;
            case '}':
                s.Extended(at, pc::scan::PgDn);
                break;
            default:
                s.Type(at, std::string(1, inputs[i]));
        }
    }
}

// Scans the gauge column for the marker. Gives 0 if there is none and -1 if there are two or more,
// so a step that forgets to erase the old marker cannot pass for a valid row.
int MarkerRow() {
    int found = 0;
    for (int row = 4; row <= 24; ++row) {
        if (harness::CharAt(26, row) == 0x10) {
            if (found != 0) return -1;
            found = row;
        }
    }
    return found;
}

TEST(DelayMeter, Keys) {
    struct Case {
        int openWith;
        const char* inputs;
        int result;
    };
    const Case cases[] = {
        {0, "^^\r", 2},  {7, "vvv\r", 4},      {20, "^\r", 20},      {0, "v\r", 0},
        {13, "}\r", 0},  {4, "{\r", 20},       {5, "^^^\x1b", 5},    {9, "H\r", 10},
        {9, "P\r", 8},   {9, "I\r", 20},       {9, "Q\r", 0},        {9, "h\r", 9},
        {9, "p^\r", 10}, {9, "q", kStillOpen}, {9, "^", kStillOpen}, {0, "{v}^\r", 1},
    };
    for (const Case& c : cases) {
        Session s;
        Script(s, c.inputs);
        MeterRun run;
        run.openWith = static_cast<std::uint8_t>(c.openWith);
        RunMeter(s, run);
        EXPECT_EQ(run.result, c.result) << c.openWith << " " << c.inputs;
    }
}

TEST(DelayMeter, TheMarkerIsAWhiteTriangleThatMovesRowByRow) {
    Session s;
    Script(s, "^^v{}");
    int rows[6]{};
    std::uint8_t attr{};
    std::uint8_t erased{};
    std::uint8_t erasedAttr{};
    // Before the first step, then once each step has had its wait.
    s.At(150, [&] { rows[0] = MarkerRow(); });
    // Inputs come at 200, 400 and so on, so a sample at 190 + 200 * i falls 10 ms before the next
    // input: i = 1 reads at 390, after the first step and before the key at 400.
    for (int i = 1; i < 6; ++i) s.At(190 + 200 * i, [&rows, i] { rows[i] = MarkerRow(); });
    s.At(150, [&] { attr = harness::AttrAt(26, 18); });
    s.At(390, [&] {
        // Row 18 held the marker for the opening delay 6 (24 - 6); by 390 it has moved to row 17
        // and must have left a blank in the same colour.
        erased = harness::CharAt(26, 18);
        erasedAttr = harness::AttrAt(26, 18);
    });
    MeterRun run;
    run.openWith = 6;
    RunMeter(s, run, 1500);
    EXPECT_EQ(rows[0], 18);
    EXPECT_EQ(rows[1], 17);
    EXPECT_EQ(rows[2], 16);
    EXPECT_EQ(rows[3], 17);
    EXPECT_EQ(rows[4], 4);
    EXPECT_EQ(rows[5], 24);
    EXPECT_EQ(attr, 0x0F);
    EXPECT_EQ(erased, ' ');
    EXPECT_EQ(erasedAttr, 0x0F);
    // PgUp put the marker on row 4 and PgDn took it away again, so the long jump must erase its
    // old place too.
    EXPECT_EQ(harness::CharAt(26, 4), ' ');
    EXPECT_EQ(run.result, kStillOpen);
}

TEST(DelayMeter, StepsWaitTheirTimeEvenAtTheEnds) {
    struct Case {
        int openWith;
        const char* inputs;
        std::uint64_t waitedMs;
    };
    // The key comes at 200 and Enter at 400; the step's wait ends after the Enter.
    const Case cases[] = {{20, "^", 150}, {0, "v", 150}, {0, "}", 150}, {20, "{", 20}};
    // Each case starts at the end its key pushes towards, so the value stays put and just the wait
    // can be seen. The times are in microseconds: a 150 ms wait must return from 350000 up to, but
    // not including, 360000.
    for (const Case& c : cases) {
        Session s;
        Script(s, c.inputs);
        s.Type(201, "\r");
        MeterRun run;
        run.openWith = static_cast<std::uint8_t>(c.openWith);
        RunMeter(s, run);
        EXPECT_EQ(run.result, c.openWith) << c.inputs;
        EXPECT_GE(run.returnedAtUs, (200 + c.waitedMs) * 1000) << c.inputs;
        EXPECT_LT(run.returnedAtUs, (210 + c.waitedMs) * 1000) << c.inputs;
    }
}

TEST(DelayMeter, ClicksOnTheLegendsAndTheGauge) {
    struct Case {
        int column, row;
        std::uint8_t button;
        int result;
    };
    // A click on gauge column 26 returns 24 minus its row at once, with button 1 or 2 alike. The
    // legend that returns the current 7 covers columns 61 to 65 on row 10 but 63 to 65 on row 11;
    // the neighbouring cells are tried to pin its edges.
    const Case cases[] = {
        {26, 4, 1, 20},          {26, 24, 1, 0},          {26, 14, 2, 10},
        {26, 3, 1, kStillOpen},  {26, 25, 1, kStillOpen}, {25, 14, 1, kStillOpen},
        {27, 14, 1, kStillOpen}, {61, 10, 1, 7},          {65, 10, 4, 7},
        {60, 10, 1, kStillOpen}, {66, 10, 1, kStillOpen}, {63, 11, 1, 7},
        {65, 11, 1, 7},          {62, 11, 1, kStillOpen}, {66, 11, 1, kStillOpen},
        {40, 15, 1, kStillOpen}, {1, 1, 1, kStillOpen},
    };
    for (const Case& c : cases) {
        Session s;
        s.Click(300, c.column, c.row, c.button);
        MeterRun run;
        run.openWith = 7;
        run.withMouse = true;
        RunMeter(s, run);
        EXPECT_EQ(run.result, c.result) << c.column << "," << c.row;
    }
}

TEST(DelayMeter, StepButtonsThenSave) {
    struct Case {
        int column, row;
        int result;
    };
    const Case cases[] = {{52, 10, 8},  {52, 11, 6},  {51, 10, 7}, {53, 11, 7},
                          {52, 12, 20}, {55, 12, 20}, {56, 12, 7}, {62, 12, 0},
                          {65, 12, 0},  {61, 12, 7},  {52, 9, 7}};
    for (const Case& c : cases) {
        Session s;
        s.Click(300, c.column, c.row);
        // Clicks the legend that returns the current value, so the result shows what the first
        // click did to the 7: 8 after a step up, 7 after a miss.
        s.Click(1000, 61, 10);
        MeterRun run;
        run.openWith = 7;
        run.withMouse = true;
        RunMeter(s, run);
        EXPECT_EQ(run.result, c.result) << c.column << "," << c.row;
    }
}

// A button held on an arrow steps once per 150 ms wait until it is let go;
// the press is seen a little after 301, so the releases sit between steps.
TEST(DelayMeter, HeldButtonRepeatsEvery150Ms) {
    struct Case {
        int row;
        int openWith;
        std::uint64_t releaseMs;
        int result;
    };
    // Held from about 301, the button steps near 301, 451, 601, 751 and 901, so a release at 1000
    // gives 5 steps; by 1330 two more have come, near 1051 and 1201. The two long holds must stop
    // at 20 and 0 without wrapping round.
    const Case cases[] = {{10, 0, 1000, 5},
                          {10, 0, 1330, 7},
                          {11, 20, 1000, 15},
                          {10, 18, 3000, 20},
                          {11, 1, 3000, 0}};
    for (const Case& c : cases) {
        Session s;
        // Mouse positions are in pixels from 0, eight to a text cell, so 8 * 51 is column 52, the
        // arrows' column.
        s.MouseMove(300, 8 * 51, 8 * (c.row - 1));
        s.MouseButtons(301, 1);
        s.MouseButtons(c.releaseMs, 0);
        s.Click(3500, 61, 10);
        MeterRun run;
        run.openWith = static_cast<std::uint8_t>(c.openWith);
        run.withMouse = true;
        RunMeter(s, run);
        EXPECT_EQ(run.result, c.result) << c.row << " " << c.releaseMs;
    }
}

TEST(DelayMeter, AKeyWithThePointerOnTheGaugeActsAsTheKeyOnly) {
    Session s;
    s.MouseMove(300, 8 * 25, 8 * 5);  // column 26, row 6: would pick 18
    s.Extended(400, pc::scan::Up);
    s.Type(600, "\r");
    MeterRun run;
    run.openWith = 3;
    run.withMouse = true;
    RunMeter(s, run);
    EXPECT_EQ(run.result, 4);
}

// Each key press acts once: a later click elsewhere does not repeat it.
TEST(DelayMeter, AClickAfterAKeyDoesNotRepeatTheKey) {
    Session s;
    s.Extended(200, pc::scan::Up);
    // Column 40, row 15 lies on no button or gauge, so a result of 5 could come just from the
    // earlier Up being acted on again.
    s.Click(500, 40, 15);
    s.Type(800, "\r");
    MeterRun run;
    run.openWith = 3;
    run.withMouse = true;
    RunMeter(s, run);
    EXPECT_EQ(run.result, 4);
}

}  // namespace
