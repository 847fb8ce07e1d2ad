#pragma once
// A label over the boss showing its remaining Health; follows and scales like
// the crowd counter and removes itself at 0 or when play stops.

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Animator;
namespace ui {
class Text;
}
}  // namespace engine
class BossController;

class CounterHpBoss : public engine::Component {
    BURROW_COMPONENT(CounterHpBoss)
public:
    engine::Vec3 Padding{0, 0, 0};
    engine::EventHook OnDead;
    engine::Ref<BossController> boss;
    engine::Ref<engine::ui::Text> text;
    float MinScale = 1;
    float MaxScale = 2;
    float ScalePerCharacter = 0.1f;
    engine::Ref<engine::Animator> anim;

    void UpdateCounter();
    void SetPosition();
    void UpdateScale(float number);
    void Dead();

protected:
    void FixedUpdate() override;

private:
    int oldNumber = 0;
    bool removed = false;
};
