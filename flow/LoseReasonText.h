#pragma once
// The lose screen's line: when a rule of the level lost it (a gate, the dirt
// running out), it says which, in place of the general tip.

#include "engine/core/Component.h"
#include "engine/ui/Widgets.h"

class LoseReasonText : public engine::Component {
    BURROW_COMPONENT(LoseReasonText)

public:
    engine::Ref<engine::ui::Text> Label;  // the text on this object when not set

protected:
    void Start() override;
    void Update() override;
};
