/*
 * Turns the arguments, two kinds of environment setting and the current folder into one
 * CommandLine: a failure message, a text to print, or a run with its options and files.
 * ParseCommandLine reads all options first, then checks which go together, and only then looks at
 * the paths, so an option may follow the files it governs. Each path adds host files, or pictures
 * held in memory when it is a pipe or a pack, and the file list and the PNG names grow in step.
 * Targets for PNG files are worked out last from those names. ServeMemoryFiles must run before the
 * pictures held in memory are opened, since their names exist nowhere else.
 */
#include "launcher/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <utility>

#include "platform/dos_names.h"
#include "platform/packs/pack.h"
#include "platform/served_files.h"

namespace {

// ANSIVIEW_VERSION has to be a string literal, as it is joined to its neighbours at compile time.
// Printed texts carry their own final line end; failure messages carry none.
constexpr char kVersion[] = "ansiview " ANSIVIEW_VERSION "\n";
constexpr char kUsage[] =
    "usage: ansiview [OPTION]... [FOLDER | FILE...]\n"
    "With no arguments: the viewer in the current folder, which must hold kq-zr495.cfg.\n"
    "  FOLDER          start in FOLDER\n"
    "  FILE...         show each file, then end: .cap as a capture; XBin, BIN, ADF,\n"
    "                  iCE Draw, PCBoard, Avatar, Tundra, text as SAUCE or the name\n"
    "                  says; anything else as ANSI\n"
    "  PACK[/MEMBER]   a zip (or rar, lha, 7z, tar): its pictures, or one member\n"
    "  -               the picture on standard input; the keys from the terminal\n"
    "  --lines=25|50   the layout of the menus, over the configuration file's\n"
    "  --delay=MS      wait MS (0-20) milliseconds before every second character\n"
    "  --info          the file information screen before each picture (full ANSI:\n"
    "                  every SAUCE field and the font, until a key)\n"
    "  --ansi=full     full ANSI, as the art editors draw: SAUCE width, 24-bit colour,\n"
    "                  tall and wide pictures whole (the default for FILE... and --png)\n"
    "  --ansi=dos      the DOS program's own interpreter (the default for FOLDER and\n"
    "                  no arguments); ANSIVIEW_ANSI=full or dos sets the default\n"
    "  --ice           bright backgrounds in place of blink, in either mode\n"
    "  --aspect        with --png: pictures drawn for a 4:3 screen (400 lines to 540 or 480)\n"
    "  --png OUT FILE  draw FILE, with no screen, into the new PNG file OUT\n"
    "  --png DIR FILE...  each FILE into DIR, as its name with .png in place of its extension\n"
    "  --force         write over a PNG file that is there\n"
    "  --jobs=N        with --png: N processes drawing at once (default: one a core)\n"
    "  -h, --help, -V, --version\n"
    "Without kq-zr495.cfg in the folder, the settings come from\n"
    "$XDG_CONFIG_HOME/ansiview/kq-zr495.cfg (~/.config when unset), else 25 lines.\n";

// Starts from a fresh CommandLine, so whatever was parsed before the failure is dropped. The
// message comes without the program's name and without a line end.
CommandLine Failure(std::string message) {
    CommandLine result;
    result.action = LaunchAction::Fail;
    result.text = "ansiview: " + std::move(message);
    return result;
}

// Digits only: a sign or a space is refused. Four characters at most keep the value at 9999 or
// below, so the sum cannot overflow; "0020" is 20, but "00020" is refused. The value may be
// changed even when the answer is false, so callers must not use it then.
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
    // The loop above leaves a lone "/" as it is, and joining to that in the usual way would give
    // "//name".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The path from the root, each slash once: the folders and names the
// program prints are made from it.
std::string Absolute(const std::string& path, const std::string& cwd) {
    // An empty path joins to the folder and a slash, which is cut again below, so it means the
    // current folder. "." and ".." are kept as given, not resolved.
    std::string absolute = !path.empty() && path[0] == '/' ? path : Join(cwd, path);
    // Drops a slash that follows a slash: "/a//b///c" becomes "/a/b/c".
    const auto repeated = std::unique(absolute.begin(), absolute.end(),
                                      [](char a, char b) { return a == '/' && b == '/'; });
    // std::unique only moves the kept characters forward; the leftover tail still has to be cut
    // off.
    absolute.erase(repeated, absolute.end());
    // Code further down relies on this: what follows the last slash is a name, and empty only for
    // the root.
    if (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
    return absolute;
}

// The options that take a value, as --name=value or --name value.
bool TakesValue(const std::string& arg) {
    // Matches the bare name only; "--lines=25" goes on to the branch that reads the value. --png
    // is not among them because its value is taken directly from the next argument.
    return arg == "--lines" || arg == "--delay" || arg == "--ansi" || arg == "--jobs";
}

// stat follows symbolic links, so a link to a file counts as a file. Anything that cannot be
// examined counts as no file.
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
    // The path must come from Absolute, so that a slash is certain to be there. "/art/one.ans"
    // gives the folder "/art" and the host name "one.ans" to look up.
    const std::size_t slash = path.rfind('/');
    file.folder = slash == 0 ? "/" : path.substr(0, slash);
    auto folder = listed.find(file.folder);
    // A folder that cannot be listed is stored with no names, so later files in it fail as well
    // without a second attempt.
    if (folder == listed.end()) {
        std::map<std::string, std::string> names;
        std::vector<pc::DosEntry> entries;
        if (pc::ListDosFolder(file.folder, file.folder != "/", entries))
            for (pc::DosEntry& entry : entries)
                names.emplace(std::move(entry.hostName), std::move(entry.dosName));
        folder = listed.emplace(file.folder, std::move(names)).first;
    }
    // The lookup is by the exact host name, case included. On failure the folder in the result is
    // already set, but the name is not.
    const auto name = folder->second.find(path.substr(slash + 1));
    if (name == folder->second.end()) return false;
    file.name = name->second;
    return true;
}

// A relative XDG_CONFIG_HOME is treated as unset. The answer is empty when there is no home folder
// to fall back on or no regular file at the path, so a path returned here did exist when it was
// checked.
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
std::string PngName(std::string name) {
    // Only the last extension goes: "one.two.ans" becomes "one.two.png". A dot in first place
    // starts the name rather than an extension, so ".ans" becomes ".ans.png".
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name + ".png";
}

// Changes A to Z only, whatever the locale, so bytes above 127 in a name stay as they are.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return text;
}

// The extension comes without its dot and in lower case. A dot before the last slash belongs to a
// folder, so "v1.0/readme" has none.
std::string Extension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot < slash))
        return "";
    return Lower(name.substr(dot + 1));
}

// What a pack holds besides its pictures (programs, music, file lists) is
// left out of a pack shown whole; a SAUCE record makes anything a picture.
bool IsPicture(const std::string& path, const std::string& bytes) {
    static const std::vector<std::string> kPictures{"ans", "ice", "asc", "nfo", "diz", "txt",
                                                    "xb",  "bin", "adf", "idf", "pcb", "avt",
                                                    "tnd", "cap"};
    const std::string extension = Extension(path);
    for (const std::string& picture : kPictures)
        if (extension == picture) return true;
    // A SAUCE record is the last 128 bytes of a file. The size is tested first because the
    // subtraction would wrap round on a shorter one.
    return bytes.size() >= 128 && bytes.compare(bytes.size() - 128, 7, "SAUCE00") == 0;
}

// A name for memory no host file can have in the DOS name space (a '*' is
// a mask there), ending in the file's own extension, which says how it is drawn.
std::string MemoryName(std::size_t index, const std::string& realName) {
    // The number is padded to seven digits, which with the '*' makes the eight characters of a DOS
    // name: index 0 and "sub/one.ans" give "*0000001.ANS". The min keeps the pad count from
    // wrapping below zero for longer numbers.
    std::string number = std::to_string(index + 1);
    number.insert(0, 7 - std::min<std::size_t>(7, number.size()), '0');
    std::string extension = Extension(realName).substr(0, 3);
    for (char& c : extension) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return "*" + number + (extension.empty() ? "" : "." + extension);
}

// Everything a descriptor gives up to the bound; false when there is more
// or it cannot be read.
bool ReadAll(int fd, std::string& bytes, std::string& why) {
    // Reads until the other end closes, so a pipe holds the program here until its writer is done.
    // The reason for a failure starts with a verb, for the caller to put the source's name before
    // it.
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        // A signal that interrupts the read is no failure; the same read is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = std::string("cannot be read: ") + std::strerror(errno);
            return false;
        }
        if (got == 0) return true;
        // Tested before appending, so the buffer never grows past the limit; input of exactly the
        // limit is accepted.
        if (bytes.size() + static_cast<std::size_t>(got) > kStandardInputLimit) {
            why = "is larger than " + std::to_string(kStandardInputLimit >> 20) + " MiB";
            return false;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

// Where a path such as art/pack.zip/sub/one.ans leaves the host for a pack.
bool SplitPackPath(const std::string& absolute, std::string& packPath, std::string& member) {
    // Tries each leading part in turn, from the second slash on. For "/art/pack.zip/sub/one.ans"
    // it passes over the folder "/art", stops at "/art/pack.zip" and leaves "sub/one.ans" as the
    // member.
    for (std::size_t slash = absolute.find('/', 1); slash != std::string::npos;
         slash = absolute.find('/', slash + 1)) {
        const std::string head = absolute.substr(0, slash);
        if (!IsRegularFile(head)) continue;
        // The first regular file settles it, since no host path can go on below a file.
        if (!pc::pack::HasPackName(head)) return false;
        packPath = head;
        // Never empty, because the path has no double or final slash. That matters: AddPack takes
        // an empty member to mean the whole pack.
        member = absolute.substr(slash + 1);
        return true;
    }
    return false;
}

// One file to show from memory, its bytes taken.
void AddMemoryFile(CommandLine& result, const std::string& cwd, std::string realName,
                   std::string bytes, std::uint32_t packedTime, std::string pngName) {
    // The three lists are extended together here. The memory name is numbered by how many memory
    // files there are already, so it has to be made before the new one is added, and it is copied
    // into that list before the LaunchFile is moved away.
    LaunchFile file;
    file.folder = cwd;
    file.name = MemoryName(result.memoryFiles.size(), realName);
    file.realName = std::move(realName);
    result.memoryFiles.push_back({file.name, std::move(bytes), packedTime});
    result.options.files.push_back(std::move(file));
    result.pngNames.push_back(PngName(std::move(pngName)));
}

// A time of zero or below is given as 0 and not converted.
std::uint32_t PackedTime(std::int64_t modified) {
    return modified > 0 ? pc::PackDosDateTime(static_cast<std::time_t>(modified)) : 0;
}

// The pack's pictures (or, named with a member path, that member or the
// pictures of that folder); false with the one line to end with.
bool AddPack(CommandLine& result, const std::string& cwd, const std::string& given,
             const std::string& packPath, const std::string& wanted, std::string& failure) {
    pc::pack::Pack pack = pc::pack::ReadPack(packPath);
    // Messages name the pack as the user typed it, so the member and the slash before it are cut
    // off: "art/pack.zip/sub/one.ans" less 12 characters is "art/pack.zip".
    const std::string packName =
        given.substr(0, given.size() - (wanted.empty() ? 0 : wanted.size() + 1));
    if (!pack.error.empty()) {
        failure = "cannot read the pack " + packName + ": " + pack.error;
        return false;
    }
    // The slash at the end makes "sub" match "sub/one.ans" but not "subway.ans".
    const std::string folder = Lower(wanted) + "/";
    // A member named exactly is taken whatever its kind, while a folder or a whole pack gives only
    // its pictures. Case is ignored in the names.
    const auto chosen = [&](const pc::pack::Member& m) {
        if (wanted.empty()) return IsPicture(m.path, m.bytes);
        return Lower(m.path) == Lower(wanted) ||
               (Lower(m.path).rfind(folder, 0) == 0 && IsPicture(m.path, m.bytes));
    };
    bool any = false;
    for (pc::pack::Member& member : pack.members) {
        if (!chosen(member)) continue;
        // A member that could not be read costs a warning, not the rest of the pack.
        if (!member.error.empty()) {
            result.warnings.push_back(packName + "/" + member.path + ": left out, " + member.error);
            continue;
        }
        any = true;
        // PNG files all go into one flat folder, so the member's folders become part of the name:
        // "sub/one.ans" ends as "sub-one.png" and does not clash with "one.ans" from the pack's
        // top.
        std::string png = member.path;
        for (char& c : png) c = c == '/' ? '-' : c;
        AddMemoryFile(result, cwd, packName + "/" + member.path, std::move(member.bytes),
                      PackedTime(member.modified), std::move(png));
    }
    if (!any && !wanted.empty()) {
        failure = "no such file in the pack " + packName + ": " + wanted;
        return false;
    }
    // Only a warning, so that other files named beside this pack are still shown.
    if (!any) result.warnings.push_back(packName + ": no pictures in it");
    return true;
}

}  // namespace

// The arguments are taken by value because the loop rewrites them. Options that repeat simply
// overwrite: the last one holds.
CommandLine ParseCommandLine(std::vector<std::string> args, const EnvLookup& env,
                             const std::string& cwd, int standardInput) {
    CommandLine result;
    LaunchOptions& o = result.options;
    // Full ANSI, the DOS interpreter, or "": the default of the form given.
    std::string ansi = env("ANSIVIEW_ANSI");
    // Checked before any argument, so a bad setting fails even a call for --help.
    if (!ansi.empty() && ansi != "full" && ansi != "dos")
        return Failure("ANSIVIEW_ANSI must be full or dos, not \"" + ansi + "\"");
    o.fullAnsi = ansi == "full";
    // With no arguments only the environment can ask for full ANSI, and no fallback configuration
    // is looked for.
    if (args.empty()) return result;

    o.arguments = true;
    std::vector<std::string> paths;
    bool optionsEnd = false;
    bool png = false;
    std::string pngOut;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is a path, even after "--"; a file of that name can be given as "./-". An
        // empty argument is a path too.
        if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
            paths.push_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "--help" || arg == "-h") {
            result.action = LaunchAction::Print;
            result.text = kUsage;
            return result;
        } else if (TakesValue(arg)) {
            if (i + 1 == args.size()) return Failure(arg + " needs a value (see ansiview --help)");
            // Joins the two arguments and lets the next turn of the loop read them, so "--lines"
            // "25" is handled as "--lines=25" in one place. Whatever follows is taken as the
            // value: "--ansi --ice" fails as a bad value. The vector keeps its size, so the
            // reference arg stays valid.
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
            // Replaces what ANSIVIEW_ANSI said.
            ansi = value;
        } else if (arg == "--ice") {
            o.ice = true;
        } else if (arg == "--aspect") {
            o.stretched = true;
        } else if (arg == "--png") {
            if (i + 1 == args.size() || args[i + 1].empty())
                return Failure("--png needs the PNG file (or folder) to write");
            png = true;
            // Steps over the value so that it is not read again as an option or a path.
            pngOut = args[++i];
        } else if (arg == "--force") {
            result.force = true;
        } else if (arg.rfind("--jobs=", 0) == 0) {
            // The lowest number allowed is 1, which leaves 0 to mean that --jobs was not given;
            // the check after the loop depends on that.
            if (!ParseNumber(arg.substr(7), 1, 1024, result.jobs))
                return Failure("--jobs must be a number of processes from 1 to 1024, not \"" +
                               arg.substr(7) + "\"");
        } else {
            return Failure("unknown option " + arg + " (see ansiview --help)");
        }
    }

    // These wait until every argument is read, because --png may come after the options that need
    // it.
    if (result.force && !png) return Failure("--force goes with --png");
    if (result.jobs != 0 && !png) return Failure("--jobs goes with --png");
    if (o.stretched && !png) return Failure("--aspect goes with --png");
    if (std::count(paths.begin(), paths.end(), "-") > 1)
        return Failure("standard input (-) can be read once");
    FolderNames listed;
    for (const std::string& path : paths) {
        const std::string absolute = Absolute(path, cwd);
        struct stat st {};
        // errno is saved at once, as the calls below may change it before the last branches report
        // it.
        const int statError = ::stat(absolute.c_str(), &st) == 0 ? 0 : errno;
        // A shell's process substitution hands over such a pipe as a path. It can be read only
        // once, so it is read whole into memory like standard input.
        const bool pipe = statError == 0 && S_ISFIFO(st.st_mode);
        std::string packPath, member, failure;
        if (path == "-" || pipe) {
            const int fd =
                path == "-" ? standardInput : ::open(absolute.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return Failure("cannot read " + path + ": " + std::strerror(errno));
            if (::isatty(fd))
                return Failure("standard input is a terminal: give - a pipe or a file");
            std::string bytes, why;
            const bool read = ReadAll(fd, bytes, why);
            // Closes only what was opened here; the standard input descriptor belongs to the
            // caller.
            if (fd != standardInput) ::close(fd);
            if (!read)
                return Failure((path == "-" ? std::string("standard input") : path) + " " + why);
            result.readsStandardInput = result.readsStandardInput || path == "-";
            AddMemoryFile(result, cwd, path, std::move(bytes),
                          pc::PackDosDateTime(std::time(nullptr)),
                          path == "-" ? "stdin" : path.substr(path.rfind('/') + 1));
        } else if (IsRegularFile(absolute) && pc::pack::HasPackName(absolute)) {
            // Has to come before the plain file branch, which would otherwise take the pack itself
            // as a picture.
            if (!AddPack(result, cwd, path, absolute, "", failure)) return Failure(failure);
        } else if (png && IsFolder(absolute)) {
            return Failure(path + " is a folder: --png draws files");
        } else if (IsFolder(absolute)) {
            // A folder is where the viewer starts, so it cannot be mixed with files or with a
            // second folder.
            if (paths.size() != 1) return Failure(path + " is a folder: give one folder, or files");
            result.startDir = absolute;
        } else if (IsRegularFile(absolute)) {
            LaunchFile file;
            // Asked now so that an unreadable file ends the command with a message before anything
            // is shown.
            if (::access(absolute.c_str(), R_OK) != 0)
                return Failure("cannot read " + path + ": " + std::strerror(errno));
            if (!DosFileOf(absolute, listed, file))
                return Failure("cannot read " + path + ": its folder cannot be listed");
            file.realName = path;
            o.files.push_back(file);
            // With no slash in the path rfind gives npos, and npos + 1 is 0, so the whole path is
            // the name.
            result.pngNames.push_back(PngName(path.substr(path.rfind('/') + 1)));
        } else if (SplitPackPath(absolute, packPath, member)) {
            // Reached only when the path itself is neither a file nor a folder on the host, so a
            // real folder with a pack's name is never taken for a pack.
            if (!AddPack(result, cwd, path, packPath, member, failure)) return Failure(failure);
        } else if (statError == 0) {
            return Failure(path + " is neither a file nor a folder");
        } else if (statError != ENOENT) {
            return Failure("cannot read " + path + ": " + std::strerror(statError));
        } else {
            return Failure("no such file or folder: " + path);
        }
    }
    // Packs of no pictures leave nothing to show: not the title screen instead.
    if (!paths.empty() && o.files.empty() && result.startDir.empty())
        return Failure("nothing to show: " +
                       (result.warnings.empty() ? std::string("no pictures") : result.warnings.back()));
    if (png) {
        if (o.files.empty()) return Failure("--png needs a file to draw");
        // Absolute drops a final slash, so the check for one below has to look at the name as
        // typed.
        const std::string out = Absolute(pngOut, cwd);
        const bool intoFolder = IsFolder(out);
        std::set<std::string> targets;
        // A name ending in a slash is a folder: never a file of that name.
        if (!intoFolder && pngOut.ends_with('/')) {
            struct stat there {};
            const bool missing = ::stat(out.c_str(), &there) != 0 && errno == ENOENT;
            return Failure(
                "--png " + pngOut +
                (missing ? ": no such folder: make " + pngOut + " first" : ": not a folder"));
        }
        if (!intoFolder && o.files.size() > 1) {
            // A pack is several files though one was named: say what to do.
            struct stat there {};
            const bool missing = ::stat(out.c_str(), &there) != 0 && errno == ENOENT;
            return Failure("--png " + pngOut + ": several files go into a folder" +
                           (missing ? ": make " + pngOut + " first" : ""));
        }
        for (const std::string& pngName : result.pngNames) {
            // The first form, built on the name as typed, is for messages; the second, from the
            // root, is the one that is checked and stored.
            const std::string name = intoFolder ? Join(pngOut, pngName) : pngOut;
            const std::string target = intoFolder ? Join(out, pngName) : out;
            struct stat st {};
            // lstat does not follow links, so even a link that points nowhere counts as being
            // there.
            if (!result.force && ::lstat(target.c_str(), &st) == 0)
                return Failure(name + " is there already (--force writes over it)");
            // "a/one.ans" and "b/one.ans" would both become "one.png" in the folder. This is
            // refused even with --force, as one would overwrite the other.
            if (!targets.insert(target).second)
                return Failure("two files would be drawn into " + name);
            result.pngFiles.push_back(target);
        }
    }
    // Files named are shown as their artists drew them; the title screen and
    // its folder are the DOS program's.
    o.fullAnsi = ansi == "full" || (ansi.empty() && !o.files.empty());
    o.fallbackConfig = FallbackConfig(env);
    return result;
}

// Registers each picture under the same '*' name that its entry in the file list carries, which is
// how the two are matched. For a failure or a printed text the list is empty and nothing happens.
void ServeMemoryFiles(const CommandLine& line) {
    for (const CommandLine::MemoryFile& file : line.memoryFiles)
        pc::ServeFileFromMemory(file.name, file.bytes, file.packedTime);
}
