/*
 * Finds named parameters by linear search and rebuilds the IK goals in each pass. Setters go
 * through findOrAdd, which creates or retypes an entry, while GetBool and IsTriggerSet also check
 * the type, so a name used both ways answers to the type set last. LateUpdate drives RunIkPass,
 * where listeners write the goals.
 */
#include "engine/anim/Animator.h"

#include "engine/core/GameObject.h"

BURROW_REGISTER_AS(engine::Animator, "Animator") {}

namespace engine {

AnimatorParameter& Animator::findOrAdd(std::string_view name, AnimatorParameterType type) {
    for (auto& p : Parameters)
        if (p.Name == name) {
            // A retype leaves Value and FireCount alone; both callers then write Value, so only
            // the count carries over.
            p.Type = type;
            return p;
        }
    Parameters.push_back({std::string(name), type, false, 0});
    // The reference points into Parameters, so it must be used before another parameter is added.
    return Parameters.back();
}

const AnimatorParameter* Animator::FindParameter(std::string_view name) const {
    for (auto& p : Parameters)
        if (p.Name == name) return &p;
    return nullptr;
}

void Animator::SetBool(std::string_view name, bool value) {
    findOrAdd(name, AnimatorParameterType::Bool).Value = value;
}

bool Animator::GetBool(std::string_view name) const {
    const AnimatorParameter* p = FindParameter(name);
    return p && p->Type == AnimatorParameterType::Bool && p->Value;
}

void Animator::SetTrigger(std::string_view name) {
    AnimatorParameter& p = findOrAdd(name, AnimatorParameterType::Trigger);
    p.Value = true;
    // Counts calls, not transitions: two SetTrigger calls before one ConsumeTrigger add 2 but
    // yield one true.
    ++p.FireCount;
}

void Animator::ResetTrigger(std::string_view name) {
    for (auto& p : Parameters)
        if (p.Name == name && p.Type == AnimatorParameterType::Trigger) p.Value = false;
}

bool Animator::ConsumeTrigger(std::string_view name) {
    for (auto& p : Parameters)
        if (p.Name == name && p.Type == AnimatorParameterType::Trigger && p.Value) {
            p.Value = false;
            return true;
        }
    return false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    const AnimatorParameter* p = FindParameter(name);
    return p && p->Type == AnimatorParameterType::Trigger && p->Value;
}

int Animator::TriggerFireCount(std::string_view name) const {
    const AnimatorParameter* p = FindParameter(name);
    return p ? p->FireCount : 0;
}

void Animator::RunIkPass() {
    Goals = {};
    ++IkPassCount;
    GameObject* o = gameObject();
    if (!o) return;
    // Snapshot: a listener may add or remove components while it runs.
    listenerScratch.clear();
    // Listeners run in component order, so the last to write a goal wins.
    for (auto& c : o->Components())
        if (auto* l = dynamic_cast<AnimatorIkListener*>(c.get()); l && c->IsAlive() && c->Enabled)
            listenerScratch.push_back(l);
    for (AnimatorIkListener* l : listenerScratch) l->OnAnimatorIK(0);
}

void Animator::LateUpdate() { RunIkPass(); }

}  // namespace engine
