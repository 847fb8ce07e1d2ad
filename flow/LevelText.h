#pragma once
// Writes "level " and the level number the player sees (stored index + 1).

#include "engine/core/Component.h"
#include "engine/ui/Widgets.h"

class LevelText : public engine::Component {
    BURROW_COMPONENT(LevelText)

public:
    engine::Ref<engine::ui::Text> Leveltxt;  // the text on this object when not set

protected:
    void Start() override;
};
