/*
 * Runs the capture viewer in a harness session and checks what a raw dump of character and
 * attribute bytes puts into colour text memory, and which text mode it selects. Show schedules a
 * sample at 500 ms and Enter at 1000 ms before it starts the program, so the sample sees the
 * picture while the viewer waits for the key. A picture has to be written to the session before
 * Show is called.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ansi/display.h"
#include "app/state/appstate.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/keys.h"
#include "platform/memory.h"
#include "tests/harness/session.h"

namespace {

using harness::Session;

// The capture viewer started from the given text mode.
std::function<void()> ViewProgram(std::uint16_t startMode) {
    // startMode is copied, as the returned function runs after this call has ended.
    return [startMode] {
        App = AppState{};
        StartConsole();
        SetTextMode(startMode);
        App.CaptureFile.name = "PIC.CAP";
        ViewCapture(3);
    };
}

// Cells whose characters and attributes both count up, so a shift shows.
std::string Picture(std::size_t bytes) {
    // Letters repeat after 26 cells and attributes after 127, so the same pair comes back only
    // after 26 x 127 = 3302 cells.
    std::string data(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<char>(i % 2 == 0 ? 'A' + (i / 2) % 26 : 1 + (i / 2) % 127);
    return data;
}

struct View {
    int exit = 0;
    std::uint16_t modeInView = 0;
    std::string memoryInView;  // the whole colour text memory and 16 bytes behind it
    std::uint16_t modeAfter = 0;
};

View Show(Session& s, std::uint16_t startMode) {
    View view;
    s.At(500, [&] {
        view.modeInView = pc::CurrentScreen().mode;
        view.memoryInView.assign(reinterpret_cast<const char*>(TextVideoMemory()),
                                 pc::kColourTextBytes + 16);
    });
    s.Key(1000, *pc::KeyForChar('\r'));
    view.exit = s.Run(60'000, ViewProgram(startMode));
    view.modeAfter = pc::CurrentScreen().mode;
    return view;
}

TEST(AnsiCapture, ModeBySizeAndCellsFromTheFirstByte) {
    struct Case {
        std::size_t bytes;
        std::uint16_t startMode, modeInView;
    };
    // 4000 bytes select mode 3 and 8000 select 259 whatever mode was on before; the other sizes
    // keep the mode, even 7999, one byte short.
    const Case cases[] = {{4000, 259, 3}, {8000, 3, 259}, {100, 259, 259},
                          {101, 3, 3},    {7999, 1, 1},   {0, 3, 3}};
    for (const auto& c : cases) {
        Session s;
        const std::string picture = Picture(c.bytes);
        s.WriteFile("pic.cap", picture);
        const View view = Show(s, c.startMode);
        EXPECT_EQ(view.exit, 0) << c.bytes;
        EXPECT_EQ(view.modeInView, c.modeInView) << c.bytes;
        // Rounds down to whole cells: 101 bytes show 100.
        const std::size_t shown = c.bytes / 2 * 2;
        EXPECT_EQ(view.memoryInView.substr(0, shown), picture.substr(0, shown)) << c.bytes;
        // The cell after the last one shown is still blank (the odd last byte is not shown).
        EXPECT_EQ(view.memoryInView.substr(shown, 2), std::string(" \x07")) << c.bytes;
        EXPECT_EQ(view.modeAfter, 3) << c.bytes;
    }
}

TEST(AnsiCapture, ALargeFileFillsTheColourMemoryAndNothingBehindIt) {
    // 32768 bytes are enough to fill the memory; whatever a longer file holds must be cut off
    // there.
    for (const std::size_t bytes : {32768u, 32769u, 40000u, 70000u}) {
        Session s;
        s.WriteFile("pic.cap", std::string(bytes, '\xAB'));
        const View view = Show(s, 3);
        EXPECT_EQ(view.exit, 0) << bytes;
        EXPECT_EQ(view.memoryInView.substr(0, pc::kColourTextBytes),
                  std::string(pc::kColourTextBytes, '\xAB'))
            << bytes;
        EXPECT_EQ(view.memoryInView.substr(pc::kColourTextBytes), std::string(16, '\0')) << bytes;
        EXPECT_EQ(view.modeInView, 3) << bytes;
    }
}

TEST(AnsiCapture, KeysBeforeEnterAreEchoedOverThePicture) {
    Session s;
    s.WriteFile("pic.cap", Picture(4000));
    std::string top;
    s.Type(100, "xy");
    s.At(500, [&] { top = harness::ScreenText(1, 1, 3); });
    s.Key(1000, *pc::KeyForChar('\r'));
    EXPECT_EQ(s.Run(60'000, ViewProgram(3)), 0);
    // x and y cover the A and B of the first two cells, and the C is the picture's third.
    EXPECT_EQ(top, "xyC");
}

TEST(AnsiCapture, AReadOnlyCaptureFileIsShown) {
    Session s;
    const std::string picture = Picture(4000);
    s.WriteFile("pic.cap", picture);
    // Made after the file is written, since an immutable file takes no more writes. The flag binds
    // root too, which permission bits would not.
    const harness::ReadOnlyFile readOnly(s.Dir() / "pic.cap");
    if (!readOnly.Made()) GTEST_SKIP() << "chattr +i not possible here";
    const View view = Show(s, 3);
    EXPECT_EQ(view.exit, 0);
    EXPECT_EQ(view.memoryInView.substr(0, 4000), picture);
    EXPECT_EQ(s.ReadFile("pic.cap"), picture);
}

TEST(AnsiCapture, AMissingCaptureFileIsFatal) {
    Session s;
    // The exit code repeats the runtime error number given in the report.
    EXPECT_EQ(Show(s, 3).exit, 2);
    EXPECT_EQ(pc::LastFailureReport(), "Runtime error 2 (File not found): opening PIC.CAP");
}

}  // namespace
