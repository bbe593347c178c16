/*
 * Checks how BuildFileList fills a block with the names that match a mask. BuildIntoFreshBlock
 * does each build inside a Session run: it allocates a block, fills it with a marker byte, builds
 * the list and copies the names out before the block is freed. The tests then compare the order,
 * the filtering, the upper limit and whether an empty result wrote anything.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_list.h"
#include "platform/dosdir.h"
#include "platform/heap.h"
#include "tests/harness/session.h"

namespace {

using harness::Session;

struct Built {
    std::int16_t count = 0;
    std::vector<std::string> names;
    bool untouched = false;  // every byte of the block as it was
};

Built BuildIntoFreshBlock(Session& s, const std::string& mask) {
    Built built;
    s.Run(1000, [&] {
        std::uint8_t* list = AllocBlock(kFileListBytes);
        // Any other value found afterwards shows that the build wrote to the block.
        for (std::uint32_t i = 0; i < kFileListBytes; ++i) list[i] = 0xA5;
        BuildFileList(mask, list, built.count);
        // Entries in the list are numbered from 1.
        for (int k = 1; k <= built.count; ++k) built.names.push_back(FileListName(list, k));
        built.untouched = true;
        for (std::uint32_t i = 0; i < kFileListBytes; ++i)
            built.untouched = built.untouched && list[i] == 0xA5;
        FreeBlock(list, kFileListBytes);
    });
    return built;
}

TEST(FileList, PlainMatchingFilesInSearchOrder) {
    Session s;
    for (const char* name :
         {"ABCDEFGH.ANS", "A.ANS", "README", "b.ans", ".hidden.ans", "notes.txt"})
        s.WriteFile(name, "x");
    std::filesystem::create_directory(s.Dir() / "DIR.ANS");
    BuildIntoFreshBlock(s, "*.ans");
    std::vector<std::string> searched;
    s.Run(1000, [&] {
        SearchRec rec;
        for (bool found = FindFirstFile("*.ans", 0, rec); found; found = FindNextFile(rec))
            searched.push_back(rec.name);
    });
    Built built = BuildIntoFreshBlock(s, "*.ans");
    EXPECT_EQ(built.names, searched) << "the list keeps the order the search gives";
    EXPECT_EQ(built.count, 3);
    // Sorted only after the order has been checked, since the host's directory order is not fixed.
    // The host's b.ans is listed as B.ANS, while the dot file and the directory are left out.
    std::sort(built.names.begin(), built.names.end());
    EXPECT_EQ(built.names, (std::vector<std::string>{"A.ANS", "ABCDEFGH.ANS", "B.ANS"}));

    EXPECT_EQ(BuildIntoFreshBlock(s, "readme").names, std::vector<std::string>{"README"});
}

TEST(FileList, NothingMatchingLeavesTheBlockUntouched) {
    // In turn: no matching file, no such folder, no such drive.
    for (const char* mask : {"*.mod", "nodir\\*.ans", "Q:\\*.ans"}) {
        Session s;
        s.WriteFile("ONE.ANS", "x");
        const Built built = BuildIntoFreshBlock(s, mask);
        EXPECT_EQ(built.count, 0) << mask;
        EXPECT_TRUE(built.untouched) << mask;
    }
}

TEST(FileList, StopsAtTwoThousandNames) {
    Session s;
    // F0.ANS to F2004.ANS, five more than the list takes.
    for (int i = 0; i < 2005; ++i) s.WriteFile('F' + std::to_string(i) + ".ANS", "");
    const Built built = BuildIntoFreshBlock(s, "*.ANS");
    EXPECT_EQ(built.count, 2000);
    EXPECT_EQ(built.names.size(), 2000u);
}

}  // namespace
