#pragma once
// Chooses the level to play: instantiates the template of the stored level
// (modulo the number of templates) when it is created.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class LevelManager : public engine::Component {
    BURROW_COMPONENT(LevelManager)

public:
    bool AutoInit = false;
    bool InitNeededLevel = false;
    int neededLevel = 0;
    std::vector<engine::Ref<engine::GameObject>> Levels;

    void Init();

protected:
    void Awake() override;
};
