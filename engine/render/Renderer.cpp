/*
 * Turns one DrawList into a finished frame with OpenGL ES 3. Each Render call first gathers
 * placements into shared CPU lists, where Instances holds the lit matrices and tints and a Batch
 * names a run inside it. The instances are uploaded once, then the scene, debug overlay,
 * billboards and UI are drawn in that order. What needs a lit instance, UI figures included, must
 * therefore be gathered before uploadInstances. The passes also hand GL state to one another: the
 * bound lit program, the active texture unit, blending and depth writes. Create builds the
 * programs, textures and built-in meshes, and the destructor frees them.
 */
#include "engine/render/Renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "engine/render/RenderShaders.h"

namespace engine {

namespace {

// Linear filtering and the given wrap for the texture bound to GL_TEXTURE_2D.
void setLinearFiltering(GLint wrap) {
    // GL's default minifying filter expects mipmaps. These textures have one level only, so
    // without this line they would be incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

constexpr float kPi = 3.14159265358979f;
// World text is laid out at one atlas size, then scaled to its world height.
constexpr int kWorldTextPixels = 48;

// Layout read by setInstanceAttributes: the four matrix columns go to locations 2 to 5 and the
// tint, at byte 64, to location 6. A change of size or order here must be made there too.
struct Instance {
    float World[16];
    float Tint[4];
};

// Four vec4s in the order of the billboard shader's locations 1 to 4, 64 bytes in all. Rect is the
// lower left offset and the size along the camera's right and up. CenterMode's fourth value picks
// the fragment shader's branch.
struct BillboardInstance {
    float CenterMode[4];
    float Rect[4];
    float Uv[4];
    float Tint[4];
};

// 28 bytes; Create sets the colour's offset to 12, just after the three position floats.
struct LineVertex {
    float P[3];
    float C[4];
};

// 56 bytes. Create writes the offsets 0, 8, 16, 32 and 48 by hand, so they must follow any change
// to these fields.
struct UiVertex {
    float X, Y, U, V;
    float C[4];
    // Text: the rim's colour (clear: no rim), its width in pixels, and the
    // pixels of screen an atlas texel spans.
    float O[4];
    float Rim, Scale;
};

// Capacities count vertices and indices, not bytes. They can exceed what the mesh holds now, and
// IndexCount is the number really drawn.
struct GpuMesh {
    GLuint Vao = 0, Vbo = 0, Ibo = 0;
    size_t VertexCapacity = 0, IndexCapacity = 0;
    GLsizei IndexCount = 0;
    bool Colored = false;  // vertices carry a colour after the normal
};

// The lit programs' per-vertex colour; meshes without one read white.
constexpr GLuint kVertexColor = 7;

// A run of instances drawn with one call.
struct Batch {
    // First and Count index the frame's Instances list. Surface is borrowed from the DrawList or
    // from Impl, so a batch is good only for the frame that made it.
    MeshHandle Mesh;
    const Material* Surface;
    bool Mirrored;
    size_t First, Count;
};

// The sign of the determinant of the upper 3x3 part. A scale of (-1, 1, 1) gives -1 and counts as
// mirrored, while (-1, -1, 1) gives +1 and is only a rotation.
bool mirrored(const Mat4& m) {
    Vec3 a{m.m[0], m.m[1], m.m[2]}, b{m.m[4], m.m[5], m.m[6]}, c{m.m[8], m.m[9], m.m[10]};
    return Vec3::Dot(a, Vec3::Cross(b, c)) < 0;
}

// An ordering for sorting, so that equal materials end up side by side. batchPendings joins
// neighbours with ==; a field compared there but absent here would split runs into more draw
// calls, not change the picture.
auto materialKey(const Material& m) {
    return std::make_tuple(m.BaseColor.r, m.BaseColor.g, m.BaseColor.b, m.BaseColor.a, m.TwoSided, m.Unlit,
                           m.DepthShade, m.ShadeTop, m.ShadeRange, m.Pattern, m.BackOnly);
}

void putColor(float* out, Color c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

Instance makeInstance(const Mat4& world, Color tint) {
    Instance i;
    std::memcpy(i.World, world.m, sizeof i.World);
    putColor(i.Tint, tint);
    return i;
}

// Runs before any buffer is touched. Missing normals are accepted because upload computes them,
// and missing colours because the shader then reads white. A mesh with no vertices and no indices
// passes too, and drawBatches skips it.
Status validate(const MeshView& mesh) {
    if (mesh.Indices.size() % 3 != 0)
        return GpuError{"mesh has " + std::to_string(mesh.Indices.size()) + " indices, not a multiple of 3"};
    if (!mesh.Normals.empty() && mesh.Normals.size() != mesh.Positions.size())
        return GpuError{"mesh has " + std::to_string(mesh.Normals.size()) + " normals for " +
                        std::to_string(mesh.Positions.size()) + " vertices"};
    if (!mesh.Colors.empty() && mesh.Colors.size() != mesh.Positions.size())
        return GpuError{"mesh has " + std::to_string(mesh.Colors.size()) + " colours for " +
                        std::to_string(mesh.Positions.size()) + " vertices"};
    // An index equal to the vertex count is already out of range: with 4 vertices, 3 is the last
    // one allowed. Otherwise the GPU would read past the vertex data.
    for (size_t i = 0; i < mesh.Indices.size(); ++i)
        if (mesh.Indices[i] >= mesh.Positions.size())
            return GpuError{"mesh index " + std::to_string(i) + " is " + std::to_string(mesh.Indices[i]) +
                            ", past its " + std::to_string(mesh.Positions.size()) + " vertices"};
    return {};
}

}  // namespace

struct Renderer::Impl {
    GLuint Lit = 0, Line = 0, Billboard = 0;
    // The UI's pictures and its text: two programs, so that neither pays per
    // pixel for the other's work.
    GLuint Ui = 0, UiText = 0;
    // Locations are looked up for each program, as the same uniform may sit elsewhere in another.
    // One that a pattern's source does not use comes back as -1, which glUniform calls ignore, so
    // callers set them all without asking.
    struct LitUniforms {
        GLint ViewProj, BaseColor, LightDir, LightColor, Ambient, Shade, Unlit, Noise, Lattice;
    } LitU{};
    // The lit program per surface pattern: 0 is Lit itself.
    static constexpr int kPatterns = 5;
    // Entry 0 is the same program as Lit, which is why the destructor deletes this array from
    // index 1 on.
    GLuint LitPrograms[kPatterns] = {};
    LitUniforms LitUs[kPatterns] = {};
    GLuint Noise = 0;  // tiling noise picture for the patterns
    // The noise as it reads at whole world units, for patterns that look it up per
    // fragment and so do not need a vertex at every cell.
    GLuint Lattice = 0;
    // Index of the lit program that drawBatches believes is bound. litFrame sets it to 0, and
    // drawBatches returns to 0 before it ends. Code that binds another kind of program must call
    // litFrame before the next drawBatches.
    int boundPattern = 0;

    static LitUniforms litUniforms(GLuint p) {
        return {glGetUniformLocation(p, "uViewProj"), glGetUniformLocation(p, "uBaseColor"),
                glGetUniformLocation(p, "uLightDir"), glGetUniformLocation(p, "uLightColor"),
                glGetUniformLocation(p, "uAmbient"),  glGetUniformLocation(p, "uShade"),
                glGetUniformLocation(p, "uUnlit"),    glGetUniformLocation(p, "uNoise"),
                glGetUniformLocation(p, "uLattice")};
    }

    // The frame's camera and light on every lit program; leaves Lit bound.
    void litFrame(const Mat4& viewProj, Vec3 lightDir, Vec3 lightColor, Vec3 ambient) {
        // Counts down so that program 0 is bound last, matching the boundPattern set below.
        // Uniforms belong to a program, so the camera and light have to be given to each of them.
        for (int i = kPatterns - 1; i >= 0; --i) {
            glUseProgram(LitPrograms[i]);
            const LitUniforms& u = LitUs[i];
            glUniformMatrix4fv(u.ViewProj, 1, GL_FALSE, viewProj.m);
            glUniform3f(u.LightDir, lightDir.x, lightDir.y, lightDir.z);
            glUniform3f(u.LightColor, lightColor.x, lightColor.y, lightColor.z);
            glUniform3f(u.Ambient, ambient.x, ambient.y, ambient.z);
            if (i > 0) {
                // Texture units 1 and 2 are where drawScene binds the two pictures. Unit 0 stays
                // free for the atlas and UI textures.
                glUniform1i(u.Noise, 1);
                glUniform1i(u.Lattice, 2);
            }
        }
        boundPattern = 0;
    }
    GLint LineViewProj = -1, BbViewProj = -1, BbRight = -1, BbUp = -1, BbAtlas = -1;
    GLint UiScreen = -1, UiTexture = -1, UiTextScreen = -1, UiTextAtlas = -1;

    // Ids count up from 1 and are not handed out again after DestroyMesh, so a stale handle is
    // simply not found here.
    std::unordered_map<uint32_t, GpuMesh> Meshes;
    uint32_t NextMesh = 1;
    MeshHandle Shapes[ShapeCount];
    // By PartKind: fine then coarse solids, and the outline hulls.
    MeshHandle FigureMeshes[2 * PartKindCount], FigureHulls[PartKindCount];
    MeshHandle ShadowDisc;  // a flat disc, few sides: it is soft and small

    std::unordered_map<uint32_t, GLuint> Textures;
    uint32_t NextTexture = 1;
    // A white disc with soft edges: the corners of rounded rectangles; plain
    // rectangles take its opaque middle, so that they batch with them.
    GLuint Disc = 0;
    // Each face's one atlas, uploaded on its first use.
    std::map<const Font*, GLuint> Atlases;

    GLuint InstanceVbo = 0;
    size_t InstanceCapacity = 0;
    GLuint LineVao = 0, LineVbo = 0;
    size_t LineCapacity = 0;
    GLuint BbVao = 0, BbQuad = 0, BbVbo = 0;
    size_t BbCapacity = 0;
    GLuint UiVao = 0, UiVbo = 0;
    size_t UiCapacity = 0;

    // Per-frame working lists, kept to avoid allocating every frame.
    struct Pending {
        // One lit draw before grouping. Surface and World are borrowed pointers and must stay
        // valid until batchPendings has copied the matrix; Surface must last until the batch is
        // drawn.
        MeshHandle Mesh;
        const Material* Surface;
        bool Mirrored;
        const Mat4* World;
        Color Tint;
    };
    std::vector<Pending> Pendings;
    std::vector<Instance> Instances;
    std::vector<Batch> Batches, OverlayBatches;
    std::vector<FigurePart> Parts;
    std::vector<LineVertex> Lines;
    std::vector<BillboardInstance> Billboards;
    std::vector<UiVertex> UiVerts;
    // A run of vertices in UiVerts that share a texture and a program. Batches are drawn in list
    // order, because later UI elements cover earlier ones.
    struct UiBatch {
        GLuint Tex;
        bool Coverage;
        size_t First, Count;
        int Figure = -1;  // >= 0: not quads but the UI figure of that index
    };
    std::vector<UiBatch> UiBatches;
    // UI figures: their parts and rims in pixel space, drawn between UI batches.
    struct UiFigureRun {
        std::vector<Batch> Batches;  // its parts by solid, then their rims
    };
    std::vector<UiFigureRun> UiFigures;
    std::vector<FigurePart> UiParts;
    std::vector<Mat4> TempWorlds;
    Material CharacterSurface;
    Material OverlaySurface;
    // The alpha of 0.3 matters beyond the look: drawBatches sorts batches into its opaque and
    // blended passes by the surface's alpha, so this one is drawn blended.
    Material ShadowSurface{{0, 0, 0, 0.3f}, false, true, 0, 0, 1, 0};
    Material OutlineSurface{Color::White(), false, true, 0, 0, 1, 0};
    std::vector<uint32_t> PartOwner;  // character of each figure part

    // Writes a frame's data to the start of the bound array buffer, which
    // grows by half again over what is needed when it is too small.
    static void stream(size_t& capacity, const void* data, size_t bytes) {
        // The caller must have bound the buffer that capacity belongs to. 1000 bytes into an empty
        // buffer reserve 1500, and frames up to that size then reuse the storage. The capacity
        // does not shrink.
        if (bytes > capacity) {
            capacity = bytes + bytes / 2;
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
        }
        if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data);
    }

    GLuint atlasTexture(Font& font) {
        // operator[] adds a 0 for a font not seen before, and the reference lets glGenTextures
        // fill that entry directly. Fonts are told apart by address.
        GLuint& tex = Atlases[&font];
        if (tex) return tex;
        const FontAtlas& a = font.Atlas();
        glGenTextures(1, &tex);
        // The first use binds the texture to whichever unit is active, while a later call binds
        // nothing. Callers therefore keep unit 0 active and bind the returned name themselves.
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Half floats: the distances stay smooth when a glyph is drawn large.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R16F, a.Width, a.Height, 0, GL_RED, GL_FLOAT, a.Distance.data());
        setLinearFiltering(GL_CLAMP_TO_EDGE);
        return tex;
    }

    // Kept between uploads: board parts are re-uploaded often.
    std::vector<float> interleaved;
    std::vector<Vec3> computedNormals;

    void upload(GpuMesh& g, const MeshView& mesh) {
        // Points either at the caller's normals or at computedNormals, which is a member so that
        // the data outlives this block and its storage is reused.
        std::span<const Vec3> normals = mesh.Normals;
        if (normals.empty() && !mesh.Positions.empty()) {
            computedNormals = MeshData::ComputeNormals(mesh.Positions, mesh.Indices);
            normals = computedNormals;
        }
        bool colored = !mesh.Colors.empty();
        // Floats per vertex: 3 for position, 3 for the normal and 4 more for a colour. The byte
        // offsets 12 and 24 below follow from this order.
        const size_t stride = colored ? 10 : 6;
        interleaved.resize(mesh.Positions.size() * stride);
        for (size_t i = 0; i < mesh.Positions.size(); ++i) {
            float* v = &interleaved[i * stride];
            v[0] = mesh.Positions[i].x;
            v[1] = mesh.Positions[i].y;
            v[2] = mesh.Positions[i].z;
            v[3] = normals[i].x;
            v[4] = normals[i].y;
            v[5] = normals[i].z;
            if (colored) putColor(v + 6, mesh.Colors[i]);
        }
        // The attribute pointers and the index buffer binding set below are recorded in this
        // vertex array, so it must be bound first.
        glBindVertexArray(g.Vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.Vbo);
        size_t vbytes = interleaved.size() * sizeof(float);
        // A change between coloured and plain vertices alters the stride, so the layout has to be
        // set again even when the data would fit. A capacity of 0 marks the first upload, which
        // must set the pointers even for an empty mesh.
        if (mesh.Positions.size() > g.VertexCapacity || g.VertexCapacity == 0 || colored != g.Colored) {
            // Room to grow: a dug board part gains vertices a few at a time.
            g.VertexCapacity = std::max<size_t>(mesh.Positions.size() + mesh.Positions.size() / 2, 4);
            // The capacity is in vertices of the current stride. 100 vertices reserve room for
            // 150, so later updates up to 150 of the same kind only rewrite the contents.
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.VertexCapacity * stride * sizeof(float)), nullptr,
                         GL_DYNAMIC_DRAW);
            GLsizei bytes = GLsizei(stride * sizeof(float));
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, bytes, nullptr);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, bytes, reinterpret_cast<const void*>(12));
            if (colored) {
                glEnableVertexAttribArray(kVertexColor);
                glVertexAttribPointer(kVertexColor, 4, GL_FLOAT, GL_FALSE, bytes, reinterpret_cast<const void*>(24));
            } else {
                // With the array off, the shader reads the constant white that Create set for this
                // location. Left on, it would read colours from data that has none.
                glDisableVertexAttribArray(kVertexColor);
            }
            g.Colored = colored;
        }
        if (vbytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vbytes), interleaved.data());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.Ibo);
        if (mesh.Indices.size() > g.IndexCapacity || g.IndexCapacity == 0) {
            g.IndexCapacity = std::max<size_t>(mesh.Indices.size() + mesh.Indices.size() / 2, 6);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.IndexCapacity * sizeof(uint32_t)), nullptr,
                         GL_DYNAMIC_DRAW);
        }
        if (!mesh.Indices.empty())
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(mesh.Indices.size() * sizeof(uint32_t)),
                            mesh.Indices.data());
        // The draw uses this count, so indices left over in the buffer from a larger earlier mesh
        // are not read.
        g.IndexCount = GLsizei(mesh.Indices.size());
        // Unbound so that a later bind of an index buffer or attribute does not alter this mesh by
        // accident.
        glBindVertexArray(0);
    }

    // Points the bound vertex array at the batch's first instance. ES 3.0 has no draw call that
    // takes a starting instance, so the offset goes into the pointers: for first = 3 the matrix
    // starts at byte 240 and the tint at 304. The mesh's vertex array must be bound before the
    // call.
    void setInstanceAttributes(size_t first) {
        glBindBuffer(GL_ARRAY_BUFFER, InstanceVbo);
        for (int c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(GLuint(2 + c));
            glVertexAttribPointer(GLuint(2 + c), 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<const void*>(first * sizeof(Instance) + size_t(c) * 16));
            // A divisor of 1 steps these attributes once per instance; the mesh's own attributes
            // keep 0 and step per vertex.
            glVertexAttribDivisor(GLuint(2 + c), 1);
        }
        glEnableVertexAttribArray(6);
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<const void*>(first * sizeof(Instance) + 64));
        glVertexAttribDivisor(6, 1);
    }

    // Groups the pending draws by mesh, facing and material into batches.
    void batchPendings(std::vector<Batch>& out) {
        // The order is by mesh id, facing and material and carries no depth order. Mirrored and
        // plain placements must part because the winding is set once for a whole draw call.
        std::sort(Pendings.begin(), Pendings.end(), [](const Pending& a, const Pending& b) {
            if (a.Mesh.Id != b.Mesh.Id) return a.Mesh.Id < b.Mesh.Id;
            if (a.Mirrored != b.Mirrored) return a.Mirrored < b.Mirrored;
            return materialKey(*a.Surface) < materialKey(*b.Surface);
        });
        for (size_t i = 0; i < Pendings.size();) {
            size_t j = i;
            // First is taken before the copies are pushed, so the batch covers exactly the
            // instances added by the loop below.
            Batch b{Pendings[i].Mesh, Pendings[i].Surface, Pendings[i].Mirrored, Instances.size(), 0};
            while (j < Pendings.size() && Pendings[j].Mesh == b.Mesh && Pendings[j].Mirrored == b.Mirrored &&
                   *Pendings[j].Surface == *b.Surface) {
                Instances.push_back(makeInstance(*Pendings[j].World, Pendings[j].Tint));
                ++j;
            }
            b.Count = j - i;
            out.push_back(b);
            i = j;
        }
        // The borrowed matrix pointers are not needed any more, and the next kind of draw starts
        // its own grouping, which keeps the kinds in gather order.
        Pendings.clear();
    }

    // Draws the batches whose surface alpha fits the pass: below 1 is blended, otherwise opaque.
    // An instance's tint plays no part in that choice. It expects litFrame to have run and the
    // instances to be uploaded; blending and depth writes are the caller's to set.
    void drawBatches(const std::vector<Batch>& batches, bool transparentPass, FrameStats& stats) {
        for (const Batch& b : batches) {
            bool transparent = b.Surface->BaseColor.a < 1;
            if (transparent != transparentPass) continue;
            auto it = Meshes.find(b.Mesh.Id);
            // A handle whose mesh was destroyed, or whose mesh has no triangles, is passed over
            // without an error.
            if (it == Meshes.end() || it->second.IndexCount == 0 || b.Count == 0) continue;
            const Material& m = *b.Surface;
            // Only the source for pattern 0 tests uUnlit, so an unlit surface must use it whatever
            // pattern it names. Numbers outside the table also fall back to the plain colour.
            int pattern = m.Unlit || m.Pattern < 0 || m.Pattern >= kPatterns ? 0 : m.Pattern;
            if (pattern != boundPattern) {
                glUseProgram(LitPrograms[pattern]);
                boundPattern = pattern;
            }
            const LitUniforms& u = LitUs[pattern];
            glUniform4f(u.BaseColor, m.BaseColor.r, m.BaseColor.g, m.BaseColor.b, m.BaseColor.a);
            // The shader divides by the range, so one of zero or less is replaced by 1.
            glUniform3f(u.Shade, m.DepthShade, m.ShadeTop, m.ShadeRange > 0 ? m.ShadeRange : 1);
            glUniform1i(u.Unlit, m.Unlit ? 1 : 0);
            // TwoSided wins over BackOnly: with culling off, the choice of face does not matter.
            if (m.TwoSided) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                glCullFace(m.BackOnly ? GL_FRONT : GL_BACK);
            }
            // Content is authored clockwise-front in a left-handed world; a mirrored
            // placement (the board's) turns that around.
            glFrontFace(b.Mirrored ? GL_CCW : GL_CW);
            glBindVertexArray(it->second.Vao);
            setInstanceAttributes(b.First);
            glDrawElementsInstanced(GL_TRIANGLES, it->second.IndexCount, GL_UNSIGNED_INT, nullptr, GLsizei(b.Count));
            stats.DrawCalls++;
            stats.Instances += int(b.Count);
            stats.Triangles += int(b.Count) * it->second.IndexCount / 3;
        }
        // Leaves program 0 bound, which the next call relies on through boundPattern.
        if (boundPattern != 0) {
            glUseProgram(LitPrograms[0]);
            boundPattern = 0;
        }
    }

    void addWireBox(Vec3 c, Vec3 s, Color col) {
        Vec3 h = s * 0.5f;
        Vec3 p[8];
        // The three bits of i choose the sign on x, y and z. Corner 5 is binary 101: +x, -y, +z.
        for (int i = 0; i < 8; ++i) p[i] = c + Vec3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        // An edge joins two corners whose numbers differ in one bit, such as 5 and 7, which differ
        // in y. The three groups of four run along x, y and z.
        const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                  {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        for (auto& e : edges) addLine(p[e[0]], p[e[1]], col);
    }

    void addWireSphere(Vec3 c, float r, Color col) {
        const int n = 24;
        // Three circles around the centre, one at right angles to each axis, of 24 segments each:
        // 72 lines in all.
        for (int axis = 0; axis < 3; ++axis)
            for (int i = 0; i < n; ++i) {
                float a0 = 2 * kPi * float(i) / n, a1 = 2 * kPi * float(i + 1) / n;
                auto pt = [&](float a) {
                    float u = r * std::cos(a), v = r * std::sin(a);
                    return axis == 0 ? c + Vec3{0, u, v} : axis == 1 ? c + Vec3{u, 0, v} : c + Vec3{u, v, 0};
                };
                addLine(pt(a0), pt(a1), col);
            }
    }

    void addLine(Vec3 a, Vec3 b, Color c) {
        Lines.push_back({{a.x, a.y, a.z}, {c.r, c.g, c.b, c.a}});
        Lines.push_back({{b.x, b.y, b.z}, {c.r, c.g, c.b, c.a}});
    }

    void addUiQuad(GLuint tex, bool coverage, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                   float v1, Color c, Color rim = Color::Clear(), float rimPixels = 0, float scale = 0) {
        // Extends the last batch when texture and program match, otherwise starts a new one at the
        // current end of UiVerts. A figure's batch is not extended, so quads added after it are
        // painted over it.
        if (UiBatches.empty() || UiBatches.back().Figure >= 0 || UiBatches.back().Tex != tex ||
            UiBatches.back().Coverage != coverage)
            UiBatches.push_back({tex, coverage, UiVerts.size(), 0});
        auto at = [&](float x, float y, float u, float v) {
            return UiVertex{x, y, u, v, {c.r, c.g, c.b, c.a}, {rim.r, rim.g, rim.b, rim.a}, rimPixels, scale};
        };
        // Corners run from the lower left around to the upper left. v0 belongs to the lower edge
        // y0, so a picture whose rows start at the top passes v0 = 1 and v1 = 0.
        UiVertex q[4] = {at(x0, y0, u0, v0), at(x1, y0, u1, v0), at(x1, y1, u1, v1), at(x0, y1, u0, v1)};
        for (int i : {0, 1, 2, 0, 2, 3}) UiVerts.push_back(q[i]);
        UiBatches.back().Count += 6;
    }

    // Nine pieces cut from the disc: the corners are its quarters, the edges and
    // the middle its opaque centre stretched.
    void addRoundedRect(float x0, float y0, float x1, float y1, float radius, Color c) {
        // Held to half the shorter side so that opposite corners cannot overlap: a 100 x 20
        // rectangle with radius 30 gets 10. A radius of 0 leaves the middle piece alone.
        float r = std::max(0.f, std::min({radius, (x1 - x0) / 2, (y1 - y0) / 2}));
        float xs[4] = {x0, x0 + r, x1 - r, x1}, ys[4] = {y0, y0 + r, y1 - r, y1};
        // The two middle values are equal, so edges and middle stretch the texture's centre line
        // instead of scaling the curve.
        const float uv[4] = {0, 0.5f, 0.5f, 1};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Skips pieces without area. In the 100 x 20 case with radius 10 the middle row
                // has no height, and a rectangle of negative size gives no quads at all.
                if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
                addUiQuad(Disc, false, xs[i], ys[j], xs[i + 1], ys[j + 1], uv[i], uv[j], uv[i + 1], uv[j + 1], c);
            }
    }

    // The passes of a frame, in the order Render runs them.
    void gatherScene(const DrawList& list, PixelSize size);
    void gatherCharacters(const DrawList& list, PixelSize size);
    void gatherUiFigures(const DrawList& list, PixelSize size);
    void gatherDebug(const DrawList& list);
    void uploadInstances();
    void drawScene(const DrawList& list, const Mat4& viewProj, FrameStats& stats);
    void drawDebug(const DrawList& list, const Mat4& viewProj, FrameStats& stats);
    void drawBillboards(const DrawList& list, Font& body, Font& display, const Mat4& viewProj, FrameStats& stats);
    void addWorldText(const WorldText& t, Font& font);
    void gatherUi(const DrawList& list, Font& body, Font& display, float sw, float sh);
    void addUiImage(const UiImage& img, float sw, float sh);
    void addUiText(const engine::UiText& txt, Font& font, float sw, float sh);
    void drawUi(float sw, float sh, float aspect, FrameStats& stats);
};

// Only stores its arguments and makes no GL objects. Create does that work, as it can return an
// error.
Renderer::Renderer(GpuContext& ctx, std::shared_ptr<Font> f, std::shared_ptr<Font> d)
    : context(ctx), font(std::move(f)), display(std::move(d)), impl(std::make_unique<Impl>()) {}

// Also runs for a renderer that Create gave up on halfway. Names not yet made are still 0, and
// GL's delete calls ignore 0.
Renderer::~Renderer() {
    if (!impl) return;
    context.BindTarget();
    for (auto& [id, g] : impl->Meshes) {
        glDeleteVertexArrays(1, &g.Vao);
        glDeleteBuffers(1, &g.Vbo);
        glDeleteBuffers(1, &g.Ibo);
    }
    for (auto& [id, t] : impl->Textures) glDeleteTextures(1, &t);
    for (auto& [key, tex] : impl->Atlases) glDeleteTextures(1, &tex);
    GLuint buffers[] = {impl->InstanceVbo, impl->LineVbo, impl->BbQuad, impl->BbVbo, impl->UiVbo};
    glDeleteBuffers(5, buffers);
    GLuint vaos[] = {impl->LineVao, impl->BbVao, impl->UiVao};
    glDeleteVertexArrays(3, vaos);
    glDeleteTextures(1, &impl->Disc);
    // Lit is deleted here as LitPrograms[0], so the loop after this one starts at 1.
    for (GLuint p : {impl->Lit, impl->Line, impl->Billboard, impl->Ui, impl->UiText}) glDeleteProgram(p);
    for (int i = 1; i < Impl::kPatterns; ++i) glDeleteProgram(impl->LitPrograms[i]);
    glDeleteTextures(1, &impl->Noise);
    glDeleteTextures(1, &impl->Lattice);
}

Result<std::unique_ptr<Renderer>> Renderer::Create(GpuContext& context, std::shared_ptr<Font> font,
                                                   std::shared_ptr<Font> display) {
    if (!font) {
        auto loaded = Font::LoadDefault();
        if (!loaded) return GpuError{loaded.Error()};
        font = loaded.Value();
    }
    if (!display) {
        auto loaded = Font::LoadDisplay();
        if (!loaded) return GpuError{loaded.Error()};
        display = loaded.Value();
    }
    // Owned from here on, so each early return below destroys what has been built so far.
    std::unique_ptr<Renderer> r(new Renderer(context, std::move(font), std::move(display)));
    context.BindTarget();
    Impl& s = *r->impl;
    // Puts the version line first, as GLSL requires, then the PATTERN define that selects the #if
    // branches of the shared source.
    auto buildLit = [](int pattern) {
        std::string head = "#version 300 es\n#define PATTERN " + std::to_string(pattern) + "\n";
        std::string vertex = head + shaders::LitVertex, fragment = head + shaders::LitFragment;
        std::string name = pattern == 0 ? std::string("lit") : "lit pattern " + std::to_string(pattern);
        return shaders::Build(name.c_str(), vertex.c_str(), fragment.c_str());
    };
    auto lit = buildLit(0);
    if (!lit) return GpuError{lit.Error()};
    s.Lit = lit.Value();
    auto line = shaders::Build("line", shaders::LineVertex, shaders::LineFragment);
    if (!line) return GpuError{line.Error()};
    s.Line = line.Value();
    auto bb = shaders::Build("billboard", shaders::BillboardVertex, shaders::BillboardFragment);
    if (!bb) return GpuError{bb.Error()};
    s.Billboard = bb.Value();
    auto ui = shaders::Build("ui", shaders::UiVertex, shaders::UiFragment);
    if (!ui) return GpuError{ui.Error()};
    s.Ui = ui.Value();
    auto uiText = shaders::Build("ui text", shaders::UiVertex, shaders::UiTextFragment);
    if (!uiText) return GpuError{uiText.Error()};
    s.UiText = uiText.Value();

    // A mesh without colours leaves the attribute off: it reads this white.
    glVertexAttrib4f(kVertexColor, 1, 1, 1, 1);
    s.LitU = Impl::litUniforms(s.Lit);
    s.LitPrograms[0] = s.Lit;
    s.LitUs[0] = s.LitU;
    for (int i = 1; i < Impl::kPatterns; ++i) {
        auto prog = buildLit(i);
        if (!prog) return GpuError{prog.Error()};
        s.LitPrograms[i] = prog.Value();
        s.LitUs[i] = Impl::litUniforms(prog.Value());
    }
    {
        // The patterns' noise: smooth tiling value noise at two scales, a per-texel
        // grain and another broad layer, made here rather than shipped.
        const int n = 128;
        std::vector<uint8_t> px(size_t(n * n * 4));
        // A repeatable pseudo-random value from 0 to 1 for a lattice point. Unsigned arithmetic
        // wraps by definition, so the result does not depend on the platform, and the seed keeps
        // the layers from resembling one another.
        auto lattice = [](int x, int y, int seed) {
            uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
            h = (h ^ (h >> 13)) * 1274126177u;
            return float((h ^ (h >> 16)) & 0xffff) / 65535.f;
        };
        // Value noise with period cells across the picture. With period 4 a cell spans 32 texels,
        // so x = 48 gives 1.5: cell 1, halfway across.
        auto smooth = [&](float x, float y, int period, int seed) {
            float fx = x * float(period) / float(n), fy = y * float(period) / float(n);
            int ix = int(std::floor(fx)), iy = int(std::floor(fy));
            float tx = fx - float(ix), ty = fy - float(iy);
            // The curve 3t² - 2t³ is flat at both ends, so the slope does not jump from one cell
            // to the next and the grid stays hidden.
            tx = tx * tx * (3 - 2 * tx);
            ty = ty * ty * (3 - 2 * ty);
            // Wrapping the corner numbers is what makes the picture tile. With period 4, x = 127
            // lies between corners 3 and 4, and 4 wraps to 0, the corner the left edge starts
            // from.
            auto v = [&](int a, int b) { return lattice((a % period + period) % period, (b % period + period) % period, seed); };
            float top = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * tx;
            float bottom = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * tx;
            return top + (bottom - top) * ty;
        };
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float fx = float(x), fy = float(y);
                // Each pair of weights adds up to 1, so the sums stay within 0 to 1 and fit a byte
                // after the scaling by 255.
                float broad = smooth(fx, fy, 4, 1) * 0.65f + smooth(fx, fy, 8, 2) * 0.35f;
                float fine = smooth(fx, fy, 16, 3) * 0.6f + smooth(fx, fy, 32, 4) * 0.4f;
                float other = smooth(fx, fy, 6, 5) * 0.6f + smooth(fx, fy, 12, 6) * 0.4f;
                uint8_t* p = &px[size_t((y * n + x) * 4)];
                p[0] = uint8_t(broad * 255.f);
                p[1] = uint8_t(fine * 255.f);
                // Taken straight from the hash without smoothing, so neighbouring texels are
                // unrelated.
                p[2] = uint8_t(lattice(x, y, 7) * 255.f);
                p[3] = uint8_t(other * 255.f);
            }
        glGenTextures(1, &s.Noise);
        glBindTexture(GL_TEXTURE_2D, s.Noise);
        // The rows are tightly packed bytes. This setting is shared GL state that atlasTexture
        // changes, so each picture made after start-up sets its own.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, n, n, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        setLinearFiltering(GL_REPEAT);

        // The sand reads the noise at world / 13. Sampled at the board's cell
        // corners (whole numbers less a half) that repeats every 13 cells: those
        // 13 x 13 values, filtered between, are the mottling a vertex per corner
        // gave, whatever the mesh.
        constexpr int period = 13;
        // Wraps as GL_REPEAT does. The remainder of a negative number is negative in C++, hence
        // the added n: -6 becomes 122.
        auto texel = [&](int x, int y, int c) {
            return float(px[size_t((((y % n) + n) % n * n + ((x % n) + n) % n) * 4 + c)]);
        };
        std::vector<uint8_t> corners(size_t(period * period * 4));
        for (int j = 0; j < period; ++j)
            for (int i = 0; i < period; ++i) {
                // The filtered read a vertex at world (i - 0.5, j - 0.5) made.
                float sx = (float(i) - 0.5f) / float(period) * float(n) - 0.5f;
                // Along both axes the final half turns a texture coordinate into a texel index,
                // since texel centres lie half a texel in. For i = 0 the x position is about
                // -5.42, which blends texels -6 and -5 with a weight of about 0.58 on the second.
                float sy = (float(j) - 0.5f) / float(period) * float(n) - 0.5f;
                int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
                float fx = sx - float(x0), fy = sy - float(y0);
                for (int c = 0; c < 4; ++c) {
                    float bottom = texel(x0, y0, c) + (texel(x0 + 1, y0, c) - texel(x0, y0, c)) * fx;
                    float top = texel(x0, y0 + 1, c) + (texel(x0 + 1, y0 + 1, c) - texel(x0, y0 + 1, c)) * fx;
                    corners[size_t((j * period + i) * 4 + c)] = uint8_t(std::lround(bottom + (top - bottom) * fy));
                }
            }
        glGenTextures(1, &s.Lattice);
        glBindTexture(GL_TEXTURE_2D, s.Lattice);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, period, period, 0, GL_RGBA, GL_UNSIGNED_BYTE, corners.data());
        // Repeating lets the 13 x 13 values cover a ground of any extent, negative coordinates
        // included.
        setLinearFiltering(GL_REPEAT);
    }
    s.LineViewProj = glGetUniformLocation(s.Line, "uViewProj");
    s.BbViewProj = glGetUniformLocation(s.Billboard, "uViewProj");
    s.BbRight = glGetUniformLocation(s.Billboard, "uCamRight");
    s.BbUp = glGetUniformLocation(s.Billboard, "uCamUp");
    s.BbAtlas = glGetUniformLocation(s.Billboard, "uAtlas");
    s.UiScreen = glGetUniformLocation(s.Ui, "uScreen");
    s.UiTexture = glGetUniformLocation(s.Ui, "uTexture");
    s.UiTextScreen = glGetUniformLocation(s.UiText, "uScreen");
    s.UiTextAtlas = glGetUniformLocation(s.UiText, "uAtlas");

    glGenBuffers(1, &s.InstanceVbo);

    glGenVertexArrays(1, &s.LineVao);
    glGenBuffers(1, &s.LineVbo);
    // Each glVertexAttribPointer call stores the array buffer bound at that moment in the vertex
    // array. The buffer therefore has to be bound before the pointers are set, and drawing needs
    // only the vertex array.
    glBindVertexArray(s.LineVao);
    glBindBuffer(GL_ARRAY_BUFFER, s.LineVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<const void*>(12));

    glGenVertexArrays(1, &s.BbVao);
    glGenBuffers(1, &s.BbQuad);
    glGenBuffers(1, &s.BbVbo);
    glBindVertexArray(s.BbVao);
    // Two triangles over the unit square, shared by all billboards. It keeps divisor 0 and so runs
    // through its six corners for each instance.
    const float quad[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    glBindBuffer(GL_ARRAY_BUFFER, s.BbQuad);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, s.BbVbo);
    for (int a = 0; a < 4; ++a) {
        glEnableVertexAttribArray(GLuint(1 + a));
        glVertexAttribPointer(GLuint(1 + a), 4, GL_FLOAT, GL_FALSE, sizeof(BillboardInstance),
                              reinterpret_cast<const void*>(size_t(a) * 16));
        glVertexAttribDivisor(GLuint(1 + a), 1);
    }

    glGenVertexArrays(1, &s.UiVao);
    glGenBuffers(1, &s.UiVbo);
    glBindVertexArray(s.UiVao);
    glBindBuffer(GL_ARRAY_BUFFER, s.UiVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<const void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<const void*>(16));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<const void*>(32));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<const void*>(48));
    glBindVertexArray(0);

    {
        // Coverage of a disc filling the texture, a one-texel soft edge.
        constexpr int n = 64;
        // Colour stays white everywhere and only alpha follows the disc. Filtering at the edge
        // then cannot mix in a darker colour.
        std::vector<uint8_t> disc(size_t(n) * n * 4, 255);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float dx = float(x) + 0.5f - n / 2.f, dy = float(y) + 0.5f - n / 2.f;
                // Distance inside the circle of radius 32, cut to 0 to 1. The texel at x = 0, y =
                // 32 is about 31.504 from the centre, so its coverage is 0.496 and its alpha 126.
                // The middle is fully opaque, which plain rectangles rely on.
                float a = std::clamp(n / 2.f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
                disc[(size_t(y) * n + size_t(x)) * 4 + 3] = uint8_t(std::lround(a * 255));
            }
        glGenTextures(1, &s.Disc);
        glBindTexture(GL_TEXTURE_2D, s.Disc);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, n, n, 0, GL_RGBA, GL_UNSIGNED_BYTE, disc.data());
        setLinearFiltering(GL_CLAMP_TO_EDGE);
    }

    // The order must follow the Shape enum, because ShapeMesh and the gather passes index the
    // handles with int(shape).
    MeshData shapeData[ShapeCount] = {shapes::Cube(),  shapes::Sphere(), shapes::Cylinder(), shapes::Capsule(),
                                      shapes::Plane(), shapes::Cone(),   shapes::Rock()};
    for (int i = 0; i < ShapeCount; ++i) {
        auto h = r->CreateMesh(shapeData[i].View());
        if (!h) return GpuError{"built-in shape: " + h.Error()};
        s.Shapes[i] = h.Value();
    }
    // The figures' solids: fewer facets than the shapes, they are small on screen.
    // Outlines are hulls around them and need fewer still.
    // Small parts (limbs, hands) a few pixels across take the coarse set.
    // Triangles cost more than pixels here: the small parts' outline is a box.
    MeshData figureData[3][PartKindCount] = {
        {shapes::Cube(), shapes::Sphere(7, 4), shapes::Cylinder(7), shapes::Cone(7), shapes::Capsule(7, 1)},
        {shapes::Cube(), shapes::Sphere(4, 2), shapes::Cylinder(4), shapes::Cone(4), shapes::Capsule(4, 1)},
        {shapes::Cube(), shapes::Sphere(5, 3), shapes::Cylinder(5), shapes::Cone(5), shapes::Capsule(5, 1)}};
    if (auto disc = r->CreateMesh(shapes::Disc(8).View()); disc)
        s.ShadowDisc = disc.Value();
    else
        return GpuError{"shadow disc: " + disc.Error()};
    // Each row follows PartKind. Rows 0 and 1 fill the fine and coarse halves of FigureMeshes, so
    // a coarse solid sits PartKindCount places after its fine one; row 2 holds the outline hulls.
    for (int lod = 0; lod < 3; ++lod)
        for (int i = 0; i < PartKindCount; ++i) {
            auto h = r->CreateMesh(figureData[lod][i].View());
            if (!h) return GpuError{"figure solid: " + h.Error()};
            (lod == 2 ? s.FigureHulls[i] : s.FigureMeshes[lod * PartKindCount + i]) = h.Value();
        }
    // The GL calls above do not report failure themselves, and an error stays recorded until it is
    // asked for. One query at the end therefore catches a failed texture or buffer.
    if (GLenum e = glGetError(); e != GL_NO_ERROR)
        return GpuError{"OpenGL error " + std::to_string(e) + " while setting up the renderer"};
    return r;
}

// Invalid data is refused before a GL name is made, so a failure leaves nothing behind.
Result<MeshHandle> Renderer::CreateMesh(const MeshView& mesh) {
    if (auto v = validate(mesh); !v) return GpuError{v.Error()};
    GpuMesh g;
    glGenVertexArrays(1, &g.Vao);
    glGenBuffers(1, &g.Vbo);
    glGenBuffers(1, &g.Ibo);
    // Position and normal arrays are switched on once here. upload sets their pointers and turns
    // the colour array on or off, as that can change with later data.
    glBindVertexArray(g.Vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.Vbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.Ibo);
    impl->upload(g, mesh);
    MeshHandle h{impl->NextMesh++};
    // Stored after upload, because upload fills in the capacities and the index count that this
    // copy must carry.
    impl->Meshes[h.Id] = g;
    return h;
}

Status Renderer::UpdateMesh(MeshHandle handle, const MeshView& mesh) {
    auto it = impl->Meshes.find(handle.Id);
    if (it == impl->Meshes.end()) return GpuError{"mesh " + std::to_string(handle.Id) + " does not exist"};
    // Checked before upload, so a rejected update leaves the old mesh drawable.
    if (auto v = validate(mesh); !v) return v;
    impl->upload(it->second, mesh);
    return {};
}

void Renderer::DestroyMesh(MeshHandle handle) {
    auto it = impl->Meshes.find(handle.Id);
    if (it == impl->Meshes.end()) return;
    for (MeshHandle s : impl->Shapes)
        if (s == handle) return;  // the built-in shapes live as long as the renderer
    glDeleteVertexArrays(1, &it->second.Vao);
    glDeleteBuffers(1, &it->second.Vbo);
    glDeleteBuffers(1, &it->second.Ibo);
    impl->Meshes.erase(it);
}

MeshHandle Renderer::ShapeMesh(Shape shape) const { return impl->Shapes[int(shape)]; }

Result<TextureHandle> Renderer::CreateTexture(const Image& image) {
    // The sizes are widened before multiplying, so a large picture does not overflow int. The
    // exact match matters because glTexImage2D reads width x height x 4 bytes whatever the vector
    // holds.
    if (image.Empty() || image.Pixels.size() != size_t(image.Width) * size_t(image.Height) * 4)
        return GpuError{"texture image is empty or its pixels do not match its size"};
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Image rows run top first; UI quads put v = 0 at the top edge to match.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.Width, image.Height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.Pixels.data());
    setLinearFiltering(GL_CLAMP_TO_EDGE);
    TextureHandle h{impl->NextTexture++};
    impl->Textures[h.Id] = t;
    return h;
}

// An unknown handle is ignored. A UiImage that still names the texture is drawn as a plain or
// rounded rectangle in its tint.
void Renderer::DestroyTexture(TextureHandle handle) {
    auto it = impl->Textures.find(handle.Id);
    if (it == impl->Textures.end()) return;
    glDeleteTextures(1, &it->second);
    impl->Textures.erase(it);
}

std::string Renderer::DeviceName() const {
    auto str = [](GLenum e) {
        // glGetString can return null, for example on an error, and a std::string must not be
        // built from that.
        const GLubyte* s = glGetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return str(GL_RENDERER) + " (" + str(GL_VERSION) + ")";
}

Status Renderer::Screenshot(const std::string& path) { return context.ReadPixels().WritePng(path); }

// Size of the area the game is drawn into: the whole target, or the viewport cut to it. A 1200 x
// 700 viewport on a 1000 x 800 target gives 1000 x 700.
PixelSize Renderer::ScreenSize() const {
    PixelSize whole = context.DrawableSize();
    if (viewport.Empty()) return whole;
    return {std::min(viewport.Width, whole.Width), std::min(viewport.Height, whole.Height)};
}

namespace {

// An inverted hull: the part grown by rim world units on every side along each
// of its axes, drawn with its front faces culled (the mirrored winding) so
// that only the margin shows.
Mat4 grownHull(const Mat4& w, float rim) {
    Vec3 grow;
    for (int axis = 0; axis < 3; ++axis) {
        // The length of a matrix column is the part's scale along that axis. A length of 0.2 with
        // a rim of 0.01 gives a factor of 1.1, so 0.22. An axis of almost no length keeps factor 1
        // to avoid dividing by zero.
        float len = Vec3{w.m[axis * 4], w.m[axis * 4 + 1], w.m[axis * 4 + 2]}.Length();
        (&grow.x)[axis] = len > 1e-6f ? (len + 2 * rim) / len : 1;
    }
    // Multiplied on the right, so the growth acts along the part's own axes before its rotation
    // and its centre stays in place.
    return w * Mat4::TRS({}, Quat::Identity(), grow);
}

// A dark shade of the crowd's colour: the figure's edge, not a black cut-out.
Color rimColor(Color body) { return {body.r * 0.2f + 0.02f, body.g * 0.2f + 0.02f, body.b * 0.2f + 0.03f, 1}; }

}  // namespace

// Opaque draws go in list order of kind: shapes, instanced, characters, then
// meshes. The meshes are the board, the largest surfaces on screen: drawn last,
// depth rejects their fragments behind whatever stands on them before shading.
void Renderer::Impl::gatherScene(const DrawList& list, PixelSize size) {
    // The matrix and material are borrowed from the list, which Render's caller keeps alive for
    // the whole call.
    for (const ShapeDraw& d : list.Shapes)
        Pendings.push_back({Shapes[int(d.Kind)], &d.Surface, mirrored(d.World), &d.World, Color::White()});
    batchPendings(Batches);
    for (const InstancedDraw& d : list.Instanced) {
        if (!d.Mesh || d.Worlds.empty()) continue;
        // Facing is read from the first placement and applied to the whole batch, so the
        // placements of one InstancedDraw must be all mirrored or all not.
        Batch b{d.Mesh, &d.Surface, mirrored(d.Worlds.front()), Instances.size(), d.Worlds.size()};
        // Colours may be fewer than placements; the rest are white.
        for (size_t i = 0; i < d.Worlds.size(); ++i)
            Instances.push_back(makeInstance(d.Worlds[i], i < d.Colors.size() ? d.Colors[i] : Color::White()));
        Batches.push_back(b);
    }
    if (!list.Characters.empty()) gatherCharacters(list, size);
    for (const MeshDraw& d : list.Meshes)
        if (d.Mesh) Pendings.push_back({d.Mesh, &d.Surface, mirrored(d.World), &d.World, Color::White()});
    // A second grouping instead of one at the end: it puts these batches behind those already in
    // the list.
    batchPendings(Batches);
}

void Renderer::Impl::gatherCharacters(const DrawList& list, PixelSize size) {
    const Camera& cam = list.MainCamera;
    Parts.clear();
    PartOwner.clear();
    for (size_t i = 0; i < list.Characters.size(); ++i) {
        const CharacterDraw& c = list.Characters[i];
        FigureLook look = c.Look;
        look.Body = c.Tint;
        HumanoidFigure::AppendParts(c.Root, c.Pose, look, Parts);
        // resize keeps the existing entries and fills only the new ones with i. If character 0
        // added 12 parts, entries 12 onwards belong to character 1.
        PartOwner.resize(Parts.size(), uint32_t(i));
    }
    // One instanced call per solid; the outline repeats them grown.
    Vec3 forward = cam.Rotation * Vec3{0, 0, 1};
    // World height of one pixel at distance 1. Dividing by 360 instead of 180 takes half the field
    // of view: 60 degrees on 1000 pixels gives about 0.00115, so a 2 pixel rim at distance 10 is
    // about 0.023 units.
    float perPixelAtUnit = cam.Orthographic ? 0 : 2 * std::tan(cam.FieldOfView * kPi / 360) / float(size.Height);
    float orthoPerPixel = 2 * cam.OrthographicSize / float(size.Height);
    // Bodies come before outlines, so the depth they leave can reject the hidden parts of the
    // hulls. No outline width means no second pass.
    for (int pass = 0; pass < (list.CharacterOutlinePixels > 0 ? 2 : 1); ++pass) {
        bool outline = pass == 1;
        for (int solid = 0; solid < (outline ? PartKindCount : 2 * PartKindCount); ++solid) {
            // The third value passes the outline as mirrored. That flips the winding, so culling
            // removes the hull's near side and leaves the far side showing around the body.
            Batch b{outline ? FigureHulls[solid] : FigureMeshes[solid], outline ? &OutlineSurface : &CharacterSurface,
                    outline, Instances.size(), 0};
            for (size_t part = 0; part < Parts.size(); ++part) {
                const FigurePart& fp = Parts[part];
                // Maps a part to the one solid that draws it in this pass. Coarse bodies use the
                // second half of FigureMeshes, and every coarse outline is a box, whatever the
                // part's kind.
                int want = outline ? (fp.Coarse ? int(PartKind::Box) : int(fp.Kind))
                                   : int(fp.Kind) + (fp.Coarse ? PartKindCount : 0);
                if (want != solid || (outline && fp.Inner)) continue;
                if (!outline) {
                    Instances.push_back(makeInstance(fp.World, fp.Tint));
                    continue;
                }
                // The outline's width in world units at the character's distance.
                const CharacterDraw& c = list.Characters[PartOwner[part]];
                Vec3 root{c.Root.m[12], c.Root.m[13], c.Root.m[14]};
                // Depth along the view direction, measured at the character's root, so that all
                // its parts get the same rim. It is held to the near plane below, which keeps the
                // rim positive for a root behind the camera.
                float distance = Vec3::Dot(root - cam.Position, forward);
                float rim = list.CharacterOutlinePixels *
                            (cam.Orthographic ? orthoPerPixel : perPixelAtUnit * std::max(distance, cam.Near));
                // A copy, since the shrinking below is for the outline only.
                Mat4 w = fp.World;
                if (fp.Coarse) {
                    // A box stands in for the small part's hull: a capsule is half
                    // as wide as its box, a ball's box sticks out at the corners.
                    float k = fp.Kind == PartKind::Capsule ? 0.5f : 0.8f;
                    // Columns 0 and 2 are the part's width and depth. A capsule keeps its length
                    // in column 1, while other kinds are shrunk along that axis as well.
                    for (int col : {0, 2})
                        for (int r = 0; r < 3; ++r) w.m[col * 4 + r] *= k;
                    if (fp.Kind != PartKind::Capsule)
                        for (int r = 0; r < 3; ++r) w.m[4 + r] *= k;
                }
                Instances.push_back(makeInstance(grownHull(w, rim), rimColor(c.Tint)));
            }
            b.Count = Instances.size() - b.First;
            // Solids that no part uses leave no batch and cost no draw call.
            if (b.Count > 0) Batches.push_back(b);
        }
    }
    if (list.CharacterShadows) {
        // A flat disc under the feet, a little above the ground to stay clear of it.
        Batch sb{ShadowDisc, &ShadowSurface, false, Instances.size(), list.Characters.size()};
        for (const CharacterDraw& c : list.Characters) {
            const float* m = c.Root.m;
            // The length of the root's up axis is the figure's scale, so lift and disc grow with
            // it: at scale 2 the disc is lifted by 0.028 and scaled by 0.84. Only the position is
            // taken from the root, so the shadow stays level when the figure leans.
            float h = Vec3{m[4], m[5], m[6]}.Length();
            Vec3 at{m[12], m[13] + 0.014f * h, m[14]};
            Instances.push_back(makeInstance(Mat4::TRS(at, {}, {0.42f * h, 1, 0.42f * h}), Color::White()));
        }
        Batches.push_back(sb);
    }
}

// UI figures stand in pixel space: x right, y up from the bottom-left corner,
// z into the screen, seen by an orthographic camera that covers the target.
void Renderer::Impl::gatherUiFigures(const DrawList& list, PixelSize size) {
    UiFigures.clear();
    // 2.5 pixels up to a target height of 1280, then in proportion: 5 pixels at 2560.
    float uiRim = 2.5f * std::max(1.f, float(size.Height) / 1280.f);
    for (const UiElement& e : list.Ui) {
        const UiFigure* f = std::get_if<UiFigure>(&e);
        if (!f) continue;
        PixelRect r = f->Rect.Resolve(float(size.Width), float(size.Height));
        // Headroom for raised arms and what the figure wears.
        float tall = std::max(r.Height, 0.f) * 0.8f;
        // The feet stand 3% of the height above the rectangle's lower edge. The half turn makes
        // yaw 0 face the viewer, as the camera looks along +z.
        Mat4 root = Mat4::TRS({r.X + r.Width / 2, r.Y + r.Height * 0.03f, 0}, Quat::Euler({0, 180 + f->Yaw, 0}),
                              Vec3::One() * tall);
        UiParts.clear();
        FigureLook look = f->Figure.Look;
        look.Body = f->Figure.Tint;
        // Off the target (a shop's other pages): nothing to draw.
        bool seen = r.X + r.Width > 0 && r.X < float(size.Width) && r.Y + r.Height > 0 && r.Y < float(size.Height);
        if (tall > 0 && seen) HumanoidFigure::AppendParts(root, f->Figure.Pose, look, UiParts);
        UiFigureRun run;
        // A dark rim, as drawn characters have, keeps the figure off its card.
        Color dark = rimColor(look.Body);
        for (int pass = 0; pass < 2; ++pass) {
            bool rim = pass == 1;
            for (int kind = 0; kind < PartKindCount; ++kind) {
                // Only the fine solids are used, for the rim too, and a part's Coarse flag is
                // ignored.
                Batch b{FigureMeshes[kind], rim ? &OutlineSurface : &CharacterSurface, rim, Instances.size(), 0};
                for (const FigurePart& p : UiParts) {
                    // Inner parts (the face, the hips) get no rim of their own, as in the world.
                    if (int(p.Kind) != kind || (rim && p.Inner)) continue;
                    Instances.push_back(rim ? makeInstance(grownHull(p.World, uiRim), dark)
                                            : makeInstance(p.World, p.Tint));
                }
                b.Count = Instances.size() - b.First;
                if (b.Count > 0) run.Batches.push_back(b);
            }
        }
        // Pushed even when the figure has no parts. gatherUi numbers figures by counting them in
        // the same list, so leaving one out would shift all that follow.
        UiFigures.push_back(std::move(run));
    }
}

void Renderer::Impl::gatherDebug(const DrawList& list) {
    TempWorlds.clear();
    // Pendings keeps pointers into this vector. Room for every box and sphere is reserved up front
    // so that push_back cannot move the matrices and leave those pointers dangling.
    TempWorlds.reserve(list.DebugBoxes.size() + list.DebugSpheres.size());
    for (const DebugBox& d : list.DebugBoxes) {
        if (d.Wire) {
            addWireBox(d.Center, d.Size, d.Tint);
            continue;
        }
        TempWorlds.push_back(Mat4::TRS(d.Center, {}, d.Size));
        Pendings.push_back({Shapes[int(Shape::Cube)], &OverlaySurface, false, &TempWorlds.back(), d.Tint});
    }
    for (const DebugSphere& d : list.DebugSpheres) {
        if (d.Wire) {
            addWireSphere(d.Center, d.Radius, d.Tint);
            continue;
        }
        // Scaled by the diameter, as a radius of 0.5 leaves the shape at its own size.
        TempWorlds.push_back(Mat4::TRS(d.Center, {}, Vec3::One() * (2 * d.Radius)));
        Pendings.push_back({Shapes[int(Shape::Sphere)], &OverlaySurface, false, &TempWorlds.back(), d.Tint});
    }
    batchPendings(OverlayBatches);
    for (const DebugLine& l : list.DebugLines) addLine(l.From, l.To, l.Tint);
}

void Renderer::Impl::uploadInstances() {
    if (Instances.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, InstanceVbo);
    // One upload serves the scene, the debug solids and the UI figures. Instances added after this
    // point would not reach the GPU this frame.
    stream(InstanceCapacity, Instances.data(), Instances.size() * sizeof(Instance));
}

void Renderer::Impl::drawScene(const DrawList& list, const Mat4& viewProj, FrameStats& stats) {
    // Normalized because the shader uses it directly in a dot product. It is the way the light
    // travels; the shader negates it.
    Vec3 ld = list.Sun.Direction.Normalized();
    litFrame(viewProj, ld, Vec3{list.Sun.Tint.r, list.Sun.Tint.g, list.Sun.Tint.b} * list.Sun.Intensity,
             Vec3{list.Ambient.r, list.Ambient.g, list.Ambient.b});
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, Noise);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, Lattice);
    // Back to unit 0, where the atlas and UI code bind their textures. Left on unit 2, they would
    // replace the lattice.
    glActiveTexture(GL_TEXTURE0);
    drawBatches(Batches, false, stats);
    glEnable(GL_BLEND);
    // Blended surfaces are still tested against the opaque depth but do not write their own, so
    // one does not hide another drawn after it.
    glDepthMask(GL_FALSE);
    drawBatches(Batches, true, stats);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Must follow drawScene: its solids use the camera and light that litFrame set there and the lit
// program left bound.
void Renderer::Impl::drawDebug(const DrawList& list, const Mat4& viewProj, FrameStats& stats) {
    if (list.DebugOnTop) glDisable(GL_DEPTH_TEST);
    // Switched on for the opaque pass as well, since a tint may be see-through while the overlay's
    // material is not.
    glEnable(GL_BLEND);
    drawBatches(OverlayBatches, false, stats);
    drawBatches(OverlayBatches, true, stats);
    if (!Lines.empty()) {
        glUseProgram(Line);
        glUniformMatrix4fv(LineViewProj, 1, GL_FALSE, viewProj.m);
        glBindVertexArray(LineVao);
        glBindBuffer(GL_ARRAY_BUFFER, LineVbo);
        stream(LineCapacity, Lines.data(), Lines.size() * sizeof(LineVertex));
        glDrawArrays(GL_LINES, 0, GLsizei(Lines.size()));
        stats.DrawCalls++;
    }
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

// Particles and world text: blended over the scene, tested against its depth.
void Renderer::Impl::drawBillboards(const DrawList& list, Font& body, Font& display, const Mat4& viewProj,
                                    FrameStats& stats) {
    Billboards.clear();
    for (const Particle& p : list.Particles) {
        // The fourth value is the shader's mode, and Lump wins over Round. The seed fills all four
        // texture values, so interpolating between them gives the same number everywhere on the
        // quad.
        BillboardInstance b{{p.Position.x, p.Position.y, p.Position.z, p.Lump ? 3.f : p.Round ? 1.f : 0.f},
                            {-p.Size / 2, -p.Size / 2, p.Size, p.Size},
                            {p.Seed, p.Seed, p.Seed, p.Seed},
                            {p.Tint.r, p.Tint.g, p.Tint.b, p.Tint.a}};
        Billboards.push_back(b);
    }
    // Particles fill the front of the list and glyphs the rest. This split lets one upload feed
    // both draw calls.
    size_t particleCount = Billboards.size();
    // World text takes one face per frame: all of it goes in one call with one atlas.
    Font& font = std::any_of(list.Texts.begin(), list.Texts.end(),
                             [](const WorldText& t) { return t.Face == TextFace::Body; })
                     ? body
                     : display;
    for (const WorldText& t : list.Texts) addWorldText(t, font);
    if (Billboards.empty()) return;
    glUseProgram(Billboard);
    glUniformMatrix4fv(BbViewProj, 1, GL_FALSE, viewProj.m);
    // Normalized so that right and up have unit length and a quad keeps its size.
    Quat r = list.MainCamera.Rotation.Normalized();
    Vec3 right = r * Vec3::Right(), up = r * Vec3::Up();
    glUniform3f(BbRight, right.x, right.y, right.z);
    glUniform3f(BbUp, up.x, up.y, up.z);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture(font));
    glUniform1i(BbAtlas, 0);
    glBindVertexArray(BbVao);
    glBindBuffer(GL_ARRAY_BUFFER, BbVbo);
    stream(BbCapacity, Billboards.data(), Billboards.size() * sizeof(BillboardInstance));
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // Soft edges must not leave depth behind, or they would cut holes in what is drawn after them.
    // The particles are still tested against the scene.
    glDepthMask(GL_FALSE);
    // Particles first, then text; both in one call each at most.
    if (particleCount > 0) {
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(particleCount));
        stats.DrawCalls++;
    }
    if (Billboards.size() > particleCount) {
        // Text sits over the crowds it labels: let it show through the ground's edges.
        glDisable(GL_DEPTH_TEST);
        // Moves the four instance attributes to the first glyph, for want of a starting instance
        // in the draw call: after 10 particles they start at byte 640. BbVbo must still be bound
        // here.
        for (int a = 0; a < 4; ++a)
            glVertexAttribPointer(
                GLuint(1 + a), 4, GL_FLOAT, GL_FALSE, sizeof(BillboardInstance),
                reinterpret_cast<const void*>(particleCount * sizeof(BillboardInstance) + size_t(a) * 16));
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(Billboards.size() - particleCount));
        // The vertex array remembers the pointers, so without this the next frame's particles
        // would start at this frame's text.
        for (int a = 0; a < 4; ++a)
            glVertexAttribPointer(GLuint(1 + a), 4, GL_FLOAT, GL_FALSE, sizeof(BillboardInstance),
                                  reinterpret_cast<const void*>(size_t(a) * 16));
        glEnable(GL_DEPTH_TEST);
        stats.DrawCalls++;
    }
    stats.Instances += int(Billboards.size());
    glDepthMask(GL_TRUE);
}

void Renderer::Impl::addWorldText(const WorldText& t, Font& font) {
    if (t.Text.empty() || t.Height <= 0) return;
    TextLayout layout = font.Layout(t.Text, float(kWorldTextPixels));
    if (layout.Quads.empty()) return;
    // Height is that of one line, not of the block. A line of 60 layout pixels at height 0.5 gives
    // a scale of 1/120.
    float k = t.Height / layout.LineHeight;
    float blockW = layout.Width * k, blockH = layout.Height * k;
    float left = t.Align == TextAlign::Left ? 0 : t.Align == TextAlign::Center ? -blockW / 2 : -blockW;
    float top = t.VAlign == TextVAlign::Top ? 0 : t.VAlign == TextVAlign::Middle ? blockH / 2 : blockH;
    auto emit = [&](float dx, float dy, Color c) {
        for (const GlyphQuad& q : layout.Quads) {
            float lineW = layout.LineWidths[size_t(q.Line)] * k;
            float shift = t.Align == TextAlign::Left     ? 0
                          : t.Align == TextAlign::Center ? (blockW - lineW) / 2
                                                         : blockW - lineW;
            // The layout's y runs down from the top of the text while the billboard's runs up. The
            // glyph's Y1 thus becomes its lower edge, and V1 comes before V0 below.
            float x0 = left + shift + q.X0 * k + dx, y1 = top - q.Y1 * k + dy;
            Billboards.push_back({{t.Position.x, t.Position.y, t.Position.z, 2.f},
                                  {x0, y1, (q.X1 - q.X0) * k, (q.Y1 - q.Y0) * k},
                                  {q.U0, q.V1, q.U1, q.V0},
                                  {c.r, c.g, c.b, c.a}});
        }
    };
    if (t.Outline.a > 0) {
        float o = t.Height * 0.04f;
        // The diagonal steps are shortened by 1/√2 so that all eight copies lie at the same
        // distance.
        float d = o * 0.7071f;
        // Eight directions: the rim closes around the corners of small counters.
        for (auto [dx, dy] : {std::pair{o, 0.f}, {-o, 0.f}, {0.f, o}, {0.f, -o}, {d, d}, {-d, d}, {d, -d}, {-d, -d}})
            emit(dx, dy, t.Outline);
    }
    // Added last so that the letters cover their outline: the text is drawn without a depth test,
    // so order alone decides. An outlined glyph costs nine instances.
    emit(0, 0, t.Tint);
}

// The UI, in pixels from the bottom-left corner, painted in order.
void Renderer::Impl::gatherUi(const DrawList& list, Font& body, Font& display, float sw, float sh) {
    UiVerts.clear();
    UiBatches.clear();
    int figureIndex = 0;
    for (const UiElement& e : list.Ui) {
        if (std::holds_alternative<UiFigure>(e)) {
            // A marker with no quads. The number must match the figure's place in UiFigures, which
            // holds because both passes walk list.Ui in the same order.
            UiBatches.push_back({0, false, UiVerts.size(), 0, figureIndex++});
        } else if (const UiImage* img = std::get_if<UiImage>(&e)) {
            addUiImage(*img, sw, sh);
        } else if (const engine::UiText* txt = std::get_if<engine::UiText>(&e)) {
            addUiText(*txt, txt->Face == TextFace::Display ? display : body, sw, sh);
        }
    }
}

void Renderer::Impl::addUiImage(const UiImage& img, float sw, float sh) {
    PixelRect r = img.Rect.Resolve(sw, sh);
    float fill = Clamp01(img.FillAmount);
    // Elements that would show nothing are dropped here, before they can break up a batch.
    if (fill <= 0 || img.Tint.a <= 0 || r.Width <= 0 || r.Height <= 0) return;
    GLuint tex = 0;
    if (img.Picture) {
        auto it = Textures.find(img.Picture.Id);
        if (it != Textures.end()) tex = it->second;
    }
    if (tex) {
        // A partial fill crops the picture instead of squeezing it: 0.25 of a 200 pixel image
        // draws its left quarter, 50 pixels wide.
        addUiQuad(tex, false, r.X, r.Y, r.X + r.Width * fill, r.Y + r.Height, 0, 1, fill, 0, img.Tint);
    } else if (img.CornerRadius > 0) {
        // The corners are cut from the filled width, so a partly filled bar keeps a rounded right
        // end.
        addRoundedRect(r.X, r.Y, r.X + r.Width * fill, r.Y + r.Height, img.CornerRadius, img.Tint);
    } else {
        // All four corners read the disc's opaque centre, so the quad is one flat colour.
        addUiQuad(Disc, false, r.X, r.Y, r.X + r.Width * fill, r.Y + r.Height, 0.5f, 0.5f, 0.5f, 0.5f, img.Tint);
    }
}

void Renderer::Impl::addUiText(const engine::UiText& txt, Font& font, float sw, float sh) {
    if (txt.Text.empty() || txt.Tint.a <= 0) return;
    PixelRect r = txt.Rect.Resolve(sw, sh);
    float px = std::clamp(txt.FontSize, 1.f, 512.f);
    TextLayout layout = font.Layout(txt.Text, px, txt.Wrap ? r.Width : 0);
    GLuint tex = atlasTexture(font);
    // y runs up, so top is the upper edge of the text block. For a rectangle at 100 with height 60
    // and text 20 high, the middle choice gives 140, which puts the text at 120 to 140.
    float top = txt.VAlign == TextVAlign::Top      ? r.Y + r.Height
                : txt.VAlign == TextVAlign::Middle ? r.Y + (r.Height + layout.Height) / 2
                                                   : r.Y + layout.Height;
    top = std::round(top);
    auto lineLeft = [&](const GlyphQuad& q) {
        float lineW = layout.LineWidths[size_t(q.Line)];
        float left = txt.Align == TextAlign::Left     ? r.X
                     : txt.Align == TextAlign::Center ? r.X + (r.Width - lineW) / 2
                                                      : r.X + r.Width - lineW;
        // Whole pixels for each line's start, as for top, so that centring does not put the
        // letters at fractions of a pixel.
        return std::round(left);
    };
    // The atlas's distances draw a rim as wide as its reach allows (less a
    // pixel for the soft edge) with the letters, each glyph once; only a
    // wider rim falls back to copies of the glyphs around them.
    const FontAtlas& atlas = font.Atlas();
    // Screen pixels per atlas texel, which the shader uses to turn stored distances into pixels.
    // Text of 24 pixels from an atlas made at 48 gives 0.5, and a reach of 8 texels then covers 4
    // pixels.
    float atlasScale = px / float(atlas.PixelSize);
    float reach = float(atlas.DistanceReach) * atlasScale;
    auto emit = [&](float dx, float dy, Color c) {
        for (const GlyphQuad& q : layout.Quads) {
            float left = lineLeft(q) + dx;
            addUiQuad(tex, true, left + q.X0, top + dy - q.Y1, left + q.X1, top + dy - q.Y0, q.U0, q.V1, q.U1, q.V0,
                      c, Color::Clear(), 0, atlasScale);
        }
    };
    bool outlined = txt.OutlinePixels > 0 && txt.Outline.a > 0;
    // With a reach of 4 pixels, a rim of 3 still fits together with its soft pixel, while 3.5 goes
    // to the copies below.
    if (outlined && txt.OutlinePixels + 1 <= reach) {
        float rim = txt.OutlinePixels;
        // The quad must grow to hold the rim and its soft edge, or both would be cut off at the
        // glyph's box. It does not grow past the reach, where the stored distances end. A rim of
        // 1.5 grows it by 3 when the reach allows.
        float grow = std::min(std::ceil(rim + 1), reach);
        for (const GlyphQuad& q : layout.Quads) {
            // Glyphs without area, such as a space may have, would divide by zero below.
            if (q.X1 <= q.X0 || q.Y1 <= q.Y0) continue;
            float left = lineLeft(q);
            // Texture units per pixel of this glyph, to grow its picture with its quad.
            float du = (q.U1 - q.U0) / (q.X1 - q.X0) * grow, dv = (q.V1 - q.V0) / (q.Y1 - q.Y0) * grow;
            addUiQuad(tex, true, left + q.X0 - grow, top - q.Y1 - grow, left + q.X1 + grow, top - q.Y0 + grow,
                      q.U0 - du, q.V1 + dv, q.U1 + du, q.V0 - dv, txt.Tint, txt.Outline, rim, atlasScale);
        }
        // The shader paints letter and rim in one go, so no further copy is needed.
        return;
    }
    if (outlined) {
        // Rings of copies no more than 2.5 pixels apart, each with copies about
        // 2 pixels apart along it (8 to 16): a wide rim stays solid right up to
        // strokes thinner than itself, a thin one costs few copies.
        float o = std::min(txt.OutlinePixels, 64.f);
        int rings = std::max(1, int(std::ceil(o / 2.5f)));
        for (int ring = 1; ring <= rings; ++ring) {
            float rr = o * float(ring) / float(rings);
            // A rim of 5 pixels makes two rings, at 2.5 and 5, with 8 and 16 copies. The cap of 16
            // bounds the quads that wide rims add.
            int copies = std::clamp(int(std::ceil(2 * kPi * rr / 2)), 8, 16);
            for (int k = 0; k < copies; ++k) {
                // Every second ring is turned by half a step, so its copies fall between those of
                // its neighbours.
                float a = (float(k) + (ring % 2 ? 0.f : 0.5f)) * 2 * kPi / float(copies);
                emit(rr * std::cos(a), rr * std::sin(a), txt.Outline);
            }
        }
    }
    emit(0, 0, txt.Tint);
}

// Expects gatherUi to have filled the batches, and the figures' instances to have been uploaded
// before the scene was drawn. It overwrites the lit programs' camera and light, so it has to come
// after every pass that uses the scene's.
void Renderer::Impl::drawUi(float sw, float sh, float aspect, FrameStats& stats) {
    if (UiBatches.empty()) return;
    bool textBound = false;
    // Sets everything a quad batch needs. It runs again after each figure, because drawing one
    // changes the program, vertex array, array buffer, culling, blending and depth test.
    auto uiState = [&] {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glUseProgram(UiText);
        glUniform2f(UiTextScreen, sw, sh);
        glUniform1i(UiTextAtlas, 0);
        glUseProgram(Ui);
        glUniform2f(UiScreen, sw, sh);
        glUniform1i(UiTexture, 0);
        textBound = false;
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(UiVao);
        glBindBuffer(GL_ARRAY_BUFFER, UiVbo);
    };
    uiState();
    // uiState has just bound UiVbo, which stream writes to. All quads of the frame go up at once,
    // and the batches then draw ranges of them.
    stream(UiCapacity, UiVerts.data(), UiVerts.size() * sizeof(UiVertex));
    Camera uiCamera;
    // Looks along +z with half the height above and below the centre, so one unit is one pixel.
    // For a height of 1000 the camera stands at z = -4000 and sees to 4000, well around figures
    // that stand at z = 0.
    uiCamera.Position = {sw / 2, sh / 2, -4 * sh};
    uiCamera.Rotation = Quat::Identity();
    uiCamera.Orthographic = true;
    uiCamera.OrthographicSize = sh / 2;
    uiCamera.Near = 1;
    uiCamera.Far = 8 * sh;
    Mat4 uiViewProj = uiCamera.ViewProjection(aspect);
    for (const auto& b : UiBatches) {
        if (b.Figure >= 0) {
            // Over everything painted so far; its own depth keeps the limbs in order.
            const UiFigureRun& run = UiFigures[size_t(b.Figure)];
            glEnable(GL_DEPTH_TEST);
            // glClear leaves the depth buffer alone while depth writes are off, so this comes
            // first.
            glDepthMask(GL_TRUE);
            glClear(GL_DEPTH_BUFFER_BIT);
            glDisable(GL_BLEND);
            // The light travels right, down and into the screen, so figures are lit from the upper
            // left on the viewer's side, whatever the scene's sun does.
            Vec3 front = Vec3{0.45f, -0.55f, 0.7f}.Normalized();
            litFrame(uiViewProj, front, {0.75f, 0.73f, 0.7f}, {0.48f, 0.48f, 0.52f});
            drawBatches(run.Batches, false, stats);
            uiState();
            continue;
        }
        glBindTexture(GL_TEXTURE_2D, b.Tex);
        // Text and pictures use different programs, so a switch is made only when the kind
        // changes. textBound must agree with what uiState bound last, which is Ui.
        if (b.Coverage != textBound) {
            glUseProgram(b.Coverage ? UiText : Ui);
            textBound = b.Coverage;
        }
        glDrawArrays(GL_TRIANGLES, GLint(b.First), GLsizei(b.Count));
        stats.DrawCalls++;
    }
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

// One frame, pass by pass: clear, gather every lit placement and upload the
// instances once, then the scene, the debug overlay, particles and world
// text, and the UI on top.
FrameStats Renderer::Render(const DrawList& list) {
    Impl& s = *impl;
    FrameStats stats;
    context.BindTarget();
    PixelSize size = ScreenSize();
    float aspect = size.Height > 0 ? float(size.Width) / float(size.Height) : 1;
    const Camera& cam = list.MainCamera;
    Mat4 viewProj = cam.ViewProjection(aspect);

    // Must precede the clears, which skip the depth buffer while depth writes are off.
    glDepthMask(GL_TRUE);
    bool inset = !viewport.Empty();
    if (inset) {
        // Around the game's picture: the editor's backdrop, then only the
        // viewport is drawn into.
        glClearColor(Surround.r, Surround.g, Surround.b, 1);
        // With the scissor test still off, this clear covers the whole target, not only the
        // viewport.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glViewport(viewport.X, viewport.Y, size.Width, size.Height);
        // glClear ignores the viewport but obeys the scissor, so without it the background colour
        // below would wipe out the surround. It also confines the depth clears of the UI figures.
        glScissor(viewport.X, viewport.Y, size.Width, size.Height);
        glEnable(GL_SCISSOR_TEST);
    }
    glClearColor(cam.Background.r, cam.Background.g, cam.Background.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // Alpha of the target stays opaque so screenshots are not see-through.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    s.Instances.clear();
    s.Batches.clear();
    s.OverlayBatches.clear();
    s.gatherScene(list, size);
    // Gathered ahead of the other UI work because its parts share the single instance upload.
    s.gatherUiFigures(list, size);
    // Cleared even when debug drawing is off, so that old lines do not linger in the list.
    s.Lines.clear();
    if (list.DrawDebug) s.gatherDebug(list);
    s.uploadInstances();

    s.drawScene(list, viewProj, stats);
    if (list.DrawDebug) s.drawDebug(list, viewProj, stats);
    s.drawBillboards(list, *font, *display, viewProj, stats);
    float sw = float(size.Width), sh = float(size.Height);
    // Quads and text have a buffer of their own, so unlike the figures they can be gathered after
    // the instance upload.
    s.gatherUi(list, *font, *display, sw, sh);
    s.drawUi(sw, sh, aspect, stats);
    glBindVertexArray(0);
    if (inset) {
        // Undone so that the next frame's first clear reaches the whole target again.
        glDisable(GL_SCISSOR_TEST);
        PixelSize whole = context.DrawableSize();
        glViewport(0, 0, whole.Width, whole.Height);
    }
    return stats;
}

}  // namespace engine
