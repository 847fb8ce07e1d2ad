#pragma once
// Chooses the level to play: instantiates the template of the stored level
// when it is created. A stored level inside the list plays its template; one
// at or past the list's end is built by the installed endless source (without
// one, the list starts again from its first template).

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
    /// The stored level is now `level` (a level was won): a level past the
    /// list is started by the endless source while the win panel shows.
    void PrepareLevel(int level);
    /// True when the stored level `level` is built by the endless source.
    bool IsEndless(int level) const;

protected:
    void Awake() override;
};
