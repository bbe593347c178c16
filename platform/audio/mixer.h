#pragma once
// The one audio output: SDL2 audio without a window, mixing the PC speaker
// and the music of the MOD player. Without an audio device it is silent, never
// a failure and never text on the terminal.
#include <cstdint>

#include "platform/audio/music_source.h"
#include "platform/audio/square_wave.h"

namespace pc::audio {

class Mixer {
  public:
    // Opens the device paused; Start begins playing.
    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    bool HasDevice() const { return device_ != 0; }
    int RateHz() const { return rateHz_; }

    // Plays from now on; nowUs is the caller's clock, which SpeakerTone's
    // times are measured on.
    void Start(std::uint64_t nowUs);

    // The speaker's tone from time atUs (the caller's clock) on.
    void SpeakerTone(unsigned hz, std::uint64_t atUs);
    // The same at a sample position, for callers that count samples.
    void SpeakerToneAtSample(unsigned hz, std::uint64_t atSample);

    std::uint64_t SamplesRendered();

    // The music mixed in from the next buffer on, or none (nullptr). Once
    // this returns, the previous source is no longer read. Gives the first
    // sample of the change.
    std::uint64_t SetMusic(MusicSource* source);
    int BufferFrames() const { return bufferFrames_; }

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
