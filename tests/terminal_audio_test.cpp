#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "platform/audio/mixer.h"

namespace {

// The samples SDL's disk driver wrote while the mixer played until at least
// `samples` were rendered, and for as long as `during`, asked again and
// again while it plays, wants more. The file starts with the silence the
// device took while it was paused, before Start, as long as the machine was
// slow to get there; the mixer's sample 0 is the first one after it.
std::vector<std::int16_t> PlayToDisk(std::uint64_t samples,
                                     const std::function<void(pc::audio::Mixer&)>& schedule,
                                     int& rateHz,
                                     const std::function<bool(pc::audio::Mixer&)>& during = {}) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("ansiview-audio-" + std::to_string(::getpid()) + ".raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "0", 1);
    {
        pc::audio::Mixer mixer;
        EXPECT_TRUE(mixer.HasDevice());
        rateHz = mixer.RateHz();
        schedule(mixer);
        mixer.Start(0);
        for (int i = 0; i < 20'000; ++i) {
            const bool more = during && during(mixer);
            if (!more && mixer.SamplesRendered() >= samples) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    ::unsetenv("SDL_DISKAUDIODELAY");
    std::ifstream in(file, std::ios::binary);
    std::vector<std::int16_t> out(static_cast<std::size_t>(std::filesystem::file_size(file)) / 2);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * 2));
    std::filesystem::remove(file);
    return out;
}

TEST(TerminalAudio, SpeakerToneStartsAndStopsAtItsSampleAtItsFrequency) {
    int rate = 0;
    const std::uint64_t start = 4800, length = 24'000;
    const std::vector<std::int16_t> played = PlayToDisk(
        start + length + 4800,
        [&](pc::audio::Mixer& mixer) {
            // One sample of tone marks sample 0 in the file.
            mixer.SpeakerToneAtSample(440, 0);
            mixer.SpeakerToneAtSample(0, 1);
            mixer.SpeakerToneAtSample(440, start);
            mixer.SpeakerToneAtSample(0, start + length);
        },
        rate);
    const auto mark = std::find_if(played.begin(), played.end(), [](auto s) { return s != 0; });
    ASSERT_NE(mark, played.end());
    EXPECT_GT(*mark, 0) << "a tone starts on a rising edge";
    const std::vector<std::int16_t> samples(mark, played.end());
    ASSERT_GE(samples.size(), start + length + 1000);
    std::size_t first = samples.size(), last = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i] == 0) continue;
        first = std::min(first, i);
        last = i;
    }
    EXPECT_EQ(first, start);
    EXPECT_EQ(last, start + length - 1);
    // A square wave: count its rising edges over the tone.
    int rising = 0;
    for (std::size_t i = first + 1; i <= last; ++i) rising += samples[i - 1] < 0 && samples[i] > 0;
    const double hz = (rising + 1) * static_cast<double>(rate) / static_cast<double>(length);
    EXPECT_NEAR(hz, 440.0, 2.0);
    // Half of each period high, half low.
    int high = 0;
    for (std::size_t i = first; i <= last; ++i) high += samples[i] > 0;
    EXPECT_NEAR(static_cast<double>(high) / static_cast<double>(length), 0.5, 0.01);
}

TEST(TerminalAudio, ToneChangesInTheCallersTimeLandWhereTheClockSays) {
    int rate = 0;
    const std::vector<std::int16_t> samples = PlayToDisk(
        96'000,
        [&](pc::audio::Mixer& mixer) {
            mixer.SpeakerTone(1000, 100'000);  // 0.1 s after Start(0)
            mixer.SpeakerTone(0, 350'000);
        },
        rate);
    std::size_t first = samples.size(), last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] == 0) continue;
        first = std::min(first, i);
        last = i;
    }
    ASSERT_LT(first, samples.size());
    const auto perUs = static_cast<double>(rate) / 1e6;
    EXPECT_EQ(last - first + 1, static_cast<std::size_t>(250'000 * perUs))
        << "the tone lasts 250 ms exactly";
}

// A 500 Hz square wave at 11025 Hz, as a MOD module would hand it over.
class SquareMusic final : public pc::audio::MusicSource {
  public:
    int RateHz() const override { return 11025; }
    void Render(std::int16_t* out, int frames) override {
        for (int i = 0; i < frames; ++i, ++at_)
            out[i] = (at_ * 1000 / 11025) % 2 == 0 ? 8000 : -8000;
    }

  private:
    long at_ = 0;
};

TEST(TerminalAudio, MusicComesAtTheDeviceRateAndStopsWithTheNextBuffer) {
    SquareMusic music;
    int rate = 0;
    std::uint64_t stoppedAt = 0;
    const std::vector<std::int16_t> played = PlayToDisk(
        0, [&](pc::audio::Mixer& mixer) { mixer.SetMusic(&music); }, rate,
        [&](pc::audio::Mixer& mixer) {
            const std::uint64_t rendered = mixer.SamplesRendered();
            if (stoppedAt == 0 && rendered >= 48'000) stoppedAt = mixer.SetMusic(nullptr);
            return stoppedAt == 0 || rendered < stoppedAt + 8192;
        });
    ASSERT_GT(stoppedAt, 0u);
    // The device may have written silence while it was paused, before Start:
    // the music's first sample, never 0, is the mixer's sample 0.
    const auto first = std::find_if(played.begin(), played.end(), [](auto v) { return v != 0; });
    ASSERT_NE(first, played.end());
    const std::vector<std::int16_t> samples(first, played.end());
    ASSERT_GT(samples.size(), stoppedAt + 4096);
    int rising = 0;
    for (std::size_t i = 1; i < 24'000; ++i) rising += samples[i - 1] < 0 && samples[i] >= 0;
    EXPECT_NEAR(rising * static_cast<double>(rate) / 24'000, 500.0, 5.0);
    std::size_t last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0) last = i;
    EXPECT_LT(last, stoppedAt) << "nothing of the music after the buffer that was playing";
    EXPECT_GT(last + 64, stoppedAt);
}

}  // namespace
