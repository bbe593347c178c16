#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/render/render.h"

namespace pc::render {
namespace {

std::vector<std::uint8_t> Rgb24(const Image& image) {
    std::vector<std::uint8_t> rgb(image.pixels.size() * 3);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        rgb[3 * i] = static_cast<std::uint8_t>(image.pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<std::uint8_t>(image.pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<std::uint8_t>(image.pixels[i]);
    }
    return rgb;
}

// A picture of at most 256 colours (every picture of a text screen) goes out
// as indexes into a palette: a third of the bytes to filter and compress.
bool PaletteOf(const Image& image, std::vector<std::uint8_t>& colours,
               std::vector<std::uint8_t>& indexes) {
    std::vector<Rgb> palette;
    indexes.resize(image.pixels.size());
    Rgb last = ~Rgb{0};
    std::uint8_t lastIndex = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const Rgb pixel = image.pixels[i];
        if (pixel != last) {
            const auto at = std::find(palette.begin(), palette.end(), pixel);
            if (at == palette.end()) {
                if (palette.size() == 256) return false;
                palette.push_back(pixel);
            }
            last = pixel;
            lastIndex = static_cast<std::uint8_t>(std::find(palette.begin(), palette.end(), pixel) -
                                                  palette.begin());
        }
        indexes[i] = lastIndex;
    }
    colours.clear();
    for (const Rgb c : palette) {
        colours.push_back(static_cast<std::uint8_t>(c >> 16));
        colours.push_back(static_cast<std::uint8_t>(c >> 8));
        colours.push_back(static_cast<std::uint8_t>(c));
    }
    return true;
}

bool WriteTo(const Image& image, FILE* file) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    std::vector<std::uint8_t> colours, bytes;
    bool ok;
    if (PaletteOf(image, colours, bytes)) {
        png.format = PNG_FORMAT_RGB_COLORMAP;
        png.colormap_entries = static_cast<png_uint_32>(colours.size() / 3);
        ok =
            png_image_write_to_stdio(&png, file, 0, bytes.data(), image.width, colours.data()) != 0;
    } else {
        png.format = PNG_FORMAT_RGB;
        bytes = Rgb24(image);
        ok = png_image_write_to_stdio(&png, file, 0, bytes.data(), image.width * 3, nullptr) != 0;
    }
    png_image_free(&png);
    return ok;
}

}  // namespace

bool WritePng(const Image& image, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = WriteTo(image, file);
    return std::fclose(file) == 0 && ok;
}

bool WriteNewPng(const Image& image, const std::string& path) {
    // O_EXCL: a file that appears between a look and the write is not overwritten either.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return false;
    FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        return false;
    }
    const bool ok = WriteTo(image, file);
    return std::fclose(file) == 0 && ok;
}

bool ReadPng(const std::string& path, Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return false;
    png.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) == 0) return false;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<Rgb>(rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
    return true;
}

}  // namespace pc::render
