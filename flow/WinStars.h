#pragma once
// The win screen's stars: the earned ones land one after another on their
// empty slots, then a line says what the next missing star asks for.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Signal.h"
#include "engine/ui/Widgets.h"

class WinStars : public engine::Component {
    BURROW_COMPONENT(WinStars)

public:
    std::vector<engine::Ref<engine::ui::Image>> Stars;  // the three slots, left to right
    engine::Ref<engine::ui::Text> Reason;
    float Delay = 0.5f;      // game seconds before the first star lands
    float Interval = 0.35f;  // between two stars
    float LandTime = 0.25f;  // a star's fall onto its slot [Limit: > 0]
    std::string EarnedSprite = "ui/star";
    std::string MissingSprite = "ui/star_empty";

    /// How large a landing star is, as a share of its slot, at a fraction of its fall (0..1).
    static float LandScale(float t);
    /// The line under the stars: what the first missing one asks for; empty with all three.
    static std::string ReasonLine(int stars, const std::string& missed);
    /// For views (a sound): a star has landed.
    static inline engine::Signal<> Landed;

protected:
    void Start() override;
    void Update() override;

private:
    void show();
    int stars = 1;
    int landed = 0;
    float time = 0;
    std::string missed;
    std::vector<engine::Vec2> sizes;  // each slot's authored size
};
