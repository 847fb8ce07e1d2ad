#pragma once
// Switches the music setting and shows its state with one of two pictures,
// as the sound toggle does for all sound. The music fades at the switch; the
// effects play on.

#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Widgets.h"

class MusicButton : public engine::Component {
    BURROW_COMPONENT(MusicButton)

public:
    engine::Ref<engine::ui::Image> img;
    std::string OnSprite;
    std::string OffSprite;

    void Click();
    void Refresh();

protected:
    void Start() override;
};
