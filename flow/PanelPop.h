#pragma once
// A screen's card slides up into place with a little overshoot when the
// screen first shows, so a win or a loss arrives rather than appears.

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

class PanelPop : public engine::Component {
    BURROW_COMPONENT(PanelPop)

public:
    float Drop = 220;        // reference pixels below its place at the start
    float Duration = 0.35f;  // seconds [Limit: > 0]

    /// Share of the drop left at a fraction of the slide (0..1): 1, then 0
    /// with an overshoot past the place on the way.
    static float Remaining(float t);

protected:
    void Start() override;
    void Update() override;

private:
    void apply();
    float time = 0;
    engine::Vec2 place;
};
