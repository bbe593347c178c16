#include "launcher/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>

#include "platform/dos_names.h"

namespace {

constexpr char kVersion[] = "ansiview " ANSIVIEW_VERSION "\n";
constexpr char kUsage[] =
    "usage: ansiview [OPTION]... [FOLDER | FILE...]\n"
    "With no arguments: the viewer in the current folder, which must hold kq-zr495.cfg.\n"
    "  FOLDER          start in FOLDER\n"
    "  FILE...         show each file (.cap as a capture, anything else as ANSI), then end\n"
    "  --lines=25|50   the layout of the menus, over the configuration file's\n"
    "  --delay=MS      wait MS (0-20) milliseconds before every second character\n"
    "  --info          the file information screen before each picture\n"
    "  --ansi=full     full ANSI: every colour sequence, SAUCE, LF line ends, tall pictures\n"
    "                  (also ANSIVIEW_ANSI=full; --ansi=dos is the default)\n"
    "  --ice           bright backgrounds in place of blink\n"
    "  --png OUT FILE  draw FILE, with no screen, into the new PNG file OUT\n"
    "  --png DIR FILE...  each FILE into DIR, as its name with .png in place of its extension\n"
    "  --force         write over a PNG file that is there\n"
    "  --jobs=N        with --png: N processes drawing at once (default: one a core)\n"
    "  --help, --version\n"
    "Without kq-zr495.cfg in the folder, the settings come from\n"
    "$XDG_CONFIG_HOME/ansiview/kq-zr495.cfg (~/.config when unset), else 25 lines.\n";

CommandLine Failure(std::string message) {
    CommandLine result;
    result.action = LaunchAction::Fail;
    result.text = "ansiview: " + std::move(message);
    return result;
}

bool ParseNumber(const std::string& text, int low, int high, int& value) {
    if (text.empty() || text.size() > 4) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= low && value <= high;
}

std::string Absolute(const std::string& path, const std::string& cwd) {
    if (!path.empty() && path[0] == '/') return path;
    return cwd == "/" ? "/" + path : cwd + "/" + path;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The DOS names of a folder's entries by host name, each folder read once:
// a batch of thousands of files from one folder would otherwise read it
// once a file.
using DosNamesByFolder = std::map<std::string, std::map<std::string, std::string>>;

// The folder a file lies in and the DOS name it answers to there.
bool DosFileOf(const std::string& path, LaunchFile& file, DosNamesByFolder& folders) {
    const std::size_t slash = path.rfind('/');
    file.folder = slash == 0 ? "/" : path.substr(0, slash);
    auto listed = folders.find(file.folder);
    if (listed == folders.end()) {
        std::vector<pc::DosEntry> entries;
        if (!pc::ListDosNames(file.folder, file.folder != "/", entries)) return false;
        listed = folders.emplace(file.folder, std::map<std::string, std::string>{}).first;
        for (pc::DosEntry& entry : entries)
            listed->second.emplace(std::move(entry.hostName), std::move(entry.dosName));
    }
    const auto named = listed->second.find(path.substr(slash + 1));
    if (named == listed->second.end()) return false;
    file.name = named->second;
    return true;
}

std::string FallbackConfig(const EnvLookup& env) {
    std::string base = env("XDG_CONFIG_HOME");
    if (base.empty() || base[0] != '/') {
        const std::string home = env("HOME");
        if (home.empty()) return "";
        base = home + "/.config";
    }
    const std::string path = base + "/ansiview/kq-zr495.cfg";
    return IsRegularFile(path) ? path : "";
}

// The picture's name in a folder of pictures: the file's own, its extension .png.
std::string PngName(const std::string& path) {
    std::string name = path.substr(path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name + ".png";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, const EnvLookup& env,
                             const std::string& cwd) {
    CommandLine result;
    LaunchOptions& o = result.options;
    const std::string ansi = env("ANSIVIEW_ANSI");
    if (ansi == "full")
        o.fullAnsi = true;
    else if (!ansi.empty() && ansi != "dos")
        return Failure("ANSIVIEW_ANSI must be full or dos, not \"" + ansi + "\"");
    if (args.empty()) return result;

    o.arguments = true;
    std::vector<std::string> paths;
    bool optionsEnd = false;
    bool png = false;
    std::string pngOut;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
            paths.push_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "--help" || arg == "-h") {
            result.action = LaunchAction::Print;
            result.text = kUsage;
            return result;
        } else if (arg == "--version") {
            result.action = LaunchAction::Print;
            result.text = kVersion;
            return result;
        } else if (arg.rfind("--lines=", 0) == 0) {
            const std::string value = arg.substr(8);
            if (value != "25" && value != "50")
                return Failure("--lines must be 25 or 50, not \"" + value + "\"");
            o.lines = value == "25" ? 25 : 50;
        } else if (arg.rfind("--delay=", 0) == 0) {
            if (!ParseNumber(arg.substr(8), 0, 20, o.delayMs))
                return Failure("--delay must be a number of milliseconds from 0 to 20, not \"" +
                               arg.substr(8) + "\"");
        } else if (arg == "--info") {
            o.info = true;
        } else if (arg.rfind("--ansi=", 0) == 0) {
            const std::string value = arg.substr(7);
            if (value != "full" && value != "dos")
                return Failure("--ansi must be full or dos, not \"" + value + "\"");
            o.fullAnsi = value == "full";
        } else if (arg == "--ice") {
            o.ice = true;
        } else if (arg == "--png") {
            if (i + 1 == args.size() || args[i + 1].empty())
                return Failure("--png needs the PNG file (or folder) to write");
            png = true;
            pngOut = args[++i];
        } else if (arg == "--force") {
            result.force = true;
        } else if (arg.rfind("--jobs=", 0) == 0) {
            if (!ParseNumber(arg.substr(7), 1, 1024, result.jobs))
                return Failure("--jobs must be a number of processes from 1 to 1024, not \"" +
                               arg.substr(7) + "\"");
        } else {
            return Failure("unknown option " + arg + " (see ansiview --help)");
        }
    }

    if (result.force && !png) return Failure("--force goes with --png");
    if (result.jobs != 0 && !png) return Failure("--jobs goes with --png");
    DosNamesByFolder folders;
    for (const std::string& path : paths) {
        const std::string absolute = Absolute(path, cwd);
        if (png && IsFolder(absolute)) {
            return Failure(path + " is a folder: --png draws files");
        } else if (IsFolder(absolute)) {
            if (paths.size() != 1) return Failure(path + " is a folder: give one folder, or files");
            result.startDir = absolute;
        } else if (IsRegularFile(absolute)) {
            LaunchFile file;
            if (::access(absolute.c_str(), R_OK) != 0 || !DosFileOf(absolute, file, folders))
                return Failure("cannot read " + path);
            o.files.push_back(file);
        } else {
            return Failure("no such file or folder: " + path);
        }
    }
    if (png) {
        if (paths.empty()) return Failure("--png needs a file to draw");
        const std::string out = Absolute(pngOut, cwd);
        const bool intoFolder = IsFolder(out);
        std::set<std::string> targets;
        if (!intoFolder && paths.size() > 1)
            return Failure("--png " + pngOut + ": several files go into a folder");
        for (const std::string& path : paths) {
            const std::string name = intoFolder ? pngOut + "/" + PngName(path) : pngOut;
            const std::string target = intoFolder ? out + "/" + PngName(path) : out;
            struct stat st {};
            if (!result.force && ::lstat(target.c_str(), &st) == 0)
                return Failure(name + " is there already (--force writes over it)");
            if (!targets.insert(target).second)
                return Failure("two files would be drawn into " + name);
            result.pngFiles.push_back(target);
        }
    }
    o.fallbackConfig = FallbackConfig(env);
    return result;
}
