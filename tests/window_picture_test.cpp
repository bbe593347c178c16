// What the window draws of a full-ANSI picture: every column of the canvas
// rows in view, in the picture's letter spacing, font and aspect; video
// memory again once something else has drawn over it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ansi/display.h"
#include "ansi/full_ansi.h"
#include "ansi/interpreter.h"
#include "app/state/appstate.h"
#include "platform/boot.h"
#include "platform/canvas.h"
#include "platform/console.h"
#include "platform/render/render.h"
#include "platform/window/fit.h"
#include "platform/window/frame.h"
#include "platform/window/window_host.h"
#include "tests/harness/session.h"
#include "tests/sauce_fixture.h"

namespace {

using fixture::SauceRecordBytes;
using pc::render::Image;

// Draws ART.ANS in the full mode as ShowAnsiFile does before its end wait,
// then runs the rest of the test's program.
void DrawFull(const std::string& art, const std::function<void()>& then = {}) {
    // Launch is global: it is set before the session starts and put back at the end, so that the
    // next test does not start in the full mode.
    LaunchOptions o;
    o.fullAnsi = true;
    Launch = o;
    harness::Session s;
    s.WriteFile("art.ans", art);
    // The callback runs inside the program, where the view can still be moved and the screen
    // written to. Tests that only look at the finished picture compose their frame after DrawFull
    // returns, from the screen and canvas it leaves behind.
    s.Run(600'000, [&then] {
        App = AppState{};
        StartConsole();
        SetTextMode(3);
        StartDisplayState();
        HideCursor();
        StartFullDisplay("ART.ANS");
        std::size_t bytes = 0;
        // The picture has to be taken to its end before EndFullDisplay.
        while (FullDisplayStep(kFullBlockBytes, 0, bytes)) {}
        EndFullDisplay();
        if (then) then();
    });
    Launch = LaunchOptions{};
}

// Loaded on the first call and shared by the tests after it. The outcome is kept too, so a failed
// load is reported at every call and not just at the first.
const pc::render::Fonts& Fonts() {
    static pc::render::Fonts fonts;
    static const bool loaded = [] {
        std::string error;
        return pc::render::LoadFonts(fonts, error);
    }();
    EXPECT_TRUE(loaded);
    return fonts;
}

// Composes the frame from the screen and canvas as they are now, then draws it. The frame is the
// caller's, for its cells and shape as well as its image. The phases are fixed, so the dots do not
// depend on the time of the call.
void DrawnFrame(pc::window::Frame& frame, Image& image, pc::Aspect aspect = pc::Aspect::Square) {
    pc::window::ComposeFrame(pc::CurrentScreen(), pc::TheCanvas(), pc::MousePointer{}, aspect, frame);
    pc::window::DrawFrame(frame, Fonts(), pc::render::Phases{true, false}, image);
}

// The dots of one cell of an image whose cells are width x height, ink or not.
std::string CellDots(const Image& image, int column, int row, int width, int height) {
    // The bottom left dot of the cell stands for the background, so cells in different colours
    // compare equal if their shapes are the same. The dots run line by line, 144 of them for a
    // cell of 9 x 16.
    std::string dots;
    for (int y = row * height; y < (row + 1) * height; ++y)
        for (int x = column * width; x < (column + 1) * width; ++x)
            dots += image.At(x, y) == image.At(column * width, row * height + height - 1) ? '.' : '#';
    return dots;
}

TEST(WindowPicture, TheCanvasWholeInItsSpacingFontAndAspect) {
    using fixture::kSauceEightDots, fixture::kSauceStretched;
    // imageW and imageH are the dots drawn, before any stretching; shownLines is the height after
    // it. With canvas false the frame comes from video memory.
    struct Case {
        const char* what;
        int width;  // SAUCE's; 0: none
        std::uint8_t flags;
        const char* font;
        bool canvas;
        int imageW, imageH, cellW, cellH;
        int shownLines;  // at scale 1
    };
    // The width is columns times cell width: 160 x 9 = 1440, or 1280 with 8 dots. A stretched
    // picture gets the height that makes 80 columns 4:3, so 720 gives 540 lines and 640 gives 480.
    // 160 columns of 9 dots also get 540, as the dots keep the same proportions. The font sets the
    // drawn height: 25 rows of 14 lines are 350, 50 rows of 8 are 400 and 43 rows of 8 are 344.
    const Case cases[] = {
        {"80 columns of attributes: video memory", 0, 0, "", false, 720, 400, 9, 16, 400},
        {"160 columns", 160, 0, "", true, 1440, 400, 9, 16, 400},
        {"160 columns of 8 dots", 160, kSauceEightDots, "", true, 1280, 400, 8, 16, 400},
        {"40 columns", 40, 0, "", true, 360, 400, 9, 16, 400},
        {"80 columns for a 4:3 screen", 80, kSauceStretched, "", true, 720, 400, 9, 16, 540},
        {"8 dots for a 4:3 screen", 80, kSauceEightDots | kSauceStretched, "", true, 640, 400, 8, 16, 480},
        {"160 columns for a 4:3 screen", 160, kSauceStretched, "", true, 1440, 400, 9, 16, 540},
        {"the EGA's font", 80, 0, "IBM EGA", true, 720, 350, 9, 14, 350},
        {"the EGA's font for a 4:3 screen", 80, kSauceEightDots | kSauceStretched, "IBM EGA", true,
         640, 350, 8, 14, 480},
        {"the VGA's 50-line font: the 50 rows of its screen", 80, 0, "IBM VGA50", true, 720, 400, 9, 8, 400},
        {"... for a 4:3 screen", 80, kSauceStretched, "IBM VGA50", true, 720, 400, 9, 8, 540},
        {"the EGA's 43 rows", 80, 0, "IBM EGA43", true, 720, 344, 9, 8, 344},
        {"the VGA's own font is the screen's", 80, 0, "IBM VGA", true, 720, 400, 9, 16, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a record the picture is still 80 columns wide, so its last character falls in
        // the last column either way.
        const int columns = c.width == 0 ? 80 : c.width;
        // The first cell and the last of the first row: their glyphs tell the font.
        std::string art = "@" + std::string(static_cast<std::size_t>(columns - 2), ' ') + "0";
        // The 1Ah ends the picture's text; the SAUCE record follows it.
        if (c.width != 0) art += '\x1a' + SauceRecordBytes("P", 0, c.flags, static_cast<std::uint16_t>(c.width), c.font);
        DrawFull(art);
        pc::window::Frame frame;
        Image image;
        DrawnFrame(frame, image);
        EXPECT_EQ(frame.canvas, c.canvas);
        EXPECT_EQ(image.width, c.imageW);
        EXPECT_EQ(image.height, c.imageH);
        EXPECT_EQ(pc::window::ShownLines(frame.shape, false), c.shownLines);
        // The same glyphs as a screen of those two characters draws in that cell size.
        pc::render::Screen two;
        // A screen of two cells, drawn with the glyphs the frame chose, gives the expected shapes:
        // its first cell for the picture's first column and its second for the last.
        const std::uint8_t cells[] = {'@', 0x07, '0', 0x07};
        two.columns = 2;
        two.rows = 1;
        two.cells = cells;
        two.eightDotCells = c.cellW == 8;
        two.glyphs = frame.screen.glyphs;
        two.glyphHeight = frame.screen.glyphHeight;
        Image expected;
        pc::render::DrawPicture(two, 25, Fonts(), pc::render::Phases{true, false}, expected);
        // One row high, so a wrong height would make the cell comparisons below read the wrong
        // lines or go past the image.
        ASSERT_EQ(expected.height, c.cellH);
        EXPECT_EQ(CellDots(image, 0, 0, c.cellW, c.cellH), CellDots(expected, 0, 0, c.cellW, c.cellH));
        EXPECT_EQ(CellDots(image, columns - 1, 0, c.cellW, c.cellH), CellDots(expected, 1, 0, c.cellW, c.cellH))
            << "the last column is drawn";
        // The second column is a space. If the glyph had not been drawn, both cells would be blank
        // and equal.
        EXPECT_NE(CellDots(image, 0, 0, c.cellW, c.cellH), CellDots(image, 1, 0, c.cellW, c.cellH));
    }
}

// The record does not ask for stretching, so the 480 lines come from the window's aspect alone.
// The canvas is drawn once and composed twice, which leaves the aspect as the only difference.
TEST(WindowPicture, TheWindowsOwnAspectStretchesEveryPicture) {
    DrawFull("X\x1a" + SauceRecordBytes("P", 0, fixture::kSauceEightDots, 160));
    pc::window::Frame frame;
    Image image;
    DrawnFrame(frame, image, pc::Aspect::Monitor);
    EXPECT_EQ(pc::window::ShownLines(frame.shape, false), 480);
    DrawnFrame(frame, image, pc::Aspect::Square);
    EXPECT_EQ(pc::window::ShownLines(frame.shape, false), 400);
}

// A tall wide picture: the rows in view are the display's, moved by the end
// wait; what else draws over the screen (the saver) is video memory alone.
TEST(WindowPicture, TheRowsInViewAndWhatDrawsOverThem) {
    std::string art;
    // From row 10 on, the label takes 6 characters and the dots 150, which puts the bar in column
    // 156. The line end after row 60 leaves the cursor on a 61st row, so the 25 rows in view are
    // 37 to 61.
    for (int i = 1; i <= 60; ++i) art += "Row " + std::to_string(i) + std::string(150, '.') + "|\r\n";
    pc::window::Frame frame;
    Image image;
    // Reads the frame as the latest DrawnFrame left it. A cell is two bytes, the character first,
    // and a row of this picture is 160 cells.
    const auto rowText = [&frame](int row) {
        std::string text;
        for (int c = 0; c < 7; ++c) text += static_cast<char>(frame.cells[2 * (row * 160 + c)]);
        return text;
    };
    DrawFull(art + '\x1a' + SauceRecordBytes("T", 0, 0, 160), [&] {
        DrawnFrame(frame, image);
        ASSERT_TRUE(frame.canvas);
        EXPECT_EQ(rowText(0), "Row 37.") << "the view follows the cursor to the last row";
        EXPECT_EQ(frame.cells[2 * (24 * 160)], ' ') << "the cursor's row, under the last line end";
        EXPECT_EQ(frame.cells[2 * (23 * 160 + 156)], '|') << "every column of the rows in view";
        // The first row, panned 80 columns to the right. The frame must still begin at column 0
        // and hold all 160 columns, hence the 1440 dots.
        ShowCanvasAt(0, 80);
        DrawnFrame(frame, image);
        ASSERT_TRUE(frame.canvas);
        EXPECT_EQ(rowText(0), "Row 1..") << "the view moved by the end wait, whole across wherever it is panned";
        EXPECT_EQ(rowText(24), "Row 25.");
        EXPECT_EQ(image.width, 1440);

        // The saver's blank screen is drawn as it is, in the screen's cells.
        std::memset(TextVideoMemory(), 0, 4000);
        // Nothing told the display about the overwritten memory; the changed cells are enough to
        // make the frame leave the canvas and go back to 80 columns of 9 dots.
        DrawnFrame(frame, image);
        EXPECT_FALSE(frame.canvas);
        EXPECT_EQ(image.width, 720);
        // Cells of zeros are black on black, so not one dot may be lit; any that were would be
        // left from the picture.
        int ink = 0;
        for (const pc::render::Rgb p : image.pixels) ink += p != 0;
        EXPECT_EQ(ink, 0);
        ShowCanvasAt(0, 0);
        DrawnFrame(frame, image);
        EXPECT_TRUE(frame.canvas) << "the display's screen again";
        SetTextMode(3);
        DrawnFrame(frame, image);
        EXPECT_FALSE(frame.canvas) << "a mode set ends the picture";
    });
}

// A font of 8 lines (IBM VGA50) fills the 400 lines of its screen with 50
// rows: a short picture whole from its top, a tall one ending where the
// display's view ends, the cursor on its row.
TEST(WindowPicture, AFontOfEightLinesShowsTheRowsOfItsScreen) {
    struct Case {
        int rows;
        const char* first;  // the frame's first row, drawn and in the end wait's Home
        const char* home;
        int cursorY;
    };
    // With 30 rows the whole picture fits the 50, and the cursor is on the last, index 29. With
    // 100 rows the frame shows the last 50, 51 to 100, with the cursor at index 49; from Home it
    // shows 1 to 50.
    const Case cases[] = {{30, "Row 1", "Row 1", 29}, {100, "Row 51", "Row 1", 49}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        std::string art;
        // The line end stands before each row, and the first is cut off below. None follows the
        // last row, so the cursor stays on it and does not open another.
        for (int i = 1; i <= c.rows; ++i) art += "\r\nRow " + std::to_string(i);
        pc::window::Frame frame;
        Image image;
        // Trailing spaces are dropped so that "Row 1" compares equal to its label and an empty row
        // gives an empty string.
        const auto rowText = [&frame](int row) {
            std::string text;
            for (int col = 0; col < 6; ++col) text += static_cast<char>(frame.cells[2 * (row * 80 + col)]);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            return text;
        };
        DrawFull(art.substr(2) + '\x1a' + SauceRecordBytes("V", 0, 0, 80, "IBM VGA50"), [&] {
            DrawnFrame(frame, image);
            ASSERT_TRUE(frame.canvas);
            EXPECT_EQ(frame.screen.rows, 50);
            EXPECT_EQ(rowText(0), c.first);
            EXPECT_EQ(frame.screen.cursorY, c.cursorY);
            ShowCanvasAt(0, 0);
            DrawnFrame(frame, image);
            EXPECT_EQ(rowText(0), c.home);
            // Home fills the frame from the picture's first row, so the last of the 50 is row 50
            // of the tall picture and blank below the short one.
            EXPECT_EQ(rowText(49), c.rows >= 50 ? "Row 50" : "");
        });
    }
}

// The top of a picture taller than the canvas keeps says so across the window too.
TEST(WindowPicture, TheNoticeOfRowsNotKept) {
    // The number of rows kept is asked for this width and then passed by a tenth and five more, so
    // the top is lost whatever the limit is.
    const std::size_t kept = pc::CanvasRowsKept(1000);
    pc::window::Frame frame;
    // The notice is looked for with the view at the top. The cells are all that is needed, so the
    // frame is composed but no image of 1000 columns is drawn.
    DrawFull(std::string(kept + kept / 10 + 5, '\n') + "X\x1a" + SauceRecordBytes("N", 0, 0, 1000), [&frame] {
        ShowCanvasAt(0, 0);
        pc::window::ComposeFrame(pc::CurrentScreen(), pc::TheCanvas(), pc::MousePointer{},
                                 pc::Aspect::Square, frame);
    });
    ASSERT_TRUE(frame.canvas);
    std::string first;
    for (int c = 0; c < 40; ++c) first += static_cast<char>(frame.cells[2 * c]);
    // Cuts after " kept" and the space that follows it: five characters and one more. Were the
    // word missing, npos + 6 would wrap round to 5, and the short string would simply fail to
    // match.
    EXPECT_EQ(first.substr(0, first.find(" kept") + 6), " " + std::to_string(pc::CanvasRowsDropped()) +
                                                         " rows above these are not kept ");
    // The second byte of a cell is its attribute.
    EXPECT_EQ(frame.cells[1], pc::kNoticeAttribute);
    EXPECT_EQ(frame.screen.columns, 1000);
}

// A picture of colours of its own keeps them at every column.
TEST(WindowPicture, ColoursAndPaletteAcrossTheWholeWidth) {
    // The space in column 150 gets the background 18, 52, 86, which is 123456h. The R in column
    // 151 is written in plain red, colour 1, and only then is that colour redefined, so the new
    // palette has to reach cells already drawn.
    DrawFull(std::string(150, ' ') + "\x1b[48;2;18;52;86m \x1b[0m\x1b[31mR\x1b]4;1;#ABCDEF\a\x1a" +
             SauceRecordBytes("C", 0, 0, 160));
    pc::window::Frame frame;
    Image image;
    DrawnFrame(frame, image);
    ASSERT_TRUE(frame.canvas);
    // The cell holds a space, so a dot of its bottom line is background.
    EXPECT_EQ(image.At(150 * 9, 15), 0x123456u) << "the cell's own background";
    bool ownRed = false;
    for (int x = 151 * 9; x < 152 * 9; ++x)
        for (int y = 0; y < 16; ++y) ownRed |= image.At(x, y) == 0xABCDEFu;
    EXPECT_TRUE(ownRed) << "red is the picture's own";
}

// ShrinkLine is tried on a picture of two equal lines, so the expected values come from mixing
// neighbouring columns alone.
TEST(WindowPicture, APictureSmallerThanItsDotsIsTheirMean) {
    Image picture;
    picture.width = 4;
    picture.height = 2;
    picture.pixels = {0xFF0000, 0x0000FF, 0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF, 0x000000, 0xFFFFFF};
    pc::window::Fit half;
    half.w = 2;
    half.h = 1;
    half.pictureWidth = 4;
    half.pictureLines = 2;
    std::vector<pc::render::Rgb> line;
    pc::window::ShrinkLine(picture, half, 0, line);
    // Each pixel is the mean of 2 x 2 dots, channel by channel. Half of FFh is 127.5, rounded up
    // to 80h: red with blue gives 800080h and black with white 808080h.
    EXPECT_EQ(line, (std::vector<pc::render::Rgb>{0x800080, 0x808080}));
    pc::window::Fit narrow = half;
    narrow.w = 3;  // not a whole number of dots a pixel: none left out
    narrow.h = 2;
    pc::window::ShrinkLine(picture, narrow, 1, line);
    // Four dots over three pixels: the first two pixels take one dot each and the third takes the
    // last two, so the white dot at the end still counts.
    EXPECT_EQ(line, (std::vector<pc::render::Rgb>{0xFF0000, 0x0000FF, 0x808080}));
}

// FitPicture is plain arithmetic on the area and the shape, so it is checked without a window.
TEST(WindowFit, APictureOfItsOwnShape) {
    using pc::window::Shape;
    struct Case {
        const char* what;
        int areaW, areaH;
        Shape shape;
        int w, h;
        bool eightDots;
    };
    // Filled by position: the picture's width and lines first. The cases show the third member
    // allowing cells of 8 dots where 9 do not fit, and the fourth asking for 4:3.
    const Shape wide{1440, 400, true, false, 720, 400};
    const Shape wideEight{1280, 400, false, false, 640, 400};
    const Shape stretched{1440, 400, true, true, 720, 400};
    const Shape ega{720, 350, true, true, 720, 350};
    // A picture grows in whole steps while it fits: 3000 x 1000 takes 1440 x 400 twice, as 2880 x
    // 800. At 1366 wide, 1440 does not fit but 160 x 8 = 1280 does. Where even that is too wide it
    // shrinks in proportion: 400 x 720 / 1280 = 225 lines. The EGA's 720 doubles to 1440, and
    // three quarters of that is 1080.
    const Case cases[] = {
        {"160 columns on 1920 x 1080", 1920, 1080, wide, 1440, 400, false},
        {"160 columns on 3000 x 1000", 3000, 1000, wide, 2880, 800, false},
        {"160 columns where 1440 do not fit: 8 dots a cell", 1366, 740, wide, 1280, 400, true},
        {"160 columns of 8 dots in 720 x 400: in proportion", 720, 400, wideEight, 720, 225, false},
        {"160 columns for a 4:3 screen", 1920, 1080, stretched, 1440, 540, false},
        {"... in 8-dot cells", 1366, 740, stretched, 1280, 480, true},
        {"the EGA's 350 lines for a 4:3 screen", 1920, 1080, ega, 1440, 1080, false},
    };
    for (const Case& c : cases) {
        const pc::window::Fit fit = pc::window::FitPicture(c.areaW, c.areaH, c.shape);
        EXPECT_EQ(fit.w, c.w) << c.what;
        EXPECT_EQ(fit.h, c.h) << c.what;
        EXPECT_EQ(fit.eightDots, c.eightDots) << c.what;
        // Centred across the area: 1280 in 1366 leaves 43 at the left.
        EXPECT_EQ(fit.x, (c.areaW - c.w) / 2) << c.what;
        // The rightmost pixel must come from the last cell: for 1440 dots that is column 1432 or
        // later, and the cell starts at 1431.
        EXPECT_GE(pc::window::PictureColumn(fit, fit.w - 1), c.shape.width - 8)
            << c.what << ": the last cell is shown";
    }
}

// The window itself (SDL's offscreen driver): a picture of 160 columns is
// drawn whole across it, in proportion.
pc::window::WindowHost* gWindow = nullptr;
// The program below is a lambda without captures, so the window and the images pass through
// globals.
Image gShown, gShownChanged, gShownWhole;
bool gRead = false, gReadChanged = false;

TEST(WindowPicture, AWidePictureWholeAcrossTheWindow) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const auto dir = std::filesystem::temp_directory_path() / ("window_picture_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // A white bar the height of the picture's first cell at each end of its first row.
    std::ofstream(dir / "wide.ans", std::ios::binary)
        << "\x1b[1;37m\xDB" + std::string(158, ' ') + "\xDB\x1a" + SauceRecordBytes("W", 0, 0, 160);
    LaunchOptions o;
    o.fullAnsi = true;
    Launch = o;
    {
        // The host lives only in this block; the checks after it use images already read back.
        pc::window::WindowHost host(pc::Aspect::Square);
        std::string error;
        ASSERT_TRUE(host.Open(error)) << error;
        gWindow = &host;
        pc::MachineOptions options;
        options.startDir = dir.string();
        pc::RunMachine(host, options, [] {
            App = AppState{};
            StartConsole();
            SetTextMode(3);
            HideCursor();
            // The name in capitals finds wide.ans in startDir.
            StartFullDisplay("WIDE.ANS");
            std::size_t done = 0;
            while (FullDisplayStep(kFullBlockBytes, 0, done)) {}
            EndFullDisplay();
            gRead = gWindow->ReadBack(gShown);
            // Scrolled a row: what is drawn of the change alone is what is drawn whole.
            ShowCanvasAt(1, 0);
            // The order matters: the partial drawing has to come first, while the window still
            // holds the picture before the scroll. After a whole drawing there would be no change
            // left to draw.
            gReadChanged = gWindow->ReadBack(gShownChanged, false) && gWindow->ReadBack(gShownWhole, true);
        });
    }
    gWindow = nullptr;
    Launch = LaunchOptions{};
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(gRead);
    // Scaled to 400 lines the picture must be 1440 wide, give or take one cell of 9 dots, which
    // checks the proportions at whatever size the window has.
    EXPECT_NEAR(gShown.width * 400.0 / gShown.height, 1440.0, 9.0) << gShown.width << " x " << gShown.height;
    const auto white = [](int x, int y) { return gShown.At(x, y) == 0xFFFFFFu; };
    // The cell size is worked out from the image, 160 columns by 25 rows, since the window may
    // have scaled it.
    const int cellW = gShown.width / 160, cellH = gShown.height / 25;
    EXPECT_TRUE(white(0, 0) && white(cellW / 2, cellH / 2)) << "the first cell";
    EXPECT_TRUE(white(gShown.width - 2, 0) && white(gShown.width - cellW / 2, cellH / 2)) << "the last";
    EXPECT_FALSE(white(gShown.width / 2, cellH / 2)) << "nothing between";
    // The first line below the top row, which tells a bar of one row from one that runs down the
    // window.
    EXPECT_FALSE(white(0, cellH + 1)) << "one row high";
    ASSERT_TRUE(gReadChanged);
    EXPECT_TRUE(gShownChanged.pixels == gShownWhole.pixels) << "drawn in part";
    // The two drawings would also agree if neither had scrolled. The bar gone from the corner
    // shows that the view did move.
    EXPECT_FALSE(gShownChanged.At(0, 0) == 0xFFFFFFu) << "the row below at the top";
}

}  // namespace
