/*
 * Runs the text-file reader inside a Session and checks what it gives back. A lambda passed to Run
 * does the file work and leaves its strings, counts and flags in captured locals, which are
 * compared once Run has returned. Short rule cases go through Trace, which turns a script into one
 * string; two larger tests put data beyond and right at the buffer's size. The last test opens a
 * file nobody wrote and checks Run's own result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/failure.h"
#include "platform/textfile.h"
#include "tests/harness/session.h"

namespace {

using harness::Session;

// Runs a script of text-file operations over the contents and writes what
// each gave: C:n reads up to n characters ("[...]"), c one character (its
// code), s skips a line, l and f the end tests (1 or 0).
std::string Trace(std::string_view contents, std::string_view script) {
    Session s;
    s.WriteFile("t.txt", contents);
    const std::string ops(script);
    std::string out;
    s.Run(1000, [&] {
        TextFile f;
        OpenTextFile(f, "T.TXT");
        for (std::size_t i = 0; i < ops.size(); ++i) {
            switch (ops[i]) {
                case 'C':
                    // The digit after C is taken here by ++i, so the loop never sees it as an
                    // operation; n is therefore a single digit. The brackets make an empty read
                    // show as [].
                    out += '[' + ReadTextChars(f, static_cast<std::size_t>(ops[++i] - '0')) + ']';
                    break;
                case 'c':
                    out += std::to_string(ReadTextChar(f)) + ' ';
                    break;
                case 's':
                    SkipTextLine(f);
                    break;
                case 'l':
                    out += AtLineEnd(f) ? "L1 " : "L0 ";
                    break;
                case 'f':
                    out += AtFileEnd(f) ? "F1 " : "F0 ";
                    break;
            }
        }
        CloseTextFile(f);
    });
    return out;
}

TEST(TextFile, LineAndFileEndRules) {
    struct Case {
        const char* what;
        std::string contents;
        const char* script;
        std::string trace;
    };
    // First case traced: C9 stops at the CR and gives [ab], l gives L1, s passes both CR and LF,
    // C9 gives [cd], and at the physical end l and f both give 1. The explicit length in the NUL
    // case keeps the bytes after the NUL, which a plain literal would lose.
    const Case cases[] = {
        {"CR LF ends a line", "ab\r\ncd", "C9lsC9lf", "[ab]L1 [cd]L1 F1 "},
        {"a CR alone ends a line", "ab\rcd\r", "C9sC9sf", "[ab][cd]F1 "},
        {"a lone LF is a character", "ab\ncd\r\n", "C9lsf", "[ab\ncd]L1 F1 "},
        {"an LF inside a line is skipped with it", "a\nb\r\nc", "sC9", "[c]"},
        {"only one LF follows the CR", "a\r\n\nb", "sC9", "[\nb]"},
        {"ReadTextChars stops at n", "abcdef", "C2C3C9", "[ab][cde][f]"},
        {"ReadTextChars stops before 26",
         "ab\x1a"
         "cd",
         "C9fcC9f", "[ab]F1 26 []F1 "},
        {"26 is never consumed", std::string("x\x1a\r\ny", 5), "sscc", "26 26 "},
        {"ReadTextChar gives CR and LF", "\r\n", "ccc", "13 10 26 "},
        {"the physical end reads as 26", "", "lfcC9s", "L1 F1 26 []"},
        {"skipping ends at 26", "ab\x1a\r\ncd", "sC9", "[]"},
        {"line end tests", "a\rb", "lclcl", "L0 97 L1 13 L0 "},
        {"NUL is an ordinary character", std::string("a\0b\r", 4), "C9", std::string("[a\0b]", 5)},
    };
    for (const Case& c : cases) EXPECT_EQ(Trace(c.contents, c.script), c.trace) << c.what;
}

TEST(TextFile, LongFilesAreReadAcrossTheBuffer) {
    std::string contents;
    for (int i = 0; i < 20000; ++i) contents += "line " + std::to_string(i) + "\r\n";
    // The loop makes 228890 bytes, so this fails if the buffer ever grows too large for the test
    // to mean anything.
    ASSERT_GT(contents.size(), 2u * kTextBufferBytes) << "the file must span several buffer fills";
    Session s;
    s.WriteFile("long.txt", contents);
    int lines{};
    std::string last;
    s.Run(1000, [&] {
        TextFile f;
        OpenTextFile(f, "LONG.TXT");
        lines = 0;
        // ReadTextChars stops at the CR without taking it, so without the skip this loop would
        // never end. After the last CR LF the end test holds, so no empty extra line is counted.
        while (!AtFileEnd(f)) {
            last = ReadTextChars(f, 255);
            SkipTextLine(f);
            ++lines;
        }
        CloseTextFile(f);
    });
    EXPECT_EQ(lines, 20000);
    EXPECT_EQ(last, "line 19999");
}

// A line end on either side of a buffer fill: runs, the line end test and
// the skip past CR LF give what they give inside the buffer.
TEST(TextFile, RunsAndLineEndsAcrossABufferFill) {
    // At kTextBufferBytes - 1 the CR is the last byte within one buffer's size and the LF the
    // first beyond it; at kTextBufferBytes - 4 the boundary falls inside "tail", which must still
    // come from a single peek.
    for (std::size_t length = kTextBufferBytes - 14; length <= kTextBufferBytes + 16; ++length) {
        Session s;
        s.WriteFile("edge.txt", std::string(length, 'x') + "\r\ntail\r\n");
        std::string line, next;
        bool atEnd = false;
        s.Run(1000, [&] {
            TextFile f;
            OpenTextFile(f, "EDGE.TXT");
            // One line may come in several runs; an empty run means the line end. Peeking does not
            // advance, so TakeTextChars must follow or the same run returns.
            for (std::string_view run; !(run = PeekTextRun(f, kTextRunWhole)).empty();) {
                line += run;
                TakeTextChars(f, run.size());
            }
            atEnd = AtLineEnd(f);
            SkipTextLine(f);
            next = PeekTextRun(f, kTextRunWhole);
            CloseTextFile(f);
        });
        EXPECT_EQ(line, std::string(length, 'x')) << length;
        EXPECT_TRUE(atEnd) << length;
        EXPECT_EQ(next, "tail") << length;
    }
}

TEST(TextFile, OpenReportsOrFails) {
    Session s;
    int error{};
    bool opened{};
    // With an error pointer the failed open returns false and the lambda goes on; it is the read
    // from the unopened file that ends the run with 103.
    EXPECT_EQ(s.Run(1000,
                    [&] {
                        TextFile f;
                        opened = OpenTextFile(f, "NONE.CFG", &error);
                        ReadTextChar(f);
                    }),
              103);
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, 2);
    // Without the pointer the open itself ends the run, with the same code 2 that was stored
    // above.
    EXPECT_EQ(s.Run(1000,
                    [&] {
                        TextFile f;
                        OpenTextFile(f, "NONE.CFG");
                    }),
              2);
}

}  // namespace
