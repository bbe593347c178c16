#pragma once
// Which files the kit takes as MOD modules: the ProTracker family only, told
// by its signature, never by whatever else a module library could load.
#include <cstddef>
#include <cstdint>

namespace pc::mod {

enum class ModFamily : std::uint8_t {
    None,
    // 31 instruments and a signature at byte 1080: M.K., M!K!, FLT4, FLT8,
    // nCHN, nnCH.
    Signed,
    // The first trackers' modules: 15 instruments and no signature.
    FifteenInstruments,
};

// None also for a module the file does not hold whole: its patterns and
// every byte of its samples.
ModFamily ModFamilyOf(const std::uint8_t* bytes, std::size_t size);

}  // namespace pc::mod
