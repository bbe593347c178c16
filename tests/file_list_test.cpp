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

std::string gMask;
std::vector<std::string> gNames;
std::int16_t gCount;
bool gUntouched;

void BuildIntoFreshBlock() {
    std::uint8_t* list = AllocBlock(kFileListBytes);
    for (std::uint32_t i = 0; i < kFileListBytes; ++i) list[i] = 0xA5;
    BuildFileList(gMask, list, gCount);
    gNames.clear();
    for (int k = 1; k <= gCount; ++k) gNames.push_back(FileListName(list, k));
    gUntouched = true;
    for (std::uint32_t i = 0; i < kFileListBytes; ++i) gUntouched = gUntouched && list[i] == 0xA5;
    FreeBlock(list, kFileListBytes);
}

TEST(FileList, PlainMatchingFilesInSearchOrder) {
    Session s;
    for (const char* name :
         {"ABCDEFGH.ANS", "A.ANS", "README", "b.ans", ".hidden.ans", "notes.txt"})
        s.WriteFile(name, "x");
    std::filesystem::create_directory(s.Dir() / "DIR.ANS");
    gMask = "*.ans";
    s.Run(1000, BuildIntoFreshBlock);
    s.Run(1000, [] {
        SearchRec rec;
        gNames.clear();
        for (bool found = FindFirstFile("*.ans", 0, rec); found; found = FindNextFile(rec))
            gNames.push_back(rec.name);
    });
    const std::vector<std::string> searched = gNames;
    s.Run(1000, BuildIntoFreshBlock);
    EXPECT_EQ(gNames, searched) << "the list keeps the order the search gives";
    EXPECT_EQ(gCount, 3);
    std::sort(gNames.begin(), gNames.end());
    EXPECT_EQ(gNames, (std::vector<std::string>{"A.ANS", "ABCDEFGH.ANS", "B.ANS"}));

    gMask = "readme";
    s.Run(1000, BuildIntoFreshBlock);
    EXPECT_EQ(gNames, std::vector<std::string>{"README"});
}

TEST(FileList, NothingMatchingLeavesTheBlockUntouched) {
    for (const char* mask : {"*.mod", "nodir\\*.ans", "Q:\\*.ans"}) {
        Session s;
        s.WriteFile("ONE.ANS", "x");
        gMask = mask;
        s.Run(1000, BuildIntoFreshBlock);
        EXPECT_EQ(gCount, 0) << mask;
        EXPECT_TRUE(gUntouched) << mask;
    }
}

TEST(FileList, StopsAtTwoThousandNames) {
    Session s;
    for (int i = 0; i < 2005; ++i) s.WriteFile('F' + std::to_string(i) + ".ANS", "");
    gMask = "*.ANS";
    s.Run(1000, BuildIntoFreshBlock);
    EXPECT_EQ(gCount, 2000);
    EXPECT_EQ(gNames.size(), 2000u);
}

}  // namespace
