/*
 * Feeds the shared CrowdCounter from one cell: its size, the point to follow and its figures are
 * read from the cell on each call, so no copy here can go stale.
 */
#include "crowds/CounterCellOneCharacter.h"

#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "engine/anim/Animator.h"
#include "engine/ui/Widgets.h"  // the field types, for the registry

using namespace engine;

BURROW_REGISTER(CounterCellOneCharacter) { CrowdCounter::Describe(type, "cell", &CounterCellOneCharacter::cell); }

void CounterCellOneCharacter::Start() {
    CrowdCounter::Start();
    if (cell) cell->EatAnotherCell.AddListener(this, &CounterCellOneCharacter::EatAnotherCell);
}

// An empty crowd still counts, giving true with 0; false means there is no cell, and number is
// left untouched.
bool CounterCellOneCharacter::Count(int& number) const {
    if (!cell) return false;
    number = cell->CharacterCount();
    return true;
}

CrowdCounter::Follow CounterCellOneCharacter::Anchor(Vec3& at) const {
    // The size test must come before the index, since [0] on an empty vector is undefined; on
    // Stay, `at` is not written.
    if (!cell || cell->CharacterCount() == 0 || !cell->CurentCharacters[0]) return Follow::Stay;
    at = cell->CurentCharacters[0]->Position();
    return Follow::At;
}

void CounterCellOneCharacter::EatAnotherCell() {
    if (anim) anim->SetBool("add", true);
}

void CounterCellOneCharacter::Figures(std::vector<GameObject*>& out) const {
    if (!cell) return;
    // Entries whose object is gone are skipped, so five entries with one gone give four figures
    // while Count still says 5.
    for (const auto& c : cell->CurentCharacters)
        if (c) out.push_back(c->gameObject());
}

bool CounterCellOneCharacter::CountsThePlayer() const { return cell && cell->CellType == CharacterType::Player; }
