#pragma once
// A gate: a few cells of sand that change the player's crowd once, when its
// first character steps onto them: +N adds characters, x2 doubles the crowd,
// -N takes characters away (none left loses the level). New characters appear
// on the gate in the crowd's colour and head where the crowd is heading. Only
// the player's crowd sets a gate off; a used gate fades. A gate is neither
// ground nor navigation: digging through it works as anywhere.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Signal.h"

namespace engine::ui {
class TextMesh;
}
class CharacterCell;

class Gate : public engine::Component {
    BURROW_COMPONENT(Gate)
public:
    enum class GateEffect : int32_t { Add = 0, Double = 1, Remove = 2 };

    GateEffect Effect = GateEffect::Add;
    /// Characters added or removed (Add, Remove); Double ignores it.
    int Amount = 1;
    /// The board cells covered, corners included.
    engine::GridPoint From;
    engine::GridPoint To;
    /// Its position is the board origin and its scale one cell, as for the dig brush.
    engine::Ref<engine::GameObject> RenderTransform;
    /// The sign that shows the effect, and the look that fades once the gate is used.
    engine::Ref<engine::ui::TextMesh> Sign;
    engine::Ref<engine::GameObject> Look;
    float FadeTime = 0.8f;  ///< seconds

    /// For views: the gate fired on a crowd of `before`, which now counts `after`.
    static inline engine::Signal<Gate&, int, int> Fired;

    /// The crowd size this gate makes of n.
    int Apply(int n) const;
    /// "+5", "×2", "–3".
    std::string Label() const;
    bool Used() const { return used; }
    bool Covers(engine::Vec3 world) const;
    engine::Vec3 Centre() const;

protected:
    void Start() override;
    void Update() override;

private:
    void fire(CharacterCell& base);
    void grow(CharacterCell& base, int count);
    void shrink(CharacterCell& base, int count);
    void fade();
    bool used = false;
    float usedAt = 0;
    bool faded = false;
    engine::Vec3 lookScale{-1, -1, -1};
};
