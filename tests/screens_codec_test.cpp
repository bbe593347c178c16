/*
 * Exercises the crunched screen format in both directions. Small hand-written streams are decoded
 * into a marked buffer and compared byte by byte, so a stray write fails as surely as a wrong
 * cell. Uncrunch and DrawScreen are then tried on the text video memory itself. The encoder is
 * judged only through the decoder: a picture is encoded, decoded again and compared with one built
 * directly from its lines, so when decoder cases fail too, look at those first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/memory.h"
#include "screens/codec.h"
#include "screens/screens.h"

namespace {

constexpr std::size_t kScreenBytes = 32768;
constexpr std::uint8_t kUntouched = 0xEE;

// The index counts cells, not bytes: the character goes to byte index * 2 and the attribute to the
// byte after it.
struct Cell {
    std::uint32_t index;
    std::uint8_t ch;
    std::uint8_t attr;
};

struct DecodeCase {
    const char* what;
    std::vector<std::uint8_t> stream;
    std::uint32_t destination;
    std::vector<Cell> cells;  // every cell the stream writes
};

std::vector<Cell> Cells(std::uint32_t from, std::uint32_t count, std::uint8_t ch,
                        std::uint8_t attr) {
    std::vector<Cell> cells;
    for (std::uint32_t i = 0; i < count; ++i) cells.push_back({from + i, ch, attr});
    return cells;
}

TEST(ScreensCodec, DecodesEachCodeAndTouchesNothingElse) {
    // Codes below 16 set the foreground and 16 to 23 the background, so 4, 17 gives 0x14. Run
    // operands are one less than the count: 25, 9 draws ten blanks. In 27, 12, 19 the attribute is
    // 128 for blink, 48 for background 3 and 12 for the foreground. Next line adds 80 to the
    // starting cell, so three of them lead from cell 10 to 250. The run at cell 16380 has ten
    // characters, but only four fit before the end.
    const DecodeCase cases[] = {
        {"length 0", {}, 0, {}},
        {"25,0 is one blank", {25, 0}, 0, Cells(0, 1, ' ', 0)},
        {"25,255 is 256 blanks", {25, 255}, 0, Cells(0, 256, ' ', 0)},
        {"26,0,16 is one triangle", {26, 0, 16}, 0, Cells(0, 1, 16, 0)},
        {"runs take the current attribute", {4, 17, 25, 9}, 0, Cells(0, 10, ' ', 0x14)},
        {"blink is set", {1, 16, 27, 65}, 0, {{0, 'A', 0x81}}},
        {"a second blink code clears it",
         {1, 16, 27, 65, 27, 66},
         0,
         {{0, 'A', 0x81}, {1, 'B', 0x01}}},
        {"background keeps blink and foreground", {27, 12, 19, 65}, 0, {{0, 'A', 128 + 48 + 12}}},
        {"foreground keeps blink and background", {27, 19, 12, 2, 65}, 0, {{0, 'A', 128 + 48 + 2}}},
        {"next line returns to the starting column",
         {65, 66, 24, 67, 24, 24, 68},
         10,
         {{10, 'A', 0}, {11, 'B', 0}, {90, 'C', 0}, {250, 'D', 0}}},
        {"codes 28-31 do nothing", {28, 29, 30, 31, 65}, 0, {{0, 'A', 0}}},
        {"a run of 26 copies of a code below 32", {14, 26, 3, 24}, 0, Cells(0, 4, 24, 0x0E)},
        {"a cut blank run is not executed", {65, 25}, 0, {{0, 'A', 0}}},
        {"a cut character run is not executed", {65, 26, 5}, 0, {{0, 'A', 0}}},
        {"a character run cut after its code", {65, 26}, 0, {{0, 'A', 0}}},
        {"no wrap or clip at column 80", std::vector<std::uint8_t>(90, ' '), 0,
         Cells(0, 90, ' ', 0)},
        {"cells past the end of video memory are dropped",
         {26, 9, 'x'},
         16380,
         Cells(16380, 4, 'x', 0)},
        {"a destination past the end writes nothing", {65, 24, 66}, 16400, {}},
    };
    for (const DecodeCase& c : cases) {
        // A guard behind the screen shows any write past its end.
        std::vector<std::uint8_t> memory(kScreenBytes + 64, kUntouched);
        // Copied with the guard included, so the comparison below covers the bytes behind the
        // screen too.
        std::vector<std::uint8_t> expected = memory;
        for (const Cell& cell : c.cells) {
            expected[cell.index * 2] = cell.ch;
            expected[cell.index * 2 + 1] = cell.attr;
        }
        // An exactly sized copy lets the sanitizer catch a read past the length.
        std::unique_ptr<std::uint8_t[]> source;
        // For the empty stream the source stays null, so that case also decodes a null pointer
        // with length 0.
        if (!c.stream.empty()) {
            source.reset(new std::uint8_t[c.stream.size()]);
            std::memcpy(source.get(), c.stream.data(), c.stream.size());
        }
        DecodeCrunched(memory.data(), kScreenBytes, source.get(), c.destination,
                       static_cast<std::uint16_t>(c.stream.size()));
        for (std::size_t i = 0; i < memory.size(); ++i) {
            if (memory[i] != expected[i]) {
                ADD_FAILURE() << c.what << ": byte " << i << " is " << int{memory[i]}
                              << ", expected " << int{expected[i]};
                // Reports only the first wrong byte of a case, since one misplaced run would
                // otherwise give hundreds of failures.
                break;
            }
        }
    }
}

TEST(ScreensCodec, DecoderReadsOnlyTheGivenLength) {
    const std::uint8_t stream[] = {65, 66, 67};
    std::vector<std::uint8_t> memory(kScreenBytes, kUntouched);
    // The length is 2 although the stream has three characters, so the third cell must stay
    // untouched.
    DecodeCrunched(memory.data(), kScreenBytes, stream, 0, 2);
    EXPECT_EQ(memory[2], 'B');
    EXPECT_EQ(memory[4], kUntouched);
}

TEST(ScreensCodec, UncrunchWritesTextVideoMemoryAndStaysInsideIt) {
    std::uint8_t* video = TextVideoMemory();
    std::memset(video, 'x', kScreenBytes);
    std::uint8_t* after = video + kScreenBytes;
    const std::uint8_t guard = after[0];
    // Foreground 11 and background 4 give 0x4B. The two letters fill the last two cells, 16382 and
    // 16383; the next line and the 512 blanks after it all fall past the end and must be dropped.
    const std::uint8_t stream[] = {11, 20, 'H', 'i', 24, 25, 255, 25, 255};
    Uncrunch(stream, 16382, sizeof stream);
    EXPECT_EQ(video[16382 * 2], 'H');
    EXPECT_EQ(video[16382 * 2 + 1], 0x4B);
    EXPECT_EQ(video[16383 * 2], 'i');
    EXPECT_EQ(after[0], guard);
    EXPECT_EQ(video[0], 'x') << "no wrap to the start of video memory";
}

TEST(ScreensCodec, DrawScreenStartsAtTheScreensCellWithAFreshAttribute) {
    std::uint8_t* video = TextVideoMemory();
    std::memset(video, 'x', kScreenBytes);
    const std::uint8_t stream[] = {'A', 24, 'B', 24};
    const CrunchedScreen screen{stream, sizeof stream, 720};
    DrawScreen(screen);
    DrawScreen(screen);
    // The next line returns to the starting column, so B stands at 720 + 80 = 800. The cells on
    // either side of A keep the filling.
    EXPECT_EQ(video[720 * 2], 'A');
    EXPECT_EQ(video[720 * 2 + 1], 0);
    EXPECT_EQ(video[800 * 2], 'B');
    EXPECT_EQ(video[719 * 2], 'x');
    EXPECT_EQ(video[721 * 2], 'x');
}

// Decodes an encoded picture and compares every byte with the lines it was made from.
void ExpectRoundTrip(const std::vector<CellLine>& lines, std::uint32_t lead, std::uint32_t start,
                     const char* what) {
    const std::vector<std::uint8_t> stream = EncodeCrunched(lines, lead);
    // The length is cast to 16 bits below, so a longer stream would be cut short without notice.
    ASSERT_LE(stream.size(), 65535u) << what;
    if (!lines.empty()) {
        ASSERT_FALSE(stream.empty()) << what;
        EXPECT_EQ(stream.back(), 24) << what;
    }
    std::vector<std::uint8_t> memory(kScreenBytes, kUntouched), expected(kScreenBytes, kUntouched);
    // The lead goes in first and the lines overwrite it, since they are placed from the start cell
    // and not from the end of the lead. With a lead of 1986 the T on the second line lands on cell
    // 80, inside the blanks.
    for (std::uint32_t i = 0; i < lead; ++i)
        expected[(start + i) * 2] = ' ', expected[(start + i) * 2 + 1] = 0;
    for (std::size_t l = 0; l < lines.size(); ++l)
        for (std::size_t c = 0; c < lines[l].size(); ++c) {
            // A line longer than 80 cells runs on into the rows below, and later lines overwrite
            // it there: of the 300 blanks, cells 80 to 159 end up as blocks.
            expected[(start + l * 80 + c) * 2] = lines[l][c].Char;
            expected[(start + l * 80 + c) * 2 + 1] = lines[l][c].Attr;
        }
    DecodeCrunched(memory.data(), kScreenBytes, stream.data(), start,
                   static_cast<std::uint16_t>(stream.size()));
    EXPECT_EQ(memory, expected) << what;
}

TEST(ScreensCodec, EncoderRoundTripsCraftedPictures) {
    // Character 16 would be read as a colour code if it stood alone in the stream, so the encoder
    // has to write it as a run even for a single cell.
    const ScreenCell blank{' ', 0x1F}, arrow{16, 0x8E}, block{0xDB, 0x03};
    ExpectRoundTrip({}, 0, 0, "no lines");
    ExpectRoundTrip({{}, {}, {blank}}, 0, 0, "empty lines first");
    // One run code holds at most 256 cells, so 300 need more than one.
    ExpectRoundTrip({CellLine(300, blank), CellLine(80, block)}, 0, 0,
                    "runs longer than 256 cells");
    ExpectRoundTrip({CellLine(257, arrow), {arrow}, {arrow, arrow}}, 0, 0, "characters below 32");
    ExpectRoundTrip({{blank, {' ', 0x9F}, blank, {'A', 0xF0}, {'A', 0x70}}}, 0, 0,
                    "blink on and off");
    ExpectRoundTrip({{}, {{'T', 0x03}}}, 1986, 0, "blank lead past column 80");
    ExpectRoundTrip({{{'x', 0}}, {{'y', 7}}}, 0, 720, "start on row 10");
}

TEST(ScreensCodec, EncoderRoundTripsRandomPictures) {
    // The fixed seed yields the same pictures on each run, so a failure can be repeated.
    std::mt19937 random(1995);
    // Mixes characters that share their values with codes and ordinary ones; 32 is listed three
    // times to make blanks frequent.
    const std::uint8_t chars[] = {0, 1, 16, 24, 25, 26, 27, 31, 32, 32, 32, 65, 176, 219, 255};
    for (int picture = 0; picture < 200; ++picture) {
        std::vector<CellLine> lines(random() % 26);
        for (CellLine& line : lines) {
            line.resize(random() % 81);
            ScreenCell cell{};
            for (ScreenCell& c : line) {
                // Changes the cell only about one time in three, so neighbours often match and
                // form runs.
                if (random() % 3 == 0)
                    cell = {chars[random() % sizeof chars], static_cast<std::uint8_t>(random())};
                c = cell;
            }
        }
        const std::uint32_t lead = random() % 4 == 0 ? random() % 300 : 0;
        // The lead covers the first line's cells from the start cell on, so that line has to be
        // empty whenever there is a lead.
        if (lead > 0 && !lines.empty()) lines.front().clear();
        ExpectRoundTrip(lines, lead, 0, "random picture");
    }
}

}  // namespace
