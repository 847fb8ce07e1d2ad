#pragma once
// Fills the progress bar with how far this object has closed in on a
// reference object since the first physics step.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class FinishPlace : public engine::Component {
    BURROW_COMPONENT(FinishPlace)

public:
    engine::Ref<engine::GameObject> RefTransform;

private:
    bool wasInit = false;

public:
    float StartDistance = 0;  // measured at the first physics step

private:
    bool wasFilled = false;

protected:
    void FixedUpdate() override;
};
