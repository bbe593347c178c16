#pragma once
// The terminal as the program found it, and the way back to it from every
// way out: a normal end, a signal that ends the run, a crash. The put-back
// runs from a signal handler too, so it only uses async-signal-safe calls
// on state prepared in advance.
#include <csignal>
#include <cstdint>
#include <string>

namespace pc::term {

class Tty {
  public:
    Tty(int inFd, int outFd);
    ~Tty();
    Tty(const Tty&) = delete;
    Tty& operator=(const Tty&) = delete;

    // Raw input (keys one by one; Ctrl+C, Ctrl+Z and Ctrl+\ still signal),
    // and the sequences that set the display up; restore is what undoes them.
    bool Enter(const std::string& setup, const std::string& restore);
    // What Restore writes, as the modes in force change.
    void SetRestore(const std::string& restore);
    // Puts the terminal back as found; Enter may follow (suspend, child).
    void Restore();
    bool Entered() const;

    // The wake-up descriptor that a signal makes readable, for poll().
    int WakeFd() const;
    // Signals seen since the last call, as bits (1 << signal number).
    unsigned long TakeSignals();
    // The signal that asked the run to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
    // or any other whose default action ends the process), or 0.
    int EndSignal() const;
    // While a child program holds the console, Ctrl+C and Ctrl+\ are its own.
    void ChildHasConsole(bool child);
    // Suspends the process as SIGTSTP would, the terminal put back first;
    // returns once the process is continued (Enter again then).
    void StopHere();
    // The signal the terminal's line discipline raises for a control
    // character typed (Ctrl+C, Ctrl+\ and Ctrl+Z as stty has them), or 0.
    int SignalFor(std::uint8_t control) const;
    // Sends the signal as the terminal does: to its foreground process
    // group, or to this process when the terminal is not its own.
    void SignalForeground(int signal) const;
    // Default action for a signal that was taken over (stop, or end).
    static void RaiseDefault(int signal);
};

}  // namespace pc::term
