#pragma once
/// @file Draws Dear ImGui's draw data with OpenGL ES 3 into the bound
/// framebuffer. The packaged ImGui backends speak desktop GL; the game's
/// window and offscreen targets are GL ES 3 contexts, hence this small one.

#include <memory>

#include "engine/core/Result.h"

struct ImDrawData;

namespace engine {

class ImGuiGles {
public:
    /// Needs a current GL ES 3 context and the ImGui context whose fonts it uploads.
    static Result<std::unique_ptr<ImGuiGles>> Create();
    ~ImGuiGles();
    ImGuiGles(const ImGuiGles&) = delete;
    ImGuiGles& operator=(const ImGuiGles&) = delete;

    /// Draws over what is in the framebuffer; the GL state it changes is put back.
    void Render(const ImDrawData* data);

private:
    ImGuiGles() = default;
    unsigned program = 0, vao = 0, vbo = 0, ibo = 0, font = 0;
    int projLocation = -1, texLocation = -1;
};

}  // namespace engine
