/*
 * Drives the volume dialog through a scripted session and checks the volume it returns, the
 * channel volumes it leaves in the kit, the marker it draws and the time it takes. Inputs are
 * queued on the session first, and RunVolume then opens the dialog and plays them against it. The
 * dialog works in whole percents while callers and the kit hold 0 to 255, so the expected numbers
 * include the rounding both ways. A run that reaches its stop time with the dialog open reports
 * kStillOpen.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/state/appstate.h"
#include "app/program.h"
#include "mod/volume_dialog.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/mod/kit.h"
#include "services/mouse_support.h"
#include "tests/harness/scaffolds.h"
#include "tests/harness/session.h"

namespace {

using harness::AttrAt;
using harness::CharAt;
using harness::Session;

using harness::kStillOpen;

// The dialog opened on run.value.openWith after the kit's channels were set
// apart from it, so the test sees what the dialog hands the kit.
struct VolumeRun {
    harness::ValueRun value;
    std::array<std::uint8_t, 4> kitVolumes{};
    bool pointerBalanced = false;
};

// Queue the session's inputs and screen probes before calling this, since the dialog runs inside
// it. The lambda's lines after VolumeDialog run only once the dialog returns; until then
// kitVolumes stays zero and pointerBalanced false.
void RunVolume(Session& s, VolumeRun& run, std::uint64_t stopMs = 5000) {
    harness::RunValueDialog(s, run.value, stopMs, [&run](int openWith) {
        // No key case expects 1, so a dialog that left the kit alone would fail the comparison.
        ModSetVolumes(1, 1, 1, 1);
        auto volume = static_cast<std::uint16_t>(openWith);
        VolumeDialog(volume);
        run.kitVolumes = pc::ModChannelVolumes();
        if (App.MouseEnabled != 0) run.pointerBalanced = harness::PointerShowsAndHidesPaired();
        return volume;
    });
}

// One input every 200 ms from 200 on: < > are the Left and Right arrows,
// [ ] Home and End, { } PgUp and PgDn; anything else is typed as it stands.
void Script(Session& s, std::string_view inputs) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::uint64_t at = 200 + 200 * i;
        const std::string_view arrows = "<>[]{}";
        // Parallel to arrows: the index found there picks the scan code here, so both must keep
        // the same order and length.
        const std::uint8_t scans[] = {pc::scan::Left, pc::scan::Right, pc::scan::Home,
                                      pc::scan::End,  pc::scan::PgUp,  pc::scan::PgDn};
        if (const auto k = arrows.find(inputs[i]); k != std::string_view::npos)
            s.Extended(at, scans[k]);
        else
            s.Type(at, std::string(1, inputs[i]));
    }
}

// The marker's column on row 10 and its glyph, or 0 when not exactly one.
std::pair<int, int> Marker() {
    // Column 0 can stand for "none yet" because the scan starts at 15. Glyph 249 is the gauge's
    // dot, and a second cell that is not a dot makes the answer {0, 0}.
    std::pair<int, int> found{0, 0};
    for (int column = 15; column <= 65; ++column) {
        const int glyph = CharAt(column, 10);
        if (glyph == 249) continue;
        if (found.first != 0) return {0, 0};
        found = {column, glyph};
    }
    return found;
}

TEST(VolumeDialog, Conversions) {
    struct Case {
        std::uint16_t volume;
        std::int16_t percent;
    };
    // Both directions round to the nearest: 127 is 49.8% and gives 50, while 50% is 127.5 and
    // gives 128. A volume can therefore change on a round trip, as 2 becomes 1% and then 3.
    for (const Case c : {Case{255, 100}, {128, 50}, {127, 50}, {1, 0}, {0, 0}, {2, 1}, {26, 10}})
        EXPECT_EQ(PercentFromVolume(c.volume), c.percent) << c.volume;
    for (const Case c : {Case{255, 100}, {128, 50}, {26, 10}, {3, 1}, {0, 0}, {5, 2}, {230, 90}})
        EXPECT_EQ(VolumeFromPercent(c.percent), c.volume) << c.percent;
    struct Cell {
        std::int16_t percent;
        int column;
        std::uint8_t glyph;
    };
    // Two percents share a cell: the column is 15 + percent / 2, with glyph 221 for even and 222
    // for odd. So 51% is column 40 with 222, and 52% is column 41 with 221.
    for (const Cell c : {Cell{0, 15, 221},
                         {1, 15, 222},
                         {50, 40, 221},
                         {51, 40, 222},
                         {52, 41, 221},
                         {99, 64, 222},
                         {100, 65, 221}}) {
        EXPECT_EQ(GaugeCellOf(c.percent).column, c.column) << c.percent;
        EXPECT_EQ(GaugeCellOf(c.percent).glyph, c.glyph) << c.percent;
    }
}

TEST(VolumeDialog, KeysMoveTheMarkerAndSaveOrLeave) {
    struct Case {
        int openWith;
        const char* inputs;
        int result;
    };
    // Enter returns the percent converted back, so 128 with one Left is 49%, or 125. Escape
    // returns the opening volume itself. A page step that would pass an end does not move: 232 is
    // 91%, so PgUp leaves it at 91% and 232 comes back.
    const Case cases[] = {
        {255, "\r", 255},    {2, "\r", 3},           {127, "\r", 128},
        {128, "<\r", 125},   {128, ">>\r", 133},     {0, "<\r", 0},
        {255, ">\r", 255},   {128, "[\r", 0},        {0, "]\r", 255},
        {128, "{\r", 153},   {128, "}\r", 102},      {232, "{\r", 232},
        {23, "}\r", 23},     {128, "G\r", 0},        {128, "O\r", 255},
        {128, "KK\r", 122},  {128, "M\r", 130},      {128, "I\r", 153},
        {128, "Q\r", 102},   {128, "g\r", 128},      {128, "}}}\x1b", 128},
        {26, "<<<\x1b", 26}, {128, ">", kStillOpen}, {128, "x1 ", kStillOpen},
    };
    for (const Case& c : cases) {
        Session s;
        Script(s, c.inputs);
        VolumeRun run;
        run.value.openWith = static_cast<std::uint16_t>(c.openWith);
        RunVolume(s, run);
        EXPECT_EQ(run.value.result, c.result) << c.openWith << " " << c.inputs;
        // Holds for Escape as well: the kit must end with the opening volume on all four channels,
        // whatever the steps before it set.
        if (c.result != kStillOpen) {
            const auto v = static_cast<std::uint8_t>(c.result);
            EXPECT_EQ(run.kitVolumes, (std::array<std::uint8_t, 4>{v, v, v, v})) << c.inputs;
        }
    }
}

TEST(VolumeDialog, TheMarkerSwapsItsHalfBlockInsideACellAndLeavesTheDotBehind) {
    Session s;
    Script(s, ">>[");
    std::pair<int, int> marks[4];
    std::uint8_t markerAttr = 0, dotAttr = 0;
    s.At(150, [&] { marks[0] = Marker(); });
    // Samples at 390, 590 and 790 ms, each 190 ms after its key and 10 ms before the next slot, so
    // the step's 125 ms wait is over.
    for (int i = 1; i < 4; ++i) s.At(190 + 200 * i, [&, i] { marks[i] = Marker(); });
    s.At(150, [&] {
        markerAttr = AttrAt(40, 10);
        dotAttr = AttrAt(41, 10);
    });
    VolumeRun run;
    run.value.openWith = 128;
    RunVolume(s, run, 1000);
    EXPECT_EQ(marks[0], std::make_pair(40, 221));
    EXPECT_EQ(marks[1], std::make_pair(40, 222));
    EXPECT_EQ(marks[2], std::make_pair(41, 221));
    EXPECT_EQ(marks[3], std::make_pair(15, 221));
    // The low four bits of a text attribute are the foreground colour.
    EXPECT_EQ(markerAttr & 0x0F, 13);
    EXPECT_EQ(dotAttr & 0x0F, 15);
    EXPECT_EQ(CharAt(41, 10), 249);
    EXPECT_EQ(run.value.result, kStillOpen);
}

TEST(VolumeDialog, StepsWaitUnlessTheyCannotMove) {
    struct Case {
        int openWith;
        const char* inputs;
        std::uint64_t waitedMs;
    };
    // The key comes at 200 and Enter at 201; a step's wait ends after the Enter.
    const Case cases[] = {{0, "<", 0},   {255, ">", 0},   {232, "{", 0},   {23, "}", 0},
                          {0, "[", 125}, {128, ">", 125}, {255, "]", 125}, {128, "}", 125}};
    for (const Case& c : cases) {
        Session s;
        Script(s, c.inputs);
        s.Type(201, "\r");
        VolumeRun run;
        run.value.openWith = static_cast<std::uint16_t>(c.openWith);
        RunVolume(s, run);
        EXPECT_NE(run.value.result, kStillOpen);
        EXPECT_GE(run.value.returnedAtUs, (200 + c.waitedMs) * 1000) << c.openWith << c.inputs;
        EXPECT_LT(run.value.returnedAtUs, (210 + c.waitedMs) * 1000) << c.openWith << c.inputs;
    }
}

TEST(VolumeDialog, Clicks) {
    struct Case {
        int column, row;
        int result;
    };
    // A click on the gauge sets the percent and closes the dialog at once: column 41 is (41 - 15)
    // * 2 = 52%, or 133. Columns 14 and 66 lie just outside it.
    const Case cases[] = {
        {40, 10, 128},        {15, 10, 0},          {65, 10, 255},        {41, 10, 133},
        {14, 10, kStillOpen}, {66, 10, kStillOpen}, {55, 15, 77},         {59, 15, 77},
        {55, 16, 77},         {60, 16, kStillOpen}, {17, 15, kStillOpen}, {40, 11, kStillOpen},
    };
    for (const Case& c : cases) {
        Session s;
        s.Click(300, c.column, c.row);
        VolumeRun run;
        run.value.openWith = 77;  // 30%, which Save writes back as 77
        run.value.withMouse = true;
        RunVolume(s, run);
        EXPECT_EQ(run.value.result, c.result) << c.column << "," << c.row;
        if (c.result != kStillOpen) {
            EXPECT_TRUE(run.pointerBalanced);
        }
    }
}

TEST(VolumeDialog, AHeldButtonOnUpOneStepsEvery125MsToTheTop) {
    Session s;
    // Mouse positions are in dots, 8 to a cell, with cells counted from 1: column 17, row 15 is
    // (128, 112).
    s.MouseMove(300, 17 * 8 - 8, 15 * 8 - 8);
    s.MouseButtons(301, 1);
    // Held for twelve repeat intervals and released about halfway through the next, so the release
    // does not coincide with a step.
    s.MouseButtons(301 + 125 * 12 + 60, 0);
    s.Click(3000, 55, 16);
    VolumeRun run;
    run.value.openWith = 230;  // 90%: ten steps reach 100%, the rest do nothing
    run.value.withMouse = true;
    RunVolume(s, run);
    EXPECT_EQ(run.value.result, 255);
}

}  // namespace
