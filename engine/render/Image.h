#pragma once
/// @file An RGBA8 image in memory, top row first, and PNG output.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/GpuError.h"

namespace engine {

struct Image {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;  ///< Width * Height * 4 bytes, RGBA, row 0 at the top.

    Image() = default;
    Image(int width, int height, Color fill = Color::Clear());

    bool Empty() const { return Width <= 0 || Height <= 0; }
    /// Pixel at column x, row y counted from the top. Out of range reads transparent black.
    Color At(int x, int y) const;
    void Set(int x, int y, Color c);

    /// Writes a PNG file; the error names the path.
    Status WritePng(const std::string& path) const;
    /// Reads a PNG (or other stb_image format) as RGBA; the error names the path.
    static Result<Image> Load(const std::string& path);
};

}  // namespace engine
