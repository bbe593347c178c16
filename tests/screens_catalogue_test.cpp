/*
 * Checks the stored text screens by decoding each one into a private buffer and comparing the
 * cells with tables of expected rows, texts, blank fields and button boxes. The buffer starts out
 * filled with a marker byte, so a test can tell a cell the stream drew from one it skipped. The
 * streams are also walked code by code, without drawing, to check how they end and how many lines
 * they hold. The saver's logo is plain cell data and is read directly, while the last test draws
 * through DrawScreen into the shared text video memory. Rows and columns count from 1 as on the
 * screen, while start cells count from 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "screens/catalogue.h"
#include "screens/codec.h"
#include "screens/saver_logo.h"

namespace {

// A cell counts as skipped only when its character and its attribute both still hold this value,
// so a screen that drew character 0xEE in attribute 0xEE would look as if it had left that cell
// alone.
constexpr std::uint8_t kUntouched = 0xEE;
// Two bytes a cell make this 16384 cells, far more than the 4000 cells of 50 rows, so the tallest
// screens fit.
constexpr std::size_t kBytes = 32768;

// The member initializer fills the buffer before the constructor body decodes into it. That order
// is what makes Written() meaningful.
struct Picture {
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(kBytes, kUntouched);
    explicit Picture(const CrunchedScreen& s) {
        DecodeCrunched(memory.data(), kBytes, s.Data, s.StartCell, s.Length);
    }
    // Character and attribute alternate, character first. Column 14 of row 10 is cell 9 * 80 + 13
    // = 733, so its character is byte 1466 and its attribute byte 1467.
    std::uint8_t Char(int col, int row) const { return memory[((row - 1) * 80 + col - 1) * 2]; }
    std::uint8_t Attr(int col, int row) const { return memory[((row - 1) * 80 + col - 1) * 2 + 1]; }
    bool Written(int col, int row) const {
        return Char(col, row) != kUntouched || Attr(col, row) != kUntouched;
    }
    // Reads consecutive cells without stopping at column 80, so a length that is too long for the
    // row carries on into the next one. Skipped cells come back as 0xEE characters, which never
    // equal a blank.
    std::string Text(int col, int row, std::size_t n) const {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += static_cast<char>(Char(col + static_cast<int>(i), row));
        return s;
    }
};

// Walks a stream by its codes: the number of next-line codes, whether the
// last code is one, and whether every code's operands lie inside the stream.
struct StreamShape {
    int nextLines = 0;
    bool endsWithNextLine = false;
    bool complete = true;
};
// Steps over operands so that they are not taken for codes: in 26, 3, 24 the 24 is the character
// to repeat, not a next-line code. A code cut off by the end of the stream clears complete and
// also ends the loop, because the step carries i past Length. An empty stream is complete but does
// not end with a next line.
StreamShape Shape(const CrunchedScreen& s) {
    StreamShape shape;
    for (std::size_t i = 0; i < s.Length;) {
        const std::uint8_t code = s.Data[i];
        const std::size_t size = code == 25 ? 2 : code == 26 ? 3 : 1;
        if (i + size > s.Length) shape.complete = false;
        shape.nextLines += code == 24;
        shape.endsWithNextLine = code == 24;
        i += size;
    }
    return shape;
}

// What a screen must look like from outside: the first and last rows it draws on, both inclusive,
// and its number of next-line codes. That number can exceed the rows drawn, since empty rows above
// and below need codes too; FileInfoScreen draws rows 8 to 15 but has 50 of them.
struct ScreenRows {
    const char* name;
    const CrunchedScreen* screen;
    int firstRow, lastRow, nextLines;
};

// Keeps the addresses of the catalogue's own screen objects, not copies, because the test looks
// these addresses up in ScreenCatalogue.
std::vector<ScreenRows> AllScreens() {
    std::vector<ScreenRows> all = {
        {"MainMenuScreen25", &MainMenuScreen25, 1, 25, 25},
        {"MainMenuScreen50", &MainMenuScreen50, 1, 25, 23},
        {"BrowserScreen25", &BrowserScreen25, 1, 25, 25},
        {"BrowserScreen50", &BrowserScreen50, 1, 50, 50},
        {"FileInfoScreen", &FileInfoScreen, 8, 15, 50},
        {"DirectoryScreen", &DirectoryScreen, 7, 14, 25},
        {"FileMaskScreen", &FileMaskScreen, 7, 12, 25},
        {"DelayMeterScreen", &DelayMeterScreen, 1, 25, 25},
        {"VideoModeScreen", &VideoModeScreen, 4, 15, 25},
        {"SaverTimerScreen", &SaverTimerScreen, 2, 20, 25},
        {"HelpMenuScreen", &HelpMenuScreen, 2, 22, 25},
        {"ExecuteScreen", &ExecuteScreen, 7, 13, 25},
        {"ExitScreen", &ExitScreen, 7, 13, 25},
        {"MouseScreen", &MouseScreen, 7, 14, 25},
        {"ModScreen", &ModScreen, 7, 13, 25},
        {"VolumeScreen", &VolumeScreen, 6, 18, 25},
    };
    for (int k = 1; k <= kHelpTopics; ++k)
        all.push_back({"HelpTopicScreen", &HelpTopicScreen(k), 2, 19, 25});
    // These screens start at row 10 instead of row 1, so they need only the eight next-line codes
    // of rows 10 to 17, where the full-height ones have 25.
    for (int m = 1; m <= kSaverMinutesMax; ++m)
        all.push_back({"SaverMinutesScreen", &SaverMinutesScreen(m), 10, 17, 8});
    return all;
}

// The row limits are tight in both directions: drawing outside them fails, and so does leaving the
// first or last of them without a single drawn cell.
TEST(ScreensCatalogue, EveryScreenStaysInItsRowsAndEndsItsLastLine) {
    const auto all = AllScreens();
    // Ties the table above to the catalogue's count: a newly stored screen fails here until it
    // gets an entry with its rows and next-line count.
    ASSERT_EQ(all.size(), kStoredScreens);
    std::set<const CrunchedScreen*> listed;
    // Compares by address, so a second screen object with the same contents would not count as
    // listed.
    for (const NamedScreen& n : ScreenCatalogue) listed.insert(n.Screen);
    for (const ScreenRows& s : all) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(listed.count(s.screen)) << "missing from the catalogue";
        // Row 10 begins at cell 9 * 80 = 720. The pair of first row 10 and eight next lines
        // singles out the saver minutes; the other entries must start at cell 0.
        EXPECT_EQ(s.screen->StartCell, s.firstRow == 10 && s.nextLines == 8 ? 720 : 0);
        const StreamShape shape = Shape(*s.screen);
        EXPECT_TRUE(shape.complete);
        EXPECT_TRUE(shape.endsWithNextLine);
        EXPECT_EQ(shape.nextLines, s.nextLines);
        const Picture p(*s.screen);
        bool drawsFirst = false, drawsLast = false;
        for (int row = 1; row <= 50; ++row)
            for (int col = 1; col <= 80; ++col) {
                if (!p.Written(col, row)) continue;
                drawsFirst |= row == s.firstRow;
                drawsLast |= row == s.lastRow;
                const bool mainMenu50Blanks =
                    s.screen == &MainMenuScreen50 && (row - 1) * 80 + col <= 1986;
                EXPECT_TRUE((row >= s.firstRow && row <= s.lastRow) || mainMenu50Blanks)
                    << "writes column " << col << " of row " << row;
            }
        EXPECT_TRUE(drawsFirst && drawsLast);
    }
    // Numbers just outside the valid range, on either side, give one shared empty screen, so
    // drawing it writes nothing.
    EXPECT_EQ(&HelpTopicScreen(0), &HelpTopicScreen(14));
    EXPECT_EQ(HelpTopicScreen(14).Length, 0);
    EXPECT_EQ(SaverMinutesScreen(31).Length, 0);
}

// The row comes before the column here, while Picture's methods take the column first; the calls
// below swap them.
struct Quote {
    const CrunchedScreen* screen;
    int row, col;
    std::string text;  // CP437
};

TEST(ScreensCatalogue, QuotedTextsStandAtTheirPlaces) {
    // The delay meter's numbers stand in a separate literal because a hex escape takes in every
    // hex digit that follows: written together, \xC4 and 20 would be read as the single escape
    // \xC420.
    const std::vector<Quote> quotes = {
        {&MainMenuScreen25, 1, 1, " <VoXa> ANSi Viewer "},
        {&MainMenuScreen25, 1, 64, "Version  4.95"},
        {&MainMenuScreen25, 25, 62, "<VoXa> Productions"},
        {&MainMenuScreen25, 7, 22, "[F1->"},
        {&MainMenuScreen25, 8, 22, "[F2->"},
        {&MainMenuScreen25, 9, 22, "[F3->"},
        {&MainMenuScreen25, 10, 22, "[F4->"},
        {&MainMenuScreen25, 11, 22, "[F5->"},
        {&MainMenuScreen25, 12, 22, "[F6->"},
        {&MainMenuScreen25, 13, 22, "[F7->"},
        {&MainMenuScreen25, 14, 22, "[F8->"},
        {&MainMenuScreen25, 15, 22, "[F9->"},
        {&MainMenuScreen25, 16, 22, "[F10>"},
        {&MainMenuScreen25, 17, 22, "[ H->"},
        {&MainMenuScreen25, 18, 22, "[ M->"},
        {&MainMenuScreen25, 19, 22, "[ESC>"},
        {&BrowserScreen25, 24, 4,
         "[+/-/\x18/\x19/-\x10/\x11-/HOME/END/PgUp/PgDn]=CONTROL [ESC]=EXIT [ENTER]=VIEW"},
        {&BrowserScreen25, 24, 71, "Pg.  /  "},
        {&BrowserScreen50, 44, 3, "[\x18]-Up 1 ANSi"},
        {&BrowserScreen50, 45, 3, "[\x19]-Dn 1 ANSi"},
        {&BrowserScreen50, 46, 3, "[\x10]-Rt 1 ANSi"},
        {&BrowserScreen50, 47, 3, "[\x11]-Lt 1 ANSi"},
        {&BrowserScreen50, 48, 3, "[PgUp]-Up 10 ANSis"},
        {&BrowserScreen50, 49, 3, "[PgDn]-Dn 10 ANSis"},
        {&BrowserScreen50, 44, 24, "[HOME]-Goto First ANSi"},
        {&BrowserScreen50, 45, 24, "[END]-Goto Last ANSi"},
        {&BrowserScreen50, 46, 24, "[+]-Up 1 Page"},
        {&BrowserScreen50, 47, 24, "[-]-Dn 1 Page"},
        {&BrowserScreen50, 48, 24, "[ESC]-EXIT"},
        {&BrowserScreen50, 49, 24, "[ENTER]-View ANSi"},
        {&BrowserScreen50, 45, 73, "Page"},
        {&BrowserScreen50, 47, 74, "of"},
        {&FileInfoScreen, 11, 25, "File Name:"},
        {&FileInfoScreen, 12, 25, "File Size:"},
        {&FileInfoScreen, 13, 25, "File Date:"},
        {&FileInfoScreen, 14, 28, "Artist:"},
        {&DirectoryScreen, 8, 26, "Beginning Directory"},
        {&DirectoryScreen, 9, 26, ">"},
        {&DirectoryScreen, 10, 26, "Current Directory"},
        {&DirectoryScreen, 11, 26, ">"},
        {&DirectoryScreen, 12, 26, "New Directory <CR>=Current"},
        {&DirectoryScreen, 13, 26, ">"},
        {&FileMaskScreen, 8, 24, "Current File Mask"},
        {&FileMaskScreen, 9, 24, ">"},
        {&FileMaskScreen, 10, 24, "Enter New File Mask <CR>=Current"},
        {&FileMaskScreen, 11, 24, ">"},
        {&DelayMeterScreen, 4, 25,
         "\xC4 \xC4"
         "20"},
        {&DelayMeterScreen, 14, 25,
         "\xC4 \xC4"
         "10"},
        {&DelayMeterScreen, 24, 25,
         "\xC4 \xC4"
         "00"},
        {&DelayMeterScreen, 10, 51, "[\x18]:Up 1 [ENTER]:Save"},
        {&DelayMeterScreen, 11, 51, "[\x19]:Dn 1   [ESC]:Exit"},
        {&DelayMeterScreen, 12, 51, "[PgUp]:20 [PgDn]:00"},
        {&VideoModeScreen, 7, 26, "[ESC]: EXIT"},
        {&VideoModeScreen, 8, 26, "[1]: Mono 40 Columns"},
        {&VideoModeScreen, 9, 26, "[2]: Color 40 Columns"},
        {&VideoModeScreen, 10, 26, "[3]: Mono 80 Columns"},
        {&VideoModeScreen, 11, 26, "[4]: Color 80 Columns"},
        {&VideoModeScreen, 12, 26, "[5]: 50 Line VGA Mode"},
        {&VideoModeScreen, 14, 26, "CURRENT=> <        NEW=> <"},
        {&SaverTimerScreen, 3, 23, "[+]=Increase Time 1 Min     [ESC]=Exit"},
        {&SaverTimerScreen, 4, 23, "[-]=Decrease Time 1 Min  [RETURN]=Save"},
        {&HelpMenuScreen, 5, 27, "<ESC> Returns to Main Menu"},
        {&MouseScreen, 13, 22, "STATUS:"},
        {&MouseScreen, 13, 30, "["},
        {&MouseScreen, 13, 63, "]"},
        {&VolumeScreen, 9, 15, "0%        20%       40%       60%       80%      100%"},
        {&VolumeScreen, 10, 14, "\xDB" + std::string(51, '\xF9') + "\xDB"},
        {&VolumeScreen, 15, 16, "[\xC4\x10]= Up 1  [HOME]=0   [PgUp]=Up 10     [ESC]=Exit"},
        {&VolumeScreen, 16, 16, "[\x11\xC4]= Down 1 [END]=100 [PgDn]=Down 10 [ENTER]=Save"},
    };
    for (const Quote& q : quotes) {
        const Picture p(*q.screen);
        // Reads exactly as many cells as the quote has bytes, so blanks inside or at the ends of a
        // quote are compared as well.
        EXPECT_EQ(p.Text(q.col, q.row, q.text.size()), q.text)
            << "row " << q.row << " column " << q.col;
    }
}

// Titles without a fixed column: somewhere on their row, inside the frame.
TEST(ScreensCatalogue, CentredTitlesStandOnTheirRows) {
    // The column is 0 because it is not used: the loop searches all 80 cells of the row. A short
    // title such as MOD is therefore also found inside a longer word.
    const Quote titles[] = {
        {&FileInfoScreen, 9, 0, "Extended File Information"},
        {&VideoModeScreen, 5, 0, "GRAPHICS MODE SELECTION"},
        {&HelpMenuScreen, 3, 0, "HELP  MENU"},
        {&HelpMenuScreen, 4, 0, "Select a Topic and Press <CR>"},
        {&ExecuteScreen, 8, 0, "DISPLAY VGA"},
        {&ExitScreen, 8, 0, "EXIT to DOS"},
        {&MouseScreen, 8, 0, "MOUSE SUPPORT"},
        {&ModScreen, 8, 0, "MOD"},
        {&VolumeScreen, 7, 0, "VOLUME"},
        {&DelayMeterScreen, 1, 0, "DELAY"},
        {&DelayMeterScreen, 2, 0, "METER(ms)"},
        {&BrowserScreen50, 44, 0, "WHILE ANSi IS"},
        {&BrowserScreen50, 45, 0, "DISPLAYING"},
        {&BrowserScreen50, 46, 0, "[ S ]-Snapshot"},
        {&BrowserScreen50, 47, 0, "[ P ]-Pause"},
        {&BrowserScreen50, 48, 0, "[ESC]-Abort/Exit"},
    };
    for (const Quote& t : titles) {
        const Picture p(*t.screen);
        EXPECT_NE(p.Text(1, t.row, 80).find(t.text), std::string::npos) << t.text;
    }
}

// A rectangle given as row, column, row, column with both corners included: 9, 27, 9, 60 is one
// row of 34 cells.
struct Field {
    const CrunchedScreen* screen;
    int row1, col1, row2, col2;
};

// A skipped cell holds 0xEE and fails, so the screen has to draw the blanks itself and thereby
// wipe whatever stood in the field before. Attributes are not compared, so fields may have any
// colour.
TEST(ScreensCatalogue, FieldCellsAreBlank) {
    const Field fields[] = {
        {&MainMenuScreen25, 7, 28, 19, 55}, {&BrowserScreen25, 2, 2, 21, 79},
        {&BrowserScreen25, 24, 74, 24, 75}, {&BrowserScreen25, 24, 77, 24, 78},
        {&BrowserScreen50, 2, 2, 41, 79},   {&BrowserScreen50, 47, 71, 47, 72},
        {&BrowserScreen50, 47, 76, 47, 77}, {&FileInfoScreen, 11, 35, 14, 59},
        {&DirectoryScreen, 9, 27, 9, 60},   {&DirectoryScreen, 11, 27, 11, 60},
        {&DirectoryScreen, 13, 27, 13, 60}, {&FileMaskScreen, 9, 25, 9, 59},
        {&FileMaskScreen, 11, 25, 11, 59},  {&DelayMeterScreen, 4, 26, 24, 26},
        {&VideoModeScreen, 14, 35, 14, 35}, {&VideoModeScreen, 14, 50, 14, 50},
        {&HelpMenuScreen, 7, 26, 19, 53},   {&MouseScreen, 13, 31, 13, 62},
        {&ModScreen, 12, 18, 12, 66},
    };
    for (const Field& f : fields) {
        const Picture p(*f.screen);
        for (int row = f.row1; row <= f.row2; ++row)
            for (int col = f.col1; col <= f.col2; ++col)
                EXPECT_EQ(p.Char(col, row), ' ') << "column " << col << " row " << row;
    }
    // Columns 1 to 13 lie left of the clock's frame, which starts at column 14. They have to be
    // drawn as blanks, not skipped.
    for (int m = 1; m <= kSaverMinutesMax; ++m) {
        const Picture p(SaverMinutesScreen(m));
        for (int row = 10; row <= 17; ++row)
            EXPECT_EQ(p.Text(1, row, 13), std::string(13, ' ')) << m;
    }
}

TEST(ScreensCatalogue, MainMenu50BlanksItsFirst1986CellsInBlack) {
    const Picture p(MainMenuScreen50);
    // The last cell, 1985, is 24 * 80 + 65, which is column 66 of row 25. With rows 2 to 23 left
    // out, the loop covers rows 1 and 24 and the first 66 columns of row 25.
    for (int cell = 0; cell < 1986; ++cell) {
        const int col = cell % 80 + 1, row = cell / 80 + 1;
        if (row >= 2 && row <= 23) continue;  // heading and logo are drawn over the blanks
        ASSERT_EQ(p.Char(col, row), ' ') << cell;
        ASSERT_EQ(p.Attr(col, row), 0) << cell;
    }
    // The blanks stop at column 66, so the rest of row 25 must keep what was on the screen before.
    for (int col = 67; col <= 80; ++col) EXPECT_FALSE(p.Written(col, 25));
    for (int row = 2; row <= 4; ++row) {
        const std::string text = p.Text(1, row, 80);
        // Both positions count from 0, hence the + 1 below to compare them with columns 18 and 62.
        // Only the colour of the first visible character is checked.
        const auto first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
        ASSERT_NE(first, std::string::npos) << row;
        EXPECT_GE(first + 1, 18u) << row;
        EXPECT_LE(last + 1, 62u) << row;
        EXPECT_EQ(p.Attr(static_cast<int>(first) + 1, row), 0x03) << "cyan on black, row " << row;
    }
}

TEST(ScreensCatalogue, ThreeButtonDialogsHaveTheirButtonsExactlyInPlace) {
    struct Dialog {
        const CrunchedScreen* screen;
        const char* labels[3];
    };
    const Dialog dialogs[] = {{&ExecuteScreen, {"[1] EXE", "[2] COM", "<ESC>"}},
                              {&ExitScreen, {"[Y]es", "[N]o", "[S]hell"}},
                              {&MouseScreen, {"[1]On", "[2]Off", "<ESC>"}},
                              {&ModScreen, {"[P]lay", "[S]top", "[ESC]"}}};
    // First and last column of each button, both included, so each is 11 cells wide. The boxes
    // span rows 9 to 11 with the label on row 10, and the four dialogs share these places.
    const int columns[3][2] = {{21, 31}, {37, 47}, {53, 63}};
    for (const Dialog& d : dialogs) {
        const Picture p(*d.screen);
        for (int b = 0; b < 3; ++b) {
            const int c1 = columns[b][0], c2 = columns[b][1];
            SCOPED_TRACE(d.labels[b]);
            EXPECT_NE(p.Text(c1, 10, c2 - c1 + 1).find(d.labels[b]), std::string::npos);
            // Each side of the box is an edge: the cells across it look different.
            for (int row = 9; row <= 11; ++row) {
                // Packs character and attribute into one number, so a change in either one is
                // enough to make an edge. The attribute of column c1 is at index c1 - 1 within the
                // row and that of its left neighbour at c1 - 2.
                EXPECT_NE(p.memory[((row - 1) * 80 + c1 - 1) * 2 + 1] | (p.Char(c1, row) << 8),
                          p.memory[((row - 1) * 80 + c1 - 2) * 2 + 1] | (p.Char(c1 - 1, row) << 8));
                EXPECT_NE(p.Attr(c2, row) | (p.Char(c2, row) << 8),
                          p.Attr(c2 + 1, row) | (p.Char(c2 + 1, row) << 8));
            }
            // The top and bottom edges are checked at every column of the button: row 9 against
            // row 8, and row 11 against row 12.
            for (int col = c1; col <= c2; ++col) {
                EXPECT_NE(p.Attr(col, 9) | (p.Char(col, 9) << 8),
                          p.Attr(col, 8) | (p.Char(col, 8) << 8));
                EXPECT_NE(p.Attr(col, 11) | (p.Char(col, 11) << 8),
                          p.Attr(col, 12) | (p.Char(col, 12) << 8));
            }
        }
    }
}

TEST(ScreensCatalogue, HelpPagesHoldTheirTitleCentredAndTheirLinesFromColumn14) {
    // In topic order from topic 1, so topic k is at index k - 1.
    const char* titles[kHelpTopics] = {
        "Change Directory",  "Change File Mask",   "Display Ansi",       "Execute VGA",
        "Display Capture",   "Play/Stop MOD",      "Change Delay",       "Change Video Mode",
        "Change MOD Volume", "Screen Saver Timer", "HELP & Information", "Mouse On/Off",
        "Exit to Dos/Shell"};
    struct Line {
        int topic, row;
        const char* text;
    };
    // These are compared byte for byte with the stored pages, spelling included, so a changed word
    // has to change in both places.
    const Line lines[] = {
        {1, 8, "Displays beginning directory and the current dir."},
        {1, 15, "re-prompt for a directory."},
        {2, 12, "Any valid DOS file mask format is acceptable input."},
        {3, 14, "mask in the current directory is displayed. Control"},
        {3, 17, "During Display 'p'= Pause 's'=Snapshot <ESC>=Exit"},
        {4, 10, "Some graphics might comflict with the program, and"},
        {5, 11, "up for inspection."},
        {6, 15, "Has PC Squeakr,SB,Disney, etc.."},
        {7, 12, "machines, a delay above 2 is recommended."},
        {8, 9, "allways stay 80x25 mode."},
        {9, 12, "control on the card."},
        {10, 11, "1 min. is the minimum and 30 is the maximum. The"},
        {11, 9, "stated as the abort/excape key to return back to"},
        {12, 10, "Some animation will be lost with mouse supported."},
        {13, 10, "MOD and screen saver are still active in the shell."},
    };
    for (int k = 1; k <= kHelpTopics; ++k) {
        const Picture p(HelpTopicScreen(k));
        // Starts one column inside the box and ends one before its right side: 28 to 51, which is
        // 24 cells.
        const std::string inside = p.Text(28, 3, 24);  // the title box is columns 27-52
        const std::string title = titles[k - 1];
        const auto at = inside.find(title);
        ASSERT_NE(at, std::string::npos) << title;
        // The position found is the left margin, and this is the right one. "HELP & Information"
        // has 18 characters and leaves 3 and 3; "Play/Stop MOD" has 13 and leaves 11 cells, which
        // can only split into 5 and 6, so a difference of one is accepted.
        const std::size_t right = inside.size() - at - title.size();
        // The margins are unsigned, so the smaller is subtracted from the larger; the other way
        // round would wrap to a huge number.
        EXPECT_LE(at > right ? at - right : right - at, 1u) << title;
    }
    for (const Line& l : lines) {
        const Picture p(HelpTopicScreen(l.topic));
        EXPECT_EQ(p.Text(14, l.row, std::strlen(l.text)), l.text) << l.topic;
        // The cell after the quote must be blank, which shows that the quote does not stop in the
        // middle of a word.
        EXPECT_EQ(p.Char(14 + static_cast<int>(std::strlen(l.text)), l.row), ' ') << l.topic;
    }
}

TEST(ScreensCatalogue, ClocksReadTheirMinutesAndDifferFromEachOther) {
    std::set<std::vector<std::uint8_t>> faces;
    for (int m = 1; m <= kSaverMinutesMax; ++m) {
        const Picture p(SaverMinutesScreen(m));
        // Cells 720 to 1359 are the eight rows 10 to 17. Characters and attributes both go into
        // the comparison.
        std::vector<std::uint8_t> face(p.memory.begin() + 720 * 2, p.memory.begin() + 1360 * 2);
        faces.insert(face);
        EXPECT_NE(p.Char(14, 10), ' ') << "frame side, minute " << m;
        EXPECT_NE(p.Char(69, 17), ' ') << "frame side, minute " << m;
    }
    // The set drops equal faces, so its size reaches the number of minutes only if no two clocks
    // look the same.
    EXPECT_EQ(faces.size(), static_cast<std::size_t>(kSaverMinutesMax));
    // Minute 11 and minute 1 share the units digit: their right halves match, left halves differ.
    const Picture one(SaverMinutesScreen(1)), eleven(SaverMinutesScreen(11));
    // The 42 cells from column 27 end at column 68, just before the frame side at column 69. Only
    // characters are compared here, not colours.
    for (int row = 10; row <= 17; ++row)
        EXPECT_EQ(one.Text(27, row, 42), eleven.Text(27, row, 42)) << row;
}

// The saver copies each logo row up to 34 cells to the right, and a row's
// tail runs on into the next screen row: only blanks may lie beyond column 46.
TEST(ScreensCatalogue, SaverLogoIsBlockLettersOnBlackThatNeverWrap) {
    // Counts the full, lower-half and upper-half blocks of CP437. Without the minimum at the end,
    // a logo of nothing but blanks would pass the other checks.
    int blocks = 0;
    for (std::size_t i = 0; i < SaverLogo.size(); i += 2) {
        const std::uint8_t ch = SaverLogo[i], attr = SaverLogo[i + 1];
        // The logo is laid out in rows of 80 cells: byte 92 is cell 46, which is column 47 and the
        // first that must be blank. Column 46 moved 34 to the right lands on column 80, still on
        // its own row.
        const std::size_t column = i / 2 % 80 + 1;
        // The upper four bits hold the background colour and the blink bit, so this rules out
        // both.
        EXPECT_EQ(attr & 0xF0, 0) << "cell " << i / 2;
        if (column > 46) {
            EXPECT_EQ(ch, ' ') << "cell " << i / 2;
        }
        blocks += ch == 0xDB || ch == 0xDC || ch == 0xDF;
    }
    EXPECT_GT(blocks, 100);
}

}  // namespace

namespace {

TEST(ScreensCatalogue, VolumeScreenLeavesTheRowsAboveAndTheCellsRightOfItsLinesAlone) {
    std::uint8_t* video = TextVideoMemory();
    // Fills the 2000 cells of 25 rows with a known character and colour, so the result does not
    // depend on what was drawn there earlier.
    for (std::size_t i = 0; i < 4000; i += 2) video[i] = 'x', video[i + 1] = 0x07;
    DrawScreen(VolumeScreen);
    // A second decode into a private buffer tells which cells the screen draws; the video memory
    // alone could not show that for a drawn cell that equals the filling.
    const Picture alone(VolumeScreen);
    for (int row = 1; row <= 25; ++row) {
        // Ends up as the last drawn column, or 0 for a row without any, in which case the loop
        // below checks the whole row. Skipped cells to the left of it are not checked.
        int lineEnd = 0;
        for (int col = 1; col <= 80; ++col)
            if (alone.Written(col, row)) lineEnd = col;
        if (row <= 5) {
            EXPECT_EQ(lineEnd, 0) << row;
        }
        for (int col = lineEnd + 1; col <= 80; ++col) {
            const std::size_t at = ((row - 1) * 80 + col - 1) * 2;
            ASSERT_EQ(video[at], 'x') << "column " << col << " row " << row;
            ASSERT_EQ(video[at + 1], 0x07) << "column " << col << " row " << row;
        }
    }
    // Cell 9 * 80 + 13 is row 10, column 14, where the quoted gauge begins.
    EXPECT_EQ(video[(9 * 80 + 13) * 2], 0xDB) << "the gauge's left end";
}

}  // namespace
