#pragma once
// How a fight reads: the moment two crowds are paired, their figures are
// drawn easing into two facing lines across the fight, pair by pair in the
// same lane, so each pair's clash shows on its own; surplus fighters stand in
// a row behind their side. Against the boss the crowd stands in arcs before
// it. After the fight the survivors keep their places until their crowd walks
// on. When the level is won, the camera pushes in on the cheering crowd and
// eases back before the win panel shows.
//
// Only the drawing moves (engine::DrawnPlacement on each figure, and the
// camera's ViewOffset): the agents stay where the simulation has them, so a
// run is the same with this component or without it.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Signal.h"

namespace engine {
class DrawnPlacement;
}
class CharacterCell;
class CharactersController;

class FightLines : public engine::Component {
    BURROW_COMPONENT(FightLines)
public:
    static inline engine::Ref<FightLines> Instance;

    FightLines() = default;
    // A copy listens afresh when it wakes; connections are not shared.
    FightLines(const FightLines& o)
        : Component(o), LineUpSeconds(o.LineUpSeconds), PushIn(o.PushIn), PushInSeconds(o.PushInSeconds),
          PushOutSeconds(o.PushOutSeconds) {}

    /// Seconds the figures take to ease into their lines. [Limit: > 0]
    float LineUpSeconds = 0.45f;
    /// Share of the way from the camera to the cheering crowd the view moves
    /// in after the last kill; 0 for none. [Limit: 0 .. 0.8]
    float PushIn = 0.3f;
    /// Seconds of the push's way in and way back. [Limit: > 0]
    float PushInSeconds = 0.35f;
    float PushOutSeconds = 0.45f;

    /// Where a figure stands in a line (for tests): its lined-up spot and the
    /// spot where it meets its partner, in world units.
    struct Slot {
        engine::Vec3 Wait, Meet, Face;
    };
    /// The lines of a fight between crowds of b and e characters whose centres
    /// stand at from and to, figures figureHeight tall: b slots then e slots.
    /// The lines face each other along across (the screen's horizontal on the
    /// ground), the first realPairs of each side pair by pair, the others in
    /// rows behind. Against a boss the b slots are arcs before it.
    static std::vector<Slot> Lay(engine::Vec3 from, engine::Vec3 to, engine::Vec3 across, int b, int e, int realPairs,
                                 float figureHeight, bool boss, float bossHeight);

    /// 0..1: how far the camera has pushed in on the cheer now.
    float PushAmount() const { return pushAmount; }
    /// What the push adds to the camera's ViewOffset now.
    engine::Vec3 PushOffset() const { return appliedOffset; }
    /// Lines still drawn (a fight on, or survivors holding their places).
    size_t LinesShown() const { return lines.size(); }

protected:
    void Awake() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    struct Figure {
        engine::Ref<CharactersController> Who;
        engine::Ref<engine::DrawnPlacement> Place;
        Slot At;
        engine::Vec3 Spot;  // eased between Wait and Meet
        float Weight = 0;
        bool Real = false;  // in a real fight: steps up to meet its partner
    };
    struct Line {
        engine::Ref<CharacterCell> Base, Enemy;
        std::vector<Figure> Figures;
        float Age = 0;
        bool Over = false;
        // Where the winners line up to cheer (where the lines met), the
        // screen's horizontal and depth on the ground, and the figures' height.
        engine::Vec3 Front, Across, Depth;
        float Height = 1;
    };
    void cheerRow(Line& line);
    void paired(CharacterCell& base, CharacterCell& enemy);
    void updateLine(Line& line, float dt);
    void updatePush(float dt);

    std::vector<engine::SignalConnection> connections;
    std::vector<Line> lines;
    bool pushStarted = false;
    float pushTime = 0, pushAmount = 0, pushLength = 0;
    engine::Vec3 pushTarget, appliedOffset;
};
