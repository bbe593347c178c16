/*
 * Runs the main menu's F3 and F5 lists of .ANS and .CAP files under scripted input and checks what
 * the screen shows at chosen moments. Each test writes its config and files, queues keys, clicks
 * and probes by their time in milliseconds, and only then calls Run, which plays them out. The
 * probes copy screen text and App fields into locals, since both go on changing; the expectations
 * follow after the run.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/state/appstate.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "tests/harness/session.h"

namespace {

using harness::Session;

const char kPicture[] = "\x1b[0;1;33;44mONE PICTURE\r\n";

// Where the text stands on the screen, as "column,row"; empty when nowhere.
std::string Find(const std::string& text) {
    const pc::ScreenView v = pc::CurrentScreen();
    for (int row = 1; row <= v.rows; ++row) {
        // find counts from 0 and screen columns from 1, so text at the very left of the top row
        // gives "1,1".
        const std::size_t at = harness::ScreenRow(row).find(text);
        if (at != std::string::npos) return std::to_string(at + 1) + "," + std::to_string(row);
    }
    return "";
}

// The menu must have the screen by atMs: in a browser the ESC would only leave the browser, and
// the y would not answer the Exit dialog.
void Quit(Session& s, std::uint64_t atMs) {
    s.Type(atMs, "\x1b");  // the menu's ESC: the Exit dialog
    s.Type(atMs + 200, "y");
}

TEST(ListCommands, NoMatchingFilesShowTheNoticeForHalfASecond) {
    Session s;
    s.WriteConfig("25", "Y");
    s.Extended(100, pc::scan::F3);
    std::string during, after;
    s.At(300, [&] { during = Find("     NO FILES FOUND!!       "); });
    s.At(700, [&] { after = Find("NO FILES FOUND!!"); });
    Quit(s, 900);
    EXPECT_EQ(s.Run(5000), 0);
    ASSERT_FALSE(during.empty());
    // The notice is sought with its padding, 28 columns wide, so the column found is that of its
    // first blank; the row is left open.
    EXPECT_EQ(during.substr(0, 3), "28,");
    EXPECT_TRUE(after.empty()) << "back at the menu after 500 ms";
}

TEST(ListCommands, FileInformationComesBeforeEachAnsiFileAndTheBrowserReturnsOnIt) {
    Session s;
    s.WriteConfig("25", "Y");
    s.WriteFile("AAFIRST.ANS", kPicture);
    s.WriteFile("ABSECOND.ANS", kPicture);
    s.Extended(100, pc::scan::F3);
    s.Extended(300, pc::scan::Down);
    s.Type(400, "\r");
    struct Seen {
        std::string name, picture;
        // Neither of the expected values, so a probe that never ran fails the checks.
        int busy = -1;
    };
    Seen info{}, shown{}, browserAgain{};
    int selection{};
    s.At(1000, [&] { info = {Find("ABSECOND.ANS"), Find("ONE PICTURE"), App.DisplayBusy}; });
    s.At(3000, [&] { shown = {Find("ABSECOND.ANS"), Find("ONE PICTURE"), App.DisplayBusy}; });
    s.Type(3100, "\x1b");  // ends the display's wait
    s.At(3300, [&] {
        browserAgain = {Find("ABSECOND.ANS"), Find("ONE PICTURE"), App.DisplayBusy};
        selection = App.FileSelection;
    });
    s.Type(3400, "\x1b");  // leaves the browser
    Quit(s, 3600);
    EXPECT_EQ(s.Run(10'000), 0);
    EXPECT_FALSE(info.name.empty()) << "the information screen names the file";
    EXPECT_TRUE(info.picture.empty());
    EXPECT_EQ(info.busy, 0);
    EXPECT_EQ(shown.picture, "1,1");
    EXPECT_EQ(shown.busy, 1) << "the saver is held off during the display";
    EXPECT_FALSE(browserAgain.name.empty());
    EXPECT_EQ(browserAgain.busy, 0);
    EXPECT_EQ(selection, 2);
}

TEST(ListCommands, CapturesAreShownWithoutFileInformation) {
    Session s;
    s.WriteConfig("25", "Y");
    std::string cells;
    // A capture is 80 x 25 cells of character and attribute, 4000 bytes; the first seven spell
    // CAPTURE in yellow on blue.
    for (int i = 0; i < 2000; ++i)
        cells += i < 7 ? std::string{"CAPTURE"[i], 0x1E} : std::string{' ', 0x07};
    s.WriteFile("SHOT.CAP", cells);
    s.Extended(100, pc::scan::F5);
    s.Type(300, "\r");
    std::string atInfoTime;
    int busy = -1;
    s.At(500, [&] {
        atInfoTime = harness::ScreenText(1, 1, 7);
        busy = App.DisplayBusy;
    });
    s.Type(700, "\r");    // ends the capture view
    s.Type(900, "\x1b");  // leaves the browser
    Quit(s, 1100);
    EXPECT_EQ(s.Run(5000), 0);
    EXPECT_EQ(atInfoTime, "CAPTURE");
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(App.ListMask, "*.cap");
}

TEST(ListCommands, TheClickThatPicksAPictureDoesNotAlsoEndIt) {
    Session s;
    s.WriteConfig("25", "N");
    s.WriteFile("ONE.ANS", kPicture);
    s.Type(100, "m");
    s.Type(300, "1");  // the mouse on
    s.Extended(1500, pc::scan::F3);
    auto click = [&s](std::uint64_t atMs, int column, int row) {
        // The mouse counts 8 units to a cell, from 0: column 5, row 2 is 32, 8.
        s.MouseMove(atMs, 8 * (column - 1), 8 * (row - 1));
        s.MouseButtons(atMs, 1);
        s.MouseButtons(atMs + 120, 0);  // a person's click lasts a while
    };
    click(2000, 5, 2);
    std::string afterPick, afterSecondClick;
    // By now the picking button has been up for 280 ms, so neither its press nor its release may
    // have ended the picture.
    s.At(2400, [&] { afterPick = Find("ONE PICTURE"); });
    click(2600, 40, 12);
    s.At(3000, [&] { afterSecondClick = Find("ONE.ANS"); });
    s.Run(3200);
    EXPECT_EQ(afterPick, "1,1");
    EXPECT_FALSE(afterSecondClick.empty()) << "the second click ends the picture's wait";
}

TEST(ListCommands, TheFiftyLineLayoutBrowsesInFiftyRows) {
    for (const std::uint8_t key : {pc::scan::F3, pc::scan::F5}) {
        Session s;
        s.WriteConfig("50", "N");
        s.WriteFile("ONE.ANS", kPicture);
        s.WriteFile("ONE.CAP", std::string(4000, ' '));
        s.Extended(100, key);
        int rows = 0;
        s.At(400, [&] { rows = pc::CurrentScreen().rows; });
        s.Type(500, "\x1b");
        Quit(s, 700);
        EXPECT_EQ(s.Run(5000), 0);
        // Printed as an int, since a std::uint8_t would come out as a character.
        EXPECT_EQ(rows, 50) << int{key};
    }
}

}  // namespace
