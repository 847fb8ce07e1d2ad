#pragma once
// Rebuilds the level's navigation surface in every frame, so characters can
// walk into channels dug a moment ago.

#include "engine/core/Component.h"
#include "engine/nav/NavSurface.h"

class TestUpdateRuntime : public engine::Component {
    BURROW_COMPONENT(TestUpdateRuntime)
public:
    engine::Ref<engine::NavSurface> surface;

protected:
    void Update() override;
};
