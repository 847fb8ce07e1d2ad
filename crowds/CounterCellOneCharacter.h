#pragma once
// A label over a crowd showing its size: follows the cell's first character,
// grows with the crowd and removes itself when the crowd is gone or play stops.

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Animator;
namespace ui {
class Text;
}
}  // namespace engine
class CharacterCell;

class CounterCellOneCharacter : public engine::Component {
    BURROW_COMPONENT(CounterCellOneCharacter)
public:
    engine::Vec3 Padding{0, 0, 0};
    engine::EventHook OnDead;
    engine::Ref<CharacterCell> cell;
    engine::Ref<engine::ui::Text> text;
    float MinScale = 1;
    float MaxScale = 2;
    float ScalePerCharacter = 0.1f;
    engine::Ref<engine::Animator> anim;

    void UpdateCounter();
    void SetPosition();
    void UpdateScale(float number);
    void Dead();
    void EatAnotherCell();

protected:
    void Start() override;
    void FixedUpdate() override;

private:
    int oldNumber = 0;
    bool removed = false;
};
