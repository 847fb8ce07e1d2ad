// The character, boss and counter templates load and are wired within themselves.
#include "crowds/BossController.h"
#include "crowds/CharacterAnimationController.h"
#include "crowds/CharacterVisual.h"
#include "crowds/CharactersController.h"
#include "crowds/CounterCellOneCharacter.h"
#include "crowds/CounterHpBoss.h"
#include "crowds/CounterPersi.h"
#include "engine/anim/Animator.h"
#include "engine/content/ContentLoader.h"
#include "engine/nav/NavAgent.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/FigureRenderer.h"
#include "engine/ui/Widgets.h"
#include "tests/support/SceneFixture.h"

using namespace engine;

namespace {

using TemplatesTest = testsupport::SceneFixture;

// References are checked on an instantiated clone, by comparing each with the component found on
// that same clone. One that still pointed at the template's parts, or at another clone's, would
// fail, and characters would then share animation or particles.
TEST_F(TemplatesTest, CharactersAreWiredToTheirOwnParts) {
    ContentLoader loader(*scene);
    for (const char* name : {"character", "character_player", "character_collectable", "boss"}) {
        SCOPED_TRACE(name);
        auto t = loader.LoadTemplate(name);
        ASSERT_TRUE(t) << t.Error();
        GameObject* o = Instantiate(t.Value());
        auto* c = o->GetComponent<CharactersController>();
        ASSERT_NE(c, nullptr);
        // Holds in both directions: the boss template must have the component and the three
        // ordinary characters must not.
        EXPECT_EQ(o->GetComponent<BossController>() != nullptr, std::string(name) == "boss");
        auto* agent = o->GetComponent<NavAgent>();
        ASSERT_NE(agent, nullptr);
        EXPECT_FALSE(agent->Enabled) << "switched on by its cell once the level has loaded";
        EXPECT_EQ(c->animController.Get(), o->GetComponent<CharacterAnimationController>());
        EXPECT_EQ(c->VisualEvect.Get(), o->GetComponent<CharacterVisual>());
        EXPECT_EQ(o->GetComponent<CharacterAnimationController>()->anim.Get(), o->GetComponent<Animator>());
        auto* v = o->GetComponent<CharacterVisual>();
        EXPECT_EQ(v->renderer.Get(), o->GetComponent<FigureRenderer>());
        // Stops here if the reference is empty, since the next checks go through it.
        ASSERT_TRUE(v->Particles);
        EXPECT_EQ(v->Particles->Parent(), o) << "the clone's own particles";
        EXPECT_FALSE(v->Particles->ActiveSelf());
        EXPECT_NE(v->Particles->GetComponent<ParticleSystem>(), nullptr);
    }
}

// The crowd counter keeps its label and animator together on a child of the counter object, so
// scaling that child scales the text while the root stays as it is. For the boss counter only the
// presence of both references is checked.
TEST_F(TemplatesTest, CountersShowTheirNumberOnTheirVisual) {
    ContentLoader loader(*scene);
    auto crowd = loader.LoadTemplate("counter_character");
    auto boss = loader.LoadTemplate("counter_boss");
    auto persi = loader.LoadTemplate("counter_persi");
    ASSERT_TRUE(crowd) << crowd.Error();
    ASSERT_TRUE(boss) << boss.Error();
    ASSERT_TRUE(persi) << persi.Error();
    auto* c = Instantiate(crowd.Value())->GetComponent<CounterCellOneCharacter>();
    // Both references are followed in the next lines, so an empty one has to end the test.
    ASSERT_TRUE(c->anim && c->text);
    EXPECT_EQ(c->text->gameObject(), c->anim->gameObject()) << "the label grows with the scaled visual";
    EXPECT_EQ(c->anim->gameObject()->Parent(), c->gameObject());
    auto* b = Instantiate(boss.Value())->GetComponent<CounterHpBoss>();
    ASSERT_TRUE(b->anim && b->text);
    // This counter differs from the crowd one: its text sits on the root object itself, not on a
    // child.
    auto* p = Instantiate(persi.Value())->GetComponent<CounterPersi>();
    EXPECT_EQ(p->text.Get(), p->gameObject()->GetComponent<ui::TextMesh>());
}

}  // namespace
