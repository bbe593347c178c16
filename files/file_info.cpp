#include "files/file_info.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "app/state/appstate.h"
#include "files/artists.h"
#include "files/file_list.h"
#include "files/sauce.h"
#include "app/state/key_bytes.h"
#include "platform/bytefile.h"
#include "platform/console.h"
#include "platform/font_names.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/timer.h"
#include "screens/screens.h"
#include "services/mouse_support.h"

namespace {

constexpr int kValueColumn = 35;
constexpr std::uint8_t kValueFore = 1, kValueBack = 7;
constexpr std::uint32_t kHoldMs = 2000;

std::string TwoDigits(unsigned value) {
    std::string text = std::to_string(value);
    return text.size() == 1 ? "0" + text : text;
}

// Writes in the current colours, which the caller sets beforehand.
void WriteValue(int row, const std::string& text) {
    MoveCursor(kValueColumn, row);
    WriteConsole(text);
}

// Opening falls back to reading only, so a read-only file has a size too.
std::uint32_t FileSize(const std::string& name) {
    ByteFile file;
    OpenByteFile(file, name);
    const std::uint32_t size = ByteFileSize(file);
    CloseByteFile(file);
    return size;
}

constexpr int kSauceColumn = 22;

void WriteSauceLine(int row, const std::string& text, std::size_t width = 39) {
    MoveCursor(kSauceColumn, row);
    WriteConsole(Cut(text, width));
}

std::string Hex(unsigned value) {
    const char* digits = "0123456789ABCDEF";
    return std::string{digits[(value >> 4) & 15], digits[value & 15]} + "h";
}

// SAUCE's names of its data types and of the file types of Character.
std::string TypeText(const SauceRecord& sauce) {
    static const char* const kData[] = {"None",       "Character", "Bitmap",  "Vector", "Audio",
                                        "BinaryText", "XBin",      "Archive", "Executable"};
    static const char* const kCharacter[] = {"ASCII", "ANSi", "ANSiMation", "RIP script", "PCBoard",
                                             "Avatar", "HTML", "Source", "TundraDraw"};
    std::string text = sauce.dataType < std::size(kData) ? kData[sauce.dataType] : "?";
    if (sauce.dataType == 1 && sauce.fileType < std::size(kCharacter))
        text += std::string(" ") + kCharacter[sauce.fileType];
    return text + " (" + std::to_string(sauce.dataType) + "/" + std::to_string(sauce.fileType) + ")";
}

std::string FlagsText(std::uint8_t flags) {
    std::string text = Hex(flags);
    if ((flags & 1) != 0) text += " iCE";
    const int spacing = (flags >> 1) & 3, aspect = (flags >> 3) & 3;
    if (spacing == 1) text += ", 8-dot";
    if (spacing == 2) text += ", 9-dot";
    if (aspect == 1) text += ", 4:3 aspect";
    if (aspect == 2) text += ", square";
    return text;
}

std::string FontText(const std::string& name) {
    std::string shown = name.empty() ? "IBM VGA" : name;
    if (pc::SauceFontSource(name).file.empty()) return shown + " (not here: drawn in IBM VGA)";
    return shown;
}

// Full ANSI: what the picture's SAUCE record says, in a box of its own
// below, and the rest of the record with its whole comment block in the
// rows under it, which the arrows and PgUp and PgDn scroll. The first rows
// of the box are as they always were.
std::vector<std::string> WriteSauceFields(const std::string& name) {
    ByteFile file;
    OpenByteFile(file, name);
    std::uint32_t bytes = 0;
    const SauceRecord sauce = ReadSauce(file, bytes);
    CloseByteFile(file);
    WriteSauceLine(16, " Font:   " + FontText(sauce.fontName), 80 - kSauceColumn);
    std::vector<std::string> more;
    if (!App.ShownFile.format.empty()) more.push_back("Format: " + App.ShownFile.format);
    if (!App.ShownFile.realName.empty()) more.push_back("Name:   " + App.ShownFile.realName);
    if (!sauce.present) {
        WriteSauceLine(17, " No SAUCE record");
        return more;
    }
    WriteSauceLine(17, " Title:  " + sauce.title);
    WriteSauceLine(18, " Author: " + sauce.author);
    WriteSauceLine(19, " Group:  " + sauce.group);
    WriteSauceLine(20, " Date:   " + SauceDateText(sauce.date));
    WriteSauceLine(21, " Width:  " + (sauce.width != 0 ? std::to_string(sauce.width) : std::string("-")) +
                           (sauce.ice ? "  iCE colours" : ""));
    more.insert(more.end(), {
        "Type:   " + TypeText(sauce),
        "TInfo:  " + std::to_string(sauce.tInfo[0]) + " " + std::to_string(sauce.tInfo[1]) + " " +
            std::to_string(sauce.tInfo[2]) + " " + std::to_string(sauce.tInfo[3]) + "   Flags: " +
            FlagsText(sauce.flags),
        "Size:   " + std::to_string(sauce.fileSize) + " bytes as the record says",
    });
    if (!sauce.comments.empty())
        more.push_back("Comments: " + std::to_string(sauce.comments.size()) + " lines");
    for (const std::string& comment : sauce.comments) more.push_back("  " + comment);
    return more;
}

// The last row for the lines below the box: the screen's, or the last the
// display shows where it shows fewer (24 at 80 x 24), so the hint is seen.
// A display that shows none of them pans to them: they keep every row.
int LastRowForLines(int firstRow) {
    const int shown = pc::ShownRows();
    return shown > firstRow ? shown : pc::CurrentScreen().rows;
}

// How many of the lines below the box a page shows: all the rows there,
// less the last for the hint when they do not all fit.
std::size_t PageLines(std::size_t lines, int firstRow) {
    const auto rows =
        static_cast<std::size_t>(std::max(1, LastRowForLines(firstRow) - firstRow + 1));
    return lines <= rows ? rows : std::max<std::size_t>(1, rows - 1);
}

// The lines below the box from the top'th on, and where they are when not all show.
void WriteMoreLines(const std::vector<std::string>& more, std::size_t top, int firstRow) {
    const int rows = LastRowForLines(firstRow);
    const std::size_t page = PageLines(more.size(), firstRow);
    SetForeground(7);
    SetBackground(0);
    for (int row = firstRow; row <= rows; ++row) {
        const std::size_t at = static_cast<std::size_t>(row - firstRow);
        std::string text;
        if (at < page && top + at < more.size()) text = " " + more[top + at];
        if (at == page)
            text = " (lines " + std::to_string(top + 1) + "-" +
                   std::to_string(std::min(more.size(), top + page)) + " of " +
                   std::to_string(more.size()) + ": the arrows, PgUp, PgDn)";
        text.resize(79, ' ');
        MoveCursor(1, row);
        WriteConsole(text);
    }
}

// With arguments the screen stays until a key: two seconds are too short to
// read a SAUCE record. The arrows, PgUp and PgDn scroll the lines below the
// box; any other key (or a click) ends it, and is not the picture's.
void HoldUntilKey(const std::vector<std::string>& more) {
    constexpr int kFirstRow = 22;
    const std::size_t page = PageLines(more.size(), kFirstRow);
    const std::size_t last = more.size() > page ? more.size() - page : 0;
    std::size_t top = 0;
    WriteMoreLines(more, top, kFirstRow);
    MoveCursor(1, 1);
    IgnoreHeldButtons();
    for (;;) {
        if (App.MouseEnabled) {
            ReadMouseState();
            if (MouseButtonDown()) return;
        }
        if (!KeyWaiting()) continue;
        if (ReadKeyCode() != kExtendedKey) return;
        const std::uint8_t scan = ReadKeyCode();
        if (scan == kUp)
            top = top > 0 ? top - 1 : 0;
        else if (scan == kDown)
            top = std::min(last, top + 1);
        else if (scan == kPgUp)
            top = top > page ? top - page : 0;
        else if (scan == kPgDn)
            top = std::min(last, top + page);
        else
            return;
        WriteMoreLines(more, top, kFirstRow);
        MoveCursor(1, 1);
    }
}

}  // namespace

// The year since 1980 is in the top 7 bits, the month in the next 4 and the day in the low 5. For
// 22639, 22639 / 512 is 44, so 2024; the remaining 111 / 32 gives month 3, and 22639 % 32 gives
// day 15: 03/15/2024.
std::string PackedDateText(std::uint16_t date) {
    const unsigned year = date / 512u + 1980u;
    const unsigned month = (date - (year - 1980u) * 512u) / 32u;
    const unsigned day = date % 32u;
    return TwoDigits(month) + "/" + TwoDigits(day) + "/" + std::to_string(year);
}

std::string FileDateText(std::string_view name) {
    FileHandle handle;
    if (!OpenFileHandle(handle, name)) return "--/--/----";
    const PackedDateTime stamp = GetFileDateTime(handle);
    CloseFileHandle(handle);
    return PackedDateText(stamp.date);
}

void ShowExtendedFileInfo(const std::uint8_t* list, int index) {
    if (App.LineMode == 25) SetTextMode(3);
    if (App.LineMode == 50) SetTextMode(259);
    ClearWindow();
    DrawScreen(FileInfoScreen);
    const std::string name = FileListName(list, index);
    SetForeground(kValueFore);
    SetBackground(kValueBack);
    // The box holds 25 characters: a longer real name is whole below it.
    WriteValue(11, App.ShownFile.realName.empty() ? name : Cut(App.ShownFile.realName, 25));
    WriteValue(12, std::to_string(FileSize(name)));
    WriteValue(13, FileDateText(name));
    WriteValue(14, ArtistForName(ReadArtistTable(), name));
    std::vector<std::string> more;
    if (Launch.fullAnsi) more = WriteSauceFields(name);
    MoveCursor(1, 1);
    WriteConsole("Available=" + std::to_string(FreeMemoryTotal()) + "\r\n");
    WriteConsole("Largest Block=" + std::to_string(LargestFreeBlock()));
    if (Launch.fullAnsi)
        HoldUntilKey(more);
    else
        WaitMs(kHoldMs);
}
