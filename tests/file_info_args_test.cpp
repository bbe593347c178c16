// The information screen with arguments: the real name, the format, the
// font, every SAUCE field and the whole comment block, until a key.
#include <gtest/gtest.h>

#include <string>

#include "app/state/appstate.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "tests/harness/session.h"
#include "tests/sauce_fixture.h"

namespace {

using harness::ScreenText;
using harness::Trimmed;

struct LaunchWith {
    explicit LaunchWith(LaunchOptions options) { Launch = std::move(options); }
    ~LaunchWith() { Launch = LaunchOptions{}; }
    LaunchWith(const LaunchWith&) = delete;
    LaunchWith& operator=(const LaunchWith&) = delete;
};

// A record with that many comment lines "comment 1" ..., behind the art.
std::string WithComments(const std::string& art, int lines, const std::string& font,
                         char dataType = 1, char fileType = 1) {
    std::string block = "COMNT";
    for (int i = 1; i <= lines; ++i) {
        std::string line = "comment " + std::to_string(i);
        line.resize(64, ' ');
        block += line;
    }
    std::string record =
        fixture::SauceRecordBytes("Dusk", static_cast<std::uint8_t>(lines), 0x03, 80, font);
    record[94] = dataType;
    record[95] = fileType;
    return art + "\x1a" + block + record;
}

LaunchOptions Pager(const harness::Session& s, const std::string& realName) {
    LaunchOptions o;
    o.arguments = true;
    o.fullAnsi = true;
    o.info = true;
    o.files = {{s.Dir().string(), "PIC.XB", realName}};
    return o;
}

// A row's text from a column, without the blanks around it.
std::string Text(int column, int row, int width = 80) {
    std::string text = Trimmed(ScreenText(column, row, width - column + 1));
    return text.substr(std::min(text.size(), text.find_first_not_of(' ')));
}

TEST(FileInfoWithArguments, TheWholeRecordTheNameTheFormatAndTheFont) {
    harness::Session s;
    s.WriteFile("pic.xb", WithComments("\x1b[31mart", 6, "Amiga Topaz 2+"));
    const std::string name = "my art/a long name, with spaces (1) \xc3\xa9.ans";
    LaunchWith launch(Pager(s, name));
    std::vector<std::string> first, scrolled;
    s.At(5000, [&first] {
        first.push_back(Text(35, 11, 59));
        for (int row = 16; row <= 25; ++row) first.push_back(Text(1, row));
    });
    s.Extended(5100, pc::scan::Down);
    s.Extended(5200, pc::scan::PgDn);
    s.Extended(5300, pc::scan::PgDn);
    s.Extended(5350, pc::scan::PgDn);
    s.At(5400, [&scrolled] {
        for (int row = 22; row <= 25; ++row) scrolled.push_back(Text(1, row));
    });
    s.Type(6000, "x");  // ends the screen
    s.Type(7000, "x");  // ends the picture's wait
    EXPECT_EQ(s.Run(9000), 0);
    EXPECT_EQ(first, (std::vector<std::string>{
                         "my art/a long name, with",
                         "Font:   Amiga Topaz 2+ (not here: drawn in IBM VGA)",
                         "Title:  Dusk",
                         "Author: Artist",
                         "Group:  Group",
                         "Date:   07/04/1996",
                         "Width:  80  iCE colours",
                         "Format: ANSI",
                         "Name:   " + name,
                         "Type:   Character ANSi (1/1)",
                         "(lines 1-3 of 12: the arrows, PgUp, PgDn)",
                     }));
    // Down by one and two pages of three, held at the last page: the end of the comments.
    EXPECT_EQ(scrolled, (std::vector<std::string>{"comment 4", "comment 5", "comment 6",
                                                  "(lines 10-12 of 12: the arrows, PgUp, PgDn)"}));
}

TEST(FileInfoWithArguments, TheScreenWaitsForAKeyAndTheKeyIsNotThePictures) {
    harness::Session s;
    s.WriteFile("pic.xb", WithComments("XBIN", 0, "", 6, 0));
    LaunchWith launch(Pager(s, "pic.xb"));
    std::string at4s, after;
    s.At(4000, [&at4s] { at4s = Text(1, 9); });
    s.Type(4500, "q");
    s.At(5000, [&after] { after = Text(1, 9); });
    s.Type(6000, "x");
    EXPECT_EQ(s.Run(8000), 0);
    EXPECT_NE(at4s.find("Extended File Information"), std::string::npos) << at4s;
    // The picture, with its end wait: the q went to the information screen.
    EXPECT_EQ(after.find("Extended File Information"), std::string::npos) << after;
}

}  // namespace
