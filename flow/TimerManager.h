#pragma once
// Remembers when the level scene started, in real time, for the finish reports.

#include "engine/core/Component.h"

class TimerManager : public engine::Component {
    BURROW_COMPONENT(TimerManager)

public:
    // Real seconds since the application started at which the latest
    // TimerManager was created.
    static inline float StartTime = 0;

    // Real seconds since StartTime; runs on while the time scale is 0.
    static float GetTimeLength();

protected:
    void Awake() override;

private:
    // StartTime as read, in double precision; used while StartTime still
    // holds it (a float far from the start of the run loses milliseconds).
    static inline double startSeconds = 0;
};
