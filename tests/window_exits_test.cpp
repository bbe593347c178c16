// The ways a window's run ends: a display that never answers, a close, a
// signal, and a module file that is not one.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <poll.h>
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
#include "platform/window/window_host.h"

namespace {

namespace fs = std::filesystem;

// An X display that takes connections (the kernel's backlog does) and never
// says a word, as an abstract socket: nothing on disk.
class SilentDisplay {
  public:
    SilentDisplay() {
        number_ = std::to_string(7000 + ::getpid() % 2000);
        const std::string path = "/tmp/.X11-unix/X" + number_;
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, path.data(), path.size());
        const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), size) == 0 &&
                 ::listen(fd_, 8) == 0;
    }
    ~SilentDisplay() { ::close(fd_); }
    SilentDisplay(const SilentDisplay&) = delete;
    SilentDisplay& operator=(const SilentDisplay&) = delete;
    bool Bound() const { return bound_; }
    std::string Name() const { return ":" + number_; }
    // Takes the next connection (and says nothing on it either).
    bool AwaitClient() const {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 20'000) != 1) return false;
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client >= 0) ::close(client);
        return client >= 0;
    }

  private:
    int fd_ = -1;
    bool bound_ = false;
    std::string number_;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The binary started for the window on the display, its errors into `err`.
pid_t StartWindow(const std::string& display, const fs::path& err) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("DISPLAY", display.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
        ::setenv("ANSIVIEW_HOST", "window", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(in, 1);
        ::dup2(out, 2);
        ::execl(ANSIVIEW_BINARY, "ansiview", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// SDL waits for ever on such a display: the start ends after 5 s with the
// reason; SIGTERM meanwhile ends it at once, as SIGTERM.
TEST(WindowExits, ADisplayThatNeverAnswersEndsTheStartWithTheReason) {
    const SilentDisplay display;
    ASSERT_TRUE(display.Bound());
    const fs::path err = fs::temp_directory_path() / ("silent-display-" + std::to_string(::getpid()));
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(StartWindow(display.Name(), err), &status, 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << " " << ReadAll(err);
    EXPECT_EQ(ReadAll(err), "ansiview: cannot open a window: the display (DISPLAY=" +
                                display.Name() + ") did not answer in 5 seconds\n");
    EXPECT_GE(took, std::chrono::seconds(5));
    const pid_t pid = StartWindow(display.Name(), err);
    // Once it has connected, it is in SDL's wait.
    ASSERT_TRUE(display.AwaitClient()) << "the viewer never connected";
    ::kill(pid, SIGTERM);
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    fs::remove(err);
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
