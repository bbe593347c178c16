#pragma once
// The emulated PC's address space: one megabyte of real bytes, with the
// interrupt vector table at 0000:0000 and text video memory at B000 / B800.
#include <cstdint>

struct FarPtr {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;

    constexpr std::uint32_t Linear() const { return (std::uint32_t{segment} << 4) + offset; }
    friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

namespace pc {

// 1 MiB plus the 64 KiB that segment FFFF reaches beyond it.
inline constexpr std::uint32_t kMemoryBytes = 0x110000;
inline constexpr std::uint32_t kColourTextBase = 0xB8000;
inline constexpr std::uint32_t kColourTextBytes = 32768;
inline constexpr std::uint32_t kMonoTextBase = 0xB0000;
inline constexpr std::uint32_t kMonoTextBytes = 4000;

// Inline: the console reaches video memory through it at every call.
inline std::uint8_t gMemory[kMemoryBytes];
inline std::uint8_t* Memory() { return gMemory; }
inline std::uint8_t* MemoryAt(FarPtr p) { return Memory() + p.Linear(); }

}  // namespace pc

// The colour text video memory (32768 bytes) and the monochrome one (4000 bytes).
std::uint8_t* TextVideoMemory();
std::uint8_t* MonoVideoMemory();
