// The real binary with its SDL module, without it, and with a file in its
// place that is not this build's module.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/tmux_pane.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What may stand beside a copy of the binary, or in the folder it runs in.
enum class Beside { Module, Nothing, NotAModule, OtherBuild };

void CopyBinary(const fs::path& bin, Beside beside) {
    fs::create_directories(bin);
    fs::copy_file(ANSIVIEW_BINARY, bin / "ansiview");
    const fs::path module = bin / "ansiview-sdl.so";
    switch (beside) {
        case Beside::Module:
            fs::copy_file(ANSIVIEW_SDL_MODULE, module);
            break;
        case Beside::Nothing:
            break;
        case Beside::NotAModule:
            std::ofstream(module) << "not a module\n";
            break;
        case Beside::OtherBuild:
            fs::copy_file(ANSIVIEW_OTHER_BUILD_MODULE, module);
            break;
    }
}

TEST(SdlModule, TheBinaryLinksNoSdl) {
    const std::string needed = tmux::Shell("readelf -d " ANSIVIEW_BINARY " | grep NEEDED");
    ASSERT_NE(needed.find("libc.so"), std::string::npos) << needed;
    EXPECT_EQ(needed.find("libSDL2"), std::string::npos) << needed;
    EXPECT_EQ(needed.find("libvterm"), std::string::npos) << needed;
}

// The module binds to the binary's machine: writable data of the machine's
// own in it is a second copy (an inline variable of a header, hidden there),
// which the module's code would read in place of the real one.
TEST(SdlModule, ItHoldsNoCopyOfTheMachinesState) {
    const std::string symbols = tmux::Shell("nm -C --defined-only " ANSIVIEW_SDL_MODULE);
    ASSERT_NE(symbols.find("pc::window::"), std::string::npos) << "nm read nothing";
    std::istringstream lines(symbols);
    std::string line, copies;
    for (std::string address, type; lines >> address >> type && std::getline(lines, line);) {
        const std::string name = line.substr(line.find_first_not_of(' '));
        if (type.find_first_of("bBdDuV") != 0 || name.rfind("pc::", 0) != 0) continue;
        const bool own = name.rfind("pc::window::", 0) == 0 || name.rfind("pc::audio::", 0) == 0 ||
                         name.rfind("pc::pty::", 0) == 0;
        if (!own) copies += name + "\n";
    }
    EXPECT_EQ(copies, "");
}

TEST(SdlModule, WithoutItsModuleTheWindowSaysWhyInOneLine) {
    struct Case {
        const char* what;
        Beside beside;
        bool moduleInCurrentFolder;
        const char* video;
        const char* reason;
    };
    // Should the window open after all, offscreen, the run ends in time.
    const char* offscreen = "SDL_VIDEODRIVER=offscreen";
    // SDL would fall back to its offscreen driver on its own: a window no one sees.
    const char* noDisplay =
        "-u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR=\"$PWD\"";
    const Case cases[] = {
        {"nothing beside the binary", Beside::Nothing, false, offscreen, "No such file"},
        {"a file that is not a module", Beside::NotAModule, false, offscreen, "ansiview-sdl.so"},
        {"another build's module", Beside::OtherBuild, false, offscreen,
         "is not this build's module"},
        // Code is never loaded from where the user happens to be.
        {"the module in the current folder only", Beside::Nothing, true, offscreen, "No such file"},
        {"no display", Beside::Module, false, noDisplay, "no X11 or Wayland display answered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir =
            fs::temp_directory_path() / ("ansiview-sdl-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        CopyBinary(dir / "bin", c.beside);
        fs::create_directories(dir / "work");
        fs::copy_file(ANSIVIEW_SOURCE_DIR "/gallery/kq-zr495.cfg", dir / "work/kq-zr495.cfg");
        if (c.moduleInCurrentFolder)
            fs::copy_file(ANSIVIEW_SDL_MODULE, dir / "work/ansiview-sdl.so");
        const std::string command = "cd " + tmux::Quote((dir / "work").string()) + " && env " +
                                    c.video +
                                    " ANSIVIEW_HOST=window SDL_AUDIODRIVER=dummy "
                                    "LD_LIBRARY_PATH=. timeout 10 ../bin/ansiview"
                                    " </dev/null >out 2>err";
        const int status = std::system(command.c_str());
        const std::string err = Read(dir / "work/err");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        EXPECT_EQ(err.rfind("ansiview: cannot open a window: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        EXPECT_EQ(Read(dir / "work/out"), "");
        fs::remove_all(dir);
    }
}

TEST(SdlModule, TheTerminalPlaysThroughItAndIsSilentWithoutIt) {
    for (const Beside beside : {Beside::Module, Beside::Nothing, Beside::NotAModule}) {
        const bool sounds = beside == Beside::Module;
        SCOPED_TRACE(sounds ? "with the module" : "without a usable module");
        const auto prepare = [&](const fs::path& dir) {
            CopyBinary(dir / "bin", beside);
            fs::copy_file(ANSIVIEW_SOURCE_DIR "/gallery/kq-zr495.cfg", dir / "kq-zr495.cfg");
        };
        tmux::Pane pane("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=sound.raw bin/ansiview", prepare);
        ASSERT_TRUE(pane.WaitFor("Play/Stop MOD")) << pane.Screen();
        pane.Keys("Escape");
        ASSERT_TRUE(pane.WaitFor("[Y]es")) << pane.Screen();
        pane.Keys("y");
        ASSERT_TRUE(pane.WaitFor("EXIT=0")) << pane.Screen();
        EXPECT_EQ(pane.Modes(), tmux::kRestored);
        // SDL's disk driver makes its file when the device opens.
        EXPECT_EQ(fs::exists(pane.Dir() / "sound.raw"), sounds);
        EXPECT_EQ(pane.Screen().find("ansiview-sdl"), std::string::npos) << pane.Screen();
    }
}

}  // namespace
