// UI layout, pointer dispatch to buttons and drag areas, scrollbars, scroll
// views and gradients, headless.
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Gradient.h"
#include "engine/ui/Widgets.h"
#include "tests/support/SceneFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Builds a small widget tree under one canvas and feeds it pointer input a frame at a time.
// Rectangles and pointer positions share screen pixels with Y growing upward.
class UiTest : public testsupport::SceneFixture {
protected:
    // Tests here change the static screen size, so it is put back for whatever runs next in the
    // same process.
    ~UiTest() override { Input::SetScreenSize(720, 1280); }

    // Creates the canvas on first use and then reuses it. After scene->Clear() the pointer must be
    // reset to null, or the next widget would be parented to a destroyed object.
    GameObject* canvas() {
        if (!root) {
            root = Make("Canvas");
            root->AddComponent<Canvas>();
        }
        return root;
    }
    // A widget anchored at one point of its parent.
    GameObject* widget(const char* name, Vec2 anchor, Vec2 pivot, Vec2 offset, Vec2 size,
                       GameObject* parent = nullptr) {
        auto* o = Make(name, parent ? parent : canvas());
        auto* r = o->AddComponent<RectTransform>();
        // With both anchors on one point there is nothing to stretch, so Size is the widget's full
        // size in unscaled units.
        r->AnchorMin = r->AnchorMax = anchor;
        r->Pivot = pivot;
        r->Offset = offset;
        r->Size = size;
        return o;
    }
    // Sets the pointer first and runs a frame after, because the widgets react during the frame.
    // Calling it again with a new position continues the same press.
    void press(Vec2 p) {
        Input::SetPointer(true, p);
        Frame();
    }
    void release(Vec2 p) {
        Input::SetPointer(false, p);
        Frame();
    }

    GameObject* root = nullptr;
};

TEST_F(UiTest, RectanglesStayAnchoredToTheScreenEdges) {
    struct Screen {
        int w, h;
        float scale;
    };
    // A 100 x 50 button 20 px from the top-right corner, a bar stretched
    // along the bottom with 10 px margins, and a centred panel.
    for (Screen s : {Screen{720, 1280, 1}, Screen{1080, 1920, 1.5f}, Screen{1280, 720, 0.5625f}}) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        scene->Clear();
        // The old canvas went with the scene, so canvas() must build a new one.
        root = nullptr;
        Input::SetScreenSize(s.w, s.h);
        auto* corner = widget("Corner", {1, 1}, {1, 1}, {-20, -20}, {100, 50});
        auto* bar = Make("Bar", canvas());
        auto* br = bar->AddComponent<RectTransform>();
        br->AnchorMin = {0, 0};
        br->AnchorMax = {1, 0};
        br->Pivot = {0.5f, 0};
        br->Offset = {0, 10};
        // Size adds to the stretched span: at 720 wide, -20 leaves 700, and the centred pivot
        // splits the loss into 10 px on each side.
        br->Size = {-20, 40};
        auto* panel = widget("Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 300});
        auto* inner = widget("Inner", {0, 0}, {0, 0}, {10, 10}, {50, 50}, panel);
        auto* plain = Make("Plain", inner);  // no rectangle of its own: fills its parent
        float k = s.scale, W = float(s.w), H = float(s.h);
        // At 1080 x 1920 the scale of 1.5 puts the corner button at X 1080 - 180 = 900 and Y 1920
        // - 105 = 1815, with a size of 150 x 75. Offsets scale as well as sizes.
        EXPECT_EQ(RectTransform::RectOf(corner), (ScreenRect{W - (20 + 100) * k, H - (20 + 50) * k, 100 * k, 50 * k}));
        EXPECT_EQ(RectTransform::RectOf(bar), (ScreenRect{10 * k, 10 * k, W - 20 * k, 40 * k}));
        ScreenRect p = RectTransform::RectOf(panel);
        EXPECT_FLOAT_EQ(p.X + p.Width / 2, W / 2);
        EXPECT_FLOAT_EQ(p.Y + p.Height / 2, H / 2);
        EXPECT_FLOAT_EQ(p.Width, 400 * k);
        // Inner's offset counts from the panel's lower left corner, so nested rectangles add up
        // while the scale is applied once.
        EXPECT_EQ(RectTransform::RectOf(plain), (ScreenRect{p.X + 10 * k, p.Y + 10 * k, 50 * k, 50 * k}));
        EXPECT_FLOAT_EQ(RectTransform::ScaleOf(inner), k);
        EXPECT_LE(p.Width, W) << "the reference layout fits on the screen";
    }
}

// One button serves all the cases. Each is a full press and release, so the pointer is up again
// before the next one begins.
TEST_F(UiTest, ButtonsClickOnReleaseOverThemWhenInteractable) {
    auto* o = widget("Button", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
    auto* b = o->AddComponent<Button>();
    int clicks = 0;
    b->OnClick.AddListener([&] { ++clicks; });
    struct Case {
        const char* name;
        Vec2 down, up;
        bool interactable;
        int clicks;
    };
    // The button covers x 260 to 460 and y 590 to 690. The lower edges belong to it and the right
    // edge does not, so two buttons side by side would not both take a press on their shared edge.
    const Case cases[] = {
        {"tap inside", {360, 640}, {362, 641}, true, 1},
        {"released outside", {360, 640}, {360, 800}, true, 0},  // also a drag: no click
        {"pressed outside", {100, 100}, {360, 640}, true, 0},
        {"not interactable", {360, 640}, {360, 640}, false, 0},
        {"left edge counts", {260, 590}, {260, 590}, true, 1},
        {"right edge does not", {460, 640}, {460, 640}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        b->Interactable = c.interactable;
        press(c.down);
        EXPECT_EQ(clicks, 0) << "nothing on the press";
        release(c.up);
        EXPECT_EQ(clicks, c.clicks);
    }
    // Interactable is turned back on, so the refusal can come only from the object being inactive.
    o->SetActive(false);
    b->Interactable = true;
    EXPECT_FALSE(b->Click()) << "a hidden button does not click";
}

// Both widgets are siblings at the same centre, and the one created later is on top. The presses
// go first to the shared area, then to a spot that just the larger one covers.
TEST_F(UiTest, TopmostWidgetTakesThePress) {
    auto* below = widget("Below", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
    auto* above = widget("Above", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    int lower = 0, upper = 0;
    below->AddComponent<Button>()->OnClick.AddListener([&] { ++lower; });
    above->AddComponent<Button>()->OnClick.AddListener([&] { ++upper; });
    auto* icon = widget("Icon", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {20, 20}, above);
    icon->AddComponent<Image>();  // an image on the button passes the press to it
    press({360, 640});
    release({360, 640});
    // x 510 lies outside the upper button, which spans 310 to 410, but inside the lower one, which
    // spans 160 to 560.
    press({360 + 150, 640});
    release({360 + 150, 640});
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(lower, 1);
    above->SetActive(false);
    press({360, 640});
    release({360, 640});
    EXPECT_EQ(lower, 2) << "hidden widgets are not hit";
}

// Writes each drag notification as a word and the whole-pixel x, so a complete sequence can be
// compared as one list.
class Recorder : public Component, public DragHandler {
    BURROW_COMPONENT(Recorder)
public:
    std::vector<std::string> Events;
    void OnBeginDrag(Vec2 p) override { Events.push_back("begin " + std::to_string(int(p.x))); }
    void OnDrag(Vec2 p) override { Events.push_back("move " + std::to_string(int(p.x))); }
    void OnEndDrag(Vec2 p) override { Events.push_back("end " + std::to_string(int(p.x))); }
};

TEST_F(UiTest, DragNotificationsForAnArea) {
    auto* area = widget("Area", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
    auto* rec = area->AddComponent<Recorder>();
    // The button lies over the area and takes the press, yet the drag has to reach the handler on
    // its parent.
    auto* child = widget("Button", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, area);
    int clicks = 0;
    child->AddComponent<Button>()->OnClick.AddListener([&] { ++clicks; });

    press({360, 640});  // on the button inside the area
    Input::SetPointer(true, {355, 640});
    Frame();
    EXPECT_TRUE(rec->Events.empty()) << "5 px is below the threshold";
    // The jump from 355 to 345 makes 15 px from the press, which is past the threshold. The
    // repeated 345 and the later 300 carry the drag on.
    for (float x : {345.f, 345.f, 300.f}) {
        Input::SetPointer(true, {x, 640});
        Frame();
    }
    release({290, 640});
    // Comparing the whole list checks order and number too: one begin, one end, and no
    // notification for the 5 px step.
    EXPECT_EQ(rec->Events, (std::vector<std::string>{"begin 345", "move 345", "move 300", "end 290"}));
    EXPECT_EQ(clicks, 0) << "a drag is not a click";

    rec->Events.clear();
    // The area spans x 160 to 560 and y 440 to 840. The drag enters it later, but the place of the
    // press decides who receives it.
    press({100, 100});  // outside the area
    Input::SetPointer(true, {300, 600});
    Frame();
    release({300, 600});
    EXPECT_TRUE(rec->Events.empty());
}

TEST_F(UiTest, ScrollbarValueStaysInRangeAndFollowsADrag) {
    auto* o = widget("Bar", {0, 0}, {0, 0}, {100, 0}, {400, 40});
    auto* bar = o->AddComponent<Scrollbar>();
    // Each pair is the value set and the value expected: below 0 becomes 0, above 1 becomes 1, and
    // values in between pass unchanged.
    for (auto [in, out] : {std::pair{-0.5f, 0.f}, {0.3f, 0.3f}, {1.7f, 1.f}}) {
        bar->SetValue(in);
        EXPECT_FLOAT_EQ(bar->Value, out);
    }
    press({150, 20});
    Input::SetPointer(true, {200, 20});
    Frame();
    // The bar starts at x 100 and is 400 px long, so x 200 gives (200 - 100) / 400 = 0.25. The
    // later x 900 would give 2 and is held at 1.
    EXPECT_FLOAT_EQ(bar->Value, 0.25f);
    Input::SetPointer(true, {900, 20});
    Frame();
    release({900, 20});
    EXPECT_FLOAT_EQ(bar->Value, 1);
}

TEST_F(UiTest, ScrollViewPlacesItsContentByTheScrollbar) {
    auto* view = widget("View", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 300});
    view->AddComponent<Image>();
    auto* content = widget("Content", {0, 0.5f}, {0, 0.5f}, {0, 0}, {1600, 300}, view);
    auto* bar = widget("Bar", {0, 0}, {0, 0}, {0, 0}, {400, 40})->AddComponent<Scrollbar>();
    // Awaking is held back so that the scroll view finds its content and scrollbar already set
    // when it wakes.
    scene->HoldAwake(true);
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->Content = content;
    scroll->HorizontalScrollbar = bar;
    scene->HoldAwake(false);
    scene->AwakeAll(view);
    Frame();
    float left = RectTransform::RectOf(view).X;
    EXPECT_FLOAT_EQ(RectTransform::RectOf(content).X, left);
    bar->SetValue(1);
    Frame();
    // The content is 1600 wide and the view 400, so 1200 px can scroll. Value 1 shifts the content
    // left by all of them, and 0.5 by 600.
    EXPECT_FLOAT_EQ(RectTransform::RectOf(content).X, left - 1200);
    bar->SetValue(0.5f);
    Frame();
    EXPECT_FLOAT_EQ(RectTransform::RectOf(content).X, left - 600);

    press({360, 640});  // drag the content 120 px to the left
    for (float x = 360; x >= 240; x -= 20) {
        Input::SetPointer(true, {x, 640});
        Frame();
    }
    release({240, 640});
    // The first step past the threshold is x 340, and the content follows from there to 240. Those
    // 100 px of the 1200 raise the value from 0.5 to about 0.583; the first 20 px do not count.
    EXPECT_NEAR(bar->Value, 0.5f + 100.0f / 1200.0f, 1e-5f) << "from where the drag began, 10 px in";
}

TEST(UiGradient, EvaluatesBetweenKeysInTimeOrder) {
    // The colour keys are deliberately out of order: red at 0, green at 0.5, black at 1. Alpha has
    // its own keys, so the two tracks blend independently.
    Gradient g({{Color(0, 0, 0), 1}, {Color(1, 0, 0), 0}, {Color(0, 1, 0), 0.5f}}, {{0, 0}, {1, 1}});
    struct Case {
        float t;
        Color want;
    };
    // At 0.25 the colour is halfway from red to green, {0.5, 0.5, 0}, while alpha is a quarter of
    // its way. Times -1 and 2 take the first and last keys.
    const Case cases[] = {
        {-1, {1, 0, 0, 0}},           {0, {1, 0, 0, 0}}, {0.25f, {0.5f, 0.5f, 0, 0.25f}}, {0.5f, {0, 1, 0, 0.5f}},
        {0.75f, {0, 0.5f, 0, 0.75f}}, {2, {0, 0, 0, 1}}};
    for (auto c : cases) {
        Color got = g.Evaluate(c.t);
        EXPECT_NEAR(got.r, c.want.r, 1e-6f) << c.t;
        EXPECT_NEAR(got.g, c.want.g, 1e-6f) << c.t;
        EXPECT_NEAR(got.b, c.want.b, 1e-6f) << c.t;
        EXPECT_NEAR(got.a, c.want.a, 1e-6f) << c.t;
    }
    EXPECT_EQ(g.ColorKeys()[0].Time, 1) << "keys keep the order they were given";
    // A gradient without keys must still give a usable colour instead of reading an empty list.
    EXPECT_EQ(Gradient().Evaluate(0.3f), Color::White());
}

}  // namespace

BURROW_REGISTER(Recorder) {}
