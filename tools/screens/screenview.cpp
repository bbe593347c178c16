// Review tool: shows a stored screen (or the saver logo) in the terminal in
// 24-bit colour and writes it as a PNG in the VGA 8x16 font.
//   screenview --list
//   screenview NAME [--png FILE] [--quiet]
//   screenview --all DIR        (a PNG of every screen and the logo)
//   screenview --sheet FILE COLUMNS NAME...   (half-size pictures side by side)
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "screens/catalogue.h"
#include "screens/codec.h"
#include "screens/saver_logo.h"
#include "tools/screens/cp437.h"

namespace {

constexpr std::uint32_t kPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                        0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                        0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr const char* kFontPath = "/usr/share/consolefonts/default8x16.psf.gz";
constexpr int kGlyphRows = 16;

struct Picture {
    int rows = 25;
    std::vector<std::uint8_t> cells = std::vector<std::uint8_t>(80 * 50 * 2, 0);
};

bool Render(const std::string& name, Picture& pic) {
    if (name == "SaverLogo") {
        std::memcpy(pic.cells.data(), SaverLogo.data(), SaverLogo.size());
        pic.rows = static_cast<int>(kSaverLogoRows);
        return true;
    }
    for (const NamedScreen& s : ScreenCatalogue) {
        if (name != s.Name) continue;
        DecodeCrunched(pic.cells.data(), pic.cells.size(), s.Screen->Data, s.Screen->StartCell,
                       s.Screen->Length);
        pic.rows = name == "BrowserScreen50" ? 50 : 25;
        return true;
    }
    return false;
}

void PrintTerminal(const Picture& pic) {
    auto rgb = [](std::uint32_t c) {
        return std::to_string(c >> 16) + ";" + std::to_string((c >> 8) & 0xFF) + ";" +
               std::to_string(c & 0xFF);
    };
    for (int r = 0; r < pic.rows; ++r) {
        std::string line;
        int last = -1;
        for (int c = 0; c < 80; ++c) {
            const std::uint8_t ch = pic.cells[(r * 80 + c) * 2],
                               attr = pic.cells[(r * 80 + c) * 2 + 1];
            // Blink is shown as its colours only; the picture is for review.
            if ((attr & 0x7F) != last)
                line += "\x1b[38;2;" + rgb(kPalette[attr & 15]) + ";48;2;" +
                        rgb(kPalette[(attr >> 4) & 7]) + "m";
            last = attr & 0x7F;
            line += Utf8FromCp437(ch);
        }
        std::printf("%s\x1b[0m\n", line.c_str());
    }
}

bool LoadFont(std::vector<std::uint8_t>& glyphs) {
    gzFile f = gzopen(kFontPath, "rb");
    if (!f) return false;
    std::uint8_t header[4];
    glyphs.assign(256 * kGlyphRows, 0);
    const bool ok = gzread(f, header, 4) == 4 && header[0] == 0x36 && header[1] == 0x04 &&
                    header[3] == kGlyphRows &&
                    gzread(f, glyphs.data(), static_cast<unsigned>(glyphs.size())) ==
                        static_cast<int>(glyphs.size());
    gzclose(f);
    return ok;
}

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

Image Draw(const Picture& pic, const std::vector<std::uint8_t>& font) {
    Image img{80 * 8, pic.rows * kGlyphRows, {}};
    img.rgb.resize(static_cast<std::size_t>(img.width) * img.height * 3);
    for (int r = 0; r < pic.rows; ++r)
        for (int c = 0; c < 80; ++c) {
            const std::uint8_t ch = pic.cells[(r * 80 + c) * 2],
                               attr = pic.cells[(r * 80 + c) * 2 + 1];
            for (int y = 0; y < kGlyphRows; ++y)
                for (int x = 0; x < 8; ++x) {
                    const bool on = (font[ch * kGlyphRows + y] >> (7 - x)) & 1;
                    const std::uint32_t colour = kPalette[on ? attr & 15 : (attr >> 4) & 7];
                    std::uint8_t* p =
                        &img.rgb[((static_cast<std::size_t>(r) * kGlyphRows + y) * img.width +
                                  c * 8 + x) *
                                 3];
                    p[0] = colour >> 16, p[1] = (colour >> 8) & 0xFF, p[2] = colour & 0xFF;
                }
        }
    return img;
}

bool WritePng(const Image& img, const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(img.width);
    image.height = static_cast<png_uint_32>(img.height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, img.rgb.data(), img.width * 3,
                                   nullptr) != 0;
}

// Half-size copies of the pictures in a grid, a grey gap between them.
Image Sheet(const std::vector<Image>& images, int columns) {
    constexpr int kGap = 4;
    const int cellW = 320;
    int cellH = 0;
    for (const Image& img : images) cellH = std::max(cellH, img.height / 2);
    const int rows = (static_cast<int>(images.size()) + columns - 1) / columns;
    Image sheet{columns * (cellW + kGap), rows * (cellH + kGap), {}};
    sheet.rgb.assign(static_cast<std::size_t>(sheet.width) * sheet.height * 3, 0x55);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const Image& img = images[i];
        const int ox = static_cast<int>(i) % columns * (cellW + kGap),
                  oy = static_cast<int>(i) / columns * (cellH + kGap);
        for (int y = 0; y < img.height / 2; ++y)
            for (int x = 0; x < cellW; ++x)
                for (int k = 0; k < 3; ++k)
                    sheet.rgb[((static_cast<std::size_t>(oy) + y) * sheet.width + ox + x) * 3 + k] =
                        img.rgb[(static_cast<std::size_t>(y) * 2 * img.width + x * 2) * 3 + k];
    }
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fprintf(stderr,
                     "usage: screenview --list | NAME [--png FILE] [--quiet] | --all DIR | --sheet "
                     "FILE COLUMNS NAME...\n");
        return 2;
    }
    if (args[0] == "--list") {
        for (const NamedScreen& s : ScreenCatalogue)
            std::printf("%-22s %5u bytes, from cell %u\n", s.Name, s.Screen->Length,
                        s.Screen->StartCell);
        std::printf("SaverLogo\n");
        return 0;
    }
    std::vector<std::uint8_t> font;
    const bool fontLoaded = LoadFont(font);
    if (args[0] == "--all" && args.size() == 2) {
        if (!fontLoaded) return std::fprintf(stderr, "cannot read %s\n", kFontPath), 1;
        std::vector<std::string> names{"SaverLogo"};
        for (const NamedScreen& s : ScreenCatalogue) names.push_back(s.Name);
        for (const std::string& n : names) {
            Picture pic;
            Render(n, pic);
            if (!WritePng(Draw(pic, font), args[1] + "/" + n + ".png"))
                return std::fprintf(stderr, "cannot write %s\n", n.c_str()), 1;
        }
        return 0;
    }
    if (args[0] == "--sheet" && args.size() >= 4) {
        if (!fontLoaded) return std::fprintf(stderr, "cannot read %s\n", kFontPath), 1;
        const int columns = std::max(1, std::atoi(args[2].c_str()));
        std::vector<Image> images;
        for (std::size_t i = 3; i < args.size(); ++i) {
            Picture pic;
            if (!Render(args[i], pic))
                return std::fprintf(stderr, "no stored screen %s\n", args[i].c_str()), 1;
            images.push_back(Draw(pic, font));
        }
        return WritePng(Sheet(images, columns), args[1])
                   ? 0
                   : (std::fprintf(stderr, "cannot write %s\n", args[1].c_str()), 1);
    }
    Picture pic;
    if (!Render(args[0], pic))
        return std::fprintf(stderr, "no stored screen %s (see --list)\n", args[0].c_str()), 1;
    bool quiet = false;
    std::string png;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--quiet")
            quiet = true;
        else if (args[i] == "--png" && i + 1 < args.size())
            png = args[++i];
        else
            return std::fprintf(stderr, "unknown argument %s\n", args[i].c_str()), 2;
    }
    if (!quiet) PrintTerminal(pic);
    if (!png.empty()) {
        if (!fontLoaded) return std::fprintf(stderr, "cannot read %s\n", kFontPath), 1;
        if (!WritePng(Draw(pic, font), png))
            return std::fprintf(stderr, "cannot write %s\n", png.c_str()), 1;
    }
    return 0;
}
