#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/engine/render/RenderFixture.h"

using namespace engine;
using rendertest::Average;
using rendertest::Difference;
using rendertest::RenderTest;

namespace {

Material Flat(Color c) {
    Material m;
    m.BaseColor = c;
    m.Unlit = true;
    return m;
}

// Where a world point on the ground lands in a 160 x 240 picture from TopDown(): the
// view is 10 units high (ortho half size 5) and 160/240 of that wide.
std::pair<int, int> ToPixel(float x, float z, int w = 160, int h = 240, float half = 5) {
    float unitsPerPixel = 2 * half / float(h);
    return {int(float(w) / 2 + x / unitsPerPixel), int(float(h) / 2 - z / unitsPerPixel)};
}

}  // namespace

TEST_F(RenderTest, ShapeLandsWhereTheCameraLooks) {
    // Table: a unit cube at a ground position shows up at the matching pixel; the
    // rest of the picture is background. Covers world x to the right and world z
    // upwards for a camera looking straight down.
    struct Case {
        Vec3 At;
        Shape Kind;
        float Footprint;  // in pixels, 24 pixels to the unit
    } cases[] = {{{0, 0, 0}, Shape::Cube, 576},
                 {{3, 0, 0}, Shape::Sphere, 452},
                 {{0, 0, 3}, Shape::Cylinder, 452},
                 {{-2, 0, -3}, Shape::Capsule, 113}};
    for (const Case& c : cases) {
        DrawList list;
        list.MainCamera = TopDown();
        list.Shapes.push_back({c.Kind, Mat4::TRS(c.At, {}, Vec3::One()), Flat(Color::Red())});
        Image img = Draw(list);
        auto [px, py] = ToPixel(c.At.x, c.At.z);
        Color centre = Average(img, px - 2, py - 2, 4, 4);
        EXPECT_GT(centre.r, 0.9f) << "shape " << int(c.Kind) << " at " << c.At.x << "," << c.At.z;
        EXPECT_LT(centre.b, 0.1f);
        // Nothing else is drawn: the red area is the shape's footprint.
        int red = 0;
        for (int y = 0; y < img.Height; ++y)
            for (int x = 0; x < img.Width; ++x) red += img.At(x, y).r > 0.5f;
        EXPECT_GT(red, 0.85f * c.Footprint) << int(c.Kind);
        EXPECT_LT(red, 1.1f * c.Footprint) << int(c.Kind);
    }
}

TEST_F(RenderTest, PerspectiveCameraAndLighting) {
    // A lit cube seen from above at an angle: the top faces the light and is
    // brighter than the side faces, and nothing is drawn when it is behind the camera.
    DrawList list;
    list.MainCamera.Position = {0, 6, -6};
    list.MainCamera.Rotation = Quat::Euler({45, 0, 0});
    list.MainCamera.Background = Color::Black();
    list.Sun.Direction = Vec3{0, -1, 0.3f}.Normalized();
    list.Ambient = {0.2f, 0.2f, 0.2f, 1};
    Material m;
    m.BaseColor = {0.9f, 0.8f, 0.5f, 1};
    list.Shapes.push_back({Shape::Cube, Mat4::TRS({}, {}, {3, 3, 3}), m});
    Image img = Draw(list);
    ASSERT_TRUE(img.WritePng(rendertest::OutPath("lit_cube.png")));
    // The cube's top is the upper half of its picture, its front (facing the camera,
    // away from the light) the lower half.
    Color top = Average(img, 75, 95, 10, 5);
    Color front = Average(img, 75, 140, 10, 5);
    EXPECT_GT(top.r, front.r + 0.2f) << "top " << top.r << " front " << front.r;
    EXPECT_GT(front.r, 0.1f);  // ambient still lights it

    list.MainCamera.Rotation = Quat::Euler({-45, 180, 0});  // looking away
    Image away = Draw(list);
    EXPECT_LT(Average(away, 0, 0, 160, 240).r, 0.01f);
}

// The board's placement: world = (s x, d z, s y), a mirror, centred on the origin.
Mat4 MirroredPlacement(float s, float d) {
    Mat4 place;
    place.m[0] = s;  // mesh x -> world x
    place.m[5] = 0;
    place.m[6] = s;  // mesh y -> world z
    place.m[9] = d;  // mesh z -> world y
    place.m[10] = 0;
    place.m[12] = -s / 2;
    place.m[14] = -s / 2;
    return place;
}

// On black, lit only by a sun straight down.
DrawList SunFromAbove(const Camera& camera) {
    DrawList list;
    list.MainCamera = camera;
    list.MainCamera.Background = Color::Black();
    list.Sun.Direction = {0, -1, 0};
    list.Sun.Intensity = 0.8f;
    list.Ambient = Color::Black();
    return list;
}

TEST_F(RenderTest, MirroredBoardPlacementStaysVisibleAndLitFromAbove) {
    // The board's mesh space has the floor in its xy plane facing +z; placed with
    // world = (s x, d z, s y) (a mirror) the floor must face up and catch the light.
    MeshData floor;
    floor.Positions = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    floor.Indices = {0, 1, 2, 0, 2, 3};
    // Cross((0,1,0),(1,1,0)) is -z: flip to make the quad face +z in mesh space.
    floor.Indices = {0, 2, 1, 0, 3, 2};
    auto mesh = renderer->CreateMesh(floor.View());
    ASSERT_TRUE(mesh) << mesh.Error();
    const Mat4 place = MirroredPlacement(4, 0.5f);
    DrawList list = SunFromAbove(TopDown());
    Material m;
    m.BaseColor = {0.8f, 0.6f, 0.4f, 1};
    list.Meshes.push_back({mesh.Value(), place, m});
    Image img = Draw(list);
    Color c = Average(img, 78, 118, 4, 4);
    EXPECT_NEAR(c.r, 0.8f * 0.97f * 0.8f, 0.05f) << "mirrored floor lit as facing up";
    EXPECT_GT(c.r, 0.5f);
}

// The board is wound the other way round (its tops face -z in mesh space), so
// under the same mirrored placement the side that faces the camera is its
// back. BackOnly shows exactly that side, lit as TwoSided lights it, and
// culls a face turned away as a plain material would.
TEST_F(RenderTest, BackOnlyShowsTheBackOfAMirroredBoardLitAsTwoSided) {
    MeshData facesUp, facesDown;  // in mesh space: +z (as above) and -z (as the board)
    facesUp.Positions = facesDown.Positions = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    facesUp.Indices = {0, 2, 1, 0, 3, 2};
    facesDown.Indices = {0, 1, 2, 0, 2, 3};
    auto up = renderer->CreateMesh(facesUp.View());
    auto down = renderer->CreateMesh(facesDown.View());
    ASSERT_TRUE(up && down);
    const Mat4 place = MirroredPlacement(4, 0.5f);
    struct Case {
        const char* name;
        bool wornDown, twoSided, backOnly;
        bool shows;
    };
    const Case cases[] = {
        {"board winding, plain: culled", true, false, false, false},
        {"board winding, two-sided", true, true, false, true},
        {"board winding, back only", true, false, true, true},
        {"facing the camera, back only: culled", false, false, true, false},
        {"facing the camera, plain", false, false, false, true},
    };
    Color twoSidedLit{};
    for (const Case& c : cases) {
        DrawList list = SunFromAbove(TopDown());
        Material m;
        m.BaseColor = {0.8f, 0.6f, 0.4f, 1};
        m.TwoSided = c.twoSided;
        m.BackOnly = c.backOnly;
        list.Meshes.push_back({c.wornDown ? down.Value() : up.Value(), place, m});
        Color px = Average(Draw(list), 78, 118, 4, 4);
        if (c.shows) {
            EXPECT_NEAR(px.r, 0.8f * 0.97f * 0.8f, 0.05f) << c.name << ": lit as facing up";
        } else {
            EXPECT_LT(px.r + px.g + px.b, 0.02f) << c.name;
        }
        if (c.twoSided) twoSidedLit = px;
        if (c.backOnly && c.shows) {
            EXPECT_LT(Difference(px, twoSidedLit), 0.01f) << c.name;
        }
    }
}

TEST_F(RenderTest, DrawsOfOneMeshAndMaterialShareOneCall) {
    DrawList list;
    list.MainCamera = TopDown();
    for (int i = 0; i < 5; ++i)
        list.Shapes.push_back(
            {Shape::Cube, Mat4::TRS({float(i) - 2, 0, 0}, {}, {0.5f, 0.5f, 0.5f}), Flat(Color::Green())});
    list.Shapes.push_back({Shape::Cube, Mat4::TRS({0, 0, 3}, {}, Vec3::One()), Flat(Color::Red())});
    Image img = Draw(list);
    EXPECT_EQ(lastStats.DrawCalls, 2);
    EXPECT_EQ(lastStats.Instances, 6);
    for (int i = 0; i < 5; ++i) {
        auto [px, py] = ToPixel(float(i) - 2, 0);
        EXPECT_GT(Average(img, px - 1, py - 1, 2, 2).g, 0.9f) << i;
    }
}

TEST_F(RenderTest, InstancedDrawIsOneCallWithColourPerPlacement) {
    InstancedDraw inst;
    inst.Mesh = renderer->ShapeMesh(Shape::Cube);
    inst.Surface = Flat(Color::White());
    Color colours[3] = {Color::Red(), Color::Green(), {1, 1, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        inst.Worlds.push_back(Mat4::TRS({float(i) * 2 - 2, 0, 0}, {}, Vec3::One()));
        inst.Colors.push_back(colours[i]);
    }
    DrawList list;
    list.MainCamera = TopDown();
    list.Instanced.push_back(inst);
    Image img = Draw(list);
    EXPECT_EQ(lastStats.DrawCalls, 1);
    for (int i = 0; i < 3; ++i) {
        auto [px, py] = ToPixel(float(i) * 2 - 2, 0);
        EXPECT_LT(Difference(Average(img, px - 2, py - 2, 4, 4), colours[i]), 0.05f) << i;
    }
}

TEST_F(RenderTest, CharactersShareAFewInstancedDrawsAndStandUp) {
    DrawList list;
    list.MainCamera.Position = {0, 1, -4};
    list.MainCamera.Rotation = Quat::Identity();
    list.MainCamera.Background = Color::Black();
    for (int i = 0; i < 60; ++i) {
        float x = float(i % 10) * 0.4f - 1.8f, z = float(i / 10) * 0.5f;
        list.Characters.push_back({Mat4::TRS({x, 0, z}, Quat::Euler({0, 180, 0}), Vec3::One()),
                                   HumanoidPose::Walk(float(i) * 0.1f), Color{0.2f, 0.4f, 1, 1}});
    }
    list.CharacterShadows = false;
    list.CharacterOutlinePixels = 0;
    Image img = Draw(list);
    ASSERT_TRUE(img.WritePng(rendertest::OutPath("characters.png")));
    // One call per solid of the figure (boxes, balls, capsules, fine and coarse),
    // however many figures there are.
    const int mainCalls = lastStats.DrawCalls;
    EXPECT_LE(mainCalls, 6);
    EXPECT_EQ(lastStats.Instances, 60 * HumanoidFigure::PartCount);
    {
        DrawList few = list;
        few.Characters.resize(6);
        Draw(few);
        EXPECT_EQ(lastStats.DrawCalls, mainCalls);
    }
    // The outlines repeat the parts that make the silhouette in a few more
    // calls; the shadows add one call for all characters.
    std::vector<FigurePart> one;
    HumanoidFigure::AppendParts(Mat4::Identity(), HumanoidPose::Idle(), Color::White(), one);
    int rimmed = 0;
    for (const FigurePart& p : one) rimmed += !p.Inner;
    struct Case {
        bool Shadows;
        float Rim;
        int Instances;
    };
    const int parts = 60 * HumanoidFigure::PartCount;
    for (Case c : {Case{true, 0, parts + 60}, Case{false, 1, parts + 60 * rimmed},
                   Case{true, 1.5f, parts + 60 * rimmed + 60}}) {
        list.CharacterShadows = c.Shadows;
        list.CharacterOutlinePixels = c.Rim;
        Draw(list);
        EXPECT_LE(lastStats.DrawCalls, mainCalls + (c.Rim > 0 ? 5 : 0) + (c.Shadows ? 1 : 0)) << c.Shadows << " " << c.Rim;
        EXPECT_EQ(lastStats.Instances, c.Instances) << c.Shadows << " " << c.Rim;
    }
    // Figures fill the band between the ground line and one unit above it.
    Color band = Average(img, 20, 125, 120, 20);
    EXPECT_GT(band.b, 0.15f);
    EXPECT_LT(Average(img, 0, 0, 160, 30).b, 0.01f);  // nothing far above them
}

// A figure a few pixels tall on light ground: the outline adds a margin of
// dark pixels of its own hue around it, about as wide as asked at any distance.
TEST_F(RenderTest, CharacterOutlineWidensTheFigureByItsPixels) {
    DrawList list;
    list.MainCamera.Position = {0, 0.5f, -8};
    list.MainCamera.Rotation = Quat::Identity();
    const Color ground{0.55f, 0.6f, 0.45f, 1};
    list.MainCamera.Background = ground;
    list.CharacterShadows = false;
    const Color blue{0.2f, 0.4f, 1, 1};
    list.Characters.push_back(
        {Mat4::TRS({0, 0, 0}, Quat::Euler({0, 180, 0}), Vec3::One()), HumanoidPose::Idle(), blue});
    auto measure = [&](float rim, int& shown, int& dark) {
        list.CharacterOutlinePixels = rim;
        Image img = Draw(list);
        shown = dark = 0;
        for (int y = 0; y < img.Height; ++y)
            for (int x = 0; x < img.Width; ++x) {
                Color c = img.At(x, y);
                if (Difference(c, ground) < 0.1f) continue;
                ++shown;
                dark += c.r + c.g + c.b < 0.45f && c.b >= c.r;
            }
    };
    int bare, bareDark, rimmed, rimmedDark;
    measure(0, bare, bareDark);
    measure(2, rimmed, rimmedDark);
    ASSERT_GT(bare, 50);
    EXPECT_GT(rimmed, bare + 40);
    EXPECT_GT(rimmedDark, bareDark + 40) << "the outline is dark";
    // Twice as far away, the outline stays about as wide in pixels while the figure shrinks.
    list.MainCamera.Position = {0, 0.5f, -16};
    int farBare, farDark, farRimmed, farRimmedDark;
    measure(0, farBare, farDark);
    measure(2, farRimmed, farRimmedDark);
    EXPECT_LT(farBare, bare);
    EXPECT_GT(float(farRimmed - farBare) / float(rimmed - bare), 0.35f);
}

TEST_F(RenderTest, UpdatedMeshDrawsItsNewContent) {
    MeshData left = shapes::Cube();
    auto mesh = renderer->CreateMesh(left.View());
    ASSERT_TRUE(mesh);
    DrawList list;
    list.MainCamera = TopDown();
    list.Meshes.push_back({mesh.Value(), Mat4::Identity(), Flat(Color::Red())});
    auto [cx, cy] = ToPixel(0, 0);
    auto [rx, ry] = ToPixel(3, 0);
    Image before = Draw(list);
    EXPECT_GT(before.At(cx, cy).r, 0.9f);
    EXPECT_LT(before.At(rx, ry).r, 0.1f);
    // Bigger than before: the buffers have to grow.
    MeshData moved = shapes::Sphere(16, 12);
    for (Vec3& p : moved.Positions) p += {3, 0, 0};
    ASSERT_TRUE(renderer->UpdateMesh(mesh.Value(), moved.View()));
    Image after = Draw(list);
    EXPECT_LT(after.At(cx, cy).r, 0.1f);
    EXPECT_GT(after.At(rx, ry).r, 0.9f);
    renderer->DestroyMesh(mesh.Value());
    Image gone = Draw(list);  // a destroyed mesh draws nothing and does not crash
    EXPECT_LT(gone.At(rx, ry).r, 0.1f);
}

// Colours per vertex tint a mesh where they are, times the draw's colour; an
// update may add them or take them away, and the mesh draws as it now is.
TEST_F(RenderTest, VertexColoursTintAMeshAndMayComeAndGo) {
    MeshData quad;
    for (float x : {-4.f, 0.f})  // two squares side by side, left one red, right one green
        for (Vec3 p : {Vec3{x, 0, -2}, Vec3{x, 0, 2}, Vec3{x + 4, 0, 2}, Vec3{x + 4, 0, -2}}) {
            quad.Positions.push_back(p);
            quad.Normals.push_back(Vec3::Up());
            quad.Colors.push_back(x < 0 ? Color::Red() : Color::Green());
        }
    for (uint32_t b : {0u, 4u})
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) quad.Indices.push_back(b + i);
    auto mesh = renderer->CreateMesh(quad.View());
    ASSERT_TRUE(mesh) << mesh.Error();
    DrawList list;
    list.MainCamera = TopDown();
    Material half = Flat({1, 1, 0.5f, 1});
    half.TwoSided = true;
    list.Meshes.push_back({mesh.Value(), Mat4::Identity(), half});
    const std::pair<int, int> l = ToPixel(-2, 0), r = ToPixel(2, 0);
    auto colours = [&] {
        Image img = Draw(list);
        return std::pair{Average(img, l.first - 3, l.second - 3, 6, 6), Average(img, r.first - 3, r.second - 3, 6, 6)};
    };
    auto [left, right] = colours();
    EXPECT_LT(Difference(left, {1, 0, 0, 1}), 0.05f);
    EXPECT_LT(Difference(right, {0, 1, 0, 1}), 0.05f);
    MeshData plain = quad;
    plain.Colors.clear();
    ASSERT_TRUE(renderer->UpdateMesh(mesh.Value(), plain.View()));
    auto [l2, r2] = colours();
    EXPECT_LT(Difference(l2, {1, 1, 0.5f, 1}), 0.05f) << "the draw's colour alone";
    EXPECT_LT(Difference(r2, {1, 1, 0.5f, 1}), 0.05f);
    ASSERT_TRUE(renderer->UpdateMesh(mesh.Value(), quad.View()));
    auto [l3, r3] = colours();
    EXPECT_LT(Difference(l3, {1, 0, 0, 1}), 0.05f);
    EXPECT_LT(Difference(r3, {0, 1, 0, 1}), 0.05f);
}

TEST_F(RenderTest, BadMeshesAreRefusedWithAReason) {
    std::vector<Vec3> pos = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    std::vector<Vec3> twoNormals = {{0, 1, 0}, {0, 1, 0}};
    std::vector<uint32_t> outOfRange = {0, 1, 3}, notTriangles = {0, 1}, good = {0, 1, 2};
    std::vector<Color> oneColour = {Color::Red()};
    struct Case {
        MeshView Mesh;
        const char* Says;
    } cases[] = {{{pos, {}, outOfRange}, "past its 3 vertices"},
                 {{pos, {}, notTriangles}, "not a multiple of 3"},
                 {{pos, twoNormals, good}, "2 normals for 3 vertices"},
                 {{pos, {}, good, oneColour}, "1 colours for 3 vertices"}};
    for (const Case& c : cases) {
        auto r = renderer->CreateMesh(c.Mesh);
        ASSERT_FALSE(r);
        EXPECT_NE(r.Error().find(c.Says), std::string::npos) << r.Error();
    }
    auto ok = renderer->CreateMesh({pos, {}, good});
    ASSERT_TRUE(ok);
    auto bad = renderer->UpdateMesh(ok.Value(), cases[0].Mesh);
    EXPECT_FALSE(bad);
    EXPECT_FALSE(renderer->UpdateMesh(MeshHandle{9999}, {pos, {}, good}));
    // An empty mesh is fine (a part with no dug cell) and draws nothing.
    EXPECT_TRUE(renderer->UpdateMesh(ok.Value(), {}));
}

TEST_F(RenderTest, UiFillTextAndPaintOrder) {
    DrawList list;
    list.MainCamera = TopDown();
    list.MainCamera.Background = Color::Black();
    // A progress bar half full across the bottom: 100 x 20 pixels at (30, 10).
    list.Ui.push_back(UiImage{UiRect::Pixels(30, 10, 100, 20), Color::White(), {}, 1});
    list.Ui.push_back(UiImage{UiRect::Pixels(30, 10, 100, 20), Color::Green(), {}, 0.5f});
    // A label anchored to the top centre; and a red square painted over a white one.
    UiText label;
    label.Rect = {{0.5f, 1}, {0.5f, 1}, {0, -10}, {150, 40}};
    label.Text = "Level 12";
    label.FontSize = 30;
    label.Tint = Color::White();
    list.Ui.push_back(label);
    list.Ui.push_back(UiImage{UiRect::Pixels(10, 100, 30, 30), Color::White(), {}, 1});
    list.Ui.push_back(UiImage{UiRect::Pixels(10, 100, 30, 30), Color::Red(), {}, 1});
    Image img = Draw(list);
    ASSERT_TRUE(img.WritePng(rendertest::OutPath("ui.png")));
    // Image rows count from the top: UI y = 10..30 is rows 210..230.
    EXPECT_GT(Average(img, 35, 215, 40, 10).g, 0.95f);
    EXPECT_LT(Average(img, 35, 215, 40, 10).r, 0.05f);
    EXPECT_GT(Average(img, 85, 215, 40, 10).r, 0.95f);  // unfilled half shows the white back
    EXPECT_GT(Average(img, 15, 115, 20, 10).r, 0.95f);
    EXPECT_LT(Average(img, 15, 115, 20, 10).g, 0.05f);
    // The label's rectangle (rows 10..50, columns 5..155) holds text pixels, about
    // a quarter of them lit, and the area below it none.
    Color text = Average(img, 5, 10, 150, 40);
    EXPECT_GT(text.r, 0.05f);
    EXPECT_LT(text.r, 0.6f);
    EXPECT_LT(Average(img, 0, 55, 160, 40).r, 0.01f);
}

// A tall "I" in white on blue with a black rim: along the row through its
// middle the rim is as wide as asked on both sides of the stem, the stem stays
// white, and a rim wider than the atlas's reach (drawn the other way) holds too.
TEST_F(RenderTest, UiTextOutlineRingsTheGlyphsAtItsWidth) {
    const float widths[] = {0, 1.5f, 3, 6, 12};
    for (float width : widths) {
        DrawList list;
        list.MainCamera = TopDown();
        list.MainCamera.Background = {0.1f, 0.3f, 0.9f, 1};
        UiText label;
        label.Rect = UiRect::Pixels(0, 60, 160, 120);
        label.Text = "I";
        label.FontSize = 60;
        label.Tint = Color::White();
        label.Outline = Color::Black();
        label.OutlinePixels = width;
        list.Ui.push_back(label);
        Image img = Draw(list);
        int row = 120;  // the middle of the label's rectangle, rows from the top
        auto kind = [&](int x) {
            Color c = img.At(x, row);
            return c.r > 0.8f && c.b > 0.8f ? 'W' : c.b > 0.6f ? 'B' : c.r < 0.25f && c.b < 0.35f ? 'K' : '~';
        };
        std::string line;
        for (int x = 0; x < 160; ++x) line += kind(x);
        size_t stemFirst = line.find('W'), stemLast = line.rfind('W');
        ASSERT_NE(stemFirst, std::string::npos) << "width " << width << ": " << line;
        EXPECT_GE(stemLast - stemFirst, 4u) << "the stem stays white: " << line;
        // Darkness each side of the stem, the soft edges counted by how dark they are.
        float left = 0, right = 0;
        for (size_t x = 0; x < stemFirst; ++x) left += Clamp01(1 - img.At(int(x), row).b / 0.9f);
        for (size_t x = stemLast + 1; x < 160; ++x) right += Clamp01(1 - img.At(int(x), row).b / 0.9f);
        EXPECT_NEAR(left, width, 1.2f) << "width " << width << ": " << line;
        EXPECT_NEAR(right, width, 1.2f) << "width " << width << ": " << line;
        // Above and below the glyph the rim closes around its ends too.
        if (width >= 3) {
            int x = int(stemFirst + stemLast) / 2;
            bool darkAbove = false;
            for (int y = 60; y < row; ++y) darkAbove = darkAbove || img.At(x, y).b < 0.3f;
            EXPECT_TRUE(darkAbove) << "width " << width;
        }
    }
}

// Every digit alone with its rim: each dark pixel lies within the rim's width
// of the digit's own ink (no piece of a neighbour's rim from the atlas shows
// around it), and outlined and plain labels of one size share one call.
TEST_F(RenderTest, OutlinedDigitsShowOnlyTheirOwnRimAndBatch) {
    DrawList list;
    list.MainCamera = TopDown();
    list.MainCamera.Background = {0.1f, 0.3f, 0.9f, 1};
    const float rim = 3;
    for (int d = 0; d < 10; ++d) {
        UiText digit;
        digit.Rect = UiRect::Pixels(float(d % 5) * 32, 240 - 50 - float(d / 5) * 50, 32, 50);
        digit.Text = std::string(1, char('0' + d));
        digit.FontSize = 30;
        digit.Tint = Color::White();
        digit.Outline = Color::Black();
        digit.OutlinePixels = rim;
        list.Ui.push_back(digit);
    }
    UiText plain;
    plain.Rect = UiRect::Pixels(0, 20, 160, 50);
    plain.Text = "0123456789";
    plain.FontSize = 30;
    plain.Tint = Color::White();
    list.Ui.push_back(plain);
    Image img = Draw(list);
    ASSERT_TRUE(img.WritePng(rendertest::OutPath("ui_outlined_digits.png")));
    EXPECT_EQ(lastStats.DrawCalls, 1) << "one atlas, one call";
    int dark = 0, stray = 0;
    const int reach = int(rim + 1.5f);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) {
            Color c = img.At(x, y);
            if (c.r > 0.3f || c.b > 0.3f) continue;
            ++dark;
            bool nearInk = false;
            for (int dy = -reach; dy <= reach && !nearInk; ++dy)
                for (int dx = -reach; dx <= reach && !nearInk; ++dx) {
                    int px = x + dx, py = y + dy;
                    if (px < 0 || py < 0 || px >= 160 || py >= 240 || dx * dx + dy * dy > reach * reach) continue;
                    nearInk = img.At(px, py).r > 0.5f;
                }
            if (!nearInk) ++stray;
        }
    EXPECT_GT(dark, 300) << "the digits have their rims";
    EXPECT_EQ(stray, 0) << "dark pixels away from any digit";
}

TEST_F(RenderTest, UiFiguresStandInTheirRectanglesBetweenTheOtherElements) {
    DrawList list;
    list.MainCamera = TopDown();
    list.MainCamera.Background = Color::Black();
    // A white card, a green figure on it, then a red badge painted over its legs;
    // a second, blue figure on its own at the right.
    list.Ui.push_back(UiImage{UiRect::Pixels(10, 20, 70, 140), Color::White(), {}, 1});
    UiFigure green;
    green.Rect = UiRect::Pixels(10, 20, 70, 140);
    green.Figure.Tint = Color::Green();
    green.Yaw = 0;
    list.Ui.push_back(green);
    list.Ui.push_back(UiImage{UiRect::Pixels(30, 20, 30, 30), Color::Red(), {}, 1});
    UiFigure blue = green;
    blue.Rect = UiRect::Pixels(100, 20, 50, 100);
    blue.Figure.Tint = {0.1f, 0.2f, 1, 1};
    list.Ui.push_back(blue);
    UiFigure away = green;  // wholly off the target: costs no draw
    away.Rect = UiRect::Pixels(400, 20, 50, 100);
    list.Ui.push_back(away);
    FrameStats withAway = renderer->Render(list);
    list.Ui.pop_back();
    FrameStats without = renderer->Render(list);
    EXPECT_EQ(withAway.DrawCalls, without.DrawCalls);
    Image img = Draw(list);
    ASSERT_TRUE(img.WritePng(rendertest::OutPath("ui_figures.png")));
    auto count = [&](int x0, int y0, int x1, int y1, auto pred) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += pred(img.At(x, y)) ? 1 : 0;
        return n;
    };
    auto greenish = [](Color c) { return c.g > 0.3f && c.r < 0.25f && c.b < 0.25f; };
    auto blueish = [](Color c) { return c.b > 0.4f && c.r < 0.3f && c.g < 0.4f; };
    // Rows count from the top: the card spans rows 80..220.
    EXPECT_GT(count(10, 80, 80, 190, greenish), 300) << "the figure stands on the card";
    EXPECT_EQ(count(0, 0, 160, 70, greenish), 0) << "nothing above its rectangle";
    EXPECT_EQ(count(30, 190, 60, 220, greenish), 0) << "the badge after it paints over its feet";
    EXPECT_GT(count(30, 190, 60, 220, [](Color c) { return c.r > 0.9f && c.g < 0.1f; }), 800);
    EXPECT_GT(count(100, 120, 150, 220, blueish), 150);
    EXPECT_EQ(count(0, 0, 95, 240, blueish), 0);
}

TEST_F(RenderTest, UiPictureKeepsItsTopRowUp) {
    Image pic(2, 2);
    pic.Set(0, 0, Color::Red());
    pic.Set(1, 0, Color::Red());
    pic.Set(0, 1, Color::Green());
    pic.Set(1, 1, Color::Green());
    auto tex = renderer->CreateTexture(pic);
    ASSERT_TRUE(tex);
    DrawList list;
    list.MainCamera = TopDown();
    list.Ui.push_back(UiImage{{{0, 0}, {0, 0}, {0, 0}, {0, 0}, true}, Color::White(), tex.Value(), 1});
    Image img = Draw(list);
    EXPECT_GT(img.At(80, 10).r, 0.9f);
    EXPECT_GT(img.At(80, 230).g, 0.9f);
    EXPECT_FALSE(renderer->CreateTexture(Image{}));
}

TEST_F(RenderTest, ParticlesWorldTextAndDebugOverlay) {
    DrawList list;
    list.MainCamera = TopDown();
    list.MainCamera.Background = Color::Black();
    list.Particles.push_back({{-3, 0, 3}, 1.0f, Color::Red(), false});
    list.Particles.push_back({{3, 0, 3}, 1.0f, Color::Green(), true});
    list.Texts.push_back({"12", {0, 0, 0}, 1.5f, Color::White(), TextAlign::Center, TextVAlign::Middle, {}});
    list.DebugLines.push_back({{-4, 0, -3}, {4, 0, -3}, {1, 1, 0, 1}});
    list.DebugBoxes.push_back({{0, 0, -4}, {1, 1, 1}, {0, 1, 1, 1}, false});
    Image noDebug = Draw(list);
    auto [lx, ly] = ToPixel(0, -3);
    EXPECT_LT(noDebug.At(lx + 20, ly).r, 0.05f) << "overlay only on request";
    list.DrawDebug = true;
    Image img = Draw(list);
    ASSERT_TRUE(img.WritePng(rendertest::OutPath("billboards.png")));
    auto [ax, ay] = ToPixel(-3, 3);
    EXPECT_GT(Average(img, ax - 2, ay - 2, 4, 4).r, 0.9f);
    auto [bx, by] = ToPixel(3, 3);
    EXPECT_GT(img.At(bx, by).g, 0.8f);
    // The soft particle's corner is transparent, the square's is not.
    EXPECT_LT(img.At(bx + 10, by + 10).g, 0.1f);
    EXPECT_GT(img.At(ax + 10, ay + 10).r, 0.9f);
    Color textArea = Average(img, 60, 105, 40, 30);
    EXPECT_GT(textArea.r, 0.1f);
    EXPECT_GT(Average(img, lx + 15, ly - 1, 3, 3).g, 0.25f);
    auto [qx, qy] = ToPixel(0, -4);
    EXPECT_GT(img.At(qx, qy).b, 0.5f);
}

TEST_F(RenderTest, ScreenshotFileIsAPngOfTheFrame) {
    DrawList list;
    list.MainCamera = TopDown();
    std::string path = rendertest::OutPath("shot.png");
    std::remove(path.c_str());
    renderer->Render(list);
    ASSERT_TRUE(renderer->Screenshot(path));
    std::ifstream in(path, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    auto bad = renderer->Screenshot("/nonexistent-dir/x.png");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.Error().find("/nonexistent-dir/x.png"), std::string::npos);
}

TEST_F(RenderTest, AViewportDrawsTheGameInsideAndTheSurroundAround) {
    // The editor's layout: the game in a portrait part of a wider target.
    Open(320, 240);
    renderer->SetViewport({100, 0, 120, 240});
    renderer->Surround = {0.1f, 0.1f, 0.1f, 1};
    EXPECT_EQ(renderer->ScreenSize(), (PixelSize{120, 240})) << "the UI lays out in the viewport";
    DrawList list;
    list.MainCamera = TopDown();
    list.Shapes.push_back({Shape::Cube, Mat4::TRS({0, 0, 0}, {}, Vec3::One()), Flat(Color::Red())});
    // A UI bar along the bottom of the game's screen.
    list.Ui.push_back(UiImage{UiRect::Pixels(0, 0, 120, 10), Color::White(), {}, 1});
    Image img = Draw(list);
    EXPECT_LT(Difference(Average(img, 10, 100, 20, 20), renderer->Surround), 0.05f) << "left of the game";
    EXPECT_LT(Difference(Average(img, 280, 100, 20, 20), renderer->Surround), 0.05f) << "right of the game";
    EXPECT_GT(Average(img, 110, 30, 20, 20).b, 0.9f) << "the game's background inside";
    EXPECT_GT(Average(img, 158, 118, 4, 4).r, 0.9f) << "the cube at the middle of the game's picture";
    Color bar = Average(img, 110, 234, 100, 4);
    EXPECT_GT(bar.r + bar.g + bar.b, 2.7f) << "the UI counts from the viewport's corner";
    EXPECT_LT(Difference(Average(img, 20, 234, 40, 4), renderer->Surround), 0.05f);

    renderer->SetViewport({});
    EXPECT_EQ(renderer->ScreenSize(), (PixelSize{320, 240}));
    img = Draw(list);
    EXPECT_GT(Average(img, 10, 100, 20, 20).b, 0.9f) << "without a viewport the game fills the target";
}
