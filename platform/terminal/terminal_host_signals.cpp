#include "platform/terminal/terminal_host.h"

#include <algorithm>

#include "platform/timer.h"

namespace pc::term {

void TerminalHost::HandleSignals() {
    const unsigned long signals = tty_.TakeSignals();
    if (EndSignal() != 0) throw HostStop{};
    if (signals == 0) return;
    if ((signals & (1ul << SIGTSTP)) != 0 && active_ && !suspended_) {
        tty_.StopHere();
        EnterDisplay();
        SkipMissedTicks();
        // The SIGCONT that woke us is this same resumption.
        tty_.TakeSignals();
    } else if ((signals & (1ul << SIGCONT)) != 0 && active_ && !suspended_) {
        // Continued after a stop we did not see coming (SIGSTOP): the
        // terminal may have been used meanwhile.
        tty_.Restore();
        EnterDisplay();
        SkipMissedTicks();
    }
    if ((signals & (1ul << SIGWINCH)) != 0 && active_) QuerySize();
}

void TerminalHost::SuspendForChild() {
    if (!active_ || suspended_) return;
    Present(NowUs());
    // On the PC a child starts on the program's screen, at its cursor (the
    // shell's prompt comes under the program's last line). Every mode goes
    // back as found but the alternate screen, which keeps that picture.
    const ScreenView screen = CurrentScreen();
    const int width = CellWidthFor(screen.columns);
    const int row = std::clamp(screen.cursorY - view_.top, 0, view_.rows - 1) + 1;
    const int column = std::clamp(screen.cursorX - view_.left, 0, view_.columns - 1) * width + 1;
    std::string handOver = RestoreSequence();
    handOver.erase(handOver.size() -
                   std::string_view(linuxConsole_ ? "\x1b[H\x1b[2J" : "\x1b[?1049l").size());
    handOver += "\x1b[";
    handOver += std::to_string(row);
    handOver += ';';
    handOver += std::to_string(column);
    handOver += 'H';
    tty_.SetRestore(handOver);
    LeaveDisplay();
    tty_.SetRestore(RestoreSequence());
    tty_.ChildHasConsole(true);
    suspended_ = true;
}

void TerminalHost::ResumeAfterChild() {
    if (!active_ || !suspended_) return;
    suspended_ = false;
    tty_.ChildHasConsole(false);
    // Whatever the child left behind goes first: a string it never ended
    // (ST ends it, CAN cancels a sequence), its mouse, focus and paste
    // reports, application cursor keys and keypad, a scroll region, origin
    // and insert modes, the G0 character set and its colours.
    Write(
        "\x1b\\\x18"
        "\x1b[?9l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1004l\x1b[?1005l\x1b[?1006l"
        "\x1b[?1015l\x1b[?2004l\x1b[?1l\x1b>\x1b[r\x1b[?6l\x1b[4l\x1b(B\x0f\x1b[0m");
    // EnterDisplay forgets what the terminal shows: the next frame is whole.
    EnterDisplay();
    Present(NowUs());
}

}  // namespace pc::term
