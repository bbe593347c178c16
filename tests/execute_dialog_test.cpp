#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "app/appstate.h"
#include "app/program.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/heap.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "services/mouse_support.h"
#include "tests/harness/session.h"
#include "ui/execute_dialog.h"

namespace {

using harness::ScreenText;
using harness::Session;

constexpr const char* kNoFiles = "     NO FILES FOUND!!       ";

bool gWithMouse;
bool gReturned;
bool gPointerBalanced;
std::uint32_t gFreeBefore, gFreeAfter;

void StartThenExecuteDialog() {
    StartUp();
    if (gWithMouse && MouseReset()) App.MouseEnabled = 1;
    gFreeBefore = FreeMemoryTotal();
    ExecuteDialog();
    gFreeAfter = FreeMemoryTotal();
    gReturned = true;
    if (App.MouseEnabled != 0) gPointerBalanced = harness::PointerShowsAndHidesPaired();
    Halt(0);
}

void WriteProgram(const Session& s, const std::string& name, std::string_view text) {
    s.WriteFile(name, text);
    ::chmod((s.Dir() / name).c_str(), 0755);
}

// Stands in for the DOS emulator: the last argument is the program it runs.
constexpr const char* kLoggingEmulator =
    "#!/bin/sh\nfor a; do last=$a; done\necho \"$last\" >> runs.log\n";

Session& Prepared(Session& s, const char* lineMode = "25") {
    s.WriteConfig(lineMode, "N");
    gWithMouse = false;
    gReturned = false;
    gPointerBalanced = false;
    return s;
}

TEST(ExecuteDialog, EscapeByKeyOrButtonLeavesWithoutAList) {
    struct Case {
        const char* name;
        const char* typed;
        int clickColumn, clickRow;  // 0: no click
        bool returns;
    };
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
        Prepared(s);
        WriteProgram(s, "game.exe", "MZ\x90\x00");
        gWithMouse = c.clickColumn != 0;
        if (*c.typed != '\0') s.Type(200, c.typed);
        if (c.clickColumn != 0) s.Click(300, c.clickColumn, c.clickRow);
        s.Run(3000, StartThenExecuteDialog);
        EXPECT_EQ(gReturned, c.returns) << c.name;
        EXPECT_EQ(App.ListMask, "") << c.name << ": no list was built";
        if (c.returns) {
            EXPECT_EQ(gFreeAfter, gFreeBefore) << c.name;
            EXPECT_EQ(gPointerBalanced, gWithMouse) << c.name;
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
        Prepared(s);
        s.WriteFile(std::string(c.mask) == "*.exe" ? "tool.com" : "game.exe", "x");
        gWithMouse = c.clickColumn != 0;
        if (*c.typed != '\0') s.Type(200, c.typed);
        if (c.clickColumn != 0) s.Click(200, c.clickColumn, 10);
        static std::string notice;
        notice.clear();
        s.At(600, [] { notice = ScreenText(28, 1, 28); });
        s.Run(3000, StartThenExecuteDialog);
        EXPECT_EQ(notice, kNoFiles) << c.name;
        EXPECT_TRUE(gReturned) << c.name << ": back to the main menu, not the dialog";
        EXPECT_EQ(App.ListMask, c.mask) << c.name;
        EXPECT_EQ(gFreeAfter, gFreeBefore) << c.name;
        EXPECT_EQ(gPointerBalanced, gWithMouse) << c.name << ": no browser ran to hide the pointer";
    }
}

TEST(ExecuteDialog, ProgramsRunOneAfterAnotherUntilEscInTheList) {
    const harness::DisplayVariables display(":7");
    Session s;
    Prepared(s);
    WriteProgram(s, "fakebox", kLoggingEmulator);
    WriteProgram(s, "alpha.exe", "MZ\x90\x00");
    WriteProgram(s, "beta.exe", "MZ\x90\x00");
    s.Options().dosEmulator = (s.Dir() / "fakebox").string();
    s.Type(200, "1");
    s.Type(500, "\r");
    s.Extended(800, pc::scan::Down);
    s.Type(1000, "\r");
    s.Type(1300, "\r");  // the last selection is kept: beta again
    s.Type(1600, "\x1b");
    s.Run(5000, StartThenExecuteDialog);
    EXPECT_TRUE(gReturned);
    const std::string alpha = (s.Dir() / "alpha.exe").string(),
                      beta = (s.Dir() / "beta.exe").string();
    EXPECT_EQ(s.ReadFile("runs.log"), alpha + "\n" + beta + "\n" + beta + "\n");
    EXPECT_EQ(gFreeAfter, gFreeBefore);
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
    const Case cases[] = {{"1", "game.exe", 259, 3, 50}, {"2", "tool.com", 259, 259, 25}};
    for (const Case& c : cases) {
        Session s;
        Prepared(s, "50");
        WriteProgram(s, c.file, "MZ\x90\x00");
        s.Options().dosEmulator = "";
        s.Type(200, c.key);
        static std::uint16_t browserMode, programMode;
        static std::string rowAfterPicture, errorLine;
        static bool waiting;
        s.At(400, [] {
            browserMode = pc::CurrentScreen().mode;
            rowAfterPicture = harness::ScreenRow(26);
        });
        s.Type(500, "\r");
        s.At(700, [] {
            programMode = pc::CurrentScreen().mode;
            const pc::ScreenView v = pc::CurrentScreen();
            errorLine = harness::ScreenRow(v.cursorY);  // 0-based: the row above the cursor
            waiting = !gReturned;
        });
        s.Type(800, "typed\r");
        s.Type(1100, "\x1b");
        s.Run(3000, StartThenExecuteDialog);
        EXPECT_EQ(browserMode, c.browserMode) << c.file;
        EXPECT_EQ(programMode, c.programMode) << c.file;
        EXPECT_EQ(rowAfterPicture.find_first_not_of(' ') == std::string::npos, c.browserRows == 25)
            << c.file << ": row 26 " << rowAfterPicture;
        EXPECT_NE(errorLine.find("2 "), std::string::npos) << c.file << ": " << errorLine;
        EXPECT_TRUE(waiting) << c.file;
        EXPECT_TRUE(gReturned) << c.file << ": Enter, then ESC in the list";
    }
}

// The pointer rests over the COM button's place while the EXE list is left
// with ESC: only the EXE list runs.
TEST(ExecuteDialog, TheListsLastPointerPlaceFiresNoSecondAction) {
    Session s;
    Prepared(s);
    gWithMouse = true;
    WriteProgram(s, "game.exe", "MZ\x90\x00");
    s.Type(200, "1");
    s.MouseMove(300, 8 * 39, 8 * 9);
    s.Type(500, "\x1b");
    static std::string topRow;
    s.At(700, [] { topRow = ScreenText(28, 1, 28); });
    s.Run(3000, StartThenExecuteDialog);
    EXPECT_TRUE(gReturned);
    EXPECT_TRUE(gPointerBalanced) << "the browser hid the pointer, the dialog not again";
    EXPECT_EQ(App.ListMask, "*.exe");
    EXPECT_NE(topRow, kNoFiles);
}

}  // namespace
