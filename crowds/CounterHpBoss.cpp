#include "crowds/CounterHpBoss.h"

#include "crowds/BossController.h"
#include "engine/anim/Animator.h"
#include "engine/ui/Widgets.h"  // the field types, for the registry

using namespace engine;

BURROW_REGISTER(CounterHpBoss) { CrowdCounter::Describe(type, "boss", &CounterHpBoss::boss); }

bool CounterHpBoss::Count(int& number) const {
    // A boss whose object is gone is handled by the follow step.
    if (!boss) return false;
    number = boss->Health;
    return true;
}

CrowdCounter::Follow CounterHpBoss::Anchor(Vec3& at) const {
    if (!boss) return Follow::Gone;
    at = boss->Position();
    return Follow::At;
}

void CounterHpBoss::Figures(std::vector<GameObject*>& out) const {
    if (boss) out.push_back(boss->gameObject());
}
