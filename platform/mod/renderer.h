#pragma once
// One module rendered by libxmp, as the music an audio output pulls: mono,
// at the rate the program asked for, coarse for the PC speaker.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/sound/music_source.h"

namespace pc::mod {

// libxmp renders nothing slower than this; slower rates are reduced from it.
inline constexpr int kLowestRenderHz = 8000;
// The kit's channel volumes; a module of more channels gives its channel c
// the volume of c mod 4, so the volumes govern the whole of it.
inline constexpr int kChannels = 4;

enum class Output : std::uint8_t {
    // Six bits a sample, as a speaker driven by pulse widths gives.
    Speaker,
    Full,
};

enum class LoadResult : std::uint8_t { Loaded, NotAModule, OutOfMemory };

struct RenderSettings {
    int rateHz = 14000;
    Output output = Output::Full;
    bool forever = true;
};

class Renderer final : public audio::MusicSource {
  public:
    Renderer() = default;
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Only the MOD family is loaded (platform/mod/signature.h). libxmp keeps
    // what it needs of the bytes.
    LoadResult Load(const std::uint8_t* bytes, std::size_t size, const RenderSettings& settings);

    int RateHz() const override { return settings_.rateHz; }
    void Render(std::int16_t* out, int frames) override;

    // 0..255, from any thread; the renderer takes it up at its next frame.
    void SetVolume(int channel, std::uint8_t volume);
    // A module played once has come to its end.
    bool Ended() const { return ended_.load(std::memory_order_relaxed); }

  private:
    void NextFrame();
    std::int16_t NextRenderedSample();
    std::int16_t NextSample();

    void* context_ = nullptr;  // xmp_context
    bool started_ = false;
    RenderSettings settings_;
    int renderHz_ = kLowestRenderHz;
    int moduleChannels_ = 0;
    // The frame libxmp rendered last, in its own buffer, which lasts until
    // the next frame: nothing is allocated while the music plays.
    const std::int16_t* frame_ = nullptr;
    std::size_t frameSize_ = 0;
    std::size_t frameAt_ = 0;
    std::atomic<std::uint8_t> volumes_[kChannels] = {255, 255, 255, 255};
    int applied_[kChannels] = {-1, -1, -1, -1};
    std::atomic<bool> ended_ = false;
    // Reduction from renderHz_ to a slower asked rate: a box average over
    // the rendered samples that fall into each output sample.
    int reduceAccumulator_ = 0;
};

}  // namespace pc::mod
