#pragma once
// The win screen's confetti: paper pieces burst in over the top edge, tumble
// and sway down across the screen and are gone after a few seconds. Pure
// drawing: the pieces are images under this object (which spans the screen),
// made when it starts; their motion comes from their index, never from the
// game's random numbers, so a run's draws and outcome are the same with or
// without it.

#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

class Confetti : public engine::Component {
    BURROW_COMPONENT(Confetti)

public:
    int Count = 70;           ///< pieces [Limit: 0..400]
    float Duration = 3.2f;    ///< seconds until the last piece has left [Limit: > 0]
    float PieceSize = 22;     ///< reference pixels [Limit: > 0]

    /// Where piece i of n is at t seconds after the screen shows, in reference
    /// pixels from the top centre (y down), its width's flip (-1..1) and opacity.
    struct Piece {
        engine::Vec2 At;
        float Flip = 1, Opacity = 0;
    };
    Piece PieceAt(int i, float t, engine::Vec2 screen) const;

protected:
    void Start() override;
    void Update() override;

private:
    void apply();
    float time = 0;
    std::vector<engine::Ref<engine::ui::Image>> pieces;
};
