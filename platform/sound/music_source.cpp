/*
 * Resamples a pulled music source to the output's rate and adds it to a buffer, keeping its
 * position between calls so that consecutive buffers join smoothly.
 */
#include "platform/sound/music_source.h"

#include <algorithm>

namespace pc::audio {

RateConverter::RateConverter(MusicSource* source, int outRateHz) : source_(source) {
    if (source_ == nullptr || outRateHz <= 0) return;
    // From 22050 to 44100 Hz the step is 2^31, half a source sample.
    step_ = (static_cast<std::uint64_t>(source_->RateHz()) << 32) /
            static_cast<std::uint64_t>(outRateHz);
    current_ = Next();
    next_ = Next();
}

std::int16_t RateConverter::Next() {
    constexpr int kChunk = static_cast<int>(sizeof chunk_ / sizeof chunk_[0]);
    // chunkAt_ starts at the chunk's end, so the first call renders.
    if (chunkAt_ == kChunk) {
        source_->Render(chunk_, kChunk);
        chunkAt_ = 0;
    }
    return chunk_[chunkAt_++];
}

void RateConverter::MixInto(std::int16_t* out, int frames) {
    if (source_ == nullptr) return;
    for (int i = 0; i < frames; ++i) {
        const std::int64_t a = current_, b = next_;
        // Halfway between 100 and 200 the fraction is 0x8000, giving 150.
        const std::int64_t value =
            a + (((b - a) * static_cast<std::int64_t>(fraction_ >> 16)) >> 16);
        out[i] = static_cast<std::int16_t>(std::clamp<std::int64_t>(out[i] + value, -32768, 32767));
        fraction_ += step_;
        // A source faster than the output may pass several samples here.
        while (fraction_ >= (std::uint64_t{1} << 32)) {
            fraction_ -= std::uint64_t{1} << 32;
            current_ = next_;
            next_ = Next();
        }
    }
}

}  // namespace pc::audio
