/*
 * Drives the directory and file mask prompts by a script of keys and looks at the screen, the
 * current directory and the global App while they wait. Each test first lays down keys and probes
 * at given milliseconds, then calls Run, which plays them against the code under test until its
 * stop time. Probes are set between the keys, so they see the screen before or after a certain
 * answer. The last test goes through the whole program instead, from the function keys that open
 * the prompts to its end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/state/appstate.h"
#include "app/program.h"
#include "platform/console.h"
#include "platform/dosdir.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "tests/harness/session.h"
#include "ui/directory_prompt.h"
#include "ui/file_mask_prompt.h"

namespace {

namespace fs = std::filesystem;
using harness::Session;

// The low four bits of an attribute are the foreground, the high ones the background: 0x0C is
// light red and 0x0F white, both on black.
constexpr std::uint8_t kLightRedOnBlack = 0x0C;
constexpr std::uint8_t kWhiteOnBlack = 0x0F;

// D: stands for a folder of its own that holds SUB.
void WithDriveD(Session& s) {
    // The host folder is in small letters while the tests expect D:\SUB, so the drive's paths are
    // matched and shown the DOS way.
    fs::create_directories(s.Dir() / "ddrive" / "sub");
    s.Options().drives['D'] = (s.Dir() / "ddrive").string();
    s.WriteConfig("25", "N");
}

// What was seen once the prompt came back. If it is still asking at the stop time, returned stays
// false and the other fields are empty.
struct PromptRun {
    std::string dirAfter;
    std::string currentDirField;
    std::uint64_t returnedAtUs = 0;
    bool returned = false;
};

// Start-up, then DirectoryPrompt as the main loop calls it.
PromptRun RunDirectoryPrompt(Session& s, std::uint64_t stopMs, const char* driveDDir = "") {
    PromptRun run;
    s.Run(stopMs, [&] {
        StartUp();
        // Going to the folder and back leaves the start directory current but makes D: remember
        // the folder as its own, as DOS keeps a current directory for each drive.
        if (*driveDDir != '\0') {
            ChangeDir(driveDDir);
            ChangeDir(App.StartDir);
        }
        DirectoryPrompt(App.StartDir, App.CurrentDir);
        run.returnedAtUs = pc::NowUs();
        run.returned = true;
        run.dirAfter = GetCurrentDir();
        run.currentDirField = App.CurrentDir;
    });
    return run;
}

TEST(DirectoryPrompt, ShowsBothDirectoriesAndAnEmptyLineKeepsTheCurrentOne) {
    Session s;
    WithDriveD(s);
    s.Type(300, "\r");
    std::string startField, currentField, prompt;
    // At 200 ms the prompt is open and the Enter of 300 ms has not come, so this reads the fields
    // as first drawn.
    s.At(200, [&] {
        startField = harness::ScreenText(27, 9, static_cast<int>(App.StartDir.size()));
        currentField = harness::ScreenText(27, 11, static_cast<int>(App.CurrentDir.size()));
        prompt = harness::ScreenText(26, 13, 2);
    });
    const PromptRun run = RunDirectoryPrompt(s, 2000);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(run.dirAfter, App.StartDir);
    EXPECT_EQ(startField, App.StartDir);
    EXPECT_EQ(currentField, App.StartDir);
    EXPECT_EQ(prompt, "> ");
    // Enter comes at 300 ms, which leaves 10 ms for the return: no delay like that of the error
    // message may slip in.
    EXPECT_LT(run.returnedAtUs, 310'000u) << "an empty line returns at once";
}

TEST(DirectoryPrompt, ChangesDirectoryAndDrive) {
    struct Case {
        const char* typed;
        const char* driveDDir;  // made current on D: before the prompt opens
        const char* expected;
    };
    // A drive alone goes to the directory it remembers: its root at first, or D:\SUB if that was
    // made current before. Small letters are accepted and come back as capitals.
    const Case cases[] = {
        {"D:\\SUB\r", "", "D:\\SUB"},
        {"d:\\sub\r", "", "D:\\SUB"},
        {"D:\r", "", "D:\\"},
        {"D:\r", "D:\\SUB", "D:\\SUB"},
    };
    for (const Case& c : cases) {
        Session s;
        WithDriveD(s);
        s.Type(300, c.typed);
        const PromptRun run = RunDirectoryPrompt(s, 2000, c.driveDDir);
        ASSERT_TRUE(run.returned) << c.typed;
        EXPECT_EQ(run.dirAfter, c.expected) << c.typed;
    }
}

TEST(DirectoryPrompt, CurrentDirIsReadWhenThePromptOpens) {
    Session s;
    WithDriveD(s);
    s.Type(300, "\r");
    PromptRun run;
    s.Run(1000, [&] {
        StartUp();
        ChangeDir("D:\\SUB");
        DirectoryPrompt(App.StartDir, App.CurrentDir);
        run.currentDirField = App.CurrentDir;
    });
    EXPECT_EQ(run.currentDirField, "D:\\SUB");
}

TEST(DirectoryPrompt, AMissingDirectoryIsReportedAndThePromptAskedAgain) {
    Session s;
    WithDriveD(s);
    s.Type(300, "D:\\NOPE\r");
    std::string message, retryCurrent, retryInput;
    std::uint8_t messageAttr{}, inputAttr{};
    std::string dirDuringMessage;
    s.At(500, [&] {
        message = harness::ScreenText(27, 13, 17);
        messageAttr = harness::AttrAt(27, 13);
        dirDuringMessage = GetCurrentDir();
    });
    std::string messageNearItsEnd;
    // Enter at 300 ms and a message of 750 ms put its end at about 1050. It is looked at just
    // before that, and the cleared line at 1200.
    s.At(1040, [&] { messageNearItsEnd = harness::ScreenText(27, 13, 17); });
    s.At(1200, [&] {
        retryCurrent = harness::ScreenText(27, 11, static_cast<int>(App.StartDir.size()));
        retryInput = harness::ScreenText(27, 13, 17);
    });
    s.Type(1300, "x");
    s.At(1350, [&] { inputAttr = harness::AttrAt(27, 13); });
    // Backspace takes the x away again, so Enter sends an empty line and the prompt ends. The
    // drive changed by the failed try stays changed.
    s.Type(1400, "\b\r");
    const PromptRun run = RunDirectoryPrompt(s, 3000);
    EXPECT_EQ(message, "No Such Directory");
    EXPECT_EQ(messageAttr, kLightRedOnBlack);
    EXPECT_EQ(dirDuringMessage, "D:\\") << "the drive changes before the folder fails";
    EXPECT_EQ(retryCurrent, App.StartDir) << "the field keeps the directory read on opening";
    EXPECT_EQ(retryInput, std::string(17, ' '));
    EXPECT_EQ(inputAttr, kWhiteOnBlack);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(messageNearItsEnd, "No Such Directory") << "the message stays 750 ms";
    EXPECT_EQ(run.dirAfter, "D:\\");
    EXPECT_EQ(run.currentDirField, App.StartDir);
}

TEST(DirectoryPrompt, OnlyAWorkingDirectoryOrAnEmptyLineLeaves) {
    Session s;
    WithDriveD(s);
    s.Type(300, "NOWHERE\r");
    // Sent well after the first message has gone. Neither a missing folder nor a missing drive may
    // end the prompt, which is still asking at 5000 ms.
    s.Type(1500, "Q:\r");
    const PromptRun waiting = RunDirectoryPrompt(s, 5000);
    EXPECT_FALSE(waiting.returned);
}

TEST(DirectoryPrompt, FiftyLineLayoutUsesTheEightByEightFont) {
    Session s;
    WithDriveD(s);
    // Written after WithDriveD, which has set 25 lines; the later configuration counts.
    s.WriteConfig("50", "N");
    std::uint16_t mode{};
    s.At(200, [&] { mode = pc::CurrentScreen().mode; });
    s.Type(300, "\r");
    EXPECT_TRUE(RunDirectoryPrompt(s, 2000).returned);
    EXPECT_EQ(mode, 259);
}

TEST(FileMaskPrompt, Answers) {
    struct Case {
        const char* typed;
        const char* expected;
    };
    // An empty line gives back the mask passed in. Input stops at 12 characters, the length of an
    // 8.3 name, so 16 letters lose their last four. What is typed is not checked for being a mask.
    const Case cases[] = {
        {"\r", "*.ans"},      {"abcdefghijklmnop\r", "abcdefghijkl"}, {"*.txt\r", "*.txt"},
        {"Ab?.*\r", "Ab?.*"}, {"not a mask!\r", "not a mask!"},
    };
    for (const Case& c : cases) {
        Session s;
        s.WriteConfig("25", "N");
        s.Type(300, c.typed);
        std::string result;
        s.Run(2000, [&] {
            StartUp();
            result = FileMaskPrompt(App.AnsiMask);
        });
        EXPECT_EQ(result, c.expected) << c.typed;
    }
}

TEST(FileMaskPrompt, ShowsTheCurrentMaskAndTakesTheLineBelow) {
    Session s;
    s.WriteConfig("25", "N");
    std::string current, typed;
    s.At(200, [&] { current = harness::ScreenText(24, 9, 8); });
    s.Type(300, "*.asc");
    s.At(400, [&] { typed = harness::ScreenText(24, 11, 7); });
    s.Type(500, "\r");
    std::string result;
    s.Run(2000, [&] {
        StartUp();
        result = FileMaskPrompt("*.diz");
    });
    // The blanks behind the mask are compared too, so nothing else may stand there. The typed line
    // appears two rows lower and leaves this one as it is.
    EXPECT_EQ(current, ">*.diz  ");
    EXPECT_EQ(typed, ">*.asc ");
    EXPECT_EQ(result, "*.asc");
}

TEST(MainLoop, PromptEntriesChangeDirectoryAndMaskUntilTheProgramEnds) {
    Session s;
    WithDriveD(s);
    s.WriteConfig("50", "N");
    // F1 opens the directory prompt and F2 the mask prompt. Each answer follows 400 ms or more
    // after its key, when the prompt is already waiting, and the next key comes only once that
    // prompt has closed.
    s.Extended(200, pc::scan::F1);
    s.Type(600, "D:\\SUB\r");
    std::string dirInRun, currentDirField;
    s.At(1000, [&] {
        dirInRun = GetCurrentDir();
        currentDirField = App.CurrentDir;
    });
    s.Extended(1200, pc::scan::F2);
    s.Type(1600, "*.txt\r");
    s.Extended(2000, pc::scan::F1);
    std::string currentDirOnReopen;
    s.At(2400, [&] { currentDirOnReopen = harness::ScreenText(27, 11, 6); });
    s.Type(2500, "\r");
    // Escape asks to leave and y confirms it, so the run ends by itself with code 0 well before
    // the stop at 6000 ms.
    s.Type(3000, "\x1b");
    s.Type(3500, "y");
    EXPECT_EQ(s.Run(6000), 0);
    EXPECT_EQ(dirInRun, "D:\\SUB");
    EXPECT_EQ(currentDirField, App.StartDir) << "refreshed only when the prompt opens";
    EXPECT_EQ(currentDirOnReopen, "D:\\SUB");
    EXPECT_EQ(App.AnsiMask, "*.txt");
    EXPECT_EQ(GetCurrentDir(), App.StartDir) << "shutdown returns to the start directory";
}

}  // namespace
