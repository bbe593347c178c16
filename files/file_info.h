#pragma once
// The extended file information screen shown before an ANSI file: name,
// size, date and artist of one FileList slot, and the free heap, for two
// seconds.
#include <cstdint>
#include <string>
#include <string_view>

void ShowExtendedFileInfo(const std::uint8_t* list, int index);

// The file's last-write date as MM/DD/YYYY; "--/--/----" when the file
// cannot be opened.
std::string FileDateText(std::string_view name);
// A DOS packed date word as MM/DD/YYYY (0 gives 00/00/1980).
std::string PackedDateText(std::uint16_t date);
