#pragma once
// Music that an audio output pulls: mono 16-bit samples at the source's own
// rate. Render runs on whichever thread feeds the output (SDL's audio thread
// on a real host), so a source keeps what the main flow changes in atomics.
#include <cstdint>

namespace pc::audio {

class MusicSource {
  public:
    virtual ~MusicSource() = default;
    virtual int RateHz() const = 0;
    // Fills out[0..frames); silence once the music has ended.
    virtual void Render(std::int16_t* out, int frames) = 0;
};

// Converts a source's rate to an output's by linear interpolation between
// neighbouring source samples.
class RateConverter {
  public:
    RateConverter() = default;
    RateConverter(MusicSource* source, int outRateHz);

    MusicSource* Source() const { return source_; }
    // Adds the source, at the output rate, to out[0..frames).
    void MixInto(std::int16_t* out, int frames);

  private:
    std::int16_t Next();

    MusicSource* source_ = nullptr;
    std::uint64_t step_ = 0;      // source samples per output sample, 32.32
    std::uint64_t fraction_ = 0;  // between current_ and next_, 0.32
    std::int16_t current_ = 0;
    std::int16_t next_ = 0;
    std::int16_t chunk_[256] = {};
    int chunkAt_ = 256;
};

}  // namespace pc::audio
