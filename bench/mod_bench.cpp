// The CPU cost of MOD playback: the gallery module (or the one named on the
// command line) rendered at 29999 Hz and converted to the output's 48000 Hz,
// as a share of the music's own length.
#include <time.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sound/music_source.h"
#include "platform/mod/renderer.h"

namespace {

constexpr int kRateHz = 29999;
constexpr int kOutputHz = 48000;
// Length of music asked for in each measurement, whatever the module's own length: 120 s at 48000
// Hz is 5,760,000 samples, or exactly 5625 blocks of 1024.
constexpr int kSeconds = 120;

// Counts processor time of the whole process, all threads together, so time spent waiting for
// other programs does not enter the result.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void Measure(const std::string& bytes, pc::mod::Output output, const char* what) {
    pc::mod::Renderer renderer;
    pc::mod::RenderSettings settings;
    settings.rateHz = kRateHz;
    settings.output = output;
    settings.forever = true;
    if (renderer.Load(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                      settings) != pc::mod::LoadResult::Loaded) {
        std::printf("not a module\n");
        return;
    }
    // The converter is given the renderer's address, so the renderer is declared first and is
    // destroyed after it. Loading and setup stay outside the timed part.
    pc::audio::RateConverter converter(&renderer, kOutputHz);
    std::vector<std::int16_t> buffer(1024);
    const double start = CpuSeconds();
    for (int done = 0; done < kSeconds * kOutputHz; done += 1024) {
        // Clears the previous block so that samples do not pile up from pass to pass. The clearing
        // is timed too.
        std::fill(buffer.begin(), buffer.end(), 0);
        converter.MixInto(buffer.data(), 1024);
    }
    const double cpu = CpuSeconds() - start;
    // CPU seconds over music seconds: 0.6 s spent on 120 s prints as 0.50%.
    std::printf("%-14s %d s of music at %d Hz: %.3f s CPU, %.2f%% of real time\n", what, kSeconds,
                kRateHz, cpu, 100.0 * cpu / kSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path =
        argc > 1 ? argv[1] : std::string(ANSIVIEW_SOURCE_DIR) + "/gallery/ZRTUNE.MOD";
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::printf("%s, %zu bytes\n", path.c_str(), bytes.size());
    Measure(bytes, pc::mod::Output::Full, "Sound Blaster");
    Measure(bytes, pc::mod::Output::Speaker, "PC Speaker");
    return 0;
}
