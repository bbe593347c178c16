#include <set>
#include <string>

#include "ansi/display.h"
#include "app/state/appstate.h"
#include "platform/bytefile.h"
#include "platform/console.h"
#include "platform/dos_errors.h"
#include "platform/dosdir.h"
#include "platform/failure.h"
#include "platform/memory.h"
#include "platform/text.h"

namespace {

constexpr std::uint32_t kCells25 = 2000;
constexpr std::uint32_t kCells50 = 4000;
constexpr std::uint32_t kBytes25 = 2 * kCells25;
constexpr std::uint32_t kBytes50 = 2 * kCells50;

std::string SnapshotName(std::int16_t number) { return "file" + std::to_string(number) + ".cap"; }

std::string Upper(std::string text) {
    for (char& c : text) c = UpperAscii(c);
    return text;
}

// Every name of the current directory that could be a snapshot's, from one
// read of the folder: files, folders, links and hidden entries alike.
std::set<std::string> TakenSnapshotNames() {
    std::set<std::string> taken;
    SearchRec rec;
    constexpr std::uint8_t kEveryEntry = dosattr::Hidden | dosattr::System | dosattr::Directory;
    for (bool found = FindFirstFile("FILE*.CAP", kEveryEntry, rec); found;
         found = FindNextFile(rec))
        taken.insert(rec.name);
    return taken;
}

void CountOn() {
    App.CaptureCounter =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(App.CaptureCounter) + 1);
}

// Creates the next snapshot file from CaptureCounter on whose name nothing
// has yet, so a snapshot never replaces or writes through anything.
void CreateSnapshotFile(ByteFile& file) {
    const std::set<std::string> taken = TakenSnapshotNames();
    for (int tries = 0; tries <= 0xFFFF; ++tries) {
        const std::string name = SnapshotName(App.CaptureCounter);
        CountOn();
        // The listing is a moment old: the exclusive create has the last word.
        if (taken.count(Upper(name)) == 0 && CreateNewByteFile(file, name)) return;
    }
    IoFailure(doserror::FileExists, "creating a capture file: every name is taken");
}

}  // namespace

void WriteSnapshot(std::uint16_t mode) {
    ByteFile file;
    CreateSnapshotFile(file);
    const std::uint32_t cells = mode == 259 ? kCells50 : kCells25;
    const std::uint8_t* memory = TextVideoMemory();
    for (std::uint32_t i = 0; i < 2 * cells; ++i) WriteFileByte(file, memory[i]);
    CloseByteFile(file);
}

void ViewCapture(std::uint16_t /*mode*/) {
    const std::string name = App.CaptureFile.name;
    OpenByteFile(App.CaptureFile, name);
    const std::uint32_t size = ByteFileSize(App.CaptureFile);
    if (size == kBytes25) SetTextMode(3);
    if (size == kBytes50) SetTextMode(259);
    // Larger files show what fits the colour text memory; the rest stays unread.
    const std::uint32_t shown = size < pc::kColourTextBytes ? size : pc::kColourTextBytes;
    std::uint8_t* memory = TextVideoMemory();
    for (std::uint32_t i = 0; i + 1 < shown; i += 2) {
        memory[i] = ReadFileByte(App.CaptureFile);
        memory[i + 1] = ReadFileByte(App.CaptureFile);
    }
    if (Launch.atEndWait != nullptr) Launch.atEndWait(false);
    ReadLine();
    CloseByteFile(App.CaptureFile);
    SetTextMode(3);
}
