#include "engine/render/RenderShaders.h"

#include <GLES3/gl3.h>

#include <vector>

namespace engine::shaders {

// Lit meshes, one program per pattern (PATTERN is defined in front; 0 is the
// plain colour): uniform branches are not free on a software rasterizer. Every
// draw is instanced: placement and colour come per instance (a plain draw is a
// batch of one). The noise is read per vertex from uNoise, a tiling picture
// (r broad, g finer, b a grain per texel, a another broad layer), so a fragment
// pays only for its interpolation. Sand is the exception: the ground is joined
// into large pieces with few vertices, so it reads uLattice (the noise at whole
// world units) per fragment.
const char* const LitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aWorld0;
layout(location = 3) in vec4 aWorld1;
layout(location = 4) in vec4 aWorld2;
layout(location = 5) in vec4 aWorld3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aVertexColor;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
#if PATTERN > 1
uniform sampler2D uNoise;
out vec4 vNoise;
#endif
void main() {
    mat4 world = mat4(aWorld0, aWorld1, aWorld2, aWorld3);
    vec4 p = world * vec4(aPosition, 1.0);
    // Cofactor matrix = det * inverse transpose: right for non-uniform scale, and
    // the sign keeps mirrored placements' normals pointing out.
    mat3 m = mat3(world);
    mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    float det = dot(m[0], cof[0]);
    vNormal = cof * aNormal * (det < 0.0 ? -1.0 : 1.0);
    vWorld = p.xyz;
    vColor = aColor * aVertexColor;
#if PATTERN == 2
    vNoise = textureLod(uNoise, p.xz * (1.0 / 48.0), 0.0);
#elif PATTERN == 4
    vNoise = textureLod(uNoise, (p.xz + p.y * 0.7) * 0.21, 0.0);
#endif
    gl_Position = uViewProj * p;
}
)";

const char* const LitFragment = R"(
precision highp float;
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
#if PATTERN == 1
uniform sampler2D uLattice;
#elif PATTERN == 3
uniform sampler2D uNoise;
#elif PATTERN > 1
in vec4 vNoise;
#endif
uniform vec4 uBaseColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uShade;  // amount, top y, range
uniform int uUnlit;
out vec4 fragColor;

vec3 pattern(vec3 base, vec3 n, float depth) {
#if PATTERN == 0
    return base;
#else
#if PATTERN == 1
    // Texel k of the lattice sits at world k - 0.5 (a cell corner).
    vec4 t = texture(uLattice, (vWorld.xz + 1.0) * (1.0 / 13.0));
#elif PATTERN == 3
    // Read per fragment, once: a trench's floor is joined into large pieces.
    vec4 t = texture(uNoise, vWorld.xz * 0.21 + vWorld.y * 0.05);
#else
    vec4 t = vNoise;
#endif
#if PATTERN == 1
    // Sand: broad mottling and a grain.
    return base * (0.84 + 0.14 * t.r + 0.08 * t.g + 0.08 * t.b);
#elif PATTERN == 2
    // Grass: patches of two greens.
    vec3 c = mix(base * vec3(0.84, 0.93, 0.8), base * vec3(1.07, 1.09, 0.9), t.r * 0.7 + t.a * 0.3);
    return c * (0.94 + 0.1 * t.b);
#elif PATTERN == 3
    // Trench: a cut face in layers of soil, the floor mottled with clods and grit.
    float wall = 1.0 - smoothstep(0.4, 0.8, abs(n.y));
    float layers = 0.5 + 0.5 * sin(vWorld.y * 19.0 + t.r * 6.0);
    vec3 w = base * vec3(1.22, 1.1, 0.96) * (0.86 + 0.16 * layers) * (0.94 + 0.12 * t.a);
    float clods = smoothstep(0.55, 0.75, t.a) * 0.12;
    float grit = smoothstep(0.8, 0.95, t.g);
    vec3 f = base * (0.82 + 0.18 * t.r + 0.1 * (t.a - 0.5)) * (1.0 - clods);
    f = mix(f, base * vec3(1.45, 1.32, 1.12), grit * 0.55);
    return mix(f, w, wall);
#else
    // Rock: blotched grey, paler where it faces the sky.
    return base * (0.74 + 0.3 * t.r + 0.1 * t.b) * (0.86 + 0.26 * max(n.y, 0.0));
#endif
#endif
}

void main() {
    vec4 base = uBaseColor * vColor;
#if PATTERN == 0
    if (uUnlit == 1) { fragColor = base; return; }
#endif
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float depth = clamp((uShade.y - vWorld.y) / uShade.z, 0.0, 1.0);
    vec3 surface = pattern(base.rgb, n, depth);
    float diffuse = max(dot(n, -uLightDir), 0.0);
    // A little more ambient from the sky than from below.
    vec3 ambient = uAmbient * (0.85 + 0.15 * n.y);
    vec3 c = surface * (ambient + uLightColor * diffuse);
    c *= 1.0 - uShade.x * depth;
    fragColor = vec4(c, base.a);
}
)";

const char* const LineVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* const LineFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Camera-facing quads: particles (mode 0 square, 1 soft disc, 3 a lump of
// soil: a ball lit from the upper left with a ragged edge, its outline set by
// the seed in vUv) and glyphs of world text (mode 2, the font atlas's signed
// distance eased over one pixel of screen).
const char* const BillboardVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenterMode;
layout(location = 2) in vec4 aRect;
layout(location = 3) in vec4 aUv;
layout(location = 4) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
out vec2 vUv;
out vec2 vLocal;
out vec4 vColor;
flat out int vMode;
void main() {
    vec2 p = aRect.xy + aCorner * aRect.zw;
    vec3 w = aCenterMode.xyz + uCamRight * p.x + uCamUp * p.y;
    vUv = mix(aUv.xy, aUv.zw, aCorner);
    vLocal = aCorner * 2.0 - 1.0;
    vColor = aColor;
    vMode = int(aCenterMode.w + 0.5);
    gl_Position = uViewProj * vec4(w, 1.0);
}
)";

const char* const BillboardFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec2 vLocal;
in vec4 vColor;
flat in int vMode;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    if (vMode == 1) c.a *= 1.0 - smoothstep(0.7, 1.0, length(vLocal));
    else if (vMode == 2) {
        float d = texture(uAtlas, vUv).r;
        float texel = max(length(vec2(dFdx(d), dFdy(d))), 1e-4);
        c.a *= smoothstep(-0.5, 0.5, d / texel);
    }
    else if (vMode == 3) {
        float seed = vUv.x * 6.2832;
        float a = atan(vLocal.y, vLocal.x);
        float edge = 0.8 + 0.09 * sin(a * 3.0 + seed) + 0.06 * sin(a * 5.0 + seed * 2.7);
        float r = length(vLocal) / edge;
        if (r >= 1.0) discard;
        vec3 n = vec3(vLocal / edge, sqrt(1.0 - r * r));
        float lit = max(dot(n, vec3(-0.42, 0.58, 0.7)), 0.0);
        // Grit: a few darker specks that turn with the seed.
        float grit = step(0.8, fract(sin(dot(floor(vLocal * 3.0 + seed), vec2(12.9898, 78.233))) * 43758.5453));
        c.rgb *= (0.42 + 0.78 * lit) * (1.0 - 0.18 * grit);
        c.a *= 1.0 - smoothstep(0.82, 1.0, r);
    }
    if (c.a <= 0.003) discard;
    fragColor = c;
}
)";

const char* const UiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aOutline;
layout(location = 4) in vec2 aRim;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vOutline;
out vec2 vRim;
void main() {
    vUv = aUv;
    vColor = aColor;
    vOutline = aOutline;
    vRim = aRim;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const UiFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = vColor * texture(uTexture, vUv);
}
)";

// Text samples the signed distance to the glyph's edge (atlas texels, +
// inside; vRim.y screen pixels a texel) and eases it over one pixel into
// coverage: an outlined label's rim is the glyph grown by its width (vRim.x),
// under the letter. Without a rim its colour's alpha is 0.
const char* const UiTextFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec4 vOutline;
in vec2 vRim;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    float d = texture(uAtlas, vUv).r * vRim.y;
    float fill = vColor.a * smoothstep(-0.5, 0.5, d);
    float rim = vOutline.a * smoothstep(-0.5, 0.5, d + vRim.x) * (1.0 - fill);
    float a = fill + rim;
    fragColor = vec4((vColor.rgb * fill + vOutline.rgb * rim) / max(a, 1e-4), a);
}
)";

namespace {
Result<unsigned> compile(const char* name, GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(size_t(std::max(len, 1)));
        glGetShaderInfoLog(s, len, nullptr, log.data());
        glDeleteShader(s);
        return GpuError{std::string("shader ") + name + (kind == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                        " does not compile: " + log.data()};
    }
    return unsigned(s);
}
}  // namespace

Result<unsigned> Build(const char* name, const char* vertex, const char* fragment) {
    auto vs = compile(name, GL_VERTEX_SHADER, vertex);
    if (!vs) return GpuError{vs.Error()};
    auto fs = compile(name, GL_FRAGMENT_SHADER, fragment);
    if (!fs) {
        glDeleteShader(vs.Value());
        return GpuError{fs.Error()};
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs.Value());
    glAttachShader(p, fs.Value());
    glLinkProgram(p);
    glDeleteShader(vs.Value());
    glDeleteShader(fs.Value());
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(size_t(std::max(len, 1)));
        glGetProgramInfoLog(p, len, nullptr, log.data());
        glDeleteProgram(p);
        return GpuError{std::string("shader ") + name + " does not link: " + log.data()};
    }
    return unsigned(p);
}

}  // namespace engine::shaders
