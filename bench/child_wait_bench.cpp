// A child program in the window: how often the host's wait wakes, what the
// process spends, and how long a line the child writes takes to reach video
// memory and the window. The child writes a timestamp every 100 ms; each run
// goes once with the wait woken by the child's output and once looking for
// it every 10 ms (a host that cannot be woken), as the yardstick.
// On the display in DISPLAY, or SDL's offscreen driver without one.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/boot.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/window/window_host.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWrites = 40;

std::uint64_t RealUs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000u +
           static_cast<std::uint64_t>(t.tv_nsec) / 1000;
}

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The window host with its waits counted and the child's timestamps read as
// they reach the screen (AwaitInput comes after the child's output is drawn).
class WatchingHost final : public pc::Host {
  public:
    WatchingHost(pc::window::WindowHost& inner, bool wakeable)
        : inner_(inner), wakeable_(wakeable) {}
    std::uint64_t NowUs() override { return inner_.NowUs(); }
    void Pump() override { inner_.Pump(); }
    std::uint64_t PumpDueUs() override { return inner_.PumpDueUs(); }
    void Idle(std::uint64_t deadlineUs) override {
        ++idles;
        inner_.Idle(deadlineUs);
    }
    bool CanWakeIdle() override { return wakeable_ && inner_.CanWakeIdle(); }
    void WakeIdle() override { inner_.WakeIdle(); }
    void AwaitInput() override {
        inner_.AwaitInput();
        const pc::ScreenView view = pc::CurrentScreen();
        std::string row;
        for (int x = 0; x < view.columns && view.cells[2 * x] >= '0' && view.cells[2 * x] <= '9';
             ++x)
            row += static_cast<char>(view.cells[2 * x]);
        if (row.size() < 16 || row == last_) return;
        last_ = row;
        latenciesUs.push_back(double(RealUs() - std::stoull(row)));
    }
    void Activate() override { inner_.Activate(); }
    bool RunChild(const pc::ChildCommand& child, int& spawnError) override {
        return inner_.RunChild(child, spawnError);
    }
    void Shutdown() override { inner_.Shutdown(); }

    std::uint64_t idles = 0;
    std::vector<double> latenciesUs;

  private:
    pc::window::WindowHost& inner_;
    bool wakeable_;
    std::string last_;
};

WatchingHost* gHost = nullptr;
double gSeconds = 0, gCpuMs = 0;

void RunTheChild() {
    SetTextMode(3);
    HideCursor();
    const std::uint64_t start = pc::NowUs();
    const double cpu = CpuMs();
    RunProgram("STAMPS.SH", "");
    gSeconds = double(pc::NowUs() - start) / 1e6;
    gCpuMs = CpuMs() - cpu;
}

void Measure(const fs::path& dir, bool wakeable) {
    pc::window::WindowHost window(pc::Aspect::Square);
    std::string error;
    if (!window.Open(error)) {
        std::printf("%s\n", error.c_str());
        std::exit(1);
    }
    WatchingHost host(window, wakeable);
    gHost = &host;
    pc::MachineOptions options;
    options.startDir = dir.string();
    pc::RunMachine(host, options, RunTheChild);
    gHost = nullptr;
    std::vector<double>& l = host.latenciesUs;
    std::sort(l.begin(), l.end());
    double sum = 0;
    for (const double us : l) sum += us;
    std::printf(
        "%-24s %5.1f wakes/s  cpu %6.1f ms in %.1f s  write to screen (us, %zu lines):"
        " mean %7.0f  median %7.0f  max %7.0f\n",
        wakeable ? "woken by the child" : "looking every 10 ms", double(host.idles) / gSeconds,
        gCpuMs, gSeconds, l.size(), l.empty() ? 0.0 : sum / double(l.size()),
        l.empty() ? 0.0 : l[l.size() / 2], l.empty() ? 0.0 : l.back());
}

}  // namespace

int main() {
    if (std::getenv("DISPLAY") == nullptr) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (std::getenv("SDL_AUDIODRIVER") == nullptr) ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const fs::path dir = fs::temp_directory_path() / ("child_wait_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // bash's clock: a stamp taken with no process started between it and the write.
    std::ofstream(dir / "stamps.sh") << "#!/bin/bash\nfor ((i = 0; i < " << kWrites
                                     << "; i++)); do\n  sleep 0.1\n"
                                        "  printf '\\033[H%s' \"${EPOCHREALTIME/./}\"\ndone\n";
    ::chmod((dir / "stamps.sh").c_str(), 0755);
    for (const bool wakeable : {true, false}) Measure(dir, wakeable);
    fs::remove_all(dir);
    return 0;
}
