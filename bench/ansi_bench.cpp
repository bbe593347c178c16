// The interpreter's throughput through ShowAnsiFile with CharDelay 0 on the
// headless host, against a minimal interpreter of the same bytes with no
// emulated PC (the yardstick), and memcpy of them (the memory's own limit);
// and the full-ANSI reader's beside the DOS interpreter's on the same file.
//
//   ansi_bench            16 MB of generated art, then 16 MB of the gallery's pictures
//   ansi_bench MB         MB of each
//   ansi_bench FILE...    each file
//
// ShowAnsiFile is timed from the start of the run to its end wait, so the
// figure is always of the whole file drawn: the virtual time it may take
// (its bells, its music) is a day, and the run ends at the end wait.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ansi/display.h"
#include "app/state/appstate.h"
#include "platform/boot.h"
#include "platform/console.h"
#include "platform/headless/headless_host.h"
#include "platform/machine.h"
#include "services/mouse_support.h"

namespace {

constexpr const char* kName = "BENCH.ANS";
constexpr int kRounds = 9;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Art-like text: colour changes, cursor moves and blocks on 79-column lines.
std::string GenerateArt(std::size_t bytes) {
    std::mt19937 random(7);
    std::string art;
    std::string line;
    while (art.size() < bytes) {
        line.clear();
        int column = 0;
        while (column < 79) {
            switch (random() % 8) {
                case 0:
                    line += "\x1b[0;1;3" + std::to_string(random() % 8) + ";4" +
                            std::to_string(random() % 8) + "m";
                    break;
                case 1:
                    line += "\x1b[3" + std::to_string(random() % 8) + "m";
                    break;
                case 2: {
                    const int n = 1 + static_cast<int>(random() % 5);
                    if (column + n > 79) break;
                    line += "\x1b[" + std::to_string(n) + "C";
                    column += n;
                    break;
                }
                default: {
                    const int n = 1 + static_cast<int>(random() % 12);
                    for (int i = 0; i < n && column < 79; ++i, ++column)
                        line += static_cast<char>("\xb0\xb1\xb2\xdb\xdc\xdf  .:"[random() % 10]);
                }
            }
        }
        art += line + "\r\n";
    }
    return art;
}

// The gallery's pictures without music, one after another, each without its
// end-of-file mark (which would end the display there).
std::string GalleryArt(std::size_t bytes) {
    std::vector<std::string> pictures;
    for (const char* name : {"MQCITY", "QTLIGHT", "VXDUSK", "ZRCOLORS", "ZRLOGO"}) {
        std::ifstream in(std::string(ANSIVIEW_SOURCE_DIR) + "/gallery/" + name + ".ANS",
                         std::ios::binary);
        std::string picture(std::istreambuf_iterator<char>(in), {});
        picture.erase(std::find(picture.begin(), picture.end(), '\x1a'), picture.end());
        if (!picture.empty()) pictures.push_back(picture);
    }
    std::string art;
    for (std::size_t k = 0; !pictures.empty() && art.size() < bytes; ++k)
        art += pictures[k % pictures.size()];
    return art;
}

// The yardstick: an interpreter of the sequences nearly all art is made of
// (CSI parameters; m, A-D, H, J, K; CR, LF with its scroll; lines that wrap
// at 80) into an 80x25 array of cells, as plainly as C would write it.
class Reference {
  public:
    void Feed(const unsigned char* bytes, std::size_t length) {
        for (std::size_t k = 0; k < length; ++k) Byte(bytes[k]);
    }
    std::uint64_t Checksum() const {
        std::uint64_t sum = 0;
        for (const std::uint16_t cell : cells_) sum = sum * 31 + cell;
        return sum + static_cast<std::uint64_t>(y_ * 80 + x_);
    }

  private:
    static constexpr int kColumns = 80, kRows = 25, kMostParameters = 16;

    void Byte(unsigned char c) {
        switch (state_) {
            case State::Text:
                if (c == 27)
                    state_ = State::Escape;
                else if (c == '\r')
                    x_ = 0;
                else if (c == '\n')
                    LineFeed();
                else
                    Put(c);
                return;
            case State::Escape:
                if (c == '[') {
                    state_ = State::Parameters;
                    count_ = 0;
                    parameters_[0] = 0;
                    digits_ = false;
                } else {
                    state_ = State::Text;
                }
                return;
            case State::Parameters:
                if (c >= '0' && c <= '9') {
                    parameters_[count_] = parameters_[count_] * 10 + (c - '0');
                    digits_ = true;
                } else if (c == ';') {
                    if (count_ + 1 < kMostParameters) parameters_[++count_] = 0;
                } else if (c >= 0x40 && c <= 0x7E) {
                    Act(c, digits_ || count_ > 0 ? count_ + 1 : 0);
                    state_ = State::Text;
                }
                return;
        }
    }
    int Parameter(int k, int count, int otherwise) const {
        return k < count && parameters_[k] != 0 ? parameters_[k] : otherwise;
    }
    void Act(unsigned char final, int count) {
        switch (final) {
            case 'm':
                if (count == 0) Colour(0);
                for (int k = 0; k < count; ++k) Colour(parameters_[k]);
                attr_ = static_cast<std::uint8_t>(foreground_ | (bold_ ? 8 : 0) | background_ << 4 |
                                                  (blink_ ? 0x80 : 0));
                return;
            case 'A':
                y_ = std::max(0, y_ - Parameter(0, count, 1));
                return;
            case 'B':
                y_ = std::min(kRows - 1, y_ + Parameter(0, count, 1));
                return;
            case 'C':
                x_ = std::min(kColumns - 1, x_ + Parameter(0, count, 1));
                return;
            case 'D':
                x_ = std::max(0, x_ - Parameter(0, count, 1));
                return;
            case 'H':
            case 'f':
                y_ = std::clamp(Parameter(0, count, 1) - 1, 0, kRows - 1);
                x_ = std::clamp(Parameter(1, count, 1) - 1, 0, kColumns - 1);
                return;
            case 'J':
                if (Parameter(0, count, 0) == 2) {
                    Blank(0, kColumns * kRows);
                    x_ = y_ = 0;
                }
                return;
            case 'K':
                Blank(y_ * kColumns + x_, (y_ + 1) * kColumns);
                return;
            default:
                return;
        }
    }
    void Colour(int p) {
        // ANSI's colour numbers run red, green, blue from the low bit; the PC's the other way.
        static constexpr std::uint8_t kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        if (p == 0) {
            foreground_ = 7;
            background_ = 0;
            bold_ = blink_ = false;
        } else if (p == 1) {
            bold_ = true;
        } else if (p == 5) {
            blink_ = true;
        } else if (p >= 30 && p <= 37) {
            foreground_ = kPc[p - 30];
        } else if (p >= 40 && p <= 47) {
            background_ = kPc[p - 40];
        }
    }
    void Put(unsigned char c) {
        cells_[static_cast<std::size_t>(y_ * kColumns + x_)] =
            static_cast<std::uint16_t>(c | attr_ << 8);
        if (++x_ == kColumns) {
            x_ = 0;
            LineFeed();
        }
    }
    void LineFeed() {
        if (++y_ < kRows) return;
        y_ = kRows - 1;
        std::memmove(cells_.data(), cells_.data() + kColumns,
                     sizeof(std::uint16_t) * kColumns * (kRows - 1));
        Blank(kColumns * (kRows - 1), kColumns * kRows);
    }
    void Blank(int from, int to) {
        for (int k = from; k < to; ++k)
            cells_[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(' ' | attr_ << 8);
    }

    enum class State { Text, Escape, Parameters };
    State state_ = State::Text;
    std::array<std::uint16_t, kColumns * kRows> cells_{};
    int x_ = 0, y_ = 0;
    std::uint8_t attr_ = 7, foreground_ = 7, background_ = 0;
    bool bold_ = false, blink_ = false;
    std::array<int, kMostParameters> parameters_{};
    int count_ = 0;
    bool digits_ = false;
};

void ShowProgram() {
    App = AppState{};
    StartConsole();
    StartMouseSupport();
    App.LineMode = 25;
    App.AnsiFile.name = kName;
    ShowAnsiFile(0, 3);
}

Clock::time_point gDrawn;
bool gWhole = false;

// The picture is complete: the time is taken and the run ends here, before
// the end wait.
void AtEndWait(bool) {
    gDrawn = Clock::now();
    gWhole = true;
    throw pc::HostStop{};
}

// Seconds to draw the whole file, or a negative number when the run ended
// before the picture did.
double ShowAnsiFileSeconds(const std::filesystem::path& dir, bool fullAnsi) {
    pc::HeadlessHost host(24ULL * 3600 * 1'000'000);
    host.SetAudioOutput(false);
    pc::MachineOptions options;
    options.startDir = dir.string();
    Launch = LaunchOptions{};
    Launch.atEndWait = AtEndWait;
    Launch.fullAnsi = fullAnsi;
    gWhole = false;
    const Clock::time_point start = Clock::now();
    pc::RunMachine(host, options, ShowProgram);
    return gWhole ? Seconds(gDrawn - start) : -1;
}

double ReferenceSeconds(const std::filesystem::path& file, std::uint64_t& checksum) {
    const Clock::time_point start = Clock::now();
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) return -1;
    Reference reference;
    unsigned char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        reference.Feed(buffer, got);
    std::fclose(in);
    checksum = reference.Checksum();
    return Seconds(Clock::now() - start);
}

double MemcpySeconds(const std::string& art, std::vector<char>& copy) {
    const Clock::time_point start = Clock::now();
    std::memcpy(copy.data(), art.data(), art.size());
    return Seconds(Clock::now() - start);
}

// Each round the four one after the other, and the best of several rounds
// of each: on a shared machine a busy moment slows all of a round, and does
// not count. False when ShowAnsiFile did not draw the whole file.
bool Measure(const char* label, const std::string& art) {
    char pattern[] = "/tmp/ansi-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return false;
    const std::filesystem::path dir = pattern;
    const std::filesystem::path file = dir / "bench.ans";
    std::ofstream(file, std::ios::binary)
        .write(art.data(), static_cast<std::streamsize>(art.size()));
    std::vector<char> copy(art.size());
    double copied = 1e9, reference = 1e9, shown = 1e9, full = 1e9;
    std::uint64_t checksum = 0;
    bool whole = true;
    for (int round = 0; round < kRounds && whole; ++round) {
        copied = std::min(copied, MemcpySeconds(art, copy));
        reference = std::min(reference, ReferenceSeconds(file, checksum));
        const double seconds = ShowAnsiFileSeconds(dir, false);
        const double fullSeconds = ShowAnsiFileSeconds(dir, true);
        whole = seconds >= 0 && fullSeconds >= 0;
        shown = std::min(shown, seconds);
        full = std::min(full, fullSeconds);
    }
    std::filesystem::remove_all(dir);
    const double mb = static_cast<double>(art.size()) / (1 << 20);
    std::printf("%s: %.1f MB (reference's checksum %016llx)\n", label, mb,
                static_cast<unsigned long long>(checksum ^ static_cast<unsigned char>(copy.back())));
    if (!whole) {
        std::printf("  ShowAnsiFile did not reach the end wait: no figure\n");
        return false;
    }
    std::printf("  memcpy of the bytes (memory's limit):   %8.1f MB/s\n", mb / copied);
    std::printf("  minimal reference interpreter:          %8.1f MB/s\n", mb / reference);
    std::printf("  ShowAnsiFile, CharDelay 0:              %8.1f MB/s\n", mb / shown);
    std::printf("  ShowAnsiFile / reference:               %8.3f   (>= 1.0)\n", reference / shown);
    std::printf("  ShowAnsiFile in full ANSI:              %8.1f MB/s\n", mb / full);
    std::printf("  full ANSI / DOS interpreter:            %8.3f\n", shown / full);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool ok = true;
    const std::string first = argc > 1 ? argv[1] : "16";
    if (argc <= 2 && first.find_first_not_of("0123456789") == std::string::npos) {
        const std::size_t bytes = std::stoul(first) << 20;
        ok = Measure("generated art", GenerateArt(bytes)) && ok;
        ok = Measure("the gallery's pictures", GalleryArt(bytes)) && ok;
        return ok ? 0 : 1;
    }
    for (int k = 1; k < argc; ++k) {
        std::ifstream in(argv[k], std::ios::binary);
        const std::string art(std::istreambuf_iterator<char>(in), {});
        ok = !art.empty() && Measure(argv[k], art) && ok;
    }
    return ok ? 0 : 1;
}
