#pragma once
// Switches the sound setting and shows its state with one of two pictures,
// as the vibration toggle does for vibration.

#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Widgets.h"

class SoundButton : public engine::Component {
    BURROW_COMPONENT(SoundButton)

public:
    engine::Ref<engine::ui::Image> img;
    std::string OnSprite;
    std::string OffSprite;

    void Click();
    void Refresh();

protected:
    void Start() override;
};
