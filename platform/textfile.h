#pragma once
// DOS text files, read only. A line ends at CR, and an LF right behind the CR
// belongs to the line end; character 26 or the physical end ends the file.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "platform/text_run.h"

struct TextFile {
    int handle = -1;
    std::string name;
    std::vector<std::uint8_t> buffer;
    std::size_t next = 0;  // next unread byte in buffer
    std::size_t filled = 0;
    // From next up to here the buffer holds no CR and no 26.
    std::size_t clearTo = 0;
    bool physicalEnd = false;
    std::uint64_t readBytes = 0;       // taken from the file into the buffer so far
    std::uint64_t endAt = UINT64_MAX;  // bytes after which the file ends
};

// Opens for reading. With error null a failure is fatal (IoFailure); with
// error given, the DOS error number is stored there and false returned.
bool OpenTextFile(TextFile& file, std::string_view name, int* error = nullptr);
// The same for a file of the folder the program was started in, found there
// whatever the drives map and however long that folder's path is.
bool OpenStartFolderTextFile(TextFile& file, std::string_view name, int* error);
// The same for a file of the host named by its host path, not through the
// DOS drives (a file shipped with the program).
bool OpenHostTextFile(TextFile& file, const std::string& hostPath, int* error);
// Up to n characters, stopping before a CR or 26.
std::string ReadTextChars(TextFile& file, std::size_t n);
// The characters ReadTextChars(file, n) would give, straight from the buffer
// and not taken: valid until the file is next used, and followed in the
// buffer by kTextRunSlack bytes at least (a TextRun may be made of it). Below kTextRunWhole
// characters the run is whole (shorter only at a CR, a 26 or the file's
// end); longer ones may stop at the buffer's end too, with one at least.
inline std::string_view PeekTextRun(TextFile& file, std::size_t n);
// Takes n characters of the run PeekTextRun gave.
inline void TakeTextChars(TextFile& file, std::size_t n) { file.next += n; }
inline constexpr std::size_t kTextRunWhole = 512;
// Bytes read from the file at a time.
inline constexpr std::size_t kTextBufferBytes = 16384;
// The next character, CR and LF included; 26 at the end, without moving.
std::uint8_t ReadTextChar(TextFile& file);
// Moves past the next CR and an LF right behind it; stops at 26.
inline void SkipTextLine(TextFile& file);
inline bool AtLineEnd(TextFile& file);
inline bool AtFileEnd(TextFile& file);
void CloseTextFile(TextFile& file);
// The file ends after its first bytes, as at its physical end: for data
// behind the text that carries no end-of-file character before it.
void EndTextFileAt(TextFile& file, std::uint64_t bytes);

// PeekTextRun where it has to fill the buffer or look for line ends.
std::string_view LookForTextRun(TextFile& file, std::size_t n);

// A run asked for again, as the interpreter does at every stretch, was
// looked at before up to its line end or past its end: it is given at once.
inline std::string_view PeekTextRun(TextFile& file, std::size_t n) {
    const std::size_t left = file.filled - file.next;
    const std::size_t end = file.next + std::min(n, left);
    const std::size_t clear = file.clearTo;
    if (file.handle < 0 || (left < std::min(n, kTextRunWhole) && !file.physicalEnd) ||
        clear < file.next || (clear < end && file.buffer[clear] != 13 && file.buffer[clear] != 26))
        return LookForTextRun(file, n);
    pc::MarkWork();
    return {reinterpret_cast<const char*>(file.buffer.data() + file.next),
            std::min(clear, end) - file.next};
}

// SkipTextLine, AtLineEnd and AtFileEnd where the buffer has to be filled.
void FillingSkipTextLine(TextFile& file);
bool FillingAtLineEnd(TextFile& file);
bool FillingAtFileEnd(TextFile& file);

// At every line end of a picture: a CR whose next byte is buffered.
inline void SkipTextLine(TextFile& file) {
    if (file.handle < 0 || file.next + 1 >= file.filled || file.buffer[file.next] != 13) {
        FillingSkipTextLine(file);
        return;
    }
    pc::MarkWork();
    file.next += file.buffer[file.next + 1] == 10 ? 2 : 1;
}

inline bool AtLineEnd(TextFile& file) {
    if (file.handle < 0 || file.next >= file.filled) return FillingAtLineEnd(file);
    return file.buffer[file.next] == 13 || file.buffer[file.next] == 26;
}

inline bool AtFileEnd(TextFile& file) {
    if (file.handle < 0 || file.next >= file.filled) return FillingAtFileEnd(file);
    return file.buffer[file.next] == 26;
}
