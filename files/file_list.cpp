/*
 * Packs the names from a directory search into the caller's buffer and reads them back. The buffer
 * must hold kFileListBytes, and FileListName checks no range, so k must lie between 1 and the
 * count that BuildFileList gave.
 */
#include "files/file_list.h"

#include <cstring>

#include "platform/console.h"
#include "platform/dosdir.h"
#include "platform/timer.h"

namespace {

void StoreName(std::uint8_t* list, int k, const std::string& found) {
    // Slots count from 1: slot 3 starts at byte 26.
    std::uint8_t* slot = list + kFileListSlotBytes * (k - 1);
    std::size_t length = 0;
    // The name ends at 12 characters or at the first control character, so it cannot run into the
    // next slot.
    while (length < found.size() && length < 12 && static_cast<std::uint8_t>(found[length]) >= 32)
        ++length;
    slot[0] = static_cast<std::uint8_t>(length);
    std::memcpy(slot + 1, found.data(), length);
}

}  // namespace

void BuildFileList(std::string_view mask, std::uint8_t* list, std::int16_t& count) {
    count = 0;
    SearchRec rec;
    if (!FindFirstFile(mask, 0, rec)) return;
    // Names beyond the 2000th have no slot: the list ends with the 2000th.
    do {
        ++count;
        StoreName(list, count, rec.name);
    } while (count < kFileListSlots && FindNextFile(rec));
}

std::string FileListName(const std::uint8_t* list, int k) {
    const std::uint8_t* slot = list + kFileListSlotBytes * (k - 1);
    return std::string(reinterpret_cast<const char*>(slot + 1), slot[0]);
}

void ShowNoFilesNotice() {
    MoveCursor(28, CursorRow());
    SetForeground(12);
    SetBackground(0);
    WriteConsole("     NO FILES FOUND!!       ");
    WaitMs(500);
}
