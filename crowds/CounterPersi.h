#pragma once
// A cell's count on a 3D text mesh; stays in place and removes itself when the
// cell is empty (it does not look at the level flow).

#include "engine/core/Callback.h"
#include "engine/core/Component.h"

namespace engine::ui {
class TextMesh;
}
class CharacterCell;

class CounterPersi : public engine::Component {
    BURROW_COMPONENT(CounterPersi)
public:
    engine::EventHook OnDead;
    engine::Ref<CharacterCell> cell;
    engine::Ref<engine::ui::TextMesh> text;

    void UpdateCounter();
    void Dead();

protected:
    void FixedUpdate() override;

private:
    bool removed = false;
};
