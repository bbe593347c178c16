// The ways a window's run ends: a display that never answers, a close, a
// signal, and a module file that is not one.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/boot.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/window/display_probe.h"
#include "platform/window/window_host.h"

namespace {

namespace fs = std::filesystem;
using pc::window::DisplayAnswer;

// A listening socket that takes connections (the kernel's backlog does) and
// never says a word; or, with `answer`, replies to the first request.
class FakeDisplay {
  public:
    FakeDisplay(const std::string& path, bool abstract, bool answer) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
        const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), size) == 0 &&
                 ::listen(fd_, 8) == 0;
        if (answer && bound_)
            replier_ = std::thread([fd = fd_] {
                const int client = ::accept(fd, nullptr, nullptr);
                char request[12];
                if (client >= 0 && ::recv(client, request, sizeof request, MSG_WAITALL) == 12)
                    (void)::send(client, "\1", 1, MSG_NOSIGNAL);
                if (client >= 0) ::close(client);
            });
    }
    ~FakeDisplay() {
        if (replier_.joinable()) replier_.join();
        ::close(fd_);
    }
    bool Bound() const { return bound_; }

  private:
    int fd_ = -1;
    bool bound_ = false;
    std::thread replier_;
};

TEST(WindowExits, ADisplayThatNeverAnswersIsToldApartFromOneThatDoes) {
    // An X display number of our own, as an abstract socket: nothing on disk.
    const std::string number = std::to_string(7000 + ::getpid() % 2000);
    const fs::path runtime = fs::temp_directory_path() / ("wayland_" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    {
        FakeDisplay x("/tmp/.X11-unix/X" + number, true, false);
        ASSERT_TRUE(x.Bound());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(pc::window::AskX11Display(":" + number, 300), DisplayAnswer::Silent);
        EXPECT_EQ(pc::window::AskX11Display("unix:" + number + ".0", 300), DisplayAnswer::Silent);
        // Bounded: the two asks end at their deadlines, not when the socket closes.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    {
        FakeDisplay x("/tmp/.X11-unix/X" + number, true, true);
        EXPECT_EQ(pc::window::AskX11Display(":" + number, 5000), DisplayAnswer::Answered);
    }
    EXPECT_EQ(pc::window::AskX11Display(":" + number, 300), DisplayAnswer::Absent);
    EXPECT_EQ(pc::window::AskX11Display("no display", 300), DisplayAnswer::Absent);
    {
        FakeDisplay w((runtime / "silent-0").string(), false, false);
        ASSERT_TRUE(w.Bound());
        EXPECT_EQ(pc::window::AskWaylandDisplay("silent-0", runtime.string(), 300),
                  DisplayAnswer::Silent);
        EXPECT_EQ(pc::window::AskWaylandDisplay((runtime / "silent-0").string(), "", 300),
                  DisplayAnswer::Silent);
    }
    {
        FakeDisplay w((runtime / "talks-0").string(), false, true);
        EXPECT_EQ(pc::window::AskWaylandDisplay("talks-0", runtime.string(), 5000),
                  DisplayAnswer::Answered);
    }
    EXPECT_EQ(pc::window::AskWaylandDisplay("none-0", runtime.string(), 300),
              DisplayAnswer::Absent);
    fs::remove_all(runtime);
}

bool gKeyRead = false;
int gEndBy = 0;  // 0: the window closed; else the signal raised

void WaitForTheEnd() {
    SetTextMode(3);
    // A key typed into the window, then the end: the key is read, and the
    // wait after it ends with the run.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_Y;
    SDL_PushEvent(&key);
    key.type = SDL_KEYUP;
    SDL_PushEvent(&key);
    gKeyRead = ReadKeyCode() == 'y';
    if (gEndBy == 0) {
        SDL_Event close{};
        close.type = SDL_QUIT;
        SDL_PushEvent(&close);
    } else {
        ::raise(gEndBy);
    }
    for (;;) ReadKeyCode();
}

// Closing the window is the user's way to quit, with no signal to end by;
// a signal ends the run, and the process then ends by that same signal.
TEST(WindowExits, AClosedWindowIsAQuitAndASignalEndsTheRunAsItself) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const int endBy : {0, SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(endBy == 0 ? "closed" : strsignal(endBy));
        gEndBy = endBy;
        gKeyRead = false;
        pc::window::WindowHost host(pc::Aspect::Square);
        std::string error;
        ASSERT_TRUE(host.Open(error)) << error;
        pc::MachineOptions options;
        options.startDir = fs::temp_directory_path().string();
        EXPECT_EQ(pc::RunMachine(host, options, WaitForTheEnd), pc::kStoppedByHost);
        EXPECT_TRUE(gKeyRead);
        EXPECT_EQ(host.EndSignal(), endBy);
        host.Shutdown();
        // Given back as found.
        struct sigaction now {};
        ::sigaction(SIGTERM, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL);
    }
}

// A FIFO in the module's place would hold dlopen, and the start, until
// something wrote to it: the binary loads only a regular file.
TEST(WindowExits, AFifoInTheModulesPlaceIsRefusedAtOnce) {
    const fs::path dir = fs::temp_directory_path() / ("ansiview-fifo-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(ANSIVIEW_BINARY, dir / "ansiview");
    ASSERT_EQ(::mkfifo((dir / "ansiview-sdl.so").c_str(), 0644), 0);
    fs::copy_file(ANSIVIEW_SOURCE_DIR "/gallery/kq-zr495.cfg", dir / "kq-zr495.cfg");
    const std::string command = "cd '" + dir.string() +
                                "' && env SDL_VIDEODRIVER=offscreen ANSIVIEW_HOST=window "
                                "timeout 20 ./ansiview </dev/null >out 2>err";
    const int status = std::system(command.c_str());
    std::ifstream in(dir / "err");
    const std::string err((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << " " << err;
    EXPECT_NE(err.find("ansiview-sdl.so is not a regular file"), std::string::npos) << err;
    fs::remove_all(dir);
}

}  // namespace
