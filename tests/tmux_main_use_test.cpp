// The main use, end to end, by a user at a real terminal: the title screen,
// Display Ansi, a picture, the browser again, out through the Exit dialog;
// once with keys and once with the mouse.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/tmux_pane.h"

namespace {

using tmux::Pane;

void PrepareGalleryFor(const std::filesystem::path& dir, const char* lineMode) {
    std::ofstream(dir / "kq-zr495.cfg") << "1\r\n2\r\n3\r\n4\r\n" << lineMode << "\r\n6\r\nN\r\n";
    std::ofstream(dir / "AAFIRST.ANS", std::ios::binary)
        << "\x1b[0;1;33;44mFIRST PICTURE\x1b[0;37;40m\r\n";
    std::ofstream(dir / "ABSECOND.ANS", std::ios::binary) << "\x1b[0;1;32;40mSECOND PICTURE\r\n";
}

void PrepareGallery(const std::filesystem::path& dir) { PrepareGalleryFor(dir, "25"); }

// An SGR mouse report: press and release of the left button at a cell.
void Click(const Pane& pane, int column, int row) {
    const std::string at = std::to_string(column) + ";" + std::to_string(row);
    pane.Bytes("\x1b[<0;" + at + "M");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pane.Bytes("\x1b[<0;" + at + "m");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

const std::string kCommand = std::string("ANSIVIEW_COLOURS=24bit ") + ANSIVIEW_BINARY;

// Waits (up to 5 s) until the screen with its colours holds the text.
bool WaitForColours(const Pane& pane, const std::string& text) {
    for (int i = 0; i < 100; ++i) {
        if (pane.Colours().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A highlighted entry of the fifty-line menu.
std::string Highlighted(const char* label) {
    return std::string("\x1b[48;2;0;0;170m  \x1b[38;2;255;255;255m") + label;
}

TEST(TmuxMainUse, WithKeys) {
    Pane pane(kCommand, PrepareGallery);
    ASSERT_TRUE(pane.WaitFor("Display Ansi")) << pane.Screen();
    pane.Keys("F3");
    ASSERT_TRUE(pane.WaitFor("ABSECOND.ANS")) << pane.Screen();
    pane.Keys("Down Enter");
    ASSERT_TRUE(pane.WaitFor("SECOND PICTURE")) << pane.Screen();
    EXPECT_NE(pane.Colours().find("\x1b[38;2;85;255;85m"), std::string::npos) << "bright green";
    pane.Keys("Escape");
    ASSERT_TRUE(pane.WaitFor("AAFIRST.ANS")) << pane.Screen();
    pane.Keys("Escape");
    ASSERT_TRUE(pane.WaitFor("Display Ansi")) << pane.Screen();
    pane.Keys("Escape");
    ASSERT_TRUE(pane.WaitFor("[Y]es")) << pane.Screen();
    pane.Keys("Y");
    ASSERT_TRUE(pane.WaitFor("EXIT=0")) << pane.Screen();
    EXPECT_EQ(pane.Modes(), tmux::kRestored);
}

TEST(TmuxMainUse, WithTheMouse) {
    Pane pane(kCommand, PrepareGallery);
    ASSERT_TRUE(pane.WaitFor("Mouse On/Off")) << pane.Screen();
    pane.Keys("m");
    ASSERT_TRUE(pane.WaitFor("STATUS")) << pane.Screen();
    pane.Keys("1");
    ASSERT_TRUE(pane.WaitFor("Compatable Installed")) << pane.Screen();
    ASSERT_TRUE(pane.WaitFor("Display Ansi")) << pane.Screen();
    EXPECT_EQ(pane.Modes().substr(0, 2), "1 ");
    Click(pane, 30, 9);  // Display Ansi in the menu's label box
    ASSERT_TRUE(pane.WaitFor("AAFIRST.ANS")) << pane.Screen();
    Click(pane, 5, 2);  // the first name
    ASSERT_TRUE(pane.WaitFor("FIRST PICTURE")) << pane.Screen();
    Click(pane, 40, 12);  // any click ends the picture's wait
    ASSERT_TRUE(pane.WaitFor("ABSECOND.ANS")) << pane.Screen();
    Click(pane, 49, 24);  // the browser's ESC
    ASSERT_TRUE(pane.WaitFor("Display Ansi")) << pane.Screen();
    Click(pane, 30, 19);  // Exit to Dos/Shell
    ASSERT_TRUE(pane.WaitFor("[Y]es")) << pane.Screen();
    Click(pane, 25, 10);
    ASSERT_TRUE(pane.WaitFor("EXIT=0")) << pane.Screen();
    EXPECT_EQ(pane.Modes(), tmux::kRestored);
}

// The sizes met most: what the user acts on is in view without panning.
TEST(TmuxMainUse, At80x24TheBrowsersKeyLineAndAPicturesLastLineAreInView) {
    Pane pane(kCommand, PrepareGallery, 80, 24);
    ASSERT_TRUE(pane.WaitFor("Display Ansi")) << pane.Screen();
    pane.Keys("F3");
    ASSERT_TRUE(pane.WaitFor("AAFIRST.ANS")) << pane.Screen();
    EXPECT_TRUE(pane.WaitFor("[ENTER]=VIEW Pg. 1/ 1")) << pane.Screen();
    EXPECT_EQ(pane.Screen().find("Shift+arrows"), std::string::npos)
        << "one row short: no hint row";
    pane.Keys("Enter");
    EXPECT_TRUE(pane.WaitFor("FIRST PICTURE")) << pane.Screen();
}

// The first and last lines of the pane.
std::pair<std::string, std::string> FirstAndLastLines(const Pane& pane, int rows) {
    std::vector<std::string> lines;
    std::istringstream screen(pane.Screen());
    for (std::string line; std::getline(screen, line);) lines.push_back(line);
    lines.resize(static_cast<std::size_t>(rows));
    return {lines.front(), lines.back()};
}

// A tall picture's end wait in a terminal one row short of the screen pages
// by the 24 rows it shows, the top row and the last in sight: no row is
// passed over (Home showed rows 2-25, and each page left one out).
TEST(TmuxMainUse, At80x24ATallPicturePagesByTheRowsShown) {
    Pane pane(
        std::string(ANSIVIEW_BINARY) + " TALL.ANS",
        [](const std::filesystem::path& dir) {
            std::ofstream art(dir / "TALL.ANS", std::ios::binary);
            for (int row = 1; row <= 60; ++row)
                art << "\x1b[3" << row % 7 + 1 << "mRow " << row << "\r\n";
        },
        80, 24);
    ASSERT_TRUE(pane.WaitFor("Row 60")) << pane.Screen();
    struct Step {
        const char* keys;
        const char* first;
        const char* last;
    };
    const Step steps[] = {
        {"Home", "Row 1", "Row 24"}, {"PageDown", "Row 25", "Row 48"},
        {"End", "Row 37", "Row 60"}, {"PageUp", "Row 13", "Row 36"},
        {"Up", "Row 12", "Row 35"},  {"Home", "Row 1", "Row 24"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        pane.Keys(step.keys);
        ASSERT_TRUE(pane.WaitFor(step.first)) << pane.Screen();
        std::pair<std::string, std::string> lines;
        for (int i = 0; i < 100; ++i) {
            lines = FirstAndLastLines(pane, 24);
            if (lines.first == step.first && lines.second == step.last) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(lines.first, step.first);
        EXPECT_EQ(lines.second, step.last);
    }
    pane.Keys("q");
    ASSERT_TRUE(pane.WaitFor("EXIT=0")) << pane.Screen();
}

TEST(TmuxMainUse, At80x25TheFiftyLineMenusHighlightedEntryIsInView) {
    Pane pane(
        kCommand, [](const std::filesystem::path& dir) { PrepareGalleryFor(dir, "50"); }, 80, 25);
    ASSERT_TRUE(pane.WaitFor("F1 -Change Directory")) << pane.Screen();
    EXPECT_TRUE(pane.WaitFor("ESC-Exit to Dos/Shell")) << "the whole menu: " << pane.Screen();
    for (int i = 0; i < 6; ++i) pane.Keys("Down");
    EXPECT_TRUE(WaitForColours(pane, Highlighted("F7 -Change Delay"))) << pane.Colours();
    // A hand pan holds until the next page. F1's row is the last in view:
    // the highlight goes there through rows below the view, which a view
    // that followed it would have left rows 1-24 to show.
    pane.Keys("M-PageUp");
    EXPECT_TRUE(pane.WaitFor("rows 1-24 of 80x50")) << pane.Screen();
    for (int i = 0; i < 6; ++i) pane.Keys("Up");
    EXPECT_TRUE(WaitForColours(pane, Highlighted("F1 -Change Directory"))) << pane.Colours();
    EXPECT_NE(pane.Screen().find("rows 1-24 of 80x50"), std::string::npos) << pane.Screen();
}

}  // namespace
