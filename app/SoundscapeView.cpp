#include "app/SoundscapeView.h"

#include <algorithm>

#include "crowds/CharactersController.h"
#include "engine/audio/Audio.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/nav/NavAgent.h"
#include "flow/Manetki.h"
#include "flow/UIManager.h"
#include "prefs/GamePrefs.h"

using namespace engine;

BURROW_REGISTER_AS(burrow::SoundscapeView, "SoundscapeView") {}

namespace burrow {

namespace {
constexpr int kCountEvery = 6;           // frames between counts of the walkers
constexpr float kWalkingSpeed = 0.3f;    // world units per second: slower is standing
constexpr float kStepsPerWalker = 1.2f;  // pats per second heard for each walker
constexpr float kMostSteps = 14;         // pats per second at most: beyond it a crowd is a crowd
constexpr float kTickEvery = 0.055f;     // seconds between coin ticks at the fastest count

float pitchJitter(float spread) { return 1 + ViewRandom::Range(-spread, spread); }
}  // namespace

std::string SoundscapeView::WorldMusic(int levelIndex) {
    static const char* worlds[] = {"world1", "world2"};
    int w = std::clamp(levelIndex / 10, 0, int(std::size(worlds)) - 1);
    return worlds[w];
}

void SoundscapeView::Awake() {
    Instance = this;
    Ref<SoundscapeView> self(this);
    auto guard = [self](auto fn) {
        return [self, fn](auto&&... args) {
            if (self) fn(*self.Get(), args...);
        };
    };
    connections.emplace_back(UIManager::PlayShown, guard([](SoundscapeView& v) {
                                 v.music = WorldMusic(GamePrefs::GetCurrentLevel());
                                 v.ambience = 0.3f;
                             }));
    connections.emplace_back(UIManager::OutcomeShown, guard([](SoundscapeView& v, bool won) { v.outcome(won); }));
    connections.emplace_back(Manetki::Counted, guard([](SoundscapeView& v) {
                                 float now = Time::RealTimeSinceStartup();
                                 if (v.lastTick >= 0 && now - v.lastTick < kTickEvery) return;
                                 v.lastTick = now;
                                 // Each coin a touch higher than the one before: the pile grows.
                                 float rise = 1 + 0.012f * float(std::min(v.ticks++, 30));
                                 audio::Play("coin", ViewRandom::Range(0.4f, 0.55f), rise * pitchJitter(0.03f));
                             }));
}

void SoundscapeView::OnDestroy() {
    connections.clear();
    if (Instance.Get() == this) Instance = nullptr;
}

void SoundscapeView::outcome(bool won) {
    const char* piece = won ? "win" : "lose";
    ambience = 0.12f;
    walking = 0;
    // With the music on, the play loop fades into the jingle; with it off the
    // outcome still sounds, as an effect.
    if (GamePrefs::GetMusic() && audio::HasMusic(piece)) {
        music = piece;
    } else {
        music.clear();
        audio::Play(won ? "win" : "lose", 0.9f);
    }
}

void SoundscapeView::countWalkers() {
    walking = 0;
    Scene* scene = Scene::Current();
    if (!scene) return;
    for (CharactersController* c : scene->FindObjectsOfType<CharactersController>())
        if (c->IsAlive && !c->IsFight && c->Agent && c->Agent->Velocity().Length() > kWalkingSpeed) ++walking;
}

// Pats at a rate that grows with the walkers, each a little different in
// time, loudness and pitch, so many feet blur into a patter.
void SoundscapeView::patter(float dt) {
    if (walking == 0) {
        stepDue = 0;
        return;
    }
    float rate = std::min(kMostSteps, kStepsPerWalker * float(walking));
    float loud = 0.15f + 0.25f * std::min(1.f, float(walking) / 20.f);
    stepDue += dt * rate * ViewRandom::Range(0.6f, 1.4f);
    while (stepDue >= 1) {
        stepDue -= 1;
        audio::Play("step", loud * ViewRandom::Range(0.7f, 1.f), pitchJitter(0.15f));
    }
}

void SoundscapeView::LateUpdate() {
    audio::SetMusic(music);
    audio::SetLoop("ambience", ambience);
    if (music == "win" || music == "lose" || music.empty()) return;
    if (++sinceCount >= kCountEvery) {
        sinceCount = 0;
        countWalkers();
    }
    patter(Time::DeltaTime());
}

}  // namespace burrow
