#include "platform/mod/kit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include "platform/console.h"
#include "platform/dos_names.h"
#include "platform/heap.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mod/renderer.h"

namespace {

using pc::mod::Output;

constexpr std::uint16_t kLowestRateHz = 1001;
constexpr std::uint16_t kHighestRateHz = 29999;
constexpr std::uint16_t kLoopForever = 4;
constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::size_t kNameWidth = 21;

struct Device {
    char letter;
    const char* name;
    Output output;
};

// The kit's table, by device number; the machine has no parallel ports, so
// only these three can ever be listed.
constexpr Device kSpeaker{'a', "PC Speaker", Output::Speaker};
constexpr Device kSoundBlaster{'h', "Sound Blaster   (220)", Output::Full};
constexpr char kNoSoundLetter = 'p';
constexpr Device kNoSound{kNoSoundLetter, "No sound", Output::Full};

struct Kit {
    std::array<const Device*, 16> listed{};
    bool detected = false;
    std::array<std::uint8_t, pc::mod::kChannels> volumes{255, 255, 255, 255};
    std::unique_ptr<pc::mod::Renderer> renderer;
    std::uint8_t* block = nullptr;
    std::uint32_t blockBytes = 0;
    FarPtr savedTimer;
    // True when the host's audio output pulls the music; otherwise the
    // timer keeps its time, so a module still ends when played once.
    bool pulled = false;
    std::uint64_t startUs = 0;
    std::uint64_t renderedSilently = 0;
};

Kit gKit;

std::uint16_t NumberOf(char letter) { return static_cast<std::uint16_t>(letter - 'a'); }

void ListDevice(const Device& device) { gKit.listed[NumberOf(device.letter)] = &device; }

const Device* Listed(std::uint16_t number) {
    return number < gKit.listed.size() ? gKit.listed[number] : nullptr;
}

// The samples a module played into silence would have had by now.
void KeepSilentTime() {
    const std::uint64_t due = (pc::NowUs() - gKit.startUs) *
                              static_cast<std::uint64_t>(gKit.renderer->RateHz()) / 1'000'000;
    std::int16_t scratch[512];
    while (gKit.renderedSilently < due && !gKit.renderer->Ended()) {
        const auto n = static_cast<int>(std::min<std::uint64_t>(due - gKit.renderedSilently, 512));
        gKit.renderer->Render(scratch, n);
        gKit.renderedSilently += static_cast<std::uint64_t>(n);
    }
}

// Vector 08h while a module plays. The samples go to the audio output from
// its own thread, so the timer keeps its 18.2 Hz and every tick goes on to
// the handler the kit found.
void KitTimerInterrupt() {
    if (gKit.renderer && !gKit.pulled) KeepSilentTime();
    CallHandler(gKit.savedTimer);
}

void FreeModuleBlock() {
    FreeBlock(gKit.block, gKit.blockBytes);
    gKit.block = nullptr;
    gKit.blockBytes = 0;
}

// Lets go of the host's audio output and the module, leaving the vectors
// alone: on an abnormal end they were already put back as at boot.
void ReleaseMusic() {
    if (!gKit.renderer) return;
    if (gKit.pulled) pc::CurrentHost().PlayMusic(nullptr);
    gKit.renderer.reset();
    FreeModuleBlock();
    gKit.pulled = false;
}

// The machine ends: what the kit held goes, and the next machine's kit
// starts as at power-on.
void ForgetKit() {
    ReleaseMusic();
    gKit = Kit{};
}

// Every operation makes sure the kit is forgotten when this machine ends.
void Touch() { pc::AtShutdown(ForgetKit); }

// The module file, open, and its size; false when it is not a plain
// readable file.
bool OpenModuleFile(std::string_view fileName, int& fd, std::uint64_t& size) {
    std::string hostPath;
    if (pc::ResolveFile(fileName, hostPath) != 0) return false;
    if (pc::OpenRegularFile(hostPath, O_RDONLY, fd) != 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

// All of the file's size bytes, or false when it changed or failed meanwhile.
bool ReadModuleFile(int fd, std::uint8_t* into, std::uint32_t size) {
    std::uint32_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, into + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::uint32_t>(got);
    }
    return true;
}

}  // namespace

void ModDetectDevices() {
    Touch();
    gKit.listed.fill(nullptr);
    ListDevice(kSpeaker);
    if (pc::CurrentHost().HasAudioOutput()) ListDevice(kSoundBlaster);
    ListDevice(kNoSound);
    gKit.detected = true;
}

void ModChooseDevice(std::uint16_t& device) {
    Touch();
    if (!gKit.detected) ModDetectDevices();
    for (const Device* listed : gKit.listed) {
        if (listed == nullptr) continue;
        std::string name = listed->name;
        name.resize(kNameWidth, ' ');
        WriteConsole(std::string(1, listed->letter) + ".    " + name + "\r\n");
    }
    WriteConsole("\r\nSelect an output device : ");
    for (;;) {
        const std::uint8_t key = ReadKeyCode();
        // An extended key's scan code follows its 0; it is no letter.
        if (key == 0) {
            ReadKeyCode();
            continue;
        }
        if (key < 'a' || key > 'z' || Listed(NumberOf(static_cast<char>(key))) == nullptr) continue;
        if (key == kNoSoundLetter) {
            WriteConsole("\r\n");
            device = kNoSoundDevice;
            return;
        }
        WriteConsole(std::string(1, static_cast<char>(key)) + "\r\n");
        device = NumberOf(static_cast<char>(key));
        return;
    }
}

void ModSetVolumes(std::uint16_t volume1, std::uint16_t volume2, std::uint16_t volume3,
                   std::uint16_t volume4) {
    Touch();
    const std::uint16_t volumes[] = {volume1, volume2, volume3, volume4};
    for (int c = 0; c < pc::mod::kChannels; ++c) {
        gKit.volumes[c] = static_cast<std::uint8_t>(volumes[c] & 0xFF);
        if (gKit.renderer) gKit.renderer->SetVolume(c, gKit.volumes[c]);
    }
}

void ModPlay(std::uint16_t& result, std::uint16_t device, std::uint16_t rateHz,
             std::uint16_t /*option*/, std::uint16_t loopMode, std::string_view fileName) {
    Touch();
    if (gKit.renderer) {
        result = 2;
        return;
    }
    const Device* output = Listed(device);
    if (output == nullptr || output == &kNoSound) {
        result = 3;
        return;
    }
    int fd = -1;
    std::uint64_t fileSize = 0;
    if (!OpenModuleFile(fileName, fd, fileSize)) {
        result = 1;
        return;
    }
    // The module lives in a block of the machine's heap the size of its
    // file, so the size alone decides, before a byte is read; free blocks
    // come in whole granules, so one that holds the size is enough.
    if (fileSize == 0 || fileSize > LargestFreeBlock()) {
        ::close(fd);
        result = fileSize == 0 ? 1 : 4;
        return;
    }
    gKit.blockBytes = static_cast<std::uint32_t>(fileSize);
    gKit.block = AllocBlock(gKit.blockBytes);
    const bool read = ReadModuleFile(fd, gKit.block, gKit.blockBytes);
    ::close(fd);
    if (!read) {
        FreeModuleBlock();
        result = 1;
        return;
    }

    pc::mod::RenderSettings settings;
    settings.rateHz = std::clamp<int>(rateHz, kLowestRateHz, kHighestRateHz);
    settings.output = output->output;
    settings.forever = loopMode == kLoopForever;
    // Memory the host cannot give is the kit's "not enough memory", as the
    // heap's is, never the end of the program.
    gKit.renderer.reset(new (std::nothrow) pc::mod::Renderer);
    const pc::mod::LoadResult loaded =
        gKit.renderer ? gKit.renderer->Load(gKit.block, gKit.blockBytes, settings)
                      : pc::mod::LoadResult::OutOfMemory;
    if (loaded != pc::mod::LoadResult::Loaded) {
        gKit.renderer.reset();
        FreeModuleBlock();
        result = loaded == pc::mod::LoadResult::OutOfMemory ? 4 : 1;
        return;
    }
    for (int c = 0; c < pc::mod::kChannels; ++c) gKit.renderer->SetVolume(c, gKit.volumes[c]);

    gKit.savedTimer = GetVector(kTimerVector);
    SetVector(kTimerVector, RoutineAddress(KitTimerInterrupt));
    gKit.startUs = pc::NowUs();
    gKit.renderedSilently = 0;
    gKit.pulled = pc::CurrentHost().PlayMusic(gKit.renderer.get());
    result = 0;
}

void ModStop() {
    if (!gKit.renderer) return;
    ReleaseMusic();
    SetVector(kTimerVector, gKit.savedTimer);
}

namespace pc {

ModState ModKitState() {
    if (!gKit.renderer) return ModState::Idle;
    return gKit.renderer->Ended() ? ModState::Ended : ModState::Playing;
}

std::array<std::uint8_t, 4> ModChannelVolumes() { return gKit.volumes; }

}  // namespace pc
