#pragma once
// Writes the player's coins into a text widget and keeps it up to date with
// every coin change.

#include "engine/core/Component.h"
#include "engine/ui/Widgets.h"
#include "prefs/EventList.h"

class CoinsLabel : public engine::Component {
    BURROW_COMPONENT(CoinsLabel)
public:
    // Authored, or the text widget of its own object.
    engine::Ref<engine::ui::Text> Label;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void show(int coins);
    EventList<int>::Handle handle = 0;
    bool listening = false;
};
