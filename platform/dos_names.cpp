#include "platform/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <vector>

namespace pc {
namespace {

struct Drives {
    std::map<char, std::string> roots;         // letter -> host folder
    std::map<char, std::string> currentDirs;   // letter -> host folder
    char current = 'C';
};
Drives gDrives;

bool IsDirectory(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool Exists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

std::string Join(const std::string& dir, std::string_view name) {
    if (dir == "/") return "/" + std::string(name);
    return dir + "/" + std::string(name);
}

// The entry of dir that answers to name: the name itself, or one equal to it
// without regard to case.
bool FindEntry(const std::string& dir, std::string_view name, std::string& found) {
    if (name == "." || name == "..") {
        found = std::string(name);
        return true;
    }
    if (Exists(Join(dir, name))) {
        found = std::string(name);
        return true;
    }
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return false;
    bool ok = false;
    while (const dirent* e = ::readdir(d)) {
        if (SameIgnoringCase(e->d_name, name)) {
            found = e->d_name;
            ok = true;
            break;
        }
    }
    ::closedir(d);
    return ok;
}

std::string Normalise(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= path.size()) {
        const std::size_t j = path.find('/', i);
        const std::string part = path.substr(i, j == std::string::npos ? std::string::npos : j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (j == std::string::npos) break;
        i = j + 1;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

bool IsNative(std::string_view path) {
    return !path.empty() && (path[0] == '/' || path[0] == '~' || path.find('/') != std::string_view::npos);
}

std::string ExpandHome(std::string_view path) {
    if (path.empty() || path[0] != '~') return std::string(path);
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "/") + std::string(path.substr(1));
}

// Splits a path into the host folder it starts from and the names that follow.
int Start(std::string_view path, std::string& base, std::vector<std::string>& names) {
    std::string rest;
    if (IsNative(path)) {
        const std::string expanded = ExpandHome(path);
        base = expanded[0] == '/' ? "/" : HostCurrentDir();
        rest = expanded;
        for (char& c : rest)
            if (c == '\\') c = '/';
    } else {
        char drive = gDrives.current;
        if (path.size() >= 2 && path[1] == ':') {
            drive = Upper(path[0]);
            path.remove_prefix(2);
        }
        if (gDrives.roots.count(drive) == 0) return 15;
        rest = std::string(path);
        for (char& c : rest)
            if (c == '\\') c = '/';
        base = !rest.empty() && rest[0] == '/' ? gDrives.roots[drive] : gDrives.currentDirs[drive];
    }
    std::size_t i = 0;
    while (i <= rest.size()) {
        const std::size_t j = rest.find('/', i);
        std::string part = rest.substr(i, j == std::string::npos ? std::string::npos : j - i);
        if (!part.empty()) names.push_back(part);
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return 0;
}

int Walk(std::string_view path, std::string& hostPath, bool lastMayBeNew) {
    std::string dir;
    std::vector<std::string> names;
    if (const int error = Start(path, dir, names); error != 0) return error;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const bool last = k + 1 == names.size();
        std::string found;
        if (!FindEntry(dir, names[k], found)) {
            if (!last) return 3;
            if (!lastMayBeNew) return 2;
            found = names[k];
        }
        dir = Normalise(Join(dir, found));
        if (!last && !IsDirectory(dir)) return 3;
    }
    hostPath = dir;
    return 0;
}

}  // namespace

void ResetDos(const MachineOptions& options) {
    gDrives = Drives{};
    gDrives.roots = options.drives;
    if (gDrives.roots.count('C') == 0) gDrives.roots['C'] = "/";
    for (const auto& [letter, root] : gDrives.roots) gDrives.currentDirs[letter] = root;
    const std::string start = Normalise(options.startDir.empty() ? "/" : options.startDir);
    // The start folder belongs to the drive whose root holds the most of it.
    std::size_t best = 0;
    for (const auto& [letter, root] : gDrives.roots) {
        const bool inside = start == root || root == "/" || start.rfind(root + "/", 0) == 0;
        if (inside && root.size() >= best) {
            best = root.size();
            gDrives.current = letter;
        }
    }
    gDrives.currentDirs[gDrives.current] = start;
}

int ResolveExisting(std::string_view path, std::string& hostPath) { return Walk(path, hostPath, false); }
int ResolveForCreate(std::string_view path, std::string& hostPath) { return Walk(path, hostPath, true); }

std::string HostCurrentDir() { return gDrives.currentDirs[gDrives.current]; }

std::string DosCurrentDir() {
    const std::string& root = gDrives.roots[gDrives.current];
    std::string rest = HostCurrentDir().substr(root == "/" ? 0 : root.size());
    std::string dos{gDrives.current, ':'};
    if (rest.empty()) rest = "/";
    for (const char c : rest) dos.push_back(c == '/' ? '\\' : Upper(c));
    return dos;
}

int ChangeCurrentDir(std::string_view path) {
    if (path.empty()) return 0;
    if (!IsNative(path) && path.size() == 2 && path[1] == ':') {
        const char drive = Upper(path[0]);
        if (gDrives.roots.count(drive) == 0) return 15;
        gDrives.current = drive;
        return 0;
    }
    if (!IsNative(path) && path.size() >= 2 && path[1] == ':') {
        const char drive = Upper(path[0]);
        if (gDrives.roots.count(drive) == 0) return 15;
        gDrives.current = drive;
    }
    std::string host;
    const int error = ResolveExisting(path, host);
    if (error != 0) return error == 2 ? 3 : error;
    if (!IsDirectory(host)) return 3;
    // A native path may lead onto another drive's folder.
    char drive = gDrives.current;
    std::size_t best = 0;
    for (const auto& [letter, root] : gDrives.roots) {
        const bool inside = host == root || root == "/" || host.rfind(root + "/", 0) == 0;
        if (inside && root.size() >= best) {
            best = root.size();
            drive = letter;
        }
    }
    const std::string& driveRoot = gDrives.roots[gDrives.current];
    const bool insideCurrent = host == driveRoot || driveRoot == "/" || host.rfind(driveRoot + "/", 0) == 0;
    if (!insideCurrent) gDrives.current = drive;
    gDrives.currentDirs[gDrives.current] = host;
    return 0;
}

int DosErrorFromErrno(int error) {
    switch (error) {
        case ENOENT: return 2;
        case ENOTDIR: return 3;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case EEXIST: return 5;
        case EMFILE:
        case ENFILE: return 4;
        case ENOMEM: return 8;
        case ENOSPC:
        case EFBIG: return 101;
        default: return 100;
    }
}

}  // namespace pc
