/*
 * Names are followed in both directions between the host's file system and the DOS form of eight
 * characters plus three. Listing a folder hands out plain names or numbered aliases, and opening,
 * creating and changing folders must lead from those names back to the same host entries. The
 * tests lay out host files, do the lookups inside Session::Run, and compare contents, paths or DOS
 * error numbers. Aliases hold for a whole run, so the order of creating files and listing them
 * matters where a test does both.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/bytefile.h"
#include "platform/dos_names.h"
#include "platform/dosdir.h"
#include "platform/failure.h"
#include "platform/textfile.h"
#include "tests/harness/session.h"

namespace {

namespace fs = std::filesystem;
using harness::Session;

// Runs the body on the machine booted for the session; returns the exit code.
// DOS name -> host name for every entry of the folder (attributes included).
std::map<std::string, std::string> Names(const std::string& hostDir) {
    std::vector<pc::DosEntry> entries;
    EXPECT_TRUE(pc::ListDosFolder(hostDir, false, entries));
    std::map<std::string, std::string> names;
    // Two entries given the same DOS name would collapse into one here, so a wrong alias shows up
    // as a lost entry in the maps compared below.
    for (const auto& e : entries) names[e.dosName] = e.hostName;
    return names;
}

// Returns at most 255 characters, enough for the short texts used here to tell files apart. A name
// that can't be opened ends the whole program, since OpenTextFile fails fatally.
std::string ReadAll(std::string_view dosName) {
    TextFile f;
    OpenTextFile(f, dosName);
    std::string text = ReadTextChars(f, 255);
    CloseTextFile(f);
    return text;
}

TEST(DosNames, HostNamesGetPlainNamesOrAliases) {
    Session s;
    const char* hostNames[] = {
        "art.ans",      "README",    "My Art.ans",      "long filename.ansi", "a.b.c",
        "Foo.ans",      "foo.ans",   "caf\xc3\xa9.ans", ".profile",           "x+y.ans",
        "LONGFI~1.ANS", "trailing.", "ABCDEFGH.ANS",    "ABCDEFGHI.ANS",      "{ok}.$$$"};
    for (const char* name : hostNames) s.WriteFile(name, name);
    s.Run(1000, [&] {
        // An alias drops blanks and extra dots, turns other unfit characters into an underscore,
        // and keeps six letters before its number. "long filename.ansi" becomes LONGFI with
        // extension ANS, and takes ~2 because a host file already owns LONGFI~1.ANS. The two bytes
        // of the accented letter give one underscore. Foo.ans sorts before foo.ans and so gets the
        // plain name.
        const std::map<std::string, std::string> expected = {{"ART.ANS", "art.ans"},
                                                             {"README", "README"},
                                                             {"MYART~1.ANS", "My Art.ans"},
                                                             {"LONGFI~2.ANS", "long filename.ansi"},
                                                             {"AB~1.C", "a.b.c"},
                                                             {"FOO.ANS", "Foo.ans"},
                                                             {"FOO~1.ANS", "foo.ans"},
                                                             {"CAF_~1.ANS", "caf\xc3\xa9.ans"},
                                                             {"PROFIL~1", ".profile"},
                                                             {"X_Y~1.ANS", "x+y.ans"},
                                                             {"LONGFI~1.ANS", "LONGFI~1.ANS"},
                                                             {"TRAILI~1", "trailing."},
                                                             {"ABCDEFGH.ANS", "ABCDEFGH.ANS"},
                                                             {"ABCDEF~1.ANS", "ABCDEFGHI.ANS"},
                                                             {"{OK}.$$$", "{ok}.$$$"}};
        EXPECT_EQ(Names(s.Dir().string()), expected);
    });
}

TEST(DosNames, AliasNumbersGrowAndTheBaseShrinks) {
    Session s;
    // Numbers from 100 to 110 sort the same as text and as numbers, so the file numbered 100 + i
    // must receive alias i + 1.
    for (int i = 0; i < 11; ++i) s.WriteFile("longname " + std::to_string(100 + i) + ".ans", "x");
    s.Run(1000, [&] {
        const auto names = Names(s.Dir().string());
        ASSERT_EQ(names.size(), 11u);
        EXPECT_EQ(names.at("LONGNA~1.ANS"), "longname 100.ans");
        EXPECT_EQ(names.at("LONGNA~9.ANS"), "longname 108.ans");
        // The tenth alias needs two digits, so the base gives up a letter to stay within eight
        // characters: LONGNA~9 is followed by LONGN~10.
        EXPECT_EQ(names.at("LONGN~10.ANS"), "longname 109.ans");
        EXPECT_EQ(names.at("LONGN~11.ANS"), "longname 110.ans");
    });
}

TEST(DosNames, AliasesStayWithTheirEntryForTheWholeRun) {
    Session s;
    s.WriteFile("my song.ans", "song");
    s.WriteFile("foo.ans", "lower");
    s.Run(1000, [&] {
        const std::string dir = s.Dir().string();
        // This first listing hands out the names. Without it the changes below would come before
        // any alias existed, and there would be nothing to keep.
        EXPECT_EQ(Names(dir).at("MYSONG~1.ANS"), "my song.ans");
        // Newcomers that sort first, or that would have taken the name, get new ones.
        fs::remove(s.Dir() / "my song.ans");
        s.WriteFile("my sofa.ans", "sofa");
        s.WriteFile("FOO.ANS", "upper");
        // The entry comes back under its old host name and must get its old alias again, although
        // it was gone in between.
        s.WriteFile("my song.ans", "song again");
        const auto names = Names(dir);
        EXPECT_EQ(names.at("MYSONG~1.ANS"), "my song.ans");
        EXPECT_EQ(names.at("MYSOFA~1.ANS"), "my sofa.ans");
        // In a fresh listing the capital FOO.ANS would sort first and take the plain name. Here
        // foo.ans received it before the other file existed, so the newcomer has to use an alias.
        EXPECT_EQ(names.at("FOO.ANS"), "foo.ans");
        EXPECT_EQ(names.at("FOO~1.ANS"), "FOO.ANS");
        EXPECT_EQ(ReadAll("foo.ans"), "lower")
            << "a DOS name answers before a host name of other case";
        EXPECT_EQ(ReadAll("FOO~1.ANS"), "upper");
    });
}

TEST(DosNames, DosNamesResolveToTheHostEntryTheyCameFrom) {
    Session s;
    fs::create_directories(s.Dir() / "Art Work" / "old");
    s.WriteFile("Art Work/old/Dark Night.ans", "night");
    s.WriteFile("Art Work/top.ans", "top");
    s.WriteFile("Foo.ans", "capital");
    s.WriteFile("foo.ans", "small");
    // With D: on the session folder, a leading backslash means that folder and not the host's
    // root, which the cases starting with a backslash depend on.
    s.Options().drives['D'] = s.Dir().string();
    s.Run(1000, [&] {
        // Aliases, long host names, either slash and any case may be mixed in one path, and dots
        // are followed step by step. The sixth case enters Art Work, stays there, enters old,
        // climbs twice back to the session folder and finds FOO.ANS, which is the name of Foo.ans,
        // so it reads "capital".
        const std::pair<const char*, const char*> cases[] = {
            {"ARTWOR~1\\OLD\\DARKNI~1.ANS", "night"},
            {"artwor~1\\old\\darkni~1.ans", "night"},
            {"D:\\ARTWOR~1\\TOP.ANS", "top"},
            {"d:artwor~1\\top.ans", "top"},
            {"\\Art Work\\old\\..\\TOP.ANS", "top"},
            {"ARTWOR~1\\.\\OLD\\..\\..\\FOO.ANS", "capital"},
            {"FOO~1.ANS", "small"},
            {"art work/old/dark night.ans", "night"},
            {"./Art Work/top.ans", "top"},
        };
        for (const auto& [name, text] : cases) EXPECT_EQ(ReadAll(name), text) << name;
    });
}

TEST(DosNames, NativePathsAndTheHomeFolder) {
    Session s;
    fs::create_directories(s.Dir() / "art");
    s.WriteFile("art/piece.ans", "piece");
    const char* oldHome = std::getenv("HOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    ::setenv("HOME", s.Dir().c_str(), 1);
    s.Run(1000, [&] {
        EXPECT_EQ(ReadAll((s.Dir() / "art" / "piece.ans").string()), "piece");
        EXPECT_EQ(ReadAll("~/art/piece.ans"), "piece");
        EXPECT_EQ(ReadAll("~/ART/PIECE.ANS"), "piece") << "host names are matched without case too";
        EXPECT_EQ(ChangeDir("~"), 0);
        EXPECT_EQ(pc::HostCurrentDir(), s.Dir().string());
        EXPECT_EQ(ChangeDir("/"), 0);
        EXPECT_EQ(GetCurrentDir(), "C:\\");
        // A native path follows the host's rule at the root, while the DOS form C:\\.. gives error
        // 3 in MissingEntriesGiveTheirDosErrors.
        EXPECT_EQ(ChangeDir("/.."), 0) << "the host root is its own parent";
    });
    ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(DosNames, CurrentDirIsShownInDosFormWithAliases) {
    Session s;
    fs::create_directories(s.Dir() / "My Art" / "sub");
    // The start folder lies below the folder of D:, so it is shown relative to that drive: "My
    // Art" becomes MYART~1 and the host path above it disappears.
    s.Options().startDir = (s.Dir() / "My Art" / "sub").string();
    s.Options().drives['D'] = s.Dir().string();
    s.Run(1000, [&] {
        EXPECT_EQ(GetCurrentDir(), "D:\\MYART~1\\SUB");
        EXPECT_EQ(ChangeDir(GetCurrentDir()), 0) << "the DOS form leads back";
        // The backslash leads to the root of the current drive, the session folder, and not to the
        // root of the host.
        EXPECT_EQ(ChangeDir("\\"), 0);
        EXPECT_EQ(GetCurrentDir(), "D:\\");
    });
}

TEST(DosNames, CreatedFilesKeepTheNameAsWrittenOrReuseTheEntry) {
    Session s;
    s.WriteFile("shot.cap", "old contents");
    fs::create_directories(s.Dir() / "sub");
    s.Run(1000, [&] {
        ByteFile f;
        CreateByteFile(f, "file0.cap");
        CloseByteFile(f);
        // The existing shot.cap is emptied under its own spelling, so its 12 old bytes are gone
        // and no second file appears.
        CreateByteFile(f, "SHOT.CAP");
        CloseByteFile(f);
        // The folder part is looked up without regard to case and finds sub, but the new file has
        // no entry yet and keeps its mixed case.
        CreateByteFile(f, "SUB\\New.Cap");
        CloseByteFile(f);
    });
    EXPECT_TRUE(fs::exists(s.Dir() / "file0.cap"));
    EXPECT_TRUE(fs::exists(s.Dir() / "sub" / "New.Cap"));
    EXPECT_FALSE(fs::exists(s.Dir() / "SHOT.CAP")) << "the existing entry answers to the name";
    EXPECT_EQ(fs::file_size(s.Dir() / "shot.cap"), 0u);
}

TEST(DosNames, MissingEntriesGiveTheirDosErrors) {
    Session s;
    fs::create_directories(s.Dir() / "sub");
    s.WriteFile("file.ans", "x");
    s.Run(1000, [&] {
        // Error 2 means that just the last part is missing, and 3 that a folder on the way is
        // missing or is a file. A drive without a mapping gives 15. An existing folder resolves
        // with 0, as refusing folders is left to the file openers.
        const std::pair<const char*, int> cases[] = {
            {"NONE.ANS", 2}, {"NODIR\\X.ANS", 3}, {"FILE.ANS\\X.ANS", 3}, {"Q:\\X.ANS", 15},
            {"C:\\..", 3},   {"SUB", 0},          {"sub/none", 2},        {"/no/such/dir/x", 3},
        };
        for (const auto& [path, error] : cases) {
            std::string host;
            EXPECT_EQ(pc::ResolveExisting(path, host), error) << path;
        }
    });
}

TEST(DosNames, FileOpenersRejectFoldersAndEmptyNames) {
    // The unknown drive gives 3 when a file is opened, although ResolveExisting reports 15 for
    // such a drive.
    const std::pair<const char*, int> cases[] = {{"", 2}, {"SUB", 5}, {"Q:X", 3}};
    // clang 14 cannot capture a structured binding: the case is captured whole.
    for (const auto& c : cases) {
        Session s;
        fs::create_directories(s.Dir() / "sub");
        EXPECT_EQ(s.Run(1000,
                        [&] {
                            TextFile f;
                            OpenTextFile(f, c.first);
                        }),
                  c.second)
            << '"' << c.first << '"';
    }
}

}  // namespace
