// --png --jobs against one process, through the real binary.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/shell.h"

namespace {

namespace fs = std::filesystem;

// Makes a folder of ANSI pictures and removes it at the end. Anything left under the same name is
// cleared first, so counts and comparisons start from an empty place.
struct Batch {
    fs::path dir = fs::temp_directory_path() / ("png_jobs_" + std::to_string(::getpid()));
    std::vector<std::string> names;

    explicit Batch(int pictures) {
        fs::remove_all(dir);
        fs::create_directories(dir / "in");
        // A fixed seed gives the same numbers on every run, so a failure can be repeated.
        std::mt19937 random(5);
        for (int k = 0; k < pictures; ++k) {
            // Each its own: colours, glyphs and moves from its own numbers.
            std::string art = "\x1b[2J";
            for (int row = 0; row < 24; ++row) {
                art += "\x1b[" + std::to_string(30 + random() % 8) + ";" +
                       std::to_string(40 + random() % 8) + "m";
                // About one row in three starts 1 to 9 columns further right. With the 60
                // characters below it reaches column 69 at most, so it does not wrap at 80.
                if (random() % 3 == 0) art += "\x1b[" + std::to_string(1 + random() % 9) + "C";
                for (int x = 0; x < 60; ++x) art.push_back(static_cast<char>(0xB0 + random() % 48));
                art += "\r\n";
            }
            // Counting from 100 keeps the names at three digits: forty pictures are p100 to p139,
            // in the order they are passed to the binary.
            const std::string name = "p" + std::to_string(100 + k);
            std::ofstream(dir / "in" / (name + ".ans"), std::ios::binary) << art;
            names.push_back(name);
        }
    }
    ~Batch() { fs::remove_all(dir); }

    // Every name has a space before it, so the list can be put straight behind the options. The
    // paths are relative, as Shell runs in the batch's folder.
    std::string Files() const {
        std::string list;
        for (const std::string& name : names) list += " in/" + name + ".ans";
        return list;
    }
    // A file that cannot be opened reads as an empty string, not as an error.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

using harness::Ran;

Ran Shell(const Batch& batch, const std::string& arguments) {
    return harness::ShellIn(batch.dir, ANSIVIEW_BINARY " " + arguments);
}

TEST(PngJobs, ThePicturesMessagesAndExitAreOneProcesssOwn) {
    const Batch batch(40);
    fs::create_directories(batch.dir / "one");
    fs::create_directories(batch.dir / "many");
    const Ran one = Shell(batch, "--jobs=1 --png one" + batch.Files());
    const Ran many = Shell(batch, "--jobs=5 --png many" + batch.Files());
    ASSERT_EQ(one.status, 0) << one.output;
    EXPECT_EQ(many.status, 0) << many.output;
    EXPECT_EQ(many.output, "");
    for (const std::string& name : batch.names) {
        const std::string picture = Batch::Read(batch.dir / "one" / (name + ".png"));
        // Checked before the comparison, because two missing pictures would both read as empty and
        // count as equal.
        ASSERT_GT(picture.size(), 1000u) << name;
        EXPECT_EQ(Batch::Read(batch.dir / "many" / (name + ".png")), picture) << name;
    }

    // Two pictures that cannot be written: the first one's line, as one
    // process stops there, and the pictures before it all drawn.
    for (const char* out : {"one", "many"}) {
        // A folder in the picture's place makes the write fail, whoever runs the test.
        fs::remove(batch.dir / out / "p110.png");
        fs::create_directory(batch.dir / out / "p110.png");
        fs::remove(batch.dir / out / "p130.png");
        fs::create_directory(batch.dir / out / "p130.png");
        // p100 to p109 come before the first failure. They are deleted so that finding them later
        // shows that the failing run drew them again.
        for (int k = 0; k < 10; ++k)
            fs::remove(batch.dir / out / ("p10" + std::to_string(k) + ".png"));
    }
    const Ran oneFails = Shell(batch, "--jobs=1 --force --png one" + batch.Files());
    const Ran manyFail = Shell(batch, "--jobs=5 --force --png many" + batch.Files());
    EXPECT_EQ(oneFails.output, "ansiview: cannot write " + (batch.dir / "one/p110.png").string() +
                                   ": Is a directory\n");
    // Equality of the whole output matters here: p130 fails too, but with five jobs its message
    // must not appear, nor come in place of that for p110.
    EXPECT_EQ(manyFail.output, "ansiview: cannot write " + (batch.dir / "many/p110.png").string() +
                                   ": Is a directory\n");
    // The status is the raw one from waiting, so it has to be known as a normal exit before the
    // exit code can be taken out of it.
    ASSERT_TRUE(WIFEXITED(manyFail.status));
    EXPECT_EQ(WEXITSTATUS(manyFail.status), 2);
    EXPECT_EQ(manyFail.status, oneFails.status);
    for (int k = 0; k < 10; ++k) {
        const std::string name = "p10" + std::to_string(k) + ".png";
        EXPECT_EQ(Batch::Read(batch.dir / "many" / name), Batch::Read(batch.dir / "one" / name));
    }
}

TEST(PngJobs, CtrlCStopsEveryProcessAndLeavesNoPartOfAPicture) {
    Batch batch(1);
    // A batch far longer than the wait for its first picture.
    std::string files;
    for (int k = 0; k < 3000; ++k) {
        const std::string name = "in/c" + std::to_string(k) + ".ans";
        // Hard links give 3000 names to the one picture without writing it 3000 times.
        fs::create_hard_link(batch.dir / "in/p100.ans", batch.dir / name);
        files += " " + name;
    }
    fs::create_directories(batch.dir / "out");
    // Parent and child both set the group, so it exists before the signal is sent, whichever of
    // them runs first. The shell replaces itself by exec, which makes this pid the binary's own
    // and the status below its own end.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A group of its own, as a terminal's foreground job is.
        ::setpgid(0, 0);
        ::chdir(batch.dir.c_str());
        ::execl("/bin/sh", "sh", "-c",
                (std::string("exec " ANSIVIEW_BINARY " --jobs=4 --png out") + files).c_str(),
                nullptr);
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    const auto pictures = [&] {
        return std::distance(fs::directory_iterator(batch.dir / "out"), fs::directory_iterator());
    };
    while (pictures() == 0) std::this_thread::yield();
    // What the terminal does on Ctrl+C: SIGINT to the whole group.
    ASSERT_EQ(::kill(-pid, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // It must die of the signal itself, not catch it and exit with a code, so that a calling shell
    // can tell it was interrupted.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    // Signal 0 sends nothing and only asks whether the group still has a member. The leader has
    // been waited for, so success would mean a worker outlived it. ESRCH is the answer for an
    // empty group.
    EXPECT_EQ(::kill(-pid, 0), -1) << "a process of the batch is left";
    EXPECT_EQ(errno, ESRCH);
    std::size_t drawn = 0;
    for (const auto& entry : fs::directory_iterator(batch.dir / "out")) {
        // A temporary file left by a stopped process would show by its extension, a picture cut
        // short by its size.
        EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
        EXPECT_GT(fs::file_size(entry.path()), 1000u) << entry.path();
        ++drawn;
    }
    EXPECT_LT(drawn, 3000u) << "the batch ended before the signal: the test proves nothing";
}

}  // namespace
