/*
 * Checks the file information screen from its parts up to the whole. Packed dates and the artist
 * lookup are tested as plain functions on strings, then the shipped artist table is checked row by
 * row. The screen tests go through ShowInfo, which builds a one-file list inside a session, shows
 * it, and reads the fields back at 1000 ms, within the two-second hold. ArtistsSetting chooses the
 * table through the environment, so it has to be alive while the session runs.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/state/appstate.h"
#include "app/program.h"
#include "files/artists.h"
#include "files/file_info.h"
#include "files/file_list.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/program_files.h"
#include "tests/harness/session.h"

namespace {

using harness::AttrAt;
using harness::ScreenText;
using harness::Session;

const std::string kShippedTable = std::string(ANSIVIEW_SOURCE_DIR) + "/data/artists.txt";

// A file that cannot be opened gives an empty string, not an error.
std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The setting for one test, given back afterwards.
class ArtistsSetting {
  public:
    explicit ArtistsSetting(const std::string& path) {
        ::setenv("ANSIVIEW_ARTISTS", path.c_str(), 1);
    }
    // Removes the variable, so a later test without a setting of its own finds none.
    ~ArtistsSetting() { ::unsetenv("ANSIVIEW_ARTISTS"); }
};

// The word holds years since 1980 in the top seven bits, then four bits of month and five of day.
// Nothing is range-checked: 0 gives month and day 00, and 0xFFFF gives month 15, day 31 and 1980 +
// 127 = 2107.
TEST(FileInfo, PackedDates) {
    const struct {
        std::uint16_t word;
        const char* text;
    } cases[] = {
        {0, "00/00/1980"},
        {(15 << 9) | (3 << 5) | 7, "03/07/1995"},
        {(70 << 9) | (12 << 5) | 31, "12/31/2050"},
        {(20 << 9) | (10 << 5) | 1, "10/01/2000"},
        {0xFFFF, "15/31/2107"},
    };
    for (const auto& c : cases) EXPECT_EQ(PackedDateText(c.word), c.text) << c.word;
}

TEST(FileInfo, ArtistLookup) {
    // Each row tries one rule of the format: a carriage return and trailing blanks are dropped, a
    // tab separates as a blank does, the first of two rows for a code wins, and a last row needs
    // no line end. Comments, lower-case codes, codes without a separator and codes without a name
    // match nothing.
    const std::string table =
        "# a comment: ZZ is not a row\n"
        "\n"
        "ZR Zeroth Raven\r\n"
        "US Multiple Artists\n"
        "ab lower-case code\n"
        "ABC no blank after the code\n"
        "CD\n"
        "LO A Name Far Longer Than Seventeen\n"
        "TB\tTabbed Name  \n"
        "ZR Second Row For ZR\n"
        "ED Last Line Without End";
    // The first two characters of the file name are the code, compared with case. Names are cut at
    // 17 characters, so "Last Line Without End" comes back as "Last Line Without".
    const struct {
        const char* fileName;
        const char* artist;
    } cases[] = {
        {"ZRNIGHT.ANS", "Zeroth Raven"},
        {"USPACK.ANS", "Multiple Artists"},
        {"US", "Multiple Artists"},
        {"zrnight.ans", "UNKNOWN"},
        {"QQ.ANS", "UNKNOWN"},
        {"Z", "UNKNOWN"},
        {"", "UNKNOWN"},
        {"ZZ.ANS", "UNKNOWN"},
        {"AB.ANS", "UNKNOWN"},
        {"ab.ans", "UNKNOWN"},
        {"CD.ANS", "UNKNOWN"},
        {"LONG.ANS", "A Name Far Longer"},
        {"TB.ANS", "Tabbed Name"},
        {"ED.ANS", "Last Line Without"},
    };
    for (const auto& c : cases) EXPECT_EQ(ArtistForName(table, c.fileName), c.artist) << c.fileName;
    // The US row is built in: no table needed, and no table row overrides it.
    EXPECT_EQ(ArtistForName("", "USPACK.ANS"), "Multiple Artists");
    EXPECT_EQ(ArtistForName("US Someone Else\n", "USPACK.ANS"), "Multiple Artists");
    EXPECT_EQ(ArtistForName("", "usPACK.ANS"), "UNKNOWN");
}

TEST(FileInfo, TheShippedTable) {
    const std::string table = ReadHostFile(kShippedTable);
    std::istringstream lines(table);
    std::set<std::string> codes;
    int rows = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        ++rows;
        // Two letters, a separator and at least one character of name. The test stops here on a
        // shorter row because substr(3) below throws when the row has fewer than three characters.
        ASSERT_GE(line.size(), 4u) << line;
        const std::string code = line.substr(0, 2);
        // The casts matter because isupper is undefined for a negative char.
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(code[0])) &&
                    std::isupper(static_cast<unsigned char>(code[1])))
            << line;
        // The lookup takes the first row for a code, so a second one could never be found.
        EXPECT_TRUE(codes.insert(code).second) << "a second row for " << code;
        EXPECT_LE(line.size() - 3, kArtistNameLength) << line;
        // Also catches a name with trailing blanks, which the lookup would trim.
        EXPECT_EQ(ArtistForName(table, code + "X.ANS"), line.substr(3)) << line;
    }
    // A fixed count: adding or removing an artist in the table means changing it here too.
    EXPECT_EQ(rows, 31) << "31 artists; the US row is built in";
    EXPECT_EQ(ArtistForName(table, "USPACK.ANS"), "Multiple Artists");
    // The build puts a copy beside the program, one folder above the tests.
    EXPECT_EQ(ReadHostFile(ProgramFilePath("../artists.txt")), table);
}

// ---- the screen, on the headless host ----

struct Shown {
    int exit = 0;
    std::string name, size, date, artist, available, largest;
    // Filled in by the running program just before the screen is drawn, since the figures depend
    // on the heap at that moment.
    std::string expectedAvailable, expectedLargest;
    std::uint8_t valueAttr = 0;
    std::uint16_t mode = 0;
    std::uint64_t heldUs = 0;
    bool keyStillWaiting = false;
};

std::string Field(int column, int row, std::size_t length) {
    return ScreenText(column, row, static_cast<int>(length));
}

// The file's information screen; each field is read one blank longer than
// the value expected, so the blank after it is read too.
Shown ShowInfo(Session& s, const std::string& fileName, const std::string& size,
               const std::string& date, const std::string& artist) {
    Shown shown;
    // The lengths of the known values are copied now, but shown is held by reference because the
    // memory texts get their lengths only during the run.
    s.At(1000, [&shown, n = fileName.size(), z = size.size(), d = date.size(), a = artist.size()] {
        shown.name = Field(35, 11, n + 1);
        shown.size = Field(35, 12, z + 1);
        shown.date = Field(35, 13, d + 1);
        shown.artist = Field(35, 14, a + 1);
        shown.available = Field(1, 1, shown.expectedAvailable.size() + 1);
        shown.largest = Field(1, 2, shown.expectedLargest.size() + 1);
        shown.valueAttr = AttrAt(35, 12);
        shown.mode = pc::CurrentScreen().mode;
    });
    shown.exit = s.Run(10'000, [&] {
        StartUp();
        // A hole in the heap, so the two memory figures differ.
        std::uint8_t* spacer = AllocBlock(5000);
        std::uint8_t* list = AllocBlock(kFileListBytes);
        // The list was allocated after the spacer and keeps this hole apart from the rest of the
        // heap: the total counts the 5000 bytes, the largest block does not.
        FreeBlock(spacer, 5000);
        std::int16_t count = 0;
        BuildFileList(fileName, list, count);
        // A file that was not found, or a pattern matching several, ends with code 99 instead of
        // showing a wrong entry.
        if (count != 1) Halt(99);
        // Measured after the last allocation and before the screen, so both see the same heap.
        shown.expectedAvailable = "Available=" + std::to_string(FreeMemoryTotal());
        shown.expectedLargest = "Largest Block=" + std::to_string(LargestFreeBlock());
        const std::uint64_t start = pc::NowUs();
        ShowExtendedFileInfo(list, 1);
        shown.heldUs = pc::NowUs() - start;
        // Asked before the program ends, to tell whether the screen consumed a key typed during
        // the hold.
        shown.keyStillWaiting = KeyWaiting();
        FreeBlock(list, kFileListBytes);
        Halt(0);
    });
    return shown;
}

TEST(FileInfo, TheFieldsOnTheScreen) {
    const ArtistsSetting setting(kShippedTable);
    struct Case {
        const char* hostName;
        std::size_t bytes;
        int year, month, day;
        const char* size;
        const char* date;
        const char* artist;
    };
    // The edges: an empty file, a one-letter name, a size above 65535, and 1980, the first year a
    // packed date can hold.
    const Case cases[] = {
        {"USPACK.ANS", 1234, 1995, 3, 7, "1234", "03/07/1995", "Multiple Artists"},
        {"ZRNIGHT.ANS", 0, 2050, 12, 31, "0", "12/31/2050", "Zeroth Raven"},
        {"A", 5, 2001, 11, 9, "5", "11/09/2001", "UNKNOWN"},
        {"QQ.ANS", 70000, 1980, 1, 1, "70000", "01/01/1980", "UNKNOWN"},
    };
    for (const Case& c : cases) {
        Session s;
        s.WriteConfig("25", "Y");
        s.WriteFile(c.hostName, std::string(c.bytes, 'x'));
        // Set after the file is written, since writing would update the time again.
        harness::SetLocalFileTime(s.Dir() / c.hostName, c.year, c.month, c.day);
        const Shown shown = ShowInfo(s, c.hostName, c.size, c.date, c.artist);
        EXPECT_EQ(shown.exit, 0) << c.hostName;
        // Each value is followed by the picture's blank.
        EXPECT_EQ(shown.name, std::string(c.hostName) + " ") << c.hostName;
        EXPECT_EQ(shown.size, std::string(c.size) + " ") << c.hostName;
        EXPECT_EQ(shown.date, std::string(c.date) + " ") << c.hostName;
        EXPECT_EQ(shown.artist, std::string(c.artist) + " ") << c.hostName;
        EXPECT_EQ(shown.valueAttr, 0x71) << c.hostName;
        EXPECT_EQ(shown.mode, 3) << c.hostName;
    }
}

TEST(FileInfo, FreeMemoryLinesAndTheTwoSecondHold) {
    const ArtistsSetting setting(kShippedTable);
    Session s;
    s.WriteConfig("50", "Y");
    s.WriteFile("USPACK.ANS", "abc");
    s.Type(500, "x");
    // The file carries the time it was written, so no date is given and none is checked.
    const Shown shown = ShowInfo(s, "USPACK.ANS", "3", "", "Multiple Artists");
    EXPECT_EQ(shown.exit, 0);
    EXPECT_NE(shown.expectedAvailable, "Available=" + std::to_string(pc::HeapBytes()));
    // Skips the labels, 10 and 14 characters long, to compare the bare figures. Equal ones would
    // mean the hole was not there and the two lines could be swapped unnoticed.
    EXPECT_NE(shown.expectedAvailable.substr(10), shown.expectedLargest.substr(14));
    EXPECT_EQ(shown.available, shown.expectedAvailable + " ");
    EXPECT_EQ(shown.largest, shown.expectedLargest + " ");
    EXPECT_EQ(shown.mode, 259);
    EXPECT_EQ(shown.heldUs, 2'000'000u) << "a key typed meanwhile does not shorten the hold";
    EXPECT_TRUE(shown.keyStillWaiting);
}

// A table that cannot be read is no failure: the program still ends with 0 and other codes give
// UNKNOWN.
TEST(FileInfo, AMissingTableLeavesOnlyTheBuiltInRow) {
    const ArtistsSetting setting("/nonexistent/artists.txt");
    const std::pair<const char*, const char*> cases[] = {{"USPACK.ANS", "Multiple Artists"},
                                                         {"ZRNIGHT.ANS", "UNKNOWN"}};
    for (const auto& [name, artist] : cases) {
        Session s;
        s.WriteConfig("25", "Y");
        s.WriteFile(name, "abc");
        const Shown shown = ShowInfo(s, name, "3", "", artist);
        EXPECT_EQ(shown.exit, 0) << name;
        EXPECT_EQ(shown.artist, std::string(artist) + " ") << name;
    }
}

TEST(FileInfo, TheTableIsReadByItsHostPathWhereverTheDrivesLie) {
    const ArtistsSetting setting(kShippedTable);
    Session s;
    // C: moved onto the session's folder: the table's host path lies on no drive.
    s.Options().drives['C'] = s.Dir().string();
    s.WriteConfig("25", "Y");
    s.WriteFile("ZRNIGHT.ANS", "abc");
    const std::string expected = ArtistForName(ReadHostFile(kShippedTable), "ZRNIGHT.ANS");
    // If UNKNOWN were expected, the test would pass even when the screen never found the table.
    ASSERT_NE(expected, "UNKNOWN");
    const Shown shown = ShowInfo(s, "ZRNIGHT.ANS", "3", "", expected);
    EXPECT_EQ(shown.exit, 0);
    EXPECT_EQ(shown.artist, expected + " ");
}

TEST(FileInfo, AReadOnlyFileIsShown) {
    const ArtistsSetting setting(kShippedTable);
    Session s;
    s.WriteConfig("25", "Y");
    s.WriteFile("USLOCK.ANS", "12345678");
    // Declared after the session and so destroyed before it; an immutable file cannot be deleted.
    const harness::ReadOnlyFile readOnly(s.Dir() / "USLOCK.ANS");
    if (!readOnly.Made()) GTEST_SKIP() << "chattr +i not possible here";
    const Shown shown = ShowInfo(s, "USLOCK.ANS", "8", "", "Multiple Artists");
    EXPECT_EQ(shown.exit, 0) << pc::LastFailureReport();
    EXPECT_EQ(shown.size, "8 ");
    EXPECT_EQ(shown.artist, "Multiple Artists ");
}

TEST(FileInfo, AFileGoneSinceTheListWasBuiltIsFatal) {
    Session s;
    s.WriteConfig("25", "Y");
    s.WriteFile("GONE.ANS", "abc");
    std::string date;
    EXPECT_EQ(s.Run(10'000,
                    [&] {
                        StartUp();
                        std::uint8_t* list = AllocBlock(kFileListBytes);
                        std::int16_t count = 0;
                        BuildFileList("*.ANS", list, count);
                        // Removed by its host path while the program runs, after the list has
                        // recorded it.
                        std::filesystem::remove(std::filesystem::path(pc::Options().startDir) /
                                                "GONE.ANS");
                        // Asking for the date of a missing file only gives dashes; it is the
                        // information screen that ends the program with 2, before Halt(0) is
                        // reached.
                        date = FileDateText("GONE.ANS");
                        ShowExtendedFileInfo(list, 1);
                        Halt(0);
                    }),
              2);
    EXPECT_EQ(date, "--/--/----");
}

}  // namespace
