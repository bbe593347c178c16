#pragma once
// The DOS-sized heap arena and the random number source.
#include <cstdint>

// A block of n bytes; running out is fatal.
std::uint8_t* AllocBlock(std::uint32_t bytes);
void FreeBlock(std::uint8_t* block, std::uint32_t bytes);
std::uint32_t FreeMemoryTotal();
std::uint32_t LargestFreeBlock();

// A random integer from 0 to n - 1 (0 when n is 0).
std::uint32_t RandomBelow(std::uint32_t n);

namespace pc {
void ResetHeap();
void SeedRandom(std::uint32_t seed);
}  // namespace pc
