#include "files/file_info.h"

#include "app/state/appstate.h"
#include "files/artists.h"
#include "files/file_list.h"
#include "files/sauce.h"
#include "platform/bytefile.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "platform/timer.h"
#include "screens/screens.h"

namespace {

constexpr int kValueColumn = 35;
constexpr std::uint8_t kValueFore = 1, kValueBack = 7;
constexpr std::uint32_t kHoldMs = 2000;

std::string TwoDigits(unsigned value) {
    std::string text = std::to_string(value);
    return text.size() == 1 ? "0" + text : text;
}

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

// Full ANSI: what the picture's SAUCE record says, in a box of its own below.
void WriteSauceFields(const std::string& name) {
    const SauceRecord sauce = ParseSauce(ReadWholeFile(name));
    constexpr int kColumn = 22;
    const auto line = [&](int row, const std::string& text) {
        MoveCursor(kColumn, row);
        WriteConsole(Cut(text, 39));
    };
    if (!sauce.present) {
        line(17, " No SAUCE record");
        return;
    }
    line(17, " Title:  " + sauce.title);
    line(18, " Author: " + sauce.author);
    line(19, " Group:  " + sauce.group);
    line(20, " Date:   " + SauceDateText(sauce.date));
    line(21, " Width:  " + (sauce.width != 0 ? std::to_string(sauce.width) : std::string("-")) +
                 (sauce.ice ? "  iCE colours" : ""));
    if (!sauce.comments.empty()) line(22, " " + sauce.comments.front());
}

}  // namespace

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
    WriteValue(11, name);
    WriteValue(12, std::to_string(FileSize(name)));
    WriteValue(13, FileDateText(name));
    WriteValue(14, ArtistForName(ReadArtistTable(), name));
    if (Launch.fullAnsi) WriteSauceFields(name);
    MoveCursor(1, 1);
    WriteConsole("Available=" + std::to_string(FreeMemoryTotal()) + "\r\n");
    WriteConsole("Largest Block=" + std::to_string(LargestFreeBlock()));
    WaitMs(kHoldMs);
}
