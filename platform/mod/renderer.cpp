#include "platform/mod/renderer.h"

#include <xmp.h>

#include <algorithm>
#include <string_view>

#include "platform/mod/signature.h"

namespace pc::mod {
namespace {

xmp_context Context(void* context) { return static_cast<xmp_context>(context); }

// libxmp's channel volume runs 0..100; the kit's 0..255.
int XmpVolume(std::uint8_t volume) { return (volume * 100 + 127) / 255; }

// The names of libxmp's loaders of the MOD family.
bool LoaderFits(ModFamily family, std::string_view loader) {
    if (family == ModFamily::FifteenInstruments) return loader == "Soundtracker";
    return loader == "Amiga Protracker/Compatible" || loader == "Startrekker";
}

}  // namespace

Renderer::~Renderer() {
    if (context_ == nullptr) return;
    if (started_) {
        xmp_end_player(Context(context_));
        xmp_release_module(Context(context_));
    }
    xmp_free_context(Context(context_));
}

LoadResult Renderer::Load(const std::uint8_t* bytes, std::size_t size,
                          const RenderSettings& settings) {
    settings_ = settings;
    renderHz_ = std::max(settings.rateHz, kLowestRenderHz);
    const ModFamily family = ModFamilyOf(bytes, size);
    if (family == ModFamily::None) return LoadResult::NotAModule;
    // libxmp gives a file to the first of its loaders whose test takes it;
    // that must be the loader of the family the signature names, or another
    // format's loader would read a file made to look like a module.
    xmp_test_info test{};
    void* mutableBytes = const_cast<std::uint8_t*>(bytes);
    const long length = static_cast<long>(size);
    if (xmp_test_module_from_memory(mutableBytes, length, &test) != 0 ||
        !LoaderFits(family, test.type))
        return LoadResult::NotAModule;
    if (context_ == nullptr) context_ = xmp_create_context();
    if (context_ == nullptr) return LoadResult::OutOfMemory;
    // A load that fails for want of memory looks to libxmp like a bad file.
    if (xmp_load_module_from_memory(Context(context_), mutableBytes, length) != 0)
        return LoadResult::NotAModule;
    xmp_module_info info{};
    xmp_get_module_info(Context(context_), &info);
    moduleChannels_ = info.mod->chn;
    // Played forever, the song starts again from its first position, not
    // from the restart byte some trackers wrote; the song is scanned again
    // so that its end is found where that restart leads.
    info.mod->rst = 0;
    xmp_scan_module(Context(context_));
    if (xmp_start_player(Context(context_), renderHz_, XMP_FORMAT_MONO) != 0) {
        xmp_release_module(Context(context_));
        return LoadResult::OutOfMemory;
    }
    started_ = true;
    return LoadResult::Loaded;
}

void Renderer::SetVolume(int channel, std::uint8_t volume) {
    if (channel >= 0 && channel < kChannels) volumes_[channel].store(volume);
}

void Renderer::NextFrame() {
    frameSize_ = 0;
    frameAt_ = 0;
    if (!started_ || Ended()) return;
    for (int c = 0; c < kChannels; ++c) {
        const int volume = XmpVolume(volumes_[c].load(std::memory_order_relaxed));
        if (volume == applied_[c]) continue;
        for (int channel = c; channel < moduleChannels_; channel += kChannels)
            xmp_channel_vol(Context(context_), channel, volume);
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
    frame_ = static_cast<const std::int16_t*>(info.buffer);
    frameSize_ = static_cast<std::size_t>(info.buffer_size) / 2;
}

std::int16_t Renderer::NextRenderedSample() {
    if (frameAt_ == frameSize_) NextFrame();
    if (frameAt_ == frameSize_) return 0;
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
