/*
 * Plays a module through libxmp and hands out its sound as mono 16-bit samples. Render pulls one
 * sample at a time, and NextFrame asks libxmp for more only when the last frame is used up. Until
 * Load has succeeded, and after the end of a song played once, the output is zeros. Volumes set
 * from other threads are held in atomics and reach libxmp only between frames.
 */
#include "platform/mod/renderer.h"

#include <xmp.h>

#include <algorithm>
#include <cstring>

namespace pc::mod {
namespace {

xmp_context Context(void* context) { return static_cast<xmp_context>(context); }

// libxmp's channel volume runs 0..100; the kit's 0..255.
int XmpVolume(std::uint8_t volume) { return (volume * 100 + 127) / 255; }

}  // namespace

Renderer::~Renderer() {
    if (context_ == nullptr) return;
    if (started_) {
        xmp_end_player(Context(context_));
        xmp_release_module(Context(context_));
    }
    xmp_free_context(Context(context_));
}

bool Renderer::Load(const std::uint8_t* bytes, std::size_t size, const RenderSettings& settings) {
    settings_ = settings;
    renderHz_ = std::max(settings.rateHz, kLowestRenderHz);
    if (context_ == nullptr) context_ = xmp_create_context();
    if (context_ == nullptr || size == 0) return false;
    if (xmp_load_module_from_memory(Context(context_), bytes, static_cast<long>(size)) != 0)
        return false;
    if (xmp_start_player(Context(context_), renderHz_, XMP_FORMAT_MONO) != 0) {
        xmp_release_module(Context(context_));
        return false;
    }
    started_ = true;
    return true;
}

void Renderer::SetVolume(int channel, std::uint8_t volume) {
    if (channel >= 0 && channel < kChannels) volumes_[channel].store(volume);
}

void Renderer::NextFrame() {
    frame_.clear();
    frameAt_ = 0;
    if (!started_ || Ended()) return;
    for (int c = 0; c < kChannels; ++c) {
        const int volume = XmpVolume(volumes_[c].load(std::memory_order_relaxed));
        // applied_ starts at -1, which XmpVolume never gives, so the first frame sends every
        // channel's volume.
        if (volume == applied_[c]) continue;
        xmp_channel_vol(Context(context_), c, volume);
        applied_[c] = volume;
    }
    xmp_frame_info info{};
    const bool played = xmp_play_frame(Context(context_)) == 0;
    xmp_get_frame_info(Context(context_), &info);
    // Past the song's end libxmp has gone back to its start: played once,
    // that frame belongs to no one.
    if (!played || (!settings_.forever && info.loop_count > 0)) {
        ended_.store(true);
        return;
    }
    const auto* samples = static_cast<const std::int16_t*>(info.buffer);
    // buffer_size counts bytes, two to a mono sample.
    frame_.assign(samples, samples + info.buffer_size / 2);
}

std::int16_t Renderer::NextRenderedSample() {
    if (frameAt_ == frame_.size()) NextFrame();
    // Still nothing after NextFrame means not started or ended: silence.
    if (frameAt_ == frame_.size()) return 0;
    return frame_[frameAt_++];
}

std::int16_t Renderer::NextSample() {
    if (renderHz_ == settings_.rateHz) return NextRenderedSample();
    int sum = 0, count = 0;
    // With 5000 Hz asked and 8000 rendered, the accumulator goes 5000, 10000: two samples are
    // averaged and 2000 carries over. Five outputs thus use up exactly eight rendered samples.
    do {
        sum += NextRenderedSample();
        ++count;
        reduceAccumulator_ += settings_.rateHz;
    } while (reduceAccumulator_ < renderHz_);
    reduceAccumulator_ -= renderHz_;
    return static_cast<std::int16_t>(sum / count);
}

void Renderer::Render(std::int16_t* out, int frames) {
    for (int i = 0; i < frames; ++i) {
        const std::int16_t sample = NextSample();
        // Clearing the low ten bits leaves 64 levels and rounds downwards: 1500 becomes 1024, -1
        // becomes -1024.
        out[i] = settings_.output == Output::Speaker ? static_cast<std::int16_t>(sample & ~0x3FF)
                                                     : sample;
    }
}

}  // namespace pc::mod
