#include "platform/mod/signature.h"

#include <cstring>
#include <initializer_list>

namespace pc::mod {
namespace {

constexpr std::size_t kSampleHeaderBytes = 30;
constexpr std::size_t kTitleBytes = 20;
constexpr std::size_t kOrderEntries = 128;
constexpr std::size_t kSignatureAt = kTitleBytes + 31 * kSampleHeaderBytes + 2 + kOrderEntries;
constexpr std::size_t kRowsBytesPerChannel = 64 * 4;
constexpr int kHighestPattern = 127;
constexpr int kLoudestSample = 64;

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// The channels of a pattern as the signature gives them; 0: no signature.
int SignedChannels(const std::uint8_t* s) {
    for (const char* four : {"M.K.", "M!K!", "FLT4"})
        if (std::memcmp(s, four, 4) == 0) return 4;
    if (std::memcmp(s, "FLT8", 4) == 0) return 8;
    if (IsDigit(s[0]) && s[0] != '0' && std::memcmp(s + 1, "CHN", 3) == 0) return s[0] - '0';
    if (IsDigit(s[0]) && IsDigit(s[1]) && std::memcmp(s + 2, "CH", 2) == 0) {
        const int channels = (s[0] - '0') * 10 + (s[1] - '0');
        return channels >= 1 && channels <= 32 ? channels : 0;
    }
    return 0;
}

// How a loader counts the patterns of the file: up to the highest pattern
// the positions name, the ProTracker loader stopping at the first entry
// above 127 (garbage some files carry there), Startrekker's reading all 128,
// FLT8's as 4-channel halves of 8-channel patterns.
enum class Counted : std::uint8_t { UpToGarbage, All, AllPaired };

Counted CountedBy(const std::uint8_t* signature) {
    if (std::memcmp(signature, "FLT8", 4) == 0) return Counted::AllPaired;
    if (std::memcmp(signature, "FLT4", 4) == 0) return Counted::All;
    return Counted::UpToGarbage;
}

// The bytes the header says follow it: its patterns, then every sample's data.
std::size_t DeclaredBytes(const std::uint8_t* bytes, std::size_t instruments, int channels,
                          Counted counted) {
    const std::size_t song = kTitleBytes + instruments * kSampleHeaderBytes;
    int highest = 0;
    for (std::size_t i = 0; i < kOrderEntries; ++i) {
        int pattern = bytes[song + 2 + i];
        if (counted == Counted::UpToGarbage && pattern > kHighestPattern) break;
        if (counted == Counted::AllPaired) pattern >>= 1;
        if (pattern > highest) highest = pattern;
    }
    std::size_t total = static_cast<std::size_t>(highest + 1) *
                        static_cast<std::size_t>(channels) * kRowsBytesPerChannel;
    for (std::size_t i = 0; i < instruments; ++i) {
        const std::uint8_t* header = bytes + kTitleBytes + i * kSampleHeaderBytes;
        total += 2 * static_cast<std::size_t>(header[22] << 8 | header[23]);
    }
    return total;
}

// With no signature to go by, the header must be one a tracker wrote: a
// song of 1 to 128 positions naming patterns below 128, and sample volumes
// no louder than the format allows.
bool IsFifteenInstrumentHeader(const std::uint8_t* bytes, std::size_t size) {
    const std::size_t song = kTitleBytes + 15 * kSampleHeaderBytes;
    if (size < song + 2 + kOrderEntries) return false;
    for (std::size_t i = 0; i < 15; ++i)
        if (bytes[kTitleBytes + i * kSampleHeaderBytes + 25] > kLoudestSample) return false;
    const int length = bytes[song];
    if (length < 1 || length > static_cast<int>(kOrderEntries)) return false;
    for (std::size_t i = 0; i < kOrderEntries; ++i)
        if (bytes[song + 2 + i] > kHighestPattern) return false;
    return true;
}

}  // namespace

ModFamily ModFamilyOf(const std::uint8_t* bytes, std::size_t size) {
    // A module cut short is none: libxmp plays a sample whose bytes are
    // missing from a null pointer, and an effect that writes into the
    // sample (EFx) then brings the whole program down.
    if (size >= kSignatureAt + 4) {
        const std::uint8_t* signature = bytes + kSignatureAt;
        if (const int channels = SignedChannels(signature); channels != 0) {
            const std::size_t declared = DeclaredBytes(bytes, 31, channels, CountedBy(signature));
            return size >= kSignatureAt + 4 + declared ? ModFamily::Signed : ModFamily::None;
        }
    }
    const std::size_t header15 = kTitleBytes + 15 * kSampleHeaderBytes + 2 + kOrderEntries;
    if (IsFifteenInstrumentHeader(bytes, size) &&
        size >= header15 + DeclaredBytes(bytes, 15, 4, Counted::All))
        return ModFamily::FifteenInstruments;
    return ModFamily::None;
}

}  // namespace pc::mod
