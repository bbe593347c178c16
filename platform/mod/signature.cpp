#include "platform/mod/signature.h"

#include <cstring>
#include <initializer_list>

namespace pc::mod {
namespace {

constexpr std::size_t kSampleHeaderBytes = 30;
constexpr std::size_t kTitleBytes = 20;
constexpr std::size_t kOrderEntries = 128;
constexpr std::size_t kSignatureAt = kTitleBytes + 31 * kSampleHeaderBytes + 2 + kOrderEntries;
constexpr std::size_t kPatternBytes15 = 64 * 4 * 4;
constexpr int kHighestPattern = 127;
constexpr int kLoudestSample = 64;

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

bool IsSignature(const std::uint8_t* s) {
    for (const char* known : {"M.K.", "M!K!", "FLT4", "FLT8"})
        if (std::memcmp(s, known, 4) == 0) return true;
    if (IsDigit(s[0]) && s[0] != '0' && std::memcmp(s + 1, "CHN", 3) == 0) return true;
    if (IsDigit(s[0]) && IsDigit(s[1]) && std::memcmp(s + 2, "CH", 2) == 0) {
        const int channels = (s[0] - '0') * 10 + (s[1] - '0');
        return channels >= 1 && channels <= 32;
    }
    return false;
}

// With no signature to go by, the header must be one a tracker wrote: a
// song of 1 to 128 positions naming patterns the file holds, and sample
// volumes no louder than the format allows.
bool IsFifteenInstrumentModule(const std::uint8_t* bytes, std::size_t size) {
    const std::size_t song = kTitleBytes + 15 * kSampleHeaderBytes;
    const std::size_t patterns = song + 2 + kOrderEntries;
    if (size < patterns + kPatternBytes15) return false;
    for (std::size_t i = 0; i < 15; ++i)
        if (bytes[kTitleBytes + i * kSampleHeaderBytes + 25] > kLoudestSample) return false;
    const int length = bytes[song];
    if (length < 1 || length > static_cast<int>(kOrderEntries)) return false;
    int highest = 0;
    for (std::size_t i = 0; i < kOrderEntries; ++i) {
        const int pattern = bytes[song + 2 + i];
        if (pattern > kHighestPattern) return false;
        if (pattern > highest) highest = pattern;
    }
    return size >= patterns + static_cast<std::size_t>(highest + 1) * kPatternBytes15;
}

}  // namespace

ModFamily ModFamilyOf(const std::uint8_t* bytes, std::size_t size) {
    if (size >= kSignatureAt + 4 && IsSignature(bytes + kSignatureAt)) return ModFamily::Signed;
    if (IsFifteenInstrumentModule(bytes, size)) return ModFamily::FifteenInstruments;
    return ModFamily::None;
}

}  // namespace pc::mod
