// 5 MB of a child's output in the window against the same output in a tmux
// pane: the time from the child's start to its end, and their ratio; and the
// processor time each spent on it (the viewer's process, tmux's server),
// which a machine busy with other work changes less. The
// text is lines of varied length and colour, as a build log or a listing
// scrolls by. On the display in DISPLAY, or SDL's offscreen driver without one.
// With "--window N" it runs N rounds in the window alone and prints each,
// for a profiler (perf record) to watch the viewer and nothing else.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/boot.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/window/window_host.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBytes = 5'000'000;
constexpr int kRounds = 9;

double NowS() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void WriteText(const fs::path& path) {
    std::mt19937 random(1995);
    std::string text;
    while (text.size() < kBytes) {
        const int length = static_cast<int>(random() % 79);
        if (random() % 4 == 0) text += "\x1b[" + std::to_string(31 + random() % 7) + "m";
        for (int i = 0; i < length; ++i)
            text += static_cast<char>(random() % 8 == 0 ? ' ' : 'a' + random() % 26);
        text += "\x1b[m\n";
    }
    std::ofstream(path, std::ios::binary) << text;
}

double CpuS() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The processor time of a process, to the nanosecond.
double CpuOfS(const std::string& pid) {
    double ns = 0;
    std::ifstream("/proc/" + pid + "/schedstat") >> ns;
    return ns / 1e9;
}

struct Run {
    double seconds = 0, cpu = 0;
};
Run gRun;

void RunTheChild() {
    SetTextMode(3);
    const double start = NowS(), cpu = CpuS();
    RunProgram("FLOOD.SH", "");
    gRun = {NowS() - start, CpuS() - cpu};
}

Run InTheWindow(const fs::path& dir) {
    pc::window::WindowHost window(pc::Aspect::Square);
    std::string error;
    if (!window.Open(error)) {
        std::printf("%s\n", error.c_str());
        std::exit(1);
    }
    pc::MachineOptions options;
    options.startDir = dir.string();
    pc::RunMachine(window, options, RunTheChild);
    return gRun;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

// A pane of the window's size in a tmux server already running, so only the
// child's output is timed.
Run InTmux(const fs::path& dir, const std::string& socket, const std::string& server) {
    const double start = NowS(), cpu = CpuOfS(server);
    if (Shell("tmux -L " + socket + " new-window -d '" + (dir / "flood.sh").string() +
              "; tmux -L " + socket + " wait-for -S flooded' && tmux -L " + socket +
              " wait-for flooded") != 0) {
        std::printf("tmux failed\n");
        std::exit(1);
    }
    return {NowS() - start, CpuOfS(server) - cpu};
}

}  // namespace

int main(int argc, char** argv) {
    const int windowOnly = argc == 3 && std::string(argv[1]) == "--window" ? std::atoi(argv[2]) : 0;
    if (std::getenv("DISPLAY") == nullptr) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (std::getenv("SDL_AUDIODRIVER") == nullptr) ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const fs::path dir = fs::temp_directory_path() / ("child_flood_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    WriteText(dir / "flood.txt");
    std::ofstream(dir / "flood.sh") << "#!/bin/sh\ncat " << (dir / "flood.txt").string() << "\n";
    ::chmod((dir / "flood.sh").c_str(), 0755);
    if (windowOnly > 0) {
        for (int round = 0; round < windowOnly; ++round) {
            const Run w = InTheWindow(dir);
            std::printf("window %.3f s, processor %.3f s\n", w.seconds, w.cpu);
        }
        fs::remove_all(dir);
        return 0;
    }
    const std::string socket = "child-flood-" + std::to_string(::getpid());
    if (Shell("tmux -L " + socket + " -f /dev/null new-session -d -x 80 -y 25") != 0) {
        std::printf("no tmux\n");
        return 1;
    }
    std::string server;
    {
        FILE* pipe = ::popen(("tmux -L " + socket + " display-message -p '#{pid}'").c_str(), "r");
        char line[32] = {};
        if (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) server = line;
        if (pipe != nullptr) ::pclose(pipe);
        while (!server.empty() && server.back() == '\n') server.pop_back();
    }
    // Round by round, so a machine busy with other work weighs on both alike.
    std::vector<double> window, tmux, ratios, cpuRatios;
    for (int round = 0; round < kRounds; ++round) {
        const Run w = InTheWindow(dir), t = InTmux(dir, socket, server);
        window.push_back(w.seconds);
        tmux.push_back(t.seconds);
        ratios.push_back(w.seconds / t.seconds);
        cpuRatios.push_back(w.cpu / t.cpu);
    }
    Shell("tmux -L " + socket + " kill-server");
    fs::remove_all(dir);
    std::sort(window.begin(), window.end());
    std::sort(tmux.begin(), tmux.end());
    std::sort(ratios.begin(), ratios.end());
    std::sort(cpuRatios.begin(), cpuRatios.end());
    std::printf("5 MB of output, medians of %d rounds: window %.3f s, tmux pane %.3f s,"
                " ratio %.2f (rounds from %.2f to %.2f)\n",
                kRounds, window[kRounds / 2], tmux[kRounds / 2], ratios[kRounds / 2],
                ratios.front(), ratios.back());
    std::printf("processor time, viewer against tmux's server: ratio %.2f (from %.2f to %.2f)\n",
                cpuRatios[kRounds / 2], cpuRatios.front(), cpuRatios.back());
    return 0;
}
