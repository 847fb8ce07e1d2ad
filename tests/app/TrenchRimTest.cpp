// The trench's rim as a player sees it on a 720 x 1280 phone, through the
// first level's camera and board placement: a straight 45 degree swipe draws
// a straight rim (within 2 px of a line), and where two strokes meet the rim
// turns one way and on, without the sideways jog of a step. (A stroke at an
// angle between those of the table has small steps of its own in its dug
// cells: the rim keeps a ripple of under 2 px there, which no join makes.)
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/GroundSurface.h"
#include "engine/content/ContentLoader.h"
#include "engine/physics/SceneCamera.h"
#include "tests/board/TrenchProbe.h"

using namespace engine;
using namespace trenchtest;

namespace {

constexpr float W = 720, H = 1280;

struct LevelEye {
    CameraPose Pose;
    Mat4 BoardToWorld;  // the view's mesh space (the ground's object) to the world
    bool Ok = false;
};

const LevelEye& levelEye() {
    static const LevelEye eye = [] {
        LevelEye e;
        Scene scene;
        ContentLoader loader(scene);
        auto level = loader.LoadTemplate("levels/level01");
        if (!level) {
            ADD_FAILURE() << level.Error();
            return e;
        }
        auto* cam = level.Value()->GetComponentInChildren<SceneCamera>();
        auto* ground = level.Value()->GetComponentInChildren<GroundSurface>();
        if (!cam || !ground) return e;
        e.Pose = cam->ViewPoseFor(W, H);
        e.BoardToWorld = ground->transform()->LocalToWorldMatrix();
        e.Ok = true;
        return e;
    }();
    return eye;
}

Vec2 onScreen(Vec3 meshPoint) {
    const LevelEye& e = levelEye();
    Vec3 s = e.Pose.WorldToScreenPoint(e.BoardToWorld.MultiplyPoint(meshPoint), W, H);
    return {s.x, s.y};
}

// The largest distance of the points from their best straight line.
float offLine(const std::vector<Vec2>& pts) {
    if (pts.size() < 3) return 0;
    double mx = 0, my = 0;
    for (Vec2 p : pts) mx += p.x, my += p.y;
    mx /= double(pts.size()), my /= double(pts.size());
    double sxx = 0, sxy = 0, syy = 0;
    for (Vec2 p : pts) {
        double dx = p.x - mx, dy = p.y - my;
        sxx += dx * dx, sxy += dx * dy, syy += dy * dy;
    }
    // The line's normal: the eigenvector of the smaller eigenvalue.
    double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
    double nx = -std::sin(angle), ny = std::cos(angle);
    double worst = 0;
    for (Vec2 p : pts) worst = std::max(worst, std::fabs((p.x - mx) * nx + (p.y - my) * ny));
    return float(worst);
}

// A polyline on screen walked in 1 px steps.
std::vector<Vec2> resample(const std::vector<Vec2>& line) {
    std::vector<Vec2> out;
    if (line.empty()) return out;
    out.push_back(line.front());
    float carry = 0;
    for (size_t i = 1; i < line.size(); ++i) {
        Vec2 a = line[i - 1], b = line[i];
        float len = std::hypot(b.x - a.x, b.y - a.y);
        float t = 1 - carry;
        while (t <= len) {
            out.push_back({a.x + (b.x - a.x) * t / len, a.y + (b.y - a.y) * t / len});
            t += 1;
        }
        carry = len - (t - 1);
    }
    return out;
}

// The biggest sideways step of a rim: a bend one way and a bend back the other
// within 12 px, each standing off the chord across it (6 px to either side) by
// the figure returned. A rounded corner bends one way only and gives 0; a
// stroke carried on one row over (a step in the dug cells themselves, which
// the view smooths into a gentle S) gives about half a pixel.
float jog(const std::vector<Vec2>& pts, bool closed) {
    const int k = 6, window = 2 * k;
    const int n = int(pts.size());
    if (n < 2 * k + 3) return 0;
    auto at = [&](int i) { return closed ? pts[size_t(((i % n) + n) % n)] : pts[size_t(std::clamp(i, 0, n - 1))]; };
    std::vector<float> bend(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        if (!closed && (i < k || i >= n - k)) continue;
        Vec2 a = at(i - k), b = at(i + k), p = at(i);
        float len = std::hypot(b.x - a.x, b.y - a.y);
        if (len < 1e-3f) continue;
        bend[size_t(i)] = ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / len;
    }
    float worst = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j <= i + window && (closed || j < n); ++j) {
            float bi = bend[size_t(i)], bj = bend[size_t(((j % n) + n) % n)];
            if (bi * bj < 0) worst = std::max(worst, std::min(std::fabs(bi), std::fabs(bj)));
        }
    return worst;
}

class TrenchRimTest : public TrenchFixture {
protected:
    void SetUp() override { ASSERT_TRUE(levelEye().Ok); }
    std::vector<std::vector<Vec2>> RimOnScreen() {
        std::vector<std::vector<Vec2>> out;
        for (const auto& line : RimLines(Read(*view))) {
            std::vector<Vec2> s;
            for (Vec3 p : line) s.push_back(onScreen(p));
            out.push_back(std::move(s));
        }
        return out;
    }
};

TEST_F(TrenchRimTest, AStraightDiagonalSwipeHasAStraightRim) {
    struct Case {
        const char* name;
        Vec2 from, to;  // board coordinates of the finger's way, cell k spanning [k, k + 1)
    };
    // The brush digs a disc at every cell the finger's way crosses, however fast it goes.
    for (Case c : {Case{"up and right", {12.5f, 12.5f}, {44.5f, 44.5f}},
                   Case{"down and right", {12.35f, 50.6f}, {46.35f, 16.6f}},
                   Case{"between the cells' centres", {14.2f, 10.9f}, {46.2f, 42.9f}}}) {
        SCOPED_TRACE(c.name);
        scene = std::make_unique<Scene>();
        MakeView(64, 8);
        GridPoint last{-1, -1};
        for (int i = 0; i <= 4000; ++i) {
            float t = float(i) / 4000.f;
            GridPoint cell{int(std::floor(c.from.x + (c.to.x - c.from.x) * t)),
                           int(std::floor(c.from.y + (c.to.y - c.from.y) * t))};
            if (cell == last) continue;
            Disc(cell.x, cell.y);
            last = cell;
        }
        Settle();
        // The rim along the swipe's middle, away from its rounded ends, side by side.
        Vec2 a = c.from, b = c.to;
        Vec2 dir{b.x - a.x, b.y - a.y};
        float len = std::hypot(dir.x, dir.y);
        dir = {dir.x / len, dir.y / len};
        std::vector<Vec2> left, right;
        for (const auto& line : RimLines(Read(*view)))
            for (Vec3 p : line) {
                float along = (p.x - a.x) * dir.x + (p.y - a.y) * dir.y;
                if (along < 0.2f * len || along > 0.8f * len) continue;
                float side = dir.x * (p.y - a.y) - dir.y * (p.x - a.x);
                (side > 0 ? left : right).push_back(onScreen(p));
            }
        ASSERT_GT(left.size(), 20u);
        ASSERT_GT(right.size(), 20u);
        float l = offLine(left), r = offLine(right);
        EXPECT_LE(l, 2.f);
        EXPECT_LE(r, 2.f);
        std::printf("[ rim ] %s: %.2f and %.2f px off a straight line\n", c.name, double(l), double(r));
    }
}

TEST_F(TrenchRimTest, WhereTwoStrokesMeetTheRimHasNoJog) {
    struct Pair {
        const char* name;
        GridPoint a0, a1, b0, b1;
    };
    const Pair pairs[] = {
        {"one line in two strokes", {10, 30}, {30, 30}, {30, 30}, {50, 30}},
        {"a turn to the diagonal", {10, 20}, {30, 20}, {30, 20}, {48, 38}},
        {"a diagonal into a row", {10, 10}, {28, 28}, {28, 28}, {50, 28}},
        {"a square turn", {12, 14}, {34, 14}, {34, 14}, {34, 44}},
        {"a stroke ending on another", {10, 32}, {50, 32}, {30, 10}, {30, 32}},
        {"two diagonals crossing", {12, 12}, {48, 48}, {12, 48}, {48, 12}},
        {"a diagonal across a row", {10, 30}, {52, 30}, {16, 12}, {50, 46}},
        {"a diagonal down into a column", {40, 8}, {40, 50}, {12, 44}, {40, 16}},
        // Not a join but a step in the dug cells themselves: the measure must see it.
        {"a stroke carried on a row over", {10, 30}, {30, 30}, {30, 31}, {50, 31}},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        scene = std::make_unique<Scene>();
        MakeView(64, 8);
        Stroke(p.a0, p.a1);
        Settle();
        Stroke(p.b0, p.b1);
        Settle();
        float worst = 0;
        for (const auto& line : RimOnScreen()) {
            bool closed = line.size() > 2 && line.front().x == line.back().x && line.front().y == line.back().y;
            worst = std::max(worst, jog(resample(line), closed));
        }
        if (std::string(p.name) == "a stroke carried on a row over")
            EXPECT_GT(worst, 0.25f);
        else
            EXPECT_LE(worst, 0.25f);
        std::printf("[ rim ] %s: largest sideways step %.2f px\n", p.name, double(worst));
    }
}

}  // namespace
