#pragma once
// Starts the app-events service once per run and activates the app each time
// a scene with this component loads. The component's object survives scene
// loads.

#include "engine/core/Component.h"

class FacebookInit : public engine::Component {
    BURROW_COMPONENT(FacebookInit)

public:
    static inline engine::Ref<FacebookInit> Instance;

    // The service's completion and hide callbacks. They touch no state of the
    // component, so the service may call them after the component is gone.
    static void InitCallback();
    static void OnHideGame(bool isGameShown);

    // Single app events that the game itself does not send.
    void LogLevelStartedEvent(int level);
    void LogLevelFiledEvent(int level);
    void LogLevelCompletedEvent(int level);

protected:
    void Awake() override;
};
