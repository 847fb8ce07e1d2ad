#pragma once
// Publishes a fill image as the level's progress bar.

#include "engine/core/Component.h"
#include "engine/ui/Widgets.h"

class FillBar : public engine::Component {
    BURROW_COMPONENT(FillBar)

public:
    engine::Ref<engine::ui::Image> img;
    static inline engine::Ref<FillBar> Instance;  // set when it starts

    void SetAmount(float amount);

protected:
    void Start() override;
};
