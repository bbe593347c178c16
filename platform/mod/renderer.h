#pragma once
// One module rendered by libxmp, as the music an audio output pulls: mono,
// at the rate the program asked for, coarse for the PC speaker.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sound/music_source.h"

namespace pc::mod {

// libxmp renders nothing slower than this; slower rates are reduced from it.
inline constexpr int kLowestRenderHz = 8000;
inline constexpr int kChannels = 4;

enum class Output : std::uint8_t {
    // Six bits a sample, as a speaker driven by pulse widths gives.
    Speaker,
    Full,
};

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

    // False when libxmp does not take the bytes as a module. libxmp keeps
    // what it needs of them.
    bool Load(const std::uint8_t* bytes, std::size_t size, const RenderSettings& settings);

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
    std::vector<std::int16_t> frame_;
    std::size_t frameAt_ = 0;
    std::atomic<std::uint8_t> volumes_[kChannels] = {255, 255, 255, 255};
    int applied_[kChannels] = {-1, -1, -1, -1};
    std::atomic<bool> ended_ = false;
    // Reduction from renderHz_ to a slower asked rate: a box average over
    // the rendered samples that fall into each output sample.
    int reduceAccumulator_ = 0;
};

}  // namespace pc::mod
