// The first snapshot of a run in a folder that already holds file0.cap up
// to file<n-1>.cap: the time it takes to find the free name and write it.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ansi/display.h"
#include "app/state/appstate.h"
#include "platform/boot.h"
#include "platform/console.h"
#include "platform/headless/headless_host.h"
#include "platform/machine.h"

namespace {

// Runs inside RunMachine, once for each folder size in the same process. App is reset first so
// that nothing it kept from the previous run reaches this one.
void OneSnapshot() {
    App = AppState{};
    StartConsole();
    SetTextMode(3);
    WriteSnapshot(3);
}

double SnapshotMs(int existing) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ansiview-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return -1;
    const std::filesystem::path dir = pattern;
    for (int i = 0; i < existing; ++i)
        std::ofstream(dir / ("file" + std::to_string(i) + ".cap")) << "x";
    // Starting the machine in the new folder is what makes the snapshot meet the capture files
    // created above.
    pc::MachineOptions options;
    options.startDir = dir.string();
    pc::HeadlessHost host(0);
    // The measured time covers the whole machine run, its start and end included; the run with 0
    // files shows that fixed share.
    const auto start = std::chrono::steady_clock::now();
    pc::RunMachine(host, options, OneSnapshot);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    // With 2000 files the name must be file2000.cap, and 4000 bytes is 80 x 25 cells of two bytes.
    // This has to be checked before the folder is removed.
    const bool written =
        std::filesystem::file_size(dir / ("file" + std::to_string(existing) + ".cap")) == 4000;
    std::filesystem::remove_all(dir);
    return written ? took.count() : -1;
}

}  // namespace

int main() {
    for (const int existing : {0, 2000, 10000}) {
        std::printf("first snapshot with %5d capture files present: %8.1f ms\n", existing,
                    SnapshotMs(existing));
    }
    return 0;
}
