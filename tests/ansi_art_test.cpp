/*
 * Draws stored art files through the interpreter in a harness session and compares the screen
 * cells, attributes and speaker log with fixed values. DrawFixture copies a fixture into the
 * session as art.ans and runs it to its end, and the checks then read the screen it leaves. An
 * event that samples the screen during the run has to be scheduled before DrawFixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ansi/interpreter.h"
#include "app/state/appstate.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/speaker.h"
#include "tests/harness/scaffolds.h"
#include "tests/harness/session.h"

namespace {

std::string Fixture(const char* name) {
    const std::filesystem::path path =
        std::filesystem::path(__FILE__).parent_path() / "fixtures" / "ansi" / name;
    // Binary mode keeps CR, LF and character 26 as they are on hosts that would translate them.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void DrawFixture(harness::Session& s, const char* name) {
    const std::string art = Fixture(name);
    // A fixture that cannot be opened reads as an empty string, so this catches it. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_FALSE(art.empty()) << name;
    s.WriteFile("art.ans", art);
    ASSERT_EQ(harness::DrawArt(s).exit, 0) << name;
}

using harness::AttrAt;
using harness::CharAt;
using harness::Trimmed;

TEST(AnsiArt, PaletteCardShowsEveryColourOnEveryBackground) {
    harness::Session s;
    DrawFixture(s, "palette.ans");
    EXPECT_EQ(Trimmed(harness::ScreenRow(1)), " PALETTE");
    EXPECT_EQ(AttrAt(2, 1), 0x1F);
    // Maps the card's colour digits to PC attribute colours: digit 1 is 4 and digit 4 is 1. For b
    // 1 and f 3 the cells are 0x46, then 0x4E with the bright bit, and the blinking star of that
    // row is 0xC7.
    const std::uint8_t pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int b = 0; b < 8; ++b) {
        const int row = 2 + b;
        EXPECT_EQ(Trimmed(harness::ScreenRow(row)), "0123456701234567*") << row;
        for (int f = 0; f < 8; ++f) {
            EXPECT_EQ(AttrAt(1 + f, row), pc[b] << 4 | pc[f]) << row << ' ' << f;
            EXPECT_EQ(AttrAt(9 + f, row), pc[b] << 4 | 8 | pc[f]) << row << ' ' << f;
        }
        EXPECT_EQ(AttrAt(17, row), 0x80 | pc[b] << 4 | 7) << row;
    }
    EXPECT_EQ(Trimmed(harness::ScreenRow(10)), "brightblink");
    EXPECT_EQ(AttrAt(1, 10), 0x0E);
    EXPECT_EQ(AttrAt(7, 10), 0x84);
    EXPECT_EQ(Trimmed(harness::ScreenRow(11)), "")
        << "the SAUCE record after character 26 is not drawn";
}

TEST(AnsiArt, CursorPositionedBoxIsClosedAndLabelled) {
    harness::Session s;
    DrawFixture(s, "cursor.ans");
    // Code page 437 double-line corners. Rows 4 and 13 are checked empty further down, so a
    // shifted edge shows.
    EXPECT_EQ(CharAt(10, 5), 0xC9);
    EXPECT_EQ(CharAt(31, 5), 0xBB);
    EXPECT_EQ(CharAt(10, 12), 0xC8);
    EXPECT_EQ(CharAt(31, 12), 0xBC);
    for (int column = 11; column <= 30; ++column) {
        EXPECT_EQ(CharAt(column, 5), 0xCD) << column;
        EXPECT_EQ(CharAt(column, 12), 0xCD) << column;
    }
    for (int row = 6; row <= 11; ++row) {
        EXPECT_EQ(CharAt(10, row), 0xBA) << row;
        EXPECT_EQ(CharAt(31, row), 0xBA) << row;
        EXPECT_EQ(AttrAt(31, row), 0x0B) << row;
    }
    EXPECT_EQ(harness::ScreenText(14, 8, 7), " HELLO ");
    EXPECT_EQ(AttrAt(14, 8), 0x46);
    EXPECT_EQ(harness::ScreenText(14, 9, 10), "cursor art");
    EXPECT_EQ(AttrAt(14, 9), 0x02);
    EXPECT_EQ(Trimmed(harness::ScreenRow(20)), "done");
    EXPECT_EQ(Trimmed(harness::ScreenRow(4)), "");
    EXPECT_EQ(Trimmed(harness::ScreenRow(13)), "");
}

TEST(AnsiArt, FullWidthRowsJoinByTheWrap) {
    harness::Session s;
    DrawFixture(s, "shading.ans");
    const std::pair<std::uint8_t, std::uint8_t> rows[] = {
        {0xB0, 0x04}, {0xB1, 0x02}, {0xB2, 0x06}, {0xDB, 0x01}};
    // A line end after a full row would leave an empty row, so four filled rows in succession show
    // that the wrap alone moved on.
    for (int row = 1; row <= 4; ++row) {
        EXPECT_EQ(harness::ScreenRow(row), std::string(80, static_cast<char>(rows[row - 1].first)))
            << row;
        EXPECT_EQ(AttrAt(1, row), rows[row - 1].second) << row;
        EXPECT_EQ(AttrAt(80, row), rows[row - 1].second) << row;
    }
    EXPECT_EQ(Trimmed(harness::ScreenRow(5)), std::string(79, '-'));
    EXPECT_EQ(AttrAt(80, 5), 0x07) << "the reset comes before the line end";
    EXPECT_EQ(Trimmed(harness::ScreenRow(6)), "end of shading");
}

TEST(AnsiArt, TunePlaysBeforeTheTextAfterIt) {
    harness::Session s;
    std::string row2InTune;
    // 1000 ms falls in the silence between 999 and 1249 with notes still to come, so row 2 has to
    // be empty although the speaker is off.
    s.At(1000, [&] { row2InTune = Trimmed(harness::ScreenRow(2)); });
    DrawFixture(s, "tune.ans");
    EXPECT_EQ(Trimmed(harness::ScreenRow(1)), "A TUNE");
    EXPECT_EQ(AttrAt(1, 1), 0x0D);
    EXPECT_EQ(row2InTune, "");
    EXPECT_EQ(Trimmed(harness::ScreenRow(2)), "after the tune");
    struct Change {
        std::uint64_t atMs;
        unsigned hz;
    };
    // Pairs of a pitch and the 0 that silences it: the first note sounds for 175 ms of a 233 ms
    // step.
    const Change expected[] = {{0, 128},    {175, 0},  {233, 161},  {408, 0},
                               {466, 192},  {641, 0},  {699, 256},  {999, 0},
                               {1249, 256}, {1336, 0}, {1348, 256}, {1435, 0}};
    const auto& log = pc::SpeakerLog();
    ASSERT_EQ(log.size(), std::size(expected));
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].atUs / 1000, expected[i].atMs) << i;
        EXPECT_EQ(log[i].hz, expected[i].hz) << i;
    }
}

}  // namespace
