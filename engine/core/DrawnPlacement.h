#pragma once
/// @file Where an object is drawn, when a view stands it off its place: a
/// crowd's figures lining up for a fight are drawn in two facing lines while
/// their agents stay where the simulation has them. Renderers and the badge
/// layout read it; nothing that plays does, so a run is the same with it or
/// without it.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class GameObject;

class DrawnPlacement : public Component {
    BURROW_COMPONENT(DrawnPlacement)
public:
    /// World units from the object's position to where it is drawn.
    Vec3 Offset;
    /// A ground direction the drawing faces; zero keeps the object's heading.
    Vec3 Facing;

    /// o's placement, enabled, or null. Cheap: the badge layout asks for every
    /// figure of every crowd each frame.
    static const DrawnPlacement* Of(const GameObject& o);
    /// Where o is drawn: its position plus the placement's offset, if it has one.
    static Vec3 DrawnPosition(const GameObject& o);
};

}  // namespace engine
