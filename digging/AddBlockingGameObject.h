#pragma once
// Obstacle marker: shortly after the level starts it blocks the board cell
// under its object's origin.

#include "engine/core/Component.h"

class AddBlockingGameObject : public engine::Component {
    BURROW_COMPONENT(AddBlockingGameObject)
public:
    static inline bool AddOnStart = true;

    // Also an editor command.
    void Start() override;
    void SetBlocked();
};
