/*
 * Checks two things: how SDL scancodes become PC scan codes and characters, and what the window
 * draws, read back as images from SDL's offscreen driver. The drawing tests open a host, point
 * gHost at it and give pc::RunMachine a plain function as the program. That function draws, calls
 * ReadBack and leaves its images and flags in globals, which the test examines once RunMachine
 * returns. The expected pictures come from the screen viewer, run as a separate process on a dump
 * of video memory or on a screen's name. The screenshot test instead queues key events and looks
 * at the files left in the current directory.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/boot.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/render/render.h"
#include "platform/window/keymap.h"
#include "platform/window/window_host.h"
#include "screens/screens.h"
#include "tests/harness/file_size_limit.h"

namespace {

using pc::render::Image;

// Each case goes through TranslateKey alone, so no window or SDL event queue is needed. A key with
// no character of its own has ascii 0, and the scan code tells it apart.
TEST(WindowKeys, SdlKeysAsThePcKeyboardGivesThem) {
    using pc::window::ShiftState;
    // Where reported is false no event is expected, and scan and ascii are not looked at.
    struct Case {
        const char* what;
        SDL_Scancode key;
        bool press;
        ShiftState state;
        bool reported;
        std::uint8_t scan, ascii;
    };
    // ShiftState is filled by position, so reordering its members would give these names other
    // meanings without an error.
    const ShiftState none, shift{true}, ctrl{false, true}, alt{false, false, true},
        caps{false, false, false, true}, num{false, false, false, false, true};
    // Some keys change their scan code with the shift state and others only their character: F1 is
    // 3Bh alone and 54h with Shift, while keypad 8 stays 48h and gains '8' with Num Lock. A
    // release carries the plain code and no character, so F1 let go with Shift held is 3Bh again.
    const Case cases[] = {
        {"a", SDL_SCANCODE_A, true, none, true, 0x1E, 'a'},
        {"Shift+a", SDL_SCANCODE_A, true, shift, true, 0x1E, 'A'},
        {"Caps Lock a", SDL_SCANCODE_A, true, caps, true, 0x1E, 'A'},
        {"Caps Lock leaves digits", SDL_SCANCODE_1, true, caps, true, 0x02, '1'},
        {"Shift+1", SDL_SCANCODE_1, true, shift, true, 0x02, '!'},
        {"Ctrl+c", SDL_SCANCODE_C, true, ctrl, true, 0x2E, 3},
        {"Ctrl+[", SDL_SCANCODE_LEFTBRACKET, true, ctrl, true, 0x1A, 27},
        {"Ctrl+2 is character 0", SDL_SCANCODE_2, true, ctrl, true, 0x03, 0},
        {"Alt+x", SDL_SCANCODE_X, true, alt, true, 0x2D, 0},
        {"Alt+1", SDL_SCANCODE_1, true, alt, true, 0x78, 0},
        {"Enter", SDL_SCANCODE_RETURN, true, none, true, 0x1C, 13},
        {"Ctrl+Enter", SDL_SCANCODE_RETURN, true, ctrl, true, 0x1C, 10},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, true, none, true, 0x1C, 13},
        {"Esc", SDL_SCANCODE_ESCAPE, true, none, true, 0x01, 27},
        {"Backspace", SDL_SCANCODE_BACKSPACE, true, none, true, 0x0E, 8},
        {"Alt+Backspace is extended", SDL_SCANCODE_BACKSPACE, true, alt, true, 0x0E, 0},
        {"Tab", SDL_SCANCODE_TAB, true, none, true, 0x0F, 9},
        {"Shift+Tab", SDL_SCANCODE_TAB, true, shift, true, 0x0F, 0},
        {"Space", SDL_SCANCODE_SPACE, true, none, true, 0x39, ' '},
        {"F1", SDL_SCANCODE_F1, true, none, true, 0x3B, 0},
        {"Shift+F1", SDL_SCANCODE_F1, true, shift, true, 0x54, 0},
        {"Alt+F10", SDL_SCANCODE_F10, true, alt, true, 0x71, 0},
        {"Up", SDL_SCANCODE_UP, true, none, true, 0x48, 0},
        {"Ctrl+Left", SDL_SCANCODE_LEFT, true, ctrl, true, 0x73, 0},
        {"PgDn", SDL_SCANCODE_PAGEDOWN, true, none, true, 0x51, 0},
        {"keypad 8 is Up", SDL_SCANCODE_KP_8, true, none, true, 0x48, 0},
        {"keypad 8 with Num Lock", SDL_SCANCODE_KP_8, true, num, true, 0x48, '8'},
        {"keypad minus", SDL_SCANCODE_KP_MINUS, true, none, true, 0x4A, '-'},
        {"keypad 5 alone makes nothing", SDL_SCANCODE_KP_5, true, none, false, 0, 0},
        {"Shift alone reports itself", SDL_SCANCODE_LSHIFT, true, none, true, 0x2A, 0},
        {"right Shift", SDL_SCANCODE_RSHIFT, true, shift, true, 0x36, 0},
        {"right Ctrl as Ctrl", SDL_SCANCODE_RCTRL, true, none, true, 0x1D, 0},
        {"Alt Gr as Alt", SDL_SCANCODE_RALT, true, none, true, 0x38, 0},
        {"a release", SDL_SCANCODE_A, false, none, true, 0x1E, 0},
        {"Shift release", SDL_SCANCODE_LSHIFT, false, shift, true, 0x2A, 0},
        {"F1 release by its own code", SDL_SCANCODE_F1, false, shift, true, 0x3B, 0},
        {"Num Lock is the keyboard's own", SDL_SCANCODE_NUMLOCKCLEAR, true, none, false, 0, 0},
        {"a key the PC has not", SDL_SCANCODE_APPLICATION, true, none, false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto event = pc::window::TranslateKey(c.key, c.press, c.state);
        ASSERT_EQ(event.has_value(), c.reported) << c.what;
        // Reached only when no event was expected either; there is nothing to compare, and the
        // empty optional must not be dereferenced.
        if (!event) continue;
        EXPECT_EQ(event->scan, c.scan) << c.what;
        EXPECT_EQ(event->ascii, c.ascii) << c.what;
        EXPECT_EQ(event->press, c.press) << c.what;
    }
}

// ---- the window on SDL's offscreen driver, read back ----

pc::window::WindowHost* gHost = nullptr;
// Which screen DrawKnownScreen draws: the index of the entry in the test's known table.
int gScreen = 0;
Image gShown;
// Cleared before a run, so that a program that never gets to ReadBack fails the test and an
// earlier image is not compared.
bool gReadBack = false;
Image gShownChanged;
bool gReadBackChanged = false;
// The dump of the first drawing goes to this path, the dump after the change to the same path with
// "b" added.
std::string gMemoryPath;

// Both colours stay set afterwards, so each call gives the pair it needs.
void Put(const char* text, std::uint8_t fore, std::uint8_t back) {
    SetForeground(fore);
    SetBackground(back);
    WriteConsole(text);
}

// Runs as the machine's program. It draws one screen, reads the window back and dumps video
// memory, then changes a few cells and does both again, so each image has the memory it was drawn
// from.
void DrawKnownScreen() {
    switch (gScreen) {
        case 0:
            SetTextMode(3);
            DrawScreen(MainMenuScreen25);
            break;
        case 1:
            SetTextMode(3);
            DrawScreen(HelpTopicScreen(1));
            break;
        case 2:
            SetTextMode(259);
            DrawScreen(BrowserScreen50);
            break;
        case 3:
            SetTextMode(7);
            Put("normal ", 7, 0);
            Put("bright ", 15, 0);
            Put("underlined", 1, 0);
            Put(" reverse ", 0, 7);
            Put(" \xC4\xC4\xC5\xC4\xC4 \xDA\xBF \xB3", 7, 0);
            break;
        default:
            SetTextMode(1);
            // The background runs against the foreground, 0 on 7, 1 on 6, up to 7 on 0, then 8 on
            // 7 again. The two are never equal, so the half-tone blocks show two colours in each
            // of the 16 steps.
            for (int colour = 0; colour < 16; ++colour) {
                char blocks[] = "\xDB\xDB\xB2\xB1";
                Put(blocks, static_cast<std::uint8_t>(colour),
                    static_cast<std::uint8_t>(7 - colour % 8));
            }
            MoveCursor(1, 12);
            Put("\xC9\xCD\xCD\xCB\xCD\xCD\xBB 40 columns", 14, 1);
            break;
    }
    // The dump holds characters and attributes but no cursor, so a cursor in the window would
    // count as a difference from the viewer's picture.
    HideCursor();
    gReadBack = gHost->ReadBack(gShown);
    // The cells are two bytes each, 4000 for 80 x 25. The same pointer is used for the second
    // dump, which relies on it showing the cells changed in between.
    const pc::ScreenView view = pc::CurrentScreen();
    std::ofstream(gMemoryPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(view.cells), 2 * view.columns * view.rows);
    // A few cells changed afterwards: the frame that draws only those shows the same as a whole
    // one.
    MoveCursor(3, 3);
    Put("\xC9\xCD changed \xCD\xBB", 14, 4);
    // The false asks for the drawing of changes, and needs the whole frame read back above as its
    // starting point.
    gReadBackChanged = gHost->ReadBack(gShownChanged, false);
    std::ofstream(gMemoryPath + "b", std::ios::binary)
        .write(reinterpret_cast<const char*>(view.cells), 2 * view.columns * view.rows);
}

// Gives the command's output and errors together, with "failed: " in front if it exits with
// anything but 0. An empty result therefore means both success and silence, which is what the
// callers compare with.
std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return "cannot run";
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    return ::pclose(pipe) == 0 ? out : "failed: " + out;
}

// The screen viewer's output, run with these arguments.
std::string ScreenView(std::initializer_list<std::string_view> arguments) {
    // The arguments are joined by spaces without quoting, so each has to be a single plain word to
    // the shell.
    std::string command = ANSIVIEW_SCREENVIEW;
    for (const std::string_view a : arguments) {
        command += ' ';
        command += a;
    }
    return Shell(command);
}

// Counts the dots that differ, or gives -1 for images of different sizes. The -1 fails a check for
// 0 as well as a check for more than 100.
int Differences(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
    return n;
}

TEST(WindowHost, KnownScreensInTheWindowAreTheReviewToolsPictures) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The process id keeps test processes running side by side out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("window_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Known {
        const char* name;  // as the review tool knows it, or empty
        int mode;
    };
    // The order is that of the switch in DrawKnownScreen, and each mode must be the one set there:
    // the dump holds cells alone, so the viewer has to be told the mode.
    const Known known[] = {{"MainMenuScreen25", 3},
                           {"HelpTopicScreen1", 3},
                           {"BrowserScreen50", 259},
                           {"", 7},
                           {"", 1}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("screen " + std::to_string(i) + " in mode " + std::to_string(known[i].mode));
        pc::window::WindowHost host(pc::Aspect::Square);
        std::string error;
        ASSERT_TRUE(host.Open(error)) << error;
        gHost = &host;
        gScreen = i;
        gReadBack = false;
        gMemoryPath = (dir / ("memory" + std::to_string(i))).string();
        pc::MachineOptions options;
        options.startDir = dir.string();
        pc::RunMachine(host, options, DrawKnownScreen);
        ASSERT_TRUE(gReadBack) << "the window was not drawn at scale 1";
        const std::string png = (dir / ("memory" + std::to_string(i) + ".png")).string();
        const std::string mode = std::to_string(known[i].mode);
        ASSERT_EQ(ScreenView({"--memory", gMemoryPath, mode, "--png", png}), "");
        Image tool;
        ASSERT_TRUE(pc::render::ReadPng(png, tool));
        EXPECT_EQ(Differences(gShown, tool), 0);
        // A named screen is also drawn by the viewer from its name, which checks the window
        // without going through the dump.
        if (*known[i].name != 0) {
            const std::string named = (dir / (std::string(known[i].name) + ".png")).string();
            ASSERT_EQ(ScreenView({known[i].name, "--quiet", "--png", named}), "");
            ASSERT_TRUE(pc::render::ReadPng(named, tool));
            EXPECT_EQ(Differences(gShown, tool), 0) << known[i].name;
        }
        ASSERT_TRUE(gReadBackChanged);
        ASSERT_EQ(ScreenView({"--memory", gMemoryPath + "b", mode, "--png", png}), "");
        ASSERT_TRUE(pc::render::ReadPng(png, tool));
        EXPECT_EQ(Differences(gShownChanged, tool), 0) << "drawn in part";
        // Shows that the change reached the second image; otherwise two equal stale pictures could
        // pass.
        EXPECT_GT(Differences(gShownChanged, gShown), 100);
        // Not one colour: a blank window would agree with a blank picture.
        int colours = 0;
        // Counts the dots that differ from the first one.
        for (std::size_t p = 1; p < gShown.pixels.size(); ++p)
            colours += gShown.pixels[p] != gShown.pixels[0];
        EXPECT_GT(colours, 1000);
    }
    // The hosts it pointed to were destroyed at the end of each pass.
    gHost = nullptr;
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// The full mode's colours of the cells and the picture's palette, and a
// change of them alone, which leaves video memory as it was.
void DrawOwnColours() {
    SetTextMode(3);
    HideCursor();
    Put("XY", 4, 0);
    pc::ScreenColourPlane& plane = pc::TheScreenColours();
    plane.active = true;
    plane.palette[4] = 0xABCDEF;
    // One entry a cell of the 80 x 25 screen, in the order of video memory: entry 0 is under the X
    // and entry 1 under the Y.
    plane.cells.assign(80 * 25, {});
    plane.cells[0].back = 0x123456;
    gReadBack = gHost->ReadBack(gShown);
    // Neither a character nor an attribute changes here, so a partial drawing that compared video
    // memory alone would miss it.
    plane.cells[1].back = 0x654321;
    gReadBackChanged = gHost->ReadBack(gShownChanged, false);
}

TEST(WindowHost, TheCellsOwnColoursAndThePicturesPalette) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    pc::window::WindowHost host(pc::Aspect::Square);
    std::string error;
    ASSERT_TRUE(host.Open(error)) << error;
    gHost = &host;
    gReadBack = gReadBackChanged = false;
    pc::RunMachine(host, pc::MachineOptions{}, DrawOwnColours);
    ASSERT_TRUE(gReadBack && gReadBackChanged);
    EXPECT_EQ(gShown.At(0, 0), 0x123456u) << "the first cell's own background";
    // Dot 9 is the first of the second cell, the cells being 9 dots wide. It is still black
    // because only the first cell has a background of its own yet.
    EXPECT_EQ(gShown.At(9, 0), 0x000000u);
    bool redInk = false;
    // Looks through the whole cell of the Y, so the check does not depend on the shape of the
    // glyph.
    for (int x = 9; x < 18; ++x)
        for (int y = 0; y < 16; ++y) redInk |= gShown.At(x, y) == 0xABCDEFu;
    EXPECT_TRUE(redInk) << "red is the picture's own";
    EXPECT_EQ(gShownChanged.At(9, 0), 0x654321u) << "a change of the colours alone is drawn";
}

}  // namespace

namespace {

// Queues both keys, pressed and released, before reading any. SDL_PushEvent copies the event, so
// one variable serves for the press and the release.
void TakeAScreenshot() {
    SetTextMode(3);
    WriteConsole("SHOT");
    for (const SDL_Scancode key : {SDL_SCANCODE_F12, SDL_SCANCODE_Y}) {
        SDL_Event event{};
        event.key.keysym.scancode = key;
        event.type = SDL_KEYDOWN;
        SDL_PushEvent(&event);
        event.type = SDL_KEYUP;
        SDL_PushEvent(&event);
    }
    ReadKeyCode();  // the y after F12: the screenshot has been taken
}

// F12 takes the first name nothing has, a dangling link being something;
// a screenshot that cannot be written whole leaves nothing.
TEST(WindowHost, AScreenshotTakesAFreeNameAndLeavesNothingWhenItFails) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("screenshot_" + std::to_string(::getpid()));
    // The current directory belongs to the whole process, so it is put back before the checks and
    // before the directory is removed.
    const fs::path before = fs::current_path();
    for (const bool fullDisk : {false, true}) {
        SCOPED_TRACE(fullDisk ? "a full disk" : "a dangling link at the first name");
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The target does not exist, so a plain existence check would call the name free, and
        // writing through the link would create "nowhere". The checks below rule out both.
        fs::create_symlink("nowhere", dir / "ansiview-0001.png");
        fs::current_path(dir);
        {
            pc::window::WindowHost host(pc::Aspect::Square);
            std::string error;
            ASSERT_TRUE(host.Open(error)) << error;
            pc::MachineOptions options;
            options.startDir = dir.string();
            // Declared after the host, so it ends before the host is closed. The PNG signature,
            // header and end chunk take 45 bytes, so 64 cannot hold the screenshot.
            const harness::FileSizeLimit limit(fullDisk ? 64 : RLIM_INFINITY);
            pc::RunMachine(host, options, TakeAScreenshot);
        }
        fs::current_path(before);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives the names in no set order.
        std::sort(names.begin(), names.end());
        const std::vector<std::string> expected =
            fullDisk ? std::vector<std::string>{"ansiview-0001.png"}
                     : std::vector<std::string>{"ansiview-0001.png", "ansiview-0002.png"};
        EXPECT_EQ(names, expected);
        EXPECT_TRUE(fs::is_symlink(dir / "ansiview-0001.png"));
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
        Image shot;
        EXPECT_EQ(pc::render::ReadPng((dir / "ansiview-0002.png").string(), shot), !fullDisk);
    }
    fs::remove_all(dir);
}

}  // namespace
