#pragma once
/// @file Debug shapes that components draw into the editor's overlay.

#include <vector>

#include "engine/core/Math.h"

namespace engine {

class GameObject;

/// Collected overlay draw commands; the editor view draws them, tests read them.
class Overlay {
public:
    /// Set while the editor collects the overlays: a component whose shapes are
    /// only worth drawing for the selected object (a ribbon point among
    /// thousands) compares Selected with its own object. Elsewhere (tests, tools)
    /// SelectionKnown is false and every component draws as always.
    bool SelectionKnown = false;
    const GameObject* Selected = nullptr;

    enum class Shape { Cube, WireCube, Sphere, WireSphere, Line };
    struct Command {
        Shape Kind;
        Vec3 A;  ///< centre, or line start
        Vec3 B;  ///< size (cubes), radius in x (spheres), or line end
        Color Tint;
    };

    Color CurrentColor = Color::White();

    void DrawCube(Vec3 center, Vec3 size) { commands.push_back({Shape::Cube, center, size, CurrentColor}); }
    void DrawWireCube(Vec3 center, Vec3 size) { commands.push_back({Shape::WireCube, center, size, CurrentColor}); }
    void DrawSphere(Vec3 center, float radius) {
        commands.push_back({Shape::Sphere, center, {radius, radius, radius}, CurrentColor});
    }
    void DrawWireSphere(Vec3 center, float radius) {
        commands.push_back({Shape::WireSphere, center, {radius, radius, radius}, CurrentColor});
    }
    void DrawLine(Vec3 from, Vec3 to) { commands.push_back({Shape::Line, from, to, CurrentColor}); }

    const std::vector<Command>& Commands() const { return commands; }
    void Clear() { commands.clear(); }

private:
    std::vector<Command> commands;
};

}  // namespace engine
