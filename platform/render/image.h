// Image: an RGBA picture in memory, rows from the top, and its PNG form (stb_image_write / stb_image).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, top row first

    uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// False with `error` set when the file cannot be written or read.
bool WritePng(const std::string& path, const Image& image, std::string& error);
bool ReadPng(const std::string& path, Image& image, std::string& error);

// How far two pictures of the same size are apart: pixels where some channel differs by more than
// `tolerance`, and the largest channel difference anywhere. Different sizes count every pixel.
struct ImageDifference {
    size_t differingPixels = 0;
    int largestDifference = 0;
};
ImageDifference CompareImages(const Image& a, const Image& b, int tolerance);

}  // namespace platform
