#pragma once
/// @file A burst particle effect: on start it emits Count particles from its
/// object's position in random directions; each frame they move, fall, fade
/// and shrink until their lifetime is over. The renderer draws Particles().
/// Their randomness comes from ViewRandom: effects never move the game's numbers.

#include <vector>

#include "engine/core/Component.h"

namespace engine {

class ParticleSystem : public Component {
    BURROW_COMPONENT(ParticleSystem)
public:
    struct Particle {
        Vec3 Position;
        Vec3 Velocity;
        float Age = 0;
        float Lifetime = 1;
        float Size = 0.1f;
        Color Tint = Color::White();
        bool Alt = false;  ///< drawn in AltColor
    };

    int Count = 12;               ///< particles per burst; [Limit: 0 .. 10000]
    float Lifetime = 0.6f;        ///< seconds of game time; [Limit: > 0]
    float LifetimeSpread = 0.2f;  ///< each lifetime varies by up to this share; [Limit: 0 .. 1]
    float Speed = 2;              ///< start speed, world units per second; [Limit: >= 0]
    float SpeedSpread = 0.5f;     ///< share of Speed by which it varies; [Limit: 0 .. 1]
    /// Directions lean upward: 0 emits all round, 1 only into the upper half.
    float UpwardBias = 0.7f;
    float GravityScale = 1;   ///< times 9.81 downward
    float StartSize = 0.12f;  ///< world units; [Limit: >= 0]
    float EndSize = 0.02f;
    Color StartColor{0.62f, 0.45f, 0.27f, 1};
    Color EndColor{0.62f, 0.45f, 0.27f, 0};
    /// A second colour for a share of the particles (light and dark dirt chunks),
    /// fading to EndColor's alpha. AltShare: [Limit: 0 .. 1]
    Color AltColor{0.35f, 0.24f, 0.13f, 1};
    float AltShare = 0;
    bool Round = true;  ///< soft discs; false: square chunks
    bool Lumps = false;  ///< shaded lumps of soil (wins over Round)
    /// Multiplies every particle's colour: a dig effect takes the world's soil colour.
    Color Tint{1, 1, 1, 1};
    /// Where the burst starts, from the object's position in world units (an
    /// effect placed at a trench's floor can start at the ground's top).
    Vec3 EmitOffset;
    bool PlayOnStart = true;

    /// Emits Count particles at the object's current position.
    void Play() { Emit(Count); }
    void Emit(int n);
    /// Live particles, oldest first, with their current size and colour.
    const std::vector<Particle>& Particles() const { return particles; }
    bool IsPlaying() const { return !particles.empty(); }

    /// Every particle system of the current scene that has live particles,
    /// for the renderer; updated as systems start and end.
    static const std::vector<Ref<ParticleSystem>>& Live() { return live(); }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    static std::vector<Ref<ParticleSystem>>& live();
    std::vector<Particle> particles;
};

}  // namespace engine
