#include "platform/terminal/terminal_host.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/glyphs/cp437.h"
#include "platform/keyboard.h"
#include "platform/posix.h"
#include "platform/sdl_loader/sdl_module.h"
#include "platform/sound/output.h"
#include "platform/terminal/terminal_host_parts.h"

namespace pc::term {
namespace {

constexpr std::uint64_t kReadEveryUs = 1'000;
// How often a waiting program looks for tmux's answer while it is out.
constexpr std::uint64_t kTmuxLookUs = 1'000;
constexpr std::uint64_t kPasteEveryUs = 2'000;
constexpr int kFeatureWaitMs = 300;

}  // namespace

bool AnyBlinking(const ScreenView& screen, const Viewport& view) {
    return AnyBlinkBit(screen, view.left, view.top, view.columns, view.rows);
}

TerminalHost::TerminalHost(const TerminalOptions& options)
    : options_(options),
      tty_(options.inFd, options.outFd),
      epochNs_(MonotonicNs()),
      alarm_(epochNs_) {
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
    s += RestorePalette(colours_.palette, features_.told);
    // The style the terminal told: its default (0) is not always what the
    // user had. xterm takes 0 as a blinking block where it told a steady one.
    const std::string cursor =
        linuxConsole_ ? "\x1b[?0c"
                      : "\x1b[" + std::to_string(std::max(features_.cursorStyle, 0)) + " q";
    s += "\x1b[0m" + cursor + "\x1b[?7h\x1b[?25h";
    // The Linux console has no alternate screen: leave it clear instead.
    s += linuxConsole_ ? "\x1b[H\x1b[2J" : "\x1b[?1049l";
    return s;
}

void TerminalHost::EnterDisplay() {
    // The Linux console sets its cursor shape its own way.
    std::string setup =
        linuxConsole_ ? "\x1b[?2c\x1b[?7l" : "\x1b[?1049h\x1b[?2004h\x1b[?7l\x1b[3 q";
    if (features_.kitty) setup += "\x1b[>15u";
    setup += LoadPalette(colours_.palette);
    encode_.shown = kVgaPalette;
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

void TerminalHost::Shutdown() {
    if (active_ && !suspended_) LeaveDisplay();
    active_ = false;
    OpenedMixer();
    mixer_.reset();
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
    Wait(deadlineUs);
    alarm_.Check(NowUs());
}

void TerminalHost::Wait(std::uint64_t deadlineUs) {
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
