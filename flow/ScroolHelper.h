#pragma once
// A paged horizontal scroller over a scrollbar: the pages are the children of
// Content; a slow drag snaps to the nearest page, a flick or the next and back
// buttons move one page, and PageChanged hears the new page.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"
#include "prefs/EventList.h"

namespace UI {

class ScroolHelper : public engine::Component, public engine::ui::DragHandler {
    BURROW_COMPONENT(ScroolHelper)

public:
    // Told the new page index (newPages) when the page changes.
    using OnChangeDeleg = EventList<int>;

    engine::Ref<engine::GameObject> _Scroolbar;

private:
    float scrol_pos = 0;     // scrollbar value at the start and at the end of the last drag
    std::vector<float> pos;  // scrollbar value of each page
public:
    int curentPage = 0;

private:
    float distance = 0;  // scrollbar distance between neighbouring pages
public:
    float SpeedMoveNext = 0.2f;
    engine::RoutineId refCorunthine;  // not used
    OnChangeDeleg PageChanged;
    bool WasClikedButton = false;  // not used

private:
    [[maybe_unused]] int GoPage = 0;  // not used
public:
    engine::Ref<engine::GameObject> Content;
    engine::Vec2 StartPosition;
    engine::Vec2 CurentPosMouse;
    engine::Ref<engine::GameObject> nextButton;
    engine::Ref<engine::GameObject> backButton;
    int pagesNum = 0;

    void ClickNext();
    void ClickBackword();
    void ControllSwipe();
    void UpdatePageButtons(int goPages);

    // The drag notifications of the scroller's area.
    void OnBeginDrag(engine::Vec2 pointer) override;
    void OnDrag(engine::Vec2 pointer) override;
    void OnEndDrag(engine::Vec2 pointer) override;

    // For tests and the editor: the page positions once prepared.
    const std::vector<float>& PagePositions() const { return pos; }
    float PageDistance() const { return distance; }

protected:
    void Start() override;

private:
    engine::Routine prepare();
    engine::Routine GoAnotherPages();
    engine::Routine GoAnotherPage(int newPage);
    void preparePages();
    void ensurePrepared();
    engine::ui::Scrollbar* bar() const;
    float barValue() const;
    void setBarValue(float v);
    bool prepared = false;
};

}  // namespace UI
