#pragma once
// The DOS name space over the host's folders: drive letters mapped to host
// folders, a current directory per drive, and DOS or native paths resolved to
// the host entries they stand for.
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace pc {

void ResetDos(const MachineOptions& options);

// The host path of an existing entry named by a DOS or native path. Returns
// 0, or 2 (no such file), 3 (no such directory), 15 (no such drive).
int ResolveExisting(std::string_view path, std::string& hostPath);
// The host path at which to create a file: its directory must exist; an
// entry that already answers to the name is reused, otherwise the last
// name is taken as written.
int ResolveForCreate(std::string_view path, std::string& hostPath);

// The host folder that is the current directory of the current drive, and
// the same in DOS form ("C:\\ART").
std::string HostCurrentDir();
std::string DosCurrentDir();
// Makes the folder (and the drive it names) current: 0 or the DOS error.
int ChangeCurrentDir(std::string_view path);

// The DOS error number for a failed host call's errno.
int DosErrorFromErrno(int error);

}  // namespace pc
