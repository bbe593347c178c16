#include "platform/packs/pack.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace pc::pack {
namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string EntryName(archive_entry* entry) {
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) return utf8;
    if (const char* raw = archive_entry_pathname(entry)) return raw;
    return "";
}

std::string JoinSteps(const std::vector<std::string>& steps) {
    std::string path;
    for (const std::string& step : steps) path += (path.empty() ? "" : "/") + step;
    return path;
}

std::string ErrorOf(archive* a) {
    const char* text = archive_error_string(a);
    return text != nullptr ? text : "unreadable";
}

// The member's data into member.bytes, within the bounds; false when the
// pack itself broke off and nothing after it can be read.
bool ReadMember(archive* a, Member& member, std::size_t& packBytes) {
    std::array<char, 65536> chunk;
    for (;;) {
        const la_ssize_t got = archive_read_data(a, chunk.data(), chunk.size());
        if (got == 0) return true;
        if (got < 0) {
            member.bytes.clear();
            member.error = "damaged: " + ErrorOf(a);
            return got != ARCHIVE_FATAL;
        }
        const std::size_t size = static_cast<std::size_t>(got);
        if (member.bytes.size() + size > kMemberBytesLimit ||
            packBytes + member.bytes.size() + size > kPackBytesLimit) {
            member.error = member.bytes.size() + size > kMemberBytesLimit
                               ? "larger than " + std::to_string(kMemberBytesLimit >> 20) + " MiB"
                               : "past the pack's " + std::to_string(kPackBytesLimit >> 20) +
                                     " MiB";
            member.bytes.clear();
            member.bytes.shrink_to_fit();
            return true;  // the next header skips the rest of it
        }
        member.bytes.append(chunk.data(), size);
    }
}

}  // namespace

bool HasPackName(std::string_view path) {
    static constexpr std::array<std::string_view, 14> kEndings{
        ".zip", ".rar", ".lha", ".lzh", ".7z",      ".tar",     ".tgz",
        ".tbz", ".tbz2", ".txz", ".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst"};
    const std::string lower = Lower(path.substr(path.rfind('/') == std::string_view::npos
                                                    ? 0
                                                    : path.rfind('/') + 1));
    return std::any_of(kEndings.begin(), kEndings.end(), [&](std::string_view ending) {
        return lower.size() > ending.size() && EndsWith(lower, ending);
    });
}

std::vector<std::string> SafeSteps(std::string_view name) {
    std::vector<std::string> steps;
    if (name.empty() || name[0] == '/' || name[0] == '\\') return {};
    // A drive letter is as absolute as a leading slash.
    if (name.size() >= 2 && name[1] == ':') return {};
    std::string step;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        const bool mark = i == name.size() || name[i] == '/' || name[i] == '\\';
        if (!mark) {
            step.push_back(name[i]);
            continue;
        }
        if (step == "..") return {};
        if (!step.empty() && step != ".") steps.push_back(step);
        step.clear();
    }
    return steps;
}

namespace {

archive* OpenPack(const std::string& hostPath, std::string& error) {
    archive* a = archive_read_new();
    archive_read_support_filter_all(a);
    archive_read_support_format_all(a);
    if (archive_read_open_filename(a, hostPath.c_str(), 65536) == ARCHIVE_OK) return a;
    error = ErrorOf(a);
    archive_read_free(a);
    return nullptr;
}

// Reads the members from the index'th on into pack; the index of the first
// member to read again after one whose damage stopped libarchive, or 0 when
// the pack is read to its end (or pack.error says why it is not).
std::size_t ReadMembersFrom(archive* a, std::size_t first, Pack& pack) {
    std::size_t packBytes = 0;
    for (const Member& m : pack.members) packBytes += m.bytes.size();
    archive_entry* entry = nullptr;
    for (std::size_t index = 0;; ++index) {
        const int next = archive_read_next_header(a, &entry);
        if (next == ARCHIVE_EOF) return 0;
        if (next == ARCHIVE_FATAL || next == ARCHIVE_RETRY) {
            pack.error = ErrorOf(a);
            return 0;
        }
        // Folders are walked through their members' paths; what came before
        // a damaged member was read on the first pass.
        if (index < first || archive_entry_filetype(entry) != AE_IFREG) continue;
        Member member;
        const std::string name = EntryName(entry);
        const std::vector<std::string> steps = SafeSteps(name);
        member.path = steps.empty() ? name : JoinSteps(steps);
        if (archive_entry_mtime_is_set(entry)) member.modified = archive_entry_mtime(entry);
        bool broken = false;
        if (steps.empty()) {
            member.error = "its name reaches outside the pack";
        } else if (archive_entry_is_encrypted(entry)) {
            member.error = "encrypted";
        } else if (archive_entry_size_is_set(entry) &&
                   static_cast<std::uint64_t>(archive_entry_size(entry)) > kMemberBytesLimit) {
            member.error = "larger than " + std::to_string(kMemberBytesLimit >> 20) + " MiB";
        } else {
            broken = !ReadMember(a, member, packBytes);
        }
        packBytes += member.bytes.size();
        pack.members.push_back(std::move(member));
        if (broken) return index + 1;
    }
}

}  // namespace

Pack ReadPack(const std::string& hostPath) {
    Pack pack;
    // libarchive gives up on the whole pack at a member it cannot unpack:
    // the pack is opened again and read on from the member behind it.
    for (std::size_t first = 0;;) {
        archive* a = OpenPack(hostPath, pack.error);
        if (a == nullptr) return pack;
        const std::size_t again = ReadMembersFrom(a, first, pack);
        archive_read_free(a);
        if (again == 0) return pack;
        first = again;
    }
}

}  // namespace pc::pack
