// Files that are not what they seem: FIFOs, devices, links and folders
// under the names the program reads and writes, and a disk that fills up.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ansi/display.h"
#include "app/state/appstate.h"
#include "app/program.h"
#include "platform/console.h"
#include "platform/dosdir.h"
#include "platform/failure.h"
#include "platform/keys.h"
#include "tests/harness/file_size_limit.h"
#include "tests/harness/session.h"

namespace {

namespace fs = std::filesystem;
using harness::Session;

// Only for characters that a key can produce, as the result is dereferenced unchecked.
KeyEvent Char(char c) { return *pc::KeyForChar(static_cast<std::uint8_t>(c)); }

TEST(HostileFiles, AConfigurationThatIsNoRegularFileEndsAtOnceWithTheMessage) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& config);
    };
    // Opening a FIFO for reading normally waits for a writer, /dev/zero never comes to an end, and
    // a folder can be opened but not read as a file.
    const Case cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const Case& c : cases) {
        Session s;
        c.make(s.Dir() / "kq-zr495.cfg");
        // Stopping at 1 s: a run still blocked or reading would be stopped by the host.
        EXPECT_EQ(s.Run(1000), 1) << c.what;
        EXPECT_EQ(s.Host().TeletypeText(), "ERROR CODE 5\r\nKQ-ZR495.CFG not found\r\n") << c.what;
    }
}

// Shows ART.ANS as Display Ansi does, in mode 3 of the 25-line layout.
int ShowArt(Session& s, std::uint64_t stopMs) {
    // App is global and outlives a run, so it is set back to its defaults first; otherwise the
    // capture counter of an earlier case would carry over. The name is in capitals although the
    // file on disk is art.ans, as DOS names ignore case.
    return s.Run(stopMs, [] {
        App = AppState{};
        StartConsole();
        App.LineMode = 25;
        App.AnsiFile.name = "ART.ANS";
        ShowAnsiFile(0, 3);
    });
}

TEST(HostileFiles, AnAnsiFileThatBecameAFifoIsAnIoFailureAtOnce) {
    Session s;
    ASSERT_EQ(::mkfifo((s.Dir() / "art.ans").c_str(), 0644), 0);
    // The exit code is the number of the runtime error, here 5. A blocked open would end in the
    // host's stop at 1000 ms instead.
    EXPECT_EQ(ShowArt(s, 1000), 5);
    EXPECT_EQ(pc::LastFailureReport(), "Runtime error 5 (File access denied): opening ART.ANS");
}

// One snapshot taken in the end wait of a small picture.
int Snapshot(Session& s) {
    s.WriteFile("art.ans", "picture");
    s.Key(100, Char('s'));
    return ShowArt(s, 1000);
}

TEST(HostileFiles, ASnapshotStepsOverEveryNameThatIsTaken) {
    struct Case {
        const char* what;
        void (*take)(const Session& s);
    };
    // Each case occupies file0.cap in a way that a simple test for a free name can miss, so the
    // snapshot has to go to file1.cap.
    const Case cases[] = {
        {"a folder", [](const Session& s) { fs::create_directory(s.Dir() / "file0.cap"); }},
        {"a dangling link",
         [](const Session& s) {
             // A check that follows links reports this name as missing, though the link itself is
             // there.
             fs::create_symlink(s.Dir() / "gone" / "x", s.Dir() / "file0.cap");
         }},
        {"a link to a file outside",
         [](const Session& s) {
             // Writing through this link would replace the contents of a file that has another
             // name; "keep" must survive.
             s.WriteFile("outside", "keep");
             fs::create_symlink(s.Dir() / "outside", s.Dir() / "file0.cap");
         }},
        {"a file that allows no reading",
         [](const Session& s) {
             s.WriteFile("file0.cap", "theirs");
             fs::permissions(s.Dir() / "file0.cap", fs::perms::none);
         }},
        {"a name in other capitals", [](const Session& s) { s.WriteFile("FILE0.CAP", "keep"); }},
    };
    for (const Case& c : cases) {
        Session s;
        c.take(s);
        EXPECT_EQ(Snapshot(s), 0) << c.what;
        // 80 columns by 25 rows, with a character and an attribute byte for each cell, make 4000
        // bytes.
        EXPECT_EQ(fs::file_size(s.Dir() / "file1.cap"), 4000u) << c.what;
        EXPECT_FALSE(fs::exists(s.Dir() / "gone")) << c.what;
        // Number 0 was passed over and 1 was used, so the counter stands at 2, the next to try.
        EXPECT_EQ(App.CaptureCounter, 2) << c.what;
        if (fs::exists(s.Dir() / "outside")) {
            EXPECT_EQ(s.ReadFile("outside"), "keep") << c.what;
        }
    }
}

TEST(HostileFiles, AFailedSnapshotLeavesNoFileBehind) {
    Session s;
    int code = 0;
    {
        // The 7 bytes of art.ans fit under the limit but the 4000 of a snapshot do not, so its
        // write fails part of the way. The block lifts the limit before the checks.
        const harness::FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.Held());
        code = Snapshot(s);
    }
    EXPECT_EQ(code, 101);
    EXPECT_EQ(pc::LastFailureReport(), "Runtime error 101 (Disk write error): writing file0.cap");
    EXPECT_FALSE(fs::exists(s.Dir() / "file0.cap"));
}

// A chain of folders under base, made one name at a time so the path may be
// longer than the host takes in one call; returns its path.
std::string MakeDeepFolder(const fs::path& base, int levels, std::size_t nameLength) {
    std::string path = base.string();
    int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY);
    for (int i = 0; i < levels; ++i) {
        // The number runs from 10 to 99 and so always has two digits, which keeps names at exactly
        // nameLength: for 8, "dddddd10", then "dddddd11".
        const std::string name = std::string(nameLength - 2, 'd') + std::to_string(10 + i % 90);
        ::mkdirat(fd, name.c_str(), 0755);
        const int next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY);
        ::close(fd);
        fd = next;
        path += "/" + name;
    }
    ::close(fd);
    return path;
}

// Walks down from the root one name at a time, as the whole path may be too long for a single
// open. A step that fails leaves fd negative, which ends the loop and makes the open of the file
// fail, so the assertion reports it.
void WriteConfigAt(const std::string& folder, std::string_view text) {
    int fd = ::open("/", O_PATH | O_DIRECTORY);
    std::string rest = folder.substr(1);
    for (std::size_t at = 0; fd >= 0 && at < rest.size();) {
        // After the last name there is no further slash; find then gives npos and the minimum
        // turns that into the end of the string.
        const std::size_t end = std::min(rest.find('/', at), rest.size());
        const int next = ::openat(fd, rest.substr(at, end - at).c_str(), O_PATH | O_DIRECTORY);
        ::close(fd);
        fd = next;
        at = end + 1;
    }
    const int file = ::openat(fd, "kq-zr495.cfg", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(file);
    ::close(fd);
}

// Removes a folder tree of any depth, one level at a time.
void RemoveDeep(int parent, const char* name) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        // closedir also closes the descriptor it was given, so it gets a duplicate and fd stays
        // usable for the removals. The names are collected first, so the folder does not change
        // while it is being read.
        if (DIR* dir = ::fdopendir(::dup(fd)); dir != nullptr) {
            std::vector<std::string> names;
            while (const dirent* e = ::readdir(dir))
                if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
                    names.emplace_back(e->d_name);
            ::closedir(dir);
            // Unlinking without AT_REMOVEDIR fails on a folder, and that failure is what sends the
            // walk one level down.
            for (const auto& n : names)
                if (::unlinkat(fd, n.c_str(), 0) != 0) RemoveDeep(fd, n.c_str());
        }
        ::close(fd);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

constexpr std::string_view kConfig50 = "1\r\n2\r\n3\r\n4\r\n50\r\n6\r\nY\r\n";

TEST(HostileFiles, LeavingWorksFromAStartFolderWithAVeryLongPath) {
    struct Case {
        const char* what;
        int levels;
        std::size_t nameLength;
    };
    // 8-character names: the DOS path passes 255 characters. 200-character
    // names: the host path passes 4095 bytes.
    const Case cases[] = {{"DOS path over 255", 40, 8}, {"host path over 4095", 30, 200}};
    // Each level adds its name and a separator: 40 × 9 = 360 characters for the first case, 30 ×
    // 201 = 6030 bytes for the second, before the path of the base folder.
    for (const Case& c : cases) {
        Session s;
        s.Options().startDir = MakeDeepFolder(s.Dir(), c.levels, c.nameLength);
        WriteConfigAt(s.Options().startDir, kConfig50);
        s.Type(200, "\x1by");
        EXPECT_EQ(s.Run(), 0) << c.what << ": " << pc::LastFailureReport();
        EXPECT_EQ(App.LineMode, 50) << c.what;
        EXPECT_GT(GetCurrentDir().size(), 255u) << c.what;
        const int base = ::open(s.Dir().c_str(), O_PATH | O_DIRECTORY);
        // The top folder of the chain was made with i = 0, so its name ends in "10".
        RemoveDeep(base, std::string(c.nameLength - 2, 'd').append("10").c_str());
        ::close(base);
    }
}

TEST(HostileFiles, TheConfigurationIsReadInTheStartFolderWhereverCLies) {
    Session s;
    fs::create_directories(s.Dir() / "cdrive");
    fs::create_directories(s.Dir() / "start");
    s.Options().drives['C'] = (s.Dir() / "cdrive").string();
    s.Options().startDir = (s.Dir() / "start").string();
    // The two files differ in both values, so the checks below tell which one was read.
    s.WriteFile("cdrive/kq-zr495.cfg", "1\r\n2\r\n3\r\n4\r\n25\r\n6\r\nN\r\n");
    s.WriteFile("start/kq-zr495.cfg", kConfig50);
    s.Type(200, "\x1by");
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(App.LineMode, 50);
    EXPECT_EQ(App.ShowFileInfo, 'Y');
}

TEST(HostileFiles, ErrorReportsShowOutsideBytesAsVisibleCharacters) {
    // Control bytes show as a caret and the byte with bit 0x40 flipped, so 0x07 gives ^G and 0x7F
    // gives ^?; bytes from 0x80 up show as \x and two hex digits. The literal after \x9b is split
    // because the 2 would otherwise count as another hex digit.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"PLAIN.ANS", "PLAIN.ANS"},
        {"a\x1b[31mb", "a^[[31mb"},
        {"bell\x07\x7f", "bell^G^?"},
        {"\x9b"
         "2J\xc3\xa9",
         "\\x9B2J\\xC3\\xA9"},
        {std::string_view("nul\0end", 7), "nul^@end"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(pc::VisibleText(text), shown) << pc::VisibleText(text);
}

TEST(HostileFiles, AFolderNameReachesTheReportAsItsDosName) {
    Session s;
    // A title-setting escape string in the name of a start folder that is
    // gone by the time the program leaves.
    const fs::path start = s.Dir() / "evil\x1b]2;owned\x07name";
    fs::create_directories(start);
    s.Options().startDir = start.string();
    s.WriteFile("evil\x1b]2;owned\x07name/kq-zr495.cfg", kConfig50);
    const int code = s.Run(1000, [&start] {
        StartUp();
        // With the start folder gone, ShutDown cannot go back to it and the run ends with code 3,
        // path not found.
        fs::remove_all(start);
        ShutDown();
    });
    EXPECT_EQ(code, 3);
    const std::string& report = pc::LastFailureReport();
    // The first six characters are e, v, i, l, the escape byte and a bracket; the last two become
    // underscores, and ~1 completes the eight.
    EXPECT_NE(report.find("\\EVIL__~1"), std::string::npos) << report;
    for (const char c : report)
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << static_cast<int>(c) << " in " << report;
}

TEST(HostileFiles, AFolderThatCannotBeListedIsStillShownByADosName) {
    Session s;
    const fs::path start = s.Dir() / "My Art\x1b[2J.folder";
    fs::create_directories(start);
    s.Options().startDir = start.string();
    s.WriteFile("My Art\x1b[2J.folder/kq-zr495.cfg", kConfig50);
    std::string shown;
    s.Run(1000, [&] {
        StartUp();
        // The folder above is gone: its listing can no longer name the entry.
        fs::remove_all(s.Dir());
        shown = GetCurrentDir();
    });
    // The blank is dropped and the escape byte becomes an underscore, giving MYART_ and ~1; the
    // extension keeps its first three letters.
    EXPECT_EQ(shown.substr(shown.rfind('\\') + 1), "MYART_~1.FOL") << shown;
}

}  // namespace
