#pragma once
// The music and the sound bed of a scene: the start screen's loop until the
// first tap, the world's play loop with wind and birds under it, then the
// win jingle or the lose sting that the loop fades into. While a crowd walks
// its feet patter (more feet, a thicker patter); the win screen's count-up
// ticks coin by coin. Like FeedbackView it only listens and sounds: a run is
// the same with it or without it (its randomness is ViewRandom's).
//
// The app adds one beside the FeedbackView of every loaded scene.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Signal.h"

namespace burrow {

class SoundscapeView : public engine::Component {
    BURROW_COMPONENT(SoundscapeView)
public:
    static inline engine::Ref<SoundscapeView> Instance;

    SoundscapeView() = default;
    // A copy listens afresh when it wakes; connections are not shared.
    SoundscapeView(const SoundscapeView& o) : Component(o) {}

    /// The piece asked for now: "start", "world1", "world2", "win", "lose".
    const std::string& Music() const { return music; }
    /// Characters walking at the last count.
    int Walking() const { return walking; }
    /// The play loop for a zero-based level index: one per world of ten levels,
    /// the last one for every level after.
    static std::string WorldMusic(int levelIndex);

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void outcome(bool won);
    void countWalkers();
    void patter(float dt);

    std::vector<engine::SignalConnection> connections;
    std::string music = "start";
    float ambience = 0.15f;  // the bed's volume on this screen
    int walking = 0, sinceCount = 0, ticks = 0;
    float stepDue = 0, lastTick = -1;
};

}  // namespace burrow
