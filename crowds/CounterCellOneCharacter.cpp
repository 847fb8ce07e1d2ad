#include "crowds/CounterCellOneCharacter.h"

#include <algorithm>
#include <string>

#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "crowds/CounterScale.h"
#include "engine/anim/Animator.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"
#include "flow/GameManager.h"

using namespace engine;

BURROW_REGISTER(CounterCellOneCharacter) {
    type.Field("Padding", &CounterCellOneCharacter::Padding);
    type.Field("OnDead", &CounterCellOneCharacter::OnDead);
    type.Field("cell", &CounterCellOneCharacter::cell);
    type.Field("text", &CounterCellOneCharacter::text);
    type.Field("MinScale", &CounterCellOneCharacter::MinScale, {-1e6, 1e6});
    type.Field("MaxScale", &CounterCellOneCharacter::MaxScale, {-1e6, 1e6});
    type.Field("ScalePerCharacter", &CounterCellOneCharacter::ScalePerCharacter, {-1e6, 1e6});
    type.Field("anim", &CounterCellOneCharacter::anim);
}

void CounterCellOneCharacter::Start() {
    if (cell) cell->EatAnotherCell.AddListener(this, &CounterCellOneCharacter::EatAnotherCell);
}

void CounterCellOneCharacter::FixedUpdate() {
    UpdateCounter();
    SetPosition();
    if (cell && !removed) ShowCrowdOnBadge(*this, cell->CurentCharacters);
}

void CounterCellOneCharacter::UpdateCounter() {
    if (!cell) return;
    int n = cell->CharacterCount();
    if (text) text->Value = std::to_string(n);
    if (n != oldNumber) UpdateScale(float(n));
    oldNumber = n;
    if (oldNumber <= 0 || CounterPlayStopped()) Dead();
}

void CounterCellOneCharacter::SetPosition() {
    if (!cell || cell->CharacterCount() == 0 || !cell->CurentCharacters[0]) return;
    transform()->SetPosition(cell->CurentCharacters[0]->Position() + Padding);
}

void CounterCellOneCharacter::UpdateScale(float number) {
    if (!anim) return;
    float s = CounterScale(ScalePerCharacter * number, MinScale, MaxScale);
    anim->gameObject()->transform()->SetLocalScale({s, s, s});
}

void CounterCellOneCharacter::Dead() {
    // Once: the count step and the follow step may both end the counter in one physics step.
    if (removed) return;
    removed = true;
    OnDead.Invoke();
    Destroy(gameObject());
}

void CounterCellOneCharacter::EatAnotherCell() {
    if (anim) anim->SetBool("add", true);
}
