#include "app/FramePacer.h"

#include <algorithm>

namespace burrow {

FramePacer::FramePacer(double refreshHz) : interval(1.0 / (refreshHz >= 1 ? refreshHz : 60.0)) {}

void FramePacer::Reset() {
    count = next = 0;
    held = false;
    due = -1;
}

double FramePacer::Wait(double frameBegan, double presented) {
    recent[next] = std::max(0.0, presented - frameBegan);
    next = (next + 1) % recent.size();
    count = std::min(count + 1, recent.size());
    // Until a window of frames is seen the loop is paced: a fast loop is kept
    // in check from the first frame, and a held one loses nothing (its frames
    // end at the refresh, when the next one is due anyway).
    if (count == recent.size()) {
        std::array<double, 16> sorted = recent;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        held = sorted[sorted.size() / 2] >= 0.75 * interval;
    }
    if (due < 0) due = frameBegan;
    if (held) {
        due = presented;
        return 0;
    }
    // Frames are due one interval apart, so the waits' oversleeping does not
    // slow the rate; a late frame starts the schedule afresh rather than
    // rushing the next ones to catch up.
    due += interval;
    if (due <= presented) {
        due = presented;
        return 0;
    }
    return due - presented;
}

}  // namespace burrow
