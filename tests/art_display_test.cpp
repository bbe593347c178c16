// The scene's formats besides ANSI drawn into the full mode's canvas: the
// reader SAUCE or the name chooses, its palette, font and colours, and its PNG.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ansi/full_ansi.h"
#include "app/state/appstate.h"
#include "platform/canvas.h"
#include "platform/console.h"
#include "tests/harness/session.h"
#include "tests/sauce_fixture.h"

namespace {

struct LaunchWith {
    explicit LaunchWith(LaunchOptions options) { Launch = std::move(options); }
    ~LaunchWith() { Launch = LaunchOptions{}; }
    LaunchWith(const LaunchWith&) = delete;
    LaunchWith& operator=(const LaunchWith&) = delete;
};

// Draws a file of that name as the full display starts one.
void DrawAs(const std::string& name, const std::string& bytes) {
    LaunchOptions o;
    o.fullAnsi = true;
    LaunchWith full(o);
    harness::Session s;
    s.WriteFile(name, bytes);
    std::string dosName = name;
    for (char& c : dosName) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    s.Run(600'000, [dosName] {
        App = AppState{};
        StartConsole();
        SetTextMode(3);
        StartFullDisplay(dosName);
        std::size_t done = 0;
        while (FullDisplayStep(kFullBlockBytes, 0, done)) {}
        EndFullDisplay();
    });
}

// A SAUCE record of that data and file type (and TInfo1), behind the EOF byte.
std::string Sauce(std::uint8_t dataType, std::uint8_t fileType, std::uint16_t width = 0,
                  std::uint8_t flags = 0, const std::string& font = "") {
    std::string record = fixture::SauceRecordBytes("T", 0, flags, width, font);
    record[94] = static_cast<char>(dataType);
    record[95] = static_cast<char>(fileType);
    return "\x1a" + record;
}

std::uint8_t Char(int column, int row) {
    const pc::Canvas& c = pc::TheCanvas();
    return c.cells[2 * (static_cast<std::size_t>(row) * c.columns + column)];
}
std::uint8_t Attr(int column, int row) {
    const pc::Canvas& c = pc::TheCanvas();
    return c.cells[2 * (static_cast<std::size_t>(row) * c.columns + column) + 1];
}

// An XBin of 80 x 2 with its palette (1 is pure red), an 8-line font and
// both rows in one compressed run of 'A' in 1Eh.
std::string XBin() {
    std::string x = std::string("XBIN\x1a", 5) + std::string{80, 0, 2, 0, 8, 1 | 2 | 4 | 8};
    std::string palette(48, '\0');
    palette[3] = 63;
    x += palette;
    std::string font(256 * 8, '\0');
    font['A' * 8] = static_cast<char>(0xFF);
    x += font;
    for (int run = 0; run < 160 / 64; ++run) x += std::string{char(0xC0 | 63), 'A', 0x1E};
    x += std::string{char(0xC0 | 31), 'A', 0x1E};
    return x;
}

TEST(ArtDisplay, EachFormatFillsTheCanvas) {
    DrawAs("pic.xb", XBin());
    const pc::Canvas& c = pc::TheCanvas();
    EXPECT_EQ(c.columns, 80);
    EXPECT_EQ(c.rows, 2u);
    EXPECT_EQ(Char(79, 1), 'A');
    EXPECT_EQ(Attr(79, 1), 0x1E);
    EXPECT_EQ(c.palette[1], 0xFF0000u);
    EXPECT_TRUE(c.ice);
    ASSERT_EQ(c.fontHeight, 8);
    ASSERT_EQ(c.font.size(), 256u * 8);
    EXPECT_EQ(c.font['A' * 8], 0xFF);

    // 24-bit colours of their own in the colour plane.
    std::string tundra = std::string("\x18TUNDRA24", 9) + "\x06" "Z" + std::string{0, 0x12, 0x34, 0x56} +
                         std::string{0, 0x65, 0x43, 0x21};
    DrawAs("pic.tnd", tundra);
    EXPECT_EQ(Char(0, 0), 'Z');
    EXPECT_EQ(pc::CanvasColoursAt(0, 0), (pc::CellColours{0x123456, 0x654321}));

    // PCBoard's colour code as the attribute.
    DrawAs("pic.pcb", "@X1Fhi");
    EXPECT_EQ(Char(1, 0), 'i');
    EXPECT_EQ(Attr(1, 0), 0x1F);
}

TEST(ArtDisplay, SauceChoosesTheReaderBeforeTheName) {
    const struct {
        const char* name;
        std::string bytes;
        int columns;
        char first;
    } cases[] = {
        // BIN: 160 columns without SAUCE, SAUCE's file type is half the width.
        {"pic.bin", std::string(320 * 2, 'b'), 160, 'b'},
        {"pic.bin", std::string(40 * 2 * 3, 'c') + Sauce(5, 20), 40, 'c'},
        // An .ans that SAUCE calls XBin is read as one.
        {"pic.ans", XBin() + Sauce(6, 0), 80, 'A'},
        // Plain text: escapes are glyphs.
        {"pic.nfo", "\x1b[31mX", 80, '\x1b'},
        // An ASCII record on an ANSI name stays ANSI.
        {"pic.ans", "\x1b[31mX" + Sauce(1, 0, 80), 80, 'X'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawAs(c.name, c.bytes);
        EXPECT_EQ(pc::TheCanvas().columns, c.columns);
        EXPECT_EQ(Char(0, 0), static_cast<std::uint8_t>(c.first));
    }
}

TEST(ArtDisplay, BytesNotOfTheirFormatSaySo) {
    DrawAs("pic.xb", "not an xbin at all");
    std::string shown;
    for (int x = 0; x < 80; ++x) shown.push_back(static_cast<char>(Char(x, 0)));
    EXPECT_EQ(shown.rfind("not an XBin", 0), 0u) << shown;
    EXPECT_EQ(Attr(0, 0), 0x0C);
}

TEST(ArtDisplay, SauceNamesTheFontTheHostsDrawIn) {
    // Appended, not "x" + ...: g++ 12 at -O3 sees a false overlap there (-Wrestrict).
    std::string file = "x";
    file += fixture::SauceRecordBytes("T", 0, 0, 80, "IBM EGA43");
    DrawAs("pic.ans", file);
    EXPECT_EQ(pc::TheCanvas().fontName, "IBM EGA43");
    EXPECT_TRUE(pc::TheCanvas().font.empty());
}

}  // namespace
