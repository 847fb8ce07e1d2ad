#pragma once
// A label over the boss showing its remaining Health; follows and scales like
// the crowd counter and removes itself at 0, when play stops or when the boss is gone.

#include "crowds/CrowdCounter.h"

class BossController;

class CounterHpBoss : public CrowdCounter {
    BURROW_COMPONENT(CounterHpBoss)
public:
    engine::Ref<BossController> boss;

protected:
    bool Count(int& number) const override;
    Follow Anchor(engine::Vec3& at) const override;
    void Figures(std::vector<engine::GameObject*>& out) const override;
};
