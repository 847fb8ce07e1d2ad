#pragma once
// Switches the vibration setting and shows its state with one of two pictures.

#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Widgets.h"

class VibrationButton : public engine::Component {
    BURROW_COMPONENT(VibrationButton)

public:
    engine::Ref<engine::ui::Image> img;
    std::string OnSprite;
    std::string OffSprtie;

    void Click();
    void Refresh();

protected:
    void Start() override;
};
