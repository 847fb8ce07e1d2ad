#pragma once
// What the board needs from the level's navigation surface: a complete rebuild
// from the current geometry, at once. The engine's navigation surface is
// adapted to it by a subclass; the base does nothing, so a level without
// navigation still runs.

#include "engine/core/Component.h"

class NavigationRebuilder : public engine::Component {
    BURROW_COMPONENT(NavigationRebuilder)
public:
    virtual void BuildNavMesh() {}
};
