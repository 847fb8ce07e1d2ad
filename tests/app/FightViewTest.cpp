// How fights and the start prompt read in whole headless runs of shipped
// levels: the crowds line up on their own sides before anyone falls, each
// kill pops where its pair is drawn while both numbers drop on that frame,
// the cheer's push-in is over before the win panel, and level 1's hand draws
// the level's own stroke at every screen size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/Game.h"
#include "crowds/BaseCellController.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "crowds/CounterCellOneCharacter.h"
#include "crowds/FightController.h"
#include "crowds/FightLines.h"
#include "engine/core/DrawnPlacement.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/SceneCamera.h"
#include "engine/render/FigureRenderer.h"
#include "engine/ui/Badge.h"
#include "engine/ui/LabelLayout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "flow/DragHint.h"
#include "flow/LevelGoal.h"
#include "flow/UIManager.h"
#include "tests/app/HeadlessRun.h"
#include "tests/engine/platform/TempDir.h"

using namespace burrow;
using namespace engine;

namespace {

// Zeroes the height so that directions and distances are measured along the ground only: {3, 2, 4}
// becomes {3, 0, 4}, of length 5.
Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

// Averages where the figures are drawn, which can differ from where their agents stand. Null refs
// are neither summed nor counted, so two figures left of six are divided by two, and an empty
// crowd gives the zero vector instead of dividing by zero.
Vec3 drawnCentre(const std::vector<Ref<CharactersController>>& crowd) {
    Vec3 sum{};
    int n = 0;
    for (const auto& c : crowd)
        if (c) sum += DrawnPlacement::DrawnPosition(*c->gameObject()), ++n;
    return n ? sum * (1.f / float(n)) : sum;
}

// A figure without a renderer counts as 1 tall, so callers can scale by the result without a check
// of their own.
float figureHeight(const CharactersController& c) {
    auto* f = c.gameObject()->GetComponent<FigureRenderer>();
    return f ? f->Height : 1;
}

// A failed start is recorded as a test failure but does not end the test, so callers must assert
// the returned pointer before stepping. The run is pointed at dir, which each test declares ahead
// of the game so that it outlives it.
std::unique_ptr<HeadlessGame> Autoplay(int level, const TempDir& dir, int width = 720, int height = 1280) {
    Options o = apptest::HeadlessRun(level, dir.Path);
    o.Autoplay = true;
    o.Width = width;
    o.Height = height;
    auto game = HeadlessGame::Start(o);
    EXPECT_TRUE(game) << game.Error();
    return game ? std::move(game.Value()) : nullptr;
}

// The number drawn over a crowd: its counter's, then the one left lingering
// over the winner once play stops; "" when none is drawn.
std::string shown(Scene& scene, const CharacterCell* cell) {
    // A live counter is matched by its cell and wins over any lingering number.
    for (auto* c : scene.FindObjectsOfType<CounterCellOneCharacter>())
        if (c->cell == cell && c->text) return c->text->Value;
    // Lingering numbers carry no cell, only an anchor object, so they are matched through the
    // figures still listed in the cell. A cell with no figures left therefore matches none and
    // reads "".
    for (const ui::Badge::Lingering& l : ui::Badge::Lingered())
        for (const auto& r : cell->CurentCharacters)
            if (r && l.Anchor == r->gameObject()) return l.Text;
    return "";
}

TEST(FightLinesInPlay, TheCrowdsStandOnTheirOwnSidesBeforeTheFirstKill) {
    Log::SetConsoleMinLevel(LogLevel::Error);
    // Level 1's crowd of six meets three; level 5's crowd meets the boss.
    for (int level : {0, 4}) {
        SCOPED_TRACE("level index " + std::to_string(level));
        TempDir dir;
        std::vector<Ref<CharactersController>> B, E;
        // Negative means no pair has met yet; the handler and the loop both test for that.
        double pairedAt = -1;
        bool killed = false;
        // Connected before the game starts, so no pairing is missed. The member lists are copied
        // at the first pairing, which fixes who is measured even if the cells' own lists change
        // later.
        SignalConnection paired(FightController::Paired, [&](CharacterCell& base, CharacterCell& enemy) {
            if (pairedAt >= 0) return;  // the first fight
            B = base.CurentCharacters;
            E = enemy.CurentCharacters;
            pairedAt = Time::GameTime();
        });
        SignalConnection died(CharactersController::Died, [&](CharactersController&) { killed = true; });
        auto game = Autoplay(level, dir);
        ASSERT_TRUE(game);
        int checked = 0;
        float furthest = 0;  // how far a figure was drawn off its agent
        // The step runs before killed is tested, so the frame in which the first figure dies is
        // already left out of the measuring.
        while (game->Step() && !killed) {
            if (pairedAt < 0 || !FightLines::Instance) continue;
            // The lines get their full line-up time plus 0.05 s of slack before they are held to
            // the rule.
            if (Time::GameTime() - pairedAt < FightLines::Instance->LineUpSeconds + 0.05f) continue;
            // Unit direction along the ground from the base crowd to the enemy, worked out anew
            // each frame. Projecting a figure on it tells how far forward it stands, whichever way
            // the fight faces.
            const Vec3 u = flat(drawnCentre(E) - drawnCentre(B)).Normalized();
            float baseMost = -std::numeric_limits<float>::infinity();
            float enemyLeast = std::numeric_limits<float>::infinity();
            for (const auto& c : B)
                if (c) {
                    baseMost = std::max(baseMost, Vec3::Dot(DrawnPlacement::DrawnPosition(*c->gameObject()), u));
                    if (auto* p = c->gameObject()->GetComponent<DrawnPlacement>())
                        furthest = std::max(furthest, p->Offset.Length());
                }
            for (const auto& c : E)
                if (c) enemyLeast = std::min(enemyLeast, Vec3::Dot(DrawnPlacement::DrawnPosition(*c->gameObject()), u));
            // Stricter than comparing centres: the foremost base figure must be behind the nearest
            // enemy. Base figures at 1 and 2 along u against enemies at 3.5 and 5 pass, since 2 <
            // 3.5; one base figure at 4 would fail.
            EXPECT_LT(baseMost, enemyLeast) << "frame " << game->Frames() << ": the lines are apart";
            ++checked;
        }
        ASSERT_GE(pairedAt, 0) << "the crowd fought";
        // Without a minimum, a run that skipped every frame above would pass with nothing
        // compared.
        EXPECT_GT(checked, 30) << "the lines stood a while before anyone fell";
        EXPECT_GT(furthest, 0.5f) << "the figures are drawn off their agents, which stay as they walk";
        game->Finish();
    }
}

TEST(FightLinesInPlay, EachKillPopsWhereItsPairIsDrawnAndBothNumbersDropOnThatFrame) {
    Log::SetConsoleMinLevel(LogLevel::Error);
    TempDir dir;
    CharacterCell *base = nullptr, *enemy = nullptr;
    SignalConnection paired(FightController::Paired, [&](CharacterCell& b, CharacterCell& e) {
        base = &b;
        enemy = &e;
    });
    struct Death {
        Vec3 Drawn;
        float Height;
        long Frame;
        std::vector<const ParticleSystem*> Before;  // effects that were already there
        long Popped = -1;                           // the first frame that shows its pop
    };
    std::vector<Death> deaths;
    auto game = Autoplay(0, dir);
    ASSERT_TRUE(game);
    long frame = 0;  // the frame being stepped
    // The drawn position, height and live effects are taken while the signal is being raised; the
    // later search for the pop works from this copy and does not touch the dead figure again.
    SignalConnection died(CharactersController::Died, [&](CharactersController& c) {
        Death d{DrawnPlacement::DrawnPosition(*c.gameObject()), figureHeight(c), frame, {}, -1};
        for (const auto& ref : ParticleSystem::Live()) d.Before.push_back(ref.Get());
        deaths.push_back(std::move(d));
    });
    std::string lastBase, lastEnemy;
    std::vector<long> baseDrops, enemyDrops;
    for (;;) {
        // Counted up before the step, so a death signalled inside the step carries the same number
        // as the drops read after it.
        ++frame;
        if (!game->Step()) break;
        if (!base) continue;
        Scene& scene = game->GetScene();
        std::string b = shown(scene, base), e = shown(scene, enemy);
        // Any change from a number that was showing counts, including its vanishing: "2", "1", ""
        // gives two entries. The first appearance does not, because the previous text is empty
        // then.
        if (!lastBase.empty() && b != lastBase) baseDrops.push_back(frame);
        if (!lastEnemy.empty() && e != lastEnemy) enemyDrops.push_back(frame);
        lastBase = b, lastEnemy = e;
        // A new effect right over where the dead figure is drawn: its pop.
        for (Death& d : deaths) {
            if (d.Popped >= 0) continue;
            // The effect must be absent from the list taken at the death and lie within a tenth of
            // the figure's height on the ground: 0.2 for a figure 2 tall. The first frame that
            // fits is kept.
            for (const auto& ref : ParticleSystem::Live())
                if (const ParticleSystem* ps = ref.Get();
                    ps && std::find(d.Before.begin(), d.Before.end(), ps) == d.Before.end() &&
                    flat(ps->transform()->Position() - d.Drawn).Length() < 0.1f * d.Height)
                    d.Popped = frame;
        }
        // Waits for both numbers to vanish as well as for the enemy to be empty, so the last
        // change is recorded before the loop ends.
        if (enemy && enemy->CharacterCount() == 0 && b.empty() && e.empty()) break;
    }
    ASSERT_TRUE(base && enemy);
    // Six against three: three real pairs, each kill takes one from both sides.
    ASSERT_EQ(deaths.size(), 6u);
    EXPECT_EQ(baseDrops, enemyDrops) << "both numbers drop on the same frames";
    for (const Death& d : deaths) {
        ASSERT_GE(d.Popped, 0) << "a pop where the figure fell, killed in frame " << d.Frame;
        EXPECT_TRUE(std::find(baseDrops.begin(), baseDrops.end(), d.Popped) != baseDrops.end())
            << "the pop of the kill in frame " << d.Frame << " shows in frame " << d.Popped
            << ", with both numbers dropping";
        // A kill in frame 200 may show its pop up to frame 203.
        EXPECT_LE(d.Popped - d.Frame, 3) << "within a few frames of the kill";
    }
    game->Finish();
}

TEST(FightLinesInPlay, TheCheerPushesInOnTheCrowdAndIsBackBeforeTheWinPanel) {
    Log::SetConsoleMinLevel(LogLevel::Error);
    TempDir dir;
    auto game = Autoplay(0, dir);
    ASSERT_TRUE(game);
    bool panel = false;
    float pushAtPanel = -1, most = 0, grownMost = 0, before = 0;
    // Sampled inside the signal, so it holds the camera's offset at the very moment of the win and
    // not after the rest of the step.
    SignalConnection shownPanel(UIManager::OutcomeShown, [&](bool won) {
        if (!won || !FightLines::Instance) return;
        panel = true;
        pushAtPanel = FightLines::Instance->PushOffset().Length();
    });
    // Must match the default size used by Autoplay, as the view points are computed for it.
    const float w = 720, h = 1280;
    while (game->Step()) {
        SceneCamera* cam = SceneCamera::Main();
        BaseCellController* routing = BaseCellController::Instance.Get();
        CharactersController* lead = routing && routing->BaseCell ? routing->BaseCell->Lead() : nullptr;
        if (!cam || !lead || !FightLines::Instance) continue;
        // How tall a figure of the crowd shows where it is drawn: it grows as the view moves in.
        Vec3 feet = DrawnPlacement::DrawnPosition(*lead->gameObject());
        // Projects the feet and the head and takes their vertical distance on screen; fabs makes
        // it independent of which way y runs.
        float tall = std::fabs(cam->WorldToViewPoint(feet + Vec3{0, figureHeight(*lead), 0}, w, h).y -
                               cam->WorldToViewPoint(feet, w, h).y);
        float push = FightLines::Instance->PushAmount();
        // Refreshed on every frame without a push, so it ends as the height just before the camera
        // moves in. From 80 to 104 pixels is a growth of 1.3, above the 1.25 asked for below.
        if (push == 0 && !panel) before = tall;
        if (push > 0) grownMost = std::max(grownMost, tall / std::max(before, 1e-3f));
        most = std::max(most, push);
        if (panel) {
            EXPECT_LT(FightLines::Instance->PushOffset().Length(), 1e-4f) << "still back once the panel shows";
        }
    }
    // Has to come before the check of pushAtPanel, whose starting -1 would also be under the
    // limit.
    ASSERT_TRUE(panel) << "the level was won";
    EXPECT_GT(most, 0.99f) << "the camera moved all the way in";
    EXPECT_GT(grownMost, 1.25f) << "and the cheering crowd grew on screen";
    EXPECT_LT(pushAtPanel, 1e-4f) << "back in its pose when the win panel shows";
    game->Finish();
}

TEST(FightLinesInPlay, TheEnemyThatWinsTheDecidingFightKeepsItsNumberDrawn) {
    Log::SetConsoleMinLevel(LogLevel::Error);
    TempDir dir;
    CharacterCell* enemy = nullptr;
    // Overwritten at each pairing, so it points at the latest enemy, the one in the deciding
    // fight.
    SignalConnection paired(FightController::Paired, [&](CharacterCell&, CharacterCell& e) { enemy = &e; });
    bool lost = false;
    // Latches: once a fight is lost, a later signal cannot clear it.
    SignalConnection finished(FightController::Finished, [&](bool won) { lost = lost || !won; });
    // Level 47's autoplay fights an enemy too big for its crowd and loses.
    auto game = Autoplay(46, dir);
    ASSERT_TRUE(game);
    int framesAfter = 0, drawnAfter = 0;
    bool lingering = false;
    while (game->Step()) {
        if (!lost || !enemy) continue;
        ++framesAfter;
        const std::string count = std::to_string(enemy->CharacterCount());
        // Its counter goes once play stops; from then on the number lingers.
        bool drawn = false;
        // Reset each frame, so after the loop it speaks for the last frame alone.
        lingering = false;
        for (const auto& b : ui::LabelLayout::Compute(720, 1280))
            if (b.Text == count) {
                drawn = true;
                // A label without a source is the lingering one.
                lingering = lingering || b.Source == nullptr;
            }
        drawnAfter += drawn;
    }
    EXPECT_TRUE(lingering) << "left drawn after its counter went";
    ASSERT_TRUE(lost) << "the run was lost";
    // Keeps the equality below from holding as 0 == 0.
    EXPECT_GT(framesAfter, 60);
    EXPECT_EQ(drawnAfter, framesAfter) << "the winner's number stays over it, frame after frame";
    game->Finish();
}

// The fingertip: the finger picture's pivot.
Vec2 tipOf(GameObject* finger) {
    ui::ScreenRect r = ui::RectTransform::RectOf(finger);
    Vec2 pivot = finger->GetComponent<ui::RectTransform>()->Pivot;
    // The pivot is a fraction of the rectangle: with X 100, Width 80 and pivot.x 0.25 the tip is
    // at 120.
    return {r.X + r.Width * pivot.x, r.Y + r.Height * pivot.y};
}

// Takes the least distance to any segment. A line of fewer than two points has no segment and
// gives infinity.
float distanceToPolyline(Vec2 p, const std::vector<Vec2>& line) {
    float best = std::numeric_limits<float>::infinity();
    for (size_t i = 1; i < line.size(); ++i) {
        Vec2 a = line[i - 1], b = line[i], ab = b - a;
        float len2 = ab.x * ab.x + ab.y * ab.y;
        // Clamping keeps the nearest point on the segment. From (0, 0) to (10, 0) with p at (13,
        // 4), t is 1.3 and becomes 1, so the distance is 5. Two equal points would divide by zero,
        // hence t = 0.
        float t = len2 > 0 ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.f, 1.f) : 0;
        best = std::min(best, (p - (a + ab * t)).Length());
    }
    return best;
}

TEST(DragHintInPlay, LevelOnesHandDrawsTheLevelsOwnStrokeAtEverySize) {
    Log::SetConsoleMinLevel(LogLevel::Error);
    for (auto [width, height] : {std::pair{720, 1280}, std::pair{1080, 2340}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        TempDir dir;
        Options o = apptest::HeadlessRun(0, dir.Path);
        o.Width = width;
        o.Height = height;
        auto started = HeadlessGame::Start(o);
        ASSERT_TRUE(started) << started.Error();
        HeadlessGame& game = *started.Value();
        ASSERT_TRUE(game.Step());
        GameObject* finger = game.GetScene().FindById("start_drag_finger");
        ASSERT_TRUE(finger && LevelGoal::Instance);
        ASSERT_GE(LevelGoal::Instance->HintStroke.size(), 2u) << "level 1 carries its stroke";
        auto hints = game.GetScene().FindObjectsOfType<DragHint>();
        ASSERT_EQ(hints.size(), 1u);
        EXPECT_TRUE(hints[0]->DrawsLevelStroke());

        // The first frame: the hand fully shown, and every badge clear of it.
        EXPECT_GT(finger->GetComponent<ui::Image>()->ImageColor.a, 0.9f) << "no faded ghost of a hand";
        auto badges = ui::LabelLayout::Compute(float(width), float(height));
        EXPECT_EQ(badges.size(), 2u) << "both crowds' numbers show from the first frame";
        for (const auto& b : badges)
            EXPECT_FALSE(ui::LabelLayout::Overlap(b.Rect, ui::RectTransform::RectOf(finger))) << b.Text;

        // A whole loop: while pressed, the fingertip is on the stroke's cells as the camera shows them.
        std::vector<Vec2> line;
        for (const Vec3& cell : LevelGoal::Instance->HintStroke) {
            // A stroke point's y is depth on the ground, so (3, 7) becomes (3, 0, 7) in the world.
            // The line is projected once, ahead of the loop, and so relies on the camera keeping
            // its pose.
            Vec3 s = SceneCamera::Main()->WorldToViewPoint({cell.x, 0, cell.y}, float(width), float(height));
            line.push_back({s.x, s.y});
        }
        // Scales the tolerance with the screen: 2 pixels at height 1280, about 3.7 at 2340.
        const float unit = float(height) / 1280;
        float nearestEnd = std::numeric_limits<float>::infinity();
        int onStroke = 0;
        for (int i = 0; i < 160; ++i) {
            ASSERT_TRUE(game.Step());
            // Frames with the hand even slightly faded are skipped; only the fully shown finger is
            // held to the stroke.
            if (finger->GetComponent<ui::Image>()->ImageColor.a < 0.99f) continue;
            Vec2 tip = tipOf(finger);
            EXPECT_LT(distanceToPolyline(tip, line), 2 * unit) << "frame " << i;
            nearestEnd = std::min(nearestEnd, (tip - line.back()).Length());
            ++onStroke;
        }
        // Shows that enough frames were really measured, since a hand that stayed faded would skip
        // them all.
        EXPECT_GT(onStroke, 60);
        EXPECT_LT(nearestEnd, 2 * unit) << "the finger goes all the way to the enemy";
        game.Finish();
    }
}

}  // namespace
