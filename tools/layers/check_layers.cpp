// Holds every #include "folder/file.h" of the tree to the library graph: a
// file may include its own unit and the units its library links, nothing
// else. The include path shows the whole tree to every file, so this is what
// keeps program code from reaching a host, and a subsystem from reaching one
// above it. Prints each offending line and exits 1; 0 when all hold.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each unit and what it may include besides itself: its library's links,
// followed through. CMakeLists.txt of each folder says the same as links.
// "seam" is the machine's side of the hosts: the host interface and booting
// the machine on one, which the program has no business with.
const std::map<std::string, std::set<std::string>> kMayInclude{
    {"platform", {"seam"}},
    {"seam", {"platform"}},
    {"platform/headless", {"platform", "seam", "platform/audio"}},
    {"platform/audio", {}},
    {"platform/render", {}},
    {"platform/window", {"platform", "seam", "platform/audio", "platform/render", "platform/pty"}},
    // Children on a pseudo-terminal, drawn with the glyph table.
    {"platform/pty", {"platform", "seam", "platform/glyphs", "platform/render"}},
    // The MOD player kit: a device of the machine whose music a host's audio output pulls.
    {"platform/mod", {"platform", "seam", "platform/audio"}},
    // The terminal host plays through the SDL module's audio output.
    {"platform/terminal",
     {"platform", "seam", "platform/audio", "platform/render", "platform/sdl_loader", "platform/glyphs"}},
    // The SDL module: its table of what it offers, the binary's loader, and
    // the entry point over the audio output and the window host it is made of.
    {"platform/sdl",
     {"platform", "seam", "platform/audio", "platform/window", "platform/render", "platform/pty",
      "platform/sdl_loader"}},
    {"platform/sdl_loader", {"platform", "seam", "platform/audio"}},
    {"platform/glyphs", {}},
    {"screens", {"platform"}},
    {"appstate", {"platform"}},
    {"services", {"appstate", "screens", "platform"}},
    {"files", {"appstate", "services", "screens", "platform"}},
    {"ansi", {"appstate", "files", "services", "screens", "platform"}},
    {"ui", {"appstate", "files", "services", "screens", "platform"}},
    {"mod", {"appstate", "files", "services", "screens", "platform", "platform/mod"}},
    {"app",
     {"appstate", "ansi", "files", "ui", "services", "mod", "screens", "platform", "platform/mod"}},
    {"launcher",
     {"app", "appstate", "ansi", "files", "ui", "services", "mod", "screens", "platform", "seam",
      "platform/headless", "platform/terminal", "platform/audio", "platform/mod", "platform/sdl_loader",
      "platform/render"}},
    // The screen tools share the glyph table of the terminal host and the
    // window's renderer.
    {"tools", {"screens", "platform/glyphs", "platform/render"}},
};

// Folders that build programs of their own over any library, and the
// checker's own fixture of faults.
const std::set<std::string> kUnchecked{"tests", "bench", "fuzz", "tools/layers/fixture"};

const std::set<std::string> kSeamFiles{"platform/host.h", "platform/boot.h"};

// The unit a path of the tree belongs to; a folder of platform/ not named in
// the table is a host like the others: it may use the machine, and nobody it.
std::string UnitOf(const std::string& path) {
    if (path.rfind("app/state/", 0) == 0) return "appstate";
    if (kSeamFiles.count(path) != 0) return "seam";
    const std::size_t slash = path.find('/');
    if (slash == std::string::npos) return "";
    const std::string top = path.substr(0, slash);
    if (top != "platform") return top;
    const std::size_t second = path.find('/', slash + 1);
    if (second == std::string::npos) return top;
    return path.substr(0, second);
}

bool MayInclude(const std::string& from, const std::string& to) {
    if (from == to) return true;
    const auto rule = kMayInclude.find(from);
    if (rule != kMayInclude.end()) return rule->second.count(to) != 0;
    // An unnamed platform folder: a host.
    return to == "platform" || to == "seam";
}

bool IsSource(const fs::path& p) { return p.extension() == ".cpp" || p.extension() == ".h"; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: check_layers SOURCE_DIR\n");
        return 2;
    }
    const fs::path root = argv[1];
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> problems;
    std::size_t files = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string path = fs::relative(it->path(), root).generic_string();
        if (it->is_directory() &&
            (path.front() == '.' || kUnchecked.count(path) != 0 || path.rfind("build", 0) == 0)) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || !IsSource(it->path())) continue;
        const std::string from = UnitOf(path);
        if (from.empty()) continue;
        if (kMayInclude.count(from) == 0 && from.rfind("platform/", 0) != 0) {
            problems.push_back(path + ": folder " + from + " has no row in the layering table");
            continue;
        }
        ++files;
        std::ifstream in(it->path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string target = m[1];
            if (!fs::exists(root / target)) continue;  // a library's own header
            const std::string to = UnitOf(target);
            if (!MayInclude(from, to))
                problems.push_back(path + ":" + std::to_string(number) + ": " + line + "  (" +
                                   from + " may not include " + to + ")");
        }
    }
    std::sort(problems.begin(), problems.end());
    for (const auto& p : problems) std::printf("%s\n", p.c_str());
    if (!problems.empty()) return 1;
    std::printf("%zu files keep to the layering\n", files);
    return 0;
}
