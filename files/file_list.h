#pragma once
// A FileList: 2000 slots of 13 bytes, each a length byte and up to 12
// characters of a DOS file name, in the order the directory search gives them.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::uint32_t kFileListBytes = 26000;
inline constexpr int kFileListSlots = 2000;
inline constexpr int kFileListSlotBytes = 13;

// Fills list with the names of the plain files that match mask; count is 0
// when nothing matches or the search cannot start.
void BuildFileList(std::string_view mask, std::uint8_t* list, std::int16_t& count);
// The name in slot k (1-based).
std::string FileListName(const std::uint8_t* list, int k);
// "     NO FILES FOUND!!       " at column 28 of the cursor's row, for 500 ms.
void ShowNoFilesNotice();
