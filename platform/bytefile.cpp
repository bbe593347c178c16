/*
 * Reads and writes files a byte or a block at a time, from disk or from bytes served in memory. A
 * special handle value marks a served file, and each operation branches on it before it touches a
 * descriptor. Opening resolves the name, gets the descriptor and then resets the file's state in
 * one place. Failures become DOS error codes passed to IoFailure, which does not return. A file
 * newly made here is deleted again if writing or closing it fails.
 */
#include "platform/bytefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/dos_errors.h"
#include "platform/dos_names.h"
#include "platform/failure.h"
#include "platform/machine.h"
#include "platform/served_files.h"

namespace {

// Served files pass this check too, so callers still have to tell them from real descriptors.
void RequireOpen(const ByteFile& file, const char* operation) {
    if (file.handle < 0)
        IoFailure(doserror::FileNotOpen, std::string(operation) + " a byte file that is not open");
}

// The file descriptor, or -1 with errno set.
int OpenHost(const std::string& host, int flags) {
    // The error comes back as a return value; it is copied to errno so that callers can treat this
    // like a plain open.
    int fd = -1;
    if (const int error = pc::OpenRegularFile(host, flags, fd); error != 0) errno = error;
    return fd;
}

// Called once the new descriptor is in hand, so an open that fails leaves the file as it was,
// still open on its old contents.
void Opened(ByteFile& file, int fd, bool writable, std::string_view name) {
    // Opening an open file starts it again, as the run-time library does.
    if (file.handle >= 0 && file.handle != pc::kServedHandle) ::close(file.handle);
    file.served = {};
    file.servedAt = 0;
    file.handle = fd;
    file.writable = writable;
    file.name = std::string(name);
    file.madeHost.clear();
}

// Takes a DOS error code. A file that was there before has no madeHost and keeps its name and
// contents so far; a new one is closed and removed.
[[noreturn]] void WriteFailed(ByteFile& file, int error) {
    if (!file.madeHost.empty()) {
        ::close(file.handle);
        // Marks the descriptor as gone, so that a later close does not close its number again.
        file.handle = -1;
        ::unlink(file.madeHost.c_str());
    }
    IoFailure(error, "writing " + file.name);
}

}  // namespace

void OpenByteFile(ByteFile& file, std::string_view name) {
    pc::MarkWork();
    // Served names come first and hide a disk file of the same name. They open as not writable.
    if (const pc::ServedFile* served = pc::FindServedFile(name)) {
        Opened(file, pc::kServedHandle, false, name);
        // Has to follow Opened, which clears the served bytes.
        file.served = served->bytes;
        return;
    }
    std::string host;
    if (const int error = pc::ResolveFile(name, host); error != 0)
        IoFailure(error, "opening " + std::string(name));
    int fd = OpenHost(host, O_RDWR);
    bool writable = true;
    // A file that allows no writing is still shown; writing to it then fails.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
        fd = OpenHost(host, O_RDONLY);
        writable = false;
    }
    if (fd < 0) IoFailure(pc::DosErrorFromErrno(errno), "opening " + std::string(name));
    Opened(file, fd, writable, name);
}

// Returns false when the name is taken, by a file or a folder, so the caller can choose another;
// other errors are failures.
bool CreateNewByteFile(ByteFile& file, std::string_view name) {
    pc::MarkWork();
    std::string host;
    const int error = pc::ResolveForCreate(name, host);
    // A folder has the name.
    if (error == doserror::AccessDenied) return false;
    if (error != 0) IoFailure(error, "creating " + std::string(name));
    int fd;
    do {
        // O_EXCL makes the test and the creation one step: a file that appears in between is
        // reported as taken, not overwritten.
        fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EEXIST) return false;
    if (fd < 0) IoFailure(pc::DosErrorFromErrno(errno), "creating " + std::string(name));
    Opened(file, fd, true, name);
    // Set after Opened, which clears it. From here until the close succeeds, a failed write
    // removes the file.
    file.madeHost = host;
    return true;
}

// Empties a file that already exists. madeHost stays empty, so a failed write does not delete what
// may be the user's older file.
void CreateByteFile(ByteFile& file, std::string_view name) {
    pc::MarkWork();
    std::string host;
    if (const int error = pc::ResolveForCreate(name, host); error != 0)
        IoFailure(error, "creating " + std::string(name));
    const int fd = OpenHost(host, O_RDWR | O_CREAT | O_TRUNC);
    if (fd < 0) IoFailure(pc::DosErrorFromErrno(errno), "creating " + std::string(name));
    Opened(file, fd, true, name);
}

std::uint8_t ReadFileByte(ByteFile& file) {
    RequireOpen(file, "reading");
    pc::MarkWork();
    if (file.handle == pc::kServedHandle) {
        // A single byte has no way to report the end, so reading there is a failure; ReadFileBlock
        // returns a short count instead.
        if (file.servedAt == file.served.size())
            IoFailure(doserror::DiskRead, "reading past the end of " + file.name);
        return static_cast<std::uint8_t>(file.served[file.servedAt++]);
    }
    std::uint8_t byte = 0;
    ssize_t got;
    do {
        got = ::read(file.handle, &byte, 1);
    } while (got < 0 && errno == EINTR);
    if (got < 0) IoFailure(pc::DosErrorFromErrno(errno), "reading " + file.name);
    if (got == 0) IoFailure(doserror::DiskRead, "reading past the end of " + file.name);
    return byte;
}

std::uint32_t ReadFileBlock(ByteFile& file, std::uint8_t* into, std::uint32_t n) {
    RequireOpen(file, "reading");
    pc::MarkWork();
    if (file.handle == pc::kServedHandle) {
        // servedAt never passes the size, so the subtraction cannot wrap. With 10 bytes, position
        // 8 and n = 5, this takes 2.
        const std::size_t take = std::min<std::size_t>(n, file.served.size() - file.servedAt);
        std::copy_n(file.served.data() + file.servedAt, take, into);
        file.servedAt += take;
        return static_cast<std::uint32_t>(take);
    }
    std::uint32_t done = 0;
    // One read may deliver less than asked before the end, so it goes on until n bytes are in or a
    // read gives 0.
    while (done < n) {
        const ssize_t got = ::read(file.handle, into + done, n - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) IoFailure(pc::DosErrorFromErrno(errno), "reading " + file.name);
        if (got == 0) break;
        done += static_cast<std::uint32_t>(got);
    }
    return done;
}

void SeekByteFile(ByteFile& file, std::uint32_t offset) {
    RequireOpen(file, "seeking");
    if (file.handle == pc::kServedHandle) {
        // Stops at the end, which the block read relies on. A disk file may be positioned past its
        // end, where reads find nothing.
        file.servedAt = std::min<std::size_t>(offset, file.served.size());
        return;
    }
    if (::lseek(file.handle, static_cast<off_t>(offset), SEEK_SET) < 0)
        IoFailure(pc::DosErrorFromErrno(errno), "seeking " + file.name);
}

void WriteFileByte(ByteFile& file, std::uint8_t value) {
    RequireOpen(file, "writing");
    pc::MarkWork();
    // Also keeps served files away from write, as their handle is no descriptor.
    if (!file.writable)
        IoFailure(doserror::AccessDenied, "writing " + file.name + ", which allows no writing");
    ssize_t put;
    do {
        put = ::write(file.handle, &value, 1);
    } while (put < 0 && errno == EINTR);
    // EBADF here means the descriptor does not allow writing, so it is reported as access denied.
    if (put < 0)
        WriteFailed(file, errno == EBADF ? doserror::AccessDenied : pc::DosErrorFromErrno(errno));
    if (put == 0) WriteFailed(file, doserror::DiskWrite);
}

std::uint32_t ByteFileSize(ByteFile& file) {
    RequireOpen(file, "sizing");
    if (file.handle == pc::kServedHandle)
        return static_cast<std::uint32_t>(
            std::min<std::size_t>(file.served.size(), std::numeric_limits<std::uint32_t>::max()));
    struct stat st {};
    if (::fstat(file.handle, &st) != 0)
        IoFailure(pc::DosErrorFromErrno(errno), "sizing " + file.name);
    // Larger files report 4294967295, the most the result can hold, instead of a size wrapped to
    // 32 bits.
    if (static_cast<std::uint64_t>(st.st_size) > std::numeric_limits<std::uint32_t>::max())
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(st.st_size);
}

void CloseByteFile(ByteFile& file) {
    pc::MarkWork();
    // The data reaches the disk (or fails to) here on some file systems.
    if (file.handle >= 0 && file.handle != pc::kServedHandle && ::close(file.handle) != 0 &&
        errno != EINTR && !file.madeHost.empty()) {
        // Saved first, because unlink can change errno before the failure is reported.
        const int error = errno;
        file.handle = -1;
        ::unlink(file.madeHost.c_str());
        IoFailure(pc::DosErrorFromErrno(error), "writing " + file.name);
    }
    // Reached for files that were not open as well, so closing twice does no harm.
    file.handle = -1;
    file.writable = false;
    file.madeHost.clear();
    file.served = {};
}

// Reports a missing or unreadable file as false, not as a failure. The handle is set to -1 first,
// so it reads as closed after that.
bool OpenFileHandle(FileHandle& handle, std::string_view name) {
    pc::MarkWork();
    handle.handle = -1;
    if (const pc::ServedFile* served = pc::FindServedFile(name)) {
        handle.handle = pc::kServedHandle;
        // A served file has no descriptor to ask later, so its time is kept at opening.
        handle.servedTime = served->packedTime;
        return true;
    }
    std::string host;
    if (pc::ResolveFile(name, host) != 0) return false;
    handle.handle = OpenHost(host, O_RDONLY);
    return handle.handle >= 0;
}

void CloseFileHandle(FileHandle& handle) {
    if (handle.handle >= 0 && handle.handle != pc::kServedHandle) ::close(handle.handle);
    handle.handle = -1;
}

PackedDateTime GetFileDateTime(const FileHandle& handle) {
    struct stat st {};
    if (handle.handle != pc::kServedHandle && (handle.handle < 0 || ::fstat(handle.handle, &st) != 0))
        IoFailure(doserror::InvalidHandle, "reading the date of a file that is not open");
    const std::uint32_t packed = handle.handle == pc::kServedHandle
                                     ? handle.servedTime
                                     : pc::PackDosDateTime(st.st_mtime);
    // The high 16 bits are the DOS date and the low 16 the time: 0x58210000 splits into 0x5821, 1
    // January 2024, and 0, midnight.
    return PackedDateTime{static_cast<std::uint16_t>(packed >> 16),
                          static_cast<std::uint16_t>(packed & 0xFFFF)};
}
