#pragma once
// Reloads the first scene, which plays the stored level.

#include "engine/core/Component.h"

class RestartButton : public engine::Component {
    BURROW_COMPONENT(RestartButton)

public:
    // The first scene of the game, loaded by a restart.
    static constexpr const char* FirstScene = "main";

    void Click();

protected:
    void Start() override;
};
