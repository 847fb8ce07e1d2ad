#pragma once
// An empty holder; its start step does nothing.

#include "engine/core/Component.h"

class StartPaint : public engine::Component {
    BURROW_COMPONENT(StartPaint)
protected:
    void Start() override {}
};
