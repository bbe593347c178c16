#pragma once
// The DOS-sized heap arena and the random number source.
#include <cstdint>

// A block of n bytes (rounded up to 8) inside the emulated conventional
// memory, first fit; running out is fatal (203). A block of 0 bytes is null.
std::uint8_t* AllocBlock(std::uint32_t bytes);
// Gives back a block with the size it was taken with; neighbouring free space
// joins it. Null does nothing; anything else that was not allocated is fatal (204).
void FreeBlock(std::uint8_t* block, std::uint32_t bytes);
std::uint32_t FreeMemoryTotal();
std::uint32_t LargestFreeBlock();

// A random integer from 0 to n - 1 (0 when n is 0).
std::uint32_t RandomBelow(std::uint32_t n);

namespace pc {
void ResetHeap();
// The arena's size: what FreeMemoryTotal gives with nothing allocated.
std::uint32_t HeapBytes();
void SeedRandom(std::uint32_t seed);
}  // namespace pc
