// The game's feedback in whole headless runs: the sound lands on the moments
// it answers (measured on the effects alone, or with the music off, so the
// music cannot make a check pass), the music plays from the first second,
// the Sound setting silences everything and the Music setting the music, the
// effects show under the finger, and none of it changes how a run plays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/FeedbackView.h"
#include "app/Game.h"
#include "app/SceneView.h"
#include "app/SoundscapeView.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "crowds/FightController.h"
#include "crowds/FightLines.h"
#include "digging/DigParticleController.h"
#include "engine/audio/Audio.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/SceneCamera.h"
#include "engine/render/Image.h"
#include "flow/UIManager.h"
#include "prefs/PrefsCommand.h"
#include "tests/support/GpuRequired.h"

using namespace burrow;
namespace fs = std::filesystem;

namespace {

// Plays whole headless levels in throwaway data folders and inspects what they leave behind: the
// WAV, the report and the final scene. The helper that runs a level listens to the game's signals
// to note when the first dig, collection, clash and outcome came, and the tests then measure
// loudness around those times. Other tests compare complete runs with sound or effects switched
// off, or compare screenshots and camera offsets, to show that feedback is present yet leaves play
// unchanged.
struct Folder {
    fs::path Path;
    Folder() {
        static std::atomic<int> n{0};
        // The process id separates test programs running side by side, and the counter separates
        // folders within one program.
        Path = fs::temp_directory_path() / ("burrow-feedback-" + std::to_string(getpid()) + "-" + std::to_string(n++));
        fs::remove_all(Path);
        fs::create_directories(Path);
    }
    ~Folder() {
        // The error_code form does not throw on a file error, which matters in a destructor.
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
    std::string operator/(const std::string& name) const { return (Path / name).string(); }
};

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Mono 16-bit samples of a WAV this game wrote (a 44-byte header).
std::vector<int16_t> samplesOf(const std::string& bytes) {
    std::vector<int16_t> s;
    // Low byte first: bytes 0x34, 0x12 make 0x1234. Going through uint8_t stops a negative char
    // from spreading its sign into the high byte, and the loop condition drops an odd last byte.
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        s.push_back(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
    return s;
}

// dBFS of the RMS over [from, from + seconds).
double rmsDb(const std::vector<int16_t>& s, double from, double seconds) {
    // Turns seconds into sample positions at 48000 a second, clamped to the recording at both
    // ends.
    size_t a = size_t(std::max(0.0, from) * 48000), b = std::min(s.size(), size_t((from + seconds) * 48000));
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
    // An empty window or pure silence has no logarithm, so a very low level stands for both.
    if (b <= a || sum == 0) return -200;
    // Relative to full scale: an RMS of 3276.8 is a tenth of 32768, giving a ratio of 0.01 and so
    // -20 dB.
    return 10 * std::log10(sum / double(b - a) / (32768.0 * 32768.0));
}

// How much of the window's energy is one tone near `hz` (within ±8 %): about
// 1 for a pure tone, near 0 for noise such as the crunch of digging.
double toneShare(const std::vector<int16_t>& s, double from, double seconds, double hz) {
    size_t a = size_t(std::max(0.0, from) * 48000), b = std::min(s.size(), size_t((from + seconds) * 48000));
    if (b <= a) return 0;
    double energy = 0;
    for (size_t i = a; i < b; ++i) energy += double(s[i]) * s[i];
    if (energy == 0) return 0;
    double best = 0;
    for (double f = hz * 0.92; f <= hz * 1.08; f += 2) {
        // Goertzel: the power at f over the window.
        double w = 2 * std::cos(2 * M_PI * f / 48000), p = 0, q = 0;
        for (size_t i = a; i < b; ++i) {
            double n = double(s[i]) + w * p - q;
            q = p;
            p = n;
        }
        best = std::max(best, (p * p + q * q - w * p * q) * 2 / (double(b - a) * energy));
    }
    return best;
}

struct PlayedRun {
    std::string Report, Wav;
    // Game time of the first moment of each kind (-1: never came).
    double Dig = -1, Collect = -1, Clash = -1, Outcome = -1;
    std::map<std::string, int> Played;  // sounds started, by name
    int MostWalking = 0;                // the soundscape's largest count of walkers
};

// Autoplays level index `level` (or replays `input`) from the data in `dir`,
// recording when the moments came; `stem` "music" or "effects" writes that
// part alone.
PlayedRun play(const Folder& dir, int level, bool effects, const std::string& tag, const std::string& input = "",
               const std::string& stem = "") {
    Options o;
    o.AudioStem = stem;
    o.Headless = true;
    o.Autoplay = input.empty();
    o.InputFile = input;
    if (!input.empty()) o.Frames = 1500;
    o.Level = level;
    o.DataDir = dir.Path.string();
    o.AudioOut = dir / (tag + ".wav");
    o.Report = dir / (tag + ".json");
    o.Effects = effects;
    PlayedRun run;
    auto first = [](double& at) {
        if (at < 0) at = engine::Time::GameTime();
    };
    engine::SignalConnection dug(DigParticleController::CellDug, [&](engine::Vec3) { first(run.Dig); });
    engine::SignalConnection ate(CharacterCell::Eating, [&](CharacterCell&, CharacterCell&) { first(run.Collect); });
    engine::SignalConnection met(CharactersController::Clashed,
                                 [&](CharactersController&, CharactersController*) { first(run.Clash); });
    engine::SignalConnection shown(UIManager::OutcomeShown, [&](bool) { first(run.Outcome); });
    engine::audio::SetObserver([&](std::string_view name, float) { ++run.Played[std::string(name)]; });
    auto game = HeadlessGame::Start(o);
    EXPECT_TRUE(game) << game.Error();
    if (!game) return run;
    while (game.Value()->Step()) {
        if (SoundscapeView::Instance) run.MostWalking = std::max(run.MostWalking, SoundscapeView::Instance->Walking());
    }
    engine::audio::SetObserver(nullptr);
    EXPECT_EQ(game.Value()->Finish(), 0);
    game.Value().reset();
    run.Report = readFile(o.Report);
    run.Wav = readFile(o.AudioOut);
    return run;
}

// The report without the figures that only describe the view.
nlohmann::json playFigures(const std::string& report) {
    auto j = nlohmann::json::parse(report);
    j.erase("view");
    return j;
}

void setPref(const Folder& dir, const char* key, const char* value) {
    std::ostringstream out, err;
    ASSERT_EQ(RunPrefsCommand({"--data-dir", dir.Path.string(), "set", key, value}, out, err), 0) << err.str();
}

int peakOf(const std::vector<int16_t>& s) {
    int peak = 0;
    for (int16_t x : s) peak = std::max(peak, std::abs(int(x)));
    return peak;
}

}  // namespace

TEST(FeedbackTest, IsHeardAtDigCollectFightAndOutcomeAndSilentWithSoundOff) {
    Folder on, fx, quiet, off;
    // Level 2 (index 1): a dig, a crowd to collect, then a fight. The effects
    // alone: the music under them cannot make these checks pass.
    PlayedRun heard = play(on, 1, true, "on");
    PlayedRun effects = play(fx, 1, true, "fx", "", "effects");
    ASSERT_EQ(playFigures(heard.Report)["outcome"], "won");
    ASSERT_EQ(playFigures(effects.Report), playFigures(heard.Report));
    ASSERT_GE(effects.Dig, 0);
    ASSERT_GE(effects.Collect, 0);
    ASSERT_GE(effects.Clash, 0);
    auto e = samplesOf(effects.Wav);
    ASSERT_GT(e.size(), 48000u * 5);
    struct {
        const char* moment;
        double at;
    } moments[] = {{"dig", effects.Dig}, {"collect", effects.Collect}, {"clash", effects.Clash}};
    for (auto m : moments) {
        EXPECT_GT(rmsDb(e, m.at - 0.05, 0.3), -45) << m.moment << " at " << m.at;
    }
    // Crunches go on around the collect, so its loudness proves nothing: its
    // chime does (the first note, 880 Hz, stands out of the noise).
    EXPECT_GT(toneShare(e, effects.Collect + 0.04, 0.12, 880), 0.2) << "the collect's chime";
    EXPECT_LT(toneShare(e, effects.Dig, 0.12, 880), 0.1) << "a crunch is no chime";
    EXPECT_LT(peakOf(e), 32767 / 2) << "the effects' peaks stay below -6 dBFS";
    // The soundscape: feet patter while the crowd walks, more of them for a
    // bigger crowd, and the count-up ticks.
    EXPECT_GE(effects.MostWalking, 5);
    EXPECT_GT(effects.Played["step"], 2 * effects.MostWalking);
    EXPECT_GE(effects.Played["coin"], 3);

    // The whole mix: the start screen's music from the first half second on
    // (this was silent before there was music), and nothing clips.
    auto s = samplesOf(heard.Wav);
    ASSERT_EQ(s.size(), e.size());
    EXPECT_GT(rmsDb(s, 0, 0.5), -40) << "music from the start";
    EXPECT_LT(peakOf(s), 29205) << "the whole mix stays below -1 dBFS";
    for (double t = 0; t + 1 <= double(s.size()) / 48000; t += 1)
        EXPECT_GT(rmsDb(s, t, 1), -50) << "no quiet second, at " << t << " s";

    // With the music off the effects and the bed play on, the music is gone,
    // and the win still sounds (as an effect: the jingle is music).
    setPref(quiet, "Music", "0");
    PlayedRun musicOff = play(quiet, 1, true, "nomusic");
    EXPECT_EQ(playFigures(musicOff.Report), playFigures(heard.Report));
    auto q = samplesOf(musicOff.Wav);
    EXPECT_GT(rmsDb(q, musicOff.Outcome - 0.05, 0.3), -45) << "win at " << musicOff.Outcome;
    EXPECT_LT(rmsDb(q, 0, 0.5), rmsDb(s, 0, 0.5) - 10) << "the start screen without its music";
    Folder quietMusic;
    setPref(quietMusic, "Music", "0");
    auto m = samplesOf(play(quietMusic, 1, true, "nomusic-music", "", "music").Wav);
    EXPECT_TRUE(std::all_of(m.begin(), m.end(), [](int16_t x) { return x == 0; })) << "no music at all";

    // Level 2 dug straight to the bigger enemy: lost, and the sting says so,
    // as music, and with the music off as an effect.
    const std::string fightFirst = std::string(BURROW_CONTENT_DIR) + "/../tests/levels/fight_first_level2.json";
    Folder lost, lostQuiet;
    PlayedRun sting = play(lost, 1, true, "lost", fightFirst, "music");
    ASSERT_EQ(playFigures(sting.Report)["outcome"], "lost");
    ASSERT_GE(sting.Outcome, 0);
    EXPECT_GT(rmsDb(samplesOf(sting.Wav), sting.Outcome + 0.2, 0.5), -35) << "the sting, as music";
    setPref(lostQuiet, "Music", "0");
    PlayedRun stingFx = play(lostQuiet, 1, true, "lost-fx", fightFirst, "effects");
    EXPECT_GT(rmsDb(samplesOf(stingFx.Wav), stingFx.Outcome, 0.5), -35) << "the sting, as an effect";

    setPref(off, "Sound", "0");
    PlayedRun silent = play(off, 1, true, "off");
    EXPECT_EQ(playFigures(silent.Report), playFigures(heard.Report));
    auto z = samplesOf(silent.Wav);
    EXPECT_EQ(z.size(), s.size());
    EXPECT_TRUE(std::all_of(z.begin(), z.end(), [](int16_t x) { return x == 0; })) << "no music, no bed, no effects";
}

TEST(FeedbackTest, EffectsNeverChangeTheRunAndTheSameRunSoundsTheSame) {
    // Level 5 (index 4) has the boss: hits, flinches, deaths and shakes.
    for (int level : {1, 4}) {
        Folder a, b, c, d;
        PlayedRun with = play(a, level, true, "with"), again = play(b, level, true, "again"),
                  without = play(c, level, false, "without"), effects = play(d, level, true, "fx", "", "effects");
        EXPECT_EQ(playFigures(with.Report), playFigures(without.Report)) << "level index " << level;
        EXPECT_EQ(with.Report, again.Report);
        EXPECT_TRUE(with.Wav == again.Wav) << "same seed and input, same bytes; level index " << level;
        EXPECT_GT(with.Wav.size(), 44u);
        EXPECT_LT(peakOf(samplesOf(effects.Wav)), 32767 / 2)
            << "crowded fights stay below -6 dBFS too; level index " << level;
        EXPECT_LT(peakOf(samplesOf(with.Wav)), 29205) << "and over the music below -1 dBFS; level index " << level;
    }
}

TEST(FeedbackTest, DigParticlesAndTheRingShowUnderADraggedFinger) {
    Folder dir;
    // A slow drag across the sand below the middle of level 1, still held when the picture is taken.
    std::ostringstream script;
    script << "[{\"t\":0,\"x\":360,\"y\":200,\"down\":false}";
    for (int i = 0; i <= 60; ++i)
        script << ",{\"t\":" << 0.5 + i / 60.0 << ",\"x\":" << 200 + 5 * i << ",\"y\":600,\"down\":true}";
    script << "]";
    std::ofstream(dir / "drag.json") << script.str();
    Options o;
    o.Headless = true;
    o.Level = 0;
    o.DataDir = dir.Path.string();
    o.InputFile = dir / "drag.json";
    o.Frames = 82;
    auto game = HeadlessGame::Start(o);
    ASSERT_TRUE(game) << game.Error();
    while (game.Value()->Step()) {
    }
    engine::Scene& scene = game.Value()->GetScene();
    ASSERT_TRUE(FeedbackView::Instance);
    EXPECT_TRUE(FeedbackView::Instance->MarkerShown());
    size_t live = 0;
    for (const auto& ps : engine::ParticleSystem::Live())
        if (ps) live += ps->Particles().size();
    ASSERT_GT(live, 0u) << "dirt is flying";

    // The same frame with and without the particles: they change the picture near the finger.
    auto shot = [&](const std::string& name) -> engine::Image {
        auto s = RenderScreenshot(scene, 720, 1280, dir / name);
        if (!s) return {};
        auto img = engine::Image::Load(dir / name);
        return img ? img.Value() : engine::Image{};
    };
    engine::Image with = shot("with.png");
    if (with.Empty()) BURROW_NO_GPU("the screenshot could not be rendered");
    std::vector<engine::ParticleSystem*> hidden;
    for (const auto& ps : engine::ParticleSystem::Live())
        if (ps) {
            hidden.push_back(ps.Get());
            ps->Enabled = false;
        }
    engine::Image without = shot("without.png");
    for (auto* ps : hidden) ps->Enabled = true;
    ASSERT_FALSE(without.Empty());
    engine::Vec3 finger =
        engine::SceneCamera::Main()->WorldToScreenPoint(FeedbackView::Instance->MarkerCentre(), 720, 1280);
    int changed = 0;
    for (int y = 0; y < 1280; ++y)
        for (int x = 0; x < 720; ++x) {
            float dx = float(x) - finger.x, dy = float(1280 - y) - finger.y;
            if (dx * dx + dy * dy > 120.f * 120.f) continue;
            engine::Color p = with.At(x, y), q = without.At(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 0.15f) ++changed;
        }
    EXPECT_GT(changed, 40) << "dirt chunks show within 120 px of the finger";
    game.Value()->Finish();
}

TEST(FeedbackTest, ASettledFightShakesTheDrawnViewBriefly) {
    Folder dir;
    Options o;
    o.Headless = o.Autoplay = true;
    o.Level = 0;
    o.DataDir = dir.Path.string();
    double settled = -1;
    engine::SignalConnection done(FightController::Finished, [&](bool) { settled = engine::Time::GameTime(); });
    auto game = HeadlessGame::Start(o);
    ASSERT_TRUE(game) << game.Error();
    float most = 0, after = 0, last = -1;
    while (game.Value()->Step()) {
        engine::SceneCamera* cam = engine::SceneCamera::Main();
        ASSERT_TRUE(cam);
        // The cheer's push-in shares the view offset; the shake is the rest.
        engine::Vec3 push = FightLines::Instance ? FightLines::Instance->PushOffset() : engine::Vec3{};
        float shake = (cam->ViewOffset - push).Length();
        most = std::max(most, shake);
        double since = engine::Time::GameTime() - settled;
        if (settled >= 0 && since < 0.3) after = std::max(after, shake);
        if (settled >= 0 && since > 1.5) last = shake;
    }
    ASSERT_GE(settled, 0) << "the level's fight was settled";
    EXPECT_GT(after, 0.1f) << "a visible shake follows the fight's end";
    EXPECT_LT(most, 1.5f) << "small: about a board cell at most";
    EXPECT_LT(last, 1e-4f) << "and it dies away";
    game.Value()->Finish();
}

TEST(SoundscapeTest, EachWorldOfTenLevelsHasItsPlayLoop) {
    struct {
        int level;
        const char* music;
    } cases[] = {{0, "world1"}, {9, "world1"}, {10, "world2"}, {13, "world2"}, {100000, "world2"}, {-1, "world1"}};
    for (auto c : cases) {
        std::string piece = SoundscapeView::WorldMusic(c.level);
        EXPECT_EQ(piece, c.music) << "level index " << c.level;
        EXPECT_TRUE(fs::exists(fs::path(BURROW_CONTENT_DIR) / "music" / (piece + ".ogg"))) << piece;
    }
}
