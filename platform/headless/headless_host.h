#pragma once
// A host with no screen and a virtual clock: time moves only while the
// program waits, straight to the next thing that can happen, so minutes of
// program time pass in microseconds. Input comes from a script of events at
// chosen virtual times.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/keyboard.h"

namespace pc {

class HeadlessHost final : public Host {
  public:
    // The run ends (HostStop) when the program waits at or past this time.
    explicit HeadlessHost(std::uint64_t stopAtUs) : stopAtUs_(stopAtUs) {}

    void AtKey(std::uint64_t atUs, const KeyEvent& event);
    void AtMouseMove(std::uint64_t atUs, int x, int y);
    void AtMouseButtons(std::uint64_t atUs, std::uint8_t buttons);
    // Runs the probe at a safe point once the time has come.
    void AtProbe(std::uint64_t atUs, std::function<void()> probe);

    std::uint64_t NowUs() override { return nowUs_; }
    void Pump() override;
    std::uint64_t PumpDueUs() override;
    void Idle(std::uint64_t deadlineUs) override;
    void BusyPoll(std::uint64_t polls) override;
    void Activate() override { activated_ = true; }
    void Teletype(std::string_view text) override { teletype_ += text; }
    void Shutdown() override { shutDown_ = true; }
    bool HasAudioOutput() override { return audioOutput_; }
    bool PlayMusic(audio::MusicSource* source) override;
    bool RunChild(const ChildCommand& child, int& spawnError) override;

    // Children run through the runner (a test's pseudo-terminal) in place of
    // the machine's own way; none set keeps that way.
    using ChildRunner = std::function<int(const ChildCommand&)>;
    void SetChildRunner(ChildRunner runner) { childRunner_ = std::move(runner); }

    // Without an audio output the machine lists no sound card and music is
    // left to keep its own time.
    void SetAudioOutput(bool present) { audioOutput_ = present; }

    // The music as the output heard it, pulled in virtual time: one stretch
    // from each PlayMusic with a source on, at that source's rate, silent
    // after PlayMusic(nullptr) until the next source.
    struct MusicStretch {
        std::uint64_t startUs = 0;
        int rateHz = 0;
        std::vector<std::int16_t> samples;
    };
    const std::vector<MusicStretch>& MusicHeard() const { return music_; }

    bool Activated() const { return activated_; }
    bool ShutDown() const { return shutDown_; }
    // What the program wrote to the normal terminal before its first mode set.
    const std::string& TeletypeText() const { return teletype_; }

  private:
    struct Event {
        std::uint64_t atUs = 0;
        std::uint64_t order = 0;  // events at the same time keep their order
        std::function<void()> deliver;
    };
    void Add(std::uint64_t atUs, std::function<void()> deliver);
    void AdvanceTo(std::uint64_t us);
    void PullMusic();

    std::uint64_t stopAtUs_;
    std::uint64_t nowUs_ = 0;
    std::uint64_t added_ = 0;
    std::vector<Event> events_;  // sorted by time, then order
    std::size_t next_ = 0;
    bool activated_ = false;
    bool shutDown_ = false;
    std::string teletype_;
    bool audioOutput_ = true;
    audio::MusicSource* source_ = nullptr;
    std::vector<MusicStretch> music_;
    ChildRunner childRunner_;
};

}  // namespace pc
