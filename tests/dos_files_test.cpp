/*
 * Checks the DOS-style file layer against real files in a Session's folder: byte files, quiet
 * handles, sizes, dates and fatal errors. The program under test is a lambda given to
 * Session::Run, whose result is its exit code: 0 for a normal end, otherwise the DOS error that
 * stopped it. A fatal error ends the lambda early, so values needed afterwards are stored in
 * variables outside it, and the message is read from pc::LastFailureReport. Files are made with
 * small letters and mostly opened with capitals, so the tests also rely on names matching without
 * regard to case.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/bytefile.h"
#include "platform/dosdir.h"
#include "platform/failure.h"
#include "tests/harness/session.h"

namespace {

namespace fs = std::filesystem;
using harness::Session;

// A file the program may read but not write, even when the tests run as root
// (sysfs refuses to open a file without a write method for writing).
std::string ReadOnlyFile(Session& s) {
    // Permission bits do not stop root, so the chmod below would leave the file writable.
    if (::geteuid() == 0) return "/sys/kernel/address_bits";
    // The contents must be written before the chmod takes the write permission away, and must not
    // start with a zero byte, since the caller checks that the first byte it reads is not 0.
    s.WriteFile("locked.cap", "AB");
    ::chmod((s.Dir() / "locked.cap").c_str(), 0444);
    return "LOCKED.CAP";
}

TEST(DosFiles, ByteFilesWriteReadAndSize) {
    Session s;
    s.WriteFile("old.cap", "previous contents");
    EXPECT_EQ(s.Run(1000,
                    [&] {
                        ByteFile f;
                        CreateByteFile(f, "OLD.CAP");
                        EXPECT_EQ(ByteFileSize(f), 0u) << "creating empties an existing file";
                        // Byte 26 ends a text file in DOS and 13 is half of a line end; both must
                        // pass through unchanged, as must 0 and 255.
                        for (const std::uint8_t b : {0x00, 0x1A, 0x0D, 0xFF}) WriteFileByte(f, b);
                        EXPECT_EQ(ByteFileSize(f), 4u);
                        CloseByteFile(f);
                        OpenByteFile(f, "old.cap");
                        EXPECT_TRUE(f.writable);
                        EXPECT_EQ(ReadFileByte(f), 0x00);
                        EXPECT_EQ(ReadFileByte(f), 0x1A) << "26 is an ordinary byte here";
                        // Reads and writes share one position: after two reads it stands at offset
                        // 2, so the X replaces 0x0D and the next read gets 0xFF from offset 3.
                        WriteFileByte(f, 'X');
                        EXPECT_EQ(ReadFileByte(f), 0xFF);
                        CloseByteFile(f);
                        // A second close must do nothing; were it a fatal error, the run would not
                        // end with 0.
                        CloseByteFile(f);
                    }),
              0);
    // The length is given because the data starts with a zero byte, which would otherwise end the
    // string at once.
    EXPECT_EQ(s.ReadFile("old.cap"), std::string("\x00\x1aX\xff", 4));
}

TEST(DosFiles, ASizeOver4GiBStaysAtTheLargestADosSizeHolds) {
    // 4 GiB and 10 bytes, sparse: a size cut to 32 bits would say 10.
    Session s;
    s.WriteFile("huge.ans", "x");
    fs::resize_file(s.Dir() / "huge.ans", (std::uint64_t{1} << 32) + 10);
    // Both start at 0, so a search that finds nothing fails the check below instead of passing
    // unnoticed.
    std::uint32_t sized = 0, listed = 0;
    s.Run(1000, [&] {
        ByteFile f;
        OpenByteFile(f, "HUGE.ANS");
        sized = ByteFileSize(f);
        CloseByteFile(f);
        SearchRec rec;
        if (FindFirstFile("HUGE.ANS", 0, rec)) listed = rec.size;
    });
    EXPECT_EQ(sized, 0xFFFFFFFFu);
    EXPECT_EQ(listed, 0xFFFFFFFFu);
}

TEST(DosFiles, FailuresAreFatalWithTheirDosErrors) {
    struct Case {
        const char* what;
        std::function<void()> program;
        int exitCode;
        const char* report;
    };
    // Every report repeats the name as the program gave it, TWO.CAP and not the two.cap on disk,
    // and the number in its text equals the exit code.
    const Case cases[] = {
        {"read past the end",
         [&] {
             ByteFile f;
             OpenByteFile(f, "TWO.CAP");
             ReadFileByte(f);
             ReadFileByte(f);
             // two.cap holds two bytes, so this third read is the one that fails.
             ReadFileByte(f);
         },
         100, "Runtime error 100 (Disk read error): reading past the end of TWO.CAP"},
        {"open a missing file",
         [&] {
             ByteFile f;
             OpenByteFile(f, "NONE.CAP");
         },
         2, "Runtime error 2 (File not found): opening NONE.CAP"},
        {"open in a missing folder",
         [&] {
             ByteFile f;
             OpenByteFile(f, "NODIR\\X.CAP");
         },
         3, "Runtime error 3 (Path not found): opening NODIR\\X.CAP"},
        {"open a folder",
         [&] {
             ByteFile f;
             OpenByteFile(f, "SUB");
         },
         5, "Runtime error 5 (File access denied): opening SUB"},
        {"create in a missing folder",
         [&] {
             ByteFile f;
             CreateByteFile(f, "NODIR\\FILE0.CAP");
         },
         3, "Runtime error 3 (Path not found): creating NODIR\\FILE0.CAP"},
        {"read a closed file",
         [&] {
             ByteFile f;
             ReadFileByte(f);
         },
         103, "Runtime error 103 (File not open): reading a byte file that is not open"},
        {"date of no handle",
         [&] {
             FileHandle h;
             GetFileDateTime(h);
         },
         6, "Runtime error 6 (Invalid file handle): reading the date of a file that is not open"},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case keeps a failed run from affecting the next one.
        Session s;
        s.WriteFile("two.cap", "ab");
        fs::create_directories(s.Dir() / "sub");
        EXPECT_EQ(s.Run(1000, c.program), c.exitCode) << c.what;
        EXPECT_EQ(pc::LastFailureReport(), c.report) << c.what;
    }
}

TEST(DosFiles, AReadOnlyFileOpensForReadingAndRefusesWrites) {
    Session s;
    const std::string name = ReadOnlyFile(s);
    std::uint8_t first{};
    bool writable{};
    EXPECT_EQ(s.Run(1000,
                    [&] {
                        ByteFile f;
                        OpenByteFile(f, name);
                        writable = f.writable;
                        first = ReadFileByte(f);
                        // Opening succeeds without write access; the refusal comes here and ends
                        // the run with error 5, after both outer variables have been set.
                        WriteFileByte(f, 'Z');
                    }),
              5);
    EXPECT_FALSE(writable);
    EXPECT_NE(first, 0);
    EXPECT_NE(pc::LastFailureReport().find("allows no writing"), std::string::npos)
        << pc::LastFailureReport();
}

TEST(DosFiles, HandlesOpenQuietlyAndGiveTheLocalDate) {
    Session s;
    s.WriteFile("dated.ans", "x");
    harness::SetLocalFileTime(s.Dir() / "dated.ans", 1999, 12, 31, 23, 59, 59);
    s.WriteFile("ancient.ans", "x");
    // One day after the start of 1970, so the local date is before 1980 in every time zone.
    const utimbuf ancient{86400, 86400};
    ::utime((s.Dir() / "ancient.ans").c_str(), &ancient);
    EXPECT_EQ(s.Run(1000,
                    [&] {
                        FileHandle h;
                        // Unlike OpenByteFile, a failed open here is reported by the result and
                        // the program goes on.
                        EXPECT_FALSE(OpenFileHandle(h, "NONE.ANS"));
                        EXPECT_FALSE(OpenFileHandle(h, "\\"));
                        // Inside the lambda a failed ASSERT leaves just the lambda, so the date of
                        // an unopened handle is not asked for, which would be fatal.
                        ASSERT_TRUE(OpenFileHandle(h, "dated.ans"));
                        const PackedDateTime when = GetFileDateTime(h);
                        // A DOS date packs the year since 1980, the month and the day, so 1999 is
                        // stored as 19. The time below keeps seconds in units of two: 59 becomes
                        // 29.
                        EXPECT_EQ(when.date, (19u << 9) | (12u << 5) | 31u);
                        EXPECT_EQ(when.time, (23u << 11) | (59u << 5) | 29u);
                        CloseFileHandle(h);
                        ASSERT_TRUE(OpenFileHandle(h, "ANCIENT.ANS"));
                        EXPECT_EQ(GetFileDateTime(h).date, (0u << 9) | (1u << 5) | 1u)
                            << "before 1980 is 1 January 1980";
                        CloseFileHandle(h);
                    }),
              0);
}

}  // namespace
