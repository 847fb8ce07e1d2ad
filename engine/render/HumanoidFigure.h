#pragma once
/// @file The characters' low-poly figure: boxes, balls, tubes and cones on a small joint tree,
/// posed by joint rotations (walk, fight, win, dead) and optional IK goals for
/// hands and feet. The figure is one unit tall, feet at the origin, facing +z;
/// the caller's root matrix places and scales it (a board cell tall).

#include <array>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

/// A target for a hand or a foot in world space, blended in by Weight (0..1).
struct IkGoal {
    Vec3 Position;
    float Weight = 0;
};

/// Joint rotations relative to the rest pose (standing, arms down). Index 0 is
/// the left limb, 1 the right.
struct HumanoidPose {
    Vec3 RootOffset;  ///< In figure units (a jump lifts y).
    Quat RootRotation;
    Quat Spine, Neck;
    std::array<Quat, 2> Shoulder, Elbow, Hip, Knee;
    std::array<IkGoal, 2> Hands, Feet;

    static HumanoidPose Idle(float time = 0);
    /// One step cycle per unit of phase; stride grows with speed (0..1).
    static HumanoidPose Walk(float phase, float speed = 1);
    /// Punching in turns, one punch per half unit of phase.
    static HumanoidPose Fight(float phase);
    /// Jumping with the arms up.
    static HumanoidPose Win(float phase);
    /// Lying on the back; blend 0..1 falls over.
    static HumanoidPose Dead(float blend = 1);
    /// Component-wise blend (rotations slerped); IK goals come from b when its weight is set.
    static HumanoidPose Blend(const HumanoidPose& a, const HumanoidPose& b, float t);
};

/// The solid a figure part is drawn with, each unit sized like the built-in
/// shapes: box, ball (sphere), tube (cylinder along y), cone (tip up) and
/// capsule (half as wide as tall, along y).
enum class PartKind { Box, Ball, Tube, Cone, Capsule };
constexpr int PartKindCount = 5;

/// One part of the figure: its world matrix (the unit solid scaled and placed),
/// its colour and its solid.
struct FigurePart {
    Mat4 World;
    Color Tint;
    PartKind Kind = PartKind::Box;
    bool Inner = false;   ///< Inside the silhouette (eyes, a small figure's arms): no outline of its own.
    bool Coarse = false;  ///< Small on screen (limbs, hands): fewer facets do.
};

/// Head wear of a figure (skins); drawn in FigureLook::AccessoryTint.
enum class FigureAccessory : int {
    None,
    Cap,
    Helmet,
    Crown,
    TopHat,
    Headband,
    Horns,
    WizardHat,
    Bandana,
    Halo,
    Mohawk,
    Count
};

/// Body shape: the regular crowd figure, or the boss's broad brute.
enum class FigureBuild : int { Regular, Brute, Count };

/// What a figure looks like apart from its pose.
struct FigureLook {
    Color Body = Color::White();
    /// Trousers and shoes; alpha 0 takes a darker shade of Body.
    Color Secondary{0, 0, 0, 0};
    int Accessory = 0;  ///< a FigureAccessory
    Color AccessoryTint{0.96f, 0.78f, 0.22f, 1};
    int Build = 0;      ///< a FigureBuild
    float Flash = 0;    ///< 0..1: a hit turns every part towards white
};

class HumanoidFigure {
public:
    /// Parts of a regular figure without head wear.
    static constexpr int PartCount = 18;
    /// Figure proportions in figure units (one unit tall).
    static constexpr float LegLength = 0.2f;   ///< upper and lower leg each
    static constexpr float ArmLength = 0.15f;  ///< upper and lower arm each
    static constexpr float HipHeight = 2 * LegLength + 0.04f;

    /// Appends the figure's parts posed at root: hips, torso, shoulders, head
    /// and eyes, two arms with hands, two legs with shoes, then the head wear.
    static void AppendParts(const Mat4& root, const HumanoidPose& pose, const FigureLook& look,
                            std::vector<FigurePart>& out);
    static void AppendParts(const Mat4& root, const HumanoidPose& pose, Color colour, std::vector<FigurePart>& out) {
        FigureLook look;
        look.Body = colour;
        AppendParts(root, pose, look, out);
    }

    /// Joint positions of a limb chain after IK: start, middle (knee/elbow), end.
    /// Exposed for tests: the end reaches the goal when it is within reach.
    static std::array<Vec3, 3> SolveTwoBone(Vec3 start, Vec3 fkMiddle, Vec3 fkEnd, float upper, float lower,
                                            const IkGoal& goal, Vec3 pole);
};

}  // namespace engine
