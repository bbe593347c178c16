#pragma once
// ProTracker-family modules written by code for the MOD tests: "M.K." with
// 4 channels unless the recipe says otherwise.
#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

struct ModNote {
    int row = 0;
    int channel = 0;  // 0..3
    int period = 0;   // Amiga period; 428 is C-2
    int sample = 0;   // 1-based, 0: none
    int effect = 0;   // 0x0..0xF, with its parameter byte
    int parameter = 0;
    int pattern = -1;  // -1: every pattern
};

struct ModRecipe {
    // The one sample: a square wave looping over its whole length.
    int waveBytes = 32;
    int waveLevel = 100;  // signed 8-bit peak
    int sampleVolume = 64;
    int patterns = 1;
    std::vector<ModNote> notes;
    int channels = 4;
    // At byte 1080 of a 31-instrument module; none for a 15-instrument one.
    std::string signature = "M.K.";
    int instruments = 31;
    int restart = 0;  // the byte after the song length
};

// A C-2 on every channel at row 0, speed 1: each pattern lasts 64 ticks of
// 20 ms, 1.28 s.
inline ModRecipe SteadyTone(int patterns = 1, int channels = 4) {
    ModRecipe recipe;
    recipe.patterns = patterns;
    recipe.channels = channels;
    for (int c = 0; c < channels; ++c)
        recipe.notes.push_back({.channel = c, .period = 428, .sample = 1});
    // Speed 1 on the first channel.
    recipe.notes[0].effect = 0xF;
    recipe.notes[0].parameter = 1;
    return recipe;
}

inline void PutBig16(std::string& out, std::size_t at, int value) {
    out[at] = static_cast<char>((value >> 8) & 0xFF);
    out[at + 1] = static_cast<char>(value & 0xFF);
}

inline std::string WriteMod(const ModRecipe& recipe) {
    const std::size_t samples = static_cast<std::size_t>(recipe.instruments);
    const std::size_t song = 20 + samples * 30;
    std::string out(song + 2 + 128, '\0');
    out.replace(0, 8, "fixture ");
    const std::size_t sample = 20;
    PutBig16(out, sample + 22, recipe.waveBytes / 2);
    out[sample + 25] = static_cast<char>(recipe.sampleVolume);
    PutBig16(out, sample + 26, 0);
    PutBig16(out, sample + 28, recipe.waveBytes / 2);
    out[song] = static_cast<char>(recipe.patterns);
    out[song + 1] = static_cast<char>(recipe.restart);
    for (int p = 0; p < recipe.patterns; ++p) out[song + 2 + p] = static_cast<char>(p);
    if (recipe.instruments == 31) out += recipe.signature;
    const auto channels = static_cast<std::size_t>(recipe.channels);
    for (int p = 0; p < recipe.patterns; ++p) {
        std::string pattern(64 * channels * 4, '\0');
        for (const ModNote& n : recipe.notes) {
            if (n.pattern != -1 && n.pattern != p) continue;
            const std::size_t at = (static_cast<std::size_t>(n.row) * channels +
                                    static_cast<std::size_t>(n.channel)) * 4;
            pattern[at] = static_cast<char>((n.sample & 0xF0) | ((n.period >> 8) & 0x0F));
            pattern[at + 1] = static_cast<char>(n.period & 0xFF);
            pattern[at + 2] = static_cast<char>(((n.sample & 0x0F) << 4) | (n.effect & 0x0F));
            pattern[at + 3] = static_cast<char>(n.parameter);
        }
        out += pattern;
    }
    for (int i = 0; i < recipe.waveBytes; ++i)
        out.push_back(
            static_cast<char>(i < recipe.waveBytes / 2 ? recipe.waveLevel : -recipe.waveLevel));
    return out;
}

// The smallest Extended Module a module library loads: one empty pattern,
// no instruments; padded to 1084 bytes, with `at1080` at byte 1080.
inline std::string WriteXm(const std::string& at1080 = "") {
    const auto le = [](int value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        return out;
    };
    std::string out = "Extended Module: " + std::string(20, ' ') + '\x1a' + std::string(20, ' ');
    out += le(0x0104, 2) + le(276, 4);
    // Song length, restart, channels, patterns, instruments, flags, tempo, BPM.
    for (const int value : {1, 0, 4, 1, 0, 1, 6, 125}) out += le(value, 2);
    out += std::string(256, '\0');
    out += le(9, 4) + '\0' + le(64, 2) + le(0, 2);
    out.resize(1084, '\0');
    out.replace(1080, at1080.size(), at1080);
    return out;
}

}  // namespace fixture
