// The picture's place in the window and the window's size on the screen.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/boot.h"
#include "platform/console.h"
#include "platform/window/display_probe.h"
#include "platform/window/fit.h"
#include "platform/window/window_host.h"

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

// A virtual X server with a screen of the given size, for as long as it lives.
class Xvfb {
  public:
    explicit Xvfb(const std::string& screen) {
        for (int n = 150 + ::getpid() % 200; n < 400 && display_.empty(); ++n) {
            const std::string name = ":" + std::to_string(n);
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            pid_ = ::fork();
            if (pid_ == 0) {
                ::execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                         "tcp", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            // Up when it answers the X protocol's first request.
            for (int i = 0; i < 100; ++i)
                if (pc::window::AskX11Display(name, 100) == pc::window::DisplayAnswer::Answered) {
                    display_ = name;
                    break;
                } else {
                    ::usleep(50'000);
                }
        }
    }
    ~Xvfb() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

std::string gGeometry;

void ReadTheWindowsSize() {
    SetTextMode(3);  // the window opens with the first text mode
    FILE* pipe = ::popen("xdotool search --name '^ansiview$' getwindowgeometry 2>&1", "r");
    char line[256];
    while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr)
        if (std::string(line).find("Geometry:") != std::string::npos) gGeometry = line;
    if (pipe != nullptr) ::pclose(pipe);
}

TEST(WindowFit, TheWindowFitsTheScreenItOpensOn) {
    struct Case {
        const char* screen;
        Aspect aspect;
        const char* geometry;
    };
    const Case cases[] = {
        {"640x480x24", Aspect::Square, "640x400"},
        {"640x480x24", Aspect::Monitor, "640x480"},
        {"1920x1080x24", Aspect::Monitor, "1440x1080"},
        {"1920x1080x24", Aspect::Square, "1440x800"},
    };
    const std::string display = ::getenv("DISPLAY") != nullptr ? ::getenv("DISPLAY") : "";
    const std::string driver =
        ::getenv("SDL_VIDEODRIVER") != nullptr ? ::getenv("SDL_VIDEODRIVER") : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + (c.aspect == Aspect::Monitor ? " at 4:3" : ""));
        Xvfb x(c.screen);
        ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
        ::setenv("DISPLAY", x.Display().c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        gGeometry.clear();
        {
            pc::window::WindowHost host(c.aspect);
            std::string error;
            ASSERT_TRUE(host.Open(error)) << error;
            pc::MachineOptions options;
            options.startDir = std::filesystem::temp_directory_path().string();
            pc::RunMachine(host, options, ReadTheWindowsSize);
        }
        EXPECT_NE(gGeometry.find(c.geometry), std::string::npos) << gGeometry;
    }
    if (display.empty()) ::unsetenv("DISPLAY"); else ::setenv("DISPLAY", display.c_str(), 1);
    if (driver.empty()) ::unsetenv("SDL_VIDEODRIVER"); else ::setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
}

}  // namespace
