// A child program in the window: the host's wait ends when the child writes
// or ends, or when something of the machine's falls due, never on a clock of
// its own that looks for output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

  private:
    pc::window::WindowHost& inner_;
};

CountingHost* gCounting = nullptr;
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
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const fs::path dir = fs::temp_directory_path() / ("window_child_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "nap.sh") << "#!/bin/sh\nsleep 1\nprintf 'slept'\n";
    ::chmod((dir / "nap.sh").c_str(), 0755);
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

}  // namespace
