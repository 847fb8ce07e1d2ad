#pragma once
// The player's crowd label in the colour of the skin the crowd wears, so the
// badge keeps the crowd's colour in every skin; the default skin keeps the
// badge's authored colour. Only the drawing changes.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "prefs/EventList.h"

class SkinBadge : public engine::Component {
    BURROW_COMPONENT(SkinBadge)

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void apply();
    engine::Color authored;
    bool listening = false;
    EventList<int>::Handle handle = 0;
};
