#pragma once
// Names on the lose panel what ended the level: the fight, "Your 4 met their 5"
// (the counts as the fight began), over the authored advice; or the rule of the
// level that lost it ("Lost at a gate", "Out of dirt") in place of the advice. A
// level lost otherwise keeps the tip as authored. A view: it listens to the
// fights, reads the game's lose reason and writes only the tip's text.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Signal.h"

namespace engine::ui {
class Text;
}

class LoseReason : public engine::Component {
    BURROW_COMPONENT(LoseReason)
public:
    engine::Ref<engine::ui::Text> Tip;

    /// The tip for a lost fight of the player's mine characters against
    /// theirs, over the advice that was authored.
    static std::string FightText(int mine, int theirs, const std::string& advice);

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    int started = -1, finished = -1;  // connections to the fight signals
    int mine = 0, theirs = 0;
    bool lostFight = false;
    std::string advice;
};
