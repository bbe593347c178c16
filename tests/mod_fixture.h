#pragma once
// 4-channel ProTracker modules ("M.K.") written by code for the MOD tests.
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
};

struct ModRecipe {
    // The one sample: a square wave looping over its whole length.
    int waveBytes = 32;
    int waveLevel = 100;  // signed 8-bit peak
    int sampleVolume = 64;
    int patterns = 1;
    std::vector<ModNote> notes;  // of every pattern alike
};

// A C-2 on all four channels at row 0, speed 1: each pattern lasts 64
// ticks of 20 ms, 1.28 s.
inline ModRecipe SteadyTone(int patterns = 1) {
    ModRecipe recipe;
    recipe.patterns = patterns;
    for (int c = 0; c < 4; ++c) recipe.notes.push_back({.channel = c, .period = 428, .sample = 1});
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
    std::string out(20 + 31 * 30 + 2 + 128 + 4, '\0');
    out.replace(0, 8, "fixture ");
    const std::size_t sample = 20;
    PutBig16(out, sample + 22, recipe.waveBytes / 2);
    out[sample + 25] = static_cast<char>(recipe.sampleVolume);
    PutBig16(out, sample + 26, 0);
    PutBig16(out, sample + 28, recipe.waveBytes / 2);
    const std::size_t song = 20 + 31 * 30;
    out[song] = static_cast<char>(recipe.patterns);
    out[song + 1] = 0;
    for (int p = 0; p < recipe.patterns; ++p) out[song + 2 + p] = static_cast<char>(p);
    out.replace(song + 130, 4, "M.K.");
    for (int p = 0; p < recipe.patterns; ++p) {
        std::string pattern(64 * 4 * 4, '\0');
        for (const ModNote& n : recipe.notes) {
            const std::size_t at = static_cast<std::size_t>((n.row * 4 + n.channel) * 4);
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

}  // namespace fixture
