// The picture's place in the window and the window's size on the screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

#include "platform/render/render.h"
#include "platform/window/fit.h"
#include "tests/harness/shell.h"
#include "tests/sauce_fixture.h"

namespace {

using pc::Aspect;
using pc::window::FitPicture;

TEST(WindowFit, TheLargestWholeScaleElseEightDotCellsElseInProportion) {
    struct Case {
        const char* what;
        int areaW, areaH;
        Aspect aspect;
        int w, h;
        bool eightDots;
    };
    const Case cases[] = {
        {"exactly the picture", 720, 400, Aspect::Square, 720, 400, false},
        {"1920 x 1080", 1920, 1080, Aspect::Square, 1440, 800, false},
        {"4:3 on 1920 x 1080 takes scale 2", 1920, 1080, Aspect::Monitor, 1440, 1080, false},
        {"4:3 on 1366 x 768", 1366, 768, Aspect::Monitor, 720, 540, false},
        {"a 640 x 480 screen", 640, 480, Aspect::Square, 640, 400, true},
        {"4:3 on a 640 x 480 screen", 640, 480, Aspect::Monitor, 640, 480, true},
        {"a 640 x 480 screen less a panel", 640, 450, Aspect::Square, 640, 400, true},
        {"narrower than 640", 600, 480, Aspect::Square, 600, 333, false},
        {"lower than 400", 720, 300, Aspect::Square, 540, 300, false},
    };
    for (const Case& c : cases) {
        const pc::window::Fit fit = FitPicture(c.areaW, c.areaH, c.aspect);
        EXPECT_EQ(fit.w, c.w) << c.what;
        EXPECT_EQ(fit.h, c.h) << c.what;
        EXPECT_EQ(fit.eightDots, c.eightDots) << c.what;
        EXPECT_EQ(fit.x, (c.areaW - c.w) / 2) << c.what;
        EXPECT_EQ(fit.y, (c.areaH - c.h) / 2) << c.what;
    }
}

// A window grown for a wide picture goes where the desktop has room for it
// and its window manager's frame: with openbox's frame (1, 1, 20 and 5 dots)
// the frame's title bar stays on the screen, also where the picture takes
// the whole height (an 8-dot 4:3 picture on 640 x 480).
TEST(WindowFit, AWindowGrownForAPictureKeepsItsFrameOnTheDesktop) {
    using pc::window::Area;
    using pc::window::Shape;
    struct Case {
        const char* what;
        Area usable;
        int top, left, bottom, right;
        Area window;
        Shape shape;
        Area grown;
    };
    const Shape wide{1440, 400, true, false, 720, 400};
    const Shape eightStretched{640, 400, false, true, 640, 400};
    const Case cases[] = {
        {"160 columns on 1366 x 768, no frame", {0, 0, 1366, 768}, 0, 0, 0, 0, {323, 184, 720, 400}, wide,
         {43, 184, 1280, 400}},
        {"... in openbox's frame", {0, 0, 1366, 768}, 20, 1, 5, 1, {323, 204, 720, 400}, wide,
         {43, 191, 1280, 400}},
        {"an 8-dot 4:3 picture on 640 x 480 in openbox's frame", {0, 0, 640, 480}, 20, 1, 5, 1,
         {0, 40, 640, 400}, eightStretched, {1, 20, 640, 454}},
        {"below a panel", {0, 30, 640, 450}, 20, 1, 5, 1, {0, 40, 640, 400}, eightStretched,
         {1, 50, 640, 424}},
        {"a picture the window shows at scale 1 leaves it", {0, 0, 1920, 1080}, 20, 1, 5, 1,
         {240, 160, 1440, 800}, wide, {240, 160, 1440, 800}},
    };
    for (const Case& c : cases) {
        const Area room = pc::window::ClientRoom(c.usable, c.top, c.left, c.bottom, c.right);
        const Area grown = pc::window::WindowForPicture(room, c.window, c.shape);
        EXPECT_EQ(grown.x, c.grown.x) << c.what;
        EXPECT_EQ(grown.y, c.grown.y) << c.what;
        EXPECT_EQ(grown.w, c.grown.w) << c.what;
        EXPECT_EQ(grown.h, c.grown.h) << c.what;
        EXPECT_GE(grown.y - c.top, c.usable.y) << c.what << ": the title bar on the desktop";
        EXPECT_GE(grown.x - c.left, c.usable.x - c.left) << c.what;
    }
}

// Every dot of every glyph reaches the screen: at a whole scale each column
// of the picture shows the same number of times, and in 8-dot cells each of
// a cell's first eight dots once (the ninth, the gap or a line's copy of the
// eighth, is the one left out). In proportion, columns go missing.
TEST(WindowFit, NoColumnOfAGlyphIsLostWhereThePictureFits) {
    for (const auto& [w, h] : {std::pair{720, 400}, {1440, 800}, {2160, 1200}, {640, 480}}) {
        const pc::window::Fit fit = FitPicture(w, h, Aspect::Square);
        std::vector<int> shown(pc::render::kWidth, 0);
        for (int dx = 0; dx < fit.w; ++dx) ++shown[pc::window::PictureColumn(fit, dx)];
        for (int column = 0; column < pc::render::kWidth; ++column) {
            const int expected = fit.eightDots ? (column % 9 == 8 ? 0 : 1) : fit.w / 720;
            ASSERT_EQ(shown[column], expected) << w << " x " << h << ", column " << column;
        }
    }
}

// A virtual X server with a screen of the given size, for as long as it
// lives, on a display number no other server has: one that another test
// running beside this one took first ends the server at once, or its lock
// file names another process.
class Xvfb {
  public:
    explicit Xvfb(const std::string& screen) {
        for (int n = 150 + ::getpid() % 500; n < 1000 && display_.empty(); ++n) {
            // Appended, not added: g++ 12's Release build takes "literal" +
            // string&& for an overlapping copy and fails on it.
            const std::string name = std::string(":").append(std::to_string(n));
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (std::filesystem::exists(lock)) continue;
            pid_ = ::fork();
            if (pid_ == 0) {
                ::execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                         "tcp", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            for (int i = 0; i < 400 && display_.empty(); ++i) {
                if (::waitpid(pid_, nullptr, WNOHANG) == pid_) break;  // the number was taken
                pid_t owner = 0;
                std::ifstream(lock) >> owner;
                if (owner == pid_ && std::system(("DISPLAY=" + name +
                                                  " xdotool getdisplaygeometry >/dev/null 2>&1")
                                                     .c_str()) == 0)
                    display_ = name;
                else
                    ::usleep(25'000);
            }
            if (display_.empty()) Stop();
        }
    }
    ~Xvfb() { Stop(); }
    const std::string& Display() const { return display_; }

  private:
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    pid_t pid_ = -1;
    std::string display_;
};

// The viewer as a desktop starts it, on screens of several sizes.
TEST(WindowFit, TheWindowFitsTheScreenItOpensOn) {
    struct Case {
        const char* screen;
        const char* aspect;
        const char* geometry;
    };
    const Case cases[] = {
        {"640x480x24", "square", "640x400"},
        {"640x480x24", "4:3", "640x480"},
        {"1920x1080x24", "4:3", "1440x1080"},
        {"1920x1080x24", "square", "1440x800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.aspect);
        const Xvfb x(c.screen);
        ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
        // Whatever driver another test of this process chose is not the desktop's.
        const std::string env =
            "env -u SDL_VIDEODRIVER DISPLAY=" + x.Display() + " ANSIVIEW_ASPECT=" + c.aspect;
        std::string command = env;
        command += " ANSIVIEW_HOST=window SDL_AUDIODRIVER=dummy " ANSIVIEW_BINARY
                   " </dev/null >/dev/null 2>&1 & app=$!; ";
        command += env;
        command += " timeout 20 xdotool search --sync --name '^ansiview$' getwindowgeometry 2>&1;"
                   " kill $app; wait $app";
        const std::string geometry =
            harness::ShellIn(ANSIVIEW_SOURCE_DIR "/gallery", command).output;
        EXPECT_NE(geometry.find(std::string("Geometry: ") + c.geometry), std::string::npos)
            << geometry;
    }
}

// A picture wider than the window has room for at scale 1 makes the window
// as large as the desktop lets it be: 160 columns on 1366 x 768 are 1280 x
// 400 in 8-dot cells, where the screen's window was 720 x 400.
TEST(WindowFit, AWidePictureGetsTheRoomTheDesktopHas) {
    const Xvfb x("1366x768x24");
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
    const auto dir = std::filesystem::temp_directory_path() / ("wide_window_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "wide.ans", std::ios::binary)
        << "wide\x1a" + fixture::SauceRecordBytes("Wide", 0, 0, 160);
    const std::string env = "env -u SDL_VIDEODRIVER DISPLAY=" + x.Display();
    std::string command = env + " ANSIVIEW_HOST=window SDL_AUDIODRIVER=dummy " ANSIVIEW_BINARY
                                " wide.ans </dev/null >/dev/null 2>&1 & app=$!; ";
    // The window opens at the screen's size and grows when the picture shows.
    command += "for i in $(seq 200); do g=$(" + env +
               " xdotool search --name '^ansiview$' getwindowgeometry 2>&1); "
               "case $g in *1280x400*) break;; esac; sleep 0.1; done; echo \"$g\"; kill $app; wait $app";
    const std::string geometry = harness::ShellIn(dir, command).output;
    std::filesystem::remove_all(dir);
    EXPECT_NE(geometry.find("Geometry: 1280x400"), std::string::npos) << geometry;
}

}  // namespace
