// Transforms, references, templates, callbacks, view notices and random numbers.
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Signal.h"
#include "tests/support/SceneFixture.h"

using namespace engine;

namespace {
// Holds one field of each reference kind the tests need: an object, a component, a list and a hook
// that calls a command by name.
class Linker : public Component {
    BURROW_COMPONENT(Linker)
public:
    Ref<GameObject> Target;
    Ref<Linker> Peer;
    std::vector<Ref<GameObject>> Items;
    EventHook OnPing;
    int Pings = 0;
    void Ping() { ++Pings; }
};

// Compares with a tolerance, since rotations go through float sines and cosines and rarely give
// exact values.
void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
}  // namespace

// The strings are the keys used elsewhere: FindField looks up the field names, and a hook binding
// or RunCommand reaches Ping through its command name.
BURROW_REGISTER(Linker) {
    type.Field("Target", &Linker::Target);
    type.Field("Peer", &Linker::Peer);
    type.Field("Items", &Linker::Items);
    type.Field("OnPing", &Linker::OnPing);
    type.Command("Ping", &Linker::Ping);
}

using ObjectTest = testsupport::SceneFixture;

TEST_F(ObjectTest, TransformParentingAndDetachKeepWorldPlacement) {
    GameObject* parent = Make("parent");
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetEulerAngles({0, 90, 0});
    parent->transform()->SetLocalScale({2, 2, 2});
    GameObject* child = Make("child", parent);
    child->transform()->SetLocalPosition({1, 0, 0});
    // +x turned 90 degrees about y is -z, doubled by the scale.
    expectNear(child->transform()->Position(), {10, 0, -2});
    // With true the world placement is kept, so the local values are rewritten: without a parent,
    // the local scale has to take over the 2 that came from the parent.
    child->transform()->SetParent(nullptr, true);
    expectNear(child->transform()->Position(), {10, 0, -2});
    expectNear(child->transform()->LossyScale(), {2, 2, 2});
    // With false the local values are kept and the world placement moves instead: (10, 0, -2) is
    // doubled, turned and shifted by the parent to (6, 0, -20).
    child->transform()->SetParent(parent->transform(), false);
    expectNear(child->transform()->LocalPosition(), {10, 0, -2});
    // An object's own position, seen from its own space, is the origin; the expected expression
    // comes to zero.
    expectNear(child->transform()->InverseTransformPoint(child->transform()->Position()),
               child->transform()->LocalPosition() * 0 + Vec3{0, 0, 0});
}

// References that point inside the template must lead to the matching object in the clone, while
// those that point outside stay as they are.
TEST_F(ObjectTest, InstantiateClonesAndRewiresInternalReferences) {
    GameObject* outside = Make("outside");
    GameObject* tmpl = scene->CreateTemplate("crowd");
    tmpl->transform()->SetPosition({1, 2, 3});
    GameObject* a = scene->CreateTemplateChild("a", tmpl);
    GameObject* b = scene->CreateTemplateChild("b", tmpl);
    auto* la = a->AddComponent<Linker>();
    auto* lb = b->AddComponent<Linker>();
    la->Target = b;
    la->Peer = lb;
    // One item inside the template and one outside, so a single list needs both treatments.
    la->Items = {Ref<GameObject>(a), Ref<GameObject>(outside)};
    la->OnPing.Bindings.push_back({RefBase(b), "Linker", "Ping"});
    // Parts of a template are not active in the hierarchy, unlike objects of the running scene.
    EXPECT_FALSE(a->ActiveInHierarchy());

    GameObject* clone = scene->Instantiate(tmpl);
    expectNear(clone->transform()->Position(), {1, 2, 3});
    auto* ca = clone->FindChild("a")->GetComponent<Linker>();
    auto* cb = clone->FindChild("b")->GetComponent<Linker>();
    EXPECT_EQ(ca->Target.Get(), clone->FindChild("b"));
    EXPECT_EQ(ca->Peer.Get(), cb);
    EXPECT_EQ(ca->Items[0].Get(), clone->FindChild("a"));
    EXPECT_EQ(ca->Items[1].Get(), outside);  // outside the template: unchanged
    // The binding's target must have been rewired too: the ping reaches the clone's b, and the
    // template's own b stays at zero.
    ca->OnPing.Invoke();
    EXPECT_EQ(cb->Pings, 1);
    EXPECT_EQ(lb->Pings, 0);

    // Under a parent the template's position counts as local: (1, 2, 3) plus the parent's later
    // move to (5, 0, 0) gives (6, 2, 3).
    GameObject* under = scene->Instantiate(tmpl, outside);
    outside->transform()->SetPosition({5, 0, 0});
    expectNear(under->transform()->Position(), {6, 2, 3});
}

TEST_F(ObjectTest, CallbackListenersCompareByValue) {
    auto* l = Spawn<Linker>();
    auto* m = Spawn<Linker>();
    CalbackIe cb;
    cb.Invoke();  // no listener: nothing
    cb.AddListener(l, &Linker::Ping);
    cb.AddListener(m, &Linker::Ping);
    // The listener is found by an equal object and method, not by a handle. m has the same method
    // on another object and must stay.
    cb.RemoveListener(l, &Linker::Ping);
    cb.Invoke();
    EXPECT_EQ(l->Pings, 0);
    EXPECT_EQ(m->Pings, 1);
    scene->Destroy(m->gameObject());
    cb.Invoke();  // a listener on a destroyed object is skipped
    // Reading m is still valid here, because no frame has run since Destroy and the release comes
    // only at the end of a frame.
    EXPECT_EQ(m->Pings, 1);
}

TEST_F(ObjectTest, RegistryFindsFieldsAndCommands) {
    const ComponentType* t = Registry::Find("Linker");
    ASSERT_NE(t, nullptr);
    // Registration passed only a pointer to the member, so the kind has to follow from the
    // member's C++ type.
    EXPECT_EQ(t->FindField("Items")->Kind, FieldKind::RefList);
    EXPECT_EQ(t->FindField("OnPing")->Kind, FieldKind::Hook);
    auto* l = Spawn<Linker>();
    EXPECT_TRUE(Registry::RunCommand(l, "Ping"));
    // An unknown command is reported by the result and runs nothing; the count below stays at 1.
    EXPECT_FALSE(Registry::RunCommand(l, "Pong"));
    EXPECT_EQ(l->Pings, 1);
}

// The int range leaves out its upper end, the float range may return it, and Value stays below 1.
TEST(RandomTest, RangesKeepTheirEnds) {
    Random::Seed(42);
    bool sawMin = false;
    for (int i = 0; i < 20000; ++i) {
        int n = Random::Range(0, 3);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 3);
        float f = Random::Range(2.f, 3.f);
        ASSERT_GE(f, 2.f);
        ASSERT_LE(f, 3.f);
        float v = Random::Value();
        ASSERT_GE(v, 0.f);
        ASSERT_LT(v, 1.f);
        // With three possible results, 20000 draws without a single zero are practically
        // impossible unless the lower end is left out.
        sawMin |= n == 0;
    }
    EXPECT_TRUE(sawMin);
    // An empty int range gives back its lower end.
    EXPECT_EQ(Random::Range(5, 5), 5);
    Random::Seed(7);
    float a = Random::Value();
    Random::Seed(7);
    EXPECT_EQ(a, Random::Value());
}

TEST(RandomTest, TheViewStreamNeverMovesTheGamesNumbers) {
    // Returns the first two game numbers after a fixed seed, with the given number of view draws
    // between them. If the streams shared state, the second number would change with the count.
    auto gameAfter = [](int viewDraws) {
        Random::Seed(9);
        float first = Random::Value();
        for (int i = 0; i < viewDraws; ++i) ViewRandom::Range(0.f, 1.f);
        return std::pair{first, Random::Value()};
    };
    EXPECT_EQ(gameAfter(0), gameAfter(1000));
    // One call to Random::Seed restarts the view stream as well, so the same seed repeats its
    // first value.
    Random::Seed(9);
    float v = ViewRandom::Value();
    Random::Seed(9);
    EXPECT_EQ(v, ViewRandom::Value()) << "seeded with the game's seed";
    EXPECT_NE(v, Random::Value()) << "but a stream of its own";
}

TEST(SignalTest, ListenersComeAndGoBetweenEmits) {
    Signal<int> s;
    std::vector<int> heard;
    s.Emit(1);  // nobody listens: nothing
    // The id is kept because this listener is removed by hand further down; the scoped one below
    // needs none.
    int a = s.Connect([&](int v) { heard.push_back(v); });
    {
        SignalConnection scoped(s, [&](int v) { heard.push_back(10 * v); });
        s.Emit(2);
    }
    s.Emit(3);  // the scoped listener has gone with its connection
    // One that leaves while the notice runs still hears it; one added meanwhile does not yet.
    int b = 0;
    // b is captured by reference because its value exists only once Connect has returned. The body
    // still uses its captures after disconnecting itself, so the signal must keep a leaving
    // listener alive until its call ends.
    b = s.Connect([&](int v) {
        heard.push_back(100 * v);
        s.Disconnect(b);
        s.Connect([&](int w) { heard.push_back(1000 * w); });
    });
    s.Emit(4);
    s.Disconnect(a);
    s.Emit(5);
    // Emit(2) gives 2 and 20, Emit(3) gives 3, and Emit(4) gives 4 and 400 but not 4000. For
    // Emit(5) only the listener added during the fourth notice is left, giving 5000.
    EXPECT_EQ(heard, (std::vector<int>{2, 20, 3, 4, 400, 5000}));
}
