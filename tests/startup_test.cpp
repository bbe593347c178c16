#include <gtest/gtest.h>

#include "app/appstate.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/interrupts.h"
#include "tests/harness/session.h"

namespace {

using harness::Session;

TEST(StartUp, MissingConfigurationReportsErrorTwoAndEndsWithOne) {
    Session s;
    EXPECT_EQ(s.Run(), 1);
    EXPECT_EQ(harness::ScreenRow(1).substr(0, 12), "ERROR CODE 2");
    EXPECT_EQ(harness::ScreenRow(2).substr(0, 22), "KQ-ZR495.CFG not found");
    EXPECT_EQ(s.Host().TeletypeText(), "ERROR CODE 2\r\nKQ-ZR495.CFG not found\r\n");
    EXPECT_FALSE(s.Host().Activated()) << "no text mode may be set before the message";
    EXPECT_EQ(GetVector(0x08), pc::BiosTimerHandler());
    EXPECT_EQ(GetVector(0x09), pc::BiosKeyboardHandler());
}

struct LineModeCase {
    const char* line5;
    int lineMode;
};

TEST(StartUp, LineFiveGivesLineMode) {
    const LineModeCase cases[] = {{"25", 25}, {"50", 50}, {"50xyz", 50}, {" 25", 0}, {"5", 0}, {"", 0}, {"2550", 25}};
    for (const auto& c : cases) {
        Session s;
        s.WriteConfig(c.line5, "Y");
        EXPECT_EQ(s.Run(), 0) << c.line5;
        EXPECT_EQ(App.LineMode, c.lineMode) << '"' << c.line5 << '"';
    }
}

}  // namespace
