#include "platform/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "platform/dos_attributes.h"
#include "platform/dos_errors.h"
#include "platform/text.h"

namespace pc {
namespace {

struct Drives {
    std::map<char, std::string> roots;        // letter -> host folder
    std::map<char, std::string> currentDirs;  // letter -> host folder at or below its root
    char current = 'C';
};
Drives gDrives;

// The DOS paths GetCurrentDir has handed out, with the host folder and drive
// each stood for. Such a path leads back to its folder even where a walk by
// names cannot (a parent that cannot be listed, a path cut to its first 255
// characters).
struct Reported {
    std::string host;
    char drive = 'C';
};
std::map<std::string, Reported> gReported;

// The DOS names handed out in one host folder. They are kept for the whole
// run, so an entry answers to the same name however often the folder is read,
// and an alias is never handed to a second entry.
struct FolderNames {
    std::map<std::string, std::string> dosByHost;
    std::set<std::string> taken;
    // Per alias stem, the first number not yet known to be taken: names are
    // never given back, so the search for the next alias starts there.
    std::map<std::string, std::uint32_t> nextNumber;
    // The entries as last read, host name and DOS name, in host byte order.
    std::vector<std::pair<std::string, std::string>> live;
    // The same entries as a search hands them out, by DOS name.
    std::vector<std::size_t> byDosName;
    // Which folder, changed when, as the listing was read; `trusted` once its
    // last change lies far enough back that a newer one must show.
    struct stat readAt {};
    bool trusted = false;
};
std::map<std::string, FolderNames> gFolders;

using NamePairs = std::vector<std::pair<std::string, std::string>>;  // host name, DOS name

std::string UpperCopy(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = UpperAscii(c);
    return out;
}
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

bool IsDosNameChar(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Host paths are written with '/', DOS paths with '\\'; either may come in.
constexpr std::string_view kPathSeparators = "/\\";

std::string Join(const std::string& dir, std::string_view name) {
    if (dir == "/") return "/" + std::string(name);
    return dir + "/" + std::string(name);
}

std::string Compose(const std::string& root, const std::vector<std::string>& names) {
    std::string out = root == "/" ? "" : root;
    for (const auto& n : names) out += "/" + n;
    return out.empty() ? "/" : out;
}

// Host names under a drive root, from the root down to the folder.
std::vector<std::string> NamesBelow(const std::string& root, const std::string& host) {
    return SplitOn(std::string_view(host).substr(root == "/" ? 0 : root.size()), kPathSeparators);
}

bool Inside(const std::string& host, const std::string& root) {
    return root == "/" || host == root || host.rfind(root + "/", 0) == 0;
}

// The drive whose root holds the most of the host path.
bool DriveOf(const std::string& host, char& drive) {
    std::size_t best = 0;
    bool found = false;
    for (const auto& [letter, root] : gDrives.roots) {
        if (Inside(host, root) && root.size() >= best) {
            best = root.size();
            drive = letter;
            found = true;
        }
    }
    return found;
}

// An alias: capitals, no blanks or dots, '_' for what DOS can't hold (one
// per UTF-8 character), the base cut to leave room for "~n".
void AliasParts(std::string_view hostName, std::string& base, std::string& ext) {
    while (!hostName.empty() && hostName.front() == '.') hostName.remove_prefix(1);
    const std::size_t dot = hostName.rfind('.');
    const auto clean = [](std::string_view s) {
        std::string out;
        for (const char c : s) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == ' ' || c == '.' || (byte & 0xC0) == 0x80) continue;
            const char u = UpperAscii(c);
            out.push_back(byte < 0x80 && IsDosNameChar(u) ? u : '_');
        }
        return out;
    };
    base = clean(dot == std::string_view::npos ? hostName : hostName.substr(0, dot));
    ext = dot == std::string_view::npos ? "" : clean(hostName.substr(dot + 1)).substr(0, 3);
    if (base.empty()) base = "_";
}

void NameNewEntries(FolderNames& folder, const std::vector<std::string>& hostNames) {
    std::vector<const std::string*> needAlias;
    // Names that fit are placed first, so an alias never takes a name that a
    // host entry of the same listing carries itself.
    for (const auto& name : hostNames) {
        if (folder.dosByHost.count(name) != 0) continue;
        const std::string plain = PlainDosName(name);
        if (!plain.empty() && folder.taken.insert(plain).second)
            folder.dosByHost[name] = plain;
        else
            needAlias.push_back(&name);
    }
    for (const std::string* name : needAlias) {
        std::string base, ext;
        AliasParts(*name, base, ext);
        // Every alias of a stem is made of its first six characters at most.
        std::uint32_t& n = folder.nextNumber[base.substr(0, 6) + "." + ext];
        for (n = std::max(n, 1u); n <= 9'999'999; ++n) {
            std::string tag = "~";
            tag += std::to_string(n);
            std::string alias = base.substr(0, 8 - tag.size()) + tag;
            if (!ext.empty()) alias += "." + ext;
            if (folder.taken.insert(alias).second) {
                folder.dosByHost[*name] = alias;
                break;
            }
        }
    }
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// File times come from a clock that moves in steps of a few milliseconds: a
// change in the same step as the one before leaves the time as it was. A
// listing is kept only once the folder's last change is this far back.
constexpr std::time_t kSettledSeconds = 1;

// The host folder's entries with their DOS names; null when it cannot be
// read. Read again only once it has changed.
const FolderNames* ReadFolder(const std::string& hostDir) {
    struct stat now {};
    if (::stat(hostDir.c_str(), &now) != 0) return nullptr;
    FolderNames& folder = gFolders[hostDir];
    const struct stat& seen = folder.readAt;
    if (folder.trusted && now.st_dev == seen.st_dev && now.st_ino == seen.st_ino &&
        SameTime(now.st_mtim, seen.st_mtim) && SameTime(now.st_ctim, seen.st_ctim))
        return &folder;
    DIR* d = ::opendir(hostDir.c_str());
    if (d == nullptr) return nullptr;
    timespec readTime{};
    ::clock_gettime(CLOCK_REALTIME, &readTime);
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    NameNewEntries(folder, names);
    folder.live.clear();
    for (auto& name : names) {
        const auto named = folder.dosByHost.find(name);
        if (named != folder.dosByHost.end())
            folder.live.emplace_back(std::move(name), named->second);
    }
    folder.byDosName.resize(folder.live.size());
    for (std::size_t k = 0; k < folder.byDosName.size(); ++k) folder.byDosName[k] = k;
    std::sort(folder.byDosName.begin(), folder.byDosName.end(), [&](std::size_t a, std::size_t b) {
        return folder.live[a].second < folder.live[b].second;
    });
    folder.readAt = now;
    folder.trusted = readTime.tv_sec - now.st_mtim.tv_sec > kSettledSeconds;
    return &folder;
}

const NamePairs* NameFolder(const std::string& hostDir) {
    const FolderNames* folder = ReadFolder(hostDir);
    return folder == nullptr ? nullptr : &folder->live;
}

std::string DosNameIn(const std::string& hostDir, const std::string& hostName) {
    if (const NamePairs* live = NameFolder(hostDir))
        for (const auto& [host, dos] : *live)
            if (host == hostName) return dos;
    // A folder that cannot be listed still shows a DOS name, made as the
    // first alias of its stem would be.
    if (std::string plain = PlainDosName(hostName); !plain.empty()) return plain;
    std::string base, ext;
    AliasParts(hostName, base, ext);
    return base.substr(0, 6) + "~1" + (ext.empty() ? "" : "." + ext);
}

// The entry of the host folder that answers to the name: for a DOS path its
// DOS name first, then the host name as written, then the host name without
// regard to case; a native path tries the host name as written first.
bool FindEntry(const std::string& hostDir, const std::string& name, bool native,
               std::string& found) {
    if (native && Exists(Join(hostDir, name))) {
        found = name;
        return true;
    }
    const NamePairs* live = NameFolder(hostDir);
    if (live == nullptr) return false;
    const std::string upper = UpperCopy(name);
    const auto pick = [&](auto&& matches) {
        for (const auto& [host, dos] : *live) {
            if (matches(host, dos)) {
                found = host;
                return true;
            }
        }
        return false;
    };
    return pick([&](const std::string&, const std::string& dos) { return dos == upper; }) ||
           pick([&](const std::string& host, const std::string&) { return host == name; }) ||
           pick([&](const std::string& host, const std::string&) {
               return SameIgnoringCase(host, name);
           });
}

bool HasDrive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

bool IsNative(std::string_view path) {
    if (path.empty()) return false;
    if (path[0] == '/' || path == "~" || path.rfind("~/", 0) == 0) return true;
    return path.find('/') != std::string_view::npos;
}

std::string ExpandHome(std::string_view path) {
    if (path.empty() || path[0] != '~') return std::string(path);
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr && *home != '\0' ? home : "/") + std::string(path.substr(1));
}

int Walk(std::string_view path, bool lastMayBeNew, ResolvedPath& out) {
    const bool native = IsNative(path);
    std::string root = "/";
    std::vector<std::string> stack;  // host names below root
    std::vector<std::string> names;
    char drive = gDrives.current;
    if (native) {
        const std::string expanded = ExpandHome(path);
        if (expanded[0] != '/') stack = SplitOn(HostCurrentDir(), kPathSeparators);
        names = SplitOn(expanded, kPathSeparators);
    } else {
        if (HasDrive(path)) {
            drive = UpperAscii(path[0]);
            path.remove_prefix(2);
        }
        const auto known = gDrives.roots.find(drive);
        if (known == gDrives.roots.end()) return doserror::InvalidDrive;
        root = known->second;
        if (path.empty() || (path[0] != '\\' && path[0] != '/'))
            stack = NamesBelow(root, gDrives.currentDirs[drive]);
        names = SplitOn(path, kPathSeparators);
    }
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string& name = names[k];
        const bool last = k + 1 == names.size();
        if (name == ".") continue;
        if (name == "..") {
            // DOS has no parent of a root; the host's "/.." is "/".
            if (stack.empty()) {
                if (native) continue;
                return doserror::PathNotFound;
            }
            stack.pop_back();
            continue;
        }
        std::string found;
        if (!FindEntry(Compose(root, stack), name, native, found)) {
            if (!last) return doserror::PathNotFound;
            if (!lastMayBeNew) return doserror::FileNotFound;
            found = name;
        }
        stack.push_back(found);
        if (!last && !IsDirectory(Compose(root, stack))) return doserror::PathNotFound;
    }
    out.host = Compose(root, stack);
    if (native) {
        if (!DriveOf(out.host, drive)) return doserror::PathNotFound;
        out.atRoot = out.host == gDrives.roots[drive];
    } else {
        out.atRoot = stack.empty();
    }
    out.drive = drive;
    return 0;
}

std::string Normalise(const std::string& path) {
    std::vector<std::string> kept;
    for (auto& name : SplitOn(path, kPathSeparators)) {
        if (name == "..") {
            if (!kept.empty()) kept.pop_back();
        } else if (name != ".") {
            kept.push_back(std::move(name));
        }
    }
    return Compose("/", kept);
}

// A folder GetCurrentDir named by this path, or by a longer one that the
// path is the first 255 or more characters of, and that still exists.
const Reported* ReportedFolder(std::string_view path) {
    constexpr std::size_t kCutLength = 255;
    const Reported* found = nullptr;
    if (const auto exact = gReported.find(std::string(path)); exact != gReported.end()) {
        found = &exact->second;
    } else if (path.size() >= kCutLength) {
        for (const auto& [dos, reported] : gReported)
            if (dos.size() > path.size() && dos.compare(0, path.size(), path) == 0)
                found = &reported;
    }
    if (found == nullptr) return nullptr;
    const int fd = OpenFolderPath(found->host);
    if (fd < 0) return nullptr;
    ::close(fd);
    return found;
}

}  // namespace

int OpenFolderPath(const std::string& host) {
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const std::string& name : SplitOn(host, "/")) {
        if (fd < 0) return -1;
        const int next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

std::string PlainDosName(std::string_view hostName) {
    const std::size_t dot = hostName.find('.');
    if (hostName.empty() || dot == 0 || dot != hostName.rfind('.')) return "";
    const std::string_view base = hostName.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? "" : hostName.substr(dot + 1);
    if (base.size() > 8 || ext.size() > 3 || (dot != std::string_view::npos && ext.empty()))
        return "";
    std::string name = UpperCopy(hostName);
    for (const char c : name)
        if (c != '.' && !IsDosNameChar(c)) return "";
    return name;
}

bool ListDosNames(const std::string& hostDir, bool belowRoot, std::vector<DosEntry>& entries) {
    entries.clear();
    const FolderNames* folder = ReadFolder(hostDir);
    if (folder == nullptr) return false;
    entries.reserve(folder->byDosName.size() + 2);
    if (belowRoot)
        for (const char* name : {".", ".."}) entries.push_back(DosEntry{name, name});
    for (const std::size_t k : folder->byDosName) {
        const auto& [host, dos] = folder->live[k];
        entries.push_back(DosEntry{dos, host});
    }
    return true;
}

bool DescribeDosEntry(const std::string& hostDir, DosEntry& entry) {
    const bool own = entry.hostName == "." || entry.hostName == "..";
    const std::string path =
        own ? Normalise(Join(hostDir, entry.hostName)) : Join(hostDir, entry.hostName);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    std::uint8_t attributes = 0;
    // A link that leads nowhere can be neither opened nor entered.
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) attributes = dosattr::System;
    if (S_ISDIR(st.st_mode))
        attributes |= dosattr::Directory;
    else if (!S_ISREG(st.st_mode))
        attributes |= dosattr::System;
    else
        attributes |= dosattr::Archive;
    if ((st.st_mode & S_IWUSR) == 0) attributes |= dosattr::ReadOnly;
    if (!own && !entry.hostName.empty() && entry.hostName[0] == '.') attributes |= dosattr::Hidden;
    entry.attributes = attributes;
    entry.size = S_ISREG(st.st_mode) ? static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                           static_cast<std::uint64_t>(st.st_size),
                                           std::numeric_limits<std::uint32_t>::max()))
                                     : 0;
    entry.packedTime = PackDosDateTime(st.st_mtime);
    return true;
}

bool ListDosFolder(const std::string& hostDir, bool belowRoot, std::vector<DosEntry>& entries) {
    if (!ListDosNames(hostDir, belowRoot, entries)) return false;
    std::erase_if(entries, [&](DosEntry& entry) { return !DescribeDosEntry(hostDir, entry); });
    return true;
}

void ResetDos(const MachineOptions& options) {
    gDrives = Drives{};
    gFolders.clear();
    gReported.clear();
    for (const auto& [letter, root] : options.drives)
        gDrives.roots[UpperAscii(letter)] = Normalise(root);
    if (gDrives.roots.count('C') == 0) gDrives.roots['C'] = "/";
    for (const auto& [letter, root] : gDrives.roots) gDrives.currentDirs[letter] = root;
    const std::string start = Normalise(options.startDir.empty() ? "/" : options.startDir);
    // A start folder outside every drive leaves C: current at its root.
    char drive = 'C';
    if (DriveOf(start, drive)) gDrives.currentDirs[drive] = start;
    gDrives.current = drive;
}

int ResolveExisting(std::string_view path, ResolvedPath& resolved) {
    return Walk(path, false, resolved);
}

int ResolveExisting(std::string_view path, std::string& hostPath) {
    ResolvedPath resolved;
    const int error = Walk(path, false, resolved);
    if (error == 0) hostPath = resolved.host;
    return error;
}

int ResolveFile(std::string_view path, std::string& hostPath) {
    if (path.empty()) return doserror::FileNotFound;
    const int error = ResolveExisting(path, hostPath);
    if (error != 0) return error == 15 ? 3 : error;
    return IsDirectory(hostPath) ? 5 : 0;
}

int ResolveForCreate(std::string_view path, std::string& hostPath) {
    if (path.empty()) return doserror::FileNotFound;
    ResolvedPath resolved;
    const int error = Walk(path, true, resolved);
    if (error != 0) return error == 15 ? 3 : error;
    if (IsDirectory(resolved.host)) return doserror::AccessDenied;
    hostPath = resolved.host;
    return 0;
}

std::string HostCurrentDir() { return gDrives.currentDirs[gDrives.current]; }

std::string DosCurrentDir() {
    const std::string& root = gDrives.roots[gDrives.current];
    std::string dos{gDrives.current, ':', '\\'};
    std::string dir = root;
    bool first = true;
    for (const auto& name : NamesBelow(root, HostCurrentDir())) {
        if (!first) dos.push_back('\\');
        first = false;
        dos += DosNameIn(dir, name);
        dir = Join(dir, name);
    }
    gReported[dos] = Reported{HostCurrentDir(), gDrives.current};
    return dos;
}

int ChangeCurrentDir(std::string_view path) {
    if (path.empty()) return 0;
    if (!IsNative(path) && HasDrive(path)) {
        const char drive = UpperAscii(path[0]);
        if (gDrives.roots.count(drive) == 0) return doserror::InvalidDrive;
        // The drive becomes current even when the folder then fails.
        gDrives.current = drive;
        if (path.size() == 2) return 0;
    }
    ResolvedPath resolved;
    const int error = ResolveExisting(path, resolved);
    if (error == 0 && IsDirectory(resolved.host)) {
        gDrives.current = resolved.drive;
        gDrives.currentDirs[resolved.drive] = resolved.host;
        return 0;
    }
    if (const Reported* reported = ReportedFolder(path); reported != nullptr) {
        gDrives.current = reported->drive;
        gDrives.currentDirs[reported->drive] = reported->host;
        return 0;
    }
    return error == 0 || error == doserror::FileNotFound ? doserror::PathNotFound : error;
}

int DosErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
            return doserror::FileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return doserror::PathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case EEXIST:
        case ETXTBSY:
            return doserror::AccessDenied;
        case EMFILE:
        case ENFILE:
            return doserror::TooManyOpenFiles;
        case EBADF:
            return doserror::InvalidHandle;
        case ENOMEM:
            return doserror::NotEnoughMemory;
        case ENOSPC:
        case EFBIG:
        case EDQUOT:
            return doserror::DiskWrite;
        default:
            return doserror::DiskRead;
    }
}

int OpenRegularFile(const std::string& host, int flags, int& fd) {
    return OpenRegularFileAt(AT_FDCWD, host, flags, fd);
}

int OpenRegularFileAt(int folderFd, const std::string& path, int flags, int& fd) {
    do {
        fd = ::openat(folderFd, path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        return EACCES;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return 0;
}

std::uint32_t PackDosDateTime(std::time_t when) {
    std::tm local{};
    if (::localtime_r(&when, &local) == nullptr) return (1u << 5 | 1u) << 16;
    const int year = local.tm_year + 1900;
    if (year < 1980) return (1u << 5 | 1u) << 16;
    if (year > 2107) return (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
    const auto date =
        static_cast<std::uint32_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    const auto time =
        static_cast<std::uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return date << 16 | time;
}

}  // namespace pc
