#pragma once
// Where the levels past the end of the level list come from: a source the app
// installs at start-up builds each of them from the stored level, so the list
// never runs out and the level number keeps counting. Flow only asks; the
// source (the game's tools) knows how a level is made. Tests install a fake.

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

class EndlessLevels {
public:
    virtual ~EndlessLevels() = default;

    /// Starts making stored level `level` away from the frame (called while
    /// the win panel shows); returns at once. Asking again for the same level
    /// does nothing more.
    virtual void Prepare(int level) = 0;
    /// The template of stored level `level`, loaded into scene, for the level
    /// manager to instantiate; null when it cannot be made (the source logs
    /// why). A load: it may wait for Prepare's work or do all of it now.
    virtual engine::GameObject* Make(engine::Scene& scene, int level) = 0;

    /// The installed source, or null.
    static EndlessLevels* Installed() { return installed; }
    /// Installs source (null: none); the caller keeps it alive while installed.
    static void Install(EndlessLevels* source) { installed = source; }

private:
    static inline EndlessLevels* installed = nullptr;
};
