// Build step: runs the screen sources and writes the C++ catalogue of the
// stored screens and the saver logo. Usage: screengen OUT.cpp SOURCE.art...
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "tools/screens/art_script.h"

namespace {

constexpr int kLogoRows = 14;

struct Numbered {
    const char* base;
    const char* array;
    int count;
};
constexpr Numbered kNumbered[] = {{"HelpTopicScreen", "HelpTopicScreens", 13},
                                  {"SaverMinutesScreen", "SaverMinutesScreens", 30}};
constexpr std::size_t kExpectedScreens = 59;

std::string Bytes(const std::vector<std::uint8_t>& bytes) {
    std::ostringstream out;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out << (i % 24 == 0 ? "\n    " : " ") << int{bytes[i]} << ',';
    return out.str();
}

// What the decoder must leave behind: the lead blanks, then each line from column 1 of its row.
bool RoundTrips(const Canvas& canvas, const std::vector<CellLine>& lines,
                const std::vector<std::uint8_t>& stream) {
    constexpr std::size_t kBytes = 32768;
    std::vector<std::uint8_t> decoded(kBytes, 0xEE), expected(kBytes, 0xEE);
    const std::uint32_t start = static_cast<std::uint32_t>(canvas.startRow - 1) * 80;
    for (std::uint32_t k = 0; k < canvas.blankLead; ++k)
        expected[(start + k) * 2] = ' ', expected[(start + k) * 2 + 1] = 0;
    for (std::size_t l = 0; l < lines.size(); ++l)
        for (std::size_t c = 0; c < lines[l].size(); ++c) {
            const std::size_t cell = start + l * 80 + c;
            expected[cell * 2] = lines[l][c].Char;
            expected[cell * 2 + 1] = lines[l][c].Attr;
        }
    DecodeCrunched(decoded.data(), kBytes, stream.data(), start,
                   static_cast<std::uint16_t>(stream.size()));
    return decoded == expected;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: screengen OUT.cpp SOURCE.art...\n");
        return 2;
    }
    const ScriptResult result = RunArtScripts(std::vector<std::string>(argv + 2, argv + argc));
    if (!result.error.empty()) {
        std::fprintf(stderr, "%s\n", result.error.c_str());
        return 1;
    }
    std::ostringstream data, defs, catalogue;
    std::map<std::string, std::map<int, std::string>> groups;
    bool logo = false;
    std::size_t screens = 0;
    for (const Canvas& canvas : result.canvases) {
        if (canvas.raw) {
            std::vector<std::uint8_t> cells;
            for (int r = 0; r < kLogoRows; ++r)
                for (int c = 0; c < kCanvasColumns; ++c) {
                    const ScreenCell cell = canvas.cells[r][c].value_or(ScreenCell{' ', 0});
                    cells.push_back(cell.Char);
                    cells.push_back(cell.Attr);
                }
            for (int r = kLogoRows; r < kCanvasRows; ++r)
                for (const auto& cell : canvas.cells[r])
                    if (cell) {
                        std::fprintf(stderr, "%s: the logo has %d rows\n", canvas.name.c_str(),
                                     kLogoRows);
                        return 1;
                    }
            defs << "const std::array<std::uint8_t, kSaverLogoRows * 160> " << canvas.name << "{"
                 << Bytes(cells) << "\n};\n";
            logo = true;
            continue;
        }
        std::string error;
        const std::vector<CellLine> lines = CanvasLines(canvas, error);
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        const std::vector<std::uint8_t> stream = EncodeCrunched(lines, canvas.blankLead);
        if (stream.size() > 65535 || !RoundTrips(canvas, lines, stream)) {
            std::fprintf(stderr, "%s: the stream does not decode to the picture\n",
                         canvas.name.c_str());
            return 1;
        }
        const std::string id = "k" + canvas.name;
        data << "const std::uint8_t " << id << "[] = {" << Bytes(stream) << "\n};\n";
        const std::string value = "{" + id + ", " + std::to_string(stream.size()) + ", " +
                                  std::to_string((canvas.startRow - 1) * 80) + "}";
        std::string entry = "&" + canvas.name;
        bool grouped = false;
        for (const Numbered& g : kNumbered) {
            const std::string base = g.base;
            if (canvas.name.rfind(base, 0) != 0 || canvas.name.size() == base.size()) continue;
            const int k = std::stoi(canvas.name.substr(base.size()));
            if (k < 1 || k > g.count || groups[g.array].count(k)) {
                std::fprintf(stderr, "%s: number out of range or repeated\n", canvas.name.c_str());
                return 1;
            }
            groups[g.array][k] = value;
            entry.clear();
            entry += '&';
            entry += g.array;
            entry += '[';
            entry += std::to_string(k - 1);
            entry += ']';
            grouped = true;
        }
        if (!grouped) defs << "const CrunchedScreen " << canvas.name << value << ";\n";
        catalogue << "    {\"" << canvas.name << "\", " << entry << "},\n";
        ++screens;
    }
    for (const Numbered& g : kNumbered) {
        if (groups[g.array].size() != static_cast<std::size_t>(g.count)) {
            std::fprintf(stderr, "%s: %d pictures needed\n", g.base, g.count);
            return 1;
        }
        defs << "const CrunchedScreen " << g.array << "[" << g.count << "] = {\n";
        for (const auto& [k, value] : groups[g.array]) defs << "    " << value << ",\n";
        defs << "};\n";
    }
    if (screens != kExpectedScreens || !logo) {
        std::fprintf(stderr, "%zu stored screens and %s logo; %zu and a logo expected\n", screens,
                     logo ? "a" : "no", kExpectedScreens);
        return 1;
    }
    std::ofstream out(argv[1]);
    out << "// Generated by tools/screens/screengen from screens/art; do not edit.\n"
        << "#include \"screens/catalogue.h\"\n#include \"screens/saver_logo.h\"\n\nnamespace {\n"
        << data.str() << "}  // namespace\n\n"
        << defs.str() << "\nconst NamedScreen ScreenCatalogue[kStoredScreens] = {\n"
        << catalogue.str() << "};\n";
    return out ? 0 : 1;
}
