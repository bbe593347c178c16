#include "platform/terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/sound/output.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/sdl_loader/sdl_module.h"
#include "platform/glyphs/cp437.h"
#include "platform/timer.h"

namespace pc::term {
namespace {

constexpr std::uint64_t kFrameUs = 16'667;       // about 60 frames a second
constexpr std::uint64_t kBlinkHalfUs = 228'571;  // 16 frames of the VGA's 70 Hz
constexpr std::uint64_t kEscTimeoutUs = 30'000;  // a lone Esc, not the start of a sequence
constexpr std::uint64_t kReadEveryUs = 1'000;
// How often a waiting program looks for tmux's answer while it is out.
constexpr std::uint64_t kTmuxLookUs = 1'000;
constexpr std::uint64_t kPasteEveryUs = 2'000;
constexpr int kFeatureWaitMs = 300;
// A paste this long is a mistake, not input: the rest is dropped rather than
// typed for half an hour.
constexpr std::size_t kMostPastedKeys = 4096;

std::uint64_t MonotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The TERM of the terminal the tmux we run in draws on, as tmux tells it.
// Started straight, without a shell between: each process started is
// milliseconds of start-up.
std::string TmuxClientTerm() {
    if (Env("TMUX").empty()) return "";
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("tmux"), const_cast<char*>("display-message"),
                    const_cast<char*>("-p"), const_cast<char*>("#{client_termname}"), nullptr};
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, "tmux", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    if (failed == 0) {
        char buffer[256];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
    ::close(out[0]);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

bool AnyBlinking(const ScreenView& screen, const Viewport& view) {
    for (int y = view.top; y < view.top + view.rows; ++y)
        for (int x = view.left; x < view.left + view.columns; ++x)
            if ((screen.cells[2 * (y * screen.columns + x) + 1] & 0x80) != 0) return true;
    return false;
}

}  // namespace

TerminalHost::TerminalHost(const TerminalOptions& options)
    : options_(options), tty_(options.inFd, options.outFd), epochNs_(MonotonicNs()) {
    linuxConsole_ = Env("TERM") == "linux";
    // A tmux client takes milliseconds to start: its answer comes while the
    // program reads its settings and folder, not after the feature probe.
    if (!Env("TMUX").empty() && !linuxConsole_)
        tmuxClientTerm_ = std::async(std::launch::async, TmuxClientTerm);
}

TerminalHost::~TerminalHost() { LeaveDisplay(); }

std::uint64_t TerminalHost::NowUs() { return (MonotonicNs() - epochNs_) / 1000; }

void TerminalHost::Write(const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t length = bytes.size();
    while (length > 0) {
        const ssize_t n = ::write(options_.outFd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

void TerminalHost::Teletype(std::string_view text) {
    if (active_) return;
    Write(Cp437ToUtf8(text));
}

std::string TerminalHost::RestoreSequence() const {
    std::string s;
    if (features_.synchronized) s += "\x1b[?2026l";
    s += "\x1b[?1003l\x1b[?1000l\x1b[?1006l\x1b[?2004l";
    if (features_.kitty) s += "\x1b[<u";
    s += RestorePalette(colours_.palette);
    s += linuxConsole_ ? "\x1b[0m\x1b[?0c\x1b[?7h\x1b[?25h" : "\x1b[0m\x1b[0 q\x1b[?7h\x1b[?25h";
    // The Linux console has no alternate screen: leave it clear instead.
    s += linuxConsole_ ? "\x1b[H\x1b[2J" : "\x1b[?1049l";
    return s;
}

void TerminalHost::EnterDisplay() {
    // The Linux console sets its cursor shape its own way.
    std::string setup =
        linuxConsole_ ? "\x1b[?2c\x1b[?7l" : "\x1b[?1049h\x1b[?2004h\x1b[?7l\x1b[3 q";
    if (features_.kitty) setup += "\x1b[>15u";
    setup += LoadVgaPalette(colours_.palette);
    if (!tty_.Enter(setup, RestoreSequence())) return;
    mouseMode_ = 0;
    shadow_ = Shadow{};
    nextFrameUs_ = 0;
    QuerySize();
}

void TerminalHost::LeaveDisplay() { tty_.Restore(); }

void TerminalHost::ProbeFeatures() {
    // The Linux console would print parts of the queries, and takes ESC P
    // for a palette change; it has none of the features asked about.
    if (linuxConsole_) return;
    // Raw first, so the answers are not echoed; the display starts after.
    if (!tty_.Enter("", "")) return;
    Write(std::string(kFeatureQueries));
    const std::uint64_t until = NowUs() + kFeatureWaitMs * 1000u;
    while (!features_.answered) {
        const std::uint64_t now = NowUs();
        if (now >= until) break;
        pollfd fd{options_.inFd, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>((until - now) / 1000 + 1)) <= 0) continue;
        ReadInput(NowUs());
        DecodeInputBytes(NowUs());
    }
    tty_.Restore();
}

void TerminalHost::Activate() {
    if (active_) return;
    ProbeFeatures();
    // tmux's answer matters only where it can change the colours. It takes
    // milliseconds: the first frames go out in the colours chosen without
    // it, and the whole screen again should the answer change them.
    awaitingTmux_ = tmuxClientTerm_.valid() && PlanColours("") != PlanColours("linux");
    TakeTmuxAnswer();
    colours_ = PlanColours(tmuxClient_);
    encode_.depth = colours_.depth;
    encode_.synchronized = features_.synchronized;
    // Loading SDL and finding and opening a sound device can take a tenth of
    // a second, more without a sound card: it goes on beside the first
    // frames. Without the module the viewer is as silent as without a card.
    mixerOpening_ = std::async(std::launch::async, [this] {
        std::string error;
        const sdl::Module* sdl = sdl::LoadModule(error);
        if (sdl == nullptr) return std::unique_ptr<audio::Output>();
        std::unique_ptr<audio::Output> mixer = sdl->openAudio();
        mixer->Start(NowUs());
        sdl->releaseThreadState();
        return mixer;
    });
    active_ = true;
    EnterDisplay();
    Present(NowUs());
    // The mode was set to draw on: what is drawn next goes out as soon as the
    // program waits, not at the deadline the cleared screen set.
    firstFrameDue_ = true;
}

ColourPlan TerminalHost::PlanColours(const std::string& tmuxClient) const {
    return ChooseColours(options_.colours, Env("TERM"), Env("COLORTERM"), features_,
                         features_.tmux ? tmuxClient : "");
}

bool TerminalHost::TakeTmuxAnswer() {
    if (!awaitingTmux_ ||
        tmuxClientTerm_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    awaitingTmux_ = false;
    tmuxClient_ = tmuxClientTerm_.get();
    return true;
}

void TerminalHost::RecolourOnTmuxAnswer() {
    if (!TakeTmuxAnswer()) return;
    const ColourPlan colours = PlanColours(tmuxClient_);
    if (colours == colours_) return;
    if (colours.palette != colours_.palette)
        Write(RestorePalette(colours_.palette) + LoadVgaPalette(colours.palette));
    colours_ = colours;
    encode_.depth = colours_.depth;
    tty_.SetRestore(RestoreSequence());
    // The terminal shows the other colours: the next frame is whole, and
    // goes out as soon as the program waits.
    shadow_ = Shadow{};
    firstFrameDue_ = true;
}

void TerminalHost::Shutdown() {
    if (active_ && !suspended_) LeaveDisplay();
    active_ = false;
    OpenedMixer();
    mixer_.reset();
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

void TerminalHost::SpeakerTone(unsigned hz) {
    if (audio::Output* mixer = OpenedMixer()) mixer->SpeakerTone(hz, NowUs());
}

audio::Output* TerminalHost::OpenedMixer() {
    if (mixerOpening_.valid()) mixer_ = mixerOpening_.get();
    return mixer_.get();
}

bool TerminalHost::HasAudioOutput() {
    const audio::Output* mixer = OpenedMixer();
    return mixer != nullptr && mixer->HasDevice();
}

bool TerminalHost::PlayMusic(audio::MusicSource* source) {
    if (!HasAudioOutput()) return false;
    mixer_->SetMusic(source);
    return true;
}

void TerminalHost::QuerySize() {
    winsize size{};
    if (::ioctl(options_.outFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        termColumns_ = size.ws_col;
        termRows_ = size.ws_row;
    }
    shadow_.valid = false;
}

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

void TerminalHost::ReadInput(std::uint64_t nowUs) {
    for (;;) {
        pollfd fd{options_.inFd, POLLIN, 0};
        if (::poll(&fd, 1, 0) <= 0) return;
        if ((fd.revents & POLLIN) == 0) {
            // The terminal went away (its window closed) without a SIGHUP reaching us.
            inputClosed_ = (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
            return;
        }
        char buffer[4096];
        const ssize_t n = ::read(options_.inFd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (n <= 0) {
            inputClosed_ = true;
            return;
        }
        input_.append(buffer, static_cast<std::size_t>(n));
        lastInputUs_ = nowUs;
        if (static_cast<std::size_t>(n) < sizeof buffer) return;
    }
}

void TerminalHost::DecodeInputBytes(std::uint64_t nowUs) {
    std::size_t at = 0;
    while (at < input_.size()) {
        const bool timedOut = nowUs - lastInputUs_ >= kEscTimeoutUs;
        const DecodeResult result = DecodeInput(std::string_view(input_).substr(at), timedOut);
        if (result.status == DecodeStatus::NeedMore) break;
        if (result.status == DecodeStatus::Accepted) Handle(result.event);
        at += std::max<std::size_t>(result.length, 1);
    }
    input_.erase(0, at);
}

void TerminalHost::Handle(const InputEvent& event) {
    switch (event.type) {
        case InputType::Reply:
            NoteReply(event.reply, features_);
            return;
        case InputType::Mouse:
            HandleMouse(event.mouse);
            return;
        case InputType::PasteBegin:
            pasting_ = true;
            return;
        case InputType::PasteEnd:
            pasting_ = false;
            return;
        case InputType::Key:
            break;
    }
    if (pasting_) {
        if (event.key.press && paste_.size() < kMostPastedKeys) paste_.push_back(event.key);
        return;
    }
    if (Pan(event)) return;
    if (features_.kitty) {
        HostKeyEvent(event.key);
        return;
    }
    KeyEvent release = event.key;
    release.press = false;
    HostKeyEvent(event.key);
    HostKeyEvent(release);
}

bool TerminalHost::Pan(const InputEvent& event) {
    // kitty reports a release with the modifiers held at that moment (Shift
    // let go first makes it a plain Up): the press decides for both.
    if (!event.key.press) {
        const bool held = panKeys_.test(event.baseScan);
        panKeys_.reset(event.baseScan);
        return held;
    }
    if (!view_.clipped) return false;
    // xterm keeps Shift+PgUp/PgDn for its scrollback: Alt+PgUp/PgDn page in
    // every terminal.
    const bool page = event.baseScan == scan::PgUp || event.baseScan == scan::PgDn;
    if (event.mods != Modifier::Shift && !(page && event.mods == Modifier::Alt)) return false;
    int dx = 0, dy = 0;
    switch (event.baseScan) {
        case scan::Left:
            dx = -1;
            break;
        case scan::Right:
            dx = 1;
            break;
        case scan::Up:
            dy = -1;
            break;
        case scan::Down:
            dy = 1;
            break;
        case scan::PgUp:
            dy = -view_.rows;
            break;
        case scan::PgDn:
            dy = view_.rows;
            break;
        default:
            return false;
    }
    view_ = PanViewport(CurrentScreen(), view_, dx, dy);
    panned_ = true;
    panKeys_.set(event.baseScan);
    return true;
}

void TerminalHost::HandleMouse(const MouseReport& report) {
    if (report.button >= 64) {
        if (view_.clipped && report.press) {
            view_ = PanViewport(CurrentScreen(), view_, 0, report.button == 64 ? -3 : 3);
            panned_ = true;
        }
        return;
    }
    const DriverPoint at = DriverPointFor(report.column, report.row, CurrentScreen(), view_);
    HostMouseMove(at.x, at.y);
    if (!report.motion) {
        // SGR reports name the button: 0 left, 1 middle, 2 right. The driver's bits: 1 left, 2
        // right, 4 middle.
        constexpr std::uint8_t kBits[] = {1, 4, 2, 0};
        const std::uint8_t bit = kBits[report.button & 3];
        mouseButtons_ = report.press ? (mouseButtons_ | bit) : (mouseButtons_ & ~bit);
        HostMouseButtons(mouseButtons_);
    }
}

void TerminalHost::FeedPaste() {
    // The BIOS buffer holds 15 keys: a paste goes in one key per wait of
    // the program, and no faster than one key in kPasteEveryUs.
    KeyEvent key = paste_.front();
    paste_.pop_front();
    HostKeyEvent(key);
    key.press = false;
    HostKeyEvent(key);
    lastPasteUs_ = NowUs();
}

int TerminalHost::WantedMouseMode() const { return MouseInUse() ? 1003 : view_.clipped ? 1000 : 0; }

void TerminalHost::UpdateMouseReporting() {
    const int want = WantedMouseMode();
    if (want == mouseMode_) return;
    if (mouseMode_ != 0) out_ += "\x1b[?" + std::to_string(mouseMode_) + "l\x1b[?1006l";
    if (want != 0) out_ += "\x1b[?" + std::to_string(want) + "h\x1b[?1006h";
    if (want == 0) mouseButtons_ = 0;
    mouseMode_ = want;
}

Frame TerminalHost::BuildFrame(std::uint64_t nowUs) {
    const ScreenView screen = CurrentScreen();
    const bool moved = screen.cursorX != lastCursorX_ || screen.cursorY != lastCursorY_ ||
                       termColumns_ != viewTermColumns_ || termRows_ != viewTermRows_;
    lastCursorX_ = screen.cursorX;
    lastCursorY_ = screen.cursorY;
    viewTermColumns_ = termColumns_;
    viewTermRows_ = termRows_;
    // A hand pan holds until the next page. A new page is also drawn whole
    // from a cleared screen: xterm leaves one-pixel remains of glyphs that
    // spilled into cells it is not asked to draw again.
    const bool newPage = IsNewPage(screen, shownCells_);
    if (newPage) {
        panned_ = false;
        shadow_.valid = false;
    }
    shownCells_.assign(reinterpret_cast<const char*>(screen.cells),
                       static_cast<std::size_t>(2 * screen.columns * screen.rows));
    const Follow follow = newPage             ? Follow::NewScreen
                          : moved && !panned_ ? Follow::Cursor
                                              : Follow::Keep;
    view_ = FitViewport(screen, termColumns_, termRows_, view_, follow);
    const bool blinkOn = (nowUs / kBlinkHalfUs) % 2 == 0;
    return ComposeFrame(screen, CurrentMousePointer(), blinkOn, view_);
}

std::string TerminalHost::FrameInputs(std::uint64_t nowUs) const {
    const ScreenView screen = CurrentScreen();
    const MousePointer pointer = CurrentMousePointer();
    // The blink phase matters only while something blinks.
    const bool blinkOn = (nowUs / kBlinkHalfUs) % 2 == 0 && AnyBlinking(screen, view_);
    const int state[] = {screen.mode,       screen.columns,
                         screen.rows,       screen.cursorX,
                         screen.cursorY,    screen.cursor.start,
                         screen.cursor.end, pointer.visible,
                         pointer.x,         pointer.y,
                         blinkOn,           termColumns_,
                         termRows_,         WantedMouseMode() != mouseMode_,
                         view_.left,        view_.top,
                         view_.columns,     view_.rows,
                         view_.clipped};
    std::string inputs(reinterpret_cast<const char*>(state), sizeof state);
    inputs.append(reinterpret_cast<const char*>(screen.cells),
                  static_cast<std::size_t>(2 * screen.columns * screen.rows));
    return inputs;
}

bool TerminalHost::LastFrameStillStands(std::uint64_t nowUs) const {
    return shadow_.valid && FrameInputs(nowUs) == shownInputs_;
}

void TerminalHost::Present(std::uint64_t nowUs) {
    if (!active_ || suspended_ || !tty_.Entered()) return;
    RecolourOnTmuxAnswer();
    nextFrameUs_ = nowUs + kFrameUs;
    firstFrameDue_ = false;
    if (LastFrameStillStands(nowUs)) return;
    out_.clear();
    const Frame frame = BuildFrame(nowUs);
    UpdateMouseReporting();
    EncodeFrame(frame, shadow_, encode_, out_);
    shownInputs_ = FrameInputs(nowUs);
    if (!out_.empty()) Write(out_);
}

void TerminalHost::Pump() {
    if (EndSignal() != 0) throw HostStop{};
    if (!active_) return;
    const std::uint64_t now = NowUs();
    if (now >= nextReadUs_) {
        HandleSignals();
        ReadInput(now);
        nextReadUs_ = now + kReadEveryUs;
    }
    if (!input_.empty()) DecodeInputBytes(now);
    if (now >= nextFrameUs_) Present(now);
}

void TerminalHost::AwaitInput() {
    // The frame deadline paces continuous drawing; a program that stopped to
    // wait shows what it drew at once.
    if (!active_ || suspended_ || !tty_.Entered()) return;
    const std::uint64_t now = NowUs();
    if (!LastFrameStillStands(now)) Present(now);
}

std::uint64_t TerminalHost::PumpDueUs() {
    // Input is read at most every kReadEveryUs, and frames have their deadline.
    return active_ ? std::min(nextReadUs_, nextFrameUs_) : 0;
}

void TerminalHost::Idle(std::uint64_t deadlineUs) {
    HandleSignals();
    std::uint64_t now = NowUs();
    if (active_ && !suspended_) {
        std::uint64_t wake = deadlineUs;
        // A paste waits while the key buffer is nearly full: a key or two of
        // room stays for what the user types meanwhile.
        if (!paste_.empty() && KeyBufferFree() > 2) {
            if (now - lastPasteUs_ >= kPasteEveryUs) {
                FeedPaste();
                return;
            }
            wake = std::min(wake, lastPasteUs_ + kPasteEveryUs);
        }
        RecolourOnTmuxAnswer();
        // The answer is looked for often while it is out, even in a long wait.
        if (awaitingTmux_) wake = std::min(wake, now + kTmuxLookUs);
        if (!LastFrameStillStands(now)) {
            if (now >= nextFrameUs_ || firstFrameDue_)
                Present(now);
            else
                wake = std::min(wake, nextFrameUs_);
        }
        if (AnyBlinking(CurrentScreen(), view_))
            wake = std::min(wake, (now / kBlinkHalfUs + 1) * kBlinkHalfUs);
        if (!input_.empty()) wake = std::min(wake, lastInputUs_ + kEscTimeoutUs);
        deadlineUs = wake;
    }
    if (deadlineUs <= now) return;
    pollfd fds[2] = {{options_.inFd, POLLIN, 0}, {tty_.WakeFd(), POLLIN, 0}};
    const int timeoutMs =
        static_cast<int>(std::min<std::uint64_t>((deadlineUs - now + 999) / 1000, 1000));
    const nfds_t count = active_ && !suspended_ ? 2 : 1;
    ::poll(active_ && !suspended_ ? fds : fds + 1, count, timeoutMs);
    HandleSignals();
    if (!active_ || suspended_) return;
    now = NowUs();
    ReadInput(now);
    nextReadUs_ = now + kReadEveryUs;
    if (inputClosed_) throw HostStop{};
    DecodeInputBytes(now);
    if (now >= nextFrameUs_) Present(now);
}

}  // namespace pc::term
