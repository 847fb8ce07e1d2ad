#pragma once
// A marker that rides the front of the progress bar's fill (the player's crowd
// on its way to the goal at the bar's end). Reads the fill; changes nothing.

#include "engine/core/Component.h"
#include "engine/ui/Widgets.h"

class ProgressRunner : public engine::Component {
    BURROW_COMPONENT(ProgressRunner)

public:
    engine::Ref<engine::ui::Image> Fill;

protected:
    void LateUpdate() override;
};
