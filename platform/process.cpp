#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/dos_names.h"
#include "platform/dosdir.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "platform/timer.h"

extern char** environ;

namespace {

bool IsCommandInterpreter(std::string_view path) {
    std::string dos(path);
    for (char& c : dos) c = c == '/' ? '\\' : UpperAscii(c);
    return dos == "C:\\COMMAND.COM";
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// A host program (the shell, the DOS emulator) by path, or by name on PATH.
bool FindHostProgram(const std::string& name, std::string& found) {
    if (name.empty()) return false;
    if (name.find('/') != std::string::npos) {
        found = name;
        return IsExecutableFile(name);
    }
    const char* env = std::getenv("PATH");
    const std::string path = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find(':', i);
        if (j == std::string::npos) j = path.size();
        const std::string dir = j > i ? path.substr(i, j - i) : ".";
        if (IsExecutableFile(dir + "/" + name)) {
            found = dir + "/" + name;
            return true;
        }
        i = j + 1;
    }
    return false;
}

bool EndsWithIgnoringCase(const std::string& s, std::string_view end) {
    if (s.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        char c = s[s.size() - end.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != end[i]) return false;
    }
    return true;
}

// A .com file, or a .exe with the DOS header; a native program or script
// that merely carries such a name runs as itself.
bool IsDosExecutable(const std::string& host) {
    const bool com = EndsWithIgnoringCase(host, ".com");
    if (!com && !EndsWithIgnoringCase(host, ".exe")) return false;
    char magic[4] = {};
    std::ifstream in(host, std::ios::binary);
    in.read(magic, sizeof magic);
    const std::string_view head(magic, static_cast<std::size_t>(in.gcount()));
    if (com)
        return head.rfind("#!", 0) != 0 && head !=
                                               "\x7f"
                                               "ELF";
    return head.rfind("MZ", 0) == 0 || head.rfind("ZM", 0) == 0;
}

int DosErrorFromSpawn(int error) {
    switch (error) {
        case ENOEXEC:
            return doserror::InvalidFormat;
        case EAGAIN:
        case E2BIG:
            return doserror::NotEnoughMemory;
        default: {
            const int dos = pc::DosErrorFromErrno(error);
            return dos == 2 || dos == 3 || dos == 5 || dos == 8 ? dos : 5;
        }
    }
}

// A private home for the DOS emulator, which writes its configuration there;
// removed when the program ends.
struct EmulatorHome {
    std::filesystem::path dir;
    EmulatorHome() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ansiview-dos-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) dir = pattern;
    }
    ~EmulatorHome() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    EmulatorHome(const EmulatorHome&) = delete;
    EmulatorHome& operator=(const EmulatorHome&) = delete;
};

struct Child {
    std::string program;
    std::vector<std::string> argv;
    std::vector<std::string> environment;  // empty: ours
};

// The emulator's own window stands in for the DOS screen where there is a
// display; without one it is kept off the terminal the program holds.
void SetUpEmulator(Child& child, const std::string& host, const EmulatorHome& home) {
    const std::string conf = (home.dir / "dosbox.conf").string();
    std::ofstream(conf) << "[sdl]\nfullscreen=false\nautolock=false\n";
    child.argv.insert(child.argv.end(), {"-conf", conf, "-exit", host});
    const bool display =
        std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view var = *e;
        if (var.rfind("HOME=", 0) == 0) continue;
        if (!display &&
            (var.rfind("SDL_VIDEODRIVER=", 0) == 0 || var.rfind("SDL_AUDIODRIVER=", 0) == 0))
            continue;
        child.environment.emplace_back(var);
    }
    child.environment.push_back("HOME=" + home.dir.string());
    if (!display) {
        child.environment.emplace_back("SDL_VIDEODRIVER=dummy");
        child.environment.emplace_back("SDL_AUDIODRIVER=dummy");
    }
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Runs the child in the folder and waits for it: 0 or the DOS error.
int SpawnAndWait(Child& child, const std::string& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts as a fresh program would: every signal at its default
    // (the ones we ignore below included), none blocked.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // Ctrl+C and Ctrl+\ at the keyboard are for the child while it runs.
    struct sigaction ignore {
    }, oldInt{}, oldQuit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &oldInt);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);

    auto argv = Pointers(child.argv);
    auto envp = Pointers(child.environment);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, child.program.c_str(), &actions, &attributes, argv.data(),
                      child.environment.empty() ? environ : envp.data());
    if (spawned == 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? 0 : DosErrorFromSpawn(spawned);
}

// What to run for the DOS name: 0, or the DOS error why it cannot start.
int Prepare(std::string_view path, std::string_view tail, Child& child,
            std::unique_ptr<EmulatorHome>& home) {
    const std::vector<std::string> args = SplitOn(tail, " \t");
    if (IsCommandInterpreter(path)) {
        if (!FindHostProgram(pc::Options().shell, child.program)) return doserror::FileNotFound;
        child.argv.push_back(child.program);
        child.argv.insert(child.argv.end(), args.begin(), args.end());
        return 0;
    }
    std::string host;
    if (const int error = pc::ResolveFile(path, host); error != 0) return error;
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return doserror::AccessDenied;
    if (IsDosExecutable(host)) {
        if (!FindHostProgram(pc::Options().dosEmulator, child.program))
            return doserror::FileNotFound;
        home = std::make_unique<EmulatorHome>();
        if (home->dir.empty()) return doserror::NotEnoughMemory;
        child.argv.push_back(child.program);
        SetUpEmulator(child, host, *home);
        return 0;
    }
    if (::access(host.c_str(), X_OK) != 0) return doserror::AccessDenied;
    child.program = host;
    child.argv.push_back(host);
    child.argv.insert(child.argv.end(), args.begin(), args.end());
    return 0;
}

}  // namespace

void RunProgram(std::string_view path, std::string_view tail) {
    pc::MarkWork();
    Child child;
    std::unique_ptr<EmulatorHome> home;
    int error = Prepare(path, tail, child, home);
    const std::string folder = pc::HostCurrentDir();
    struct stat st {};
    if (error == 0 && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) error = 3;
    if (error == 0) {
        pc::CurrentHost().SuspendForChild();
        error = SpawnAndWait(child, folder);
        pc::CurrentHost().ResumeAfterChild();
        // The child held the console: its ticks are not delivered in a burst.
        pc::SkipMissedTicks();
    }
    pc::SetLastDosError(error);
}
