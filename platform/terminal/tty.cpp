/*
 * Switches the terminal to raw mode and back, and turns signals into flags the program collects
 * when it is ready. Handlers and ordinary code share one global state: a handler sets a bit and
 * writes to a pipe, which wakes whoever waits on WakeFd, and TakeSignals empties both. PutBack is
 * the common way out for a normal restore, a stop, a crash and a repeated end signal, so the
 * restore text must be stored before the terminal counts as entered.
 */
#include "platform/terminal/tty.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/posix.h"

namespace pc::term {
namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kNoticeSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
// The rest of the signals whose default action ends the process (signal(7)),
// taken over only while that default is in force: one the parent set to be
// ignored stays ignored. Those that dump core end at once, the others at the
// next safe point.
constexpr int kOtherEndSignals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,  SIGVTALRM,
                                    SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int kOtherCrashSignals[] = {SIGTRAP, SIGXCPU, SIGXFSZ, SIGSYS};

// Everything the signal handlers may touch. There is one terminal.
struct State {
    int inFd = 0, outFd = 1;
    termios saved{};
    bool haveSaved = false;
    std::atomic<bool> entered{false};
    // Room for every mode's way back and 16 palette entries set again.
    char restore[1024] = {};
    std::atomic<std::size_t> restoreLength{0};
    int wake[2] = {-1, -1};
    std::atomic<unsigned long> signals{0};
    std::atomic<int> endSignal{0};
    std::atomic<bool> childHasConsole{false};
    // Indexed by signal number; Linux numbers them 1 to 64, so entry 0 stays unused.
    struct sigaction previous[65] = {};
};
State gState;

// Async-signal-safe.
void PutBack() {
    // The exchange lets one caller through: a handler that interrupts a restore, or follows it,
    // does not write the sequence twice.
    if (!gState.entered.exchange(false)) return;
    WriteAll(gState.outFd, gState.restore, gState.restoreLength.load());
    if (gState.haveSaved) ::tcsetattr(gState.inFd, TCSADRAIN, &gState.saved);
}

// The bit is set before the byte is written, so whoever the pipe wakes finds it. A full pipe
// refuses the byte without harm, as unread ones already wake the reader. errno is kept for the
// code that was interrupted.
void OnNotice(int signal) {
    const int saved = errno;
    gState.signals.fetch_or(1ul << signal);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gState.wake[1], &byte, 1);
    errno = saved;
}

// The run ends at the next safe point; a second one, if the program does
// not get there, ends it at once.
void OnEnd(int signal) {
    // Ctrl+C and Ctrl+\ typed to a child program are the child's.
    if (gState.childHasConsole && (signal == SIGINT || signal == SIGQUIT)) return;
    int none = 0;
    // Succeeds only while endSignal is 0, so the first signal stays the one reported: after
    // SIGTERM, a SIGINT leaves 15 there and takes its default action here.
    if (!gState.endSignal.compare_exchange_strong(none, signal)) {
        PutBack();
        Tty::RaiseDefault(signal);
        return;
    }
    OnNotice(signal);
}

void OnCrash(int signal) {
    PutBack();
    Tty::RaiseDefault(signal);
}

void Install(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes resume by themselves, but poll returns EINTR even so.
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, &gState.previous[signal]);
}

bool AtDefault(int signal) {
    struct sigaction now {};
    // With SA_SIGINFO set the handler is in sa_sigaction, so sa_handler says nothing.
    return ::sigaction(signal, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 &&
           now.sa_handler == SIG_DFL;
}

// Every signal this terminal took over, for the way back.
std::atomic<bool> gTaken[65];

void TakeOver(int signal, void (*handler)(int)) {
    Install(signal, handler);
    gTaken[signal] = true;
}

void TakeOverAtDefault(int signal, void (*handler)(int)) {
    if (AtDefault(signal)) TakeOver(signal, handler);
}

}  // namespace

Tty::Tty(int inFd, int outFd) {
    gState.inFd = inFd;
    gState.outFd = outFd;
    gState.haveSaved = ::tcgetattr(inFd, &gState.saved) == 0;
    if (::pipe2(gState.wake, O_NONBLOCK | O_CLOEXEC) != 0) gState.wake[0] = gState.wake[1] = -1;
    for (const int s : kEndSignals) TakeOver(s, OnEnd);
    for (const int s : kCrashSignals) TakeOver(s, OnCrash);
    for (const int s : kNoticeSignals) TakeOver(s, OnNotice);
    for (const int s : kOtherEndSignals) TakeOverAtDefault(s, OnEnd);
    for (const int s : kOtherCrashSignals) TakeOverAtDefault(s, OnCrash);
    // glibc's SIGRTMIN and SIGRTMAX are function calls, not constants, hence a loop instead of a
    // table.
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) TakeOverAtDefault(s, OnEnd);
}

Tty::~Tty() {
    // The terminal goes back while our handlers still stand, and the pipe closes only after they
    // are gone, so none writes to a closed descriptor.
    Restore();
    for (int s = 1; s <= SIGRTMAX; ++s) {
        if (gTaken[s].exchange(false)) ::sigaction(s, &gState.previous[s], nullptr);
    }
    for (int& fd : gState.wake) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

bool Tty::Enter(const std::string& setup, const std::string& restore) {
    // Without saved settings, as when the input is no terminal, there would be nothing to return
    // to.
    if (!gState.haveSaved) return false;
    termios raw = gState.saved;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // ISIG is left as found, so the line discipline still turns Ctrl+C into SIGINT.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    SetRestore(restore);
    if (::tcsetattr(gState.inFd, TCSADRAIN, &raw) != 0) return false;
    // Set before the setup goes out: a signal halfway through it still puts the terminal back.
    gState.entered = true;
    WriteAll(gState.outFd, setup.data(), setup.size());
    return true;
}

void Tty::SetRestore(const std::string& restore) {
    const std::size_t length = std::min(restore.size(), sizeof gState.restore);
    // While the length is 0, a handler that strikes during the copy writes nothing rather than a
    // mix of two sequences.
    gState.restoreLength = 0;
    std::memcpy(gState.restore, restore.data(), length);
    gState.restoreLength = length;
}

void Tty::Restore() { PutBack(); }

bool Tty::Entered() const { return gState.entered; }

int Tty::WakeFd() const { return gState.wake[0]; }

unsigned long Tty::TakeSignals() {
    if (gState.signals.load() == 0) return 0;
    char drain[64];
    // Drained before the bits are taken. A signal in between costs at most one needless wake; the
    // other way round its byte could vanish while its bit waited unnoticed.
    while (::read(gState.wake[0], drain, sizeof drain) > 0) {}
    return gState.signals.exchange(0);
}

void Tty::ChildHasConsole(bool child) { gState.childHasConsole = child; }

int Tty::EndSignal() const { return gState.endSignal; }

int Tty::SignalFor(std::uint8_t control) const {
    const termios& modes = gState.saved;
    // _POSIX_VDISABLE, 0 on Linux, marks a control character switched off; a key without a
    // character would otherwise match it.
    if (!gState.haveSaved || (modes.c_lflag & ISIG) == 0 || control == _POSIX_VDISABLE) return 0;
    if (control == modes.c_cc[VINTR]) return SIGINT;
    if (control == modes.c_cc[VQUIT]) return SIGQUIT;
    if (control == modes.c_cc[VSUSP]) return SIGTSTP;
    return 0;
}

void Tty::SignalForeground(int signal) const {
    const pid_t group = ::tcgetpgrp(gState.inFd);
    // A negative pid reaches the whole foreground group, as a typed Ctrl+C does.
    if (group > 0 && ::kill(-group, signal) == 0) return;
    ::raise(signal);
}

void Tty::StopHere() {
    PutBack();
    // The process stops in here and goes on after SIGCONT, with SIGTSTP left at its default, so
    // the handler is installed again. The terminal stays restored until the caller enters it anew.
    RaiseDefault(SIGTSTP);
    Install(SIGTSTP, OnNotice);
}

void Tty::RaiseDefault(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    // Inside its own handler a signal is blocked, and the raise would stay pending until that
    // handler returned.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
}

}  // namespace pc::term
