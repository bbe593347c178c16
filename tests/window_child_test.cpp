// A child program in the window: the host's wait ends when the child writes
// or ends, or when something of the machine's falls due, never on a clock of
// its own that looks for output.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/boot.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/timer.h"
#include "platform/window/window_host.h"
#include "tests/harness/session.h"

namespace {

namespace fs = std::filesystem;

// The window host with its waits counted.
class CountingHost final : public pc::Host {
  public:
    explicit CountingHost(pc::window::WindowHost& inner) : inner_(inner) {}
    std::uint64_t NowUs() override { return inner_.NowUs(); }
    void Pump() override { inner_.Pump(); }
    std::uint64_t PumpDueUs() override { return inner_.PumpDueUs(); }
    void Idle(std::uint64_t deadlineUs) override {
        ++idles;
        if (beforeIdle) beforeIdle();
        inner_.Idle(deadlineUs);
    }
    bool CanWakeIdle() override { return inner_.CanWakeIdle(); }
    void WakeIdle() override { inner_.WakeIdle(); }
    void AwaitInput() override { inner_.AwaitInput(); }
    void Activate() override { inner_.Activate(); }
    bool RunChild(const pc::ChildCommand& child, int& spawnError) override {
        return inner_.RunChild(child, spawnError);
    }
    void Shutdown() override { inner_.Shutdown(); }

    std::uint64_t idles = 0;
    std::function<void()> beforeIdle;

  private:
    pc::window::WindowHost& inner_;
};

CountingHost* gCounting = nullptr;

fs::path NewFolder(const char* name) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    fs::path dir = fs::temp_directory_path() / (name + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

void WriteProgram(const fs::path& path, const char* text) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), 0755);
}
std::uint64_t gTicks = 0, gIdles = 0;
std::string gShown;

void NapInTheWindow() {
    SetTextMode(3);
    HideCursor();  // its blink would wake the wait too
    const std::uint64_t ticks = pc::TicksRaised(), idles = gCounting->idles;
    RunProgram("NAP.SH", "");
    gTicks = pc::TicksRaised() - ticks;
    gIdles = gCounting->idles - idles;
    gShown = harness::Trimmed(harness::ScreenRow(1));
}

// A child that sleeps a second wakes the wait at the ticks that fall due
// meanwhile, give or take the window's own events: looking for its output
// every 10 ms woke it some 100 times.
TEST(WindowChild, ASleepingChildWakesTheWaitOnlyWhenSomethingFallsDue) {
    const fs::path dir = NewFolder("window_child_");
    WriteProgram(dir / "nap.sh", "#!/bin/sh\nsleep 1\nprintf 'slept'\n");
    pc::window::WindowHost window(pc::Aspect::Square);
    std::string error;
    ASSERT_TRUE(window.Open(error)) << error;
    CountingHost host(window);
    gCounting = &host;
    pc::MachineOptions options;
    options.startDir = dir.string();
    pc::RunMachine(host, options, NapInTheWindow);
    gCounting = nullptr;
    fs::remove_all(dir);
    EXPECT_EQ(gShown, "slept");
    // A second is at least 18 ticks, however loaded the machine.
    ASSERT_GE(gTicks, 18u);
    EXPECT_LE(gIdles, 2 * gTicks + 10) << gTicks << " ticks";
}

void RunStay() {
    SetTextMode(3);
    RunProgram("STAY.SH", "");
}

// The window closed under a child: the wait's watcher stops (a thread left
// running would end the process), the child and what it started are hung up on.
TEST(WindowChild, ClosingTheWindowUnderItLeavesNothingRunning) {
    const fs::path dir = NewFolder("window_close_");
    WriteProgram(dir / "stay.sh",
                 "#!/bin/sh\nsleep 100 &\necho $! > pid.tmp\nmv pid.tmp pid\nwait\n");
    pc::window::WindowHost window(pc::Aspect::Square);
    std::string error;
    ASSERT_TRUE(window.Open(error)) << error;
    CountingHost host(window);
    bool closed = false;
    host.beforeIdle = [&] {
        if (closed || !fs::exists(dir / "pid")) return;
        SDL_Event close{};
        close.type = SDL_QUIT;
        SDL_PushEvent(&close);
        closed = true;
    };
    pc::MachineOptions options;
    options.startDir = dir.string();
    EXPECT_EQ(pc::RunMachine(host, options, RunStay), pc::kStoppedByHost);
    EXPECT_TRUE(closed);
    std::string pid;
    std::ifstream(dir / "pid") >> pid;
    fs::remove_all(dir);
    ASSERT_FALSE(pid.empty());
    // Gone, or a zombie left to an init that does not reap: dead either way.
    // The hang-up reaches it in its own time, which a loaded machine makes
    // long: up to 10 s.
    bool gone = false;
    for (int i = 0; i < 2000 && !gone; ++i) {
        std::string number, name, state;
        std::ifstream("/proc/" + pid + "/stat") >> number >> name >> state;
        gone = state.empty() || state == "Z";
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(gone);
}

void RunFlood() {
    SetTextMode(3);
    RunProgram("FLOOD.SH", "");
}

// A child that never stops writing (yes) still gets its keys, and the window
// its events: Ctrl+C typed with Ctrl held ends it, a close ends the run. Read
// until the terminal ran dry, neither ever came.
TEST(WindowChild, AChildThatFloodsTheScreenStillTakesKeysAndTheClose) {
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed" : "Ctrl+C");
        const fs::path dir = NewFolder("window_flood_");
        WriteProgram(dir / "flood.sh", "#!/bin/sh\n: > ready\nexec yes\n");
        pc::window::WindowHost window(pc::Aspect::Square);
        std::string error;
        ASSERT_TRUE(window.Open(error)) << error;
        CountingHost host(window);
        // From a thread of its own, as a desktop's events come while the child writes.
        std::thread typist([&] {
            for (int i = 0; i < 10000 && !fs::exists(dir / "ready"); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            SDL_Event event{};
            if (close) {
                event.type = SDL_QUIT;
                SDL_PushEvent(&event);
                return;
            }
            event.type = SDL_KEYDOWN;
            event.key.keysym.scancode = SDL_SCANCODE_LCTRL;
            event.key.keysym.mod = KMOD_LCTRL;
            SDL_PushEvent(&event);
            event.key.keysym.scancode = SDL_SCANCODE_C;
            SDL_PushEvent(&event);
            event.type = SDL_KEYUP;
            SDL_PushEvent(&event);
            event.key.keysym.scancode = SDL_SCANCODE_LCTRL;
            event.key.keysym.mod = KMOD_NONE;
            SDL_PushEvent(&event);
        });
        pc::MachineOptions options;
        options.startDir = dir.string();
        const int code = pc::RunMachine(host, options, RunFlood);
        typist.join();
        fs::remove_all(dir);
        EXPECT_EQ(code, close ? pc::kStoppedByHost : 0);
    }
}

}  // namespace
