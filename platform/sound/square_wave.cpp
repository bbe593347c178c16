/*
 * Adds the speaker's square wave to samples already in the buffer; the phase and queued changes
 * carry over from one call to the next.
 */
#include "platform/sound/square_wave.h"

#include <algorithm>

namespace pc::audio {

void SquareWave::MixInto(std::int16_t* out, int frames, std::uint64_t firstSample) {
    for (int i = 0; i < frames; ++i) {
        const std::uint64_t sample = firstSample + static_cast<std::uint64_t>(i);
        while (!pending_.empty() && pending_.front().atSample <= sample) {
            hz_ = pending_.front().hz;
            pending_.pop_front();
            // Each tone starts on a rising edge, as the timer's gate does.
            phase_ = 0;
            // The step is a period's fraction per sample, scaled by 2^32: 12000 Hz at 48000 gives
            // 2^30, so the phase wraps after four samples.
            step_ = static_cast<std::uint32_t>((std::uint64_t{hz_} << 32) /
                                               static_cast<std::uint64_t>(rateHz_));
        }
        if (hz_ == 0) continue;
        const int value = out[i] + (phase_ < 0x80000000u ? amplitude_ : -amplitude_);
        out[i] = static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
        phase_ += step_;
    }
}

}  // namespace pc::audio
