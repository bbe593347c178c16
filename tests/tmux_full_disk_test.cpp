// A snapshot taken at a real terminal past a file size limit (a full disk):
// the program's own Disk write error, not a kill by SIGXFSZ.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/tmux_pane.h"

namespace {

TEST(TmuxFullDisk, ASnapshotPastTheFileSizeLimitIsTheProgramsDiskWriteError) {
    tmux::Pane pane("ulimit -f 1; SDL_AUDIODRIVER=dummy " + std::string(ANSIVIEW_BINARY),
                    [](const std::filesystem::path& dir) {
                        std::ofstream(dir / "kq-zr495.cfg")
                            << "1\r\n2\r\n3\r\n4\r\n25\r\n6\r\nN\r\n";
                        std::ofstream(dir / "AAFIRST.ANS", std::ios::binary)
                            << "\x1b[0;1;33;44mFIRST PICTURE\x1b[0;37;40m\r\n";
                    });
    ASSERT_TRUE(pane.WaitFor("Display Ansi")) << pane.Screen();
    pane.Keys("F3");
    ASSERT_TRUE(pane.WaitFor("AAFIRST.ANS")) << pane.Screen();
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor("FIRST PICTURE")) << pane.Screen();
    pane.Keys("s");  // a snapshot of the picture at its end: 4000 bytes
    ASSERT_TRUE(pane.WaitFor("EXIT=")) << pane.Screen();
    EXPECT_NE(pane.Screen().find("Runtime error 101 (Disk write error): writing file0.cap"),
              std::string::npos)
        << pane.Screen();
    EXPECT_NE(pane.Screen().find("EXIT=101"), std::string::npos) << pane.Screen();
    EXPECT_FALSE(std::filesystem::exists(pane.Dir() / "file0.cap")) << "no part of it left";
    EXPECT_EQ(pane.Modes(), tmux::kRestored);
}

}  // namespace
