#pragma once
// Rebuilds the level's navigation surface in every frame, so characters can
// walk into channels dug a moment ago.

#include "board/NavigationRebuilder.h"
#include "engine/core/Component.h"

class TestUpdateRuntime : public engine::Component {
    BURROW_COMPONENT(TestUpdateRuntime)
public:
    engine::Ref<NavigationRebuilder> surface;

protected:
    void Update() override;
};
