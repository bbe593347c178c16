// Review tool: shows a stored screen (or the saver logo) in the terminal in
// 24-bit colour and writes it as a PNG as the VGA shows it.
//   screenview --list
//   screenview NAME [--png FILE] [--quiet]
//   screenview --all DIR        (a PNG of every screen and the logo)
//   screenview --sheet FILE COLUMNS NAME...   (half-size pictures side by side)
//   screenview --icon FILE                    (the title's monitor, for the desktop entry)
//   screenview --memory FILE MODE --png OUT   (video memory as saved, in a text mode:
//                                             0-3 or 7, plus 256 for 50 rows)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/render/render.h"
#include "screens/catalogue.h"
#include "screens/codec.h"
#include "screens/saver_logo.h"
#include "tools/screens/cp437.h"

namespace {

// One text screen held as character and attribute byte pairs, row by row. The buffer has room for
// 80 by 50 cells, so a 25-row screen uses just the first 4000 of its 8000 bytes.
struct Picture {
    int rows = 25;
    int columns = 80;
    std::uint8_t biosMode = 3;
    std::vector<std::uint8_t> cells = std::vector<std::uint8_t>(80 * 50 * 2, 0);
};

// Fills pic by name: the logo is copied as it stands, a catalogue screen is unpacked into the
// cells. An unknown name returns false and leaves pic untouched. The logo has to fit in the 8000
// bytes, as the copy has no limit of its own.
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
        // Height is chosen by name, so another 50-row screen has to be added here or just its
        // upper 25 rows are shown.
        pic.rows = name == "BrowserScreen50" ? 50 : 25;
        return true;
    }
    return false;
}

void PrintTerminal(const Picture& pic) {
    // Turns 0xRRGGBB into the decimal form the escape sequence takes: 0xAA5500 becomes "170;85;0".
    auto rgb = [](std::uint32_t c) {
        return std::to_string(c >> 16) + ";" + std::to_string((c >> 8) & 0xFF) + ";" +
               std::to_string(c & 0xFF);
    };
    for (int r = 0; r < pic.rows; ++r) {
        std::string line;
        // No 7-bit attribute equals -1, so the first cell of each row sets its colours again after
        // the reset that ended the row before.
        int last = -1;
        for (int c = 0; c < 80; ++c) {
            // Attribute 0x1F gives foreground 15 on background 1; 0x9F gives the same, since bit 7
            // is masked out. A run of equal attributes shares one escape sequence.
            const std::uint8_t ch = pic.cells[(r * 80 + c) * 2],
                               attr = pic.cells[(r * 80 + c) * 2 + 1];
            // Blink is shown as its colours only; the picture is for review.
            if ((attr & 0x7F) != last)
                line += "\x1b[38;2;" + rgb(pc::render::kVgaPalette[attr & 15]) + ";48;2;" +
                        rgb(pc::render::kVgaPalette[(attr >> 4) & 7]) + "m";
            last = attr & 0x7F;
            line += Utf8FromCp437(ch);
        }
        std::printf("%s\x1b[0m\n", line.c_str());
    }
}

using pc::render::Image;

// The screen description points into pic's cells instead of copying them, so pic has to stay alive
// and unchanged until the drawing call returns.
Image Draw(const Picture& pic, const pc::render::Fonts& fonts) {
    pc::render::Screen screen;
    screen.rows = pic.rows;
    screen.columns = pic.columns;
    screen.biosMode = pic.biosMode;
    screen.cells = pic.cells.data();
    Image img;
    pc::render::Draw(screen, fonts, pc::render::Phases{}, img);
    return img;
}

// Half-size copies of the pictures in a grid, a grey gap between them.
Image Sheet(const std::vector<Image>& images, int columns) {
    constexpr int kGap = 4;
    const int cellW = pc::render::kWidth / 2;
    int cellH = 0;
    // The tallest picture sets the height of each grid row, so 25-row and 50-row screens can share
    // a sheet.
    for (const Image& img : images) cellH = std::max(cellH, img.height / 2);
    // Rounds up: five pictures in two columns need (5 + 2 - 1) / 2 = 3 rows. Columns must be at
    // least 1, which main ensures.
    const int rows = (static_cast<int>(images.size()) + columns - 1) / columns;
    Image sheet;
    sheet.width = columns * (cellW + kGap);
    sheet.height = rows * (cellH + kGap);
    // The grey shows wherever no picture is copied: in the gaps, below shorter pictures and in
    // unfilled places of the last row.
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * sheet.height, 0x555555);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const Image& img = images[i];
        // With three columns, picture 4 (counted from 0) goes to column 4 % 3 = 1 and row 4 / 3 =
        // 1.
        const int ox = static_cast<int>(i) % columns * (cellW + kGap),
                  oy = static_cast<int>(i) / columns * (cellH + kGap);
        // Halves the size by taking one pixel of each 2 by 2 block, without averaging.
        for (int y = 0; y < img.height / 2; ++y)
            for (int x = 0; x < cellW; ++x)
                sheet.pixels[(static_cast<std::size_t>(oy) + y) * sheet.width + ox + x] =
                    img.At(x * 2, y * 2);
    }
    return sheet;
}

}  // namespace

// Returns 0 on success, 1 when a font, screen or file fails and 2 for wrong usage. An option with
// the wrong number of arguments matches no branch and ends up being looked up as a screen name.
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
    pc::render::Fonts font;
    std::string fontError;
    // A failure is kept, not reported here, because terminal output needs no fonts. Each path that
    // draws an image checks the flag first.
    const bool fontLoaded = pc::render::LoadFonts(font, fontError);
    if (args[0] == "--all" && args.size() == 2) {
        if (!fontLoaded) return std::fprintf(stderr, "%s\n", fontError.c_str()), 1;
        std::vector<std::string> names{"SaverLogo"};
        for (const NamedScreen& s : ScreenCatalogue) names.push_back(s.Name);
        for (const std::string& n : names) {
            Picture pic;
            // The result needs no check, as the names come from the same table that Render
            // searches, plus the logo.
            Render(n, pic);
            if (!pc::render::WritePng(Draw(pic, font), args[1] + "/" + n + ".png"))
                return std::fprintf(stderr, "cannot write %s\n", n.c_str()), 1;
        }
        return 0;
    }
    if (args[0] == "--icon" && args.size() == 2) {
        if (!fontLoaded) return std::fprintf(stderr, "%s\n", fontError.c_str()), 1;
        Picture pic;
        Render("MainMenuScreen25", pic);
        const Image title = Draw(pic, font);
        // The monitor of the title's left side, columns 1-18 and rows 7-15, on a square of black.
        constexpr int kLeft = 0, kTop = 6 * 16, kWidth = 18 * 9, kHeight = 9 * 16;
        Image icon;
        icon.width = icon.height = kWidth;
        icon.pixels.assign(static_cast<std::size_t>(kWidth) * kWidth, 0);
        // Centres the 144 lines in the 162-pixel square, leaving (162 - 144) / 2 = 9 black lines
        // above and below.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                icon.pixels[static_cast<std::size_t>(y + (kWidth - kHeight) / 2) * kWidth + x] =
                    title.At(kLeft + x, kTop + y);
        return pc::render::WritePng(icon, args[1])
                   ? 0
                   : (std::fprintf(stderr, "cannot write %s\n", args[1].c_str()), 1);
    }
    if (args[0] == "--memory" && args.size() == 5 && args[3] == "--png") {
        if (!fontLoaded) return std::fprintf(stderr, "%s\n", fontError.c_str()), 1;
        const int mode = std::atoi(args[2].c_str());
        Picture pic;
        // The low byte is the BIOS mode and bit 8 asks for 50 rows: 259 is mode 3 with 50 rows,
        // while 263 is mode 7 and stays at 25.
        pic.biosMode = static_cast<std::uint8_t>(mode & 0xFF);
        pic.columns = pic.biosMode <= 1 ? 40 : 80;
        pic.rows = (mode & 256) != 0 && pic.biosMode != 7 ? 50 : 25;
        FILE* in = std::fopen(args[1].c_str(), "rb");
        // At most 2 * 80 * 50 = 8000 bytes, exactly the size of the cell buffer; a 40-column
        // screen takes 2000.
        const std::size_t bytes = static_cast<std::size_t>(2 * pic.columns * pic.rows);
        // A short file counts as a failure, while bytes beyond the screen are ignored. The null
        // test comes first so that fread gets an open file.
        const bool read = in != nullptr && std::fread(pic.cells.data(), 1, bytes, in) == bytes;
        if (in != nullptr) std::fclose(in);
        if (!read)
            return std::fprintf(stderr, "cannot read %zu bytes of %s\n", bytes, args[1].c_str()), 1;
        return pc::render::WritePng(Draw(pic, font), args[4])
                   ? 0
                   : (std::fprintf(stderr, "cannot write %s\n", args[4].c_str()), 1);
    }
    if (args[0] == "--sheet" && args.size() >= 4) {
        if (!fontLoaded) return std::fprintf(stderr, "%s\n", fontError.c_str()), 1;
        // atoi gives 0 for text that is no number, and Sheet divides by this value.
        const int columns = std::max(1, std::atoi(args[2].c_str()));
        std::vector<Image> images;
        for (std::size_t i = 3; i < args.size(); ++i) {
            Picture pic;
            if (!Render(args[i], pic))
                return std::fprintf(stderr, "no stored screen %s\n", args[i].c_str()), 1;
            images.push_back(Draw(pic, font));
        }
        return pc::render::WritePng(Sheet(images, columns), args[1])
                   ? 0
                   : (std::fprintf(stderr, "cannot write %s\n", args[1].c_str()), 1);
    }
    Picture pic;
    if (!Render(args[0], pic))
        return std::fprintf(stderr, "no stored screen %s (see --list)\n", args[0].c_str()), 1;
    bool quiet = false;
    std::string png;
    // A --png with no file name after it is rejected as an unknown argument. If --png is repeated,
    // the last file wins.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--quiet")
            quiet = true;
        else if (args[i] == "--png" && i + 1 < args.size())
            png = args[++i];
        else
            return std::fprintf(stderr, "unknown argument %s\n", args[i].c_str()), 2;
    }
    // Printed before the font check, so the screen still appears in the terminal when the fonts
    // cannot be loaded.
    if (!quiet) PrintTerminal(pic);
    if (!png.empty()) {
        if (!fontLoaded) return std::fprintf(stderr, "%s\n", fontError.c_str()), 1;
        if (!pc::render::WritePng(Draw(pic, font), png))
            return std::fprintf(stderr, "cannot write %s\n", png.c_str()), 1;
    }
    return 0;
}
