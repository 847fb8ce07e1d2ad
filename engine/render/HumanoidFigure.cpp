#include "engine/render/HumanoidFigure.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979f;

// Degrees about the x axis: a negative angle swings a hanging limb forward (+z) and tips an
// upright part backwards.
Quat pitch(float deg) { return Quat::AngleAxis(deg, Vec3::Right()); }
// Degrees about the z axis: a positive angle swings a hanging limb towards +x. Index 0 of each
// joint pair is the -x side, so outward rolls are negative there and positive for index 1.
Quat roll(float deg) { return Quat::AngleAxis(deg, Vec3::Forward()); }

Mat4 translate(Vec3 t) { return Mat4::TRS(t, Quat{}, Vec3::One()); }
Mat4 rotate(Quat q) { return Mat4::TRS({}, q, Vec3::One()); }
// Matrices are stored column by column: columns 0 to 2 are the axes including their scale, column
// 3 is the position.
Vec3 column(const Mat4& m, int c) { return {m.m[c * 4], m.m[c * 4 + 1], m.m[c * 4 + 2]}; }

// A box from a to b (its long axis) with the given thickness, its depth axis
// kept close to forward.
Mat4 segmentBox(Vec3 a, Vec3 b, float thickness, Vec3 forward) {
    // Fills the matrix directly: y carries the full length from a to b, x and z the thickness, and
    // the origin sits halfway, so it suits solids of unit size centred on their origin.
    Vec3 axis = b - a;
    float len = axis.Length();
    Vec3 y = len > 1e-6f ? axis / len : Vec3::Up();
    // Removes the part of forward that runs along the axis so the depth axis is perpendicular to
    // it. When forward is parallel to the axis nothing remains, and the next line picks a
    // perpendicular from the right axis.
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
    // Half a cycle per unit of time, so a breath takes 2 units and sways the spine by 2 degrees
    // either way.
    float breathe = std::sin(time * 2.f * kPi * 0.5f);
    p.Spine = pitch(2.f * breathe);
    p.Shoulder = {roll(-6.f), roll(6.f)};
    p.Elbow = {pitch(-10.f), pitch(-10.f)};
    return p;
}

// One unit of phase is a full cycle of two steps. speed is clamped to 0..1 and scales the swings,
// so at 0 only the slight outward roll of the arms remains.
HumanoidPose HumanoidPose::Walk(float phase, float speed) {
    HumanoidPose p;
    float s = Clamp01(speed);
    float a = std::sin(phase * 2.f * kPi);
    float swing = 35.f * s;
    // Legs swing opposite to each other, the arms opposite to their leg.
    p.Hip = {pitch(-swing * a), pitch(swing * a)};
    // Each knee bends while its leg travels forward and is straight while the leg travels back.
    // The left bend peaks at phase 0, as the left leg passes the right one on its way forward, the
    // right bend at 0.5.
    float kl = std::max(0.f, std::sin(phase * 2.f * kPi + kPi / 2));
    float kr = std::max(0.f, std::sin(phase * 2.f * kPi - kPi / 2));
    p.Knee = {pitch(50.f * s * kl), pitch(50.f * s * kr)};
    p.Shoulder = {pitch(swing * a) * roll(-5.f), pitch(-swing * a) * roll(5.f)};
    p.Elbow = {pitch(-25.f * s), pitch(-25.f * s)};
    // The body is highest when the legs pass each other (phase 0 and 0.5) and lowest when they are
    // spread (0.25 and 0.75).
    p.RootOffset = {0, 0.02f * s * std::fabs(std::cos(phase * 2.f * kPi)), 0};
    p.Spine = pitch(6.f * s);
    return p;
}

HumanoidPose HumanoidPose::Fight(float phase) {
    HumanoidPose p;
    // Two sine cycles per unit of phase make four punches: left at 0.125 and 0.625, right at 0.375
    // and 0.875. Left and right take opposite halves of the sine, so one fist stays up while the
    // other strikes.
    float t = phase * 2.f * kPi * 2.f;
    float left = std::max(0.f, std::sin(t)), right = std::max(0.f, -std::sin(t));
    // Fists up in front, each punch straightens its arm forward.
    p.Shoulder = {pitch(-70.f - 20.f * left) * roll(-10.f), pitch(-70.f - 20.f * right) * roll(10.f)};
    // At full punch the elbow opens from -100 to -10 degrees while the shoulder rises from -70 to
    // -90, which puts the arm almost straight ahead.
    p.Elbow = {pitch(-100.f + 90.f * left), pitch(-100.f + 90.f * right)};
    p.Hip = {pitch(-20.f), pitch(15.f)};
    p.Knee = {pitch(20.f), pitch(15.f)};
    // Turns the punching shoulder forward, by up to 15 degrees.
    p.Spine = pitch(10.f) * Quat::AngleAxis(15.f * (left - right), Vec3::Up());
    p.RootOffset = {0, -0.02f, 0};
    return p;
}

HumanoidPose HumanoidPose::Win(float phase) {
    HumanoidPose p;
    // Big enough to read from the game's high camera at 30 pixels a figure:
    // a jump of a third of the body, knees tucked, both arms pumping overhead.
    float jump = std::fabs(std::sin(phase * kPi * 2.f));
    p.RootOffset = {0, 0.3f * jump, 0};
    float wave = 28.f * std::sin(phase * 4.f * kPi);
    p.Shoulder = {roll(-150.f - wave), roll(150.f + wave)};
    p.Elbow = {pitch(-20.f + 15.f * jump), pitch(-20.f + 15.f * jump)};
    p.Spine = pitch(-8.f * jump);
    p.Hip = {pitch(-35.f * jump), pitch(-35.f * jump)};
    p.Knee = {pitch(60.f * jump), pitch(60.f * jump)};
    return p;
}

HumanoidPose HumanoidPose::Dead(float blend) {
    HumanoidPose p;
    // Every angle grows with the blend: 0 is the rest pose, 0.5 leans the figure back by 44
    // degrees.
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
        // Goals are taken whole, not mixed: b's goal wins as soon as it has a weight, whatever t
        // is, and otherwise a's is kept.
        p.Hands[i] = b.Hands[i].Weight > 0 ? b.Hands[i] : a.Hands[i];
        p.Feet[i] = b.Feet[i].Weight > 0 ? b.Feet[i] : a.Feet[i];
    }
    return p;
}

std::array<Vec3, 3> HumanoidFigure::SolveTwoBone(Vec3 start, Vec3 fkMiddle, Vec3 fkEnd, float upper, float lower,
                                                 const IkGoal& goal, Vec3 pole) {
    // Returns start, middle and end joint. Without a weight the animated joints come back
    // untouched; otherwise the bones are laid out anew from the two lengths, which must be in the
    // same space as the points.
    float w = Clamp01(goal.Weight);
    if (w <= 0) return {start, fkMiddle, fkEnd};
    // The weight moves the target rather than the joints: at 0.5 the limb reaches for the point
    // halfway between its animated end and the goal.
    Vec3 target = Vec3::Lerp(fkEnd, goal.Position, w);
    Vec3 toTarget = target - start;
    float dist = toTarget.Length();
    float reach = upper + lower;
    // A target on top of the start joint has no direction, so the animated limb's direction stands
    // in.
    Vec3 dir = dist > 1e-6f ? toTarget / dist : (fkEnd - start).Normalized();
    // Keeps the triangle solvable and the divisor below above zero. A goal out of reach leaves the
    // limb almost straight, pointing at it, with its end short of the goal.
    dist = std::clamp(dist, std::fabs(upper - lower) + 1e-4f, reach - 1e-4f);
    // Law of cosines at the start joint; the middle joint bends towards the pole.
    float cosA = std::clamp((upper * upper + dist * dist - lower * lower) / (2.f * upper * dist), -1.f, 1.f);
    float sinA = std::sqrt(std::max(0.f, 1.f - cosA * cosA));
    // Keeps only the part of the pole that is perpendicular to the limb. A pole along the limb
    // leaves nothing to bend towards, so a sideways direction replaces it.
    Vec3 bend = pole - dir * Vec3::Dot(pole, dir);
    if (bend.SqrLength() < 1e-8f) bend = Vec3::Cross(dir, Vec3::Right());
    bend = bend.Normalized();
    Vec3 middle = start + dir * (upper * cosA) + bend * (upper * sinA);
    // The end uses the clamped distance, so both bones keep their lengths.
    return {start, middle, start + dir * dist};
}

namespace {
Color scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color mixed(Color a, Color b, float t) { return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), a.a}; }

// Collects the parts of one figure, flashing them towards white when hit.
struct PartSink {
    // AppendParts sets Out and Flash by position, so these two must stay the first members, in
    // this order.
    std::vector<FigurePart>& Out;
    float Flash;
    void Add(const Mat4& world, Color tint, PartKind kind, bool inner = false, bool coarse = false) {
        // Every part passes through here, so a hit lights the whole figure. A full flash goes 85
        // percent of the way to white and leaves a trace of the tint.
        if (Flash > 0) tint = lighter(tint, std::min(Flash, 1.f) * 0.85f);
        Out.push_back({world, tint, kind, inner, coarse});
    }
    // The boss is big on screen: its small parts keep their facets.
    bool Detailed = false;
    void Small(const Mat4& world, Color tint, PartKind kind) { Add(world, tint, kind, false, !Detailed); }
    // Arms lie mostly over the body: a small figure's outline leaves them out.
    void Arm(const Mat4& world, Color tint, PartKind kind) { Add(world, tint, kind, !Detailed, !Detailed); }
    // Position, rotation and size are local to the given joint's frame, so the part follows that
    // joint.
    void At(const Mat4& frame, Vec3 at, Vec3 size, Color tint, PartKind kind, Quat rotation = {}, bool inner = false) {
        Add(frame * Mat4::TRS(at, rotation, size), tint, kind, inner);
    }
};

// A limb segment from a to b: a capsule a little longer than the bone so
// that neighbouring segments meet in a rounded joint.
Mat4 limb(Vec3 a, Vec3 b, float thickness, Vec3 forward) {
    Vec3 d = b - a;
    float len = d.Length();
    Vec3 dir = len > 1e-6f ? d / len : Vec3::Up();
    // Each end sticks out by 0.35 of the thickness: a bone of 0.2 that is 0.1 thick becomes 0.27
    // long. A bone of zero length still gets a short upright stub.
    Mat4 m = segmentBox(a - dir * (thickness * 0.35f), b + dir * (thickness * 0.35f), thickness, forward);
    // The capsule solid is half as wide as it is tall: double the width axes.
    for (int c : {0, 2})
        for (int r = 0; r < 3; ++r) m.m[c * 4 + r] *= 2;
    return m;
}

// Head wear around the head's centre; r is the head's radius.
void appendAccessory(PartSink& sink, const Mat4& head, float r, const FigureLook& look) {
    Color c = look.AccessoryTint;
    Color dark = scaled(c, 0.6f);
    float k = r / 0.135f;  // sizes below are for the regular head
    auto at = [&](Vec3 p, Vec3 size, Color tint, PartKind kind, Quat rot = {}) {
        sink.At(head, p * k, size * k, tint, kind, rot);
    };
    switch (FigureAccessory(look.Accessory)) {
        case FigureAccessory::None:
        case FigureAccessory::Count:
            break;
        case FigureAccessory::Cap:
            at({0, 0.045f, -0.005f}, {0.29f, 0.2f, 0.29f}, c, PartKind::Ball);
            at({0, 0.06f, 0.14f}, {0.22f, 0.03f, 0.16f}, dark, PartKind::Box, pitch(-8));
            break;
        case FigureAccessory::Helmet:
            // A dome over the brow, its rim above the eyes, set back a little: the face stays in view.
            at({0, 0.1f, -0.025f}, {0.315f, 0.21f, 0.3f}, c, PartKind::Ball);
            at({0, 0.2f, -0.02f}, {0.045f, 0.06f, 0.27f}, dark, PartKind::Box);
            break;
        case FigureAccessory::Crown:
            at({0, 0.13f, 0}, {0.24f, 0.08f, 0.24f}, c, PartKind::Tube);
            for (int i = 0; i < 5; ++i) {
                float a = float(i) * 2 * kPi / 5;
                at({0.1f * std::sin(a), 0.2f, 0.1f * std::cos(a)}, {0.06f, 0.08f, 0.06f}, c, PartKind::Cone);
            }
            break;
        case FigureAccessory::TopHat:
            at({0, 0.115f, 0}, {0.36f, 0.025f, 0.36f}, c, PartKind::Tube);
            at({0, 0.24f, 0}, {0.23f, 0.24f, 0.23f}, c, PartKind::Tube);
            at({0, 0.15f, 0}, {0.235f, 0.05f, 0.235f}, lighter(look.Body, 0.1f), PartKind::Tube);
            break;
        case FigureAccessory::Headband:
            at({0, 0.045f, 0}, {0.29f, 0.06f, 0.29f}, c, PartKind::Tube);
            at({0.03f, 0.02f, -0.16f}, {0.04f, 0.1f, 0.03f}, c, PartKind::Box, roll(25));
            at({-0.03f, 0.02f, -0.16f}, {0.04f, 0.1f, 0.03f}, c, PartKind::Box, roll(-25));
            break;
        case FigureAccessory::Horns:
            at({0.1f, 0.12f, 0.01f}, {0.07f, 0.17f, 0.07f}, c, PartKind::Cone, roll(-28));
            at({-0.1f, 0.12f, 0.01f}, {0.07f, 0.17f, 0.07f}, c, PartKind::Cone, roll(28));
            break;
        case FigureAccessory::WizardHat:
            at({0, 0.1f, 0}, {0.38f, 0.025f, 0.38f}, c, PartKind::Tube);
            at({0, 0.29f, -0.02f}, {0.26f, 0.38f, 0.26f}, c, PartKind::Cone, pitch(-12));
            break;
        case FigureAccessory::Bandana:
            at({0, 0.04f, -0.01f}, {0.295f, 0.2f, 0.295f}, c, PartKind::Ball);
            at({0, 0.02f, -0.15f}, {0.07f, 0.06f, 0.05f}, dark, PartKind::Ball);
            at({0.02f, -0.05f, -0.16f}, {0.04f, 0.11f, 0.02f}, c, PartKind::Box, roll(15));
            break;
        case FigureAccessory::Halo:
            at({0, 0.23f, 0}, {0.26f, 0.02f, 0.26f}, c, PartKind::Tube);
            break;
        case FigureAccessory::Mohawk:
            at({0, 0.12f, 0}, {0.05f, 0.14f, 0.26f}, c, PartKind::Box);
            break;
    }
}
}  // namespace

void HumanoidFigure::AppendParts(const Mat4& root, const HumanoidPose& pose, const FigureLook& look,
                                 std::vector<FigurePart>& out) {
    bool brute = look.Build == int(FigureBuild::Brute);
    Color body = look.Body;
    Color skin = lighter(body, 0.3f);
    Color legs = look.Secondary.a > 0 ? look.Secondary : mixed(scaled(body, 0.45f), {0.16f, 0.16f, 0.22f, 1}, 0.4f);
    Color shoes{0.13f, 0.11f, 0.1f, 1};
    Color eyes = brute ? Color{1, 0.85f, 0.2f, 1} : Color{0.07f, 0.07f, 0.1f, 1};
    PartSink sink{out, look.Flash};
    sink.Detailed = brute;

    // Proportions: a big head reads at a glance; the brute is broad with a
    // small head low between the shoulders and heavy fists.
    float torsoW = brute ? 0.5f : 0.3f, torsoH = brute ? 0.4f : 0.34f, torsoD = brute ? 0.32f : 0.21f;
    float shoulderX = brute ? 0.3f : 0.175f, shoulderY = brute ? 0.34f : 0.29f;
    float headR = brute ? 0.11f : 0.135f, neckY = brute ? 0.36f : 0.32f;
    float armT = brute ? 0.13f : 0.085f, handR = brute ? 0.17f : 0.1f;
    float legT = brute ? 0.16f : 0.11f, hipX = brute ? 0.1f : 0.07f;

    Mat4 figure = root * Mat4::TRS(pose.RootOffset, pose.RootRotation, Vec3::One());
    Vec3 forward = column(figure, 2).Normalized();
    Vec3 up = column(figure, 1).Normalized();
    float scale = root.MultiplyVector({1, 0, 0}).Length();
    float legScale = root.MultiplyVector({0, 1, 0}).Length();

    Mat4 hips = figure * translate({0, HipHeight, 0});
    sink.At(hips, {0, 0.02f, 0}, {torsoW * 0.85f, 0.11f, torsoD * 0.85f}, legs, PartKind::Box, {}, true);
    Mat4 spine = hips * rotate(pose.Spine);
    sink.At(spine, {0, torsoH / 2 - 0.01f, 0}, {torsoW * 2, torsoH, torsoD * 2}, body, PartKind::Capsule);
    Mat4 neck = spine * translate({0, neckY, brute ? 0.04f : 0}) * rotate(pose.Neck);
    Mat4 head = neck * translate({0, headR * 0.9f, 0});
    sink.At(head, {}, {headR * 2, headR * 1.95f, headR * 1.95f}, skin, PartKind::Ball);
    // A face that reads at a glance from thirty pixels: two round eyes set
    // wide apart and a small smile (the brute scowls).
    float f = headR / 0.135f;
    for (float sx : {-1.f, 1.f})
        sink.At(head, Vec3{sx * 0.052f, 0.0f, 0.116f} * f, Vec3{0.058f, 0.07f, 0.032f} * f, eyes, PartKind::Ball,
                {}, true);
    Color mouth = brute ? Color{0.25f, 0.05f, 0.05f, 1} : Color{0.45f, 0.14f, 0.12f, 1};
    sink.At(head, Vec3{0, -0.06f, 0.115f} * f, Vec3{brute ? 0.08f : 0.06f, 0.018f, 0.03f} * f, mouth, PartKind::Box,
            brute ? Quat{} : pitch(-10), true);
    if (brute) {
        sink.At(spine, {0, 0.03f, 0}, {torsoW * 1.02f, 0.06f, torsoD * 1.05f}, shoes, PartKind::Tube);
        sink.At(spine, {0, 0.03f, torsoD * 0.52f}, {0.09f, 0.07f, 0.03f}, {0.95f, 0.78f, 0.25f, 1}, PartKind::Box);
        for (float sx : {-1.f, 1.f})
            sink.At(spine, {sx * shoulderX * 0.9f, shoulderY + 0.07f, 0}, {0.09f, 0.13f, 0.09f}, {0.92f, 0.9f, 0.82f, 1},
                    PartKind::Cone, roll(-sx * 20));
    }

    for (int side = 0; side < 2; ++side) {
        float sx = side == 0 ? -1.f : 1.f;
        // Arm: shoulder -> elbow -> hand, hanging along -y in the rest pose.
        Mat4 shoulder = spine * translate({sx * shoulderX, shoulderY, 0}) * rotate(pose.Shoulder[side]);
        Mat4 elbow = shoulder * translate({0, -ArmLength, 0}) * rotate(pose.Elbow[side]);
        Mat4 hand = elbow * translate({0, -ArmLength, 0});
        auto arm = SolveTwoBone(column(shoulder, 3), column(elbow, 3), column(hand, 3), ArmLength * legScale,
                                ArmLength * legScale, pose.Hands[side], -forward - up * 0.5f);
        sink.Arm(limb(arm[0], arm[1], armT * scale, forward), body, PartKind::Capsule);
        sink.Arm(limb(arm[1], arm[2], armT * 0.92f * scale, forward), body, PartKind::Capsule);
        sink.Small(Mat4::TRS(arm[2], {}, Vec3::One() * (handR * scale)), skin, PartKind::Ball);

        // Leg: hip -> knee -> foot.
        Mat4 hip = hips * translate({sx * hipX, 0, 0}) * rotate(pose.Hip[side]);
        Mat4 knee = hip * translate({0, -LegLength, 0}) * rotate(pose.Knee[side]);
        Mat4 foot = knee * translate({0, -LegLength, 0});
        auto leg = SolveTwoBone(column(hip, 3), column(knee, 3), column(foot, 3), LegLength * legScale,
                                LegLength * legScale, pose.Feet[side], forward);
        sink.Small(limb(leg[0], leg[1], legT * scale, forward), legs, PartKind::Capsule);
        sink.Small(limb(leg[1], leg[2], legT * 0.92f * scale, forward), legs, PartKind::Capsule);
        // The shoe points where the shin's frame faces, a little ahead of the ankle.
        Mat4 shin = segmentBox(leg[1], leg[2], 1, forward);
        Vec3 toe = column(shin, 2).Normalized();
        Vec3 ankle = leg[2] + toe * (0.03f * scale);
        Mat4 shoe = segmentBox(ankle - toe * (0.08f * scale), ankle + toe * (0.08f * scale), 1, -column(shin, 1));
        // segmentBox's long axis runs heel to toe; give it the shoe's width and sole.
        Vec3 ax = column(shoe, 0), ay = column(shoe, 1), az = column(shoe, 2);
        Mat4 s2 = shoe;
        for (int r = 0; r < 3; ++r) {
            s2.m[0 * 4 + r] = (&ax.x)[r] * (legT * 0.95f * scale);
            s2.m[1 * 4 + r] = (&ay.x)[r];
            s2.m[2 * 4 + r] = (&az.x)[r] * (0.06f * scale);
        }
        sink.Add(s2, shoes, PartKind::Box);
    }
    appendAccessory(sink, head, headR, look);
}

}  // namespace engine
