/*
 * Changes the crowd's size once and then removes the gate from view. Until it has fired, Update
 * looks each frame for a live character of the base cell inside the covered cells; the first one
 * found makes fire compute the new size with Apply and pass the difference to grow or shrink. The
 * `used` flag then turns every later Update into a fade step, timed from usedAt, until `faded`
 * ends that too. Apply, Label, Covers and Centre change nothing, so other code may call them at
 * any time.
 */
#include "crowds/Gate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "crowds/BaseCellController.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/nav/NavAgent.h"
#include "engine/ui/Widgets.h"
#include "flow/FinishPlace.h"
#include "flow/GameManager.h"

using namespace engine;

BURROW_REGISTER(Gate) {
    type.Enum(
        "Effect", &Gate::Effect,
        {{"Add", Gate::GateEffect::Add}, {"Double", Gate::GateEffect::Double}, {"Remove", Gate::GateEffect::Remove}});
    type.Field("Amount", &Gate::Amount, {0, 999});
    type.Field("From", &Gate::From);
    type.Field("To", &Gate::To);
    type.Field("RenderTransform", &Gate::RenderTransform);
    type.Field("Sign", &Gate::Sign);
    type.Field("Look", &Gate::Look);
    type.Field("FadeTime", &Gate::FadeTime, {0, 60});
}

// The result does not go below zero: removing 5 from a crowd of 3 gives 0, which fire treats as a
// lost level.
int Gate::Apply(int n) const {
    switch (Effect) {
        case GateEffect::Add:
            return n + Amount;
        case GateEffect::Double:
            return n * 2;
        case GateEffect::Remove:
            return std::max(0, n - Amount);
    }
    return n;
}

std::string Gate::Label() const {
    switch (Effect) {
        case GateEffect::Add:
            return std::string("+").append(std::to_string(Amount));
        case GateEffect::Double:
            return "\u00d72";
        case GateEffect::Remove:
            return std::string("\u2013").append(std::to_string(Amount));
    }
    return "";
}

bool Gate::Covers(Vec3 world) const {
    Vec3 o{}, s{1, 1, 1};
    if (RenderTransform) {
        o = RenderTransform->transform()->Position();
        s = RenderTransform->transform()->LocalScale();
    }
    // A flat scale would divide by zero below, so such a gate covers nothing.
    if (s.x == 0 || s.z == 0) return false;
    // Cell k spans [o + k s, o + (k + 1) s): the board's own cells.
    const float x = std::floor((world.x - o.x) / s.x), y = std::floor((world.z - o.z) / s.z);
    // From and To may be given in either order. With the origin at 0, a scale of 2, From.x = 3 and
    // To.x = 1, a world x of 5 falls in cell 2 and is covered.
    return x >= float(std::min(From.x, To.x)) && x <= float(std::max(From.x, To.x)) &&
           y >= float(std::min(From.y, To.y)) && y <= float(std::max(From.y, To.y));
}

Vec3 Gate::Centre() const {
    Vec3 o{}, s{1, 1, 1};
    if (RenderTransform) {
        o = RenderTransform->transform()->Position();
        s = RenderTransform->transform()->LocalScale();
    }
    // The extra half cell is there because a cell index names the cell's near edge: cells 2 to 4
    // at scale 1 span 2 to 5, and (2 + 4) * 0.5 + 0.5 gives their middle, 3.5.
    return {o.x + s.x * (float(From.x + To.x) * 0.5f + 0.5f), 0, o.z + s.z * (float(From.y + To.y) * 0.5f + 0.5f)};
}

void Gate::Start() {
    if (Sign) Sign->Value = Label();
}

void Gate::Update() {
    if (used) {
        fade();
        return;
    }
    BaseCellController* routing = BaseCellController::Instance.Get();
    CharacterCell* base = routing ? routing->BaseCell.Get() : nullptr;
    if (!base || base->curentStatus == CharacterCell::CurentStatus::Empty) return;
    // While the game is not playing the gate stays unused and can still fire later; without a
    // GameManager it works regardless.
    if (GameManager::Instance && !GameManager::Instance->GamIsPlaing) return;
    for (const auto& r : base->CurentCharacters)
        if (CharactersController* c = r.Get(); c && c->IsAlive && Covers(c->Position())) {
            // The loop must end here, because fire has the crowd changed and this list belongs to
            // it.
            fire(*base);
            return;
        }
}

void Gate::fire(CharacterCell& base) {
    // Set before anything else, so listeners of Fired already see Used() as true.
    used = true;
    usedAt = Time::GameTime();
    const int before = base.CharacterCount();
    const int after = Apply(before);
    if (after > before) grow(base, after - before);
    if (after < before) shrink(base, before - after);
    // Sent before the loss is declared below, so listeners hear of the gate's effect before this
    // gate ends the level.
    Fired.Emit(*this, before, after);
    if (after == 0) {
        // Nobody left to walk on: the routing ends with the crowd.
        base.SetEmpty();
        if (GameManager::Instance) GameManager::Instance->Lose("Lost at a gate");
    }
}

void Gate::grow(CharacterCell& base, int count) {
    CharactersController* pattern = base.FollowerPattern();
    if (!pattern) return;
    CharactersController* lead = base.Lead();
    // Newcomers take over the lead's current destination so that they walk with the crowd; without
    // one they go to the cell's own point.
    const Vec3 destination =
        lead && lead->Agent && lead->Agent->HasDestination() ? lead->Agent->Destination() : base.PointPosition();
    const Vec3 centre = Centre();
    for (int k = 0; k < count; ++k) {
        // A small sunflower of places on the gate, so the newcomers do not start on top of each other.
        const float a = float(k) * 2.39996f, d = 0.45f * std::sqrt(float(k) + 0.5f);
        const Vec3 at{centre.x + d * std::cos(a), 0, centre.z + d * std::sin(a)};
        if (CharactersController* c = base.CloneFollower(*pattern, at)) c->Move(destination);
    }
}

void Gate::shrink(CharacterCell& base, int count) {
    // The last ones in the list go: the lead, first, stays as long as anyone does.
    std::vector<CharactersController*> gone;
    // Testing i before lowering it lets the unsigned index reach 0 and stop there. Empty
    // references are passed over without counting. The characters are gathered first and told to
    // die afterwards, so whatever Dead does to the list cannot upset the indexes.
    for (size_t i = base.CurentCharacters.size(); i-- > 0 && int(gone.size()) < count;)
        if (CharactersController* c = base.CurentCharacters[i].Get()) gone.push_back(c);
    for (CharactersController* c : gone) c->Dead();
}

void Gate::fade() {
    if (faded) return;
    // A FadeTime of 0 finishes the fade in one step instead of dividing by zero.
    const float k = FadeTime > 0 ? std::clamp((Time::GameTime() - usedAt) / FadeTime, 0.f, 1.f) : 1.f;
    if (Sign) Sign->TextColor.a = 1 - k;
    // The sign fades out and the gate's stones sink into the ground.
    if (Look) {
        // A negative x means the scale has not been taken yet. It is taken once, since later
        // frames would read a scale this method has already shrunk. Halfway through the fade k is
        // 0.5 and e is 0.75, so the look stands at 75% of its height and 90% of its width.
        if (lookScale.x < 0) lookScale = Look->transform()->LocalScale();
        const float e = 1 - k * k;
        Look->transform()->SetLocalScale(
            {lookScale.x * (0.6f + 0.4f * e), lookScale.y * e, lookScale.z * (0.6f + 0.4f * e)});
    }
    if (k >= 1) {
        faded = true;
        if (Look) Look->SetActive(false);
        if (Sign) Sign->gameObject()->SetActive(false);
    }
}
