#include "tools/EndlessLevelSource.h"

#include <chrono>
#include <climits>
#include <exception>
#include <memory>
#include <typeindex>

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

// The board data's name as the template gives it (its "Data" field): the
// loader is handed the board made in memory under that name.
std::string boardDataName(const std::string& templateText) {
    size_t at = templateText.find("\"Data\"");
    if (at == std::string::npos) return "";
    size_t open = templateText.find('"', templateText.find(':', at) + 1);
    size_t close = open == std::string::npos ? open : templateText.find('"', open + 1);
    if (close == std::string::npos) return "";
    return templateText.substr(open + 1, close - open - 1);
}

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
    if (level % 2)
        for (auto& c : s.Crowds) c.X = 63 - c.X;
    if (level % 2)
        for (auto& r : s.Rock) r = {63 - r.X1, r.Y0, 63 - r.X0, r.Y1};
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
        c.TemplateText = LevelTemplateJson(c.Sketch, levelNumber(level));
        return c;
    }
    c.Fallback = true;
    c.Sketch = EndlessFallbackSketch(level);
    c.BoardText = LevelBoardJson(c.Sketch);
    c.Check = QuickCheck(c.Sketch, c.BoardText);
    c.Sketch.ParCells = c.Check.ParCells;
    c.Sketch.ParSurvivors = c.Check.ParSurvivors;
    c.TemplateText = LevelTemplateJson(c.Sketch, levelNumber(level));
    return c;
}

EndlessLevelSource::EndlessLevelSource(SketchMaker m) : maker(std::move(m)) {}

EndlessLevelSource::~EndlessLevelSource() {
    if (pending.valid()) pending.wait();
}

void EndlessLevelSource::Prepare(int level) {
    if (made && made->Level == level) return;
    if (pending.valid()) {
        if (pendingLevel == level) return;
        // Replacing a future still running would wait for it here, on the
        // frame: the level asked for now is made at its load instead.
        if (pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    }
    pendingLevel = level;
    pending = engine::RunInBackground([level, m = maker] { return MakeEndlessContent(level, m); });
}

const EndlessContent& EndlessLevelSource::Content(int level) {
    if (made && made->Level == level) return *made;
    if (pending.valid() && pendingLevel == level) {
        made = pending.get();
        pendingLevel = -1;
        return *made;
    }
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
    loader.ProvideAsset(typeid(BoardData), boardDataName(c.TemplateText),
                        std::make_shared<BoardData>(std::move(board.Value())));
    auto t = loader.LoadTemplateText(c.TemplateText, name);
    if (!t) {
        engine::Log::Error("endless level " + std::to_string(levelNumber(level)) + ": " + t.Error());
        return nullptr;
    }
    return t.Value();
}

}  // namespace burrow
