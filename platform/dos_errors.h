#pragma once
// The error numbers of DOS and of the run-time library, as LastDosError,
// the directory calls and the run-time error report give them.

namespace doserror {
inline constexpr int FileNotFound = 2, PathNotFound = 3, TooManyOpenFiles = 4, AccessDenied = 5,
                     InvalidHandle = 6, NotEnoughMemory = 8, InvalidFormat = 11, InvalidDrive = 15,
                     NoMoreFiles = 18, FileExists = 80, DiskRead = 100, DiskWrite = 101,
                     FileNotOpen = 103, HeapOverflow = 203, InvalidPointer = 204;
}
