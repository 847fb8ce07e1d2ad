#include "app/Game.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>

#include "app/AppLifecycle.h"
#include "app/EditorMode.h"
#include "app/FeedbackView.h"
#include "app/GameProbe.h"
#include "app/InputScript.h"
#include "app/CareerCommand.h"
#include "app/LevelsCommand.h"
#include "app/FrameTimes.h"
#include "app/Report.h"
#include "app/RunRecorder.h"
#include "app/SceneView.h"
#include "app/SoundscapeView.h"
#include "app/ViewRecorder.h"
#include "app/WindowLoop.h"
#include "engine/audio/Audio.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/SceneInput.h"
#include "engine/platform/AnalyticsCommand.h"
#include "engine/platform/PlayerServices.h"
#include "engine/platform/ScopedCurrent.h"
#include "engine/platform/WallClock.h"
#include "flow/ComeBack.h"
#include "flow/Upgrades.h"
#include "flow/EndlessLevels.h"
#include "prefs/GamePrefs.h"
#include "prefs/PrefsCommand.h"
#include "tools/EndlessLevelSource.h"
#include "tools/LevelGenerator.h"

namespace burrow {

namespace {

constexpr float kStep = 1.f / 60.f;

// The player's sound and music settings decide, sound by sound and frame by
// frame, while a run lives. The music is loaded once, before any output opens.
struct SoundSetting {
    SoundSetting() {
        static bool loaded = [] {
            if (auto m = engine::audio::LoadMusic(engine::ContentLoader::DefaultContentRoot() + "/music"); !m)
                engine::Log::Warning("burrow: music: " + m.Error());
            return true;
        }();
        (void)loaded;
        engine::audio::SetGate([] { return GamePrefs::GetSound(); });
        engine::audio::SetMusicGate([] { return GamePrefs::GetMusic(); });
    }
    ~SoundSetting() {
        engine::audio::SetGate(nullptr);
        engine::audio::SetMusicGate(nullptr);
    }
};

// Levels past the list are built by the level generator: checked and written
// on a worker while the win panel shows, loaded as any level at the load.
struct EndlessWiring {
    EndlessLevelSource source{GenerateSketch};
    EndlessWiring() { EndlessLevels::Install(&source); }
    ~EndlessWiring() { EndlessLevels::Install(nullptr); }
};

// Everything a run needs, in the order it must be built and torn down.
struct Session {
    EndlessWiring endless;  // outlives the scene that asks it for levels
    engine::PlayerServices services;
    std::unique_ptr<engine::WallClock> clock;
    engine::ScopedCurrent<engine::WallClock> clockScope;
    SoundSetting sound;
    RunRecorder recorder;
    ViewRecorder view;
    engine::Scene scene;

    explicit Session(const Options& o)
        : services(servicesOptions(o)), clock(RunClock(o)), clockScope(clock.get()) {
        engine::LatchInputEachFrame(scene);
        ComeBack::Reset();
    }
    ~Session() { ComeBack::Reset(); }

    static engine::PlayerServicesOptions servicesOptions(const Options& o) {
        engine::PlayerServicesOptions s;
        if (!o.DataDir.empty()) s.DataDir = o.DataDir;
        s.SdlVibration = !o.Headless;
        return s;
    }
};

// The view's answer to play: sounds, particles, the finger's marker, the
// shake; and the music and the soundscape under it.
void addFeedback(engine::Scene& scene, bool effects) {
    if (!effects) return;
    scene.CreateObject("FeedbackView")->AddComponent<FeedbackView>();
    scene.CreateObject("SoundscapeView")->AddComponent<SoundscapeView>();
}

// The level's layout for the report, taken at the first frame that shows a
// board; without a report nothing is measured.
void measureLayoutOnce(const Options& o, std::optional<LevelLayout>& layout) {
    if (o.Report.empty() || layout) return;
    LevelLayout l;
    if (MeasureLayout(float(engine::Input::ScreenWidth()), float(engine::Input::ScreenHeight()), l))
        layout = std::move(l);
}

bool startScene(Session& s, const Options& o) {
    engine::ContentLoader::InstallSceneLoader(s.scene);
    // A restart loads the first scene again: it plays the level stored now.
    s.scene.SceneLoader = [load = s.scene.SceneLoader, &s, effects = o.Effects](engine::Scene& scene,
                                                                               const std::string& name) {
        bool ok = load(scene, name);
        if (ok) addFeedback(scene, effects);
        NoteLevelStarted();
        ComeBack::MarkSeen();
        s.view.SceneLoaded();
        return ok;
    };
    // One commit at the end of every frame in which preferences or events
    // changed.
    s.scene.FrameEndHooks.push_back([&s] {
        // A failed commit is logged where it happens and what it held stays for the next one.
        if (s.services.HasPending()) (void)s.services.Commit();
    });
    // What the player saw, measured every frame whether or not anything is drawn.
    s.scene.FrameEndHooks.push_back([&s] { s.view.Frame(); });
    if (o.Level) SetStoredLevel(*o.Level);
    engine::ContentLoader loader(s.scene);
    auto loaded = loader.LoadScene(o.Scene);
    if (!loaded) return false;  // the loader has logged what and where
    s.scene.ActiveSceneName = o.Scene;
    addFeedback(s.scene, o.Effects);
    NoteLevelStarted();
    // What the time away brought waits for the panels of the first frame.
    ComeBack::Arrive();
    return true;
}

int runHeadless(const Options& o) {
    auto game = HeadlessGame::Start(o);
    if (!game) {
        if (!game.Error().empty()) std::fprintf(stderr, "burrow: %s\n", game.Error().c_str());
        return 2;
    }
    while (game.Value()->Step()) {
    }
    return game.Value()->Finish();
}

int runWindow(const Options& o) {
    auto view = SceneView::OpenWindow(o.Width, o.Height, o.Editor);
    if (!view) {
        std::fprintf(stderr, "burrow: %s\n", view.Error().c_str());
        if (view.Error().rfind("no display", 0) != 0) return 1;
        if (o.Editor) {
            std::fprintf(stderr, "burrow: the level editor needs a display; nothing was opened\n");
            return 1;
        }
        // Nothing to show a window on: play the level by itself instead of failing.
        Options demo = o;
        demo.Headless = true;
        demo.Autoplay = true;
        demo.Frames = std::min(o.Frames, 3600L);
        // A demo never plays in the player's saved game: without --data-dir
        // it gets a folder of its own, removed afterwards.
        std::filesystem::path scratch;
        if (demo.DataDir.empty()) {
            std::error_code ec;
            std::string tmpl = (std::filesystem::temp_directory_path(ec) / "burrow-demo-XXXXXX").string();
            if (ec || !mkdtemp(tmpl.data())) {
                std::fprintf(stderr, "burrow: no folder for the demo's data (%s)\n", std::strerror(errno));
                return 1;
            }
            scratch = tmpl;
            demo.DataDir = tmpl;
        }
        std::fprintf(stderr,
                     "burrow: running the headless demo instead (--headless --autoplay --frames %ld --data-dir %s)\n",
                     demo.Frames, demo.DataDir.c_str());
        int rc = runHeadless(demo);
        std::error_code ec;
        if (!scratch.empty()) std::filesystem::remove_all(scratch, ec);
        return rc;
    }
    // A recorded pointer or the bot can play on screen too.
    std::optional<InputScript> script;
    if (!o.InputFile.empty()) {
        auto r = InputScript::Load(o.InputFile);
        if (!r) {
            std::fprintf(stderr, "burrow: %s\n", r.Error().c_str());
            return 2;
        }
        script = std::move(r.Value());
    }
    using clock = std::chrono::steady_clock;
    engine::Time::Reset();
    // Real time from a monotonic clock: the level timer and the fight time
    // lose nothing to summed frame times or to a stalled frame's cap.
    const auto started = clock::now();
    engine::Time::SetRealClock([started] { return std::chrono::duration<double>(clock::now() - started).count(); });
    Session s(o);
    // CommitAndSync logs its own failure; on the way to the background there is nothing more to do.
    AppLifecycle lifecycle({[&] { engine::VibrationService::Current().Stop(); },
                            [&] {
                                ComeBack::MarkSeen();
                                (void)s.services.CommitAndSync();
                            },
                            [](bool paused) { engine::audio::SetPaused(paused); },
                            [] { ComeBack::Arrive(); }});
    // No device is no reason to stop: the game plays on silently.
    if (auto a = engine::audio::OpenDevice(); !a) engine::Log::Info("burrow: " + a.Error());
    view.Value()->OnAppEvent = [&](engine::AppEvent e) { lifecycle.Handle(e); };
    if (!startScene(s, o)) return 2;
    std::unique_ptr<EditorMode> editor;
    if (o.Editor) {
        auto e = EditorMode::Open(s.scene, view.Value()->NativeWindow(), view.Value()->Drawer());
        if (!e) {
            std::fprintf(stderr, "burrow: %s\n", e.Error().c_str());
            return 1;
        }
        editor = std::move(e.Value());
        // Keys typed into the inspector (Escape too) and presses on a panel stay with the editor.
        view.Value()->Events()->EscapeQuits = false;
        view.Value()->Events()->RawEvent = [&](const void* ev) { return editor->HandleEvent(ev); };
        editor->ShowGameIn(&view.Value()->GetRenderer(), view.Value()->Events());
    }
    s.scene.RenderHook = [&] {
        view.Value()->Draw(s.scene);
        if (editor) editor->Draw();
    };

    std::unique_ptr<Autoplay> bot;
    if (o.Autoplay) bot = MakeAutoplay();
    std::optional<LevelLayout> layout;
    WindowLoop loop(*view.Value(), lifecycle);
    long frames = 0;
    bool outputFailed = false;
    FrameTimes timing;
    while (!lifecycle.QuitRequested() && (!o.FramesGiven || frames < o.Frames)) {
        if (!loop.BeginFrame()) continue;  // out of sight: nothing stepped or drawn
        if (editor) editor->BeforeFrame();
        // The script's pointer replaces the mouse, on the real clock as headless.
        if (script) {
            PointerSample p = script->At(float(engine::Time::RealTimeSeconds()));
            engine::Input::SetPointer(p.Down, {p.X, p.Y});
        }
        if (bot) bot->Step(s.scene);
        float dt = loop.Delta();
        s.scene.Frame(editor ? editor->FrameDelta(dt) : dt);
        ++frames;
        measureLayoutOnce(o, layout);
        bool last = lifecycle.QuitRequested() || (o.FramesGiven && frames >= o.Frames);
        if (last && !o.Screenshot.empty()) {
            if (auto shot = view.Value()->Screenshot(o.Screenshot); !shot) {
                std::fprintf(stderr, "burrow: screenshot: %s\n", shot.Error().c_str());
                outputFailed = true;
            }
        }
        loop.EndFrame();
        if (!o.Timing.empty()) timing.Add(loop.FrameSeconds() * 1e3);
    }
    ComeBack::MarkSeen();
    (void)s.services.CommitAndSync();  // logs its own failure
    engine::audio::CloseDevice();
    if (!o.Report.empty()) {
        RunReport report = CollectReport(frames, s.recorder.Events());
        report.View = s.view.Figures();
        report.Layout = layout;
        if (editor) {
            EditorMode::Report layout = editor->LayoutReport();
            report.Editor = RunReport::EditorLayout{layout.GameViewport, layout.Panels};
        }
        if (auto w = WriteReport(report, o.Report); !w) {
            std::fprintf(stderr, "burrow: report: %s\n", w.Error().c_str());
            outputFailed = true;
        }
    }
    if (!o.Timing.empty()) {
        if (auto w = timing.Write(o.Timing); !w) {
            std::fprintf(stderr, "burrow: timing: %s\n", w.Error().c_str());
            outputFailed = true;
        }
    }
    return outputFailed ? 1 : 0;
}

}  // namespace

struct HeadlessGame::State {
    explicit State(const Options& o) : options(o), session(o) {}
    ~State() {
        if (engine::audio::Recording()) engine::audio::EndRecording();
        engine::audio::SetStem(engine::audio::Stem::All);
    }
    Options options;
    Session session;
    std::optional<InputScript> script;
    std::unique_ptr<Autoplay> bot;
    long frames = 0;
    std::optional<LevelLayout> layout;  // measured at the first frame, for the report
    FrameTimes timing;
    double outcomeAt = -1;
    bool over = false;
};

HeadlessGame::HeadlessGame(std::unique_ptr<State> s) : state(std::move(s)) {}
HeadlessGame::~HeadlessGame() = default;

engine::Result<std::unique_ptr<HeadlessGame>> HeadlessGame::Start(const Options& o) {
    using R = engine::Result<std::unique_ptr<HeadlessGame>>;
    std::optional<InputScript> script;
    if (!o.InputFile.empty()) {
        auto r = InputScript::Load(o.InputFile);
        if (!r) return R::Fail(r.Error());
        script = std::move(r.Value());
    }
    engine::Random::Seed(RunSeed(o));
    Upgrades::RunPower = RunPower(o);
    engine::Time::Reset();
    engine::Input::Reset();
    engine::Input::SetScreenSize(o.Width, o.Height);
    auto state = std::make_unique<State>(o);
    state->script = std::move(script);
    if (!startScene(state->session, o)) return R::Fail("");  // the loader has logged what and where
    if (o.Autoplay) state->bot = MakeAutoplay();
    if (!o.AudioOut.empty()) {
        engine::audio::SetStem(o.AudioStem == "music"     ? engine::audio::Stem::Music
                               : o.AudioStem == "effects" ? engine::audio::Stem::Effects
                                                          : engine::audio::Stem::All);
        // The sound goes to the file as it is mixed: a long run holds one
        // frame's samples in memory, not the whole recording.
        engine::audio::BeginRecording();
        if (auto st = engine::audio::StreamRecordingTo(o.AudioOut); !st) {
            engine::audio::EndRecording();
            return R::Fail("--audio-out " + st.Error());
        }
    }
    return std::unique_ptr<HeadlessGame>(new HeadlessGame(std::move(state)));
}

bool HeadlessGame::Step() {
    State& st = *state;
    if (st.over || st.frames >= st.options.Frames) return false;
    // Headless there is no frame clock: a frame's time is the wall time its step took.
    const auto began = std::chrono::steady_clock::now();
    if (st.script) {
        PointerSample p = st.script->At(engine::Time::RealTimeSinceStartup());
        engine::Input::SetPointer(p.Down, {p.X, p.Y});
    }
    if (st.bot) st.bot->Step(st.session.scene);
    st.session.scene.Frame(kStep);
    // The sound of this frame, in game time: nothing while the game stands still.
    if (engine::audio::Recording()) engine::audio::AdvanceRecording(engine::Time::DeltaTime());
    ++st.frames;
    measureLayoutOnce(st.options, st.layout);
    if (!st.options.Timing.empty())
        st.timing.Add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    if (st.bot) {
        // Autoplay ends 3 s of game time after the outcome.
        if (st.outcomeAt < 0 && ProbeOutcome() != "running") st.outcomeAt = engine::Time::GameTime();
        if (st.outcomeAt >= 0 && engine::Time::GameTime() - st.outcomeAt >= 3.0) st.over = true;
    }
    return !st.over && st.frames < st.options.Frames;
}

long HeadlessGame::Frames() const { return state->frames; }
engine::Scene& HeadlessGame::GetScene() { return state->session.scene; }

int HeadlessGame::Finish() {
    State& st = *state;
    const Options& o = st.options;
    ComeBack::MarkSeen();
    (void)st.session.services.CommitAndSync();  // logs its own failure
    int rc = 0;
    if (!o.Screenshot.empty()) {
        auto shot = RenderScreenshot(st.session.scene, o.Width, o.Height, o.Screenshot);
        if (!shot) {
            std::fprintf(stderr, "burrow: screenshot: %s\n", shot.Error().c_str());
            rc = 1;
        }
    }
    if (!o.AudioOut.empty()) {
        if (auto w = engine::audio::FinishRecording(); !w) {
            std::fprintf(stderr, "burrow: audio: %s\n", w.Error().c_str());
            rc = 1;
        }
    }
    if (!o.Report.empty()) {
        RunReport report = CollectReport(st.frames, st.session.recorder.Events());
        report.View = st.session.view.Figures();
        report.Layout = st.layout;
        if (auto w = WriteReport(report, o.Report); !w) {
            std::fprintf(stderr, "burrow: report: %s\n", w.Error().c_str());
            rc = 1;
        }
    }
    if (!o.Timing.empty()) {
        if (auto w = st.timing.Write(o.Timing); !w) {
            std::fprintf(stderr, "burrow: timing: %s\n", w.Error().c_str());
            rc = 1;
        }
    }
    return rc;
}

uint64_t RunSeed(const Options& options) {
    if (options.Seed) return *options.Seed;
    // Headless runs repeat exactly; play draws new rewards and key indices.
    if (options.Headless) return 1;
    std::random_device entropy;
    return uint64_t(entropy()) << 32 | entropy();
}

engine::Status CheckOutputs(const Options& options) {
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--screenshot", &options.Screenshot}, {"--report", &options.Report}, {"--timing", &options.Timing},
        {"--audio-out", &options.AudioOut}};
    // Found before the run rather than after it (permissions alone say
    // nothing for root): a probe beside a file, write access for a FIFO or
    // device, which are never replaced.
    for (auto [flag, target] : outputs) {
        if (target->empty()) continue;
        if (auto st = engine::OutputFile::CheckWritable(*target); !st)
            return engine::Status::Fail(std::string(flag) + " " + st.Error());
    }
    // Two outputs on one file (through links too), or an output over the
    // input it replays: one would silently replace the other.
    std::vector<std::pair<const char*, const std::string*>> files(std::begin(outputs), std::end(outputs));
    files.emplace_back("--input", &options.InputFile);
    for (size_t i = 0; i < files.size(); ++i) {
        for (size_t j = i + 1; j < files.size(); ++j) {
            if (files[i].second->empty() || files[j].second->empty()) continue;
            std::error_code ec;
            auto a = std::filesystem::weakly_canonical(engine::OutputFile::Resolve(*files[i].second), ec);
            auto b = std::filesystem::weakly_canonical(engine::OutputFile::Resolve(*files[j].second), ec);
            if (a == b || std::filesystem::equivalent(a, b, ec))
                return engine::Status::Fail(std::string(files[i].first) + " and " + files[j].first +
                                            " name the same file (" + *files[j].second + ")");
        }
    }
    return {};
}

std::unique_ptr<engine::WallClock> RunClock(const Options& options) {
    if (options.Now) {
        auto clock = std::make_unique<engine::FixedWallClock>(options.Now->Utc, options.Now->OffsetSeconds);
        // Repeatable: headless real time is the sum of the fixed steps.
        clock->Elapsed = [] { return engine::Time::RealTimeSeconds(); };
        return clock;
    }
    if (RunPower(options)) return nullptr;  // measured or repeated: no calendar
    return std::make_unique<engine::SystemWallClock>();
}

std::optional<int> RunPower(const Options& options) {
    if (options.Power) return options.Power;
    const Options& o = options;
    if (o.Headless || o.Autoplay || o.Editor || !o.InputFile.empty() || !o.Report.empty()) return 0;
    return std::nullopt;
}

int RunGame(const Options& options) {
    if (auto st = CheckOutputs(options); !st.Ok()) {
        std::fprintf(stderr, "burrow: %s; nothing was run\n", st.Error().c_str());
        return 2;
    }
    engine::Random::Seed(RunSeed(options));
    Upgrades::RunPower = RunPower(options);
    if (options.Headless) return runHeadless(options);
    return runWindow(options);
}

int RunSubcommand(const Options& options) {
    // Each write of a checked value picks its key index at random.
    engine::Random::Seed(RunSeed(options));
    std::vector<std::string> rest(options.Subcommand.begin() + 1, options.Subcommand.end());
    if (options.Subcommand[0] == "levels") return RunLevelsCommand(rest, std::cout, std::cerr);
    if (options.Subcommand[0] == "career") return RunCareerCommand(rest, std::cout, std::cerr);
    if (options.Subcommand[0] == "prefs") return RunPrefsCommand(rest, std::cout, std::cerr);
    return engine::RunAnalyticsCommand(rest, std::cout, std::cerr);
}

}  // namespace burrow
