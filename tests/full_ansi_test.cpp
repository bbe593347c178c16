#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ansi/display.h"
#include "ansi/full_ansi.h"
#include "ansi/interpreter.h"
#include "app/state/appstate.h"
#include "files/sauce.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/terminal/frame.h"
#include "platform/terminal/palette.h"
#include "platform/textfile.h"
#include "tests/harness/session.h"
#include "tests/sauce_fixture.h"

namespace {

using harness::AttrAt;
using harness::CharAt;
using harness::Trimmed;

// The escape character and bracket that open a control sequence.
const std::string E = "\x1b[";

// The options of a command line for one test, and the plain program again after it.
struct LaunchWith {
    explicit LaunchWith(LaunchOptions options) { Launch = std::move(options); }
    // Goes back to the defaults, not to the options before, so two of these must not overlap in
    // one test.
    ~LaunchWith() { Launch = LaunchOptions{}; }
    // The destructor of a copy would reset Launch while the first object was still in use.
    LaunchWith(const LaunchWith&) = delete;
    LaunchWith& operator=(const LaunchWith&) = delete;
};

LaunchOptions Full() {
    LaunchOptions o;
    o.fullAnsi = true;
    return o;
}

// Draws ART.ANS of the session as ShowAnsiFile starts a file, without its end wait.
// bytesPerStep 1: every sequence read a byte at a time, as one cut by the end
// of a block is, not decided where it lies whole.
void DrawFile(harness::Session& s, std::size_t bytesPerStep = kFullBlockBytes) {
    s.Run(600'000, [bytesPerStep] {
        App = AppState{};
        StartConsole();
        SetTextMode(3);
        StartDisplayState();
        if (Launch.fullAnsi) {
            StartFullDisplay("ART.ANS");
            std::size_t bytes = 0;
            while (FullDisplayStep(bytesPerStep, 0, bytes)) {}
            EndFullDisplay();
        } else {
            OpenTextFile(App.AnsiFile, "ART.ANS");
            while (AnsiElement(0)) {}
            CloseTextFile(App.AnsiFile);
        }
    });
}

void Draw(const std::string& art, std::size_t bytesPerStep = kFullBlockBytes) {
    harness::Session s;
    s.WriteFile("art.ans", art);
    DrawFile(s, bytesPerStep);
}

// Shows a file of the session as the program starts one, its end wait included.
void ShowFile(const char* name) {
    App = AppState{};
    StartConsole();
    App.LineMode = 25;
    App.AnsiFile.name = name;
    ShowAnsiFile(0, 3);
}

using fixture::SauceRecordBytes;

std::string CommentLine(const std::string& line) {
    std::string text = line;
    // Comment lines have a fixed width of 64 and no line end, so the padding alone separates them.
    text.resize(64, ' ');
    return text;
}

struct CellCase {
    std::string art;
    int column, row;
    char ch;
    int attr;  // -1: not checked
};

// A cell of the picture drawn (1-based); one not in being is a blank in the default colours.
std::uint8_t CanvasByte(int column, int row, int which) {
    const pc::Canvas& c = pc::TheCanvas();
    if (row > static_cast<int>(c.rows) || column > c.columns) return which == 0 ? ' ' : 0x07;
    return c.cells[2 * (static_cast<std::size_t>(row - 1) * c.columns + column - 1) + which];
}
std::uint8_t CanvasChar(int column, int row) { return CanvasByte(column, row, 0); }
int CanvasAttr(int column, int row) { return CanvasByte(column, row, 1); }

void ExpectCells(const std::vector<CellCase>& cases) {
    for (const CellCase& c : cases) {
        Draw(c.art);
        SCOPED_TRACE(c.art);
        EXPECT_EQ(CanvasChar(c.column, c.row), static_cast<std::uint8_t>(c.ch));
        if (c.attr >= 0) {
            EXPECT_EQ(CanvasAttr(c.column, c.row), c.attr);
        }
    }
}

TEST(FullAnsi, SequencesLeaveTheCells) {
    LaunchWith full(Full());
    const CellCase cases[] = {
        // colours: background first, many parameters, any order
        {E + "40;37mX", 1, 1, 'X', 0x07},
        {E + "44;1;33mX", 1, 1, 'X', 0x1E},
        {E + "0;1;5;31mX", 1, 1, 'X', 0x8C},
        {E + "1;31m" + E + "mX", 1, 1, 'X', 0x07},
        {E + "1;31m" + E + "22mX", 1, 1, 'X', 0x04},
        {E + "5;32m" + E + "25mX", 1, 1, 'X', 0x02},
        {E + "32;41m" + E + "39;49mX", 1, 1, 'X', 0x07},
        {E + "91;104mX", 1, 1, 'X', 0x9C},
        {E + "31;44;7mX", 1, 1, 'X', 0x41},
        {E + "1;31;44;7mX", 1, 1, 'X', 0x49},  // the intensity stays the foreground's
        {E + "31;104;7mX", 1, 1, 'X', 0xC1},   // and the bright background its own
        {E + "32;8mX", 1, 1, 'X', 0x00},
        {E + "2;31mX", 1, 1, 'X', 0x04},  // faint: no such attribute
        {E + "7;27;31mX", 1, 1, 'X', 0x04},
        {E + "38;5;196mX", 1, 1, 'X', 0x04},
        {E + "38;5;231mX", 1, 1, 'X', 0x0F},
        {E + "38;2;250;250;80mX", 1, 1, 'X', 0x0E},
        {E + "48;5;21mX", 1, 1, 'X', 0x17},
        {E + "38;5mX", 1, 1, 'X', 0x07},  // cut short: no colour
        // cursor
        {E + "5;10HX", 10, 5, 'X', -1},
        {E + "5HX", 1, 5, 'X', -1},
        {E + ";10fX", 10, 1, 'X', -1},
        {E + "100;100H" + E + "DX", 79, 100, 'X', -1},
        {E + "10;10H" + E + "20AX", 10, 1, 'X', -1},
        {E + "3;3H" + E + "0CX", 4, 3, 'X', -1},
        {E + "5BX", 1, 6, 'X', -1},
        {E + "255CX", 80, 1, 'X', -1},
        {E + "7GX", 7, 1, 'X', -1},
        {E + "5;5H" + E + "s" + E + "H" + E + "uX", 5, 5, 'X', -1},
        // erasing
        {"ABCDEF" + E + "1;3H" + E + "K", 3, 1, ' ', -1},
        {"ABCDEF" + E + "1;3H" + E + "0K", 2, 1, 'B', -1},
        {"ABCDEF" + E + "1;3H" + E + "1K", 3, 1, ' ', -1},
        {"ABCDEF" + E + "1;3H" + E + "1K", 4, 1, 'D', -1},
        {"ABCDEF" + E + "1;3H" + E + "2K", 6, 1, ' ', -1},
        {"AB\r\nCD" + E + "1;2H" + E + "J", 1, 1, 'A', -1},
        {"AB\r\nCD" + E + "1;2H" + E + "J", 1, 2, ' ', -1},
        {"AB\r\nCD" + E + "2;1H" + E + "1J", 2, 1, ' ', -1},
        {"AB\r\nCD" + E + "2;1H" + E + "1J", 2, 2, 'D', -1},
        {"AB\r\nCD" + E + "2JX", 1, 1, 'X', -1},
        {E + "44m" + E + "2J", 40, 20, ' ', 0x07},
        // swallowed whole
        {E + "?7hX", 1, 1, 'X', -1},
        {E + "=7hX", 1, 1, 'X', -1},
        {E + "12;34;56zX", 1, 1, 'X', -1},
        {E + "1 qX", 1, 1, 'X', -1},
    };
    ExpectCells(std::vector<CellCase>(std::begin(cases), std::end(cases)));
}

const std::string kFullLine(80, '=');

TEST(FullAnsi, TheRulesOfTheEditors) {
    LaunchWith full(Full());
    ExpectCells({
        // control strings, ended by BEL, by ST, by CAN, cut by a sequence of their own
        {"A\x1b]8;;http://example.org/\aB\x1b]8;;\aC", 3, 1, 'C', -1},
        {"\x1b]0;a title\x1b\\X", 1, 1, 'X', -1},
        {"\x1bPq#0;2;0;0;0#0~~@@vv@@~~$-\x1b\\X", 1, 1, 'X', -1},
        {"\x1b_app\x1b\\\x1b^privacy\x07\x1bXsos\x1b\\X", 1, 1, 'X', -1},
        {"\x1bPq~~\x18X", 1, 1, 'X', -1},
        {"\x1b]8;;unended" + E + "31mX", 1, 1, 'X', 0x04},
        // line ends: CR LF, LF CR, CR CR LF and LF alone are one; LF LF two
        {"A\r\nB", 1, 2, 'B', -1},
        {"A\n\rB", 1, 2, 'B', -1},
        {"A\r\r\nB", 1, 2, 'B', -1},
        {"AB\nC", 1, 2, 'C', -1},
        {"A\n\nB", 1, 3, 'B', -1},
        {"AB\rC", 1, 1, 'C', -1},
        // a full line goes on at the next row at once, as ansilove reads it
        {kFullLine + "B", 1, 2, 'B', -1},
        {kFullLine + "\r\nB", 1, 3, 'B', -1},
        {kFullLine + "\r\nB", 1, 2, ' ', 0x07},
        // the canvas grows downward: rows below 25, new rows blank in the default colours
        {E + "40;5HX", 5, 40, 'X', -1},
        {E + "30dX", 1, 30, 'X', -1},
        {"A" + E + "30BX", 2, 31, 'X', -1},
        {E + "44mA" + E + "5;1HB", 1, 3, ' ', 0x07},
        {E + "44mA" + E + "5;1HB", 2, 5, ' ', 0x07},
        {E + "44mA" + E + "5;1HB", 1, 5, 'B', 0x17},
        // TAB to the next multiple of 8, held at the right edge as the cursor moves are
        {"A\tB", 9, 1, 'B', -1},
        {"12345678\tB", 17, 1, 'B', -1},
        {E + "75G\t\tX", 80, 1, 'X', -1},
        {"A" + E + "200CX", 80, 1, 'X', -1},
        // other control characters are glyphs of code page 437
        {"AB\x08", 3, 1, '\x08', -1},
        {"\x07\x01", 2, 1, '\x01', -1},
        {"AB\x1a" + std::string("CD"), 3, 1, ' ', -1},
    });
}

TEST(FullAnsi, ASequenceReadWholeOrAByteAtATimeIsTheSame) {
    LaunchWith full(Full());
    const std::string arts[] = {
        E + "0;1;33;44mA" + E + "5;10HB" + E + "2A" + E + ";3fC" + E + "m" + E + "38;2;1;2;3mD",
        E + "1;;2H" + E + ";m" + E + "65536;99999CX" + E + "?33h" + E + "5;104mY" + E + "?33l",
        E + "1 qA" + E + ">1cB" + E + "12:34mC" + E + "3\x07D" + E + "0;200;100;50tE",
        E + "s" + E + "3BF" + E + "u" + E + "KG" + E + "1;1H" + E + "0J" + E + "M nothing\x0eH",
    };
    for (const std::string& art : arts) {
        SCOPED_TRACE(art);
        Draw(art);
        const pc::Canvas whole = pc::TheCanvas();
        Draw(art, 1);
        const pc::Canvas& bytes = pc::TheCanvas();
        EXPECT_EQ(whole.rows, bytes.rows);
        EXPECT_EQ(whole.cells, bytes.cells);
        EXPECT_EQ(whole.colours, bytes.colours);
        EXPECT_EQ(whole.ice, bytes.ice);
    }
}

// A string that never ends is swallowed up to its bound, and the art behind it is drawn.
TEST(FullAnsi, AnUnendedControlStringEndsAtItsBound) {
    LaunchWith full(Full());
    Draw("\x1bP" + std::string(kMaxControlStringBytes, 'q') + "XY");
    EXPECT_EQ(CanvasChar(1, 1), 'X');
    EXPECT_EQ(CanvasChar(2, 1), 'Y');
    Draw("\x1bP" + std::string(kMaxControlStringBytes - 1, 'q') + "\x1b\\XY");
    EXPECT_EQ(CanvasChar(1, 1), 'X');
}

TEST(FullAnsi, ColoursOfTheirOwn) {
    LaunchWith full(Full());
    constexpr std::uint32_t kAttr = pc::kAttributeColour;
    struct ColourCase {
        std::string art;
        std::uint32_t fore, back;
        int attr;
    };
    const ColourCase cases[] = {
        {E + "38;2;10;20;30mX", 0x0A141E, kAttr, 0x00},
        {E + "48;2;200;100;50mX", kAttr, 0xC86432, 0x67},
        {E + "0;200;100;50tX", kAttr, 0xC86432, 0x67},  // PabloDraw's background
        {E + "1;250;250;80tX", 0xFAFA50, kAttr, 0x0E},  // and foreground
        {E + "1;1;2tX", kAttr, kAttr, 0x07},              // not its form: nothing
        {E + "38;5;196mX", 0xFF0000, kAttr, 0x04},
        {E + "48;5;232mX", kAttr, 0x080808, 0x07},
        {E + "38;5;9mX", kAttr, kAttr, 0x0C},  // the 16: the attribute's own
        {E + "38;2;1;2;3m" + E + "31mX", kAttr, kAttr, 0x04},
        {E + "38;2;1;2;3;48;2;4;5;6m" + E + "0mX", kAttr, kAttr, 0x07},
        {E + "38;2;1;2;3;7mX", kAttr, 0x010203, 0x00},
        {E + "48;2;1;2;3m" + E + "K", kAttr, 0x010203, 0x07},  // erased in the colours
        // A bright one's nearest of the 16 takes no blink bit: the text stays.
        {E + "48;2;250;128;7mX", kAttr, 0xFA8007, 0x47},
        {E + "48;5;208mX", kAttr, 0xFF8700, 0x67},
        {E + "5;48;2;250;128;7mX", kAttr, 0xFA8007, 0xC7},  // asked to blink, it blinks
        // Bold is the SGR's, whatever the 24-bit colours between.
        {E + "38;2;255;255;255m" + E + "31mX", kAttr, kAttr, 0x04},
        {E + "1m" + E + "38;2;10;10;10m" + E + "37mX", kAttr, kAttr, 0x0F},
    };
    for (const ColourCase& c : cases) {
        Draw(c.art);
        SCOPED_TRACE(c.art);
        const pc::CellColours own = pc::CanvasColoursAt(0, 0);
        EXPECT_EQ(own.fore, c.fore);
        EXPECT_EQ(own.back, c.back);
        EXPECT_EQ(CanvasAttr(1, 1), c.attr);
    }
    Draw(E + "38;2;1;2;3mX" + E + "0mY");
    EXPECT_EQ(pc::CanvasColoursAt(0, 1), pc::CellColours{}) << "the plane, once made, is kept right";
    Draw("plain");
    EXPECT_TRUE(pc::TheCanvas().colours.empty()) << "no plane for a picture of attributes";
    EXPECT_EQ(pc::CurrentScreen().colours, nullptr);
    Draw(E + "48;2;1;2;3mX");
    ASSERT_NE(pc::CurrentScreen().colours, nullptr) << "the screen shows the cell's colours";
    EXPECT_EQ(pc::CurrentScreen().colours->cells[0].back, 0x010203u);
}

TEST(FullAnsi, ThePicturesOwnPalette) {
    LaunchWith full(Full());
    struct PaletteCase {
        std::string art;
        std::size_t slot;  // BIOS order
        std::uint32_t rgb;
    };
    const PaletteCase cases[] = {
        {"\x1b]4;1;rgb:ff/00/80\a", 4, 0xFF0080},
        {"\x1b]4;9;#102030\x1b\\", 12, 0x102030},
        {"\x1b]4;2;rgb:f/8/0;3;rgb:ffff/0000/8080\a", 2, 0xFF8800},
        {"\x1b]4;2;rgb:f/8/0;3;rgb:ffff/0000/8080\a", 6, 0xFF0080},
        {"\x1b]4;1;rgb:ff/00/80\a\x1b]104\a", 4, 0xAA0000},
        {"\x1b]4;1;rgb:ff/00/80;2;#00ff00\a\x1b]104;2\a", 4, 0xFF0080},
        {"\x1b]4;1;rgb:ff/00/80;2;#00ff00\a\x1b]104;2\a", 2, 0x00AA00},
        {"\x1b]4;1;nonsense\a\x1b]4;16;#ffffff\a", 4, 0xAA0000},
    };
    for (const PaletteCase& c : cases) {
        Draw(c.art + "X");
        SCOPED_TRACE(c.art);
        EXPECT_EQ(pc::TheCanvas().palette[c.slot], c.rgb);
    }
    Draw("\x1b]4;1;rgb:ff/00/80\aX");
    ASSERT_NE(pc::CurrentScreen().colours, nullptr);
    EXPECT_EQ(pc::CurrentScreen().colours->palette[4], 0xFF0080u);
}

TEST(FullAnsi, TheDosInterpreterStaysWithoutIt) {
    Draw(E + "44;1;33mX");
    // The plain interpreter gives up on the sequence at its third parameter and draws the rest as
    // text.
    EXPECT_EQ(Trimmed(harness::ScreenRow(1)), "33mX");
    Draw("AB\nCD");
    // Here a line feed only moves down, so C lands in column 3, right after where AB ended.
    EXPECT_EQ(CharAt(3, 2), 'C');
}

TEST(FullAnsi, MusicStillPlays) {
    LaunchWith full(Full());
    // The music runs up to the 0x0E byte. The text kept leaves out the MF before it and the 0x0E
    // after it, and X in the first cell shows that none of it was drawn.
    Draw(E + "MF T120 L4 C\x0eX");
    EXPECT_EQ(App.MusicText, " T120 L4 C");
    EXPECT_EQ(CharAt(1, 1), 'X');
}

TEST(Sauce, RecordsAndTheirComments) {
    const std::string art = "ART\r\n";
    {
        // The byte 0x1A ends the picture, so artBytes counts only the 5 bytes before it. The
        // padding blanks are trimmed from the texts, and flag bit 0 asks for iCE colours.
        const SauceRecord r = ParseSauce(art + '\x1a' + SauceRecordBytes("Dusk", 0, 1, 160));
        EXPECT_TRUE(r.present);
        EXPECT_EQ(r.title, "Dusk");
        EXPECT_EQ(r.author, "Artist");
        EXPECT_EQ(r.group, "Group");
        EXPECT_EQ(SauceDateText(r.date), "07/04/1996");
        EXPECT_EQ(r.width, 160);
        EXPECT_TRUE(r.ice);
        EXPECT_TRUE(r.comments.empty());
        EXPECT_EQ(r.artBytes, art.size());
    }
    {
        // The comment block lies between the end-of-file byte and the record, and the record's
        // count of 2 says how many lines to read.
        const std::string file = art + '\x1a' + "COMNT" + CommentLine("first") +
                                 CommentLine("second") + SauceRecordBytes("T", 2, 0);
        const SauceRecord r = ParseSauce(file);
        ASSERT_EQ(r.comments.size(), 2u);
        EXPECT_EQ(r.comments[0], "first");
        EXPECT_EQ(r.comments[1], "second");
        EXPECT_FALSE(r.ice);
        EXPECT_EQ(r.artBytes, art.size());
    }
    {  // no EOF byte before the record: the picture ends where the record starts
        const SauceRecord r = ParseSauce(art + SauceRecordBytes("T", 0, 0));
        EXPECT_TRUE(r.present);
        EXPECT_EQ(r.artBytes, art.size());
    }
    {  // comments counted that are not there: the record alone
        const SauceRecord r = ParseSauce(art + '\x1a' + SauceRecordBytes("T", 3, 0));
        EXPECT_TRUE(r.comments.empty());
        EXPECT_EQ(r.artBytes, art.size());
    }
    // Too short, plain text, long enough but without the mark, and a record that lacks its first
    // letter. The last has the iCE flag set, so a false ice shows that its flags were not taken.
    // With no record the whole file counts as picture.
    for (const std::string& none : {std::string(), std::string("SAUCE00"), art,
                                    std::string(200, 'x'), SauceRecordBytes("T", 0, 1).substr(1)}) {
        const SauceRecord r = ParseSauce(none);
        EXPECT_FALSE(r.present);
        EXPECT_FALSE(r.ice);
        EXPECT_EQ(r.artBytes, none.size());
    }
}

// The record's width, letter spacing and aspect reach the canvas; its font is read.
TEST(Sauce, TheRecordIsObeyed) {
    LaunchWith full(Full());
    using fixture::kSauceEightDots, fixture::kSauceNineDots, fixture::kSauceStretched;
    const std::string wide = std::string(100, 'A') + "B" + std::string(59, 'C') + "D";
    Draw(wide + '\x1a' + SauceRecordBytes("Wide", 0, kSauceEightDots | kSauceStretched, 160, "IBM VGA"));
    const pc::Canvas& c = pc::TheCanvas();
    EXPECT_EQ(c.columns, 160);
    EXPECT_EQ(CanvasChar(101, 1), 'B');
    EXPECT_EQ(CanvasChar(1, 2), 'D') << "the 161st character starts the second row";
    EXPECT_TRUE(c.eightDotCells);
    EXPECT_FALSE(c.squarePixels);
    EXPECT_EQ(App.FullDisplay.Sauce.fontName, "IBM VGA");
    Draw(wide + '\x1a' + SauceRecordBytes("Nine", 0, kSauceNineDots, 0));
    EXPECT_EQ(pc::TheCanvas().columns, 80) << "no width given: 80";
    EXPECT_FALSE(pc::TheCanvas().eightDotCells);
    EXPECT_TRUE(pc::TheCanvas().squarePixels);
    EXPECT_EQ(CanvasChar(21, 2), 'B');
}

// A picture wider than the screen: the view follows the cursor as it draws,
// and the end wait's arrows move it sideways.
TEST(Sauce, AWidePictureIsPannedInTheEndWait) {
    LaunchWith full(Full());
    harness::Session s;
    std::string row;
    for (int i = 0; i < 120; ++i) row.push_back(static_cast<char>('0' + i % 10));
    s.WriteFile("wide.ans", row + "\r\nend" + '\x1a' + SauceRecordBytes("W", 0, 0, 120));
    std::vector<std::string> starts;
    const auto start = [&starts] { starts.push_back(harness::ScreenText(1, 1, 3)); };
    s.At(100, start);
    s.Extended(200, pc::scan::Right);
    s.At(250, start);
    s.Extended(300, pc::scan::Left);
    s.Extended(350, pc::scan::Left);
    s.At(400, start);
    s.Type(500, "x");
    s.Run(1000, [] { ShowFile("WIDE.ANS"); });
    const std::vector<std::string> expected{"012", "123", "012"};
    EXPECT_EQ(starts, expected) << "the cursor ended at column 4 of row 2: the view at the left";
}

TEST(Sauce, TheRecordIsNotDrawnEvenWithoutAnEndOfFileByte) {
    LaunchWith full(Full());
    Draw("AB" + SauceRecordBytes("Title", 0, 0));
    EXPECT_EQ(Trimmed(harness::ScreenRow(1)), "AB");
    // The 128 bytes of the record would run past column 80, so a drawn record would show on this
    // row too.
    EXPECT_EQ(Trimmed(harness::ScreenRow(2)), "");
}

TEST(Ice, BrightBackgroundsFromTheRecordOrTheOption) {
    const std::string art = E + "104mX";
    {
        LaunchWith full(Full());
        Draw(art);
        EXPECT_TRUE(pc::CurrentScreen().blink);
        Draw(art + '\x1a' + SauceRecordBytes("T", 0, 1));
        EXPECT_FALSE(pc::CurrentScreen().blink);
        EXPECT_EQ(AttrAt(1, 1), 0x97);
        Draw(E + "48;2;250;128;7mX" + '\x1a' + SauceRecordBytes("T", 0, 1));
        EXPECT_EQ(AttrAt(1, 1), 0xC7) << "a bright 24-bit background's nearest takes bit 7 here";
    }
    {
        LaunchWith full(Full());
        Draw(E + "?33h" + art);
        EXPECT_FALSE(pc::CurrentScreen().blink);
        Draw(E + "?33h" + E + "?33l" + art);
        EXPECT_TRUE(pc::CurrentScreen().blink);
    }
    LaunchOptions forced = Full();
    forced.ice = true;
    LaunchWith ice(forced);
    Draw(art);
    EXPECT_FALSE(pc::CurrentScreen().blink);
    EXPECT_EQ(AttrAt(2, 1), 0x07) << "the cell after X keeps the normal attribute";
}

TEST(Ice, TheOptionInTheDosInterpreterToo) {
    for (const bool ice : {false, true}) {
        LaunchOptions o;
        o.ice = ice;
        LaunchWith launch(o);
        harness::Session s;
        s.WriteFile("blink.ans", E + "5;44mX");
        bool blink = true;
        s.At(100, [&blink] { blink = pc::CurrentScreen().blink; });
        s.Type(200, "x");
        s.Run(1000, [] { ShowFile("BLINK.ANS"); });
        EXPECT_EQ(blink, !ice);
    }
}

TEST(Ice, TheTerminalShowsBitSevenAsABrightBackground) {
    // 0x9E is 1001 1110. With blinking off the background is 9 and the foreground 14; with
    // blinking on the top bit means blink, which leaves background 1.
    std::uint8_t cells[2] = {'X', 0x9E};
    pc::ScreenView screen;
    screen.columns = 1;
    screen.rows = 1;
    screen.cells = cells;
    const pc::term::Viewport view{0, 0, 1, 1, false, false};
    // Without blinking, both phases must give the same colours.
    for (const bool blinkOn : {true, false}) {
        screen.blink = false;
        const pc::term::Frame ice = pc::term::ComposeFrame(screen, {}, blinkOn, view);
        EXPECT_EQ(ice.cells[0].bg, pc::term::kVgaPalette[9]);
        EXPECT_EQ(ice.cells[0].fg, pc::term::kVgaPalette[14]);
    }
    screen.blink = true;
    const pc::term::Frame blinking = pc::term::ComposeFrame(screen, {}, false, view);
    EXPECT_EQ(blinking.cells[0].bg, pc::term::kVgaPalette[1]);
    EXPECT_EQ(blinking.cells[0].fg, pc::term::kVgaPalette[1]) << "blinking text in its off phase";
}

// A cell's own colours and the picture's palette reach the terminal, which sends
// them in 24 bits, as the nearest of 256 or of 16.
TEST(FullAnsiColours, TheTerminalGetsTheCellsOwnColours) {
    std::uint8_t cells[4] = {'X', 0x07, 'Y', 0x14};
    pc::ScreenColourPlane plane;
    plane.active = true;
    plane.palette[4] = 0x123456;
    plane.cells = {{0xFA8007, pc::kAttributeColour}, {}};
    plane.view.shown = true;
    plane.view.screen.assign(cells, cells + 4);
    pc::ScreenView screen;
    screen.columns = 2;
    screen.rows = 1;
    screen.cells = cells;
    screen.colours = &plane;
    const pc::term::Viewport view{0, 0, 2, 1, false, false};
    const pc::term::Frame frame = pc::term::ComposeFrame(screen, {}, true, view);
    EXPECT_EQ(frame.cells[0].fg, 0xFA8007u);
    EXPECT_EQ(frame.cells[0].bg, 0x000000u);
    EXPECT_EQ(frame.cells[1].fg, 0x123456u) << "the picture's own red";
    EXPECT_EQ(frame.cells[1].bg, pc::term::kVgaPalette[1]);
    // The screen saver draws over the picture in video memory: its cells
    // are the attribute's colours, not the picture's left under them.
    cells[0] = '*';
    const pc::term::Frame saver = pc::term::ComposeFrame(screen, {}, true, view);
    EXPECT_EQ(saver.cells[0].fg, pc::term::kVgaPalette[7]);
    EXPECT_EQ(saver.cells[1].fg, pc::term::kVgaPalette[4]);
    const std::pair<pc::term::ColourDepth, std::string> depths[] = {
        {pc::term::ColourDepth::Direct24, "38;2;250;128;7"},
        {pc::term::ColourDepth::Table256, "38;5;208"},
        {pc::term::ColourDepth::Ansi16, "91"},
    };
    for (const auto& [depth, sent] : depths) {
        std::string out;
        pc::term::AppendColour(out, 0xFA8007, true, depth);
        EXPECT_EQ(out, sent);
    }
}

// Shows TALL.ANS of the session with ShowAnsiFile: the probe once it is
// drawn and after each of the end wait's extended keys, then x ends the
// wait. True when ShowAnsiFile returned.
bool ShownWithEndWaitKeys(harness::Session& s, const std::vector<std::uint8_t>& keys,
                          const std::function<void()>& probe) {
    s.At(100, probe);
    std::uint64_t at = 200;
    for (const std::uint8_t key : keys) {
        s.Extended(at, key);
        s.At(at + 50, probe);
        at += 100;
    }
    s.Type(at, "x");
    bool returned = false;
    s.Run(at + 500, [&returned] {
        ShowFile("TALL.ANS");
        returned = true;
    });
    return returned;
}

// A picture of 60 numbered rows, shown with ShowAnsiFile; the rows on the
// screen are read at each probe.
TEST(TallPicture, TheEndWaitScrollsThroughTheKeptRows) {
    LaunchWith full(Full());
    harness::Session s;
    std::string art;
    for (int i = 1; i <= 60; ++i) art += "Row " + std::to_string(i) + "\r\n";
    s.WriteFile("tall.ans", art);
    std::vector<std::string> tops;
    const bool returned = ShownWithEndWaitKeys(
        s,
        {pc::scan::Home, pc::scan::PgDn, pc::scan::Down, pc::scan::Up, pc::scan::PgUp, pc::scan::Up,
         pc::scan::End, pc::scan::PgDn},
        [&tops] { tops.push_back(Trimmed(harness::ScreenRow(1))); });
    // The screen ends on the cursor's row, the blank one under the last line end;
    // the end wait's last screen is rows 36-60.
    const std::vector<std::string> expected{"Row 37", "Row 1", "Row 26", "Row 27", "Row 26",
                                            "Row 1",  "Row 1", "Row 36", "Row 36"};
    EXPECT_EQ(tops, expected);
    EXPECT_TRUE(returned);
    EXPECT_EQ(App.LastKey, 'x');
}

// The cursor shows only where it is: on the view that holds it, not at the
// edge of one the end wait moved away from it (up, or across a wide picture).
TEST(TallPicture, TheCursorShowsOnlyInAViewThatHoldsIt) {
    LaunchWith full(Full());
    harness::Session s;
    std::string art;
    for (int i = 1; i <= 60; ++i) art += "\r\nRow " + std::to_string(i) + std::string(150, '.');
    s.WriteFile("tall.ans", art.substr(2) + '\x1a' + SauceRecordBytes("T", 0, 0, 160));
    std::vector<bool> shown;
    ShownWithEndWaitKeys(
        s, {pc::scan::Up, pc::scan::Down, pc::scan::Home, pc::scan::End, pc::scan::Left, pc::scan::Right},
        [&shown] { shown.push_back(!pc::CurrentScreen().cursor.Hidden()); });
    // The cursor ends after the last row's text, column 156 of 160: Up leaves
    // it below the view and Down brings it back, as Home and End do, and a
    // view one column left of the one that ends at its column.
    const std::vector<bool> expected{true, false, true, false, true, false, true};
    EXPECT_EQ(shown, expected);
}

// Past the rows kept the top ones go, counted; the end wait's top says so.
TEST(TallPicture, APictureTallerThanWhatIsKeptSaysWhatWent) {
    LaunchWith full(Full());
    harness::Session s;
    std::string art;
    const std::size_t lines = pc::kMaxCanvasRows + pc::kMaxCanvasRows / 10 + 1;
    for (std::size_t i = 1; i <= lines; ++i) art += std::to_string(i) + "\n";
    s.WriteFile("tall.ans", art);
    std::string top;
    s.Extended(100'000, pc::scan::Home);
    s.At(100'100, [&top] { top = Trimmed(harness::ScreenRow(1)); });
    s.Type(100'200, "x");
    s.Run(101'000, [] { ShowFile("TALL.ANS"); });
    const pc::Canvas& c = pc::TheCanvas();
    EXPECT_EQ(c.rows, pc::kMaxCanvasRows);
    EXPECT_EQ(c.droppedRows, lines - pc::kMaxCanvasRows);
    EXPECT_EQ(c.cells[0], '1');
    EXPECT_EQ(c.cells[2 * 4], '2') << "the first row kept is line 10002";
    EXPECT_EQ(top, " 10001 rows above these are not kept");
}

// A move far down a canvas of the widest kind keeps no more cells than the
// bound: the rows above go, counted, and the picture goes on below.
TEST(TallPicture, AWidePictureKeepsFewerRowsNotMoreMemory) {
    LaunchWith full(Full());
    Draw(E + "65535B" + E + "65535BX" + '\x1a' + SauceRecordBytes("W", 0, 0, 4096));
    const pc::Canvas& c = pc::TheCanvas();
    EXPECT_EQ(c.columns, 4096);
    EXPECT_EQ(c.rows, pc::CanvasRowsKept(4096));
    EXPECT_LE(c.rows * 4096, pc::kMaxCanvasCells);
    EXPECT_EQ(c.rows + c.droppedRows, 2u * 65535 + 1);
    EXPECT_EQ(CanvasChar(1, static_cast<int>(c.rows)), 'X');
    EXPECT_EQ(pc::CanvasRowsKept(80), pc::kMaxCanvasRows);
    EXPECT_EQ(pc::CanvasRowsKept(160), pc::kMaxCanvasRows);
}

TEST(TallPicture, EveryTextModeShowsThePicture) {
    LaunchWith full(Full());
    for (const std::uint16_t mode : {1, 3, 7, 259}) {
        harness::Session s;
        s.WriteFile("one.ans", "first\r\nsecond");
        std::string shown;
        s.At(100, [&shown] { shown = Trimmed(harness::ScreenRow(2)); });
        s.Type(200, "x");
        s.Run(1000, [mode] {
            App = AppState{};
            StartConsole();
            App.LineMode = 25;
            App.AnsiFile.name = "ONE.ANS";
            ShowAnsiFile(0, mode);
        });
        EXPECT_EQ(shown, "second") << "mode " << mode;
    }
}

TEST(TallPicture, AClearedScreenStartsThePictureAgain) {
    LaunchWith full(Full());
    std::string art;
    for (int i = 1; i <= 30; ++i) art += "Row " + std::to_string(i) + "\r\n";
    Draw(art);
    // 30 rows and the blank one after them are 6 more than the screen holds.
    EXPECT_TRUE(TallPictureKept());
    Draw(art + E + "2Jafter\r\n");
    // Clearing the screen drops the kept rows, and the one row after it fits.
    EXPECT_FALSE(TallPictureKept());
}

TEST(TallPicture, APictureThatFitsWaitsAsEver) {
    LaunchWith full(Full());
    harness::Session s;
    s.WriteFile("short.ans", "one row\r\n");
    s.Extended(100, pc::scan::Home);
    bool returned = false;
    s.Run(1000, [&returned] {
        ShowFile("SHORT.ANS");
        returned = true;
    });
    EXPECT_TRUE(returned);
    EXPECT_EQ(App.LastKey, 0) << "an extended key ends the wait with its 0";
}

}  // namespace

namespace {

TEST(Sauce, TheInformationScreenShowsTheRecordInFullAnsi) {
    for (const bool withRecord : {true, false}) {
        harness::Session s;
        s.WriteFile("one.ans", "picture\r\n" + (withRecord ? '\x1a' + SauceRecordBytes("Dusk", 0, 1)
                                                           : std::string()));
        LaunchOptions o = Full();
        o.arguments = true;
        o.info = true;
        o.files = {{s.Dir().string(), "ONE.ANS"}};
        LaunchWith launch(o);
        std::vector<std::string> rows;
        s.At(100, [&rows] {
            for (int row = 17; row <= 21; ++row)
                rows.push_back(Trimmed(harness::ScreenText(22, row, 39)));
        });
        // The screen stays until a key, the picture's end wait until the next.
        s.Type(2500, "x");
        s.Type(3000, "x");
        EXPECT_EQ(s.Run(5000), 0);
        const std::vector<std::string> expected =
            withRecord
                ? std::vector<std::string>{" Title:  Dusk", " Author: Artist", " Group:  Group",
                                           " Date:   07/04/1996", " Width:  80  iCE colours"}
                : std::vector<std::string>{" No SAUCE record", "", "", "", ""};
        EXPECT_EQ(rows, expected);
    }
}

}  // namespace
