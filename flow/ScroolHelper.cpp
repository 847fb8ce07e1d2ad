#include "flow/ScroolHelper.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/input/Input.h"

using namespace engine;

BURROW_REGISTER_AS(UI::ScroolHelper, "UI::ScroolHelper") {
    using UI::ScroolHelper;
    type.Field("_Scroolbar", &ScroolHelper::_Scroolbar);
    type.Field("curentPage", &ScroolHelper::curentPage, {0, 100000});
    type.Field("SpeedMoveNext", &ScroolHelper::SpeedMoveNext, {-100, 100});
    type.Field("WasClikedButton", &ScroolHelper::WasClikedButton);
    type.Field("Content", &ScroolHelper::Content);
    type.Field("StartPosition", &ScroolHelper::StartPosition);
    type.Field("CurentPosMouse", &ScroolHelper::CurentPosMouse);
    type.Field("nextButton", &ScroolHelper::nextButton);
    type.Field("backButton", &ScroolHelper::backButton);
    type.Command("ClickNext", &ScroolHelper::ClickNext);
    type.Command("ClickBackword", &ScroolHelper::ClickBackword);
    type.Command("ControllSwipe", &ScroolHelper::ControllSwipe);
}

namespace UI {

ui::Scrollbar* ScroolHelper::bar() const { return _Scroolbar ? _Scroolbar->GetComponent<ui::Scrollbar>() : nullptr; }

float ScroolHelper::barValue() const {
    ui::Scrollbar* b = bar();
    return b ? b->Value : 0;
}

void ScroolHelper::setBarValue(float v) {
    if (ui::Scrollbar* b = bar()) b->SetValue(v);
}

void ScroolHelper::Start() {
    if (!bar()) Log::Error("UI::ScroolHelper: _Scroolbar carries no Scrollbar on " + gameObject()->Name);
    StartRoutine(prepare());
}

// Waits a moment so that the pages are in place under Content.
Routine ScroolHelper::prepare() {
    co_await WaitSeconds{0.02f};
    preparePages();
}

void ScroolHelper::preparePages() {
    int n = Content ? int(Content->Children().size()) : 0;
    pos.assign(size_t(n), 0.0f);
    if (n >= 2)
        distance = 1.0f / float(n - 1);
    else
        // One page: every scrollbar value (0..1) snaps to it; none: nothing snaps.
        distance = n == 1 ? 4.0f : 0.0f;
    for (int i = 1; i < n; ++i) pos[size_t(i)] = distance * float(i);
    pagesNum = n;
    prepared = true;
}

// A drag or a click in the first 0.02 s stops the preparation with every other
// routine; the pages are then measured at once rather than never.
void ScroolHelper::ensurePrepared() {
    if (!prepared) preparePages();
}

void ScroolHelper::OnBeginDrag(Vec2) {
    scrol_pos = barValue();
    StartPosition = Input::PointerPosition();
    StopAllRoutines();
    ensurePrepared();
}

void ScroolHelper::OnDrag(Vec2) { CurentPosMouse = Input::PointerPosition(); }

void ScroolHelper::OnEndDrag(Vec2) {
    scrol_pos = barValue();
    StopAllRoutines();
    ensurePrepared();
    ControllSwipe();
}

void ScroolHelper::ControllSwipe() {
    Vec2 now = Input::PointerPosition();
    if ((now - CurentPosMouse).Length() > 10.0f) {
        if (now.x - CurentPosMouse.x > 0)
            ClickBackword();
        else
            ClickNext();
    } else {
        ensurePrepared();
        StartRoutine(GoAnotherPages());
    }
}

// Snaps to the page under the value the drag ended at; that value does not
// move while the routine runs, so neither does the target. The page is told
// before curentPage changes.
Routine ScroolHelper::GoAnotherPages() {
    while (true) {
        for (int i = 0; i < int(pos.size()); ++i) {
            float p = pos[size_t(i)];
            if (scrol_pos < p + distance / 2 && scrol_pos > p - distance / 2) {
                float v = barValue();
                setBarValue(v + (p - v) * 0.1f);
                if (i != curentPage) {
                    PageChanged.Invoke(i);
                    curentPage = i;
                }
                if (std::fabs(barValue() - p) < 0.0005f) {
                    setBarValue(p);
                    co_return;
                }
            }
        }
        co_await EndOfFrame{};
    }
}

// The pages are measured first: a click before the preparation (or while the
// game's clock stands still and its wait never ends) must not grey the buttons
// against a page count of zero.
void ScroolHelper::ClickNext() {
    ensurePrepared();
    UpdatePageButtons(curentPage + 1);
    StopAllRoutines();
    if (curentPage + 1 < pagesNum) StartRoutine(GoAnotherPage(curentPage + 1));
}

void ScroolHelper::ClickBackword() {
    ensurePrepared();
    UpdatePageButtons(curentPage - 1);
    StopAllRoutines();
    if (curentPage - 1 >= 0 && curentPage - 1 < pagesNum) StartRoutine(GoAnotherPage(curentPage - 1));
}

// Moves a share of the remaining way each frame; the page is told after
// curentPage changes.
Routine ScroolHelper::GoAnotherPage(int newPage) {
    float target = pos[size_t(newPage)];
    float speed = std::clamp(SpeedMoveNext, 0.0f, 1.0f);
    while (true) {
        float v = barValue();
        setBarValue(v + (target - v) * speed);
        if (std::fabs(barValue() - target) < 0.001f) {
            setBarValue(target);
            if (curentPage != newPage) {
                curentPage = newPage;
                PageChanged.Invoke(newPage);
            }
            co_await EndOfFrame{};
            co_return;
        }
        co_await EndOfFrame{};
    }
}

void ScroolHelper::UpdatePageButtons(int goPages) {
    if (nextButton)
        if (auto* b = nextButton->GetComponent<ui::Button>()) b->Interactable = goPages < pagesNum - 1;
    if (backButton)
        if (auto* b = backButton->GetComponent<ui::Button>()) b->Interactable = goPages > 0;
}

}  // namespace UI
