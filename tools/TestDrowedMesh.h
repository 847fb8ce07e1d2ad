#pragma once
// Screen-space digging test: the held pointer's fraction of the screen picks
// the board cell, no ray and no particles.

#include "engine/core/Component.h"

class TestCreateMultipleNodeRenderer;

class TestDrowedMesh : public engine::Component {
    BURROW_COMPONENT(TestDrowedMesh)
public:
    int size = 64;
    int MoseSize = 1;
    engine::Ref<TestCreateMultipleNodeRenderer> TestNode;

    void SetDrowed(int x, int y);
    void Drow(int x, int y, int radius);

    // Rounds to the nearest integer, ties to the even one.
    static double RoundHalfToEven(double v);

protected:
    void Update() override;
};
