#pragma once
// Byte files, read-only handles and file dates.
#include <cstdint>
#include <string>
#include <string_view>

struct ByteFile {
    int handle = -1;
    bool writable = false;
    std::string name;
    // A file this run made new: a write that fails removes it, so a failed
    // file leaves nothing behind.
    std::string madeHost;
    // A file served from memory (platform/served_files.h) and how far it is read.
    std::string_view served;
    std::size_t servedAt = 0;
};

// Opens an existing file at byte 0, for reading and writing where the file
// allows writing, for reading otherwise. Failures are fatal.
void OpenByteFile(ByteFile& file, std::string_view name);
// Creates the file, or empties an existing one.
void CreateByteFile(ByteFile& file, std::string_view name);
// Creates a file that does not exist yet, never through a link: false when
// anything (a file, a folder, a link, even a dangling one) has the name.
// Other failures are fatal.
bool CreateNewByteFile(ByteFile& file, std::string_view name);
std::uint8_t ReadFileByte(ByteFile& file);
// Up to n bytes into `into` (DOS function 3Fh with a count): how many there
// were before the file's end.
std::uint32_t ReadFileBlock(ByteFile& file, std::uint8_t* into, std::uint32_t n);
// Moves to a byte from the file's start (DOS function 42h, AL 0).
void SeekByteFile(ByteFile& file, std::uint32_t offset);
void WriteFileByte(ByteFile& file, std::uint8_t value);
std::uint32_t ByteFileSize(ByteFile& file);
void CloseByteFile(ByteFile& file);

struct FileHandle {
    int handle = -1;
    std::uint32_t servedTime = 0;  // a file served from memory: its packed date and time
};

// A read-only handle; false when the file cannot be opened (never fatal).
bool OpenFileHandle(FileHandle& handle, std::string_view name);
void CloseFileHandle(FileHandle& handle);

struct PackedDateTime {
    std::uint16_t date = 0;  // bits 9-15 year - 1980, 5-8 month, 0-4 day
    std::uint16_t time = 0;  // bits 11-15 hours, 5-10 minutes, 0-4 seconds / 2
};
// The last-write date and time in local time.
PackedDateTime GetFileDateTime(const FileHandle& handle);
