#pragma once
// The HUD's dirt meter: how much of the level's dig budget is left, as a bar
// and a number. Shown only on levels with a budget.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"

class DigBudgetMeter : public engine::Component {
    BURROW_COMPONENT(DigBudgetMeter)

public:
    engine::Ref<engine::GameObject> Root;  // shown or hidden with the budget
    engine::Ref<engine::ui::Image> Fill;
    engine::Ref<engine::ui::Text> Label;

protected:
    void Update() override;

private:
    int shown = -2;
};
