#pragma once
// Paces the window's frame loop to the display. Where vsync works, each
// present waits for the display's refresh and nothing is added. Where it does
// not (a virtual display, a driver that ignores the swap interval) the loop
// waits out the rest of each refresh interval itself, so the game does not
// spin the processor on frames the display never shows.
#include <array>
#include <cstddef>

namespace burrow {

class FramePacer {
public:
    /// refreshHz: the display's rate; below 1 (unknown) counts as 60.
    explicit FramePacer(double refreshHz);

    /// Told when a frame began and when its present returned (monotonic
    /// seconds); answers how long to wait before the next frame begins.
    double Wait(double frameBegan, double presented);
    /// Whether the recent frames already took a refresh interval each (vsync
    /// holds the presents, or the frames are that slow): then nothing is waited.
    bool Held() const { return held; }
    double Interval() const { return interval; }
    /// Forgets the recent frames (the window is back, perhaps on another display).
    void Reset();

private:
    double interval;
    std::array<double, 16> recent{};  // frame times, begin to present, oldest overwritten
    size_t count = 0, next = 0;
    bool held = false;
    double due = -1;  // when the frame being made was due to begin, while pacing
};

}  // namespace burrow
