/*
 * Moves 8-bit RGBA pictures between memory and disk through stb, and measures how far two of them
 * differ. Both file functions report failure by returning false with a message that starts with
 * the path.
 */
#include "platform/render/image.h"

#include <fmt/format.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdlib>

namespace platform {

bool WritePng(const std::string& path, const Image& image, std::string& error) {
    // stb gets only a bare pointer, so a buffer shorter than width * height * 4 bytes would be
    // read past its end.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        error = fmt::format("{}: the picture is empty or its size is wrong", path);
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        error = fmt::format("{}: cannot write the picture", path);
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, Image& image, std::string& error) {
    int w = 0, h = 0, channels = 0;
    // The last argument makes stb deliver four bytes per pixel whatever the file holds; `image`
    // stays untouched if loading fails.
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        error = fmt::format("{}: cannot read the picture ({})", path, stbi_failure_reason());
        return false;
    }
    image.width = w;
    image.height = h;
    image.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    return true;
}

ImageDifference CompareImages(const Image& a, const Image& b, int tolerance) {
    ImageDifference d;
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) {
        d.differingPixels = static_cast<size_t>(std::max(a.width * a.height, b.width * b.height));
        d.largestDifference = 255;
        return d;
    }
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
        // Recorded even within tolerance: with tolerance 2, channel differences 1, 0, 2, 0 raise
        // this to 2 but do not count the pixel.
        d.largestDifference = std::max(d.largestDifference, worst);
        if (worst > tolerance) ++d.differingPixels;
    }
    return d;
}

}  // namespace platform
