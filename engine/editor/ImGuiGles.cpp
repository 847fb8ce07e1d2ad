/*
 * Uploads ImGui's vertices, indices and font atlas to GL ES 3 and draws them with one small
 * shader. Create compiles the program, records the vertex layout in a vertex array and stores the
 * font texture's name in ImGui's atlas, from where it comes back in the draw commands that Render
 * runs. Render saves the GL state it touches, uploads and draws one command list after another and
 * then restores that state. Create, Render and the destructor all work on the GL context that is
 * current, so it must be the same one for the object's whole life.
 */
#include "engine/editor/ImGuiGles.h"

#include <GLES3/gl3.h>

#include <cstddef>
#include <string>

#include <imgui.h>

namespace engine {

namespace {

// The #version directive has to be on the very first line of the source, so the raw string starts
// right after the bracket. The locations 0, 1 and 2 are the ones Create sets up.
const char* kVertex = R"(#version 300 es
uniform mat4 uProj;
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uProj * vec4(aPos, 0.0, 1.0);
}
)";

// The vertex colour tints the texture: where a texel is opaque white the result is the plain
// vertex colour, and a glyph's edges come from the texel's alpha.
const char* kFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uTex;
in vec2 vUV;
in vec4 vColor;
out vec4 oColor;
void main() { oColor = vColor * texture(uTex, vUV); }
)";

// Returns 0 on failure with the driver's log in error, cut to 511 characters, and deletes the
// shader; on success the caller owns it.
GLuint compile(GLenum kind, const char* source, std::string& error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

Result<std::unique_ptr<ImGuiGles>> ImGuiGles::Create() {
    using R = Result<std::unique_ptr<ImGuiGles>>;
    // The object owns each GL name as soon as it is stored, so the failure returns after this
    // point release them through the destructor. The constructor is private, which rules out
    // std::make_unique.
    std::unique_ptr<ImGuiGles> r(new ImGuiGles());
    std::string error;
    GLuint vs = compile(GL_VERTEX_SHADER, kVertex, error);
    if (!vs) return R::Fail("editor: vertex shader: " + error);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragment, error);
    if (!fs) {
        // The shaders are not members, so the destructor would not release this one.
        glDeleteShader(vs);
        return R::Fail("editor: fragment shader: " + error);
    }
    r->program = glCreateProgram();
    glAttachShader(r->program, vs);
    glAttachShader(r->program, fs);
    glLinkProgram(r->program);
    // A shader attached to a program is only marked for deletion and goes away together with the
    // program, so the names need not be kept.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(r->program, GL_LINK_STATUS, &linked);
    if (!linked) return R::Fail("editor: the UI shader does not link");
    r->projLocation = glGetUniformLocation(r->program, "uProj");
    r->texLocation = glGetUniformLocation(r->program, "uTex");

    // Create changes these bindings and puts them back. The index buffer needs no entry, because
    // its binding belongs to the vertex array.
    GLint lastVao = 0, lastBuffer = 0, lastTexture = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &lastVao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &lastBuffer);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);

    glGenVertexArrays(1, &r->vao);
    glGenBuffers(1, &r->vbo);
    glGenBuffers(1, &r->ibo);
    // The vertex array must be bound first: it records the index buffer, the enabled attributes
    // and, at each glVertexAttribPointer call, the buffer then bound to GL_ARRAY_BUFFER. Render
    // therefore only has to bind the vertex array to get the whole layout.
    glBindVertexArray(r->vao);
    glBindBuffer(GL_ARRAY_BUFFER, r->vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r->ibo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), (void*)offsetof(ImDrawVert, pos));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), (void*)offsetof(ImDrawVert, uv));
    // ImGui packs a colour into four bytes; normalising maps 0 to 255 onto 0.0 to 1.0 for the
    // shader.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert), (void*)offsetof(ImDrawVert, col));
    glBindVertexArray(GLuint(lastVao));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(lastBuffer));

    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Builds the atlas if that has not been done yet, so fonts must be added before Create. The
    // pixels remain the atlas's property.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    glGenTextures(1, &r->font);
    glBindTexture(GL_TEXTURE_2D, r->font);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, GLuint(lastTexture));
    // ImGui hands this value back in the commands that draw text and shapes, where Render turns it
    // into a texture name again.
    io.Fonts->SetTexID((ImTextureID)(intptr_t)r->font);
    // One check covers the calls above, since GL keeps an error flag set until it is read.
    if (glGetError() != GL_NO_ERROR) return R::Fail("editor: GL refused the UI's buffers or font texture");
    return r;
}

// A name is 0 when Create failed before generating it, and is then skipped.
ImGuiGles::~ImGuiGles() {
    if (font) glDeleteTextures(1, &font);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
    if (vao) glDeleteVertexArrays(1, &vao);
    if (program) glDeleteProgram(program);
}

void ImGuiGles::Render(const ImDrawData* data) {
    if (!data || data->CmdListsCount == 0) return;
    // The display size is in ImGui's units and the scale turns it into pixels: 800 x 600 at a
    // scale of 2 gives a viewport of 1600 x 1200. Either side at 0, as with a minimised window,
    // leaves nothing to draw.
    int fbWidth = int(data->DisplaySize.x * data->FramebufferScale.x);
    int fbHeight = int(data->DisplaySize.y * data->FramebufferScale.y);
    if (fbWidth <= 0 || fbHeight <= 0) return;

    // The scene renderer sets what it needs each frame, but keep its state anyway.
    GLint lastProgram, lastTexture, lastActive, lastVao, lastBuffer, lastViewport[4], lastScissor[4];
    GLint lastSrcRgb, lastDstRgb, lastSrcA, lastDstA, lastEqRgb, lastEqA;
    glGetIntegerv(GL_CURRENT_PROGRAM, &lastProgram);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &lastActive);
    // Texture bindings belong to a unit, so unit 0 is selected before its binding is read, and
    // after the active unit was saved.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &lastVao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &lastBuffer);
    glGetIntegerv(GL_VIEWPORT, lastViewport);
    glGetIntegerv(GL_SCISSOR_BOX, lastScissor);
    glGetIntegerv(GL_BLEND_SRC_RGB, &lastSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &lastDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &lastSrcA);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &lastDstA);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &lastEqRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &lastEqA);
    GLboolean blend = glIsEnabled(GL_BLEND), cull = glIsEnabled(GL_CULL_FACE), depth = glIsEnabled(GL_DEPTH_TEST),
              scissor = glIsEnabled(GL_SCISSOR_TEST);

    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha uses a factor of one for the source so that coverage adds up: 0.5 drawn over 0.5 gives
    // 0.5 + 0.5 * 0.5 = 0.75, where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glViewport(0, 0, fbWidth, fbHeight);

    float l = data->DisplayPos.x, r = data->DisplayPos.x + data->DisplaySize.x;
    float t = data->DisplayPos.y, b = data->DisplayPos.y + data->DisplaySize.y;
    // An orthographic projection in column-major order that maps the display rectangle onto clip
    // space with y pointing down. For a display of 800 x 600 at the origin, x = 0 goes to -1 and x
    // = 800 to 1, while y = 0 goes to 1 and y = 600 to -1.
    const float proj[16] = {2.f / (r - l),     0, 0, 0, 0, 2.f / (t - b), 0, 0, 0, 0, -1, 0, (r + l) / (l - r),
                            (t + b) / (b - t), 0, 1};
    glUseProgram(program);
    glUniformMatrix4fv(projLocation, 1, GL_FALSE, proj);
    glUniform1i(texLocation, 0);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);

    ImVec2 clipOff = data->DisplayPos, clipScale = data->FramebufferScale;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        // Each list replaces the contents of the same two buffers, so its commands must be drawn
        // before the next list is uploaded.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list->VtxBuffer.Size * sizeof(ImDrawVert)), list->VtxBuffer.Data,
                     GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list->IdxBuffer.Size * sizeof(ImDrawIdx)),
                     list->IdxBuffer.Data, GL_STREAM_DRAW);
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                // The reset value is a marker and not a real function, so it must not be called.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                continue;
            }
            // Clip rectangles are in display coordinates; subtracting the display's origin and
            // scaling gives framebuffer pixels.
            float x0 = (cmd.ClipRect.x - clipOff.x) * clipScale.x, y0 = (cmd.ClipRect.y - clipOff.y) * clipScale.y;
            float x1 = (cmd.ClipRect.z - clipOff.x) * clipScale.x, y1 = (cmd.ClipRect.w - clipOff.y) * clipScale.y;
            // An empty rectangle shows nothing, and glScissor raises an error for a negative width
            // or height.
            if (x1 <= x0 || y1 <= y0) continue;
            // GL counts the scissor box from the bottom and ImGui from the top. In a framebuffer
            // 600 high, a clip from y0 = 40 to y1 = 100 starts at 600 - 100 = 500 and is 60 high.
            glScissor(int(x0), int(float(fbHeight) - y1), int(x1 - x0), int(y1 - y0));
            glBindTexture(GL_TEXTURE_2D, GLuint(intptr_t(cmd.GetTexID())));
            // GL ES 3.0 has no base-vertex draws; the index offset is enough,
            // since one list's vertices are uploaded from 0 each time.
            glDrawElements(GL_TRIANGLES, GLsizei(cmd.ElemCount),
                           sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                           (void*)(intptr_t)(cmd.IdxOffset * sizeof(ImDrawIdx)));
        }
    }

    glUseProgram(GLuint(lastProgram));
    // Must come before the active unit is restored: the saved name was read from unit 0 and
    // belongs there.
    glBindTexture(GL_TEXTURE_2D, GLuint(lastTexture));
    glActiveTexture(GLenum(lastActive));
    // This also brings back the caller's index buffer, which is part of its vertex array.
    glBindVertexArray(GLuint(lastVao));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(lastBuffer));
    glBlendEquationSeparate(GLenum(lastEqRgb), GLenum(lastEqA));
    glBlendFuncSeparate(GLenum(lastSrcRgb), GLenum(lastDstRgb), GLenum(lastSrcA), GLenum(lastDstA));
    blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    scissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
    glViewport(lastViewport[0], lastViewport[1], lastViewport[2], lastViewport[3]);
    glScissor(lastScissor[0], lastScissor[1], lastScissor[2], lastScissor[3]);
}

}  // namespace engine
