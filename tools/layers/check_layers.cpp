// Holds every #include "folder/file.h" of the tree to the library graph: a
// file may include its own unit and the units its library links, nothing
// else. The include path shows the whole tree to every file, so this is what
// keeps program code from reaching a host, and a subsystem from reaching one
// above it. The graph is the build's own: CMake writes it from the libraries'
// links at configure time (tools/layers/graph.cmake), so a layer is changed in
// one place. Prints each offending line and exits 1; 0 when all hold.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Folders that build programs of their own over any library, and the
// checker's own fixtures of faults.
const std::set<std::string> kUnchecked{"tests", "bench", "fuzz", "tools/layers/fixture"};

struct Graph {
    std::map<std::string, std::set<std::string>> mayInclude;  // unit -> units it reaches
    std::map<std::string, std::string> unitOfFile;            // files that make a unit of their own
};

// Lines of "unit: unit unit ..." and "unit holds file file ...".
bool ReadGraph(const fs::path& file, Graph& graph) {
    std::ifstream in(file);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#') continue;
        std::istringstream words(line);
        std::string unit;
        words >> unit;
        if (unit.back() == ':') {
            unit.pop_back();
            auto& reach = graph.mayInclude[unit];
            for (std::string to; words >> to;) reach.insert(to);
        } else {
            std::string holds;
            words >> holds;
            for (std::string path; words >> path;) graph.unitOfFile[path] = unit;
        }
    }
    return true;
}

// The unit a path of the tree belongs to: a file named by a unit, else the
// deepest folder above it that is one; "" for a file of no library.
std::string UnitOf(const Graph& graph, const std::string& path) {
    const auto named = graph.unitOfFile.find(path);
    if (named != graph.unitOfFile.end()) return named->second;
    for (std::string folder = fs::path(path).parent_path().generic_string(); !folder.empty();
         folder = fs::path(folder).parent_path().generic_string()) {
        if (graph.mayInclude.count(folder) != 0) return folder;
    }
    return "";
}

bool IsSource(const fs::path& p) { return p.extension() == ".cpp" || p.extension() == ".h"; }

// The floors: no unit may reach itself through others, or some arrow of the
// house runs back up. A unit made of files of another's folder (the seam of
// platform/) stands on that folder's floor, so the two may reach each other.
// Prints the first loop found, as "a -> b -> a"; 1 when there is one.
int CheckFloors(const Graph& graph) {
    std::map<std::string, std::string> floorOf;
    for (const auto& [unit, reach] : graph.mayInclude) floorOf[unit] = unit;
    for (const auto& [file, unit] : graph.unitOfFile) {
        const std::string folder = fs::path(file).parent_path().generic_string();
        if (graph.mayInclude.count(folder) != 0) floorOf[unit] = folder;
    }
    std::map<std::string, std::set<std::string>> above;  // floor -> floors it reaches
    for (const auto& [unit, reach] : graph.mayInclude)
        for (const auto& to : reach)
            if (floorOf.count(to) != 0 && floorOf[to] != floorOf[unit])
                above[floorOf[unit]].insert(floorOf[to]);
    enum class Mark { None, OnPath, Done };
    std::map<std::string, Mark> mark;
    std::vector<std::string> path;
    std::vector<std::string> loop;
    const auto visit = [&](const auto& self, const std::string& floor) -> void {
        mark[floor] = Mark::OnPath;
        path.push_back(floor);
        for (const auto& next : above[floor]) {
            if (!loop.empty()) break;
            if (mark[next] == Mark::OnPath) {
                loop.assign(std::find(path.begin(), path.end(), next), path.end());
                loop.push_back(next);
            } else if (mark[next] == Mark::None) {
                self(self, next);
            }
        }
        path.pop_back();
        mark[floor] = Mark::Done;
    };
    for (const auto& [floor, reach] : above)
        if (loop.empty() && mark[floor] == Mark::None) visit(visit, floor);
    if (loop.empty()) return 0;
    std::string text;
    for (const auto& floor : loop) text += (text.empty() ? "" : " -> ") + floor;
    std::printf("the libraries' links loop: %s\n", text.c_str());
    return 1;
}

// Prints each include that crosses the graph; 1 when one did.
int CheckTree(const fs::path& root, const Graph& graph) {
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
        const std::string from = UnitOf(graph, path);
        if (from.empty()) {
            problems.push_back(path + ": no library of the build holds this file");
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
            const std::string to = UnitOf(graph, target);
            if (to != from && graph.mayInclude.at(from).count(to) == 0) {
                std::ostringstream problem;
                problem << path << ':' << number << ": " << line << "  (" << from
                        << " may not include " << to << ')';
                problems.push_back(problem.str());
            }
        }
    }
    std::sort(problems.begin(), problems.end());
    for (const auto& p : problems) std::printf("%s\n", p.c_str());
    if (!problems.empty()) return 1;
    std::printf("%zu files keep to the layering\n", files);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: check_layers SOURCE_DIR GRAPH\n");
        return 2;
    }
    const fs::path root = argv[1];
    Graph graph;
    if (!ReadGraph(argv[2], graph)) {
        std::fprintf(stderr, "check_layers: cannot read %s\n", argv[2]);
        return 2;
    }
    // A tree that cannot be walked (a folder gone or unreadable midway) is
    // an error reported, not an abort.
    try {
        const int floors = CheckFloors(graph);
        return CheckTree(root, graph) | floors;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "check_layers: %s\n", e.what());
        return 2;
    }
}
