#include "engine/render/HumanoidFigure.h"

#include <cmath>

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979f;

Quat pitch(float deg) { return Quat::AngleAxis(deg, Vec3::Right()); }
Quat roll(float deg) { return Quat::AngleAxis(deg, Vec3::Forward()); }

Mat4 translate(Vec3 t) { return Mat4::TRS(t, Quat{}, Vec3::One()); }
Mat4 rotate(Quat q) { return Mat4::TRS({}, q, Vec3::One()); }
Vec3 column(const Mat4& m, int c) { return {m.m[c * 4], m.m[c * 4 + 1], m.m[c * 4 + 2]}; }

// A box from a to b (its long axis) with the given thickness, its depth axis
// kept close to forward.
Mat4 segmentBox(Vec3 a, Vec3 b, float thickness, Vec3 forward) {
    Vec3 axis = b - a;
    float len = axis.Length();
    Vec3 y = len > 1e-6f ? axis / len : Vec3::Up();
    Vec3 z = (forward - y * Vec3::Dot(forward, y)).Normalized();
    if (z.SqrLength() == 0) z = Vec3::Cross(Vec3::Right(), y).Normalized();
    Vec3 x = Vec3::Cross(y, z);
    Vec3 mid = (a + b) * 0.5f;
    Mat4 m;
    Vec3 cols[3] = {x * thickness, y * len, z * thickness};
    for (int c = 0; c < 3; ++c) {
        m.m[c * 4] = cols[c].x;
        m.m[c * 4 + 1] = cols[c].y;
        m.m[c * 4 + 2] = cols[c].z;
    }
    m.m[12] = mid.x;
    m.m[13] = mid.y;
    m.m[14] = mid.z;
    return m;
}

Color lighter(Color c, float t) { return {Lerp(c.r, 1, t), Lerp(c.g, 1, t), Lerp(c.b, 1, t), c.a}; }
}  // namespace

HumanoidPose HumanoidPose::Idle(float time) {
    HumanoidPose p;
    float breathe = std::sin(time * 2.f * kPi * 0.5f);
    p.Spine = pitch(2.f * breathe);
    p.Shoulder = {roll(-6.f), roll(6.f)};
    p.Elbow = {pitch(-10.f), pitch(-10.f)};
    return p;
}

HumanoidPose HumanoidPose::Walk(float phase, float speed) {
    HumanoidPose p;
    float s = Clamp01(speed);
    float a = std::sin(phase * 2.f * kPi);
    float swing = 35.f * s;
    // Legs swing opposite to each other, the arms opposite to their leg.
    p.Hip = {pitch(-swing * a), pitch(swing * a)};
    float kl = std::max(0.f, std::sin(phase * 2.f * kPi + kPi / 2));
    float kr = std::max(0.f, std::sin(phase * 2.f * kPi - kPi / 2));
    p.Knee = {pitch(50.f * s * kl), pitch(50.f * s * kr)};
    p.Shoulder = {pitch(swing * a) * roll(-5.f), pitch(-swing * a) * roll(5.f)};
    p.Elbow = {pitch(-25.f * s), pitch(-25.f * s)};
    p.RootOffset = {0, 0.02f * s * std::fabs(std::cos(phase * 2.f * kPi)), 0};
    p.Spine = pitch(6.f * s);
    return p;
}

HumanoidPose HumanoidPose::Fight(float phase) {
    HumanoidPose p;
    float t = phase * 2.f * kPi * 2.f;
    float left = std::max(0.f, std::sin(t)), right = std::max(0.f, -std::sin(t));
    // Fists up in front, each punch straightens its arm forward.
    p.Shoulder = {pitch(-70.f - 20.f * left) * roll(-10.f), pitch(-70.f - 20.f * right) * roll(10.f)};
    p.Elbow = {pitch(-100.f + 90.f * left), pitch(-100.f + 90.f * right)};
    p.Hip = {pitch(-20.f), pitch(15.f)};
    p.Knee = {pitch(20.f), pitch(15.f)};
    p.Spine = pitch(10.f) * Quat::AngleAxis(15.f * (left - right), Vec3::Up());
    p.RootOffset = {0, -0.02f, 0};
    return p;
}

HumanoidPose HumanoidPose::Win(float phase) {
    HumanoidPose p;
    float jump = std::fabs(std::sin(phase * kPi * 2.f));
    p.RootOffset = {0, 0.12f * jump, 0};
    float wave = 15.f * std::sin(phase * 4.f * kPi);
    p.Shoulder = {roll(-160.f - wave), roll(160.f + wave)};
    p.Elbow = {pitch(-15.f), pitch(-15.f)};
    p.Hip = {pitch(-15.f * jump), pitch(-15.f * jump)};
    p.Knee = {pitch(30.f * jump), pitch(30.f * jump)};
    return p;
}

HumanoidPose HumanoidPose::Dead(float blend) {
    HumanoidPose p;
    float t = Clamp01(blend);
    // Falls backwards around the feet, ending flat on the ground.
    p.RootRotation = pitch(-88.f * t);
    p.RootOffset = {0, 0.05f * t, 0};
    p.Shoulder = {roll(-60.f * t), roll(60.f * t)};
    p.Elbow = {pitch(-20.f * t), pitch(-20.f * t)};
    p.Hip = {roll(-10.f * t), roll(10.f * t)};
    p.Neck = pitch(-20.f * t);
    return p;
}

HumanoidPose HumanoidPose::Blend(const HumanoidPose& a, const HumanoidPose& b, float t) {
    HumanoidPose p;
    t = Clamp01(t);
    p.RootOffset = Vec3::Lerp(a.RootOffset, b.RootOffset, t);
    p.RootRotation = Quat::Slerp(a.RootRotation, b.RootRotation, t);
    p.Spine = Quat::Slerp(a.Spine, b.Spine, t);
    p.Neck = Quat::Slerp(a.Neck, b.Neck, t);
    for (int i = 0; i < 2; ++i) {
        p.Shoulder[i] = Quat::Slerp(a.Shoulder[i], b.Shoulder[i], t);
        p.Elbow[i] = Quat::Slerp(a.Elbow[i], b.Elbow[i], t);
        p.Hip[i] = Quat::Slerp(a.Hip[i], b.Hip[i], t);
        p.Knee[i] = Quat::Slerp(a.Knee[i], b.Knee[i], t);
        p.Hands[i] = b.Hands[i].Weight > 0 ? b.Hands[i] : a.Hands[i];
        p.Feet[i] = b.Feet[i].Weight > 0 ? b.Feet[i] : a.Feet[i];
    }
    return p;
}

std::array<Vec3, 3> HumanoidFigure::SolveTwoBone(Vec3 start, Vec3 fkMiddle, Vec3 fkEnd, float upper, float lower,
                                                 const IkGoal& goal, Vec3 pole) {
    float w = Clamp01(goal.Weight);
    if (w <= 0) return {start, fkMiddle, fkEnd};
    Vec3 target = Vec3::Lerp(fkEnd, goal.Position, w);
    Vec3 toTarget = target - start;
    float dist = toTarget.Length();
    float reach = upper + lower;
    Vec3 dir = dist > 1e-6f ? toTarget / dist : (fkEnd - start).Normalized();
    dist = std::clamp(dist, std::fabs(upper - lower) + 1e-4f, reach - 1e-4f);
    // Law of cosines at the start joint; the middle joint bends towards the pole.
    float cosA = std::clamp((upper * upper + dist * dist - lower * lower) / (2.f * upper * dist), -1.f, 1.f);
    float sinA = std::sqrt(std::max(0.f, 1.f - cosA * cosA));
    Vec3 bend = pole - dir * Vec3::Dot(pole, dir);
    if (bend.SqrLength() < 1e-8f) bend = Vec3::Cross(dir, Vec3::Right());
    bend = bend.Normalized();
    Vec3 middle = start + dir * (upper * cosA) + bend * (upper * sinA);
    return {start, middle, start + dir * dist};
}

void HumanoidFigure::AppendParts(const Mat4& root, const HumanoidPose& pose, Color colour,
                                 std::vector<FigurePart>& out) {
    Color body = colour;
    Color head = lighter(colour, 0.25f);
    Color dark = Color{colour.r * 0.7f, colour.g * 0.7f, colour.b * 0.7f, colour.a};
    Mat4 figure = root * Mat4::TRS(pose.RootOffset, pose.RootRotation, Vec3::One());
    Vec3 forward = column(figure, 2).Normalized();
    Vec3 up = column(figure, 1).Normalized();

    Mat4 hips = figure * translate({0, HipHeight, 0});
    out.push_back({hips * Mat4::TRS({0, 0.03f, 0}, {}, {0.26f, 0.1f, 0.16f}), dark});
    Mat4 spine = hips * rotate(pose.Spine);
    out.push_back({spine * Mat4::TRS({0, 0.17f, 0}, {}, {0.3f, 0.26f, 0.18f}), body});
    Mat4 neck = spine * translate({0, 0.3f, 0}) * rotate(pose.Neck);
    out.push_back({neck * Mat4::TRS({0, 0.1f, 0}, {}, {0.2f, 0.2f, 0.2f}), head});
    // A small nose shows which way the figure looks.
    out.push_back({neck * Mat4::TRS({0, 0.09f, 0.11f}, {}, {0.05f, 0.05f, 0.04f}), dark});

    for (int side = 0; side < 2; ++side) {
        float sx = side == 0 ? -1.f : 1.f;
        // Arm: shoulder -> elbow -> hand, hanging along -y in the rest pose.
        Mat4 shoulder = spine * translate({sx * 0.19f, 0.27f, 0}) * rotate(pose.Shoulder[side]);
        Mat4 elbow = shoulder * translate({0, -ArmLength, 0}) * rotate(pose.Elbow[side]);
        Mat4 hand = elbow * translate({0, -ArmLength, 0});
        auto arm = SolveTwoBone(
            column(shoulder, 3), column(elbow, 3), column(hand, 3), ArmLength * root.MultiplyVector({0, 1, 0}).Length(),
            ArmLength * root.MultiplyVector({0, 1, 0}).Length(), pose.Hands[side], -forward - up * 0.5f);
        float scale = root.MultiplyVector({1, 0, 0}).Length();
        out.push_back({segmentBox(arm[0], arm[1], 0.075f * scale, forward), body});
        out.push_back({segmentBox(arm[1], arm[2], 0.07f * scale, forward), head});

        // Leg: hip -> knee -> foot.
        Mat4 hip = hips * translate({sx * 0.075f, 0, 0}) * rotate(pose.Hip[side]);
        Mat4 knee = hip * translate({0, -LegLength, 0}) * rotate(pose.Knee[side]);
        Mat4 foot = knee * translate({0, -LegLength, 0});
        float legScale = root.MultiplyVector({0, 1, 0}).Length();
        auto leg = SolveTwoBone(column(hip, 3), column(knee, 3), column(foot, 3), LegLength * legScale,
                                LegLength * legScale, pose.Feet[side], forward);
        out.push_back({segmentBox(leg[0], leg[1], 0.1f * scale, forward), dark});
        out.push_back({segmentBox(leg[1], leg[2], 0.09f * scale, forward), dark});
    }
}

}  // namespace engine
