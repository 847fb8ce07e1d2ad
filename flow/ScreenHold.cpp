/*
 * Keeps a list of the screens holding the game: the first entry saves the time scale and stops the
 * clock, and removing the last one restores it.
 */
#include "flow/ScreenHold.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/input/Input.h"

using namespace engine;

void ScreenHold::Hold(const void* owner, std::function<void()> dismiss) {
    // The scale is saved for the first holder alone; a later one would save the 0 already set, and
    // the clock would stay stopped after the last release.
    if (!owner || Holds(owner)) return;
    if (holders.empty()) {
        scaleBefore = Time::TimeScale();
        Time::SetTimeScale(0);
    }
    holders.push_back({owner, std::move(dismiss)});
    Input::ClaimPointer(owner);
}

void ScreenHold::Release(const void* owner) {
    auto it = std::find_if(holders.begin(), holders.end(), [owner](const Holder& h) { return h.Owner == owner; });
    if (it == holders.end()) return;
    holders.erase(it);
    Input::ReleasePointer(owner);
    if (holders.empty()) Time::SetTimeScale(scaleBefore);
}

bool ScreenHold::Holds(const void* owner) {
    return std::any_of(holders.begin(), holders.end(), [owner](const Holder& h) { return h.Owner == owner; });
}

void ScreenHold::KeepStill() {
    if (holders.empty() || Time::TimeScale() == 0) return;
    // With a hold in place, a nonzero scale was set by someone else, so it replaces the saved one.
    scaleBefore = Time::TimeScale();
    Time::SetTimeScale(0);
}

bool ScreenHold::DismissTop() {
    for (auto it = holders.rbegin(); it != holders.rend(); ++it)
        if (it->Dismiss) {
            // A copy: the dismiss releases its holder, which erases the entry.
            auto dismiss = it->Dismiss;
            dismiss();
            return true;
        }
    return false;
}
