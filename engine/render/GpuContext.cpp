/*
 * Holds the OpenGL ES calls that do not depend on the kind of target: waiting for the GPU and
 * reading the bound framebuffer into an image.
 */
#include "engine/render/GpuContext.h"

#include <GLES3/gl3.h>

#include <cstring>

namespace engine {

void GpuContext::Finish() { glFinish(); }

Image ReadBoundPixels(PixelSize size) {
    Image img;
    img.Width = size.Width;
    img.Height = size.Height;
    img.Pixels.resize(size_t(size.Width) * size_t(size.Height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.Width, size.Height, GL_RGBA, GL_UNSIGNED_BYTE, img.Pixels.data());
    // GL counts rows from the bottom; images (and PNG files) from the top.
    size_t row = size_t(size.Width) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from both ends towards the middle: with 5 rows, 0 and 1 trade with 4 and 3, and
    // row 2 stays.
    for (int y = 0; y < size.Height / 2; ++y) {
        uint8_t* a = &img.Pixels[size_t(y) * row];
        uint8_t* b = &img.Pixels[size_t(size.Height - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return img;
}

}  // namespace engine
