#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "platform/render/render.h"

namespace pc::render {
namespace {

// The pixels of one line of a picture, asked for from the top down; a source
// may draw them a band at a time as they are asked for.
using LineAt = std::function<const Rgb*(int y)>;

// The index of a colour in a palette, -1 when it is not there. A glyph's
// dots go back and forth between two colours: the last two are at hand.
struct Lookup {
    Rgb colours[2] = {~Rgb{0}, ~Rgb{0}};
    int indexes[2] = {-1, -1};
    int Of(Rgb pixel, const std::vector<Rgb>& palette) {
        if (pixel == colours[0]) return indexes[0];
        if (pixel != colours[1]) {
            colours[1] = pixel;
            const auto at = std::find(palette.begin(), palette.end(), pixel);
            indexes[1] = at == palette.end() ? -1 : static_cast<int>(at - palette.begin());
        }
        std::swap(colours[0], colours[1]);
        std::swap(indexes[0], indexes[1]);
        return indexes[0];
    }
};

// A picture of at most 256 colours (every picture of a text screen) goes out
// as indexes into a palette, in the order the colours first appear: a third
// of the bytes to filter and compress.
bool PaletteOf(int width, int height, const LineAt& lineAt, std::vector<Rgb>& palette) {
    palette.clear();
    Lookup lookup;
    for (int y = 0; y < height; ++y) {
        const Rgb* line = lineAt(y);
        for (int x = 0; x < width; ++x) {
            if (lookup.Of(line[x], palette) >= 0) continue;
            if (palette.size() == 256) return false;
            palette.push_back(line[x]);
            lookup = Lookup{};
        }
    }
    return true;
}

[[noreturn]] void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarned(png_structp, png_const_charp) {}

// Nothing here may need a destructor: a libpng error jumps back to the setjmp.
bool WriteLines(png_structp png, png_infop info, FILE* file, int width, int height,
                const LineAt& lineAt, const std::vector<Rgb>& palette, bool indexed,
                std::vector<png_byte>& row) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    // libpng holds a picture to a million lines unless told otherwise; a tall
    // picture of the full mode is 1.6 million, and PNG allows 2^31 - 1.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    const int entries = static_cast<int>(palette.size());
    const int depth = !indexed ? 8 : entries > 16 ? 8 : entries > 4 ? 4 : entries > 2 ? 2 : 1;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 depth, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (indexed) {
        png_color colours[256];
        for (int i = 0; i < entries; ++i)
            colours[i] = {static_cast<png_byte>(palette[i] >> 16),
                          static_cast<png_byte>(palette[i] >> 8),
                          static_cast<png_byte>(palette[i])};
        png_set_PLTE(png, info, colours, entries);
    }
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    if (depth < 8) png_set_packing(png);
    for (int y = 0; y < height; ++y) {
        const Rgb* line = lineAt(y);
        Lookup lookup;
        for (int x = 0; x < width; ++x) {
            const Rgb pixel = line[x];
            if (indexed) {
                row[x] = static_cast<png_byte>(lookup.Of(pixel, palette));
            } else {
                row[3 * x] = static_cast<png_byte>(pixel >> 16);
                row[3 * x + 1] = static_cast<png_byte>(pixel >> 8);
                row[3 * x + 2] = static_cast<png_byte>(pixel);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    return true;
}

bool WriteTo(FILE* file, int width, int height, const LineAt& lineAt) {
    std::vector<Rgb> palette;
    const bool indexed = PaletteOf(width, height, lineAt, palette);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * (indexed ? 1 : 3));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarned);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    const bool ok = info != nullptr &&
                    WriteLines(png, info, file, width, height, lineAt, palette, indexed, row);
    png_destroy_write_struct(&png, &info);
    return ok;
}

// The name of the file a write under way has made, for a signal handler to
// remove: set before the file is made, cleared once it has its own name.
char gPartial[4096];
volatile std::sig_atomic_t gPartialNamed = 0;

void NamePartial(const std::string& temp) {
    gPartialNamed = 0;
    if (temp.size() >= sizeof gPartial) return;
    std::memcpy(gPartial, temp.c_str(), temp.size() + 1);
    gPartialNamed = 1;
}

// A name in the target's folder that nothing has: the picture is written
// there whole before it takes the target's name.
int CreateBeside(const std::string& path, std::string& temp) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string stem = folder + "." + name + "." + std::to_string(::getpid()) + "-";
    static unsigned made = 0;
    for (int tries = 0; tries < 100; ++tries) {
        temp = stem;
        temp += std::to_string(made++);
        temp += ".part";
        NamePartial(temp);
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) return fd;
        gPartialNamed = 0;
        if (errno != EEXIST) return fd;
    }
    return -1;
}

// The finished file takes the target's name in one step, so no reader ever
// sees part of a picture and a failure leaves the old file as it was. A
// link at the name is replaced, never written through. A new file takes a
// name nothing has, not even a dangling link.
bool TakeName(const std::string& temp, const std::string& path, bool overwrite) {
    if (overwrite) return ::rename(temp.c_str(), path.c_str()) == 0;
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // File systems without the flag still make hard links exclusively.
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(temp.c_str(), path.c_str()) != 0) return false;
    ::unlink(temp.c_str());
    return true;
}

bool WriteFile(const std::string& path, bool overwrite, int width, int height,
               const LineAt& lineAt) {
    std::string temp;
    const int fd = CreateBeside(path, temp);
    if (fd < 0) return false;
    // Only a file that takes another's place is flushed to the disk before
    // the rename: after a crash the old one is then whole or replaced whole.
    // A new name loses nothing but itself, and a flush a file would make a
    // batch of pictures two to three times as slow.
    struct stat there {};
    const bool replaces = overwrite && ::lstat(path.c_str(), &there) == 0;
    FILE* file = ::fdopen(fd, "wb");
    bool ok = file != nullptr && WriteTo(file, width, height, lineAt) && std::fflush(file) == 0 &&
              (!replaces || ::fsync(fd) == 0);
    ok = (file != nullptr ? std::fclose(file) : ::close(fd)) == 0 && ok;
    ok = ok && TakeName(temp, path, overwrite);
    if (!ok) {
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
    }
    gPartialNamed = 0;
    return ok;
}

// A picture read back is held whole, 4 bytes a pixel; its header may claim
// anything. The tallest that --png draws of an 80-column canvas (100,000
// rows of 16 lines, past libpng's default of a million) is the bound: 4.6 GB
// at most, and only as far as the file really holds rows, since the memory
// is reserved at once but filled a row at a time.
constexpr png_uint_32 kMostWidth = 1u << 16;  // 4096 columns of 9 dots are 36,864
constexpr std::uint64_t kMostPixels = 720ull * 1'600'000;

struct PngSize {
    png_uint_32 width = 0, height = 0;
    bool interlaced = false;
};

// The header, and every picture turned into 0x00RRGGBB words as they lie in
// memory: a palette, grey and 16 bits to 8-bit RGB, alpha dropped.
bool ReadHeader(png_structp png, png_infop info, FILE* file, PngSize& size) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_set_user_limits(png, kMostWidth, PNG_UINT_31_MAX);
    png_read_info(png, info);
    size.width = png_get_image_width(png, info);
    size.height = png_get_image_height(png, info);
    if (std::uint64_t{size.width} * size.height > kMostPixels) return false;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    if constexpr (std::endian::native == std::endian::little) {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    }
    size.interlaced = png_set_interlace_handling(png) > 1;
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == std::size_t{size.width} * sizeof(Rgb);
}

// Nothing here may need a destructor: a libpng error jumps back to the setjmp.
// rows: every row's place, for an interlaced picture; null: a row at a time.
bool ReadRows(png_structp png, const PngSize& size, png_bytepp rows, std::vector<Rgb>& pixels) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    if (rows != nullptr) {
        png_read_image(png, rows);
    } else {
        for (png_uint_32 y = 0; y < size.height; ++y) {
            pixels.resize(pixels.size() + size.width);
            png_read_row(png,
                         reinterpret_cast<png_bytep>(pixels.data() + pixels.size() - size.width),
                         nullptr);
        }
    }
    png_read_end(png, nullptr);
    return true;
}

// The rows into pixels. A picture in one pass brings its rows into memory
// as they come, so a header that claims more rows than the file holds costs
// only address space; an interlaced one needs every row from its first pass.
bool ReadPixels(png_structp png, const PngSize& size, std::vector<Rgb>& pixels) {
    const std::size_t width = size.width;
    pixels.reserve(width * size.height);
    std::vector<png_bytep> rows;
    if (size.interlaced) {
        pixels.resize(width * size.height);
        for (std::size_t y = 0; y < size.height; ++y)
            rows.push_back(reinterpret_cast<png_bytep>(pixels.data() + y * width));
    }
    return ReadRows(png, size, size.interlaced ? rows.data() : nullptr, pixels);
}

LineAt LinesOf(const Image& image) {
    return
        [&image](int y) { return image.pixels.data() + static_cast<std::size_t>(y) * image.width; };
}

}  // namespace

bool WritePng(const Image& image, const std::string& path) {
    return WriteFile(path, true, image.width, image.height, LinesOf(image));
}

bool WriteNewPng(const Image& image, const std::string& path) {
    return WriteFile(path, false, image.width, image.height, LinesOf(image));
}

bool WritePicturePng(const Screen& picture, int screenRows, const Fonts& fonts, Phases phases,
                     const std::string& path, bool overwrite, bool stretched) {
    Screen screen = picture;
    screen.rows = screenRows;
    const int cellHeight = CellPixelHeight(screen);
    const int width = PictureWidth(picture);
    const int lines = picture.rows * cellHeight;
    const int screenWidth = ScreenDotsAcross(screen), screenLines = screenRows * cellHeight;
    Image band;
    int bandRow = -1;
    const LineAt lineAt = [&](int line) {
        const int y = stretched ? LineOfStretched(line, screenWidth, screenLines) : line;
        const int row = y / cellHeight;
        if (row != bandRow) {
            DrawPictureRow(picture, screenRows, fonts, phases, row, band);
            bandRow = row;
        }
        return band.pixels.data() + static_cast<std::size_t>(y % cellHeight) * width;
    };
    const int height = stretched ? StretchedHeight(lines, screenWidth, screenLines) : lines;
    return WriteFile(path, overwrite, width, height, lineAt);
}

void RemovePartialPng() {
    if (gPartialNamed != 0) ::unlink(gPartial);
}

bool ReadPng(const std::string& path, Image& image) {
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarned);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    PngSize size;
    bool ok = info != nullptr && ReadHeader(png, info, file, size);
    if (ok) {
        image.width = static_cast<int>(size.width);
        image.height = static_cast<int>(size.height);
        image.pixels.clear();
        image.pixels.shrink_to_fit();
        ok = ReadPixels(png, size, image.pixels);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}

}  // namespace pc::render
