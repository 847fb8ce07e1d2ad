/*
 * Gives each test a fresh scene and puts time, input and the random seed, which are shared by the
 * whole process, back to a known start before that scene is built. Tests add objects and
 * components, then move time on only by stepping frames, so a run repeats exactly.
 */
#pragma once
// A scene in a few lines, stepped frame by frame at a fixed step.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/SceneInput.h"

namespace testsupport {

class SceneFixture : public ::testing::Test {
protected:
    SceneFixture() {
        engine::Time::Reset();
        engine::Input::Reset();
        engine::Random::Seed(1);
        engine::Log::SetConsoleMinLevel(engine::LogLevel::Error);
        scene = std::make_unique<engine::Scene>(); engine::LatchInputEachFrame(*scene);
    }
    // A derived fixture's destructor body runs before this one, so the scene is still alive there.
    ~SceneFixture() override { scene.reset(); }

    static constexpr float kStep = 1.f / 60.f;

    void Frame(float dt = kStep) { scene->Frame(dt); }
    void Frames(int n, float dt = kStep) {
        for (int i = 0; i < n; ++i) scene->Frame(dt);
    }
    /// Steps whole frames until at least `seconds` of real time have passed.
    void RunFor(float seconds, float dt = kStep) {
        // The small slack absorbs float rounding: sixty steps of 1/60 may add up to just under 1,
        // which would otherwise cost an extra frame.
        float until = engine::Time::RealTimeSinceStartup() + seconds - 1e-6f;
        while (engine::Time::RealTimeSinceStartup() < until) scene->Frame(dt);
    }
    engine::GameObject* Make(std::string name = "object", engine::GameObject* parent = nullptr) {
        return scene->CreateObject(std::move(name), parent);
    }
    template <class T>
    T* Add(engine::GameObject* o) {
        return o->AddComponent<T>();
    }
    template <class T>
    T* Spawn(std::string name = "object") {
        return Make(std::move(name))->AddComponent<T>();
    }

    std::unique_ptr<engine::Scene> scene;
};

}  // namespace testsupport
