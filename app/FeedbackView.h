#pragma once
// The game's answer to the player's touches and the crowds' moments: sounds,
// particles, flashes, a marker under the digging finger and a small camera
// shake. It only listens to the game's notices and only draws and sounds: a
// run is the same with it or without it (its randomness is ViewRandom's).
//
// The app adds one to every loaded scene (restarts too).

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Signal.h"
#include "engine/render/DrawList.h"

class CharacterCell;
class CharactersController;
class Gate;

namespace burrow {

class FeedbackView : public engine::Component {
    BURROW_COMPONENT(FeedbackView)
public:
    static inline engine::Ref<FeedbackView> Instance;

    FeedbackView() = default;
    // A copy listens afresh when it wakes; connections are not shared.
    FeedbackView(const FeedbackView& o) : Component(o) {}

    /// Adds the marker under the finger to a frame being drawn.
    void Contribute(engine::DrawList& out) const;

    /// For tests: the marker's centre while it shows.
    bool MarkerShown() const { return markerAlpha > 0.01f; }
    engine::Vec3 MarkerCentre() const { return markerCentre; }
    /// How much shake is left (0..1).
    float Trauma() const { return trauma; }

protected:
    void Awake() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    struct Fight {
        engine::Ref<CharactersController> A, B;
        float Next;
    };
    void cellDug();
    void collected(CharacterCell& eater, CharacterCell& eaten);
    void clashed(CharactersController& a, CharactersController* b);
    void died(CharactersController& c);
    // A death's pop waits for the next physics step, where the crowds' numbers
    // drop: the fall, its sound and both numbers show on one frame.
    struct Pop {
        engine::Vec3 At;
        float Height = 1;
        engine::Color Colour;
        bool Boss = false;
    };
    void pop(const Pop& p);
    std::vector<Pop> pops;
    bool stepped = false;
    void bossHit();
    void gateFired(Gate& gate, int before, int after);
    void huntStarted(CharacterCell& hunter);
    void guardStruck(CharacterCell& guard, bool fell);
    void updateCounts();
    struct Burst;
    void burst(engine::Vec3 at, const Burst& look);
    void flash(engine::Vec3 at, float lifetime, float startSize, float endSize, engine::Color start);
    void shake(float amount);
    void updateMarker(float dt);
    void updateFights();
    void updateShake(float dt);

    std::vector<engine::SignalConnection> connections;
    std::vector<Fight> fights;
    // A gate's count-up: a number over the gate that runs from the old count to the new, ticking.
    struct Count {
        engine::Ref<engine::GameObject> Label;
        int From = 0, To = 0, Shown = 0;
        float Start = 0;
        engine::Vec3 At;
    };
    std::vector<Count> counts;
    float now = 0;  // real seconds, the view's own clock
    float lastCrunch = -1, lastDig = -1, lastClash = -1, lastDeath = -1, lastBossHit = -1;
    float trauma = 0, shakeTime = 0;
    engine::Vec3 appliedOffset;
    float markerAlpha = 0, markerPulse = 0;
    engine::Vec3 markerCentre;
};

}  // namespace burrow
