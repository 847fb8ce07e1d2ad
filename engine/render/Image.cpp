/*
 * Fills, reads and writes single pixels of a four-byte-per-pixel buffer, and moves whole images to
 * and from files through stb. Colours are floats at the interface and bytes in storage, so Set
 * rounds and At divides by 255. Load bypasses the filling constructor and sets size and pixels
 * together, keeping the buffer at Width * Height * 4 bytes.
 */
#include "engine/render/Image.h"

#include <algorithm>

#include "engine/core/Files.h"

// Static so that another module bundling stb_image_write cannot clash at link time.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

namespace {
// Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. Clamping first keeps
// the result within 0..255.
uint8_t toByte(float v) { return uint8_t(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }
}  // namespace

// Negative sizes become 0. Pixels is sized from the clamped members, which works because they are
// declared before it.
Image::Image(int width, int height, Color fill)
    : Width(std::max(width, 0)), Height(std::max(height, 0)), Pixels(size_t(Width) * size_t(Height) * 4) {
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) Set(x, y, fill);
}

Color Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return Color::Clear();
    const uint8_t* p = &Pixels[(size_t(y) * size_t(Width) + size_t(x)) * 4];
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

void Image::Set(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return;
    // Widening to size_t before multiplying avoids int overflow; with Width 4, pixel (1, 2) starts
    // at byte (2 * 4 + 1) * 4 = 36.
    uint8_t* p = &Pixels[(size_t(y) * size_t(Width) + size_t(x)) * 4];
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
    p[3] = toByte(c.a);
}

Status Image::WritePng(const std::string& path) const {
    if (Empty()) return GpuError{"cannot write " + path + ": the image is empty"};
    // stb's own file writer drops write errors: the bytes go through a file
    // that checks every write and the close.
    auto out = OutputFile::Open(path);
    if (!out) return GpuError{out.Error()};
    // Captures nothing, so it converts to the plain function pointer stb expects; the file arrives
    // through context.
    auto sink = [](void* context, void* data, int size) {
        static_cast<OutputFile*>(context)->Write(data, size_t(size));
    };
    if (!stbi_write_png_to_func(sink, &out.Value(), Width, Height, 4, Pixels.data(), Width * 4))
        return GpuError{"cannot write " + path + ": the image could not be encoded (out of memory?)"};
    if (Status st = out->Commit(); !st) return GpuError{st.Error()};
    return {};
}

Result<Image> Image::Load(const std::string& path) {
    int w = 0, h = 0, n = 0;
    // The last argument forces four channels whatever the file holds, so the copy below multiplies
    // by 4, not n.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) {
        const char* why = stbi_failure_reason();
        return GpuError{"cannot read image " + path + ": " + (why ? why : "unknown error")};
    }
    Image img;
    img.Width = w;
    img.Height = h;
    img.Pixels.assign(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return img;
}

}  // namespace engine
