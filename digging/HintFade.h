#pragma once
// Fades the tutorial hint out once the player has dug: the hint has done its
// work, and over the rest of the level it would only hide the board. The
// screens still show and hide the hint's object as they always do; this only
// lowers the opacity of its text and plate. A view: the game never reads it.

#include "engine/core/Component.h"

class HintFade : public engine::Component {
    BURROW_COMPONENT(HintFade)
public:
    float Delay = 0.6f;     ///< seconds after the first dug cell [Limit: >= 0]
    float FadeTime = 0.5f;  ///< seconds [Limit: > 0]

    /// Opacity now, 1 until the player has dug, then down to 0.
    float Opacity() const { return opacity; }

protected:
    void Start() override;
    void Update() override;

private:
    void apply();
    float opacity = 1, sinceDug = -1;
    float textAlpha = 1, imageAlpha = 1;  // as authored
};
