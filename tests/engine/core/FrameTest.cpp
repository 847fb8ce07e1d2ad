// The frame order, component steps and their start rules.
#include <string>
#include <vector>

#include "tests/support/SceneFixture.h"

using namespace engine;

namespace {
// The log every component and hook in these tests writes to. Tests compare it whole or by
// position, so the fixture clears it at construction and nothing carries over from an earlier
// test.
std::vector<std::string> trace;

class Stepper : public Component {
    BURROW_COMPONENT(Stepper)
public:
    // Read at the moment of logging, so a new tag changes later entries only: the object Spawner
    // makes logs "s.awake" first and "late.start" in the next frame.
    std::string Tag = "s";
    // Waits before it logs, so an entry marks a resumption by the frame, not the start of the
    // routine. The two waiters below have the same shape.
    Routine frameWaiter() {
        for (;;) {
            co_await NextFrame{};
            trace.push_back(Tag + ".routine");
        }
    }
    Routine endWaiter() {
        for (;;) {
            co_await EndOfFrame{};
            trace.push_back(Tag + ".end");
        }
    }
    Routine physicsWaiter() {
        for (;;) {
            co_await NextPhysicsStep{};
            trace.push_back(Tag + ".physics-routine");
        }
    }
    void Call() { trace.push_back(Tag + ".call"); }

protected:
    void Awake() override { trace.push_back(Tag + ".awake"); }
    void Start() override { trace.push_back(Tag + ".start"); }
    void FixedUpdate() override { trace.push_back(Tag + ".fixed"); }
    void Update() override { trace.push_back(Tag + ".update"); }
    void LateUpdate() override { trace.push_back(Tag + ".late"); }
    void OnDestroy() override { trace.push_back(Tag + ".destroy"); }
};

// Spawns a Stepper during its frame step.
class Spawner : public Component {
    BURROW_COMPONENT(Spawner)
public:
    Stepper* Spawned = nullptr;

protected:
    void Update() override {
        // Makes one object only; without this return every frame would add another and log
        // "spawned" again.
        if (Spawned) return;
        GameObject* o = gameObject()->GetScene()->CreateObject("late");
        Spawned = o->AddComponent<Stepper>();
        Spawned->Tag = "late";
        trace.push_back("spawned");
    }
};

// Overrides nothing; must never be put on a step list.
class Idle : public Component {
    BURROW_COMPONENT(Idle)
};
}  // namespace

BURROW_REGISTER(Stepper) { type.Field("Tag", &Stepper::Tag); }
BURROW_REGISTER(Spawner) {}
BURROW_REGISTER(Idle) {}

class FrameTest : public testsupport::SceneFixture {
protected:
    FrameTest() { trace.clear(); }
};

TEST_F(FrameTest, OneFrameRunsItsStepsInOrder) {
    Time::SetFixedDeltaTime(1.f / 60.f);  // exactly one physics step per frame
    auto* s = Spawn<Stepper>();
    s->StartRoutine(s->frameWaiter());
    s->StartRoutine(s->endWaiter());
    s->StartRoutine(s->physicsWaiter());
    // Even with a delay of 0 the call waits for the frame. Run at once, its entry would be lost to
    // the clear below and the comparison would fail.
    s->Invoke(&Stepper::Call, 0.f);
    trace.clear();
    // The fixture latches input there; the trace takes the hook's place.
    scene->FrameStartHook = [] { trace.push_back("frame start"); };
    scene->RenderHook = [] { trace.push_back("render"); };
    Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"frame start", "s.start", "s.fixed", "s.physics-routine", "s.update", "s.routine",
                                               "s.call", "s.late", "render", "s.end"}));
}

// Covers both gates. An inactive object gets no Start, and it stays owed until the object is
// active again; a component that has already started falls silent once Enabled is off.
TEST_F(FrameTest, StepsNeedAStartAndAnActiveEnabledObject) {
    auto* s = Spawn<Stepper>();
    EXPECT_EQ(trace, std::vector<std::string>{"s.awake"});
    s->gameObject()->SetActive(false);
    trace.clear();
    Frames(3);
    EXPECT_TRUE(trace.empty());
    s->gameObject()->SetActive(true);
    Frame();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front(), "s.start");
    trace.clear();
    s->Enabled = false;
    Frame();
    EXPECT_TRUE(trace.empty());
}

// Here the component joins an object that is already inactive, so Awake is held back as well.
// SetActive(true) runs it inside the call, before any frame.
TEST_F(FrameTest, HiddenObjectWakesAndStartsWhenFirstShown) {
    GameObject* screen = Make("screen");
    screen->SetActive(false);
    auto* s = Add<Stepper>(screen);
    Frames(2);
    EXPECT_TRUE(trace.empty());
    screen->SetActive(true);
    EXPECT_EQ(trace, std::vector<std::string>{"s.awake"});
    Frame();
    // The trace was not cleared, so entry 0 is still "s.awake".
    EXPECT_EQ(trace[1], "s.start");
    EXPECT_TRUE(s->HasStarted());
}

TEST_F(FrameTest, ComponentMadeDuringAFrameStartsBeforeItsFirstStep) {
    auto* sp = Spawn<Spawner>();
    Frame();
    ASSERT_NE(sp->Spawned, nullptr);
    // Woken at once, but no step in the frame that made it.
    EXPECT_EQ(trace, (std::vector<std::string>{"s.awake", "spawned"}));  // Tag is set after Awake
    trace.clear();
    Frame();
    EXPECT_EQ(trace.front(), "late.start");
    // Frames last 1/60 s and a physics step 0.02 s. Two frames make about 0.033 s, enough for one
    // step, so "late.fixed" can follow Start in this second frame.
    EXPECT_EQ(trace[1], "late.fixed");
}

// 60 frames of 1/60 s make one second, and 1 / 0.02 gives 50 physics steps. At time scale 0 game
// time stands still, so physics stops while Update still runs once per frame.
TEST_F(FrameTest, PhysicsStepsFollowGameTime) {
    auto* s = Spawn<Stepper>();
    (void)s;
    Frames(60);  // one second at 0.02 s per physics step
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "s.fixed"), 50);
    trace.clear();
    Time::SetTimeScale(0);
    Frames(30);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "s.fixed"), 0);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "s.update"), 30);
}

// Both components are plain locals without an object or a scene. Stepper also overrides Awake,
// Start and OnDestroy, yet the mask holds only the three repeated steps.
TEST_F(FrameTest, OnlyComponentsThatOverrideAStepAreCalled) {
    Idle idle;
    Stepper stepper;
    EXPECT_EQ(idle.StepMask(), 0);
    EXPECT_EQ(stepper.StepMask(), StepUpdate | StepFixed | StepLate);
}

TEST_F(FrameTest, DestroyReadsAbsentAtOnceAndReleasesAtFrameEnd) {
    auto* s = Spawn<Stepper>();
    Ref<Stepper> ref = s;
    Ref<GameObject> obj = s->gameObject();
    Frame();
    trace.clear();
    scene->Destroy(s->gameObject());
    EXPECT_FALSE(ref);
    EXPECT_FALSE(obj);
    EXPECT_TRUE(trace.empty());  // OnDestroy comes with the release
    Frame();
    // The only entry of that frame: an object marked for destruction gets no further Update,
    // though it is not yet released.
    EXPECT_EQ(trace, std::vector<std::string>{"s.destroy"});
    EXPECT_TRUE(scene->Roots().empty());
}

TEST_F(FrameTest, DelayedDestroyWaitsGameTime) {
    auto* s = Spawn<Stepper>();
    Ref<Stepper> ref = s;
    scene->Destroy(s->gameObject(), 1.5f);
    // 1.45 s stops short of the 1.5 s delay and the next 0.1 s passes it, which leaves a few
    // frames of slack on either side for rounding.
    RunFor(1.45f);
    EXPECT_TRUE(ref);
    RunFor(0.1f);
    EXPECT_FALSE(ref);
}

// Only the parent is passed to Destroy, yet a reference to a component on its child reads empty at
// once, before the frame ends.
TEST_F(FrameTest, DestroyingAParentTakesItsChildren) {
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    auto* s = Add<Stepper>(child);
    Ref<Stepper> ref = s;
    scene->Destroy(parent);
    EXPECT_FALSE(ref);
    Frame();
    EXPECT_TRUE(scene->Roots().empty());
}

TEST_F(FrameTest, LoadSceneKeepsOnlySurvivors) {
    GameObject* keep = Make("keep");
    keep->DontDestroyOnLoad = true;
    Ref<GameObject> gone = Make("gone");
    std::string loaded;
    // Runs inside Frame, not inside LoadScene, so the captured string must outlive that call.
    // Survivors keep their place ahead of what the loader creates, hence "keep" at 0 and "fresh"
    // at 1.
    scene->SceneLoader = [&](Scene& s, const std::string& name) {
        loaded = name;
        s.CreateObject("fresh");
        return true;
    };
    scene->LoadScene("main");
    EXPECT_TRUE(gone);  // at the end of the frame, not before
    Frame();
    EXPECT_FALSE(gone);
    EXPECT_EQ(loaded, "main");
    ASSERT_EQ(scene->Roots().size(), 2u);
    EXPECT_EQ(scene->Roots()[0]->Name, "keep");
    EXPECT_EQ(scene->Roots()[1]->Name, "fresh");
}
