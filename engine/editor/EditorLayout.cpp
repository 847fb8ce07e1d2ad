#include "engine/editor/EditorLayout.h"

#include <algorithm>
#include <cmath>

namespace engine {

const std::vector<PhoneAspect>& EditorLayout::Aspects() {
    static const std::vector<PhoneAspect> aspects{{"9:16", 9.f / 16.f}, {"9:19.5", 9.f / 19.5f}, {"3:4", 3.f / 4.f}};
    return aspects;
}

EditorLayout EditorLayout::For(Vec2 window, float aspect) {
    constexpr float gap = 4;
    float w = std::max(window.x, 1.f), h = std::max(window.y, 1.f);
    aspect = std::clamp(aspect, 0.1f, 10.f);
    // The side columns are laid out for the widest phone on offer, so that
    // choosing another shape moves no panel (nor a button under the pointer):
    // only the view changes within the room between them.
    float widest = aspect;
    for (const PhoneAspect& a : Aspects()) widest = std::max(widest, a.Ratio);
    float roomW = std::max(w - 2 * (MinSide + gap), w * 0.25f);
    roomW = std::floor(std::min(roomW, std::round(h * widest)));
    // As tall as the window; narrower when the room is not wide enough.
    float gameH = h, gameW = std::round(h * aspect);
    if (gameW > roomW) {
        gameW = std::floor(roomW);
        gameH = std::round(gameW / aspect);
    }
    EditorLayout l;
    float side = std::floor((w - roomW) / 2);
    l.Game = {side + std::floor((roomW - gameW) / 2), std::floor((h - gameH) / 2), gameW, gameH};
    float columnW = std::max(side - gap, 1.f);
    float treeH = std::floor(h * 0.38f);
    l.Tree = {0, 0, columnW, treeH - gap / 2};
    l.Inspector = {0, treeH + gap / 2, columnW, h - treeH - gap / 2};
    float right = side + roomW + gap;
    float rightW = std::max(w - right, 1.f);
    float controlH = std::floor(h * 0.58f);
    l.Control = {right, 0, rightW, controlH - gap / 2};
    l.Log = {right, controlH + gap / 2, rightW, h - controlH - gap / 2};
    return l;
}

}  // namespace engine
