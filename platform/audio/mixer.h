#pragma once
// The one audio output: SDL2 audio without a window, mixing the PC speaker
// and the music of the MOD player.
#include <cstdint>

#include "platform/sound/music_source.h"
#include "platform/sound/output.h"
#include "platform/sound/square_wave.h"

namespace pc::audio {

class Mixer final : public Output {
  public:
    // Opens the device paused; Start begins playing.
    Mixer();
    ~Mixer() override;
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    bool HasDevice() const override { return device_ != 0; }
    int RateHz() const override { return rateHz_; }
    int BufferFrames() const override { return bufferFrames_; }
    void Start(std::uint64_t nowUs) override;
    void SpeakerTone(unsigned hz, std::uint64_t atUs) override;
    void SpeakerToneAtSample(unsigned hz, std::uint64_t atSample) override;
    std::uint64_t SamplesRendered() override;
    std::uint64_t SetMusic(MusicSource* source) override;

  private:
    static void Callback(void* self, std::uint8_t* stream, int bytes);
    std::uint64_t SampleAt(std::uint64_t atUs) const;

    std::uint32_t device_ = 0;  // SDL_AudioDeviceID
    int rateHz_ = 48000;
    int bufferFrames_ = 1024;
    SquareWave speaker_{48000, 6000};
    RateConverter music_;
    std::uint64_t rendered_ = 0;  // samples the callback has produced
    // The caller's time originUs is sample originSample (device latency ahead).
    std::uint64_t originUs_ = 0;
    std::uint64_t originSample_ = 0;
    std::uint64_t lastScheduled_ = 0;
    bool running_ = false;
};

// SDL keeps per-thread state (its error text) for threads it did not create
// and frees it only when asked: a thread of ours that opened a mixer calls
// this before it ends.
void ReleaseThreadState();

}  // namespace pc::audio
