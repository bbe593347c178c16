#pragma once
// The PC speaker as a sound: a square wave whose tone changes at given
// sample positions. Pure, so it can be checked sample by sample.
#include <cstdint>
#include <deque>

namespace pc::audio {

struct ToneChange {
    std::uint64_t atSample = 0;
    unsigned hz = 0;  // 0: silence
};

class SquareWave {
  public:
    SquareWave(int rateHz, std::int16_t amplitude) : rateHz_(rateHz), amplitude_(amplitude) {}

    // Changes must come in order of atSample; one for a sample already
    // rendered takes effect at the next sample rendered.
    void Schedule(const ToneChange& change) { pending_.push_back(change); }

    // Adds the wave to out[0..frames), which holds samples from firstSample on.
    void MixInto(std::int16_t* out, int frames, std::uint64_t firstSample);

  private:
    int rateHz_;
    std::int16_t amplitude_;
    std::deque<ToneChange> pending_;
    unsigned hz_ = 0;
    std::uint32_t phase_ = 0;
    std::uint32_t step_ = 0;
};

}  // namespace pc::audio
