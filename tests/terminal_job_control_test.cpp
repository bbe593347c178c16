// A program on the terminal host as a job of an interactive shell, on a
// pseudo-terminal whose other end plays kitty: with the kitty flags pushed,
// Ctrl+Z and Ctrl+C come as keys (CSI 122;5u, CSI 99;5u), and must still
// suspend and end the job as the terminal's own signals do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

// The pseudo-terminal's session: its leader plays the shell (the job in a
// process group of its own, in the foreground, so a stop is not discarded as
// in an orphaned group) and writes to `report` the job's pid, then each
// stop and the end of the job as a wait status.
struct Job {
    pid_t leader = -1;
    int terminal = -1;
    int report = -1;
    pid_t pid = -1;
    std::string seen;  // everything the program wrote to its terminal
    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    // A test that stops early leaves no job behind, stopped or running.
    ~Job() {
        if (pid > 0) ::kill(pid, SIGKILL);
        if (leader > 0) {
            ::kill(leader, SIGKILL);
            ::waitpid(leader, nullptr, 0);
        }
        if (report >= 0) ::close(report);
        if (terminal >= 0) ::close(terminal);
    }
};

bool StartJob(Job& job, const char* program) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    job.leader = ::forkpty(&job.terminal, nullptr, nullptr, &size);
    if (job.leader < 0) return false;
    if (job.leader == 0) {
        // Async-signal-safe calls only: the test program has threads.
        ::close(pipeFds[0]);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            char* argv[] = {const_cast<char*>(program), nullptr};
            ::execve(program, argv, environ);
            ::_exit(127);
        }
        ::setpgid(pid, pid);
        ::signal(SIGTTOU, SIG_IGN);
        ::tcsetpgrp(0, pid);
        [[maybe_unused]] ssize_t w = ::write(pipeFds[1], &pid, sizeof pid);
        for (;;) {
            int status = 0;
            if (::waitpid(pid, &status, WUNTRACED) < 0) ::_exit(1);
            w = ::write(pipeFds[1], &status, sizeof status);
            if (!WIFSTOPPED(status)) ::_exit(0);
        }
    }
    ::close(pipeFds[1]);
    job.report = pipeFds[0];
    return ::read(job.report, &job.pid, sizeof job.pid) == sizeof job.pid;
}

// Plays the terminal (kitty's answers to the queries) until `text` has come
// after `from` in what the program wrote, or a status is reported; false
// when neither comes within ten seconds.
bool PlayUntil(Job& job, const std::string& text, std::size_t from, int* status = nullptr) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        if (status == nullptr && job.seen.find(text, from) != std::string::npos) return true;
        pollfd fds[2] = {{job.terminal, POLLIN, 0}, {job.report, POLLIN, 0}};
        if (::poll(fds, status != nullptr ? 2 : 1, 50) <= 0) continue;
        if ((fds[0].revents & POLLIN) != 0) {
            char buffer[4096];
            const ssize_t n = ::read(job.terminal, buffer, sizeof buffer);
            if (n > 0) {
                const std::size_t before = job.seen.size();
                job.seen.append(buffer, static_cast<std::size_t>(n));
                if (job.seen.find("\x1b[c", before > 3 ? before - 3 : 0) != std::string::npos) {
                    const std::string answers = "\x1b[?0u\x1b[?62;22c";
                    [[maybe_unused]] auto w = ::write(job.terminal, answers.data(), answers.size());
                }
            }
        }
        if (status != nullptr && (fds[1].revents & POLLIN) != 0)
            return ::read(job.report, status, sizeof *status) == sizeof *status;
    }
    return false;
}

void Type(const Job& job, const std::string& keys) {
    [[maybe_unused]] auto w = ::write(job.terminal, keys.data(), keys.size());
}

TEST(TerminalJobControl, KittysCtrlZSuspendsTheJobAndItsCtrlCEndsIt) {
    ::setenv("TERM", "xterm-kitty", 1);
    Job job;
    const bool started = StartJob(job, ANSIVIEW_TERMINAL_DEMO);
    ::unsetenv("TERM");
    ASSERT_TRUE(started);
    ASSERT_TRUE(PlayUntil(job, "HELLO TERMINAL", 0)) << job.seen;
    ASSERT_NE(job.seen.find("\x1b[>15u"), std::string::npos) << "the kitty flags pushed";

    // Ctrl+Z, press and release.
    const std::size_t beforeStop = job.seen.size();
    Type(job, "\x1b[122;5u\x1b[122;5:3u");
    int status = 0;
    ASSERT_TRUE(PlayUntil(job, "", 0, &status)) << "Ctrl+Z did nothing";
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
    EXPECT_TRUE(PlayUntil(job, "\x1b[<u", beforeStop)) << "the flags popped for the shell";

    // fg: the display comes back with the flags pushed again.
    const std::size_t beforeContinue = job.seen.size();
    ::kill(job.pid, SIGCONT);
    ASSERT_TRUE(PlayUntil(job, "\x1b[>15u", beforeContinue));
    ASSERT_TRUE(PlayUntil(job, "HELLO TERMINAL", beforeContinue));

    const std::size_t beforeEnd = job.seen.size();
    Type(job, "\x1b[99;5u\x1b[99;5:3u");
    ASSERT_TRUE(PlayUntil(job, "", 0, &status)) << "Ctrl+C did nothing";
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_TRUE(PlayUntil(job, "\x1b[<u", beforeEnd)) << "the terminal given back";
}

}  // namespace
