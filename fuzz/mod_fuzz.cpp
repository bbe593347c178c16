// The MOD kit's loader and renderer over any bytes. The first byte picks the
// rate, the device's output and playing once or forever; the rest is the
// file. Whatever loads plays a few seconds and must then fall silent at
// volume 0 on every channel, and the speaker's samples stay coarse.
#include <cstdint>
#include <cstdlib>

#include "platform/mod/renderer.h"
#include "platform/mod/signature.h"

namespace {

constexpr int kRatesHz[] = {1001, 8000, 14000, 29999};
constexpr int kPlayedSamples = 30'000;
// One frame of libxmp at its slowest tempo and the fastest rate, and the
// samples averaged into one below 8000 Hz: past that the new volume holds.
constexpr int kSettleSamples = 2 * 29999 * 5 / 2 / 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    pc::mod::RenderSettings settings;
    settings.rateHz = kRatesHz[data[0] & 3];
    settings.output = (data[0] & 4) != 0 ? pc::mod::Output::Speaker : pc::mod::Output::Full;
    settings.forever = (data[0] & 8) != 0;
    const std::uint8_t* bytes = data + 1;
    const std::size_t length = size - 1;

    pc::mod::Renderer renderer;
    const pc::mod::LoadResult loaded = renderer.Load(bytes, length, settings);
    if (loaded != pc::mod::LoadResult::Loaded) return 0;
    if (pc::mod::ModFamilyOf(bytes, length) == pc::mod::ModFamily::None) std::abort();

    static std::int16_t samples[kPlayedSamples];
    renderer.Render(samples, kPlayedSamples / 2);
    for (int c = 0; c < pc::mod::kChannels; ++c) renderer.SetVolume(c, 0);
    renderer.Render(samples + kPlayedSamples / 2, kPlayedSamples / 2);
    for (int i = 0; i < kPlayedSamples; ++i) {
        if (settings.output == pc::mod::Output::Speaker && samples[i] % 1024 != 0) std::abort();
        if (i >= kPlayedSamples / 2 + kSettleSamples && samples[i] != 0) std::abort();
    }
    return 0;
}
