#pragma once
// A component with a field of every authored kind and a command, for the
// writer's and the inspector's tests.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Overlay.h"

class EditorProbe : public engine::Component {
    BURROW_COMPONENT(EditorProbe)
public:
    enum class Mode : int { Off = 0, On = 1, Auto = 2 };
    bool B = false;
    int I = 0;
    float F = 0;
    std::string S;
    engine::Vec2 V2;
    engine::Vec3 V3;
    engine::Color C;
    Mode M = Mode::Off;
    engine::Ref<engine::GameObject> Obj;
    engine::Ref<EditorProbe> Peer;
    std::vector<engine::Ref<engine::GameObject>> Many;
    std::vector<int> Ints;
    std::vector<float> Floats;
    std::vector<std::string> Strings;
    std::vector<engine::Vec3> Points;
    engine::EventHook Hook;
    engine::GridPoint Grid;

    int Bumps = 0;
    void Bump() { ++Bumps; }

protected:
    // An overlay that knows nothing of selections: a cube at the object.
    void OnDrawOverlay(engine::Overlay& o) override { o.DrawCube(transform()->Position(), {1, 1, 1}); }
};
