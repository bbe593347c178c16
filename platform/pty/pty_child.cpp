#include "platform/pty/pty_child.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/posix.h"
#include "platform/pty/child_terminal.h"
#include "platform/timer.h"

extern char** environ;

namespace pc::pty {
namespace {

// Child output is looked for at least this often while a host idles whose
// wait no watcher can end.
constexpr std::uint64_t kOutputEveryUs = 10'000;

// A read pass takes about a millisecond of libvterm's time at most.
constexpr std::size_t kPassBytes = 64 * 1024;
// Well inside the window's millisecond between looks at its events.
constexpr int kMoreOutputMs = 1;
// A third of the window's frame: what a frame shows is at most that old.
constexpr std::uint64_t kShowEveryUs = 5'000;

struct Session {
    ChildTerminal* terminal = nullptr;
    int master = -1;
    pid_t pid = -1;
    int rows = 25, columns = 80;
};

struct Pass {
    bool open = true;  // false once the terminal is closed on the child's side
    bool read = false;
};

// Reads what the child wrote so far, at most kPassBytes of it, so a child
// that never stops writing still leaves room for keys, the window's events
// and the machine's safe points between passes.
Pass ReadOutput(Session& s) {
    char buf[16384];
    std::size_t taken = 0;
    Pass pass;
    for (;;) {
        if (taken >= kPassBytes) break;
        const ssize_t n = ::read(s.master, buf, sizeof buf);
        if (n > 0) {
            FeedChildOutput(*s.terminal, buf, static_cast<std::size_t>(n));
            taken += static_cast<std::size_t>(n);
            pass.read = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        pass.open = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        break;
    }
    return pass;
}

// The child's environment: ours, with the terminal it now has.
std::vector<std::string> EnvironmentFor(const ChildCommand& child) {
    std::vector<std::string> env;
    if (child.environment.empty())
        for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    else
        env = child.environment;
    std::erase_if(env, [](const std::string& v) {
        return v.rfind("TERM=", 0) == 0 || v.rfind("COLUMNS=", 0) == 0 || v.rfind("LINES=", 0) == 0;
    });
    env.emplace_back("TERM=xterm");
    return env;
}

// Forks the child onto a new pseudo-terminal; the errno why it could not start, or 0.
int Start(Session& s, const ChildCommand& child) {
    std::vector<std::string> args = child.argv;
    std::vector<std::string> env = EnvironmentFor(child);
    auto argv = ExecPointers(args);
    auto envp = ExecPointers(env);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return errno;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(s.rows);
    size.ws_col = static_cast<unsigned short>(s.columns);
    s.pid = ::forkpty(&s.master, nullptr, nullptr, &size);
    if (s.pid < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return error;
    }
    if (s.pid == 0) {
        // Only async-signal-safe calls from here: the parent may have threads (audio).
        ::close(report[0]);
        struct sigaction dflt {};
        dflt.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dflt, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        int error = 0;
        if (::chdir(child.folder.c_str()) != 0) error = errno;
        if (error == 0) {
            ::execve(child.program.c_str(), argv.data(), envp.data());
            error = errno;
        }
        while (::write(report[1], &error, sizeof error) < 0 && errno == EINTR) {}
        ::_exit(127);
    }
    ::close(report[1]);
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {}
    ::close(report[0]);
    if (got != static_cast<ssize_t>(sizeof error)) error = 0;
    ::fcntl(s.master, F_SETFL, ::fcntl(s.master, F_GETFL) | O_NONBLOCK);
    return error;
}

// The child has ended when this returns true; a stopped one is continued,
// since nothing here could bring it back later.
bool Ended(pid_t pid) {
    int status = 0;
    const pid_t got = ::waitpid(pid, &status, WNOHANG | WUNTRACED);
    if (got == pid && WIFSTOPPED(status)) {
        ::kill(pid, SIGCONT);
        return false;
    }
    return got == pid || (got < 0 && errno == ECHILD);
}

// The processes of the child's session, the ones whose controlling terminal
// is its pseudo-terminal (the shell and every job it started, each in a
// process group of its own), that have not ended.
std::vector<pid_t> LiveMembers(pid_t session) {
    std::vector<pid_t> members;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return members;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != 0) continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        std::FILE* f = std::fopen(path, "re");
        if (f == nullptr) continue;
        char stat[512];
        const std::size_t n = std::fread(stat, 1, sizeof stat - 1, f);
        std::fclose(f);
        stat[n] = 0;
        // After the name in parentheses (which may hold anything): state, parent, group, session.
        const char* after = std::strrchr(stat, ')');
        char state = 0;
        long parent = 0, group = 0, sid = 0;
        if (after == nullptr ||
            std::sscanf(after + 1, " %c %ld %ld %ld", &state, &parent, &group, &sid) != 4)
            continue;
        if (sid == session && state != 'Z' && state != 'X') members.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return members;
}

// Whatever way the wait ends (the window closed included), no child is left
// behind: the terminal hangs up on its whole session, as a terminal closed
// under it would, and what ignores the hang-up (a job with trap "" HUP) is
// killed after a second.
struct Ending {
    Session& s;
    bool ended = false;
    ~Ending() {
        if (s.master >= 0) ::close(s.master);
        if (!ended && s.pid > 0) {
            for (const pid_t member : LiveMembers(s.pid)) {
                ::kill(member, SIGHUP);
                ::kill(member, SIGCONT);  // a stopped job takes its hang-up too
            }
            for (int i = 0; i < 100; ++i) {
                Ended(s.pid);  // the shell reaped, or it would count as live
                if (LiveMembers(s.pid).empty()) break;
                ::usleep(10'000);
            }
            for (const pid_t member : LiveMembers(s.pid)) ::kill(member, SIGKILL);
            ::waitpid(s.pid, nullptr, 0);
        }
        CloseChildTerminal(s.terminal);
    }
};

// Ends the host's wait when the child writes or ends, so the wait needs no
// deadline of its own to look. It only signals: the main thread alone reads
// the terminal and writes video memory. Armed before each wait, it wakes the
// host once and then waits to be armed again, so output that stays unread
// (the main thread busy elsewhere) costs no more wakes.
class Watcher {
  public:
    ~Watcher() { Stop(); }

    // False where it cannot run; the caller then looks for itself.
    bool Start(int master, pid_t pid) {
        if (!CurrentHost().CanWakeIdle() || ::pipe2(control_, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        master_ = master;
        // None on an old kernel: the child's end then shows at a tick. (The
        // system's header for the call has no C linkage for C++.)
        pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        // Signals stay the main thread's, as they were before the watcher ran.
        sigset_t all, old;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &old);
        try {
            thread_ = std::thread([this, &host = CurrentHost()] { Run(host); });
        } catch (const std::system_error&) {}
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
        if (!thread_.joinable()) Stop();
        return thread_.joinable();
    }

    // The next wait ends once the child writes (while its side is open) or ends.
    void Arm(bool outputOpen) {
        outputOpen_ = outputOpen;
        if (thread_.joinable() && !armed_.exchange(true)) Tell('a');
    }

    void Stop() {
        if (thread_.joinable()) {
            Tell('q');
            thread_.join();
        }
        for (int* fd : {&control_[0], &control_[1], &pidfd_}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
    }

  private:
    void Tell(char what) {
        while (::write(control_[1], &what, 1) < 0 && errno == EINTR) {}
    }

    void Run(Host& host) {
        for (;;) {
            const bool armed = armed_;
            pollfd fds[3] = {{control_[0], POLLIN, 0},
                             {armed && outputOpen_ ? master_ : -1, POLLIN, 0},
                             {armed ? pidfd_ : -1, POLLIN, 0}};
            if (::poll(fds, 3, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[0].revents != 0) {
                char what = 0;
                while (::read(control_[0], &what, 1) == 1)
                    if (what == 'q') return;
                continue;
            }
            if (fds[1].revents != 0 || fds[2].revents != 0) {
                armed_ = false;
                host.WakeIdle();
            }
        }
    }

    int control_[2] = {-1, -1};
    int master_ = -1;
    int pidfd_ = -1;
    std::atomic<bool> armed_{false};
    std::atomic<bool> outputOpen_{true};
    std::thread thread_;
};

}  // namespace

int RunOnPty(const ChildCommand& child) {
    const ScreenView view = CurrentScreen();
    Session s;
    s.rows = view.rows;
    s.columns = view.columns;
    Ending ending{s};
    s.terminal = OpenChildTerminal();
    const int error = Start(s, child);
    SetChildTerminalOutput(*s.terminal, s.master);
    if (error != 0) {
        if (s.pid > 0) ::waitpid(s.pid, nullptr, 0);
        ending.ended = true;
        return error;
    }
    // Stopped before the terminal closes (declared after ending, it goes first).
    Watcher watcher;
    const bool watched = watcher.Start(s.master, s.pid);
    std::uint64_t nextShowUs = 0;
    for (;;) {
        SafePoint();
        std::uint16_t word = 0;
        while (TakeBufferedKey(word)) SendKeyToChild(*s.terminal, word);
        const Pass pass = ReadOutput(s);
        if (Ended(s.pid)) {
            ending.ended = true;
            // What it wrote last, though a job it left behind may write on.
            for (int i = 0; i < 16 && ReadOutput(s).read; ++i) {}
            ShowChildTerminal(*s.terminal);
            break;
        }
        // A child that just wrote mostly writes on (a listing, a build): a
        // moment's wait for more costs less than a frame and a wake for each
        // pause of the writer. Meanwhile the screen is brought up to date
        // often enough for every frame, not at every read.
        pollfd fd{s.master, POLLIN, 0};
        if (pass.open && ::poll(&fd, 1, pass.read ? kMoreOutputMs : 0) > 0) {
            if (NowUs() >= nextShowUs) {
                ShowChildTerminal(*s.terminal);
                nextShowUs = NowUs() + kShowEveryUs;
            }
            continue;
        }
        ShowChildTerminal(*s.terminal);
        CurrentHost().AwaitInput();
        watcher.Arm(pass.open);
        CurrentHost().Idle(watched ? NextTickDueUs()
                                   : std::min(NextTickDueUs(), NowUs() + kOutputEveryUs));
    }
    return 0;
}

}  // namespace pc::pty
