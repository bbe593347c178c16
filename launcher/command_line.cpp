#include "launcher/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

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
    "  --ansi=full     full ANSI, as the art editors draw: SAUCE width, 24-bit colour,\n"
    "                  tall and wide pictures whole (the default for FILE... and --png)\n"
    "  --ansi=dos      the DOS program's own interpreter (the default for FOLDER and\n"
    "                  no arguments); ANSIVIEW_ANSI=full or dos sets the default\n"
    "  --ice           bright backgrounds in place of blink, in either mode\n"
    "  --aspect        with --png: pictures drawn for a 4:3 screen, 400 lines to 540\n"
    "  --png OUT FILE  draw FILE, with no screen, into the new PNG file OUT\n"
    "  --png DIR FILE...  each FILE into DIR, as its name with .png in place of its extension\n"
    "  --force         write over a PNG file that is there\n"
    "  -h, --help, -V, --version\n"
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

// folder/name with one slash between, however many the folder ends with.
std::string Join(std::string folder, const std::string& name) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The path from the root, each slash once: the folders and names the
// program prints are made from it.
std::string Absolute(const std::string& path, const std::string& cwd) {
    std::string absolute = !path.empty() && path[0] == '/' ? path : Join(cwd, path);
    const auto repeated = std::unique(absolute.begin(), absolute.end(),
                                      [](char a, char b) { return a == '/' && b == '/'; });
    absolute.erase(repeated, absolute.end());
    if (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
    return absolute;
}

// The options that take a value, as --name=value or --name value.
bool TakesValue(const std::string& arg) {
    return arg == "--lines" || arg == "--delay" || arg == "--ansi";
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Each folder's host names and the DOS names they answer to, listed once
// however many of its files are named.
using FolderNames = std::map<std::string, std::map<std::string, std::string>>;

// The folder a file lies in and the DOS name it answers to there.
bool DosFileOf(const std::string& path, FolderNames& listed, LaunchFile& file) {
    const std::size_t slash = path.rfind('/');
    file.folder = slash == 0 ? "/" : path.substr(0, slash);
    auto folder = listed.find(file.folder);
    if (folder == listed.end()) {
        std::map<std::string, std::string> names;
        std::vector<pc::DosEntry> entries;
        if (pc::ListDosFolder(file.folder, file.folder != "/", entries))
            for (pc::DosEntry& entry : entries)
                names.emplace(std::move(entry.hostName), std::move(entry.dosName));
        folder = listed.emplace(file.folder, std::move(names)).first;
    }
    const auto name = folder->second.find(path.substr(slash + 1));
    if (name == folder->second.end()) return false;
    file.name = name->second;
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

CommandLine ParseCommandLine(std::vector<std::string> args, const EnvLookup& env,
                             const std::string& cwd) {
    CommandLine result;
    LaunchOptions& o = result.options;
    // Full ANSI, the DOS interpreter, or "": the default of the form given.
    std::string ansi = env("ANSIVIEW_ANSI");
    if (!ansi.empty() && ansi != "full" && ansi != "dos")
        return Failure("ANSIVIEW_ANSI must be full or dos, not \"" + ansi + "\"");
    o.fullAnsi = ansi == "full";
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
        } else if (TakesValue(arg)) {
            if (i + 1 == args.size())
                return Failure(arg + " needs a value (see ansiview --help)");
            args[i + 1] = arg + "=" + args[i + 1];
        } else if (arg == "--version" || arg == "-V") {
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
            ansi = value;
        } else if (arg == "--ice") {
            o.ice = true;
        } else if (arg == "--aspect") {
            o.stretched = true;
        } else if (arg == "--png") {
            if (i + 1 == args.size() || args[i + 1].empty())
                return Failure("--png needs the PNG file (or folder) to write");
            png = true;
            pngOut = args[++i];
        } else if (arg == "--force") {
            result.force = true;
        } else {
            return Failure("unknown option " + arg + " (see ansiview --help)");
        }
    }

    if (result.force && !png) return Failure("--force goes with --png");
    if (o.stretched && !png) return Failure("--aspect goes with --png");
    FolderNames listed;
    for (const std::string& path : paths) {
        const std::string absolute = Absolute(path, cwd);
        if (png && IsFolder(absolute)) {
            return Failure(path + " is a folder: --png draws files");
        } else if (IsFolder(absolute)) {
            if (paths.size() != 1) return Failure(path + " is a folder: give one folder, or files");
            result.startDir = absolute;
        } else if (IsRegularFile(absolute)) {
            LaunchFile file;
            if (::access(absolute.c_str(), R_OK) != 0)
                return Failure("cannot read " + path + ": " + std::strerror(errno));
            if (!DosFileOf(absolute, listed, file))
                return Failure("cannot read " + path + ": its folder cannot be listed");
            o.files.push_back(file);
        } else if (struct stat st {}; ::stat(absolute.c_str(), &st) == 0) {
            return Failure(path + " is neither a file nor a folder");
        } else if (errno != ENOENT) {
            return Failure("cannot read " + path + ": " + std::strerror(errno));
        } else {
            return Failure("no such file or folder: " + path);
        }
    }
    if (png) {
        if (paths.empty()) return Failure("--png needs a file to draw");
        const std::string out = Absolute(pngOut, cwd);
        const bool intoFolder = IsFolder(out);
        if (!intoFolder && paths.size() > 1)
            return Failure("--png " + pngOut + ": several files go into a folder");
        for (const std::string& path : paths) {
            const std::string name = intoFolder ? Join(pngOut, PngName(path)) : pngOut;
            const std::string target = intoFolder ? Join(out, PngName(path)) : out;
            struct stat st {};
            if (!result.force && ::lstat(target.c_str(), &st) == 0)
                return Failure(name + " is there already (--force writes over it)");
            for (const std::string& before : result.pngFiles)
                if (before == target) return Failure("two files would be drawn into " + name);
            result.pngFiles.push_back(target);
        }
    }
    // Files named are shown as their artists drew them; the title screen and
    // its folder are the DOS program's.
    o.fullAnsi = ansi == "full" || (ansi.empty() && !o.files.empty());
    o.fallbackConfig = FallbackConfig(env);
    return result;
}
