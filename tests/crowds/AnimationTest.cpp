// Character animation parameters, death visuals and the IK blends.
#include <cmath>

#include "crowds/IkTests.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/Rigidbody.h"
#include "flow/PlayerSkins.h"
#include "prefs/GamePrefs.h"
#include "tests/crowds/CrowdFixture.h"
#include "tests/prefs/PrefsTestSupport.h"

using namespace engine;
using crowdtest::CrowdFixture;

namespace {

using AnimationTest = CrowdFixture;

TEST_F(AnimationTest, MoveNeedsASpeedAboveOneTenth) {
    struct Case {
        Vec3 velocity;
        bool moving;
    };
    // The limit is strict, so exactly 0.1 is still standing. It applies to the length and not to
    // each axis: (0.08, 0, 0.08) is about 0.113 long and counts as moving.
    const Case cases[] = {{{0, 0, 0}, false},      {{0.1f, 0, 0}, false},     {{0, 0, -0.1f}, false},
                          {{0.1001f, 0, 0}, true}, {{0.08f, 0, 0.08f}, true}, {{3, 0, 0}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(CharacterAnimationController::IsMoving(c.velocity), c.moving) << c.velocity.x << " " << c.velocity.z;
}

// The references are looked up at start, so a frame has to pass before they are checked or used.
TEST_F(AnimationTest, ParametersFollowTheCharacter) {
    auto c = MakeCharacter({0, 0, 0});
    Frame();
    auto* anim = c.Object->GetComponent<CharacterAnimationController>();
    EXPECT_EQ(anim->anim.Get(), c.Anim) << "looked up at start";
    EXPECT_EQ(anim->controller.Get(), c.Controller);
    anim->SetFight();
    // Set by hand to a value that does not fit a standing character, so the false below can only
    // come from SetFree recomputing it.
    c.Anim->SetBool("Move", true);
    c.Controller->SetFree();  // clears "Fight" and recomputes "Move" in the same step
    EXPECT_FALSE(c.Anim->GetBool("Fight"));
    EXPECT_FALSE(c.Anim->GetBool("Move"));
    c.Controller->SetWin();
    EXPECT_TRUE(c.Anim->IsTriggerSet("Win"));
    anim->SetDead();
    EXPECT_FALSE(c.Anim->Enabled);
}

// Dead has to switch on the particles and the ragdoll, detach the particles and let the ragdoll's
// bodies fall, before the character itself is destroyed a little later.
TEST_F(AnimationTest, DeathReleasesParticlesAndRagdoll) {
    auto c = MakeCharacter({0, 3, 0});
    GameObject *particles = nullptr, *ragdoll = nullptr, *limb = nullptr, *hidden = nullptr;
    Authored([&](std::vector<GameObject*>& made) {
        GameObject* ground = Make("ground");
        ground->AddComponent<PlaneCollider>();
        made.push_back(ground);
        particles = Make("particles", c.Object);
        // Half a unit above a character at y = 3 is 3.5 in the world; detaching must keep that
        // world position and not the local one.
        particles->transform()->SetLocalPosition({0, 0.5f, 0});
        particles->AddComponent<ParticleSystem>();
        particles->SetActive(false);
        ragdoll = Make("ragdoll", c.Object);
        limb = Make("limb", ragdoll);
        auto* body = limb->AddComponent<Rigidbody>();
        // Kinematic bodies are not moved by physics, so the limb holds its place until death
        // clears the flag.
        body->IsKinematic = true;
        hidden = Make("hidden", c.Object);
        hidden->AddComponent<Rigidbody>()->IsKinematic = true;
        hidden->SetActive(false);
        ragdoll->SetActive(false);
        auto* v = c.Object->AddComponent<CharacterVisual>();
        v->Particles = particles;
        v->Ragdoll = ragdoll;
        c.Controller->VisualEvect = v;
    });
    Frame();
    // A Ref turns false once its object is destroyed, which a raw pointer could not show after the
    // run below.
    Ref<GameObject> character(c.Object);
    c.Controller->Dead();
    EXPECT_TRUE(particles->ActiveSelf());
    EXPECT_EQ(particles->Parent(), nullptr) << "detached so it outlives the character";
    EXPECT_EQ(particles->transform()->Position(), (Vec3{0, 3.5f, 0}));
    EXPECT_TRUE(ragdoll->ActiveSelf());
    EXPECT_FALSE(limb->GetComponent<Rigidbody>()->IsKinematic);
    EXPECT_TRUE(hidden->GetComponent<Rigidbody>()->IsKinematic) << "inactive parts are left alone";

    // Physics takes the limb down onto the ground; the particles stay after the character goes.
    Ref<GameObject> kept(particles);
    RunFor(2);
    EXPECT_FALSE(character);
    EXPECT_TRUE(kept);
}

TEST_F(AnimationTest, RagdollFallsOntoTheGround) {
    MakeCharacter({0, 3, 0});  // a character in the scene, as a ragdoll has one
    GameObject* ragdoll = nullptr;
    Authored([&](std::vector<GameObject*>& made) {
        GameObject* ground = Make("ground");
        ground->AddComponent<PlaneCollider>();
        made.push_back(ground);
        // A ragdoll kept apart from the character, so it can be watched after the character is gone.
        ragdoll = Make("ragdoll");
        // The centre starts at y = 3 and the body has radius 0.1, so on the plane at y = 0 it
        // comes to rest with its centre at 0.1.
        ragdoll->transform()->SetPosition({0, 3, 0});
        auto* body = ragdoll->AddComponent<Rigidbody>();
        body->IsKinematic = true;
        body->Radius = 0.1f;
        ragdoll->SetActive(false);
        made.push_back(ragdoll);
        // The visual sits on the ragdoll and names that same object as its Ragdoll, so Dead
        // switches on its own inactive owner and no character's removal can take it away.
        auto* v = ragdoll->AddComponent<CharacterVisual>();
        v->Ragdoll = ragdoll;
    });
    Frame();
    ragdoll->GetComponent<CharacterVisual>()->Dead();
    // Two checks in time: after 0.1 s it must have begun to fall, and a further 3 s is ample for a
    // drop of 2.9 units and for settling.
    RunFor(0.1f);
    EXPECT_LT(ragdoll->transform()->Position().y, 3.f);
    RunFor(3);
    EXPECT_NEAR(ragdoll->transform()->Position().y, 0.1f, 0.02f) << "resting on the ground plane";
}

// Particles and Ragdoll are left unset, so Dead has nothing to switch on and must still return
// normally for Colored to do its work.
TEST_F(AnimationTest, VisualWithoutParticlesOrRagdollStillRecolours) {
    auto c = MakeCharacter({0, 0, 0});
    CharacterVisual* v = nullptr;
    Authored([&](std::vector<GameObject*>&) {
        v = c.Object->AddComponent<CharacterVisual>();
        v->renderer = c.Object->AddComponent<FigureRenderer>();
        v->PlayerMaterialMaterial = Color{0.1f, 0.2f, 0.9f, 1};
    });
    Frame();
    v->Dead();
    v->Colored();
    EXPECT_EQ(v->renderer->Color, (Color{0.1f, 0.2f, 0.9f, 1}));
}

// The worn skin reaches characters flagged WearsPlayerSkin and those recoloured by Colored.
// Choosing a skin that was never bought falls back to skin 0.
TEST_F(AnimationTest, OnlyThePlayersCrowdWearsTheBoughtSkin) {
    const Color authoredPlayer{0.1f, 0.2f, 0.9f, 1}, enemyColour{0.85f, 0.3f, 0.25f, 1};
    struct Case {
        bool bought;  // BayedSkin5 stored through the guard
        int worn;     // what the player's crowd wears
    };
    for (Case c : {Case{true, 5}, Case{false, 0}}) {
        SCOPED_TRACE(c.bought);
        // A new store for each pass; otherwise skins 5 and 11 bought in the first pass would still
        // be owned in the second.
        FreshStore store;
        if (c.bought) GamePrefs::BaySkin(5);
        // Chosen in both passes, bought only in the first, so the second pass shows the fallback.
        GamePrefs::SetCurentSkin(5);
        scene->Clear();
        struct Made {
            CharacterVisual* Visual;
            FigureRenderer* Figure;
        };
        auto make = [&](bool player, Color colour) {
            auto ch = MakeCharacter({0, 0, 0});
            Made m{};
            Authored([&](std::vector<GameObject*>& made) {
                made.push_back(ch.Object);
                m.Visual = ch.Object->AddComponent<CharacterVisual>();
                m.Figure = ch.Object->AddComponent<FigureRenderer>();
                m.Figure->Color = colour;
                m.Visual->renderer = m.Figure;
                // Enemies and neutrals get the player's authored colour too, because Colored needs
                // it when skin 0 is worn.
                m.Visual->PlayerMaterialMaterial = authoredPlayer;
                m.Visual->WearsPlayerSkin = player;
            });
            return m;
        };
        Made player = make(true, authoredPlayer), enemy = make(false, enemyColour), neutral = make(false, enemyColour);
        Frame();
        const PlayerSkin& skin = PlayerSkins::All()[size_t(c.worn)];
        // Skin 0 stands for the authored colour, so its expected body comes from the character and
        // not from the skin table.
        Color body = c.worn == 0 ? authoredPlayer : skin.Body;
        EXPECT_EQ(player.Figure->Color, body);
        EXPECT_EQ(player.Figure->Accessory, skin.Accessory);
        EXPECT_EQ(enemy.Figure->Color, enemyColour) << "enemies never wear a skin";
        EXPECT_EQ(enemy.Figure->Accessory, 0);
        neutral.Visual->Colored();  // collected by the player's crowd
        EXPECT_EQ(neutral.Figure->Color, body);
        EXPECT_EQ(neutral.Figure->Accessory, skin.Accessory);
        EXPECT_EQ(neutral.Figure->AccessoryColor, skin.AccessoryColor);

        // A skin chosen in the shop meanwhile: the crowd changes at once, the enemy never.
        GamePrefs::IncreaseCoins(1000);
        // No frame passes between the choice and the checks, so Select itself has to reach the
        // living characters. The 1000 coins are there to pay for it.
        ASSERT_EQ(PlayerSkins::Select(11), PlayerSkins::Outcome::Bought);
        const PlayerSkin& king = PlayerSkins::All()[11];
        EXPECT_EQ(player.Figure->Color, king.Body);
        EXPECT_EQ(neutral.Figure->Accessory, king.Accessory);
        EXPECT_EQ(enemy.Figure->Color, enemyColour);
        // The frame lets the destruction finish before the next choice; a visual that still
        // listened then would be called after its end.
        Destroy(neutral.Visual->gameObject());
        Frame();
        EXPECT_EQ(PlayerSkins::Select(0), PlayerSkins::Outcome::Chosen) << "a destroyed character hears nothing";
        EXPECT_EQ(player.Figure->Color, authoredPlayer);
    }
}

// One figure with two of its four limb targets set: the left foot with a weight of 0.5 and the
// right hand with 1. The other two stay unset, to show that a limb without a target gets no
// weight.
class IkTestsTest : public CrowdFixture {
protected:
    GameObject* Figure = nullptr;
    Animator* Anim = nullptr;
    IkTests* Ik = nullptr;
    GameObject* LeftFoot = nullptr;
    GameObject* RightHand = nullptr;

    void SetUp() override {
        Authored([&](std::vector<GameObject*>& made) {
            Figure = Make("figure");
            Anim = Figure->AddComponent<Animator>();
            Ik = Figure->AddComponent<IkTests>();
            LeftFoot = Make("leftFootTarget");
            LeftFoot->transform()->SetPosition({1, 0, 0});
            LeftFoot->transform()->SetLocalRotation(Quat::Euler({0, 30, 0}));
            // The holder is turned by 90 degrees so that the hand target's local and world
            // rotations differ.
            RightHand = Make("rightHandTarget", Make("holder"));
            RightHand->Parent()->transform()->SetRotation(Quat::Euler({0, 90, 0}));
            RightHand->transform()->SetLocalRotation(Quat::Euler({10, 0, 0}));
            Ik->leftFootObj = LeftFoot;
            Ik->RightHandObj = RightHand;
            Ik->leftFootPositionWeights = 0.5f;
            Ik->rightHandPositionWeights = 1.0f;
            Ik->LeftFootUseRotation = true;
            Ik->RightHandUseRotation = true;
            made.push_back(Figure);
        });
        Frame();
    }
    // Frames until the blend routines have all ended.
    void Settle() {
        // The limit of 600 frames makes a blend that never ends show up in the checks that follow
        // instead of hanging the run.
        for (int i = 0; i < 600 && Ik->RunningRoutineCount() > 0; ++i) Frame();
    }
};

TEST_F(IkTestsTest, BlendInTakesTwentyStepsToTheFirstSumAboveOne) {
    EXPECT_EQ(Anim->Goal(AvatarIKGoal::LeftFoot).PositionWeight, 0) << "no weight before a blend";
    // Each step waits 0.01 s: at 100 frames per second one step per frame.
    Ik->StartBlend();
    int steps = 0;
    float last = Ik->CurrentGlobalWeight();
    for (int i = 0; i < 100 && Ik->RunningRoutineCount() > 0; ++i) {
        Frame(0.01f);
        // A step is counted when the weight changed during the frame, so two steps within one
        // frame would count as one. Hence the frame length equal to the wait.
        if (Ik->CurrentGlobalWeight() != last) ++steps, last = Ik->CurrentGlobalWeight();
    }
    EXPECT_EQ(steps, 20);
    // The weight is built by adding 0.05 again and again, and rounding makes the twentieth sum the
    // next float above 1. Multiplying the step by a count could end at another value, so the exact
    // result is pinned.
    EXPECT_EQ(Ik->CurrentGlobalWeight(), 1.0000001f);
    EXPECT_EQ(Ik->CurrentGlobalWeight(), std::nextafter(1.0f, 2.0f));

    // One more frame passes the final weight on to the animator's goals. The foot gets the smaller
    // of 0.5 and 1.0000001, the hand the smaller of 1 and 1.0000001.
    Frame();
    // Limb weights are capped by their authored weight; absent targets get nothing.
    EXPECT_EQ(Anim->Goal(AvatarIKGoal::LeftFoot).PositionWeight, 0.5f);
    EXPECT_EQ(Anim->Goal(AvatarIKGoal::LeftFoot).RotationWeight, 0.5f);
    EXPECT_EQ(Anim->Goal(AvatarIKGoal::LeftFoot).Position, (Vec3{1, 0, 0}));
    EXPECT_EQ(Anim->Goal(AvatarIKGoal::LeftFoot).Rotation, LeftFoot->transform()->LocalRotation());
    EXPECT_EQ(Anim->Goal(AvatarIKGoal::RightHand).PositionWeight, 1.0f);
    EXPECT_EQ(Anim->Goal(AvatarIKGoal::RightHand).Rotation, RightHand->transform()->Rotation())
        << "hands take the world rotation";
    // Guards the check above: if both rotations were equal, it could not tell which one the hand
    // takes.
    EXPECT_NE(RightHand->transform()->Rotation(), RightHand->transform()->LocalRotation());
    EXPECT_EQ(Anim->Goal(AvatarIKGoal::RightFoot).PositionWeight, 0);
    EXPECT_EQ(Anim->Goal(AvatarIKGoal::LeftHand).PositionWeight, 0);
}

// Steps of 0.05 down from 1.0000001 leave a tiny negative rest after the twentieth, and the blend
// ends there without clamping to 0. A definitive stop also disables the component.
TEST_F(IkTestsTest, BlendOutEndsJustBelowZero) {
    for (bool definitive : {false, true}) {
        SCOPED_TRACE(definitive);
        Ik->StartBlend();
        Settle();
        ASSERT_GT(Ik->CurrentGlobalWeight(), 1.f);
        int steps = 0;
        float last = Ik->CurrentGlobalWeight();
        Ik->StopBlend(definitive);
        for (int i = 0; i < 200 && Ik->RunningRoutineCount() > 0; ++i) {
            Frame(0.02f);
            if (Ik->CurrentGlobalWeight() != last) ++steps, last = Ik->CurrentGlobalWeight();
        }
        EXPECT_EQ(steps, 20);
        EXPECT_LT(Ik->CurrentGlobalWeight(), 0.f);
        EXPECT_GT(Ik->CurrentGlobalWeight(), -1e-6f) << "just below 0";
        EXPECT_EQ(Ik->Enabled, !definitive);
        Frame();
        // The cap only limits from above, so the small negative weight reaches the goal unchanged
        // while the component is enabled. After a definitive stop the goal is exactly 0.
        EXPECT_EQ(Anim->Goal(AvatarIKGoal::RightHand).PositionWeight, definitive ? 0.f : Ik->CurrentGlobalWeight());
        // A definitive stop leaves the component off, so it is switched on again for whatever
        // follows.
        Ik->Enabled = true;
    }
}

// The step is taken before the limit is tested: from 0 the weight goes to -0.05, which is already
// below 0 and ends the blend.
TEST_F(IkTestsTest, BlendOutFromZeroTakesOneStep) {
    Ik->StopBlend(false);
    Settle();
    EXPECT_EQ(Ik->CurrentGlobalWeight(), -0.05f);
    EXPECT_TRUE(Ik->Enabled);
}

}  // namespace
