/*
 * Finds an artist by the first two characters of a file name, in a text table passed in as one
 * string. ReadArtistTable loads that string and ArtistForName scans it line by line, so the lookup
 * itself touches no file. A table that cannot be opened reads as empty text, and then only the
 * built-in code is recognised.
 */
#include "files/artists.h"

#include "app/state/appstate.h"
#include "platform/program_files.h"
#include "platform/textfile.h"

namespace {

// A table far larger than any real one is read no further.
constexpr std::size_t kTableTextLimit = 64 * 1024;
constexpr std::uint8_t kEndOfFile = 26;

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string ArtistForName(std::string_view table, std::string_view fileName) {
    if (fileName.size() < 2) return std::string(kUnknownArtist);
    const std::string_view code = fileName.substr(0, 2);
    if (code == kMultipleArtistsCode) return std::string(kMultipleArtists);
    while (!table.empty()) {
        const std::size_t end = table.find_first_of("\r\n");
        const std::string_view line = table.substr(0, end);
        // Cuts at either line-end character, so a CR LF pair leaves an empty line between its two
        // halves, which the form check below rejects.
        table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
        const bool wellFormed =
            line.size() > 3 && IsCapital(line[0]) && IsCapital(line[1]) && IsBlank(line[2]);
        if (!wellFormed || line.substr(0, 2) != code) continue;
        const std::string_view name = Trimmed(line.substr(3));
        // A row with a matching code but only blanks after it does not end the search; a later row
        // may still name the artist.
        if (!name.empty()) return Cut(std::string(name), kArtistNameLength);
    }
    return std::string(kUnknownArtist);
}

std::string ReadArtistTable() {
    TextFile file;
    int error = 0;
    if (!OpenHostTextFile(file, ArtistTablePath(), &error)) return {};
    std::string text;
    for (std::uint8_t c = ReadTextChar(file); c != kEndOfFile && text.size() < kTableTextLimit;
         c = ReadTextChar(file))
        text.push_back(static_cast<char>(c));
    CloseTextFile(file);
    return text;
}
