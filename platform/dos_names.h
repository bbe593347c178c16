#pragma once
// The DOS name space over the host's folders: drive letters mapped to host
// folders, a current directory per drive, 8.3 names (with stable aliases for
// host names that don't fit), and DOS or native paths resolved to the host
// entries they stand for.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine_options.h"

namespace pc {

void ResetDos(const MachineOptions& options);

// One entry of a host folder as DOS shows it.
struct DosEntry {
    std::string dosName;  // 8.3, capitals; "." and ".." for a folder's own entries
    std::string hostName;
    std::uint8_t attributes = 0;
    std::uint32_t size = 0;
    std::uint32_t packedTime = 0;  // date in the high word
};

// The entries of a host folder, sorted by DOS name. A folder below a drive
// root also shows "." and "..". False when the folder cannot be read.
bool ListDosFolder(const std::string& hostDir, bool belowRoot, std::vector<DosEntry>& entries);
// The same by names alone, for a search that looks at each entry only when it
// comes to it: a folder of thousands costs a look at the few it hands out.
bool ListDosNames(const std::string& hostDir, bool belowRoot, std::vector<DosEntry>& entries);
// An entry's attributes, size and time as they are now; false once it is gone.
bool DescribeDosEntry(const std::string& hostDir, DosEntry& entry);

// The 8.3 name a host name keeps when it fits ("Art.ans" -> "ART.ANS"), or
// empty when it needs an alias.
std::string PlainDosName(std::string_view hostName);

struct ResolvedPath {
    std::string host;     // the host path
    char drive = 'C';     // the drive it lies on
    bool atRoot = false;  // it is that drive's root
};
// An existing entry named by a DOS or native path. Returns 0, or 2 (no such
// file), 3 (no such directory), 15 (no such drive).
int ResolveExisting(std::string_view path, ResolvedPath& resolved);
int ResolveExisting(std::string_view path, std::string& hostPath);
// The same for a file to open or run: 2 for an empty name, 5 for a folder.
int ResolveFile(std::string_view path, std::string& hostPath);
// The host path at which to create a file: its folder must exist; an entry
// that already answers to the name is reused, otherwise the last name is
// taken as written.
int ResolveForCreate(std::string_view path, std::string& hostPath);

// The host folder that is the current directory of the current drive, and
// the same in DOS form ("C:\\ART").
std::string HostCurrentDir();
std::string DosCurrentDir();
// Makes the folder (and the drive it names) current: 0 or the DOS error.
int ChangeCurrentDir(std::string_view path);

// The DOS error number for a failed host call's errno.
int DosErrorFromErrno(int error);

// Opens a host file that must be a regular file: a FIFO, a device or a
// folder would block or never end, so it is refused as EACCES before
// anything is read. The open itself never blocks. Returns 0 or an errno.
int OpenRegularFile(const std::string& host, int flags, int& fd);
// The same for a path relative to an open folder.
int OpenRegularFileAt(int folderFd, const std::string& path, int flags, int& fd);
// An O_PATH descriptor of a host folder, opened one name at a time so that
// a path of any length can be reached; -1 when it cannot.
int OpenFolderPath(const std::string& host);

// A host time as DOS packs it, in local time: date in the high word (bits
// 9-15 year - 1980, 5-8 month, 0-4 day), time in the low word (bits 11-15
// hours, 5-10 minutes, 0-4 seconds / 2). Clamped to 1980..2107.
std::uint32_t PackDosDateTime(std::time_t when);

}  // namespace pc
