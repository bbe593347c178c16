/*
 * Reads text files through one buffer kept in TextFile. An open call closes what was open, then
 * either copies a file served from memory whole into the buffer or takes a descriptor that Fill
 * and TopUp read from. The readers share next, filled and clearTo: the bytes from next up to
 * filled are waiting, and clearTo remembers how far the search for line ends has got. Peek turns
 * the end of the file into character 26, so callers test one value for both. The header's inline
 * functions come here when the buffer has to be filled or searched.
 */
#include "platform/textfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/dos_errors.h"
#include "platform/dos_names.h"
#include "platform/failure.h"
#include "platform/machine.h"
#include "platform/served_files.h"
#include "platform/simd.h"

namespace {

constexpr std::uint8_t kCR = 13, kLF = 10, kEndOfFile = 26;
constexpr int kMemoryHandle = pc::kServedHandle;

void RequireOpen(const TextFile& file, const char* operation) {
    if (file.handle < 0)
        IoFailure(103, std::string(operation) + " on a text file that is not open");
}

// True while a byte is waiting; refills the buffer from the file as needed.
bool Fill(TextFile& file) {
    if (file.next < file.filled) return true;
    if (file.physicalEnd) return false;
    // endAt caps the reads: with endAt 20000 and 16384 bytes read, want is 3616. At the limit want
    // is 0, the loop is skipped and got stays 0, which then counts as the physical end.
    const std::uint64_t left = file.endAt > file.readBytes ? file.endAt - file.readBytes : 0;
    const std::size_t want =
        left < kTextBufferBytes ? static_cast<std::size_t>(left) : kTextBufferBytes;
    ssize_t got = 0;
    while (want > 0) {
        got = ::read(file.handle, file.buffer.data(), want);
        if (got >= 0 || errno != EINTR) break;
    }
    if (got < 0) IoFailure(pc::DosErrorFromErrno(errno), "reading " + file.name);
    file.next = 0;
    file.filled = static_cast<std::size_t>(got);
    file.readBytes += static_cast<std::uint64_t>(got);
    // The bytes that clearTo spoke of have been overwritten, so the search starts again.
    file.clearTo = 0;
    if (got == 0) file.physicalEnd = true;
    return got > 0;
}

// Moves what is left to the buffer's front and reads behind it until at
// least `want` bytes wait or the file has ended.
void TopUp(TextFile& file, std::size_t want) {
    const std::size_t left = file.filled - file.next;
    std::memmove(file.buffer.data(), file.buffer.data() + file.next, left);
    // Positions move down with the bytes: next 16000 and clearTo 16100 become 0 and 100, so those
    // 100 bytes need no second search.
    file.clearTo = file.clearTo > file.next ? file.clearTo - file.next : 0;
    file.next = 0;
    file.filled = left;
    // One read may bring fewer bytes than asked for, hence the loop. The caller wants at most
    // kTextRunWhole, well below the buffer's size, so room is 0 only at endAt, and that ends the
    // file.
    while (file.filled < want && !file.physicalEnd) {
        const std::uint64_t rest = file.endAt > file.readBytes ? file.endAt - file.readBytes : 0;
        const std::size_t room = std::min<std::uint64_t>(kTextBufferBytes - file.filled, rest);
        ssize_t got = 0;
        while (room > 0) {
            got = ::read(file.handle, file.buffer.data() + file.filled, room);
            if (got >= 0 || errno != EINTR) break;
        }
        if (got < 0) IoFailure(pc::DosErrorFromErrno(errno), "reading " + file.name);
        if (got == 0) file.physicalEnd = true;
        file.filled += static_cast<std::size_t>(got);
        file.readBytes += static_cast<std::uint64_t>(got);
    }
}

// How many of the bytes hold no CR and no 26, in one look for both.
std::size_t LineEndFree(const std::uint8_t* from, std::size_t length) {
#if defined(ANSIVIEW_SSE2)
    const __m128i cr = _mm_set1_epi8(static_cast<char>(kCR));
    const __m128i eof = _mm_set1_epi8(static_cast<char>(kEndOfFile));
    std::size_t n = 0;
    // Whole blocks of 16 only, with the rest taken byte by byte, so nothing past length is looked
    // at. Each matching byte sets its bit in found: a CR at byte 5 of the block sets bit 5, and
    // the count of trailing zeros gives 5 back.
    for (; n + 16 <= length; n += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n));
        const int found =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, eof)));
        if (found != 0)
            return n + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
    }
    while (n < length && from[n] != kCR && from[n] != kEndOfFile) ++n;
    return n;
#else
    // memchr looks at many bytes a step.
    if (const void* at = std::memchr(from, kCR, length))
        length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - from);
    // Searches only what lies before the CR, so the nearer of the two wins: a CR at 40 and a 26 at
    // 10 give 10.
    if (const void* at = std::memchr(from, kEndOfFile, length))
        length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - from);
    return length;
#endif
}

// The next character without taking it: 26 at the end of the file.
std::uint8_t Peek(TextFile& file) { return Fill(file) ? file.buffer[file.next] : kEndOfFile; }

}  // namespace

namespace {

// Takes over fd (or reports failure, fatal with error null).
bool Opened(TextFile& file, std::string_view name, int fd, int failure, int* error) {
    if (failure != 0) {
        if (error == nullptr) IoFailure(failure, "opening " + std::string(name));
        *error = failure;
        return false;
    }
    file.handle = fd;
    file.name = std::string(name);
    // Reads fill at most kTextBufferBytes, so the slack behind them is there even when the buffer
    // is full, as a TextRun requires.
    file.buffer.assign(kTextBufferBytes + kTextRunSlack, 0);
    file.next = 0;
    file.filled = 0;
    file.clearTo = 0;
    file.physicalEnd = false;
    file.readBytes = 0;
    file.endAt = UINT64_MAX;
    if (error != nullptr) *error = 0;
    return true;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // tolower is undefined for negative values, which a plain char above 127 may be, hence the
    // casts.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The first entry of the folder (in name order) that is the name but for case.
bool EntryIgnoringCase(int folderFd, std::string& name) {
    // A descriptor of its own for the listing: closedir closes it, while folderFd stays open for
    // the caller to open the entry found.
    const int listing = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return false;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return false;
    }
    std::string found;
    // readdir gives entries in no set order, so the lowest name is kept to make the choice
    // repeatable: of README.TXT and Readme.txt the first wins, as E sorts before e.
    while (const dirent* e = ::readdir(dir))
        if (SameIgnoringCase(e->d_name, name) && (found.empty() || e->d_name < found))
            found = e->d_name;
    ::closedir(dir);
    if (found.empty()) return false;
    name = found;
    return true;
}

// The file served from memory when it is the one named.
bool OpenedServed(TextFile& file, std::string_view name, int* error) {
    const pc::ServedFile* served = pc::FindServedFile(name);
    if (served == nullptr) return false;
    file.handle = kMemoryHandle;
    file.name = std::string(name);
    file.buffer.assign(served->bytes.begin(), served->bytes.end());
    file.filled = file.buffer.size();
    file.buffer.resize(file.filled + kTextRunSlack);
    file.next = 0;
    file.clearTo = 0;
    // The whole file is in the buffer already, however large. This flag keeps Fill and
    // LookForTextRun from reading on kMemoryHandle, which is no descriptor to read from.
    file.physicalEnd = true;
    file.readBytes = file.filled;
    file.endAt = UINT64_MAX;
    if (error != nullptr) *error = 0;
    return true;
}

// Gives 0 with fd set, or the DOS error number for the errno value that refused the file.
int OpenedAt(int folderFd, const std::string& path, int& fd) {
    const int refused = pc::OpenRegularFileAt(folderFd, path, O_RDONLY, fd);
    return refused != 0 ? pc::DosErrorFromErrno(refused) : 0;
}

}  // namespace

bool OpenTextFile(TextFile& file, std::string_view name, int* error) {
    pc::MarkWork();
    // Opening an open file starts it again, as the run-time library does.
    CloseTextFile(file);
    if (OpenedServed(file, name, error)) return true;
    std::string host;
    int failure = pc::ResolveFile(name, host);
    int fd = -1;
    if (failure == 0) failure = OpenedAt(AT_FDCWD, host, fd);
    return Opened(file, name, fd, failure, error);
}

bool OpenStartFolderTextFile(TextFile& file, std::string_view name, int* error) {
    pc::MarkWork();
    CloseTextFile(file);
    if (OpenedServed(file, name, error)) return true;
    const int folder = pc::OpenFolderPath(pc::Options().startDir);
    int fd = -1;
    // Stands when the start folder itself cannot be opened; otherwise the result of opening the
    // entry replaces it.
    int failure = doserror::PathNotFound;
    if (folder >= 0) {
        // DOS names know no case: the name as written, else any entry that
        // differs from it only in case.
        std::string entry(name);
        // Only a missing file leads to the search by case. Any other refusal is reported for the
        // name as written, and file.name keeps that spelling even when another entry is opened.
        failure = OpenedAt(folder, entry, fd);
        if (failure == doserror::FileNotFound && EntryIgnoringCase(folder, entry))
            failure = OpenedAt(folder, entry, fd);
        ::close(folder);
    }
    return Opened(file, name, fd, failure, error);
}

bool OpenHostTextFile(TextFile& file, const std::string& hostPath, int* error) {
    pc::MarkWork();
    CloseTextFile(file);
    if (OpenedServed(file, hostPath, error)) return true;
    int fd = -1;
    const int failure =
        hostPath.empty() ? doserror::FileNotFound : OpenedAt(AT_FDCWD, hostPath, fd);
    return Opened(file, hostPath, fd, failure, error);
}

std::string ReadTextChars(TextFile& file, std::size_t n) {
    RequireOpen(file, "reading");
    pc::MarkWork();
    std::string text;
    while (text.size() < n) {
        const std::uint8_t c = Peek(file);
        // The CR or 26 is left waiting, so the next call gives an empty string until the line is
        // skipped.
        if (c == kCR || c == kEndOfFile) break;
        text.push_back(static_cast<char>(c));
        ++file.next;
    }
    return text;
}

std::string_view LookForTextRun(TextFile& file, std::size_t n) {
    RequireOpen(file, "reading");
    pc::MarkWork();
    // Short requests are topped up so that a run does not stop at the buffer's end. With n 600 and
    // 520 bytes waiting nothing is read, and the run is at most 520 long.
    if (file.filled - file.next < std::min(n, kTextRunWhole) && !file.physicalEnd)
        TopUp(file, std::min(n, kTextRunWhole));
    const std::size_t end = file.next + std::min(n, file.filled - file.next);
    std::size_t& clear = file.clearTo;
    // Taking characters moves next without touching clearTo, which may therefore lag behind.
    clear = std::max(clear, file.next);
    if (clear < end) {
        clear += LineEndFree(file.buffer.data() + clear, end - clear);
    }
    // An earlier, longer request may have searched past this end, so the run is cut to the n asked
    // for now.
    return {reinterpret_cast<const char*>(file.buffer.data() + file.next),
            std::min(clear, end) - file.next};
}

std::uint8_t ReadTextChar(TextFile& file) {
    RequireOpen(file, "reading");
    pc::MarkWork();
    const std::uint8_t c = Peek(file);
    // The 26 is not taken, so further calls give 26 again.
    if (c != kEndOfFile) ++file.next;
    return c;
}

void FillingSkipTextLine(TextFile& file) {
    RequireOpen(file, "reading");
    pc::MarkWork();
    for (;;) {
        const std::uint8_t c = Peek(file);
        if (c == kEndOfFile) return;
        ++file.next;
        if (c == kCR) break;
    }
    // The CR may have been the last byte buffered; Peek then refills, so an LF that starts the
    // next buffer is still taken with its line.
    if (Peek(file) == kLF) ++file.next;
}

bool FillingAtLineEnd(TextFile& file) {
    RequireOpen(file, "reading");
    const std::uint8_t c = Peek(file);
    return c == kCR || c == kEndOfFile;
}

bool FillingAtFileEnd(TextFile& file) {
    RequireOpen(file, "reading");
    return Peek(file) == kEndOfFile;
}

void CloseTextFile(TextFile& file) {
    if (file.handle >= 0 && file.handle != kMemoryHandle) ::close(file.handle);
    // The readers test the handle before they touch the buffer, so it has to be negative once the
    // buffer is gone.
    file.handle = -1;
    file.buffer.clear();
    file.buffer.shrink_to_fit();
}

void EndTextFileAt(TextFile& file, std::uint64_t bytes) {
    RequireOpen(file, "limiting");
    file.endAt = bytes;
    // Bytes already buffered past the end are dropped.
    const std::uint64_t bufferStart = file.readBytes - file.filled;
    if (bytes < file.readBytes) {
        // The limit counts from the file's start, so it is turned into a buffer position: with
        // 20000 bytes read and 4000 of them buffered, the buffer starts at 16000, and a limit of
        // 17000 keeps 1000. A limit before the buffer's start keeps none.
        file.filled = bytes > bufferStart ? static_cast<std::size_t>(bytes - bufferStart) : 0;
        file.next = std::min(file.next, file.filled);
        file.clearTo = std::min(file.clearTo, file.filled);
    }
}
