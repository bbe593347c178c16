#pragma once
// The emulated PC in a real terminal: the video memory presented as text
// (xterm-compatible terminals, tmux, the Linux console), keys and the mouse
// read from it, and the speaker played through the audio output.
//
// Keys of the host itself, used only while the terminal is smaller than the
// mode: Shift+arrows pan one cell, Alt+PgUp/PgDn (and Shift+PgUp/PgDn where
// the terminal passes them on) a screenful; the mouse wheel pans three rows.
#include <bitset>
#include <csignal>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/safe_point_alarm.h"
#include "platform/settings.h"
#include "platform/terminal/encoder.h"
#include "platform/terminal/features.h"
#include "platform/terminal/frame.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/tty.h"

namespace pc::audio {
class Output;
}

namespace pc::term {

struct TerminalOptions {
    ColourChoice colours = ColourChoice::Detect;
    int inFd = 0;
    int outFd = 1;
};

class TerminalHost final : public Host {
  public:
    explicit TerminalHost(const TerminalOptions& options);
    ~TerminalHost() override;

    std::uint64_t NowUs() override;
    void Pump() override;
    std::uint64_t PumpDueUs() override;
    bool TimesSafePoints() override { return true; }
    void WakeSafePointsAt(std::uint64_t us) override { alarm_.At(us); }
    void Idle(std::uint64_t deadlineUs) override;
    void AwaitInput() override;
    void Activate() override;
    void Teletype(std::string_view text) override;
    void SpeakerTone(unsigned hz) override;
    bool HasAudioOutput() override;
    bool PlayMusic(audio::MusicSource* source) override;
    void SuspendForChild() override;
    void ResumeAfterChild() override;
    void Shutdown() override;
    int ShownRows(int screenRows) const override;

    // The signal that ended the run (the caller raises it again once the
    // machine has shut down), or 0. A terminal that closed counts as SIGHUP.
    int EndSignal() const override {
        return tty_.EndSignal() != 0 ? tty_.EndSignal() : inputClosed_ ? SIGHUP : 0;
    }

  private:
    void EnterDisplay();
    void LeaveDisplay();
    std::string RestoreSequence() const;
    void ProbeFeatures();
    void HandleSignals();
    void ReadInput(std::uint64_t nowUs);
    void DecodeInputBytes(std::uint64_t nowUs);
    void Handle(const InputEvent& event);
    void HandleMouse(const MouseReport& report);
    bool Pan(const InputEvent& event);
    void FeedPaste();
    Frame BuildFrame(std::uint64_t nowUs);
    void LoadPictureColours();
    // True when nothing a frame is made of changed since the last one shown.
    bool LastFrameStillStands(std::uint64_t nowUs) const;
    std::string FrameInputs(std::uint64_t nowUs) const;
    void Present(std::uint64_t nowUs);
    ColourPlan PlanColours(const std::string& tmuxClient) const;
    // True once tmux's answer, where it matters, has come and been taken.
    bool TakeTmuxAnswer();
    // The colours the answer chooses, and the whole screen in them.
    void RecolourOnTmuxAnswer();
    int WantedMouseMode() const;
    void UpdateMouseReporting();
    void QuerySize();
    void Write(const std::string& bytes);
    void Wait(std::uint64_t deadlineUs);

    TerminalOptions options_;
    Tty tty_;
    // The first sound waits for the device being opened; none when the SDL
    // module or a device is missing.
    audio::Output* OpenedMixer();
    std::unique_ptr<audio::Output> mixer_;
    std::uint64_t epochNs_ = 0;
    SafePointAlarm alarm_;
    bool active_ = false;     // between Activate and Shutdown
    bool suspended_ = false;  // a child or SIGTSTP holds the terminal
    Features features_;
    ColourPlan colours_;
    EncodeOptions encode_;
    bool linuxConsole_ = false;

    int termColumns_ = 80, termRows_ = 25;
    Viewport view_;
    bool panned_ = false;       // by hand, since the last new page
    std::bitset<256> panKeys_;  // pan keys pressed, by scan code: their releases are ours too
    int lastCursorX_ = -1, lastCursorY_ = -1;
    int viewTermColumns_ = 0, viewTermRows_ = 0;
    std::string shownCells_;  // video memory as the last frame showed it
    Shadow shadow_;
    // What the last frame shown was made of: video memory, cursor, pointer,
    // blink phase, viewport and terminal size, so an unchanged screen costs a
    // compare.
    std::string shownInputs_;
    std::uint64_t nextFrameUs_ = 0;
    // From activation to the first frame drawn after it: that frame goes out
    // as soon as the program waits.
    bool firstFrameDue_ = false;
    std::string out_;

    std::string input_;
    std::uint64_t lastInputUs_ = 0;
    std::uint64_t nextReadUs_ = 0;
    bool pasting_ = false;
    std::deque<KeyEvent> paste_;
    std::uint64_t lastPasteUs_ = 0;

    int mouseMode_ = 0;  // 0 off, 1000 clicks and wheel, 1003 every motion
    std::uint8_t mouseButtons_ = 0;
    bool inputClosed_ = false;
    // Asked of tmux from construction on, beside the program's own start.
    std::future<std::string> tmuxClientTerm_;
    std::string tmuxClient_;
    // Until tmux answers where its answer can change the colours.
    bool awaitingTmux_ = false;
    // Last, so it is waited for before anything it uses goes.
    std::future<std::unique_ptr<audio::Output>> mixerOpening_;
};

}  // namespace pc::term
