#include "tools/EndlessLevelSource.h"

#include <climits>
#include <exception>
#include <memory>
#include <typeindex>
#include <utility>

#include "digging/BoardData.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Background.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "tools/LevelWriter.h"

namespace burrow {

namespace {

uint64_t splitMix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

int levelNumber(int level) { return level < INT_MAX ? level + 1 : INT_MAX; }

}  // namespace

std::string EndlessLevelName(int level) { return "endless/level" + std::to_string(levelNumber(level)); }

uint64_t EndlessSeed(int level, int attempt) {
    return splitMix(splitMix(uint64_t(uint32_t(level)) ^ 0x656e646c657373ull) + uint64_t(attempt));
}

LevelSketch EndlessFallbackSketch(int level) {
    // Collect, then fight: the enemy beats the crowd alone and loses to it
    // with the collectables (6 + 5 + 4 against 13 wins by 2); the rock band
    // keeps the enemy's side apart from the first crowds.
    LevelSketch s;
    s.Crowds = {{SketchCrowd::Base, 32, 9, 6},
                {SketchCrowd::Collect, 14, 24, 5},
                {SketchCrowd::Collect, 50, 26, 4},
                {SketchCrowd::Enemy, 36, 50, 13}};
    s.Rock = {{20, 36, 44, 38}};
    if (level % 2) {
        for (auto& c : s.Crowds) c.X = 63 - c.X;
        for (auto& r : s.Rock) r = {63 - r.X1, r.Y0, 63 - r.X0, r.Y1};
    }
    return s;
}

EndlessContent MakeEndlessContent(int level, const SketchMaker& maker) {
    EndlessContent c;
    c.Level = level;
    for (int attempt = 0; attempt < kEndlessTries && maker; ++attempt) {
        ++c.Tries;
        const uint64_t seed = EndlessSeed(level, attempt);
        LevelSketch sketch;
        try {
            sketch = maker(seed, kEndlessTier);
        } catch (const std::exception&) {
            continue;  // a sketch that cannot be made is one refused
        }
        std::string board = LevelBoardJson(sketch);
        QuickVerdict v = QuickCheck(sketch, board);
        if (!v.Ok) continue;
        c.Sketch = std::move(sketch);
        c.Check = std::move(v);
        c.BoardText = std::move(board);
        c.Seed = seed;
        c.Sketch.ParCells = c.Check.ParCells;
        c.Sketch.ParSurvivors = c.Check.ParSurvivors;
        c.TemplateText = LevelTemplateJson(c.Sketch, levelNumber(level), EndlessLevelName(level));
        return c;
    }
    c.Fallback = true;
    c.Sketch = EndlessFallbackSketch(level);
    c.BoardText = LevelBoardJson(c.Sketch);
    c.Check = QuickCheck(c.Sketch, c.BoardText);
    c.Sketch.ParCells = c.Check.ParCells;
    c.Sketch.ParSurvivors = c.Check.ParSurvivors;
    c.TemplateText = LevelTemplateJson(c.Sketch, levelNumber(level), EndlessLevelName(level));
    return c;
}

EndlessLevelSource::EndlessLevelSource(SketchMaker m) : maker(std::move(m)), worker([this] { work(); }) {}

EndlessLevelSource::~EndlessLevelSource() {
    {
        std::lock_guard g(lock);
        stopping = true;
    }
    changed.notify_all();
    worker.join();
}

void EndlessLevelSource::work() {
    engine::GiveWayToFrames();
    std::unique_lock g(lock);
    for (;;) {
        changed.wait(g, [this] { return stopping || wanted >= 0; });
        if (stopping) return;
        const int level = working = std::exchange(wanted, -1);
        g.unlock();
        EndlessContent c = MakeEndlessContent(level, maker);
        g.lock();
        ready = std::move(c);
        working = -1;
        changed.notify_all();
    }
}

void EndlessLevelSource::Prepare(int level) {
    if (made && made->Level == level) return;
    {
        std::lock_guard g(lock);
        if (working == level || wanted == level || (ready && ready->Level == level)) return;
        // One level at a time: one asked for while another is being made is
        // made at its load instead.
        if (working >= 0) return;
        wanted = level;
    }
    changed.notify_all();
}

bool EndlessLevelSource::Ready(int level) {
    std::lock_guard g(lock);
    return ready && ready->Level == level;
}

const EndlessContent& EndlessLevelSource::Content(int level) {
    if (made && made->Level == level) return *made;
    {
        std::lock_guard g(lock);
        if (wanted == level) wanted = -1;
        if (ready && ready->Level == level) {
            made = std::move(ready);
            ready.reset();
            return *made;
        }
    }
    // Not made yet, or still being made (the worker runs only on a core the
    // game leaves idle): made here, now, as a cold start would; the worker's
    // copy, the same bytes, is dropped when it comes.
    made = MakeEndlessContent(level, maker);
    return *made;
}

engine::GameObject* EndlessLevelSource::Make(engine::Scene& scene, int level) {
    const EndlessContent& c = Content(level);
    const std::string name = EndlessLevelName(level);
    auto board = BoardData::Parse(c.BoardText, name + " (board data)");
    if (!board) {
        engine::Log::Error("endless level " + std::to_string(levelNumber(level)) + ": " + board.Error());
        return nullptr;
    }
    engine::ContentLoader loader(scene);
    // The template names its board data after the level: no file has that name.
    loader.ProvideAsset(typeid(BoardData), name,
                        std::make_shared<BoardData>(std::move(board.Value())));
    auto t = loader.LoadTemplateText(c.TemplateText, name);
    if (!t) {
        engine::Log::Error("endless level " + std::to_string(levelNumber(level)) + ": " + t.Error());
        return nullptr;
    }
    return t.Value();
}

}  // namespace burrow
