/*
 * A first-fit allocator over the emulated memory, and a seeded random number generator. The
 * bookkeeping stays outside the arena, in two maps keyed by linear address: AllocBlock moves space
 * from free to used, and FreeBlock moves it back and joins it with its neighbours. ResetHeap has
 * to run first, since until then there is no free piece to allocate from. Both running out and a
 * bad free end the program through IoFailure.
 */
#include "platform/heap.h"

#include <cstdint>
#include <iterator>
#include <map>
#include <string>

#include "platform/dos_errors.h"
#include "platform/failure.h"
#include "platform/memory.h"

namespace pc {
namespace {

// The heap runs from 3000:0000, above the run-time library (0F00) and the
// program's code and data (1000), to the top of conventional memory at A000:0000.
constexpr std::uint32_t kHeapOrg = 0x30000;
constexpr std::uint32_t kHeapEnd = 0xA0000;
// The arena starts on a multiple of 8 and sizes are rounded to it, so block addresses stay
// multiples of 8 as well.
constexpr std::uint32_t kGranule = 8;

struct Heap {
    std::map<std::uint32_t, std::uint32_t> free;  // linear address -> bytes, never adjacent
    std::map<std::uint32_t, std::uint32_t> used;  // linear address -> bytes as rounded
};
Heap gHeap;
std::uint32_t gSeed = 0;

std::uint32_t Rounded(std::uint32_t bytes) {
    // 13 bytes become (13 + 7) / 8 * 8 = 16.
    return static_cast<std::uint32_t>((std::uint64_t{bytes} + kGranule - 1) / kGranule * kGranule);
}

}  // namespace

void ResetHeap() {
    gHeap = Heap{};
    gHeap.free[kHeapOrg] = kHeapEnd - kHeapOrg;
}
void SeedRandom(std::uint32_t seed) { gSeed = seed; }

// 0xA0000 - 0x30000 is 0x70000, or 458752 bytes.
std::uint32_t HeapBytes() { return kHeapEnd - kHeapOrg; }

}  // namespace pc

std::uint8_t* AllocBlock(std::uint32_t bytes) {
    if (bytes == 0) return nullptr;
    const std::uint64_t need = pc::Rounded(bytes);
    auto& free = pc::gHeap.free;
    // The map is in address order, so the lowest piece that is large enough wins.
    for (auto it = free.begin(); it != free.end(); ++it) {
        if (it->second < need) continue;
        const std::uint32_t at = it->first;
        const std::uint32_t left = it->second - static_cast<std::uint32_t>(need);
        free.erase(it);
        // A request for 20 bytes from a 64-byte piece at 0x30000 takes 24 and leaves 40 at
        // 0x30018. An exact fit leaves no entry, so no empty pieces gather in the map.
        if (left != 0) free[at + static_cast<std::uint32_t>(need)] = left;
        pc::gHeap.used[at] = static_cast<std::uint32_t>(need);
        return pc::Memory() + at;
    }
    IoFailure(doserror::HeapOverflow, "allocating " + std::to_string(bytes) + " bytes with " +
                                          std::to_string(LargestFreeBlock()) +
                                          " free in one piece");
}

void FreeBlock(std::uint8_t* block, std::uint32_t bytes) {
    if (block == nullptr || bytes == 0) return;
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    const auto base = reinterpret_cast<std::uintptr_t>(pc::Memory());
    // Checked before the subtraction below, so that the offset is known to fit the 32-bit key.
    const bool inside = address >= base + pc::kHeapOrg && address < base + pc::kHeapEnd;
    const auto used = inside ? pc::gHeap.used.find(static_cast<std::uint32_t>(address - base))
                             : pc::gHeap.used.end();
    // Sizes are compared after rounding, so a block taken as 13 bytes may be given back as 16. A
    // pointer into the middle of a block, or one already freed, is not found.
    if (used == pc::gHeap.used.end() || used->second != pc::Rounded(bytes))
        IoFailure(doserror::InvalidPointer, "Invalid pointer operation: freeing " +
                                                std::to_string(bytes) +
                                                " bytes that were not allocated as one block");
    auto& free = pc::gHeap.free;
    std::uint32_t start = used->first;
    std::uint32_t size = used->second;
    pc::gHeap.used.erase(used);
    const auto after = free.find(start + size);
    if (after != free.end()) {
        size += after->second;
        free.erase(after);
    }
    // Only the free piece just below start can end there, and it is the one before lower_bound.
    const auto next = free.lower_bound(start);
    if (next != free.begin()) {
        const auto before = std::prev(next);
        // With 16 bytes free at 0x30000 and at 0x30020, freeing the 16 at 0x30010 leaves one piece
        // of 48. Unjoined, they could not serve a request for 48.
        if (before->first + before->second == start) {
            start = before->first;
            size += before->second;
            free.erase(before);
        }
    }
    free[start] = size;
}

std::uint32_t FreeMemoryTotal() {
    std::uint32_t total = 0;
    for (const auto& [at, bytes] : pc::gHeap.free) total += bytes;
    return total;
}

// Can be less than FreeMemoryTotal when used blocks split the free space, and it is this figure
// that limits a single allocation.
std::uint32_t LargestFreeBlock() {
    std::uint32_t largest = 0;
    for (const auto& [at, bytes] : pc::gHeap.free) largest = bytes > largest ? bytes : largest;
    return largest;
}

std::uint32_t RandomBelow(std::uint32_t n) {
    // The run-time library's generator: seed * 134775813 + 1, scaled to n.
    pc::gSeed = pc::gSeed * 134775813u + 1u;
    // The high half of the product is always below n: a seed of 0x80000000 with n = 6 gives 3. The
    // seed moves on even when n is 0.
    return static_cast<std::uint32_t>((std::uint64_t{pc::gSeed} * n) >> 32);
}
