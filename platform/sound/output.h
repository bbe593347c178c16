#pragma once
// The one audio output as the hosts hold it: the SDL mixer sits in the
// module the binary loads when it needs SDL, so a host reaches it only
// through these calls. Without an audio device it is silent, never a
// failure and never text on the terminal.
#include <cstdint>

namespace pc::audio {

class MusicSource;

class Output {
  public:
    virtual ~Output() = default;

    virtual bool HasDevice() const = 0;
    virtual int RateHz() const = 0;
    virtual int BufferFrames() const = 0;

    // Plays from now on; nowUs is the caller's clock, which SpeakerTone's
    // times are measured on.
    virtual void Start(std::uint64_t nowUs) = 0;

    // The speaker's tone from time atUs (the caller's clock) on.
    virtual void SpeakerTone(unsigned hz, std::uint64_t atUs) = 0;
    // The same at a sample position, for callers that count samples.
    virtual void SpeakerToneAtSample(unsigned hz, std::uint64_t atSample) = 0;

    virtual std::uint64_t SamplesRendered() = 0;

    // The music mixed in from the next buffer on, or none (nullptr). Once
    // this returns, the previous source is no longer read. Gives the first
    // sample of the change.
    virtual std::uint64_t SetMusic(MusicSource* source) = 0;
};

}  // namespace pc::audio
