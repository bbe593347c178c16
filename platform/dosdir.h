#pragma once
// Directory search and the current directory, over the DOS name space that
// presents host directories as DOS would (8.3 names in capitals).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_attributes.h"
#include "platform/dos_names.h"

struct SearchRec {
    std::string name;  // up to 12 characters
    std::uint8_t attributes = 0;
    std::uint32_t size = 0;
    std::uint32_t packedTime = 0;  // date in the high word
    // The search in progress: the names that match its mask, each looked at
    // as it comes up.
    std::string folder;
    std::uint8_t searchAttributes = 0;
    std::vector<pc::DosEntry> pending;
    std::size_t nextPending = 0;
};

// The first entry matching the mask (which may carry a directory part),
// sorted by DOS name. Masks match the DOS way: each part padded with blanks,
// '*' filling the rest of its part with '?', a '?' matching any character or
// the padding, no case; so a mask without a dot ("*", "README") finds only
// names without an extension. Attributes 0 finds plain files only, the
// Hidden, System and Directory bits add those entries. False when none
// matches; LastDosError is then 3 for a missing folder, 18 for no match (2
// when the mask names one file without wildcards).
bool FindFirstFile(std::string_view mask, std::uint8_t attributes, SearchRec& rec);
// The next entry; false (LastDosError 18) when none is left.
bool FindNextFile(SearchRec& rec);

// The full path of the current drive's current directory, in DOS form ("C:\ART").
std::string GetCurrentDir();
// Changes directory, and drive when the path names one. The path may be in
// DOS form or native form (/home/me/art, ~/art); "D:" alone makes that drive
// current in its own current directory, and "D:\\X" makes D current even
// when X then fails. Returns 0, 15 for an unknown drive or 3 for a missing
// folder; an empty path succeeds unchanged.
int ChangeDir(std::string_view path);

// The error number of the last directory search or program run (0 for none).
int LastDosError();

namespace pc {
void SetLastDosError(int error);
}
