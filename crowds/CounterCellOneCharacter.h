#pragma once
// A label over a crowd showing its size: follows the cell's first character,
// grows with the crowd and removes itself when the crowd is gone or play stops.

#include "crowds/CrowdCounter.h"

class CharacterCell;

class CounterCellOneCharacter : public CrowdCounter {
    BURROW_COMPONENT(CounterCellOneCharacter)
public:
    engine::Ref<CharacterCell> cell;

    void EatAnotherCell();

protected:
    void Start() override;
    bool Count(int& number) const override;
    Follow Anchor(engine::Vec3& at) const override;
    void Figures(std::vector<engine::GameObject*>& out) const override;
    bool CountsThePlayer() const override;
};
