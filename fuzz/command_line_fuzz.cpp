// The command line over any arguments, in a folder of its own: the bytes
// split at NULs, the first piece ANSIVIEW_ANSI, the rest the arguments.
// Paths stay inside the folder (none from the root, none through ..), and
// standard input is one of its pictures. What comes out is one of the three
// actions, each well formed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "launcher/command_line.h"

namespace {

std::string gDir;

void RemoveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(gDir, ignored);
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void MakeFile(const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) std::abort();
    std::fputs("x", out);
    std::fclose(out);
}

bool IsDosName(const std::string& name) {
    if (name.empty() || name.size() > 12) return false;
    for (const char c : name)
        if (c >= 'a' && c <= 'z') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/command-line-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    gDir = pattern;
    std::atexit(RemoveFolder);
    for (const char* folder : {"/sub", "/sub/deeper", "/home", "/home/.config",
                               "/home/.config/ansiview"})
        if (::mkdir((gDir + folder).c_str(), 0700) != 0) std::abort();
    for (const char* file : {"/a.ans", "/b.cap", "/A long name.ans", "/a.png", "/sub/c.ans",
                             "/sub/deeper/d.ans", "/home/.config/ansiview/kq-zr495.cfg"})
        MakeFile(gDir + file);
    if (::symlink("a.ans", (gDir + "/link.ans").c_str()) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at <= input.size();) {
        const std::size_t end = std::min(input.find('\0', at), input.size());
        pieces.emplace_back(input.substr(at, end - at));
        at = end + 1;
    }
    bool newline = false;
    for (const std::string& piece : pieces) {
        if (piece.find("..") != std::string::npos) return 0;
        if (!piece.empty() && piece[0] == '/') return 0;
        newline = newline || piece.find('\n') != std::string::npos;
    }
    const std::string& ansi = pieces[0];
    const std::vector<std::string> args(pieces.begin() + 1, pieces.end());
    const EnvLookup env = [&](const char* name) -> std::string {
        const std::string_view key = name;
        if (key == "ANSIVIEW_ANSI") return ansi;
        if (key == "HOME") return gDir + "/home";
        return "";
    };

    // "-" reads a picture of the folder as its standard input, never the fuzzer's own.
    const int standardInput = ::open((gDir + "/a.ans").c_str(), O_RDONLY | O_CLOEXEC);
    if (standardInput < 0) std::abort();
    const CommandLine line = ParseCommandLine(args, env, gDir, standardInput);
    ::close(standardInput);
    switch (line.action) {
        case LaunchAction::Fail:
            if (line.text.rfind("ansiview: ", 0) != 0) std::abort();
            // One line for stderr, unless an argument brought a line end.
            if (!newline && line.text.find('\n') != std::string::npos) std::abort();
            break;
        case LaunchAction::Print:
            if (line.text.empty() || line.text.back() != '\n') std::abort();
            break;
        case LaunchAction::Run: {
            const LaunchOptions& o = line.options;
            if (o.arguments != !args.empty()) std::abort();
            if (o.lines != 0 && o.lines != 25 && o.lines != 50) std::abort();
            if (o.delayMs < -1 || o.delayMs > 20) std::abort();
            if (!line.startDir.empty() && (!IsFolder(line.startDir) || !o.files.empty()))
                std::abort();
            for (const LaunchFile& file : o.files)
                if (!IsFolder(file.folder) || !IsDosName(file.name)) std::abort();
            if (!line.pngFiles.empty() && line.pngFiles.size() != o.files.size()) std::abort();
            if (line.force && line.pngFiles.empty()) std::abort();
            if (!o.arguments && !o.fallbackConfig.empty()) std::abort();
            break;
        }
    }
    return 0;
}
