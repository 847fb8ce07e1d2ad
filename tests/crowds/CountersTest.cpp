// Crowd counters: the number shown, the scale table, following and removal.
#include "crowds/CounterCellOneCharacter.h"
#include "crowds/CounterHpBoss.h"
#include "crowds/CounterPersi.h"
#include "engine/ui/Badge.h"
#include "engine/ui/Widgets.h"
#include "tests/crowds/CrowdFixture.h"

using namespace engine;
using crowdtest::CrowdFixture;

namespace {

// Each test builds a crowd, attaches counters with MakeCounter, advances time with Step and then
// reads the label, the visual's scale or the removal record. Nothing is refreshed between steps,
// so a check on a shown number has to follow a Step.
class CountersTest : public CrowdFixture {
protected:
    // Bookkeeping kept outside the scene, so it can still be read after the counter's object is
    // destroyed. Only one of Crowd, Boss and Persi is set, and Label or Mesh is filled to match;
    // the others stay null.
    struct Counter {
        GameObject* Object;
        CounterCellOneCharacter* Crowd = nullptr;
        CounterHpBoss* Boss = nullptr;
        CounterPersi* Persi = nullptr;
        ui::Text* Label = nullptr;
        ui::TextMesh* Mesh = nullptr;
        GameObject* Visual = nullptr;
        Animator* Anim = nullptr;
        int Removed = 0;
        // Stays empty for a boss counter, whose listener only counts removals.
        std::string ShownAtRemoval;  // the label as it reads when the counter removes itself
    };
    // A counter object with a label and a visual child carrying the animator.
    std::unique_ptr<Counter> MakeCounter(CharacterCell* cell, BossController* boss = nullptr, bool persi = false) {
        // Allocated on the heap so its address survives the return: the OnDead listeners below
        // capture that raw pointer, and the record must be alive whenever they fire.
        auto c = std::make_unique<Counter>();
        // Waking is held back here, so cell or boss, text, anim and Padding are all assigned
        // before the counter's Awake runs.
        Authored([&](std::vector<GameObject*>& made) {
            c->Object = Make("counter");
            c->Visual = Make("visual", c->Object);
            c->Anim = c->Visual->AddComponent<Animator>();
            // The persi flag wins over a boss pointer, and with neither given the plain crowd
            // counter is built. This kind gets no animator reference, so Anim and Visual are of no
            // use for checking it.
            if (persi) {
                c->Mesh = c->Object->AddComponent<ui::TextMesh>();
                c->Persi = c->Object->AddComponent<CounterPersi>();
                c->Persi->cell = cell;
                c->Persi->text = c->Mesh;
                // The text is copied inside the listener because the mesh is gone along with its
                // object by the time a test can look.
                c->Persi->OnDead.AddListener([p = c.get()] { ++p->Removed, p->ShownAtRemoval = p->Mesh->Value; });
            } else if (boss) {
                c->Label = c->Object->AddComponent<ui::Text>();
                c->Boss = c->Object->AddComponent<CounterHpBoss>();
                c->Boss->boss = boss;
                c->Boss->text = c->Label;
                c->Boss->anim = c->Anim;
                c->Boss->Padding = {0, 2, 0};
                c->Boss->OnDead.AddListener([p = c.get()] { ++p->Removed; });
            } else {
                c->Label = c->Object->AddComponent<ui::Text>();
                c->Crowd = c->Object->AddComponent<CounterCellOneCharacter>();
                c->Crowd->cell = cell;
                c->Crowd->text = c->Label;
                c->Crowd->anim = c->Anim;
                c->Crowd->Padding = {0, 1, 0};
                c->Crowd->OnDead.AddListener([p = c.get()] { ++p->Removed, p->ShownAtRemoval = p->Label->Value; });
            }
            made.push_back(c->Object);
        });
        return c;
    }
    // One physics step's worth of frames (0.02 s at 60 frames per second: one or two frames).
    void Step() { RunFor(0.02f); }
};

// The expected scale is a tenth of the count, held between 1 and 2: 9 gives 0.9 and is raised to
// 1, 15 gives 1.5, and 25 gives 2.5 and is cut to 2.
TEST_F(CountersTest, ScaleFollowsTheCrowdSizeBetweenItsBounds) {
    struct Case {
        int count;
        float scale;
    };
    const Case cases[] = {{1, 1.f}, {9, 1.f}, {10, 1.f}, {11, 1.1f}, {15, 1.5f}, {19, 1.9f}, {20, 2.f}, {25, 2.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // Clears out the previous case's crowd, cell and counter, so each size is measured in a
        // scene of its own.
        scene->Clear();
        auto crowd = MakeCrowd({0, 0, 0}, c.count);
        auto* cell = MakeCell(CharacterType::Enemy, {0, 0, 0}, crowd);
        auto counter = MakeCounter(cell);
        Step();
        EXPECT_EQ(counter->Label->Value, std::to_string(c.count));
        EXPECT_NEAR(counter->Visual->transform()->LocalScale().x, c.scale, 1e-5f);
        // Both axes must grow together, or the number would look stretched.
        EXPECT_EQ(counter->Visual->transform()->LocalScale().y, counter->Visual->transform()->LocalScale().x);
    }
}

// With a spacing of 2 the three characters stand at x = -4, -2 and 0, so the death of the first
// must move the counter from above -4 to above -2.
TEST_F(CountersTest, FollowsTheFirstCharacterAndJumpsWhenItDies) {
    auto crowd = MakeCrowd({0, 0, 0}, 3, 2.f);
    auto* cell = MakeCell(CharacterType::Enemy, {0, 0, 0}, crowd);
    auto counter = MakeCounter(cell);
    // Characters only start at their first frame, so this one has to pass before SetCharacters
    // uses them.
    Frame();
    cell->SetCharacters();
    Step();
    EXPECT_EQ(counter->Object->transform()->Position(), crowd[0].Controller->Position() + Vec3(0, 1, 0));
    crowd[0].Controller->Dead();
    Step();
    EXPECT_EQ(counter->Label->Value, "2");
    // Exact equality after a single step: the counter has to jump to the next character, and a
    // gradual glide would fail here.
    EXPECT_EQ(counter->Object->transform()->Position(), crowd[1].Controller->Position() + Vec3(0, 1, 0));
}

TEST_F(CountersTest, RemovedWhenTheCrowdIsGoneShowingZeroForOneStepAtMost) {
    auto crowd = MakeCrowd({0, 0, 0}, 2);
    auto* cell = MakeCell(CharacterType::Enemy, {0, 0, 0}, crowd);
    auto counter = MakeCounter(cell);
    auto persi = MakeCounter(cell, nullptr, true);
    // These references turn false once their objects are destroyed, which the raw Object pointers
    // cannot show. They are taken while both objects still exist.
    Ref<GameObject> object(counter->Object), persiObject(persi->Object);
    Step();
    EXPECT_EQ(persi->Mesh->Value, "2");
    cell->SetEmpty();
    Step();
    // Removed in the very step that first shows 0.
    EXPECT_EQ(counter->ShownAtRemoval, "0");
    EXPECT_EQ(persi->ShownAtRemoval, "0");
    EXPECT_FALSE(object);
    EXPECT_FALSE(persiObject);
    EXPECT_EQ(counter->Removed, 1);
    EXPECT_EQ(persi->Removed, 1);
}

TEST_F(CountersTest, OnlyTheFollowingCountersGoWhenPlayStops) {
    auto crowd = MakeCrowd({0, 0, 0}, 4);
    // A health above zero makes MakeCharacter add a BossController, which is what makes the
    // static_cast below valid.
    auto boss = MakeCharacter({5, 0, 0}, 13);
    auto* cell = MakeCell(CharacterType::Player, {0, 0, 0}, crowd);
    // Creates the level flow that Flow.Game->Win() needs further down.
    MakeControllers(cell, {});
    auto counter = MakeCounter(cell);
    auto hp = MakeCounter(nullptr, static_cast<BossController*>(boss.Controller));
    auto persi = MakeCounter(cell, nullptr, true);
    Ref<GameObject> a(counter->Object), b(hp->Object), p(persi->Object);
    Step();
    EXPECT_EQ(hp->Label->Value, "13");
    // The boss's health drives the scale by the same tenth: 13 gives 1.3.
    EXPECT_NEAR(hp->Visual->transform()->LocalScale().x, 1.3f, 1e-5f);
    EXPECT_EQ(hp->Object->transform()->Position(), (Vec3{5, 2, 0}));
    ASSERT_TRUE(a && b && p);

    // All four characters and the boss are still alive, so a removal in the next step can only
    // come from the end of play.
    Flow.Game->Win();
    Step();
    EXPECT_FALSE(a) << "removed on win with its crowd still there";
    EXPECT_FALSE(b);
    EXPECT_TRUE(p) << "the 3D counter ignores the level flow";
    EXPECT_EQ(counter->Removed, 1);
    EXPECT_EQ(hp->Removed, 1);
}

// The winner's number stays drawn over its crowd after the win removed its
// counter, until the crowd moves on; other crowds' numbers go with their counters.
TEST_F(CountersTest, TheWinnersBadgeLingersUntilItsCrowdMovesOn) {
    auto mine = MakeCrowd({0, 0, 0}, 4);
    auto others = MakeCrowd({20, 0, 0}, 2);
    auto* cell = MakeCell(CharacterType::Player, {0, 0, 0}, mine);
    auto* collect = MakeCell(CharacterType::Collectable, {20, 0, 0}, others);
    MakeControllers(cell, {collect});
    auto counter = MakeCounter(cell);
    auto other = MakeCounter(collect);
    for (auto* c : {counter.get(), other.get()}) {
        auto* badge = c->Object->AddComponent<ui::Badge>();
        // The badge shares the text its counter writes, so the number left behind is the crowd's
        // last count, 4.
        badge->Label = c->Label;
    }
    Step();
    // While the counters exist nothing lingers, so the entry found after the win must come from
    // their removal.
    ASSERT_TRUE(ui::Badge::Lingered().empty());
    Flow.Game->Win();
    Step();
    ASSERT_EQ(ui::Badge::Lingered().size(), 1u) << "the player's number only";
    EXPECT_EQ(ui::Badge::Lingered()[0].Text, "4");
    // Both moves below start from this saved spot, so they don't add up: half a unit keeps the
    // badge, 30 units drop it. Moving the first character alone is enough; the other three stay
    // put.
    Vec3 at = mine[0].Object->transform()->Position();
    mine[0].Object->transform()->SetPosition(at + Vec3{0.5f, 0, 0});
    EXPECT_EQ(ui::Badge::Lingered().size(), 1u) << "a cheer's hop is not moving on";
    mine[0].Object->transform()->SetPosition(at + Vec3{30, 0, 0});
    EXPECT_TRUE(ui::Badge::Lingered().empty()) << "gone once the crowd walks off";
}

TEST_F(CountersTest, BossCounterGoesWithTheBossOnce) {
    // Two points of health: the first hit leaves 1 and a living counter, the second is fatal.
    auto boss = MakeCharacter({5, 0, 0}, 2);
    auto hp = MakeCounter(nullptr, static_cast<BossController*>(boss.Controller));
    Ref<GameObject> o(hp->Object);
    Step();
    boss.Controller->DealDamage();
    Step();
    EXPECT_EQ(hp->Label->Value, "1");
    EXPECT_TRUE(o);
    // Destroyed together with its last hit: the count and follow steps both see it, one removal.
    boss.Controller->DealDamage();
    Destroy(boss.Object);
    // No frame ran between the fatal hit and Destroy, so this step meets both at once, and Removed
    // must still end at 1.
    Step();
    EXPECT_FALSE(o);
    EXPECT_EQ(hp->Removed, 1);
}

TEST_F(CountersTest, EatingSetsTheAddParameter) {
    auto me = MakeCharacter({0, 0, 0});
    auto food = MakeCharacter({1, 0, 0});
    auto* base = MakeCell(CharacterType::Player, {0, 0, 0}, {me});
    auto* cell = MakeCell(CharacterType::Collectable, {1, 0, 0}, {food});
    auto counter = MakeCounter(base);
    Step();
    // Checked after a first step, so the true value below can only come from eating and not from
    // the counter's own start.
    EXPECT_FALSE(counter->Anim->GetBool("add"));
    base->GoToCell(cell);
    // No frame passes after GoToCell, so the parameter has to be set within that call. The label
    // catches up at the next step, going from 1 to 2.
    EXPECT_TRUE(counter->Anim->GetBool("add"));
    Step();
    EXPECT_EQ(counter->Label->Value, "2");
}

}  // namespace
