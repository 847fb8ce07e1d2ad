#pragma once
/// @file The camera component: a perspective view placed by its object's
/// transform, looking along the object's +z. The main camera is the one the
/// game's pointer rays start from and the renderer draws through.
///
/// A camera may frame an area instead (FrameArea): for each screen size it
/// stands where the area spans WidthFraction of the screen's width, clear of
/// the top band (TopInset) and the bottom margin, seen Pitch degrees below the
/// horizon. Narrow phones and wide tablets both see the whole area; the pose
/// is a pure function of the authored fields and the screen size, so headless
/// runs project exactly as a drawn frame does.

#include "engine/core/Component.h"
#include "engine/physics/Ray.h"

namespace engine {

/// Where a camera stands for one screen size.
struct CameraPose {
    Vec3 Position;
    Quat Rotation;            ///< Looks along its +z.
    float FieldOfView = 60;   ///< Vertical, degrees.
    float Near = 0.3f, Far = 1000;

    /// Pixels from the bottom-left of a width x height screen; z is the
    /// distance in front of the camera (negative behind it).
    Vec3 WorldToScreenPoint(Vec3 world, float width, float height) const;
    /// The ray through a pixel: it starts on the near plane, unit direction.
    Ray ScreenPointToRay(Vec2 pixels, float width, float height) const;
};

class SceneCamera : public Component {
    BURROW_COMPONENT(SceneCamera)
public:
    float FieldOfView = 60;      ///< vertical, degrees; [Limit: 1 .. 179]
    float NearClipPlane = 0.3f;  ///< [Limit: > 0]
    float FarClipPlane = 1000;   ///< [Limit: > NearClipPlane]
    /// Candidate for Main(); a level may carry helper cameras that are not.
    bool IsMain = true;
    /// What shows where nothing is drawn (a level's grass); alpha 0 leaves it
    /// to the view's own background.
    Color Background{0, 0, 0, 0};

    /// Frame the area below for every screen size instead of using the
    /// object's transform.
    bool FrameArea = false;
    /// Centre of the framed area at ground level, world units.
    Vec3 AreaCenter;
    /// Width (x) and depth (z) of the area; y is the height of the tallest
    /// thing that stands on it (a boss's head must not go under the HUD).
    Vec3 AreaSize{64, 0, 64};
    /// Degrees below the horizon; lower shows more of the walls. [Limit: 10 .. 90]
    float Pitch = 50;
    /// Share of the screen's width the area spans when the height allows. [Limit: 0.1 .. 1]
    float WidthFraction = 0.95f;
    /// Shares of the screen's height kept free at the top (the HUD band) and
    /// at the bottom edge. [Limit: 0 .. 0.45 each]
    float TopInset = 0.16f;
    float BottomInset = 0.02f;

    /// Added to the drawn view only (a shake): pointer rays and
    /// WorldToScreenPoint ignore it so that play never depends on it.
    Vec3 ViewOffset;

    /// The main camera: the most recently woken camera that is marked IsMain,
    /// enabled and on an active object; null when there is none.
    static SceneCamera* Main();

    /// The pose for a screen of this size: framed, or the transform's.
    CameraPose PoseFor(float width, float height) const;
    /// PoseFor plus ViewOffset: what the renderer draws through.
    CameraPose ViewPoseFor(float width, float height) const;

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
    /// Where a world point is drawn, shake included (screen-space overlays).
    Vec3 WorldToViewPoint(Vec3 world, float width, float height) const;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // The framing is a short iteration: keep the last result per input.
    struct FitKey {
        float W = -1, H = -1, Fov = 0, Pitch = 0, Width = 0, Top = 0, Bottom = 0;
        Vec3 Center, Size;
        bool operator==(const FitKey&) const = default;
    };
    mutable FitKey fitKey;
    mutable Vec3 fitPosition;
};

}  // namespace engine
