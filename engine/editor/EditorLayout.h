#pragma once
/// @file Where the editor puts things in its window: the game's picture at a
/// phone's aspect, as tall as the window allows, with the scene tree and the
/// inspector docked on its left and the control panel and the log on its
/// right. Panels never cover the game.

#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

/// A rectangle in window pixels, origin at the top-left corner.
struct EditorRect {
    float X = 0, Y = 0, W = 0, H = 0;
    bool Contains(Vec2 p) const { return p.x >= X && p.x < X + W && p.y >= Y && p.y < Y + H; }
    bool Intersects(const EditorRect& o) const { return X < o.X + o.W && o.X < X + W && Y < o.Y + o.H && o.Y < Y + H; }
};

/// A phone shape the game view can take.
struct PhoneAspect {
    std::string Name;  ///< as a designer says it: "9:16"
    float Ratio;       ///< width / height
};

struct EditorLayout {
    EditorRect Game, Tree, Inspector, Control, Log;

    /// The phone shapes on offer; the first is the default.
    static const std::vector<PhoneAspect>& Aspects();
    /// The layout of a window of this size for a game view of this aspect (width / height).
    static EditorLayout For(Vec2 window, float aspect);
    /// Narrowest a side column gets before the game view shrinks for it.
    static constexpr float MinSide = 300;
};

}  // namespace engine
