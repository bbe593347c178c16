/*
 * Searches by mask and attributes, and the current folder of each drive, are checked against host
 * folders made for the purpose. Search runs one search to its end and keeps the names with the DOS
 * errors at both ends, while the tests on single records step through FindFirstFile and
 * FindNextFile themselves. Lists are compared in order, so they also fix the sequence in which
 * entries are delivered. Everything that depends on the current folder runs within one
 * Session::Run, because each step starts where the one before it ended.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dosdir.h"
#include "tests/harness/session.h"

namespace {

namespace fs = std::filesystem;
using harness::Session;

// The outcome of one complete search. When nothing matched, no FindNextFile follows and both
// errors are the same.
struct Found {
    std::vector<std::string> names;
    int firstError = 0;  // LastDosError after FindFirstFile
    int endError = 0;    // after the search ran out
};

Found Search(std::string_view mask, std::uint8_t attributes) {
    Found found;
    SearchRec rec;
    bool more = FindFirstFile(mask, attributes, rec);
    // Read before the loop, since the next FindNextFile sets the error anew.
    found.firstError = LastDosError();
    while (more) {
        found.names.push_back(rec.name);
        // The record carries the search from one call to the next, so the same one has to be
        // passed on until the result is false.
        more = FindNextFile(rec);
    }
    found.endError = LastDosError();
    return found;
}

// A folder of art as the tests below see it, mapped to drive D:.
void MakeFixture(Session& s) {
    for (const char* name : {"A.ANS", "abcdefgh.ans", "readme", "b.txt", "axb.c", "aqbz.c", "ab.c",
                             ".hidden.ans", "Night Sky.ans", "sub/inner.ans"}) {
        // Needed for sub/inner.ans, whose folder must exist before the file is written. For the
        // other names the parent is the session folder itself and nothing is created.
        fs::create_directories((s.Dir() / name).parent_path());
        s.WriteFile(name, "x");
    }
    // A folder whose name fits *.ans shows whether a search leaves it out by its attribute and not
    // by its name.
    fs::create_directories(s.Dir() / "sub.ans");
    s.Options().drives['D'] = s.Dir().string();
}

TEST(DosSearch, MasksMatchTheDosWay) {
    struct Case {
        const char* mask;
        std::vector<std::string> names;
        int error;
    };
    using V = std::vector<std::string>;
    // A mask without an extension matches names without one, so * finds README alone and a* finds
    // nothing. Parts that are too long are cut, which turns ABCDEFGHIJ.ANS into ABCDEFGH.ANS. In
    // A?B*.C the third letter must be B, so AXB.C fits and AB.C does not. An empty result gives 18
    // for a mask with wildcards, 2 for a plain name and 3 for a bad folder or drive.
    const Case cases[] = {
        {"*.ans", V{"A.ANS", "ABCDEFGH.ANS", "NIGHTS~1.ANS"}, 0},
        {"*.AnS", V{"A.ANS", "ABCDEFGH.ANS", "NIGHTS~1.ANS"}, 0},
        {"*.*",
         V{"A.ANS", "AB.C", "ABCDEFGH.ANS", "AQBZ.C", "AXB.C", "B.TXT", "NIGHTS~1.ANS", "README"},
         0},
        {"*", V{"README"}, 0},
        {"*.", V{"README"}, 0},
        {"readme", V{"README"}, 0},
        {"README.*", V{"README"}, 0},
        {"A?B*.C", V{"AQBZ.C", "AXB.C"}, 0},
        {"?.*", V{"A.ANS", "B.TXT"}, 0},
        {"a*", V{}, 18},
        {"ABCDEFGHIJ.ANS", V{"ABCDEFGH.ANS"}, 0},
        {"night*.ans", V{"NIGHTS~1.ANS"}, 0},
        {"nothing.*", V{}, 18},
        {"missing.ans", V{}, 2},
        {"sub\\*.ans", V{"INNER.ANS"}, 0},
        {"D:\\SUB\\*.*", V{"INNER.ANS"}, 0},
        {"D:*.TXT", V{"B.TXT"}, 0},
        {"\\sub\\INNER.ANS", V{"INNER.ANS"}, 0},
        {"sub/../sub/*.ans", V{"INNER.ANS"}, 0},
        {"nodir\\*.*", V{}, 3},
        {"a.ans\\*.*", V{}, 3},
        {"Q:*.*", V{}, 3},
    };
    Session s;
    MakeFixture(s);
    s.Run(1000, [&] {
        for (const Case& c : cases) {
            const Found f = Search(c.mask, 0);
            EXPECT_EQ(f.names, c.names) << c.mask;
            EXPECT_EQ(f.firstError, c.error) << c.mask;
            // A search that found something must end with 18, and one that found nothing keeps the
            // error it started with.
            EXPECT_EQ(f.endError, c.names.empty() ? c.error : 18) << c.mask;
        }
    });
}

TEST(DosSearch, AttributesAddFoldersAndHiddenEntries) {
    struct Case {
        std::uint8_t attributes;
        const char* mask;
        std::vector<std::string> names;
    };
    using V = std::vector<std::string>;
    using namespace dosattr;
    // Attributes widen a search and do not filter it: plain files still appear when Directory or
    // Hidden is asked for, and ReadOnly with Archive changes nothing. Volume is the exception and
    // yields no files. A host name that starts with a dot counts as hidden, and a subfolder also
    // lists its two dot entries.
    const Case cases[] = {
        {0, "*.ans", V{"A.ANS", "ABCDEFGH.ANS", "NIGHTS~1.ANS"}},
        {ReadOnly | Archive, "*.ans", V{"A.ANS", "ABCDEFGH.ANS", "NIGHTS~1.ANS"}},
        {Directory, "*.ans", V{"A.ANS", "ABCDEFGH.ANS", "NIGHTS~1.ANS", "SUB.ANS"}},
        {Hidden, "*.ans", V{"A.ANS", "ABCDEFGH.ANS", "HIDDEN~1.ANS", "NIGHTS~1.ANS"}},
        {Hidden | Directory, "*.ans",
         V{"A.ANS", "ABCDEFGH.ANS", "HIDDEN~1.ANS", "NIGHTS~1.ANS", "SUB.ANS"}},
        {Directory, "sub*", V{"SUB"}},
        {Directory, "sub\\*.*", V{".", "..", "INNER.ANS"}},
        {Volume, "*.*", V{}},
    };
    Session s;
    MakeFixture(s);
    s.Run(1000, [&] {
        // The attribute byte is widened to int in the message because a stream would print it as a
        // character.
        for (const Case& c : cases)
            EXPECT_EQ(Search(c.mask, c.attributes).names, c.names)
                << c.mask << " " << int{c.attributes};
    });
}

TEST(DosSearch, TheRecordCarriesAttributesSizeAndLocalDate) {
    Session s;
    s.WriteFile("tune.mod", std::string(1234, 'm'));
    s.WriteFile("locked.ans", "12345");
    fs::create_directories(s.Dir() / "dir");
    ::chmod((s.Dir() / "locked.ans").c_str(), 0444);
    // The odd second is deliberate: DOS stores seconds halved, so 31 comes back as 15.
    harness::SetLocalFileTime(s.Dir() / "tune.mod", 2024, 3, 15, 13, 45, 31);
    s.Run(1000, [&] {
        SearchRec rec;
        ASSERT_TRUE(FindFirstFile("TUNE.MOD", 0, rec));
        EXPECT_EQ(rec.name, "TUNE.MOD");
        EXPECT_EQ(rec.size, 1234u);
        EXPECT_EQ(rec.attributes, dosattr::Archive);
        // The upper 16 bits hold the date and the lower 16 the time. 2024 is stored as 44, so the
        // date is 44 * 512 + 3 * 32 + 15 = 22639.
        EXPECT_EQ(rec.packedTime >> 16, (44u << 9) | (3u << 5) | 15u);
        EXPECT_EQ(rec.packedTime & 0xFFFF, (13u << 11) | (45u << 5) | 15u);
        ASSERT_TRUE(FindFirstFile("LOCKED.ANS", 0, rec));
        EXPECT_EQ(rec.attributes, dosattr::Archive | dosattr::ReadOnly);
        EXPECT_EQ(rec.size, 5u);
        ASSERT_TRUE(FindFirstFile("DIR", dosattr::Directory, rec));
        EXPECT_EQ(rec.attributes, dosattr::Directory);
        // A folder has size 0 in the record, whatever size the host gives for it.
        EXPECT_EQ(rec.size, 0u);
    });
}

TEST(DosSearch, SpecialHostEntriesAreNotPlainFiles) {
    Session s;
    s.WriteFile("real.ans", "x");
    fs::create_symlink(s.Dir() / "real.ans", s.Dir() / "link.ans");
    // The target does not exist, so this link can't count as a plain file. Like the pipe below, it
    // shows up only when System is asked for, while a link to a real file is listed as that file.
    fs::create_symlink(s.Dir() / "gone.ans", s.Dir() / "broken.ans");
    ::mkfifo((s.Dir() / "pipe.ans").c_str(), 0644);
    s.Run(1000, [&] {
        EXPECT_EQ(Search("*.ans", 0).names, (std::vector<std::string>{"LINK.ANS", "REAL.ANS"}));
        EXPECT_EQ(Search("*.ans", dosattr::System).names,
                  (std::vector<std::string>{"BROKEN.ANS", "LINK.ANS", "PIPE.ANS", "REAL.ANS"}));
    });
}

// Each entry is looked at when the search comes to it, as DOS reads the
// folder as it goes: one removed meanwhile is passed over, one grown shows
// its new size, and one that became a folder leaves a plain-file search.
TEST(DosSearch, AnEntryIsSeenAsItIsWhenTheSearchReachesIt) {
    Session s;
    for (const char* name : {"a.ans", "b.ans", "c.ans", "d.ans"}) s.WriteFile(name, "x");
    s.Run(1000, [&] {
        SearchRec rec;
        ASSERT_TRUE(FindFirstFile("*.ANS", 0, rec));
        EXPECT_EQ(rec.name, "A.ANS");
        // The search stands on A.ANS, so the changes to the other three files happen before it
        // reaches them.
        fs::remove(s.Dir() / "b.ans");
        s.WriteFile("c.ans", "grown");
        fs::remove(s.Dir() / "d.ans");
        // The name still fits the mask, but the entry is now a folder and the search asked for
        // plain files, which leaves C.ANS as the last match.
        fs::create_directory(s.Dir() / "d.ans");
        ASSERT_TRUE(FindNextFile(rec));
        EXPECT_EQ(rec.name, "C.ANS");
        EXPECT_EQ(rec.size, 5u);
        EXPECT_FALSE(FindNextFile(rec));
        EXPECT_EQ(LastDosError(), 18);
        // A search whose every match has gone fails as one that matched nothing.
        fs::remove(s.Dir() / "c.ans");
        fs::remove(s.Dir() / "a.ans");
        EXPECT_FALSE(FindFirstFile("*.ANS", 0, rec));
        EXPECT_EQ(LastDosError(), 18);
        EXPECT_FALSE(FindFirstFile("A.ANS", 0, rec));
        EXPECT_EQ(LastDosError(), 2);
    });
}

TEST(DosSearch, ChangeDirKeepsACurrentDirectoryPerDrive) {
    Session s;
    fs::create_directories(s.Dir() / "art" / "sub");
    fs::create_directories(s.Dir() / "My Music");
    fs::create_directories(s.Dir() / "edrive" / "x");
    s.WriteFile("file.ans", "x");
    s.Options().drives['D'] = s.Dir().string();
    s.Options().drives['E'] = (s.Dir() / "edrive").string();
    const std::string dir = s.Dir().string();
    // One move and the folder shown after it, also when the move fails. Steps build on each other,
    // so inserting or reordering one changes what the later ones expect.
    struct Step {
        std::string path;
        int error;
        const char* after;
    };
    // Every drive remembers its own folder: D: returns to \\ART\\SUB after the visit to E:. A bad
    // path on a known drive still switches to that drive, as E:\\missing does, while an unknown
    // drive changes nothing. A folder below two mapped drives is shown on the nearer one, so
    // ../edrive/x from D:\\ART becomes E:\\X.
    const Step steps[] = {
        {"", 0, "D:\\"},
        {"art", 0, "D:\\ART"},
        {"SUB", 0, "D:\\ART\\SUB"},
        {"..", 0, "D:\\ART"},
        {"\\", 0, "D:\\"},
        {"..", 3, "D:\\"},
        {"art\\sub\\", 0, "D:\\ART\\SUB"},
        {"e:", 0, "E:\\"},
        {"x", 0, "E:\\X"},
        {"D:", 0, "D:\\ART\\SUB"},
        {"E:\\missing", 3, "E:\\X"},
        {"Q:", 15, "E:\\X"},
        {"Q:\\foo", 15, "E:\\X"},
        {"D:\\file.ans", 3, "D:\\ART\\SUB"},
        {"D:\\MYMUSI~1", 0, "D:\\MYMUSI~1"},
        {"\\my music", 0, "D:\\MYMUSI~1"},
        {"missing", 3, "D:\\MYMUSI~1"},
        {dir + "/art", 0, "D:\\ART"},
        {"../edrive/x", 0, "E:\\X"},
        {"C:", 0, "C:\\"},
        {"D:", 0, "D:\\ART"},
    };
    s.Run(1000, [&] {
        for (const Step& step : steps) {
            EXPECT_EQ(ChangeDir(step.path), step.error) << step.path;
            EXPECT_EQ(GetCurrentDir(), step.after) << step.path;
        }
    });
}

}  // namespace
