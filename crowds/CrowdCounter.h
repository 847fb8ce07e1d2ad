#pragma once
// What the crowd and boss counters share: a label showing a number, grown with
// it, following what it counts and removing itself once (at 0, or when play
// stops). Each counter says what it counts and where that stands.

#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Animator;
namespace ui {
class Text;
}
}  // namespace engine

class CrowdCounter : public engine::Component {
public:
    engine::Vec3 Padding{0, 0, 0};
    engine::EventHook OnDead;
    engine::Ref<engine::ui::Text> text;
    float MinScale = 1;
    float MaxScale = 2;
    float ScalePerCharacter = 0.1f;
    engine::Ref<engine::Animator> anim;

    void UpdateCounter();
    void SetPosition();
    void UpdateScale(float number);
    void Dead();

    /// The authored fields, in the order the counters list them: the one that names
    /// what is counted comes third.
    template <class T, class Owner>
    static void Describe(engine::TypeBuilder<T>& type, const char* ownerName, Owner T::*owner) {
        type.Field("Padding", &CrowdCounter::Padding);
        type.Field("OnDead", &CrowdCounter::OnDead);
        type.Field(ownerName, owner);
        type.Field("text", &CrowdCounter::text);
        type.Field("MinScale", &CrowdCounter::MinScale, {-1e6, 1e6});
        type.Field("MaxScale", &CrowdCounter::MaxScale, {-1e6, 1e6});
        type.Field("ScalePerCharacter", &CrowdCounter::ScalePerCharacter, {-1e6, 1e6});
        type.Field("anim", &CrowdCounter::anim);
    }

protected:
    void Start() override;
    void FixedUpdate() override;

    /// The number to show; false while there is nothing to count (the count step waits).
    virtual bool Count(int& number) const = 0;
    enum class Follow {
        At,    // stand at the place given
        Stay,  // no place this step
        Gone,  // what the counter follows is gone: remove it
    };
    virtual Follow Anchor(engine::Vec3& at) const = 0;
    /// For the drawing only: the figures counted, whose badge the badges of
    /// other crowds keep clear of.
    virtual void Figures(std::vector<engine::GameObject*>& out) const = 0;
    /// Whether this counts the player's crowd, whose number stays drawn after a win.
    virtual bool CountsThePlayer() const { return false; }

private:
    void showFiguresOnBadge();
    static bool cheers(const std::vector<engine::GameObject*>& crowd);
    std::vector<engine::GameObject*> figures;
    int oldNumber = 0;
    bool removed = false;
};
