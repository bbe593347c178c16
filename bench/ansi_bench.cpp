// The interpreter's throughput through ShowAnsiFile with CharDelay 0 on the
// headless host, beside plain scans of the same file as yardsticks, and the
// full-ANSI reader's beside the DOS interpreter's on the same file.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "ansi/display.h"
#include "app/state/appstate.h"
#include "platform/boot.h"
#include "platform/console.h"
#include "platform/headless/headless_host.h"
#include "platform/machine.h"
#include "services/mouse_support.h"

namespace {

constexpr const char* kName = "BENCH.ANS";
constexpr int kRounds = 9;

// Art-like text: colour changes, cursor moves and blocks on 79-column lines.
std::string GenerateArt(std::size_t bytes) {
    std::mt19937 random(7);
    std::string art;
    std::string line;
    while (art.size() < bytes) {
        line.clear();
        int column = 0;
        while (column < 79) {
            switch (random() % 8) {
                case 0:
                    line += "\x1b[0;1;3" + std::to_string(random() % 8) + ";4" +
                            std::to_string(random() % 8) + "m";
                    break;
                case 1:
                    line += "\x1b[3" + std::to_string(random() % 8) + "m";
                    break;
                case 2: {
                    const int n = 1 + static_cast<int>(random() % 5);
                    if (column + n > 79) break;
                    line += "\x1b[" + std::to_string(n) + "C";
                    column += n;
                    break;
                }
                default: {
                    const int n = 1 + static_cast<int>(random() % 12);
                    for (int i = 0; i < n && column < 79; ++i, ++column)
                        line += static_cast<char>("\xb0\xb1\xb2\xdb\xdc\xdf  .:"[random() % 10]);
                }
            }
        }
        art += line + "\r\n";
    }
    return art;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void ShowProgram() {
    App = AppState{};
    StartConsole();
    StartMouseSupport();
    App.LineMode = 25;
    App.AnsiFile.name = kName;
    ShowAnsiFile(0, 3);
}

double RunOnMachine(const std::filesystem::path& dir, void (*program)(), std::size_t fileBytes) {
    // Each busy key poll lets a microsecond of machine time pass: the time is
    // up soon after the drawing, in the end wait.
    pc::HeadlessHost host(2 * fileBytes);
    pc::MachineOptions options;
    options.startDir = dir.string();
    const auto start = std::chrono::steady_clock::now();
    pc::RunMachine(host, options, program);
    return Seconds(std::chrono::steady_clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
    // An argument that is a number of megabytes of generated art, or a file.
    const std::string what = argc > 1 ? argv[1] : "16";
    const bool generated = what.find_first_not_of("0123456789") == std::string::npos;
    char pattern[] = "/tmp/ansi-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    const std::filesystem::path dir = pattern;
    std::string art;
    if (generated) {
        art = GenerateArt(std::stoul(what) << 20);
    } else {
        std::ifstream in(what, std::ios::binary);
        art.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::size_t bytes = art.size();
    std::ofstream(dir / "bench.ans", std::ios::binary)
        .write(art.data(), static_cast<std::streamsize>(art.size()));
    const double mb = static_cast<double>(art.size()) / (1 << 20);

    // Each round a scan and a run of the interpreter one after the other, and
    // the best of several rounds of each: on a shared machine a busy moment
    // slows both of a round, and does not count.
    double scan = 1e9;
    double shown = 1e9;
    double full = 1e9;
    std::uint64_t escapes = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto scanStart = std::chrono::steady_clock::now();
        std::FILE* in = std::fopen((dir / "bench.ans").c_str(), "rb");
        escapes = 0;
        unsigned char buffer[65536];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            for (std::size_t k = 0; k < got; ++k) escapes += buffer[k] == 27;
        std::fclose(in);
        scan = std::min(scan, Seconds(std::chrono::steady_clock::now() - scanStart));
        shown = std::min(shown, RunOnMachine(dir, ShowProgram, bytes));
        Launch.fullAnsi = true;
        full = std::min(full, RunOnMachine(dir, ShowProgram, bytes));
        Launch.fullAnsi = false;
    }

    std::printf("file: %.1f MB, %llu escape sequences\n", mb,
                static_cast<unsigned long long>(escapes));
    std::printf("byte scan (fread, count ESC):        %8.1f MB/s\n", mb / scan);
    std::printf("ShowAnsiFile, CharDelay 0:           %8.1f MB/s\n", mb / shown);
    std::printf("interpreter / byte scan:             %8.3f\n", scan / shown);
    std::printf("ShowAnsiFile in full ANSI:           %8.1f MB/s\n", mb / full);
    std::printf("full ANSI / DOS interpreter:         %8.3f\n", shown / full);
    std::filesystem::remove_all(dir);
    return escapes == 0 ? 1 : 0;
}
