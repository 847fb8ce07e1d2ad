// The page scroller: pages placed evenly, drags and flicks snapping to a page,
// the next and back buttons.
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "flow/ScroolHelper.h"
#include "tests/flow/FlowFixture.h"

using namespace engine;

namespace {

// Builds a scroller by hand from code and logs each page change, so a test can check where the bar
// ends, how many frames it took and when listeners were told. Most tests need Build first: until
// then the pointers below are null.
class ScrollerTest : public flowtest::FlowFixture {
protected:
    // A canvas with a full-screen scroll view of `pages` pages, its scrollbar
    // and the next and back buttons.
    void Build(int pages) {
        auto* canvas = Make("Canvas");
        canvas->AddComponent<ui::Canvas>();
        auto* view = Make("View", canvas);
        auto* viewRect = view->AddComponent<ui::RectTransform>();
        viewRect->AnchorMin = {0, 0};
        viewRect->AnchorMax = {1, 1};
        // With the anchors at both corners, a zero size means no margin: the view is exactly as
        // large as the canvas.
        viewRect->Size = {0, 0};
        view->AddComponent<ui::Image>();
        content = Make("Content", view);
        auto* contentRect = content->AddComponent<ui::RectTransform>();
        // Anchor and pivot both sit on the left edge, so page 0 shows at offset 0 and scrolling
        // right makes the content's X negative, down to -720 for page 1.
        contentRect->AnchorMin = contentRect->AnchorMax = {0, 0.5f};
        contentRect->Pivot = {0, 0.5f};
        contentRect->Size = {720.0f * pages, 1280};
        for (int i = 0; i < pages; ++i) Make("Page" + std::to_string(i), content);
        // Along the bottom edge: bar in the middle, back left, next right.
        auto bottom = [&](const char* name, float x, float width) {
            auto* o = Make(name, canvas);
            auto* r = o->AddComponent<ui::RectTransform>();
            r->AnchorMin = r->AnchorMax = {0, 0};
            r->Pivot = {0, 0};
            r->Offset = {x, 0};
            r->Size = {width, 60};
            return o;
        };
        // The bar and the buttons fill only the lowest 60 px, so a finger dragging at height 640
        // lands on the view and not on them.
        auto* barObject = bottom("Scrollbar", 160, 400);
        Bar = barObject->AddComponent<ui::Scrollbar>();
        auto* next = bottom("Next", 600, 120);
        Next = next->AddComponent<ui::Button>();
        auto* back = bottom("Back", 0, 120);
        Back = back->AddComponent<ui::Button>();

        // Awake is held back while the components are added, because their references are filled
        // in only afterwards; AwakeAll then wakes the view with everything in place.
        scene->HoldAwake(true);
        auto* scroll = view->AddComponent<ui::ScrollRect>();
        scroll->Content = content;
        scroll->HorizontalScrollbar = Bar;
        Helper = view->AddComponent<UI::ScroolHelper>();
        Helper->_Scroolbar = barObject;
        Helper->Content = content;
        Helper->nextButton = next;
        Helper->backButton = back;
        scene->HoldAwake(false);
        scene->AwakeAll(view);
        Next->OnClick.AddListener(Helper, &UI::ScroolHelper::ClickNext);
        Back->OnClick.AddListener(Helper, &UI::ScroolHelper::ClickBackword);
        // Stores the announced page next to curentPage as it stands inside the call. The two
        // differ when the listener is told before the change and agree when it is told after.
        Helper->PageChanged.Add([this](int page) { Changes.push_back({page, Helper->curentPage}); });
        Frames(3);  // past the preparation's 0.02 s
    }

    // Ends a drag at the current scrollbar value without a flick.
    void ReleaseAt(float value) {
        Bar->SetValue(value);
        // The pointer does not move between the two calls, so the release sees no movement and
        // takes the snapping path instead of the page turn.
        Helper->OnDrag({});
        Helper->OnEndDrag({});
    }

    struct Change {
        int page;
        int curentPageDuringCall;
        bool operator==(const Change&) const = default;
    };
    std::vector<Change> Changes;
    GameObject* content = nullptr;
    ui::Scrollbar* Bar = nullptr;
    ui::Button* Next = nullptr;
    ui::Button* Back = nullptr;
    UI::ScroolHelper* Helper = nullptr;
};

TEST_F(ScrollerTest, FivePagesArePlacedEvenly) {
    Build(5);
    EXPECT_EQ(Helper->pagesNum, 5);
    // Five pages have four gaps over the bar's range 0..1, so 1 / (5 - 1) = 0.25.
    EXPECT_FLOAT_EQ(Helper->PageDistance(), 0.25f);
    EXPECT_EQ(Helper->PagePositions(), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
}

TEST_F(ScrollerTest, SlowDragSnapsToTheNearestPageTellingBeforeTheChange) {
    Build(5);
    // 0.6 lies 0.1 from page 2 at 0.5 and 0.15 from page 3 at 0.75, so page 2 wins.
    ReleaseAt(0.6f);
    float last = Bar->Value;
    int frames = 0;
    // The limit of 500 frames makes a snap that never ends fail the checks below instead of
    // hanging the test.
    while (Helper->RunningRoutineCount() > 0 && frames < 500) {
        Frame();
        ++frames;
        EXPECT_LE(Bar->Value, last) << "moves a tenth of the way towards 0.5 each frame";
        last = Bar->Value;
    }
    EXPECT_FLOAT_EQ(Bar->Value, 0.5f);
    EXPECT_EQ(Helper->curentPage, 2);
    EXPECT_EQ(Changes, (std::vector<Change>{{2, 0}})) << "told once, while curentPage was still 0";
    EXPECT_TRUE(Next->Interactable && Back->Interactable) << "a snap leaves the buttons";
}

TEST_F(ScrollerTest, ReleaseHalfwayBetweenPagesWaitsWithoutMoving) {
    Build(5);
    // 0.625 is 0.125 from both 0.5 and 0.75, and floats hold all of these exactly, so it is a true
    // tie with no nearest page.
    ReleaseAt(0.625f);
    Frames(120);
    EXPECT_FLOAT_EQ(Bar->Value, 0.625f);
    EXPECT_EQ(Helper->RunningRoutineCount(), 1) << "still waiting for a page";
    EXPECT_TRUE(Changes.empty());
    // The target comes from curentPage, still 0, and not from the bar at 0.625, so the bar moves
    // back to page 1 at 0.25.
    Next->Click();  // a click stops it and moves on from page 0
    Frames(60);
    EXPECT_EQ(Helper->curentPage, 1);
}

TEST_F(ScrollerTest, FlickRightOnTheFirstPageOnlyUpdatesTheButtons) {
    Build(5);
    Input::SetPointer(true, {300, 600});
    // The frame between moving the pointer and calling the handler lets the input take in the new
    // position.
    Frame();
    Helper->OnBeginDrag({});
    Helper->OnDrag({});
    // A finger moving right asks for the previous page, and page 0 has none: the bar stays and
    // only the buttons are brought up to date.
    Input::SetPointer(false, {320, 600});  // released 20 px further right
    Frame();
    Helper->OnEndDrag({});
    EXPECT_FALSE(Back->Interactable);
    EXPECT_TRUE(Next->Interactable);
    Frames(30);
    EXPECT_EQ(Helper->curentPage, 0);
    EXPECT_FLOAT_EQ(Bar->Value, 0);
}

TEST_F(ScrollerTest, FlickLeftGoesToTheNextPage) {
    Build(5);
    Input::SetPointer(true, {300, 600});
    Frame();
    Helper->OnDrag({});
    Input::SetPointer(false, {300, 620});  // straight up counts as next
    Frame();
    Helper->OnEndDrag({});
    Frames(60);
    EXPECT_EQ(Helper->curentPage, 1);
    EXPECT_FLOAT_EQ(Bar->Value, 0.25f);
}

TEST_F(ScrollerTest, PageMoveCoversAFifthOfTheWayPerFrameAndTellsAfterTheChange) {
    Build(5);
    Next->Click();
    // One fifth of the distance from 0 to 0.25 is 0.05, and it is covered before any frame has
    // run.
    EXPECT_FLOAT_EQ(Bar->Value, 0.05f) << "the first step runs inside the click";
    int frames = 0;
    float expected = 0.05f;
    // The exact comparison can end the loop because the move finishes by setting the bar to the
    // page's own position once the rest is under 0.001.
    while (Bar->Value != 0.25f && frames < 100) {
        Frame();
        ++frames;
        expected += (0.25f - expected) * 0.2f;
        // On the arriving frame the bar jumps to 0.25 while expected stays just short of it, so
        // that frame is left out of the comparison.
        if (0.25f - expected >= 0.001f) {
            EXPECT_NEAR(Bar->Value, expected, 1e-5f);
        }
    }
    // After n frames the rest is 0.25 * 0.8^(n + 1), the extra step being the one inside the
    // click: about 0.0012 at n = 23 and 0.0009 at n = 24.
    EXPECT_EQ(frames, 24);  // 0.25 * 0.8^25 < 0.001 for the first time
    // Unlike a snap, which reports {2, 0} above, a page move updates curentPage first, so both
    // numbers are 1.
    EXPECT_EQ(Changes, (std::vector<Change>{{1, 1}}));
    EXPECT_EQ(Helper->RunningRoutineCount(), 1);
    Frame();
    EXPECT_EQ(Helper->RunningRoutineCount(), 0) << "ends one frame after arriving";
}

TEST_F(ScrollerTest, NextOnTheLastPageDisablesNextAndStays) {
    Build(5);
    for (int i = 0; i < 4; ++i) {
        Next->Click();
        // A move of one page takes about 25 frames, so 40 let each one finish before the next
        // click.
        Frames(40);
    }
    EXPECT_EQ(Helper->curentPage, 4);
    EXPECT_FALSE(Next->Interactable);
    EXPECT_FALSE(Next->Click()) << "disabled";
    // Calling the handler directly goes past the disabled button, so the scroller itself has to
    // stay on the last page.
    Helper->ClickNext();
    Frames(10);
    EXPECT_EQ(Helper->curentPage, 4);
    EXPECT_FLOAT_EQ(Bar->Value, 1);
    EXPECT_FALSE(Next->Interactable);
    EXPECT_TRUE(Back->Interactable);
    Back->Click();
    Frames(40);
    EXPECT_EQ(Helper->curentPage, 3);
    EXPECT_TRUE(Next->Interactable);
}

TEST_F(ScrollerTest, FingerDragThroughTheCanvasScrollsAndSnaps) {
    Build(5);
    float x = 600;
    Input::SetPointer(true, {x, 640});
    Frame();
    while (x > 200) {  // slow: 5 px a frame
        x -= 5;
        Input::SetPointer(true, {x, 640});
        Frame();
    }
    // The drag begins 10 px from the press; from there the content follows the finger.
    EXPECT_NEAR(Bar->Value, 390.0f / 2880.0f, 1e-4f);
    Input::SetPointer(false, {x, 640});
    Frames(120);
    EXPECT_EQ(Helper->curentPage, 1);
    EXPECT_FLOAT_EQ(Bar->Value, 0.25f);
    EXPECT_FLOAT_EQ(content->GetComponent<ui::RectTransform>()->Rect().X, -720.0f) << "page 1 fills the view";
}

TEST_F(ScrollerTest, FewPagesAndAnEarlyDragStayInRange) {
    // With one page there is no gap between pages to divide the bar by, so this covers the case
    // where 1 / (pages - 1) has no value.
    Build(1);
    EXPECT_EQ(Helper->pagesNum, 1);
    ReleaseAt(1.0f);
    Frames(200);
    EXPECT_FLOAT_EQ(Bar->Value, 0) << "a single page takes every value";
    Helper->ClickNext();
    Helper->ClickBackword();
    Frames(5);
    EXPECT_EQ(Helper->curentPage, 0);

    // Clearing the scene takes away what Build made, so the second half works with its own local
    // objects and no longer uses the fixture's pointers.
    scene->Clear();
    Changes.clear();
    auto* o = Make("Early");
    for (int i = 0; i < 3; ++i) Make("Page", o);
    auto* bar = Make("Bar")->AddComponent<ui::Scrollbar>();
    auto* next = Make("Next")->AddComponent<ui::Button>();
    scene->HoldAwake(true);
    auto* h = o->AddComponent<UI::ScroolHelper>();
    // The helper sits on the content itself, and this scroller has neither a scroll view nor a
    // back button.
    h->Content = o;
    h->_Scroolbar = bar->gameObject();
    h->nextButton = next->gameObject();
    scene->HoldAwake(false);
    scene->AwakeAll(o);
    Frame();
    h->ClickNext();  // inside the first 0.02 s: the pages are measured at once
    EXPECT_TRUE(next->Interactable) << "page 1 of 3 is not the last";
    Frames(60);
    EXPECT_EQ(h->pagesNum, 3);
    EXPECT_EQ(h->curentPage, 1);
    // Three pages lie 0.5 apart, so page 1 is the middle of the bar.
    EXPECT_FLOAT_EQ(bar->Value, 0.5f);
}

}  // namespace
