/*
 * Builds small scenes from components, draws them through SceneRenderer into an offscreen target
 * and checks the result. The fixture hangs a camera 10 units above the origin looking straight
 * down, so world +x runs right in the picture and +z runs up, towards lower rows. A test makes its
 * objects, usually steps the scene with Frame(), then calls Draw(), which leaves the frame's
 * counts in stats and the picture in an Image. What went into that picture can be read from
 * view->LastList(), while view->Fill() gives a DrawList without drawing. Screen size and immediate
 * draw requests are static state, so tests that touch them also put them in order at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/SceneCamera.h"
#include "engine/render/DepthShading.h"
#include "engine/render/FigureRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/StaticShapes.h"
#include "engine/render/SurfaceStyle.h"
#include "engine/ui/Badge.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LabelLayout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "tests/engine/render/RenderFixture.h"
#include "tests/support/GpuRequired.h"
#include "tests/support/SceneFixture.h"

using namespace engine;

namespace {

// The offset is baked into the vertices, not into a transform. Each call returns a new Mesh, so a
// test that wants objects to share one must pass the same pointer around.
std::shared_ptr<Mesh> CubeMesh(Vec3 offset = {}) {
    MeshData d = shapes::Cube();
    for (Vec3& p : d.Positions) p += offset;
    std::vector<int> tris(d.Indices.begin(), d.Indices.end());
    auto m = std::make_shared<Mesh>();
    m->SetVertices(d.Positions);
    m->SetTriangles(tris);
    m->RecalculateNormals();
    return m;
}

// Emits exactly one line and one wire sphere, the counts that OverlayOnlyWhenAsked expects in
// DebugLines and DebugSpheres.
class Marker : public Component {
    BURROW_COMPONENT(Marker)
protected:
    void OnDrawOverlay(Overlay& o) override {
        o.CurrentColor = Color::Green();
        o.DrawLine({-3, 0, 0}, {3, 0, 0});
        o.DrawWireSphere({0, 0, 2}, 1);
    }
};

// Holds a chain in which each link is built on the one before: context, renderer, view. Tests
// reach the scene through the helpers of the base fixture.
class SceneRendererTest : public testsupport::SceneFixture {
protected:
    // Sets the scale the pixel checks rely on. The 60 degree view is vertical, so at 10 units'
    // distance half the picture covers 10 x tan 30 = 5.77 units in 120 pixels, about 20.8 pixels
    // per unit. A change to the target size, camera height or angle moves the sample points in the
    // tests below.
    void SetUp() override {
        auto ctx = OffscreenContext::Create({160, 240, 0});
        // Only a missing context goes to the no-GPU macro. A renderer that cannot be created on a
        // working context is a plain test failure.
        if (!ctx) BURROW_NO_GPU(ctx.Error());
        context = std::move(ctx.Value());
        auto r = Renderer::Create(*context);
        ASSERT_TRUE(r) << r.Error();
        renderer = std::move(r.Value());
        view = std::make_unique<SceneRenderer>(*renderer);
        // Black lets a low channel value at a pixel mean that nothing was drawn there.
        view->Background = Color::Black();
        GameObject* cam = Make("camera");
        cam->transform()->SetPosition({0, 10, 0});
        cam->transform()->SetRotation(Quat::Euler({90, 0, 0}));
        Add<SceneCamera>(cam)->FieldOfView = 60;
        // Gives the camera its first frame here, since a test such as ContributorsAddTheirShare
        // draws without stepping the scene itself.
        Frame();
    }
    // Takes things down in the reverse of the order they were built. It also runs when SetUp
    // stopped halfway, where resetting a pointer that is still empty does nothing.
    void TearDown() override {
        view.reset();
        scene.reset();  // components go before the GPU objects they point at
        renderer.reset();
        context.reset();
    }

    // Passing the same mesh and colour for several objects is what allows them to share a batch.
    GameObject* MeshObject(std::shared_ptr<Mesh> mesh, Color c, Vec3 at = {}) {
        GameObject* o = Make("mesh");
        o->transform()->SetPosition(at);
        Add<MeshFilter>(o)->SetSharedMesh(std::move(mesh));
        Add<MeshRenderer>(o)->Color = c;
        return o;
    }

    // A UI rectangle placed from its parent's bottom-left corner, in reference pixels.
    GameObject* Widget(const char* name, Vec2 at, Vec2 size, GameObject* parent) {
        GameObject* o = Make(name, parent);
        auto* rt = Add<ui::RectTransform>(o);
        rt->AnchorMin = rt->AnchorMax = {0, 0};
        rt->Pivot = {0, 0};
        rt->Offset = at;
        rt->Size = size;
        return o;
    }

    // Replaces stats on every call, so a test comparing two draws must copy the first counts
    // before the second. In the returned image row 0 is the top: a point at world z lands near row
    // 120 - 20.8 x z.
    Image Draw() {
        stats = view->Draw(*scene);
        return context->ReadPixels();
    }

    std::unique_ptr<OffscreenContext> context;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<SceneRenderer> view;
    // Counts of the latest Draw(); a direct view->Fill() leaves them as they were.
    FrameStats stats;
};

}  // namespace

BURROW_REGISTER(Marker) {}

// Follows one mesh through sharing, a change of content, hiding and release.
TEST_F(SceneRendererTest, MeshRenderersFollowTheirMeshesAndObjects) {
    auto mesh = CubeMesh();
    GameObject* a = MeshObject(mesh, Color::Red());
    GameObject* b = MeshObject(mesh, Color::Red(), {3, 0, 0});
    Frame();
    Image img = Draw();
    // One shared mesh, one batch of two placements.
    EXPECT_EQ(view->CachedMeshCount(), 1u);
    EXPECT_EQ(stats.DrawCalls, 1);
    EXPECT_EQ(stats.Instances, 2);
    EXPECT_GT(img.At(80, 120).r, 0.3f);
    // With a 60 degree view from 10 units up, 3 units right is about 62 pixels right.
    EXPECT_GT(img.At(80 + 62, 120).r, 0.3f);

    // Content change: the cube moves 2 units up the picture (+z) in every holder.
    MeshData moved = shapes::Cube();
    // Every vertex moves by the same amount, so the triangles and normals already in the mesh
    // still fit and only the positions are set again.
    for (Vec3& p : moved.Positions) p += {0, 0, 2};
    mesh->SetVertices(moved.Positions);
    // There is no Frame() after the change: the draw itself has to notice the new vertices.
    Image after = Draw();
    EXPECT_LT(after.At(80, 120).r, 0.1f);
    // 2 units x 20.8 is about 41 pixels, and up the picture means a smaller row.
    EXPECT_GT(after.At(80, 120 - 41).r, 0.3f);

    // Hidden and disabled renderers draw nothing; destroyed meshes are released.
    b->SetActive(false);
    // The two objects are hidden in different ways, one through its GameObject and one through its
    // component, and both must drop out.
    a->GetComponent<MeshRenderer>()->Enabled = false;
    Draw();
    EXPECT_EQ(stats.DrawCalls, 0);
    // The mesh has three owners here: two filters and the local pointer. All must let go before
    // the mesh dies, including the filter on the inactive object, and the next draw then drops it
    // from the cache.
    a->GetComponent<MeshFilter>()->SetSharedMesh(nullptr);
    b->GetComponent<MeshFilter>()->SetSharedMesh(nullptr);
    mesh.reset();
    Draw();
    EXPECT_EQ(view->CachedMeshCount(), 0u);
}

// Checks the entries of the DrawList and no pixels, so it shows how components are translated
// rather than how they look.
TEST_F(SceneRendererTest, ShapesDepthShadingAndParticles) {
    GameObject* o = Make("shape");
    auto* shape = Add<ShapeRenderer>(o);
    shape->Kind = Shape::Sphere;
    shape->Color = {0.5f, 0.5f, 1, 1};
    auto* shade = Add<DepthShading>(o);
    shade->Amount = 0.5f;
    shade->Top = 2;
    shade->Range = 1;
    GameObject* fx = Make("dust");
    fx->transform()->SetPosition({2, 0, 0});
    auto* ps = Add<ParticleSystem>(fx);
    ps->Count = 5;
    // One frame is enough for the system to show its 5 particles.
    Frame();
    DrawList list;
    view->Fill(*scene, list);
    ASSERT_EQ(list.Shapes.size(), 1u);
    EXPECT_EQ(list.Shapes[0].Kind, Shape::Sphere);
    EXPECT_FLOAT_EQ(list.Shapes[0].Surface.DepthShade, 0.5f);
    EXPECT_FLOAT_EQ(list.Shapes[0].Surface.ShadeTop, 2);
    EXPECT_EQ(list.Particles.size(), 5u);
}

// Scenery under a StaticShapes draws as the same shapes drawn one by one would:
// in their colours where they stand, in a call per kind of surface, and a moved
// or hidden shape shows in the next frame. A see-through shape keeps its own draw.
TEST_F(SceneRendererTest, StaticShapesJoinTheirSceneryAndFollowChanges) {
    // At serves twice: it places the shape and later gives the pixel to sample. The meadow stays
    // at the origin, so local and world positions are the same.
    struct Piece {
        Shape Kind;
        Vec3 At;
        Color Tint;
        bool Rocky;
    } pieces[] = {{Shape::Cube, {-3, 0, 3}, Color::Red(), false},
                  {Shape::Sphere, {0, 0, 3}, Color::Green(), false},
                  {Shape::Cone, {3, 0, 3}, {1, 1, 0, 1}, false},
                  {Shape::Cylinder, {-3, 0, -3}, {0.2f, 0.4f, 1, 1}, false},
                  {Shape::Rock, {3, 0, -3}, {0.8f, 0.8f, 0.8f, 1}, true}};
    GameObject* meadow = Make("meadow");
    std::vector<GameObject*> shapes;
    for (const Piece& p : pieces) {
        GameObject* o = Make("piece", meadow);
        o->transform()->SetPosition(p.At);
        o->transform()->SetLocalScale(Vec3::One() * 1.6f);
        auto* sr = Add<ShapeRenderer>(o);
        sr->Kind = p.Kind;
        sr->Color = p.Tint;
        if (p.Rocky) Add<SurfaceStyle>(o)->Pattern = SurfacePattern::Rock;
        shapes.push_back(o);
    }
    Frame();
    Image single = Draw();
    ASSERT_TRUE(single.WritePng(rendertest::OutPath("scenery_single.png")));
    // Kept now because the next Draw() overwrites stats.
    int singleCalls = stats.DrawCalls;

    // Added only after the reference picture is taken, so the same objects are drawn once singly
    // and once joined.
    Add<StaticShapes>(meadow);
    Frame();
    Image joined = Draw();
    ASSERT_TRUE(joined.WritePng(rendertest::OutPath("scenery_joined.png")));
    // Four plain shapes of different colours share one call and the rock pattern needs another, so
    // colour alone does not split a call.
    EXPECT_EQ(stats.DrawCalls, 2) << "plain and rocky";
    EXPECT_LT(stats.DrawCalls, singleCalls);
    for (const Piece& p : pieces) {
        // With a 60 degree view from 10 units up, a unit is about 20.8 pixels.
        int x = 80 + int(std::lround(p.At.x * 20.8f)), y = 120 - int(std::lround(p.At.z * 20.8f));
        // Compares averages of 6 x 6 pixels around the centre of the shape, which evens out small
        // differences at single pixels. The cube at (-3, 0, 3) is sampled around x = 80 - 62 = 18,
        // y = 120 - 62 = 58.
        Color a = rendertest::Average(single, x - 3, y - 3, 6, 6), b = rendertest::Average(joined, x - 3, y - 3, 6, 6);
        // Without this check two black pictures would also count as equal.
        EXPECT_GT(a.r + a.g + a.b, 0.3f) << "the shape shows at " << x << "," << y;
        EXPECT_LT(rendertest::Difference(a, b), 0.12f) << "kind " << int(p.Kind) << " at " << x << "," << y;
    }

    // Moving one shape and hiding another re-joins the rest.
    shapes[0]->transform()->SetPosition({-3, 0, 0});
    shapes[1]->SetActive(false);
    Frame();
    Image changed = Draw();
    // Samples the old place of the cube, around (18, 58); the next check looks at its new one,
    // around (18, 120).
    EXPECT_LT(rendertest::Average(changed, 80 - 62 - 3, 120 - 62 - 3, 6, 6).r, 0.05f) << "the cube left";
    EXPECT_GT(rendertest::Average(changed, 80 - 62 - 3, 120 - 3, 6, 6).r, 0.3f) << "and stands where it went";
    EXPECT_LT(rendertest::Average(changed, 80 - 3, 120 - 62 - 3, 6, 6).g, 0.05f) << "the hidden ball is gone";

    // A see-through shape is blended over the rest, drawn on its own.
    shapes[2]->GetComponent<ShapeRenderer>()->Color.a = 0.5f;
    Frame();
    DrawList list;
    view->Fill(*scene, list);
    // Joined shapes do not appear in list.Shapes, so the cone is the only entry left once it turns
    // see-through.
    ASSERT_EQ(list.Shapes.size(), 1u);
    EXPECT_EQ(list.Shapes[0].Kind, Shape::Cone);
}

TEST_F(SceneRendererTest, FiguresArePosedFromTheirState) {
    // Returns the largest y among the origins of the figure's parts, m[13] being the y translation
    // of a matrix. The root is the identity, so the result does not depend on the component's
    // Height, which is why the limits 0.8 and 0.3 hold for a figure of Height 0.5.
    auto tallest = [](const HumanoidPose& pose) {
        std::vector<FigurePart> parts;
        HumanoidFigure::AppendParts(Mat4::Identity(), pose, Color::White(), parts);
        float top = -1;
        for (const auto& p : parts) top = std::max(top, p.World.m[13]);
        return top;
    };
    GameObject* o = Make("character");
    auto* fig = Add<FigureRenderer>(o);
    fig->Height = 0.5f;
    Frame();
    float standing = tallest(fig->CurrentPose());
    EXPECT_GT(standing, 0.8f);

    fig->Move = true;
    // Several frames let the stride move away from the rest pose before the hip is compared with a
    // default pose.
    Frames(10);
    HumanoidPose walking = fig->CurrentPose();
    EXPECT_NE(walking.Hip[0], HumanoidPose{}.Hip[0]) << "legs swing while moving";

    fig->Dead = true;
    // Gives the fall time to play out, since the check is on the lying pose.
    Frames(60);
    EXPECT_LT(tallest(fig->CurrentPose()), 0.3f) << "lying on the ground";

    DrawList list;
    view->Fill(*scene, list);
    // m[5] is the y scale of the root. The object's own scale is 1, so 0.5 can only come from
    // Height.
    ASSERT_EQ(list.Characters.size(), 1u);
    // Height scales the figure, not the object's own scale.
    EXPECT_NEAR(list.Characters[0].Root.m[5], 0.5f, 1e-5f);
}

TEST_F(SceneRendererTest, OverlayOnlyWhenAsked) {
    Add<Marker>(Make("marker"));
    Frame();
    Draw();
    EXPECT_TRUE(view->LastList().DebugLines.empty());
    // The switch takes effect in the next draw, without another Frame().
    view->DrawOverlay = true;
    Image img = Draw();
    ASSERT_EQ(view->LastList().DebugLines.size(), 1u);
    ASSERT_EQ(view->LastList().DebugSpheres.size(), 1u);
    EXPECT_TRUE(view->LastList().DebugSpheres[0].Wire);
    // 20 pixels right of the centre is about 1 unit, which is on the marker's line from -3 to 3.
    EXPECT_GT(img.At(100, 120).g, 0.5f);
}

TEST_F(SceneRendererTest, ContributorsAddTheirShare) {
    // A contributor is called while the list is filled and may append to it. UI pixels count from
    // the bottom-left, so the square at 0..20 covers the bottom 20 rows, and row 235 is inside it.
    view->Contributors.push_back([](const Scene&, DrawList& l) {
        l.Ui.push_back(UiImage{UiRect::Pixels(0, 0, 20, 20), Color::Red(), {}, 1});
    });
    Image img = Draw();
    EXPECT_GT(img.At(5, 235).r, 0.9f);
}

// Lays out a 10 x 10 grid with centres from -4.5 to 4.5. The picture reaches only about 3.85 units
// to each side, so the outer columns fall outside it and still count among the 100 instances.
TEST_F(SceneRendererTest, ImmediateInstancedRequestsDrawOnceInOneCall) {
    auto mesh = CubeMesh();
    std::vector<Mat4> at;
    for (int i = 0; i < 100; ++i)
        at.push_back(Mat4::TRS({float(i % 10) - 4.5f, 0, float(i / 10) - 4.5f}, {}, {0.3f, 0.3f, 0.3f}));
    Graphics::DrawMeshInstanced(mesh, Color::Red(), at);
    Image img = Draw();
    EXPECT_EQ(stats.DrawCalls, 1);
    EXPECT_EQ(stats.Instances, 100);
    EXPECT_TRUE(Graphics::Pending().empty()) << "drawn requests are gone";
    // Requests of a frame nobody rendered do not pile up.
    Graphics::DrawMesh(mesh, Color::Red(), Mat4::Identity());
    Frame();
    Graphics::DrawMesh(mesh, Color::Red(), Mat4::Identity());
    // The Frame() between the two requests dropped the first one, so only the second is waiting.
    EXPECT_EQ(Graphics::Pending().size(), 1u);
    // Pending requests are static and would otherwise carry over into the next test.
    Graphics::Clear();
}

TEST_F(SceneRendererTest, OneShotScreenshotOfTheScene) {
    MeshObject(CubeMesh(), Color::Red());
    Frame();
    std::string path = rendertest::OutPath("scene_shot.png");
    // Removes a picture left by an earlier run, which would make the check for the file pass even
    // if nothing was written.
    std::remove(path.c_str());
    ASSERT_TRUE(SceneRenderer::Screenshot(*scene, 90, 160, path));
    EXPECT_TRUE(std::ifstream(path).good());
    // A failed write must come back as an error that names the path.
    auto bad = SceneRenderer::Screenshot(*scene, 90, 160, "/nonexistent-dir/shot.png");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.Error().find("/nonexistent-dir/shot.png"), std::string::npos);
    EXPECT_FALSE(SceneRenderer::Screenshot(*scene, 0, 160, path));
}

TEST_F(SceneRendererTest, UiWidgetsAreDrawnInTreeOrder) {
    // Screen, canvas reference and target are all 160 x 240, so one UI unit is one pixel.
    Input::SetScreenSize(160, 240);
    Image pic(2, 2, Color::Green());
    // The sprite name has no extension, while the file is written with .png added.
    std::string picPath = rendertest::OutPath("sprite_green");
    ASSERT_TRUE(pic.WritePng(picPath + ".png"));

    GameObject* canvas = Make("canvas");
    auto* c = Add<ui::Canvas>(canvas);
    c->ReferenceWidth = 160;
    c->ReferenceHeight = 240;
    // A half-filled red bar, a green picture over a white panel, a label, a
    // picture that does not exist (plain rectangle, one error in the log).
    auto* bar = Add<ui::Image>(Widget("bar", {10, 10}, {100, 20}, canvas));
    bar->ImageColor = Color::Red();
    bar->FillAmount = 0.5f;
    GameObject* panel = Widget("panel", {10, 100}, {40, 40}, canvas);
    Add<ui::Image>(panel);
    // The picture covers its panel exactly. Green without red at (30, 120) therefore shows that a
    // child is drawn after its parent.
    Add<ui::Image>(Widget("picture", {0, 0}, {40, 40}, panel))->Sprite = picPath;
    auto* label = Add<ui::Text>(Widget("label", {0, 180}, {160, 50}, canvas));
    label->Value = "Level 3";
    label->TextColor = Color::White();
    GameObject* missing = Widget("missing", {120, 100}, {20, 20}, canvas);
    auto* missingImg = Add<ui::Image>(missing);
    missingImg->Sprite = "ui/no_such_picture";
    missingImg->ImageColor = {1, 1, 0, 1};
    // This text has no canvas above it, so it goes to list.Texts and not to list.Ui. Its height is
    // CharacterSize 0.5 x scale 2 = 1.
    GameObject* counter = Make("counter");
    counter->transform()->SetLocalScale({2, 2, 2});
    auto* tm = Add<ui::TextMesh>(counter);
    tm->Value = "12";
    tm->CharacterSize = 0.5f;
    Frame();

    // Must exist before the first draw, because the missing picture is reported while drawing.
    LogCapture log;
    Image img = Draw();
    Draw();  // the failed picture is reported once
    ASSERT_TRUE(img.WritePng(rendertest::OutPath("scene_ui.png")));
    EXPECT_EQ(log.Count(LogLevel::Error, "ui/no_such_picture"), 1);
    const DrawList& list = view->LastList();
    // Tree order gives bar, panel, picture, label, missing, so the label is entry 3.
    ASSERT_EQ(list.Ui.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<UiText>(list.Ui[3]));
    ASSERT_EQ(list.Texts.size(), 1u);
    EXPECT_FLOAT_EQ(list.Texts[0].Height, 1.0f);

    // Rows count from the top: UI y 10..30 is rows 210..230.
    EXPECT_GT(img.At(30, 220).r, 0.9f);
    // The bar spans x 10..110 and is half filled, so red ends at 60 and x = 90 is still
    // background.
    EXPECT_LT(img.At(90, 220).r, 0.1f);
    EXPECT_GT(img.At(30, 120).g, 0.9f);
    EXPECT_LT(img.At(30, 120).r, 0.1f);
    EXPECT_GT(img.At(130, 130).r, 0.9f);
    EXPECT_GT(img.At(130, 130).g, 0.9f);
    int textPixels = 0;
    for (int y = 10; y < 60; ++y)
        for (int x = 0; x < 160; ++x) textPixels += img.At(x, y).r > 0.8f;
    EXPECT_GT(textPixels, 100);
    // The screen size outlives the test, so it is not left at the small size.
    Input::SetScreenSize(720, 1280);
}

TEST_F(SceneRendererTest, GreyedButtonsAndFigureViews) {
    GameObject* canvas = Make("canvas");
    Add<ui::Canvas>(canvas);
    GameObject* button = Widget("button", {10, 10}, {60, 60}, canvas);
    Add<ui::Image>(button)->ImageColor = Color::Red();
    auto* b = Add<ui::Button>(button);
    b->DisabledTint = {0.5f, 0.5f, 0.5f, 0.5f};
    auto* icon = Add<ui::Text>(Widget("icon", {0, 0}, {60, 60}, button));
    icon->Value = ">";
    icon->TextColor = Color::White();
    auto* figure = Add<ui::FigureView>(Widget("figure", {80, 10}, {60, 120}, canvas));
    figure->Body = Color::Green();
    figure->Yaw = 10;
    Frame();
    // Returns a copy of the UI list, so that the result does not depend on what a later draw does
    // to LastList().
    auto images = [&] {
        Draw();
        const DrawList& list = view->LastList();
        std::vector<UiElement> out(list.Ui.begin(), list.Ui.end());
        return out;
    };
    auto ui = images();
    ASSERT_EQ(ui.size(), 3u);
    EXPECT_EQ(std::get<UiImage>(ui[0]).Tint, Color::Red());
    // Refers into ui, so it must not be used after ui is assigned again below.
    const auto& f = std::get<UiFigure>(ui[2]);
    EXPECT_EQ(f.Figure.Tint, Color::Green());
    EXPECT_FLOAT_EQ(f.Yaw, 10);
    b->Interactable = false;
    ui = images();
    // The tint multiplies channel by channel, alpha included: red (1, 0, 0, 1) x 0.5 gives (0.5,
    // 0, 0, 0.5). The white icon below the button becomes 0.5 throughout.
    EXPECT_EQ(std::get<UiImage>(ui[0]).Tint, (Color{0.5f, 0, 0, 0.5f})) << "greyed";
    EXPECT_EQ(std::get<UiText>(ui[1]).Tint, (Color{0.5f, 0.5f, 0.5f, 0.5f})) << "and what it carries";
    EXPECT_EQ(std::get<UiFigure>(ui[2]).Figure.Tint, Color::Green()) << "a sibling keeps its colours";
}

// The figure takes its state from the Animator on the same object during Frame(), so each change
// needs a frame before it is checked.
TEST_F(SceneRendererTest, FigureFollowsItsAnimator) {
    GameObject* o = Make("character");
    auto* anim = Add<Animator>(o);
    auto* fig = Add<FigureRenderer>(o);
    Frame();
    anim->SetBool("Move", true);
    Frame();
    EXPECT_TRUE(fig->Move);
    anim->SetBool("Move", false);
    anim->SetTrigger("Win");
    Frame();
    EXPECT_TRUE(fig->Winning());
    EXPECT_TRUE(anim->IsTriggerSet("Win")) << "read, not consumed";
    anim->SetBool("Fight", true);
    Frame();
    EXPECT_TRUE(fig->Fight);
    // The Win trigger was never cleared, so this shows that fighting takes precedence over
    // winning.
    EXPECT_FALSE(fig->Winning());
    anim->Enabled = false;
    Frame();
    // A disabled Animator reads as dead, with no parameter set for it.
    EXPECT_TRUE(fig->Dead);
}

// A label with no canvas above it (a crowd counter over its crowd) floats in the
// world: at its object's position, its line height FontSize x units per pixel x
// world scale, and it moves and grows with its object. Under a canvas the same
// label stays screen UI.
TEST_F(SceneRendererTest, LabelOutsideACanvasFloatsInTheWorld) {
    GameObject* counter = Make("CrowdCounter");
    counter->transform()->SetPosition({2, 0, 0});
    counter->transform()->SetLocalScale({2, 2, 2});
    GameObject* visual = Make("Visual", counter);
    visual->transform()->SetLocalScale({1.5f, 1.5f, 1.5f});
    auto* label = Add<ui::Text>(visual);
    label->Value = "8";
    label->FontSize = 40;
    label->TextColor = Color::White();

    GameObject* canvas = Make("canvas");
    Add<ui::Canvas>(canvas);
    // The label sits two levels below the canvas, so the canvas has to be found through all
    // ancestors and not just the direct parent.
    GameObject* inside = Make("inside", Make("panel", canvas));
    Add<ui::Text>(inside)->Value = "level 3";
    Frame();

    Image img = Draw();
    const DrawList& list = view->LastList();
    ASSERT_EQ(list.Texts.size(), 1u);
    EXPECT_EQ(list.Texts[0].Text, "8");
    // The 3 is the world scale: 2 on the counter x 1.5 on its child.
    EXPECT_FLOAT_EQ(list.Texts[0].Height, 40 * view->WorldTextUnitsPerPixel * 3);
    EXPECT_NEAR(list.Texts[0].Position.x, 2, 1e-5f);
    EXPECT_EQ(list.Texts[0].VAlign, TextVAlign::Bottom) << "stands above its crowd";
    ASSERT_EQ(list.Ui.size(), 1u) << "only the canvas label is screen UI";
    EXPECT_EQ(std::get<UiText>(list.Ui[0]).Text, "level 3");

    // The label shows where its object is: about 42 pixels right of the centre
    // (2 units at 10 units' distance), not at the middle of the screen.
    auto brightIn = [&](const Image& im, int x0, int x1) {
        int n = 0;
        for (int y = 100; y < 140; ++y)
            for (int x = x0; x < x1; ++x) n += im.At(x, y).g > 0.8f;
        return n;
    };
    view->WorldTextUnitsPerPixel = 0.02f;  // a line of 2.4 units, some 50 pixels
    label->Value = "0";
    // Hides the canvas label so that its bright pixels cannot be counted with those of the world
    // label.
    inside->SetActive(false);
    img = Draw();
    // The object is expected at column 80 + 42 = 122, inside the band 110..135.
    int atObject = brightIn(img, 110, 135);
    EXPECT_GT(atObject, 20);
    EXPECT_EQ(brightIn(img, 60, 100), 0);

    // Moved and shrunk with its object.
    counter->transform()->SetPosition({-2, 0, 0});
    counter->transform()->SetLocalScale({1, 1, 1});
    Image moved = Draw();
    // With the counter's scale back to 1 only the child's 1.5 remains: 40 x 0.02 x 1.5 = 1.2
    // units, half the earlier line.
    EXPECT_FLOAT_EQ(view->LastList().Texts[0].Height, 40 * 0.02f * 1.5f);
    // At x = -2 the label is centred near column 80 - 42 = 38.
    int small = brightIn(moved, 25, 50);
    EXPECT_GT(small, 5);
    EXPECT_LT(small, atObject);
    EXPECT_EQ(brightIn(moved, 110, 135), 0);
}

namespace {

// A counter's label with a badge is drawn in screen space over the point its
// object projects to: a pill in the badge's colour with the number in white,
// under the HUD; two badges on one spot are drawn apart.
TEST_F(SceneRendererTest, BadgesAreDrawnAsPillsOverTheirPointAndApart) {
    // The layout below is computed for 160 x 240, so the screen size has to agree with the target.
    Input::SetScreenSize(160, 240);
    auto badgeAt = [&](Vec3 at, const char* number, Color fill, int priority) {
        GameObject* counter = Make("counter");
        counter->transform()->SetPosition(at);
        GameObject* visual = Make("Visual", counter);
        auto* text = Add<ui::Text>(visual);
        text->Value = number;
        text->FontSize = 150;  // some 28 pixels on this small screen
        // The badge sits on the counter, while the text it points to is on the child.
        auto* badge = Add<ui::Badge>(counter);
        badge->Label = text;
        badge->Fill = fill;
        badge->Priority = priority;
        return badge;
    };
    badgeAt({0, 0, 0}, "7", {0.9f, 0.1f, 0.1f, 1}, 0);
    GameObject* canvas = Make("canvas");
    Add<ui::Canvas>(canvas);
    Add<ui::Text>(Make("hud", canvas))->Value = "level 3";
    Frame();
    Image img = Draw();
    const DrawList& list = view->LastList();
    EXPECT_TRUE(list.Texts.empty()) << "not also drawn as world text";
    ASSERT_FALSE(list.Ui.empty());
    ASSERT_TRUE(std::holds_alternative<UiText>(list.Ui.back()));
    EXPECT_EQ(std::get<UiText>(list.Ui.back()).Text, "level 3") << "the HUD stays on top";
    bool pill = false;
    for (const UiElement& e : list.Ui)
        if (auto* i = std::get_if<UiImage>(&e)) pill |= i->CornerRadius > 0;
    EXPECT_TRUE(pill);
    // The pill stands just above the screen centre (row 120 from the top);
    // its sides are red, its middle carries white digits.
    auto placed = ui::LabelLayout::Compute(160, 240);
    ASSERT_EQ(placed.size(), 1u);
    const ui::ScreenRect r = placed[0].Rect;
    // Layout rectangles count y from the bottom and image rows from the top, hence 240 minus the
    // middle of the pill.
    int midRow = 240 - int(r.Y + r.Height / 2);
    EXPECT_LT(midRow, 120);
    // 4 pixels in from the left edge is meant to hit the fill beside the digits.
    Color side = img.At(int(r.X + 4), midRow);
    EXPECT_GT(side.r, 0.6f);
    EXPECT_LT(side.g, 0.3f);
    int white = 0;
    for (int x = int(r.X); x < int(r.X + r.Width); ++x)
        for (int y = 240 - int(r.Y + r.Height); y < 240 - int(r.Y); ++y) white += img.At(x, y).g > 0.85f;
    EXPECT_GT(white, 10) << "the number shows in white";
    EXPECT_LT(img.At(80, 200).r, 0.1f) << "nothing below the crowd";

    // A second crowd on the same spot: its pill goes above, both numbers read.
    badgeAt({0, 0, 0}, "28", {0.1f, 0.3f, 0.9f, 1}, 1);
    Frame();
    img = Draw();
    placed = ui::LabelLayout::Compute(160, 240);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_FALSE(ui::LabelLayout::Overlap(placed[0].Rect, placed[1].Rect));
    std::vector<PixelRect> numbers;
    for (const UiElement& e : view->LastList().Ui)
        if (auto* t = std::get_if<UiText>(&e); t && t->Text != "level 3") {
            // The HUD text is skipped by its content, leaving the numbers of the two badges.
            EXPECT_GT(t->OutlinePixels, 0) << "outlined";
            numbers.push_back(t->Rect.Resolve(160, 240));
        }
    ASSERT_EQ(numbers.size(), 2u);
    // Boxes that do not overlap could still stand side by side; this asks for a vertical gap of
    // nearly a full line between the numbers.
    EXPECT_GE(std::fabs(numbers[0].Y - numbers[1].Y), numbers[0].Height * 0.9f);
    Input::SetScreenSize(720, 1280);
}

}  // namespace
