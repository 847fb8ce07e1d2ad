#pragma once
/// @file The description of one frame that the scene layer fills and the
/// renderer draws: camera, light, meshes, instanced meshes, built-in shapes,
/// characters, particles, world text, debug overlay and the 2D UI.
///
/// World space is left-handed as the game's content is authored: x right, y up,
/// z forward. UI space is in drawable pixels with the origin at the bottom-left
/// corner and y up, as pointer positions are counted.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/HumanoidFigure.h"

namespace engine {

/// A mesh uploaded to the renderer (Renderer::CreateMesh). 0 is no mesh.
struct MeshHandle {
    uint32_t Id = 0;
    explicit operator bool() const { return Id != 0; }
    bool operator==(const MeshHandle&) const = default;
};

/// A texture uploaded to the renderer (Renderer::CreateTexture). 0 is plain white.
struct TextureHandle {
    uint32_t Id = 0;
    explicit operator bool() const { return Id != 0; }
    bool operator==(const TextureHandle&) const = default;
};

struct Camera {
    Vec3 Position{0, 10, -10};
    Quat Rotation = Quat::Euler({45, 0, 0});  ///< The camera looks along its +z.
    float FieldOfView = 60;                   ///< Vertical, degrees. Limit: (0, 180).
    float Near = 0.3f, Far = 1000;            ///< Limit: 0 < Near < Far.
    bool Orthographic = false;
    float OrthographicSize = 5;  ///< Half the view's height in world units.
    Color Background{0.53f, 0.75f, 0.92f, 1};

    Mat4 View() const;
    Mat4 Projection(float aspect) const;
    /// Projection * View for a drawable of this aspect (width / height).
    Mat4 ViewProjection(float aspect) const { return Projection(aspect) * View(); }
    /// Where a world point lands on a drawable of the given size: x, y in pixels
    /// from the bottom-left corner, z the distance along the view (negative behind).
    Vec3 WorldToScreenPoint(Vec3 world, float width, float height) const;
    /// The ray from the camera through a pixel (bottom-left origin): origin on the
    /// near plane and a unit direction.
    void ScreenPointToRay(Vec2 pixel, float width, float height, Vec3& origin, Vec3& direction) const;
};

/// Sunlight: travels along Direction (pointing from the light into the scene).
struct DirectionalLight {
    Vec3 Direction = Vec3{0.35f, -1.f, 0.55f}.Normalized();
    Color Tint{1, 0.97f, 0.9f, 1};
    float Intensity = 0.65f;
};

/// Surface of a mesh draw. Draws that share a mesh and an equal material are
/// batched into one instanced draw call.
struct Material {
    Color BaseColor = Color::White();
    bool TwoSided = false;  ///< No back-face culling, the back lit with its flipped normal.
    bool Unlit = false;     ///< BaseColor as it is, no light.
    /// Darkens fragments below ShadeTop in world y, by up to DepthShade (0..1) at
    /// ShadeTop - ShadeRange: trench walls and floors read as cut into the ground.
    float DepthShade = 0;
    float ShadeTop = 0;
    float ShadeRange = 1;  ///< Limit: > 0.
    /// A procedural pattern over the colour (a SurfacePattern); 0 is none.
    int Pattern = 0;
    /// Only the back faces, lit as the back of a two-sided surface: a mesh always
    /// seen from its back (the board, whose placement mirrors its winding). The
    /// faces turned away are never rasterised. TwoSided wins.
    bool BackOnly = false;
    bool operator==(const Material&) const = default;
};

struct MeshDraw {
    MeshHandle Mesh;
    Mat4 World;
    Material Surface;
};

/// One mesh at many placements in one draw call. Colors, when not empty, holds
/// one colour per placement, multiplied with the material's colour.
struct InstancedDraw {
    MeshHandle Mesh;
    Material Surface;
    std::vector<Mat4> Worlds;
    std::vector<Color> Colors;
};

enum class Shape { Cube, Sphere, Cylinder, Capsule, Plane, Cone, Rock };
constexpr int ShapeCount = 7;

/// A built-in shape (unit sized, see MeshData.h) placed by World.
struct ShapeDraw {
    Shape Kind = Shape::Cube;
    Mat4 World;
    Material Surface;
};

/// A low-poly humanoid placed by Root (feet at the origin, facing +z, one unit
/// tall before Root's scale). All characters of a frame share one instanced draw.
struct CharacterDraw {
    CharacterDraw() = default;
    CharacterDraw(const Mat4& root, const HumanoidPose& pose, Color tint, const FigureLook& look = {})
        : Root(root), Pose(pose), Tint(tint), Look(look) {}
    Mat4 Root;
    HumanoidPose Pose;
    Color Tint = Color::White();
    /// Look beyond the body colour (Tint wins over Look.Body).
    FigureLook Look;
};

/// A camera-facing square of Size world units.
struct Particle {
    Vec3 Position;
    float Size = 0.1f;
    Color Tint = Color::White();
    bool Round = true;  ///< Soft disc instead of a square.
    /// A lump of soil: a lit ball with a ragged edge (wins over Round). Seed
    /// (0..1) gives each lump its own outline.
    bool Lump = false;
    float Seed = 0;
};

enum class TextAlign { Left, Center, Right };
/// Which of the renderer's two fonts a text uses: the plain one for running
/// text, the rounded display face for titles, numbers and buttons.
enum class TextFace { Body, Display };
enum class TextVAlign { Top, Middle, Bottom };

/// Text in the world facing the camera (a billboard), e.g. a crowd counter.
/// Position is the anchor of the text block, Height the line height in world units.
struct WorldText {
    std::string Text;
    Vec3 Position;
    float Height = 0.5f;
    Color Tint = Color::White();
    TextAlign Align = TextAlign::Center;
    TextVAlign VAlign = TextVAlign::Bottom;
    Color Outline = Color::Clear();  ///< A dark rim keeps the text readable on any ground.
    TextFace Face = TextFace::Display;
};

/// Editor overlay shapes, drawn only when a frame asks for them.
struct DebugLine {
    Vec3 From, To;
    Color Tint = Color::White();
};
struct DebugBox {
    Vec3 Center, Size{1, 1, 1};
    Color Tint = Color::White();
    bool Wire = false;
};
struct DebugSphere {
    Vec3 Center;
    float Radius = 0.5f;
    Color Tint = Color::White();
    bool Wire = false;
};

/// Pixel rectangle, origin bottom-left.
struct PixelRect {
    float X = 0, Y = 0, Width = 0, Height = 0;
    bool Contains(Vec2 p) const { return p.x >= X && p.y >= Y && p.x < X + Width && p.y < Y + Height; }
    bool operator==(const PixelRect&) const = default;
};

/// Placement of a UI element: a point of the screen (Anchor, 0..1 from the
/// bottom-left), an Offset from it in pixels, the element's Size in pixels and the
/// point of the element that sits there (Pivot, 0..1).
struct UiRect {
    Vec2 Anchor{0.5f, 0.5f};
    Vec2 Pivot{0.5f, 0.5f};
    Vec2 Offset;
    Vec2 Size{100, 100};
    /// Stretches the element over the whole screen instead (Size and Offset ignored).
    bool FullScreen = false;

    PixelRect Resolve(float screenWidth, float screenHeight) const;
    static UiRect Pixels(float x, float y, float w, float h) { return {{0, 0}, {0, 0}, {x, y}, {w, h}, false}; }
};

/// A coloured rectangle or picture. FillAmount (0..1) shows only the left part,
/// as a horizontal progress bar fills.
struct UiImage {
    UiRect Rect;
    Color Tint = Color::White();
    TextureHandle Picture;
    float FillAmount = 1;
    /// Rounds the corners of a plain rectangle (no Picture) by this many pixels,
    /// at most half its shorter side: pills, panels, buttons.
    float CornerRadius = 0;
};

/// A text label from the TrueType font, aligned inside its rectangle.
struct UiText {
    UiRect Rect;
    std::string Text;     ///< UTF-8; '\n' breaks lines.
    float FontSize = 32;  ///< Line height in pixels. Limit: 1..512.
    Color Tint = Color::Black();
    TextAlign Align = TextAlign::Center;
    TextVAlign VAlign = TextVAlign::Middle;
    bool Wrap = false;  ///< Breaks lines at spaces to fit the rectangle's width.
    /// A rim of this colour and width in pixels around every glyph (0: none).
    Color Outline = Color::Clear();
    float OutlinePixels = 0;
    TextFace Face = TextFace::Body;
};

/// A character figure painted among the UI elements (a shop's preview): Figure
/// as a character is drawn (its Root is ignored), standing on the bottom edge
/// of Rect and as tall as it, lit from the front, turned Yaw degrees from
/// facing the viewer. Elements after it paint over it.
struct UiFigure {
    UiRect Rect;
    CharacterDraw Figure;
    float Yaw = 25;
};

using UiElement = std::variant<UiImage, UiText, UiFigure>;

struct DrawList {
    Camera MainCamera;
    DirectionalLight Sun;
    Color Ambient{0.42f, 0.42f, 0.47f, 1};

    std::vector<MeshDraw> Meshes;
    std::vector<InstancedDraw> Instanced;
    std::vector<ShapeDraw> Shapes;
    std::vector<CharacterDraw> Characters;
    /// A soft dark disc on the ground under each character, so that crowds read
    /// on bright sand and in trenches.
    bool CharacterShadows = true;
    /// Width in screen pixels of a dark outline around each character (0: none):
    /// it keeps a small figure apart from the ground and from its neighbours.
    float CharacterOutlinePixels = 1;
    std::vector<Particle> Particles;
    std::vector<WorldText> Texts;

    bool DrawDebug = false;   ///< The overlay below is drawn only when set.
    bool DebugOnTop = false;  ///< Ignore depth for the overlay.
    std::vector<DebugLine> DebugLines;
    std::vector<DebugBox> DebugBoxes;
    std::vector<DebugSphere> DebugSpheres;

    std::vector<UiElement> Ui;  ///< Painted in order: later elements on top.

    /// Empties every list, keeping capacity (a frame is refilled each time).
    void Clear();
};

}  // namespace engine
