#include "platform/process.h"

#include <fcntl.h>
#include <pthread.h>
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
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/dos_errors.h"
#include "platform/dos_names.h"
#include "platform/dosdir.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/posix.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/timer.h"

extern char** environ;

namespace {

constexpr std::string_view kNoDisplayMessage =
    "DOS programs need a graphical display: DISPLAY and WAYLAND_DISPLAY are unset";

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
        std::string candidate = j > i ? path.substr(i, j - i) : ".";
        candidate += '/';
        candidate += name;
        if (IsExecutableFile(candidate)) {
            found = std::move(candidate);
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

struct Child : pc::ChildCommand {
    // Kept off the terminal: no input from it, and its output (the DOS
    // emulator's log) never lands over the screen.
    bool quiet = false;
};

// The emulator's own window stands in for the DOS screen.
void SetUpEmulator(Child& child, const std::string& host, const EmulatorHome& home) {
    const std::string conf = (home.dir / "dosbox.conf").string();
    std::ofstream(conf) << "[sdl]\nfullscreen=false\nautolock=false\n";
    child.argv.insert(child.argv.end(), {"-conf", conf, "-exit", host});
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view var = *e;
        if (var.rfind("HOME=", 0) != 0) child.environment.emplace_back(var);
    }
    child.environment.push_back("HOME=" + home.dir.string());
    child.quiet = true;
}

// The terminal the program runs in, when it holds it in the foreground, so
// a child can be handed it; -1 otherwise.
int ForegroundTerminal() {
    return ::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp() ? STDIN_FILENO : -1;
}

// Takes the terminal back from the child's process group. The program is in
// the background until then, where tcsetpgrp would stop it with SIGTTOU.
void TakeTerminalBack(int tty) {
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::pthread_sigmask(SIG_BLOCK, &ttou, &old);
    ::tcsetpgrp(tty, ::getpgrp());
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// Waits for the child to end. A child that stops (Ctrl+Z in a program that
// knows no job control) is continued: nothing here could bring it back later.
void WaitForEnd(pid_t pid) {
    int status = 0;
    for (;;) {
        const pid_t got = ::waitpid(pid, &status, WUNTRACED);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || !WIFSTOPPED(status)) return;
        ::kill(-pid, SIGCONT);
    }
}

// Runs the child in the folder and waits for it: 0 or the DOS error. On a
// terminal the child gets a process group of its own and the terminal with
// it, so whatever way it ends (a signal included) the terminal comes back.
int SpawnAndWait(Child& child, const std::string& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (child.quiet) {
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                             fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts as a fresh program would: every signal at its default
    // (the ones we ignore below included), none blocked.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    const int tty = child.quiet ? -1 : ForegroundTerminal();
    if (tty >= 0) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawn_file_actions_addtcsetpgrp_np(&actions, tty);
    }
    posix_spawnattr_setflags(&attributes, flags);

    // Ctrl+C and Ctrl+\ at the keyboard are for the child while it runs.
    struct sigaction ignore {
    }, oldInt{}, oldQuit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &oldInt);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);

    auto argv = pc::ExecPointers(child.argv);
    auto envp = pc::ExecPointers(child.environment);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, child.program.c_str(), &actions, &attributes, argv.data(),
                      child.environment.empty() ? environ : envp.data());
    if (spawned == 0) WaitForEnd(pid);
    if (tty >= 0) TakeTerminalBack(tty);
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
        // Without a display the emulator would run unseen, with no way to
        // reach it or to end it.
        if (!pc::DisplayNamed()) {
            WriteConsole(std::string(kNoDisplayMessage) + "\r\n");
            return doserror::FileNotFound;
        }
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
    // A host that shows the child on the emulated screen keeps the machine
    // running under it: its ticks and keys have reached 08h and 09h already.
    // The DOS emulator has a window of its own and takes the old way.
    int spawnError = 0;
    child.folder = folder;
    if (error == 0 && !child.quiet && pc::CurrentHost().RunChild(child, spawnError)) {
        error = spawnError == 0 ? 0 : DosErrorFromSpawn(spawnError);
    } else if (error == 0) {
        pc::CurrentHost().SuspendForChild();
        error = SpawnAndWait(child, folder);
        pc::CurrentHost().ResumeAfterChild();
        // The child held the console: its ticks are not delivered in a burst,
        // and the idle time starts again from its end. On the PC the keys
        // typed to the child passed the keyboard hook; the last of them, the
        // release of the Enter that ended it, stands for them all.
        pc::SkipMissedTicks();
        pc::HostKeyEvent(KeyEvent{pc::scan::Enter, 0, false});
    }
    pc::SetLastDosError(error);
}
