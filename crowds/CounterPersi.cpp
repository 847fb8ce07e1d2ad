/*
 * Copies the cell's character count to the text on each physics step and, once it reaches zero,
 * fires OnDead a single time and destroys the object; without a cell it just waits.
 */
#include "crowds/CounterPersi.h"

#include <string>

#include "crowds/CharacterCell.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"

using namespace engine;

BURROW_REGISTER(CounterPersi) {
    type.Field("OnDead", &CounterPersi::OnDead);
    type.Field("cell", &CounterPersi::cell);
    type.Field("text", &CounterPersi::text);
}

void CounterPersi::FixedUpdate() { UpdateCounter(); }

void CounterPersi::UpdateCounter() {
    if (!cell) return;
    int n = cell->CharacterCount();
    if (text) text->Value = std::to_string(n);
    if (n <= 0) Dead();
}

void CounterPersi::Dead() {
    if (removed) return;
    removed = true;
    OnDead.Invoke();
    Destroy(gameObject());
}
