#include "platform/heap.h"

#include <cstdint>

#include "platform/failure.h"
#include "platform/memory.h"

namespace pc {
namespace {
std::uint32_t gSeed = 0;
}

void ResetHeap() {}
void SeedRandom(std::uint32_t seed) { gSeed = seed; }

}  // namespace pc

std::uint32_t RandomBelow(std::uint32_t n) {
    // The run-time library's generator: seed * 134775813 + 1, scaled to n.
    pc::gSeed = pc::gSeed * 134775813u + 1u;
    return static_cast<std::uint32_t>((std::uint64_t{pc::gSeed} * n) >> 32);
}
