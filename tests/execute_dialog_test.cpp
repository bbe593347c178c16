/*
 * Runs the dialog that picks between an EXE list and a COM list, and follows it into the file
 * browser and the started programs. A test prepares the session's configuration and files,
 * schedules keys, clicks and screen samples, then calls RunExecuteDialog, which plays them until
 * the dialog returns or the stop time passes. App.ListMask shows afterwards which list was built.
 * Free memory before and after the dialog must agree, and with a mouse the pointer's hide and show
 * calls must balance.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/state/appstate.h"
#include "app/program.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/heap.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "services/mouse_support.h"
#include "tests/harness/scaffolds.h"
#include "tests/harness/session.h"
#include "ui/execute_dialog.h"

namespace {

using harness::ScreenText;
using harness::Session;

// Exactly 28 characters, blanks included, to match the 28 cells the tests read from column 28 of
// the top row.
constexpr const char* kNoFiles = "     NO FILES FOUND!!       ";

// Adds the free heap measured on either side of the dialog; a difference means that something
// allocated was not released.
struct DialogRun : harness::DialogRun {
    std::uint32_t freeBefore = 0, freeAfter = 0;
};

void RunExecuteDialog(Session& s, DialogRun& run, std::uint64_t stopMs = 3000) {
    harness::RunUntilReturn(s, run, stopMs, [&run] {
        run.freeBefore = FreeMemoryTotal();
        ExecuteDialog();
        // Not reached if the dialog is still open at stopMs. freeAfter then stays 0, so it may be
        // compared just for a run that returned.
        run.freeAfter = FreeMemoryTotal();
    });
}

// Stands in for the DOS emulator: the last argument is the program it runs.
constexpr const char* kLoggingEmulator =
    "#!/bin/sh\nfor a; do last=$a; done\necho \"$last\" >> runs.log\n";

TEST(ExecuteDialog, EscapeByKeyOrButtonLeavesWithoutAList) {
    struct Case {
        const char* name;
        const char* typed;
        int clickColumn, clickRow;  // 0: no click
        bool returns;
    };
    // The clicks pin down the ESC button: columns 53 to 63, with rows 9 and 11 both inside and
    // column 64 outside. Keys without a meaning here, Enter among them, must leave the dialog
    // open.
    const Case cases[] = {
        {"ESC key", "\x1b", 0, 0, true},
        {"ESC button, left edge", "", 53, 9, true},
        {"ESC button, far corner", "", 63, 11, true},
        {"beside the ESC button", "", 64, 10, false},
        {"above the buttons", "", 25, 8, false},
        {"other keys", "3a\r", 0, 0, false},
    };
    for (const Case& c : cases) {
        Session s;
        s.WriteConfig("25", "N");
        // A matching program exists, so a list opened by mistake would have something to show.
        s.WriteProgram("game.exe", "MZ\x90\x00");
        DialogRun run;
        run.withMouse = c.clickColumn != 0;
        if (*c.typed != '\0') s.Type(200, c.typed);
        if (c.clickColumn != 0) s.Click(300, c.clickColumn, c.clickRow);
        RunExecuteDialog(s, run);
        EXPECT_EQ(run.returned, c.returns) << c.name;
        EXPECT_EQ(App.ListMask, "") << c.name << ": no list was built";
        if (c.returns) {
            EXPECT_EQ(run.freeAfter, run.freeBefore) << c.name;
            // The expected value is withMouse because the balance holds true just for runs that
            // use the pointer.
            EXPECT_EQ(run.pointerBalanced, run.withMouse) << c.name;
        }
    }
}

TEST(ExecuteDialog, NoMatchingFilesShowsTheNoticeOnTheTopRowThenReturns) {
    struct Case {
        const char* name;
        const char* typed;
        int clickColumn;
        const char* mask;
    };
    // A COM file does not count for the EXE list, nor an EXE for the COM list.
    const Case cases[] = {
        {"key 1", "1", 0, "*.exe"},
        {"EXE button", "", 21, "*.exe"},
        {"key 2", "2", 0, "*.com"},
        {"COM button", "", 47, "*.com"},
    };
    for (const Case& c : cases) {
        Session s;
        s.WriteConfig("25", "N");
        // Writes the kind of program the mask does not match, so the folder is not empty and the
        // notice must come from the filter.
        s.WriteFile(std::string(c.mask) == "*.exe" ? "tool.com" : "game.exe", "x");
        DialogRun run;
        run.withMouse = c.clickColumn != 0;
        if (*c.typed != '\0') s.Type(200, c.typed);
        if (c.clickColumn != 0) s.Click(200, c.clickColumn, 10);
        std::string notice;
        // Sampled during the run, while the notice is up, since the dialog goes on to return by
        // itself.
        s.At(600, [&] { notice = ScreenText(28, 1, 28); });
        RunExecuteDialog(s, run);
        EXPECT_EQ(notice, kNoFiles) << c.name;
        EXPECT_TRUE(run.returned) << c.name << ": back to the main menu, not the dialog";
        EXPECT_EQ(App.ListMask, c.mask) << c.name;
        EXPECT_EQ(run.freeAfter, run.freeBefore) << c.name;
        EXPECT_EQ(run.pointerBalanced, run.withMouse)
            << c.name << ": no browser ran to hide the pointer";
    }
}

TEST(ExecuteDialog, ProgramsRunOneAfterAnotherUntilEscInTheList) {
    // Declared before the session, so it is destroyed after it and its display setting lasts for
    // the session's whole life.
    const harness::DisplayVariables display(":7");
    Session s;
    s.WriteConfig("25", "N");
    s.WriteProgram("fakebox", kLoggingEmulator);
    s.WriteProgram("alpha.exe", "MZ\x90\x00");
    s.WriteProgram("beta.exe", "MZ\x90\x00");
    s.Options().dosEmulator = (s.Dir() / "fakebox").string();
    // The schedule opens the EXE list, runs alpha with Enter, moves down and runs beta, runs beta
    // again, then leaves with ESC. The list has to come back after each program for the later keys
    // to reach it.
    s.Type(200, "1");
    s.Type(500, "\r");
    s.Extended(800, pc::scan::Down);
    s.Type(1000, "\r");
    s.Type(1300, "\r");  // the last selection is kept: beta again
    s.Type(1600, "\x1b");
    DialogRun run;
    RunExecuteDialog(s, run, 5000);
    EXPECT_TRUE(run.returned);
    // The log holds full host paths, one per line, because the emulator is handed the program's
    // real location as its last argument.
    const std::string alpha = (s.Dir() / "alpha.exe").string(),
                      beta = (s.Dir() / "beta.exe").string();
    EXPECT_EQ(s.ReadFile("runs.log"), alpha + "\n" + beta + "\n" + beta + "\n");
    EXPECT_EQ(run.freeAfter, run.freeBefore);
}

// With no emulator installed a DOS program cannot start: the error number
// waits on its own line for Enter, which shows the mode the program met.
TEST(ExecuteDialog, FiftyLineLayoutGivesTheExeListItsOwnBrowserAndTheComListThe25LineOne) {
    struct Case {
        const char* key;
        const char* file;
        std::uint16_t browserMode, programMode;
        int browserRows;  // rows of the browser's picture
    };
    // Both lists are browsed in mode 259, but the EXE list fills 50 rows and the COM list 25. The
    // mode the program meets differs as well: 3 after the EXE list, while the COM list leaves 259
    // in place.
    const Case cases[] = {{"1", "game.exe", 259, 3, 50}, {"2", "tool.com", 259, 259, 25}};
    for (const Case& c : cases) {
        Session s;
        s.WriteConfig("50", "N");
        s.WriteProgram(c.file, "MZ\x90\x00");
        s.Options().dosEmulator = "";
        s.Type(200, c.key);
        DialogRun run;
        std::uint16_t browserMode = 0, programMode = 0;
        std::string rowAfterPicture, errorLine;
        bool waiting = false;
        s.At(400, [&] {
            browserMode = pc::CurrentScreen().mode;
            // Row 26 is the first one below a 25-line picture: blank for the COM list, filled for
            // the EXE list.
            rowAfterPicture = harness::ScreenRow(26);
        });
        s.Type(500, "\r");
        s.At(700, [&] {
            programMode = pc::CurrentScreen().mode;
            const pc::ScreenView v = pc::CurrentScreen();
            errorLine = harness::ScreenRow(v.cursorY);  // 0-based: the row above the cursor
            // Taken at 700, before the Enter at 800, to show that the error line holds the dialog
            // back until a key comes.
            waiting = !run.returned;
        });
        // The letters before Enter must be swallowed by the wait and not reach the list that
        // follows. The ESC at 1100 then leaves that list.
        s.Type(800, "typed\r");
        s.Type(1100, "\x1b");
        RunExecuteDialog(s, run);
        EXPECT_EQ(browserMode, c.browserMode) << c.file;
        EXPECT_EQ(programMode, c.programMode) << c.file;
        // True on both sides for a blank row and a 25-row browser, false on both for text and 50
        // rows, so one check covers both cases.
        EXPECT_EQ(rowAfterPicture.find_first_not_of(' ') == std::string::npos, c.browserRows == 25)
            << c.file << ": row 26 " << rowAfterPicture;
        EXPECT_NE(errorLine.find("2 "), std::string::npos) << c.file << ": " << errorLine;
        EXPECT_TRUE(waiting) << c.file;
        EXPECT_TRUE(run.returned) << c.file << ": Enter, then ESC in the list";
    }
}

// The pointer rests over the COM button's place while the EXE list is left
// with ESC: only the EXE list runs.
TEST(ExecuteDialog, TheListsLastPointerPlaceFiresNoSecondAction) {
    Session s;
    s.WriteConfig("25", "N");
    DialogRun run;
    run.withMouse = true;
    // There is no COM file, so a wrongly opened COM list would betray itself twice: by the notice
    // on the top row and by the mask *.com.
    s.WriteProgram("game.exe", "MZ\x90\x00");
    s.Type(200, "1");
    // Pixels of column 40, row 10. The pointer is moved there without a button press, so nothing
    // has been chosen with it.
    s.MouseMove(300, 8 * 39, 8 * 9);
    s.Type(500, "\x1b");
    std::string topRow;
    // Read 200 ms after the ESC, when a second action would have put its notice on the screen.
    s.At(700, [&] { topRow = ScreenText(28, 1, 28); });
    RunExecuteDialog(s, run);
    EXPECT_TRUE(run.returned);
    EXPECT_TRUE(run.pointerBalanced) << "the browser hid the pointer, the dialog not again";
    EXPECT_EQ(App.ListMask, "*.exe");
    EXPECT_NE(topRow, kNoFiles);
}

}  // namespace
