/*
 * Checks the program's heap: where blocks lie, how freed pieces join and are reused, and how
 * misuse ends the program. Bodies run inside a machine with a Session of its own, so no allocation
 * carries over from one run to the next, and results come back through captured locals. The exit
 * code is part of the check: 0 for a body that ran through, 203 or 204 for one the heap stopped.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/failure.h"
#include "platform/heap.h"
#include "platform/memory.h"
#include "tests/harness/session.h"

namespace {

using harness::Session;

int Inside(std::function<void()> body) {
    Session s;
    return s.Run(1000, std::move(body));
}

// The distance from the start of the machine's memory is the block's linear address, which can be
// compared with 0x30000; it holds only for pointers into that memory.
std::uint32_t Linear(const std::uint8_t* block) {
    return static_cast<std::uint32_t>(block - pc::Memory());
}

TEST(Heap, TheArenaLiesInConventionalMemoryAndCountsExactly) {
    EXPECT_EQ(Inside([&] {
                  const std::uint32_t all = pc::HeapBytes();
                  // The arena is 0x70000 bytes, 458752 in decimal.
                  EXPECT_EQ(all, 0xA0000u - 0x30000u);
                  EXPECT_EQ(FreeMemoryTotal(), all);
                  EXPECT_EQ(LargestFreeBlock(), all);
                  std::uint8_t* list = AllocBlock(26000);
                  EXPECT_EQ(Linear(list), 0x30000u);
                  // 26000 is already a multiple of 8, so this block starts right behind the first;
                  // its 13 bytes take up 16.
                  std::uint8_t* odd = AllocBlock(13);
                  EXPECT_EQ(Linear(odd), 0x30000u + 26000u);
                  EXPECT_EQ(FreeMemoryTotal(), all - 26000 - 16)
                      << "blocks are rounded up to 8 bytes";
                  EXPECT_EQ(LargestFreeBlock(), all - 26000 - 16);
                  list[25999] = 0xAA;
                  odd[12] = 0x55;
                  FreeBlock(list, 26000);
                  EXPECT_EQ(FreeMemoryTotal(), all - 16);
                  EXPECT_EQ(LargestFreeBlock(), all - 26000 - 16)
                      << "the hole before the small block is apart";
                  // Until now the 16 bytes part the 26000-byte hole from the 432736 free bytes
                  // above. Freeing them joins all three into the full 458752.
                  FreeBlock(odd, 13);
                  EXPECT_EQ(LargestFreeBlock(), all);
              }),
              0);
}

TEST(Heap, FirstFitAndCoalescingInEveryOrder) {
    // Three neighbours freed in each order always come back as one piece.
    const int orders[][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& order : orders) {
        EXPECT_EQ(Inside([&] {
                      std::uint8_t* blocks[3] = {AllocBlock(100), AllocBlock(200), AllocBlock(300)};
                      const std::uint32_t sizes[3] = {100, 200, 300};
                      // Keeps the freed pieces from joining the free space above, so the hole is
                      // exactly 104 + 200 + 304 = 608 bytes. The frees pass the sizes asked for,
                      // 100 and 300, not the rounded ones.
                      std::uint8_t* tail = AllocBlock(8);
                      for (int k = 0; k < 3; ++k) FreeBlock(blocks[order[k]], sizes[order[k]]);
                      EXPECT_EQ(FreeMemoryTotal(), pc::HeapBytes() - 8);
                      // Only a joined hole holds 608 bytes below the tail block; first fit takes
                      // it.
                      EXPECT_EQ(AllocBlock(104 + 200 + 304), blocks[0]);
                      EXPECT_EQ(AllocBlock(8), tail + 8)
                          << "the hole is used up: the next fit lies past the tail block";
                  }),
                  0)
            << order[0] << order[1] << order[2];
    }
}

TEST(Heap, TheSameRequestsGiveTheSameFiguresEveryRun) {
    std::vector<std::uint32_t> figures;
    const auto run = [&] {
        // Cleared first, so a run that ended early would return an empty list and not the figures
        // of the run before.
        figures.clear();
        Inside([&] {
            std::uint8_t* a = AllocBlock(26000);
            std::uint8_t* b = AllocBlock(1000);
            FreeBlock(a, 26000);
            // Takes 504 bytes at the start of the hole that a left. The free total is then 458752
            // - 1000 - 504 = 457248, and the largest piece is the 431752 bytes above b.
            std::uint8_t* c = AllocBlock(500);
            figures = {Linear(a), Linear(b), Linear(c), FreeMemoryTotal(), LargestFreeBlock()};
        });
        return figures;
    };
    const auto first = run();
    EXPECT_EQ(run(), first);
    EXPECT_EQ(first[2], first[0]) << "the freed hole is reused first";
}

TEST(Heap, MisuseAndExhaustion) {
    struct Case {
        const char* what;
        std::function<void()> program;
        int exitCode;
    };
    const Case cases[] = {
        {"zero and null are nothing",
         [&] {
             EXPECT_EQ(AllocBlock(0), nullptr);
             FreeBlock(nullptr, 100);
             FreeBlock(AllocBlock(16), 0);
             EXPECT_EQ(FreeMemoryTotal(), pc::HeapBytes() - 16)
                 << "a 0-byte free gives nothing back";
         },
         0},
        {"the whole arena fits once",
         [&] { FreeBlock(AllocBlock(pc::HeapBytes()), pc::HeapBytes()); }, 0},
        {"one byte more than the arena", [&] { AllocBlock(pc::HeapBytes() + 1); }, 203},
        {"full, then one byte",
         [&] {
             AllocBlock(pc::HeapBytes());
             AllocBlock(1);
         },
         203},
        {"largest piece too small although enough is free",
         [&] {
             // Leaves two holes of 229376 and 229368 bytes with the 8-byte block between them. The
             // request for their sum, 458744, fits in neither.
             std::uint8_t* a = AllocBlock(pc::HeapBytes() / 2);
             AllocBlock(8);
             FreeBlock(a, pc::HeapBytes() / 2);
             AllocBlock(FreeMemoryTotal());
         },
         203},
        {"freed twice",
         [&] {
             std::uint8_t* a = AllocBlock(64);
             FreeBlock(a, 64);
             FreeBlock(a, 64);
         },
         204},
        {"freed with another size", [&] { FreeBlock(AllocBlock(64), 128); }, 204},
        {"freed inside a block", [&] { FreeBlock(AllocBlock(64) + 8, 8); }, 204},
        {"not from the heap", [&] { FreeBlock(TextVideoMemory(), 4000); }, 204},
    };
    // A heap error ends the program, so each case gets a machine of its own.
    for (const Case& c : cases) {
        Session s;
        EXPECT_EQ(s.Run(1000, c.program), c.exitCode) << c.what;
        if (c.exitCode == 203) {
            EXPECT_NE(pc::LastFailureReport().find("Heap overflow"), std::string::npos) << c.what;
        }
    }
}

TEST(Heap, RandomBelowStaysInRangeAndFollowsTheSeed) {
    std::vector<std::uint32_t> draws;
    const auto run = [&] {
        draws.clear();
        Inside([&] {
            for (int i = 0; i < 200; ++i) draws.push_back(RandomBelow(10));
            // A limit of 0 has no number below it and must give 0. This draw comes last, at index
            // 200, and the range check below stops before it.
            draws.push_back(RandomBelow(0));
        });
        return draws;
    };
    const auto first = run();
    EXPECT_EQ(run(), first);
    for (std::size_t i = 0; i + 1 < first.size(); ++i) EXPECT_LT(first[i], 10u);
    EXPECT_EQ(first.back(), 0u);
}

}  // namespace
