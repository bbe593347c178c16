// Files that are not what they seem: FIFOs, devices, links and folders
// under the names the program reads and writes, and a disk that fills up.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "ansi/display.h"
#include "app/appstate.h"
#include "app/program.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/keys.h"
#include "tests/harness/session.h"

namespace {

namespace fs = std::filesystem;
using harness::Session;

KeyEvent Char(char c) { return *pc::KeyForChar(static_cast<std::uint8_t>(c)); }

TEST(HostileFiles, AConfigurationThatIsNoRegularFileEndsAtOnceWithTheMessage) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& config);
    };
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

std::string gArtName;

void ShowNamedFile() {
    App = AppState{};
    StartConsole();
    App.LineMode = 25;
    App.AnsiFile.name = gArtName;
    ShowAnsiFile(0, 3);
}

TEST(HostileFiles, AnAnsiFileThatBecameAFifoIsAnIoFailureAtOnce) {
    Session s;
    ASSERT_EQ(::mkfifo((s.Dir() / "art.ans").c_str(), 0644), 0);
    gArtName = "ART.ANS";
    EXPECT_EQ(s.Run(1000, ShowNamedFile), 5);
    EXPECT_EQ(pc::LastFailureReport(), "Runtime error 5 (File access denied): opening ART.ANS");
}

std::string gArt;

void ShowArt() {
    App = AppState{};
    StartConsole();
    App.LineMode = 25;
    App.AnsiFile.name = "ART.ANS";
    ShowAnsiFile(0, 3);
}

// One snapshot taken in the end wait of a small picture.
int Snapshot(Session& s) {
    s.WriteFile("art.ans", "picture");
    s.Key(100, Char('s'));
    return s.Run(1000, ShowArt);
}

TEST(HostileFiles, ASnapshotStepsOverEveryNameThatIsTaken) {
    struct Case {
        const char* what;
        void (*take)(const Session& s);
    };
    const Case cases[] = {
        {"a folder", [](const Session& s) { fs::create_directory(s.Dir() / "file0.cap"); }},
        {"a dangling link",
         [](const Session& s) {
             fs::create_symlink(s.Dir() / "gone" / "x", s.Dir() / "file0.cap");
         }},
        {"a link to a file outside",
         [](const Session& s) {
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
        EXPECT_EQ(fs::file_size(s.Dir() / "file1.cap"), 4000u) << c.what;
        EXPECT_FALSE(fs::exists(s.Dir() / "gone")) << c.what;
        EXPECT_EQ(App.CaptureCounter, 2) << c.what;
        if (fs::exists(s.Dir() / "outside")) {
            EXPECT_EQ(s.ReadFile("outside"), "keep") << c.what;
        }
    }
}

TEST(HostileFiles, AFailedSnapshotLeavesNoFileBehind) {
    Session s;
    // A file size limit stands in for a full disk: the write fails with EFBIG.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int code = Snapshot(s);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(code, 101);
    EXPECT_EQ(pc::LastFailureReport(), "Runtime error 101 (Disk write error): writing file0.cap");
    EXPECT_FALSE(fs::exists(s.Dir() / "file0.cap"));
}

}  // namespace
