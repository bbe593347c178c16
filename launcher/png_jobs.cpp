#include "launcher/png_jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/render/render.h"

namespace {

// The signals that end a batch: the terminal's Ctrl+C, a hang-up, a kill.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The batch's state, shared by every process of it.
struct Shared {
    // The next file no process has taken yet.
    std::atomic<std::size_t> next{0};
    // The first file of the earliest part that failed: later parts are not
    // begun, as one process would have stopped there.
    std::atomic<std::size_t> failedFrom{~std::size_t{0}};
};
static_assert(std::atomic<std::size_t>::is_always_lock_free, "shared between processes");

// What a part printed and how it ended, as it goes up the pipe.
struct PartHeader {
    std::uint64_t from;
    std::int32_t code;
    std::uint32_t length;
};

// Takes the next part: the files [from, to). Each process boots its machine
// once a part, which costs about as much as a picture (the folder is listed
// again), so parts are large while much is left and shrink towards the end,
// where the processes should finish together. False when nothing is left.
bool TakePart(Shared& shared, std::size_t files, int jobs, std::size_t& from, std::size_t& to) {
    constexpr std::size_t kFewest = 4, kMost = 64;
    from = shared.next.load();
    std::size_t size = 0;
    do {
        if (from >= files || from > shared.failedFrom.load()) return false;
        size = std::clamp<std::size_t>((files - from) / (2 * static_cast<std::size_t>(jobs)),
                                       kFewest, kMost);
    } while (!shared.next.compare_exchange_weak(from, from + size));
    to = std::min(files, from + size);
    return true;
}

// The batch's line without its files (nor the bytes of files served from
// memory, which every process has already): each part is this and its own.
CommandLine WithoutFiles(const CommandLine& line) {
    CommandLine base;
    base.action = line.action;
    base.startDir = line.startDir;
    base.options = line.options;
    base.options.files.clear();
    base.force = line.force;
    base.jobs = line.jobs;
    return base;
}

CommandLine Part(const CommandLine& base, const CommandLine& line, std::size_t from,
                 std::size_t to) {
    CommandLine part = base;
    const auto first = static_cast<std::ptrdiff_t>(from), last = static_cast<std::ptrdiff_t>(to);
    part.options.files.assign(line.options.files.begin() + first,
                              line.options.files.begin() + last);
    part.pngFiles.assign(line.pngFiles.begin() + first, line.pngFiles.begin() + last);
    return part;
}

bool WriteWhole(int fd, const void* data, std::size_t length) {
    const char* at = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::write(fd, at, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// A signal in the middle of a picture: the part written so far goes, then
// the process ends as the signal would end it.
void EndWithoutPartialPicture(int signal) {
    pc::render::RemovePartialPng();
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

void RemovePartialPictureOnEndSignals() {
    for (const int signal : kEndSignals) std::signal(signal, EndWithoutPartialPicture);
}

void SetEndSignals(int how, sigset_t& set) {
    sigemptyset(&set);
    for (const int signal : kEndSignals) sigaddset(&set, signal);
    ::sigprocmask(how, &set, nullptr);
}

// One process of the batch: parts taken in order until none is left or an
// earlier one failed, what each printed sent up `out`.
[[noreturn]] void DrawParts(const CommandLine& line, int jobs, Shared& shared, int out,
                            const std::function<int(const CommandLine&)>& render) {
    // Its messages are kept to go up with its part: the batch prints them in order.
    const int errors = ::memfd_create("ansiview-png-errors", MFD_CLOEXEC);
    if (errors < 0 || ::dup2(errors, STDERR_FILENO) < 0) ::_exit(2);
    const std::size_t files = line.pngFiles.size();
    const CommandLine base = WithoutFiles(line);
    for (std::size_t from = 0, to = 0; TakePart(shared, files, jobs, from, to);) {
        if (::ftruncate(errors, 0) != 0 || ::lseek(errors, 0, SEEK_SET) != 0) ::_exit(2);
        const int code = render(Part(base, line, from, to));
        std::fflush(stderr);
        std::string text(static_cast<std::size_t>(::lseek(errors, 0, SEEK_CUR)), '\0');
        if (::pread(errors, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
            ::_exit(2);
        if (code != 0) {
            std::size_t earliest = shared.failedFrom.load();
            while (from < earliest && !shared.failedFrom.compare_exchange_weak(earliest, from)) {}
        }
        if (code == 0 && text.empty()) continue;
        const PartHeader header{from, code, static_cast<std::uint32_t>(text.size())};
        if (!WriteWhole(out, &header, sizeof header) || !WriteWhole(out, text.data(), text.size()))
            ::_exit(2);
    }
    ::_exit(0);
}

struct Job {
    pid_t pid = -1;
    int out = -1;  // its end of the pipe; -1 once it closed it
    std::string received;
};

// Takes the records a job sent so far; false once it closed its pipe.
bool Receive(Job& job, std::map<std::size_t, std::pair<int, std::string>>& parts) {
    char buffer[65536];
    const ssize_t n = ::read(job.out, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n > 0) {
        job.received.append(buffer, static_cast<std::size_t>(n));
        for (;;) {
            PartHeader header{};
            if (job.received.size() < sizeof header) break;
            std::memcpy(&header, job.received.data(), sizeof header);
            if (job.received.size() < sizeof header + header.length) break;
            parts[header.from] = {header.code, job.received.substr(sizeof header, header.length)};
            job.received.erase(0, sizeof header + header.length);
        }
        return true;
    }
    ::close(job.out);
    job.out = -1;
    return false;
}

}  // namespace

int CoresPresent() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

int RenderInJobs(const CommandLine& line, int jobs,
                 const std::function<int(const CommandLine& part)>& render) {
    const std::size_t files = line.pngFiles.size();
    jobs =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), files));
    if (jobs <= 1) {
        RemovePartialPictureOnEndSignals();
        return render(line);
    }
    auto* shared = static_cast<Shared*>(
        ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (shared == MAP_FAILED) return render(line);
    new (shared) Shared;

    // The end signals wait in a signalfd until every process has stopped;
    // each process of the batch takes them itself.
    sigset_t endSignals;
    SetEndSignals(SIG_BLOCK, endSignals);
    const int signals = ::signalfd(-1, &endSignals, SFD_CLOEXEC);
    std::fflush(nullptr);
    std::vector<Job> running;
    for (int k = 0; k < jobs; ++k) {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) break;
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (const Job& job : running) ::close(job.out);
            ::close(pipe[0]);
            ::close(signals);
            RemovePartialPictureOnEndSignals();
            SetEndSignals(SIG_UNBLOCK, endSignals);
            DrawParts(line, jobs, *shared, pipe[1], render);
        }
        ::close(pipe[1]);
        if (pid < 0) {
            ::close(pipe[0]);
            break;
        }
        running.push_back(Job{pid, pipe[0], {}});
    }

    if (running.empty()) {
        ::close(signals);
        ::munmap(shared, sizeof(Shared));
        SetEndSignals(SIG_UNBLOCK, endSignals);
        RemovePartialPictureOnEndSignals();
        return render(line);
    }

    std::map<std::size_t, std::pair<int, std::string>> parts;
    int endSignal = 0;
    for (;;) {
        std::vector<pollfd> fds{{signals, POLLIN, 0}};
        for (const Job& job : running)
            if (job.out >= 0) fds.push_back({job.out, POLLIN, 0});
        if (fds.size() == 1) break;
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        if ((fds[0].revents & POLLIN) != 0) {
            signalfd_siginfo info{};
            if (::read(signals, &info, sizeof info) == sizeof info && endSignal == 0) {
                endSignal = static_cast<int>(info.ssi_signo);
                // Ctrl+C reached them all already; a signal sent to this
                // process alone goes on to the others.
                for (const Job& job : running) ::kill(job.pid, endSignal);
            }
        }
        for (Job& job : running)
            for (const pollfd& fd : fds)
                if (fd.fd == job.out && job.out >= 0 && fd.revents != 0) Receive(job, parts);
    }
    int crash = 0;
    for (const Job& job : running) {
        int status = 0;
        while (::waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {}
        if (WIFSIGNALED(status) && crash == 0) crash = WTERMSIG(status);
    }
    ::close(signals);
    ::munmap(shared, sizeof(Shared));
    if (endSignal == 0) endSignal = crash;
    if (endSignal != 0) {
        std::signal(endSignal, SIG_DFL);
        SetEndSignals(SIG_UNBLOCK, endSignals);
        ::raise(endSignal);
        return 128 + endSignal;
    }
    SetEndSignals(SIG_UNBLOCK, endSignals);
    // A process that could not start left its share to the others: the parts
    // are handed out, not dealt, so none is left undrawn.
    int code = 0;
    for (const auto& [from, part] : parts) {
        std::fputs(part.second.c_str(), stderr);
        if (part.first != 0) {
            code = part.first;
            break;
        }
    }
    return code;
}
