/*
 * Runs the mouse dialog once for each case of driver, starting state and input, and checks its
 * message, the enabled flag and the pointer it leaves behind. The input is scheduled before the
 * run, the message is read from the screen while the dialog is still up, and the pointer is read
 * after it returns.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/state/appstate.h"
#include "app/program.h"
#include "platform/failure.h"
#include "platform/mouse.h"
#include "services/mouse_dialog.h"
#include "services/mouse_support.h"
#include "tests/harness/scaffolds.h"
#include "tests/harness/session.h"

namespace {

using harness::Session;

// One run of the dialog. The message is compared as a prefix of the screen text, letter for
// letter, so its spelling has to match what the dialog draws.
struct Case {
    const char* name;
    pc::MouseDriverKind driver;
    bool startEnabled;
    const char* typed;
    int clickColumn;  // 0: no click
    const char* message;
    int enabledAfter;
};

TEST(MouseDialog, OnOffAndEsc) {
    const Case cases[] = {
        {"on, microsoft", pc::MouseDriverKind::Microsoft, false, "1", 0,
         "Microsoft of Compatable Installed", 1},
        {"on, logitech", pc::MouseDriverKind::Logitech, false, "1", 0,
         "Logitech or Compatable Installed", 1},
        {"on, no driver", pc::MouseDriverKind::None, false, "1", 0, "No Mouse Detected.", 0},
        {"on again", pc::MouseDriverKind::Microsoft, true, "1", 0,
         "Microsoft of Compatable Installed", 1},
        {"off", pc::MouseDriverKind::Microsoft, true, "2", 0, "Mouse Un-Installed.", 0},
        {"off while off", pc::MouseDriverKind::Microsoft, false, "2", 0, "Mouse Un-Installed.", 0},
        {"escape", pc::MouseDriverKind::Microsoft, true, "\x1b", 0, "", 1},
        {"key beats pointer", pc::MouseDriverKind::Microsoft, true, "1", 40,
         "Microsoft of Compatable Installed", 1},
        {"click off", pc::MouseDriverKind::Microsoft, true, "", 40, "Mouse Un-Installed.", 0},
        {"click esc", pc::MouseDriverKind::Microsoft, true, "", 60, "", 1},
    };
    for (const Case& c : cases) {
        Session s;
        s.WriteConfig("25", "Y");
        s.Options().mouse = c.driver;
        if (c.clickColumn != 0) {
            // Mouse positions are in pixels, 8 to a text cell and counted from 0: column 40
            // becomes 312, and 8 x 9 is the tenth row.
            s.MouseMove(150, 8 * (c.clickColumn - 1), 8 * 9);
            // With a key in the case, the click falls in the same millisecond, so the two compete
            // and the key must win. Without one it follows the move by a millisecond.
            s.MouseButtons(c.typed[0] != 0 ? 150 : 151, 1);
        }
        s.Type(150, c.typed);
        std::string status;
        // Reads 33 cells, the length of the longest message.
        s.At(450, [&] { status = harness::ScreenText(31, 13, 33); });
        pc::MousePointer pointerAfter{};
        bool showsAfter = false;
        const int code = harness::RunAfterStartUp(s, 5000, c.startEnabled, [&] {
            MouseDialog();
            pointerAfter = pc::CurrentMousePointer();
            MouseShow();  // what the next dialog does on entry
            showsAfter = pc::CurrentMousePointer().visible;
            Halt(0);
        });
        EXPECT_EQ(code, 0) << c.name;
        EXPECT_EQ(status.substr(0, std::string(c.message).size()), c.message) << c.name;
        EXPECT_EQ(App.MouseEnabled, c.enabledAfter) << c.name;
        EXPECT_FALSE(pointerAfter.visible) << c.name;
        // Without a driver or with the mouse off there is no pointer to bring back. Otherwise a
        // single show must be enough, which fails if the dialog hides the pointer once more than
        // it shows it.
        if (c.driver != pc::MouseDriverKind::None && App.MouseEnabled == 1) {
            EXPECT_TRUE(showsAfter) << c.name << ": one show makes the pointer visible again";
        }
    }
}

}  // namespace
