// The real binary's --png run, as a shell user meets it: a file size limit
// and a link at the output's name.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/render/render.h"
#include "tests/harness/shell.h"

namespace {

namespace fs = std::filesystem;

// Holds one picture, art.ans, from the start, so the counts of entries in the tests include it.
struct Folder {
    fs::path dir = fs::temp_directory_path() / ("png_run_" + std::to_string(::getpid()));
    Folder() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Colours and glyphs enough that its PNG is several kilobytes.
        std::string art;
        for (int row = 0; row < 24; ++row) {
            // Colours and glyphs come from the row and column alone, so each run draws the same
            // picture. Row 10, for example, has foreground 32 and background 43.
            art += "\x1b[" + std::to_string(30 + row % 8) + ";" + std::to_string(40 + row / 3 % 8) +
                   "m";
            // 79 characters stay one short of 80 columns, so only the line end moves to the next
            // row.
            for (int x = 0; x < 79; ++x)
                art.push_back(static_cast<char>(0xB0 + (x * 7 + row) % 48));
            art += "\r\n";
        }
        Write("art.ans", art);
    }
    ~Folder() { fs::remove_all(dir); }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Counts whatever lies in the folder, so a leftover of any name is noticed.
    std::size_t Entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
};

using harness::Ran;

// Runs the binary in the folder through sh, with its messages.
Ran Shell(const Folder& folder, const std::string& command) { return harness::ShellIn(folder.dir, command); }

TEST(PngRun, PastAFileSizeLimitTheRunFailsAndTheOldPictureStays) {
    const Folder folder;
    const Ran first = Shell(folder, std::string(ANSIVIEW_BINARY) + " --png out.png art.ans");
    ASSERT_EQ(first.status, 0) << first.output;
    const std::string old = folder.Read("out.png");
    // A block of ulimit is 512 or 1024 bytes depending on the shell. A picture above 2048 is past
    // the limit either way.
    ASSERT_GT(old.size(), 2048u);
    // One block of file: the new picture cannot be written whole.
    const Ran limited = Shell(folder, "ulimit -f 1; exec " + std::string(ANSIVIEW_BINARY) +
                                          " --png out.png art.ans --force");
    // By default the signal for passing the limit kills a process. A normal exit shows that the
    // write failed with an error instead, which can be reported.
    ASSERT_TRUE(WIFEXITED(limited.status)) << "ended by a signal: " << limited.status;
    EXPECT_EQ(WEXITSTATUS(limited.status), 2);
    EXPECT_EQ(limited.output,
              "ansiview: cannot write " + (folder.dir / "out.png").string() + ": File too large\n");
    EXPECT_EQ(folder.Read("out.png"), old);
    // The two are art.ans and the old out.png.
    EXPECT_EQ(folder.Entries(), 2u) << "nothing partial beside it";
}

TEST(PngRun, ForcedOverALinkThePictureReplacesTheLink) {
    const Folder folder;
    folder.Write("notes.txt", "my notes");
    // The target is relative to the link's own folder. Writing through the link would overwrite
    // notes.txt, which is why its text is read again below.
    fs::create_symlink("notes.txt", folder.dir / "out.png");
    const Ran run = Shell(folder, std::string(ANSIVIEW_BINARY) + " --png out.png art.ans --force");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(folder.Read("notes.txt"), "my notes");
    EXPECT_FALSE(fs::is_symlink(folder.dir / "out.png"));
    pc::render::Image picture;
    EXPECT_TRUE(pc::render::ReadPng((folder.dir / "out.png").string(), picture));
    // art.ans, notes.txt and the picture, which has taken the link's place.
    EXPECT_EQ(folder.Entries(), 3u);
}

}  // namespace
