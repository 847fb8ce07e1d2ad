#pragma once
/// @file The camera component: a perspective view placed by its object's
/// transform, looking along the object's +z. The main camera is the one the
/// game's pointer rays start from and the renderer draws through.

#include "engine/core/Component.h"
#include "engine/physics/Ray.h"

namespace engine {

class SceneCamera : public Component {
    BURROW_COMPONENT(SceneCamera)
public:
    float FieldOfView = 60;      ///< vertical, degrees; [Limit: 1 .. 179]
    float NearClipPlane = 0.3f;  ///< [Limit: > 0]
    float FarClipPlane = 1000;   ///< [Limit: > NearClipPlane]
    /// Candidate for Main(); a level may carry helper cameras that are not.
    bool IsMain = true;

    /// The main camera: the most recently woken camera that is marked IsMain,
    /// enabled and on an active object; null when there is none.
    static SceneCamera* Main();

    /// The ray from the camera through a screen point in pixels (origin at
    /// the bottom-left, screen size from engine::Input): it starts on the near
    /// plane and its direction is a unit vector.
    Ray ScreenPointToRay(Vec2 pixels) const;
    /// Same for a screen of the given size.
    Ray ScreenPointToRay(Vec2 pixels, float width, float height) const;
    /// Where a world point appears: pixels from the bottom-left, z the
    /// distance in front of the camera (negative behind it).
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 WorldToScreenPoint(Vec3 world, float width, float height) const;

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace engine
