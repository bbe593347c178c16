/*
 * Searches host folders the DOS way and keeps the error number of the last search. FindFirstFile
 * resolves the folder, lists its names and drops those that miss the mask, then hands over to
 * FindNextFile, which examines one entry per step and copies it out. The whole state of a search
 * lives in its SearchRec, so searches on separate records share nothing but the error number.
 */
#include "platform/dosdir.h"

#include <array>

#include "platform/dos_errors.h"
#include "platform/dos_names.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace pc {
namespace {

int gLastDosError = 0;

// An entry carrying one of these bits is left out unless the search asks for that bit; other
// attribute bits never exclude an entry.
constexpr std::uint8_t kSearchable = dosattr::Hidden | dosattr::System | dosattr::Directory;

// A name or mask as DOS compares them: 8 base and 3 extension characters,
// padded with blanks; '*' fills the rest of its part with '?'.
std::array<char, 11> Padded(std::string_view text) {
    std::array<char, 11> out;
    out.fill(' ');
    // "." and ".." are names of their own, not a base and an extension.
    if (text == "." || text == "..") {
        for (std::size_t i = 0; i < text.size(); ++i) out[i] = '.';
        return out;
    }
    // Without a dot, npos makes the first substr take the whole text and the extension stays
    // blank.
    const std::size_t dot = text.find('.');
    const auto fill = [&](std::string_view part, std::size_t at, std::size_t width) {
        for (std::size_t i = 0; i < part.size() && i < width; ++i) {
            if (part[i] == '*') {
                for (std::size_t j = i; j < width; ++j) out[at + j] = '?';
                return;
            }
            out[at + i] = UpperAscii(part[i]);
        }
    };
    fill(text.substr(0, dot), 0, 8);
    if (dot != std::string_view::npos) fill(text.substr(dot + 1), 8, 3);
    return out;
}

bool HasWildcard(std::string_view mask) {
    return mask.find_first_of("*?") != std::string_view::npos;
}

bool Fail(int error) {
    gLastDosError = error;
    return false;
}

// "*.*" pads to eleven '?' and so matches "README" too, though that has no dot.
bool MatchesDosMask(std::string_view mask, std::string_view dosName) {
    const auto m = Padded(mask);
    const auto n = Padded(dosName);
    for (std::size_t i = 0; i < m.size(); ++i)
        if (m[i] != '?' && m[i] != n[i]) return false;
    return true;
}

}  // namespace

void SetLastDosError(int error) { gLastDosError = error; }

}  // namespace pc

int LastDosError() { return pc::gLastDosError; }

bool FindFirstFile(std::string_view mask, std::uint8_t attributes, SearchRec& rec) {
    pc::MarkWork();
    rec.pending.clear();
    rec.nextPending = 0;
    std::size_t split = mask.find_last_of("\\/");
    // "C:*.TXT" has no slash, so the colon splits it into the folder "C:" and the names "*.TXT".
    if (split == std::string_view::npos && mask.size() >= 2 && mask[1] == ':') split = 1;
    const std::string_view folder =
        split == std::string_view::npos ? "" : mask.substr(0, split + 1);
    const std::string_view names = split == std::string_view::npos ? mask : mask.substr(split + 1);

    pc::ResolvedPath where;
    const int error = pc::ResolveExisting(folder, where);
    if (error != 0) return pc::Fail(doserror::PathNotFound);
    if (!pc::ListDosNames(where.host, !where.atRoot, rec.pending))
        return pc::Fail(doserror::PathNotFound);
    // Only the volume label answers a search for it alone, and there is none.
    if (attributes == dosattr::Volume) rec.pending.clear();
    // The mask is applied once, here, so FindNextFile needs only the attributes.
    std::erase_if(rec.pending, [&](const pc::DosEntry& entry) {
        return !pc::MatchesDosMask(names, entry.dosName);
    });
    rec.folder = std::move(where.host);
    rec.searchAttributes = attributes;
    if (FindNextFile(rec)) return true;
    // FindNextFile has already set 18; a mask without wildcards replaces it with 2.
    return pc::Fail(pc::HasWildcard(names) ? doserror::NoMoreFiles : doserror::FileNotFound);
}

bool FindNextFile(SearchRec& rec) {
    pc::MarkWork();
    while (rec.nextPending < rec.pending.size()) {
        pc::DosEntry& next = rec.pending[rec.nextPending++];
        // An entry that cannot be described is passed over and does not end the search.
        if (!pc::DescribeDosEntry(rec.folder, next)) continue;
        // Each of these bits on the entry must have been asked for: a hidden directory needs both
        // Hidden and Directory.
        if ((next.attributes & pc::kSearchable & ~rec.searchAttributes) != 0) continue;
        rec.name = std::move(next.dosName);
        rec.attributes = next.attributes;
        rec.size = next.size;
        rec.packedTime = next.packedTime;
        pc::SetLastDosError(0);
        return true;
    }
    return pc::Fail(doserror::NoMoreFiles);
}

std::string GetCurrentDir() { return pc::DosCurrentDir(); }

int ChangeDir(std::string_view path) { return pc::ChangeCurrentDir(path); }
