// The terminal host on a pseudo-terminal whose other end plays a terminal
// that speaks the kitty keyboard protocol.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/boot.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/terminal/terminal_host.h"
#include "platform/timer.h"
#include "tests/harness/session.h"

namespace {

// The other end of a pseudo-terminal, playing a terminal: it answers the
// host's queries (which end with the DA1 request) with `answers`, and types
// `keys` once the program has written READY. Everything the host wrote comes
// back from Stop, once the host is done with the terminal.
class FakeTerminal {
  public:
    // If the pseudo-terminal cannot be opened, both descriptors stay -1 and no thread starts;
    // tests ask Opened before they go on. The thread starts last, when the descriptors it uses are
    // set.
    FakeTerminal(std::string answers, std::string keys)
        : answers_(std::move(answers)), keys_(std::move(keys)) {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        thread_ = std::thread([this] { Play(); });
    }
    // The thread has to end before the descriptors close, as Play polls and reads the master until
    // then.
    ~FakeTerminal() {
        Stop();
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    // The thread holds this object's address and the descriptors have one owner, so a copy would
    // break both.
    FakeTerminal(const FakeTerminal&) = delete;
    FakeTerminal& operator=(const FakeTerminal&) = delete;

    bool Opened() const { return slave_ >= 0; }
    int Slave() const { return slave_; }

    // Stops playing once the host's last bytes have arrived: a mark written
    // behind them comes through the pseudo-terminal after them.
    const std::string& Stop() {
        if (thread_.joinable()) {
            stopping_ = true;
            Write(slave_, kEndMark);
            thread_.join();
        }
        return seen_;
    }

  private:
    // Letters only, which output processing leaves as they are.
    static constexpr std::string_view kEndMark = "<end of the host's bytes>";

    void Play() {
        bool answered = false, typed = false;
        // A mark that never comes ends the wait for it after 10 s without
        // a byte, and the test fails on what was seen.
        for (int idle = 0; idle < 500;) {
            pollfd fd{master_, POLLIN, 0};
            if (::poll(&fd, 1, 20) <= 0) {
                if (stopping_) ++idle;
                continue;
            }
            idle = 0;
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            seen_.append(buffer, static_cast<std::size_t>(n));
            if (const std::size_t mark = seen_.find(kEndMark); mark != std::string::npos) {
                seen_.erase(mark);
                return;
            }
            if (!answered && seen_.find("\x1b[c") != std::string::npos) {
                Reply(answers_);
                answered = true;
            }
            if (!typed && seen_.find("READY") != std::string::npos) {
                Reply(keys_);
                typed = true;
            }
        }
    }
    void Reply(const std::string& bytes) const { Write(master_, bytes); }
    static void Write(int fd, std::string_view bytes) {
        [[maybe_unused]] auto w = ::write(fd, bytes.data(), bytes.size());
    }

    std::string answers_, keys_;
    int master_ = -1, slave_ = -1;
    std::string seen_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

TEST(TerminalHost, KittyTerminalGetsRealReleasesAndThePushedFlagsPoppedOnExit) {
    // Shift down, A down and up, Shift up, then Esc down and up.
    FakeTerminal term(
        "\x1b[?2026;2$y\x1b[?0u\x1b[?62;22c",
        "\x1b[57441;2u\x1b[97:65;2u\x1b[97:65;2:3u\x1b[57441;1:3u\x1b[27u\x1b[27;1:3u");
    ASSERT_TRUE(term.Opened());
    const int slave = term.Slave();
    termios before{};
    ::tcgetattr(slave, &before);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);

    int code = -2;
    std::vector<std::uint8_t> keys;
    {
        // The host lives in a block of its own so that it is gone before Stop collects the output
        // and the terminal's settings are compared.
        pc::term::TerminalHost host(
            pc::term::TerminalOptions{pc::ColourChoice::Detect, slave, slave});
        code = harness::RunOnMachine(host, pc::MachineOptions{}, [&keys] {
            SetTextMode(3);
            WriteConsole("READY");
            // Six key reports arrive but two codes are read. If Shift or a release gave a code,
            // the second read would return that in place of 27.
            keys.push_back(ReadKeyCode());
            keys.push_back(ReadKeyCode());
        });
    }
    const std::string seen = term.Stop();  // everything the host wrote
    ::unsetenv("SDL_AUDIODRIVER");

    EXPECT_EQ(code, 0);
    EXPECT_EQ(keys, (std::vector<std::uint8_t>{'A', 27}))
        << "releases and Shift alone give no key codes";
    const std::size_t push = seen.find("\x1b[>15u");
    const std::size_t pop = seen.rfind("\x1b[<u");
    ASSERT_NE(push, std::string::npos);
    ASSERT_NE(pop, std::string::npos);
    EXPECT_LT(push, pop);
    EXPECT_NE(seen.find("\x1b[?2026h"), std::string::npos)
        << "synchronized output, as the terminal said it has it";
    // The tail starts at the last switching off of mouse mode 1003, so the sequences below must be
    // sent at the end and not merely somewhere in the run. If that switch is missing, substr
    // throws and the test fails.
    const std::string tail = seen.substr(seen.rfind("\x1b[?1003l"));
    for (const char* restore : {"\x1b[<u", "\x1b[?1000l", "\x1b[?1006l", "\x1b[?2004l", "\x1b[0m",
                                "\x1b[?25h", "\x1b[?7h"})
        EXPECT_NE(tail.find(restore), std::string::npos) << "restore sends " << restore + 1;
    // The sequence is 8 bytes long, so this compares the very end of the output.
    EXPECT_EQ(tail.substr(tail.size() - 8), "\x1b[?1049l") << "the alternate screen is left last";
    termios after{};
    ::tcgetattr(slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
}

// Prints and halts without setting a text mode, as the program does when its configuration is
// missing.
void PrintAndQuitBeforeAnyMode() {
    WriteConsole("ERROR CODE 2\r\n\xC9\xCD\xBB");
    Halt(1);
}

// Nobody plays the terminal here: a query sent before the first mode would show up in the bytes
// read back.
TEST(TerminalHost, BeforeTheFirstModeTheTerminalIsUntouched) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ::tcgetattr(slave, &before);
    before.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes as written, without CR added
    ::tcsetattr(slave, TCSANOW, &before);
    int code = -2;
    {
        pc::term::TerminalHost host(
            pc::term::TerminalOptions{pc::ColourChoice::Detect, slave, slave});
        code = pc::RunMachine(host, pc::MachineOptions{}, PrintAndQuitBeforeAnyMode);
    }
    EXPECT_EQ(code, 1);
    std::string seen;
    // Reads until the line has been quiet for 100 ms. The slave is still open, so no end of file
    // would stop the loop.
    for (;;) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0) break;
        char buffer[256];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(seen, "ERROR CODE 2\r\n╔═╗") << "CP437 as UTF-8 and not one escape sequence";
    termios after{};
    ::tcgetattr(slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    ::close(master);
    ::close(slave);
}

// No key ever comes, so the wait ends only when the host stops the program.
void WaitForAKey() {
    SetTextMode(3);
    ReadKeyCode();
}

TEST(TerminalHost, ATerminalThatGoesAwayEndsTheRunAsAHangupWould) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::thread terminal([&] {
        std::string seen;
        char buffer[4096];
        // Answer the queries, then close the terminal once the display is up.
        while (seen.find("\x1b[?1049h") == std::string::npos) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            seen.append(buffer, static_cast<std::size_t>(n));
            // The request stays in seen, so the answer may go out after more than one read until
            // the alternate screen appears. That sequence ends the loop, and closing the master
            // then hangs up the line.
            if (seen.find("\x1b[c") != std::string::npos &&
                seen.find("\x1b[?1049h") == std::string::npos) {
                [[maybe_unused]] auto w = ::write(master, "\x1b[?62c", 6);
            }
        }
        ::close(master);
    });
    int code = -2, endSignal = 0;
    {
        pc::term::TerminalHost host(
            pc::term::TerminalOptions{pc::ColourChoice::Detect, slave, slave});
        code = pc::RunMachine(host, pc::MachineOptions{}, WaitForAKey);
        // Read while the host still exists. The host reports the signal and leaves raising it to
        // its caller.
        endSignal = host.EndSignal();
    }
    // The thread uses master by reference and must be finished before this function returns.
    terminal.join();
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(code, pc::kStoppedByHost);
    EXPECT_EQ(endSignal, SIGHUP);
    ::close(slave);
}

void BrownUntilAKey() {
    SetTextMode(3);
    // READY directly after the colour change lets a test look for the colour sequence and the text
    // as one string.
    SetForeground(6);
    WriteConsole("READY");
    ReadKeyCode();
}

// Runs the program (BrownUntilAKey unless told) against a terminal that
// answers the queries with `answers`; returns every byte the host wrote.
std::string RunAgainstTerminal(const std::string& answers, void (*program)() = BrownUntilAKey,
                               pc::ColourChoice colours = pc::ColourChoice::Detect) {
    FakeTerminal term(answers, "q");
    if (!term.Opened()) return "";
    {
        pc::term::TerminalHost host(pc::term::TerminalOptions{colours, term.Slave(), term.Slave()});
        pc::RunMachine(host, pc::MachineOptions{}, program);
    }
    return term.Stop();
}

// urxvt's answers: each entry's colour ended by a bare ESC (it takes no
// OSC 104 either).
std::string UrxvtAnswers() {
    std::string answers;
    for (int entry = 0; entry < 16; ++entry)
        answers += "\x1b]4;" + std::to_string(entry) +
                   ";rgb:" + (entry == 3 ? "cdcd/cdcd" : "0000/0000") + "/0000\x1b";
    return answers + "\x1b[?1;2c";
}

TEST(TerminalHost, ColoursAsTheTerminalsAnswersAllowAndThePaletteGivenBack) {
    struct Case {
        const char* name;
        std::string answers;
        const char* brown;  // brown text as sent
        bool palette;       // the VGA palette loaded, and given back at the end
        bool reset;         // given back by OSC 104 too, for entries not told
    };
    const std::vector<Case> cases = {
        {"xterm 379 as measured",
         "\x1bP>|XTerm(379)\x1b\\\x1b]4;3;rgb:cdcd/cdcd/0000\a\x1b[?64;1;2c",
         "\x1b[38;2;170;85;0mREADY", false, false},
        {"a terminal that tells one entry", "\x1b]4;3;rgb:cdcd/cdcd/0000\x1b\\\x1b[?62c",
         "\x1b[33mREADY", true, true},
        {"urxvt", UrxvtAnswers(), "\x1b[33mREADY", true, false},
        {"a terminal that tells nothing", "\x1b[?62c", "\x1b[33mREADY", false, false},
    };
    const char* term = std::getenv("TERM");
    const std::string savedTerm = term != nullptr ? term : "";
    const char* colorterm = std::getenv("COLORTERM");
    const std::string savedColorterm = colorterm != nullptr ? colorterm : "";
    ::setenv("TERM", "xterm", 1);
    ::unsetenv("COLORTERM");
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string seen = RunAgainstTerminal(c.answers);
        const std::size_t ready = seen.find("READY");
        ASSERT_NE(ready, std::string::npos);
        EXPECT_NE(seen.find(c.brown), std::string::npos) << seen;
        const std::size_t load = seen.find("\x1b]4;3;rgb:aa/55/00\x1b\\");
        const std::size_t setBack = seen.rfind("\x1b]4;3;rgb:cdcd/cdcd/0000\x1b\\");
        const std::size_t reset = seen.rfind("\x1b]104\x1b\\");
        EXPECT_EQ(load != std::string::npos, c.palette);
        EXPECT_EQ(setBack != std::string::npos, c.palette);
        EXPECT_EQ(reset != std::string::npos, c.reset);
        if (c.palette) {
            EXPECT_LT(load, ready);
            EXPECT_GT(setBack, ready);
        }
        if (c.reset) {
            EXPECT_GT(reset, ready);
            EXPECT_LT(reset, setBack) << "the entries told set after the reset";
        }
    }
    ::unsetenv("SDL_AUDIODRIVER");
    if (colorterm != nullptr) ::setenv("COLORTERM", savedColorterm.c_str(), 1);
    if (term != nullptr)
        ::setenv("TERM", savedTerm.c_str(), 1);
    else
        ::unsetenv("TERM");
}

// The cursor is left as the terminal told it was: xterm's steady block is
// set again, not its default (a blinking one); a terminal that tells no
// style gets its default.
TEST(TerminalHost, TheCursorStyleTheTerminalToldIsSetAgainOnTheWayOut) {
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"\x1bP>|XTerm(379)\x1b\\\x1bP1$r2 q\x1b\\\x1b[?64;1;2c", "\x1b[2 q"},
        {"\x1bP1$r5 q\x1b\\\x1b[?62c", "\x1b[5 q"},
        {"\x1b[?62c", "\x1b[0 q"},
    };
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const auto& [answers, cursor] : cases) {
        SCOPED_TRACE(cursor + 1);
        const std::string seen = RunAgainstTerminal(answers);
        const std::size_t ready = seen.find("READY");
        ASSERT_NE(ready, std::string::npos);
        EXPECT_NE(seen.find("\x1b[3 q"), std::string::npos) << "the DOS underline while it runs";
        const std::size_t restore = seen.rfind("\x1b[?1003l");
        ASSERT_NE(restore, std::string::npos);
        ASSERT_GT(restore, ready);
        const std::string tail = seen.substr(restore);
        EXPECT_NE(tail.find(cursor), std::string::npos) << tail.substr(1);
        EXPECT_EQ(tail.find(" q"), tail.rfind(" q")) << "one style set on the way out";
    }
    ::unsetenv("SDL_AUDIODRIVER");
}

// Red text of a picture whose palette makes red orange, as the full mode
// leaves it (its colour plane showing what video memory holds), then the
// screen drawn over, as the saver does.
void OrangePictureThenTheScreenAgain() {
    SetTextMode(3);
    SetForeground(4);
    WriteConsole("PICTURE");
    pc::ScreenColourPlane& plane = pc::TheScreenColours();
    plane.active = true;
    plane.palette[4] = 0xFF8000;
    plane.cells.assign(80 * 25, pc::CellColours{});
    const pc::ScreenView screen = pc::CurrentScreen();
    plane.view.shown = true;
    plane.view.screen.assign(screen.cells, screen.cells + 2 * 80 * 25);
    WaitMs(2);
    WriteConsole("READY");
    ReadKeyCode();
}

// A terminal whose 16 colours are loaded shows a picture's own palette while
// the picture shows, not the nearest of the VGA's (orange would be brown),
// the VGA's again once the screen is drawn over, and its own at the end.
TEST(TerminalHost, ALoadedPaletteIsThePicturesOwnWhileItShows) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string seen =
        RunAgainstTerminal("\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1b[?62c",
                           OrangePictureThenTheScreenAgain, pc::ColourChoice::Palette16);
    ::unsetenv("SDL_AUDIODRIVER");
    const std::string vgaRed = "\x1b]4;1;rgb:aa/00/00\x1b\\";
    const std::size_t vga = seen.find(vgaRed);
    const std::size_t orange = seen.find("\x1b]4;1;rgb:ff/80/00\x1b\\");
    const std::size_t picture = seen.find("31;40mPICTURE", orange);
    const std::size_t vgaAgain = seen.find(vgaRed, orange);
    const std::size_t ready = seen.find("31;40mPICTUREREADY", vgaAgain);
    const std::size_t own = seen.rfind("\x1b]4;1;rgb:cdcd/0000/0000\x1b\\");
    ASSERT_NE(vga, std::string::npos);
    ASSERT_NE(orange, std::string::npos) << "the picture's palette loaded";
    EXPECT_LT(vga, orange);
    EXPECT_NE(picture, std::string::npos) << "its red in the entry that holds orange";
    ASSERT_NE(vgaAgain, std::string::npos) << "the VGA's palette once drawn over";
    EXPECT_NE(ready, std::string::npos) << "drawn whole again in it";
    EXPECT_NE(own, std::string::npos);
    EXPECT_GT(own, ready) << "the terminal's own given back at the end";
}

// What is drawn after the mode set goes out at the program's first wait,
// not at the frame deadline the cleared screen set: the first text comes
// alone, and what follows in the next frame.
void TwoStepsThenReady() {
    SetTextMode(3);
    WriteConsole("FIRST");
    // This wait has to send FIRST on its own, before SECOND is drawn.
    WaitMs(2);
    WriteConsole("SECOND");
    WaitMs(2);
    WriteConsole("READY");
    ReadKeyCode();
}

TEST(TerminalHost, WhatIsDrawnAfterTheModeSetGoesOutAtTheFirstWait) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string seen = RunAgainstTerminal("\x1b[?62c", TwoStepsThenReady);
    ::unsetenv("SDL_AUDIODRIVER");
    const std::size_t first = seen.find("FIRST");
    ASSERT_NE(first, std::string::npos) << seen;
    // Had the first text waited for the frame deadline, both would have gone out in one frame as
    // adjacent cells, and so as one string.
    EXPECT_EQ(seen.find("FIRSTSECOND"), std::string::npos) << seen;
    EXPECT_GT(seen.find("SECOND"), first) << seen;
}

TEST(TerminalHost, WithoutATerminalOrADisplayAnsiviewSaysSoInOneLine) {
    // Input is the null device and output a pipe, so neither is a terminal, and without the
    // display variables there is no window to turn to. Standard error joins the pipe to catch the
    // message.
    FILE* pipe =
        ::popen("env -u DISPLAY -u WAYLAND_DISPLAY " ANSIVIEW_BINARY " </dev/null 2>&1", "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    // Closed after the output has been read to its end; the value is the wait status, nonzero for
    // a failed exit.
    const int status = ::pclose(pipe);
    EXPECT_EQ(
        out,
        "ansiview: standard input and output must be a terminal (or set ANSIVIEW_HOST=window or "
        "headless)\n");
    EXPECT_NE(status, 0);
}

}  // namespace
