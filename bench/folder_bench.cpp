// The browser's list of a crowded folder: BuildFileList over "*.ANS" in a
// folder of n pictures, the first time in a run and again with the folder
// unchanged, on the headless host.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/file_list.h"
#include "platform/boot.h"
#include "platform/headless/headless_host.h"
#include "platform/machine.h"

namespace {

struct Times {
    double firstMs = -1;
    double againMs = -1;
    int listed = 0;
};
Times gTimes;

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void ListTwice() {
    static std::uint8_t list[kFileListBytes];
    std::int16_t count = 0;
    auto start = std::chrono::steady_clock::now();
    BuildFileList("*.ANS", list, count);
    gTimes.firstMs = MsSince(start);
    start = std::chrono::steady_clock::now();
    BuildFileList("*.ANS", list, count);
    gTimes.againMs = MsSince(start);
    gTimes.listed = count;
}

Times ListFolderOf(int files) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ansiview-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    const std::filesystem::path dir = pattern;
    for (int i = 0; i < files; ++i) {
        std::string name = std::to_string(1000000 + i);
        name.append(".ANS");
        std::ofstream(dir / name) << "x";
    }
    // Listings are kept only once the folder's last change is over a second old.
    ::sleep(2);
    pc::MachineOptions options;
    options.startDir = dir.string();
    pc::HeadlessHost host(0);
    gTimes = {};
    pc::RunMachine(host, options, ListTwice);
    std::filesystem::remove_all(dir);
    return gTimes;
}

}  // namespace

int main() {
    for (const int files : {200, 2000, 20000}) {
        const Times t = ListFolderOf(files);
        std::printf("*.ANS in %5d files: first list %7.1f ms, again %7.1f ms (%d listed)\n", files,
                    t.firstMs, t.againMs, t.listed);
    }
    return 0;
}
