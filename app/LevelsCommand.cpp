/*
 * Plays levels headless with simulated players and turns the results into grades, both for the
 * command line and for a live scene. The parent builds lists of jobs, runJobs starts them as child
 * processes or forked copies, and the JSON line each one answers is parsed back here.
 * describeLevels has to come before gradeDescribed, since the layouts it fills feed the model's
 * search and the near-copy check. Results land in the job's own slot, so callers match them by
 * index with side lists that say which level and persona a job belongs to.
 */
#include "app/LevelsCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "app/Game.h"
#include "app/GameProbe.h"
#include "app/Report.h"
#include "engine/core/Files.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "digging/CreatorUtilityMesh.h"
#include "digging/DrowPatchController.h"
#include "crowds/BaseCellController.h"
#include "crowds/CharacterCell.h"
#include "flow/GameManager.h"
#include "prefs/GamePrefs.h"
#include "app/FeedbackView.h"
#include "flow/LevelManager.h"
#include "engine/content/ContentLoader.h"
#include "tools/EndlessLevelSource.h"
#include "tools/GradeModel.h"
#include "tools/GradePlayer.h"
#include "tools/LevelGenerator.h"
#include "tools/LevelWriter.h"
#include "tools/PlayerHand.h"

// Handed to each spawned run, so a variable set in this process before runJobs, such as
// BURROW_CONTENT, reaches the children.
extern char** environ;

namespace burrow {

namespace {

using nlohmann::ordered_json;

constexpr double kGiveUpSeconds = 10;    // a player with no move left, and nothing happening
constexpr double kLongestSeconds = 300;  // game time before a run counts as not finished
constexpr int kRunTimeout = 120;         // real seconds before a run is ended
// Plans played for real: the model's best (it agrees with real play on every
// order checked), and the next ones only when that does not win.
constexpr size_t kPlansTried = 1;
// A total, not an extra count: with one plan tried, plans 1 and 2 are the fallback.
constexpr size_t kPlansFallback = 3;
// Power adds one starting character per level bought, at most ten, and never
// more than a tenth of the level number: a level is graded at both ends.
constexpr int kMaxPower = 10;
// index is zero-based: 8 gives 0, 9 gives 1, 24 gives 2, and from 99 on the cap of 10 holds.
int PowerAtLevel(int index) { return std::min(kMaxPower, (index + 1) / 10); }

// The whole string has to be the number: "12x", " 12" and an empty string are refused, and so is a
// value outside T's range. out may already be changed when the answer is false, as it is for
// "12x".
template <class T>
bool number(const std::string& s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// {3, 1} gives "3,1", the form --digs takes; an empty list gives an empty string.
std::string joinInts(const std::vector<int>& v) {
    std::string s;
    for (int i : v) {
        if (!s.empty()) s += ',';
        s += std::to_string(i);
    }
    return s;
}

// --- the child: one headless run --------------------------------------------

struct ScratchDir {
    // Empty when no folder could be made. Users have to test for that first; the destructor then
    // removes nothing.
    std::filesystem::path path;
    ScratchDir() {
        std::error_code ec;
        std::string tmpl = (std::filesystem::temp_directory_path(ec) / "burrow-grade-XXXXXX").string();
        // mkdtemp writes the final name over the X's in tmpl, so path is taken from tmpl only
        // after it succeeds.
        if (!ec && mkdtemp(tmpl.data())) path = tmpl;
    }
    // The error_code form keeps a failed removal from throwing out of the destructor.
    ~ScratchDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// Uses the first manager with a non-empty list and wraps the level around it: with 30 levels,
// level 31 takes the name at index 1. Endless levels are tested before that, or they would get a
// listed level's name. An empty slot moves the search to the next manager, and the name is empty
// when none has one.
std::string levelName(engine::Scene& scene, int level) {
    for (LevelManager* m : scene.FindObjectsOfType<LevelManager>())
        if (!m->Levels.empty()) {
            if (m->IsEndless(level)) return EndlessLevelName(level);
            auto& ref = m->Levels[size_t(level) % m->Levels.size()];
            if (ref) return ref->Name;
        }
    return "";
}

// Zero when no manager has levels, so a caller has to test the count before using it as a divisor.
int levelCount(engine::Scene& scene) {
    for (LevelManager* m : scene.FindObjectsOfType<LevelManager>())
        if (!m->Levels.empty()) return int(m->Levels.size());
    return 0;
}

// Plays the level now loaded with one persona until its outcome, until the
// player has nothing left to do, or until the run's time is up; prints the
// result as one JSON line.
int playToTheEnd(const PlayerSetup& setup, const std::function<bool()>& frame, std::ostream& out) {
    GradePlayer player(setup);
    // The limit counts from here, not from zero, because the game may already have run some
    // frames, for example while the planner's layout was measured.
    const double started = engine::Time::GameTime();
    double idleSince = -1;
    double overAt = -1;
    while (engine::Time::GameTime() - started < kLongestSeconds) {
        player.Step();
        if (!frame()) break;
        double now = engine::Time::GameTime();
        if (ProbeOutcome() != "running") {
            // Play goes on for a tenth of a second of game time after the outcome shows. The
            // outcome is seen after the frame, so the player needs at least one more Step to meet
            // it before its result is taken.
            if (overAt < 0) overAt = now;
            if (now - overAt > 0.1) break;
        } else if (player.Idle()) {
            if (idleSince < 0) idleSince = now;
            if (now - idleSince > kGiveUpSeconds) break;
        } else {
            // Idle time has to be unbroken: one frame with something to do starts the ten seconds
            // over.
            idleSince = -1;
        }
    }
    PlayerResult r = player.Result();
    // parseRun reads these same keys back; a name changed on one side only makes the runs count as
    // failed.
    ordered_json j = {{"outcome", r.Outcome}, {"seconds", r.Seconds}, {"margin", r.Margin}, {"cells", r.CellsDug}};
    out << j.dump() << "\n";
    return 0;
}

// `levels play --level N [--describe | --persona P --seed S --digs a,b]`:
// prints one JSON line. `--model --digs a,b` prints what the grader's model
// expects of those digs instead of playing them.
int playOne(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    int level = 0, power = 0;
    bool describe = false, model = false;
    PlayerSetup setup;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that lacks its value, or has one out of range, fails its own branch and falls
        // through the chain to the bad argument message.
        bool more = i + 1 < args.size();
        if (a == "--describe") describe = true;
        else if (a == "--model") describe = model = true;
        else if (a == "--level" && more && number(args[i + 1], level) && level >= 0) ++i;
        else if (a == "--power" && more && number(args[i + 1], power) && power >= 0 && power <= kMaxPower) ++i;
        else if (a == "--persona" && more && KnownPersona(args[i + 1])) setup.Persona = args[++i];
        else if (a == "--seed" && more && number(args[i + 1], setup.Seed)) ++i;
        else if (a == "--digs" && more) {
            std::stringstream ss(args[++i]);
            std::string part;
            // "3,,5" fails on its empty middle part, while a trailing comma or an empty list is
            // accepted.
            while (std::getline(ss, part, ',')) {
                int d;
                if (!number(part, d)) {
                    err << "burrow: levels play: bad --digs\n";
                    return 2;
                }
                setup.Digs.push_back(d);
            }
        } else {
            err << "burrow: levels play: bad argument '" << a << "'\n";
            return 2;
        }
    }
    // Declared before the game so that it is destroyed after it: the folder goes only when the
    // game that was given it is gone.
    ScratchDir data;
    if (data.path.empty()) {
        err << "burrow: levels play: no scratch folder for the run's data\n";
        return 1;
    }
    Options o;
    o.Headless = true;
    o.Level = level;
    o.Effects = false;
    o.Seed = setup.Seed;
    o.DataDir = data.path.string();
    // 300 s at 60 frames per second, so 18000 frames.
    o.Frames = long(kLongestSeconds * 60);
    o.Power = power;
    auto game = HeadlessGame::Start(o);
    if (!game) {
        err << "burrow: levels play: level " << level << " did not start: " << game.Error() << "\n";
        return 1;
    }
    HeadlessGame& g = *game.Value();
    if (!describe && setup.Persona == "planner" && setup.Digs.empty()) {
        // Without digs the planner plans for itself, on the model of the
        // level as it loaded (a level built at run time has no grade to
        // take them from).
        LevelLayout layout;
        // If the game stops stepping before a layout is measured, or the search finds no plan, the
        // digs stay empty and the run is played all the same.
        bool measured = false;
        while (!measured && g.Step())
            measured = engine::Time::GameTime() >= kHandStartDelay && MeasureLayout(720, 1280, layout);
        if (measured)
            if (auto plans = SearchPlans(LevelModel(layout), 1); !plans.empty()) setup.Digs = plans[0].Digs;
    }
    if (describe) {
        // The layout once the board has loaded and the obstacle markers have blocked their cells.
        LevelLayout layout;
        bool measured = false;
        // The time test comes first, so no layout is taken before kHandStartDelay even if one
        // could be measured. measured stays false when stepping ends first.
        while (g.Step())
            if (engine::Time::GameTime() >= kHandStartDelay && (measured = MeasureLayout(720, 1280, layout))) break;
        if (!measured) {
            err << "burrow: levels play: level " << level << " has no board or crowds to grade\n";
            return 1;
        }
        if (model) {
            // What the grader's model expects of the planner's digs, to hold against real play.
            ModelState m = LevelModel(layout).PlayDigs(setup.Digs);
            // Indexed by m.Result, so the order of the names has to follow its values.
            const char* names[] = {"running", "won", "lost", "stuck"};
            out << ordered_json{{"outcome", names[m.Result]}, {"visits", m.Visits}, {"crowd", m.Crowd}}.dump() << "\n";
            return 0;
        }
        // The layout is parsed so that it nests as an object instead of a quoted string;
        // describeLevels dumps it again for ParseLayout. RunLevelsCommand takes its level count
        // from "levels".
        ordered_json j = {{"name", levelName(g.GetScene(), level)},
                          {"levels", levelCount(g.GetScene())},
                          {"layout", nlohmann::json::parse(LayoutJson(layout))}};
        out << j.dump() << "\n";
        return 0;
    }
    return playToTheEnd(setup, [&g] { return g.Step(); }, out);
}

// --- the parent: runs in child processes ---------------------------------------

struct Job {
    // Jobs are built with positional braces in the order Args, Out, Err, Status, Fork, so moving a
    // field changes what those initializers mean.
    std::vector<std::string> Args;  // after "levels play"
    // Filled piece by piece as the pipes deliver. Err also takes the message when a start fails
    // after the pipes are made.
    std::string Out, Err;
    // Stays -1 until the run has been waited for, which runFailure reads as never started. It
    // becomes the exit code, or 128 when the run did not exit by itself.
    int Status = -1;
    /// Instead of Args: run in a forked copy of this process, its answer as the output.
    std::function<std::string()> Fork;
    int Signal = 0;         ///< the signal that ended it, if one did
    bool TimedOut = false;  ///< it ran too long and was ended
};

std::string binaryOverride;

// The link names the running program whatever the working directory or the name it was started by.
// The answer is empty when the link cannot be read.
std::string selfPath() {
    if (!binaryOverride.empty()) return binaryOverride;
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

// Runs every job, at most jobs at once.
void runJobs(std::vector<Job>& all, int jobs) {
    const std::string self = selfPath();
    // out and err are the parent's read ends, set to -1 once closed; a run is finished when both
    // are. job indexes all, which keeps its size while this list grows and shrinks.
    struct Running {
        size_t job;
        pid_t pid;
        int out, err;
        std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
        bool killed = false;
    };
    std::vector<Running> running;
    size_t next = 0;
    // On false nothing was added to running and the job keeps its Status of -1. The loop below
    // ignores the answer and goes on with the next job, so one failed start does not stop the
    // batch.
    auto start = [&](size_t i) {
        int po[2], pe[2];
        // Close-on-exec shuts these descriptors in a spawned program; the copies that adddup2 puts
        // on 1 and 2 do not carry the flag and stay open.
        if (pipe2(po, O_CLOEXEC) != 0) return false;
        if (pipe2(pe, O_CLOEXEC) != 0) {
            close(po[0]), close(po[1]);
            return false;
        }
        if (all[i].Fork) {
            pid_t pid = fork();
            if (pid == 0) {
                // The copy only plays and answers: no destructor, no atexit, no window.
                std::string answer = all[i].Fork();
                size_t done = 0;
                // write may take only part of a long answer, so the rest goes on from where it
                // stopped. On an error the parent is left with what was sent so far.
                while (done < answer.size()) {
                    ssize_t n = write(po[1], answer.data() + done, answer.size() - done);
                    if (n <= 0) break;
                    done += size_t(n);
                }
                _exit(0);
            }
            // The parent has to give up its write ends: a read end reports end of file only when
            // no process holds the other side open, and that is the sign that a run is done.
            close(po[1]), close(pe[1]);
            if (pid < 0) {
                close(po[0]), close(pe[0]);
                all[i].Err = "could not fork";
                return false;
            }
            running.push_back({i, pid, po[0], pe[0], std::chrono::steady_clock::now(), false});
            return true;
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, po[1], 1);
        posix_spawn_file_actions_adddup2(&fa, pe[1], 2);
        std::vector<std::string> words{self, "levels", "play"};
        words.insert(words.end(), all[i].Args.begin(), all[i].Args.end());
        // The pointers lead into the strings of words, so words has to be complete before they are
        // taken and outlive the spawn. The null pointer ends the list.
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t pid;
        int rc = posix_spawn(&pid, self.c_str(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        close(po[1]), close(pe[1]);
        if (rc != 0) {
            close(po[0]), close(pe[0]);
            all[i].Err = "could not start " + self;
            return false;
        }
        running.push_back({i, pid, po[0], pe[0], std::chrono::steady_clock::now(), false});
        return true;
    };
    // Each turn fills the free places, waits for output, ends overdue runs, reads what came and
    // collects the finished ones. It goes on until no job is waiting and none is running.
    while (next < all.size() || !running.empty()) {
        while (next < all.size() && int(running.size()) < jobs) start(next++);
        // jobs has to be at least 1. Then an empty list here means the last starts failed and
        // nothing is waiting, so the loop condition ends the work.
        if (running.empty()) continue;
        std::vector<pollfd> fds;
        for (auto& r : running) {
            // Run k owns entries 2k and 2k + 1, out before err. The reading loop counts on that,
            // so running must not change until it is through. poll skips an entry whose descriptor
            // is -1.
            fds.push_back({r.out, POLLIN, 0});
            fds.push_back({r.err, POLLIN, 0});
        }
        // The one-second limit brings the loop round to the overdue check even when no run writes
        // anything.
        poll(fds.data(), fds.size(), 1000);
        // A run that hangs (a lock a forked copy inherited held) is ended, not waited for.
        for (auto& r : running)
            if (std::chrono::steady_clock::now() - r.since > std::chrono::seconds(kRunTimeout) && !r.killed) {
                // The killed run is not collected here: its pipes close, and it leaves by the same
                // path as the others. The flag prevents a second kill and later becomes TimedOut.
                kill(r.pid, SIGKILL);
                r.killed = true;
            }
        for (size_t k = 0; k < running.size(); ++k) {
            Running& r = running[k];
            // Both pipes are drained in the same turn. Reading one to its end first could leave a
            // child blocked on the other once that pipe was full.
            for (int which = 0; which < 2; ++which) {
                int& fd = which ? r.err : r.out;
                // A hang-up counts as well as data: a child that ends silently may raise only
                // POLLHUP, and it takes a read returning 0 to close the end here.
                if (fd < 0 || !(fds[2 * k + size_t(which)].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[4096];
                ssize_t n = read(fd, buf, sizeof buf);
                if (n > 0) (which ? all[r.job].Err : all[r.job].Out).append(buf, size_t(n));
                else {
                    close(fd);
                    fd = -1;
                }
            }
        }
        // Goes backwards so that erasing one run leaves the positions still to be visited
        // unchanged.
        for (size_t k = running.size(); k-- > 0;) {
            Running& r = running[k];
            // The child is waited for only after both ends have closed, so none of its output is
            // lost; the wait also frees its process entry.
            if (r.out >= 0 || r.err >= 0) continue;
            int status = 0;
            waitpid(r.pid, &status, 0);
            all[r.job].Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            all[r.job].Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            all[r.job].TimedOut = r.killed;
            running.erase(running.begin() + long(k));
        }
    }
}

// --- grading ----------------------------------------------------------------------

struct Run {
    bool Won = false;
    // The other fields count only when this is true.
    bool Valid = false;
    double Seconds = 0;
    int Margin = 0, Cells = 0;
};

Run parseRun(const Job& j) {
    Run r;
    try {
        auto v = nlohmann::json::parse(j.Out);
        r.Won = v.at("outcome") == "won";
        r.Seconds = v.at("seconds").get<double>();
        r.Margin = v.at("margin").get<int>();
        r.Cells = v.at("cells").get<int>();
        // Set last, after each field was found. A run that printed a full result but exited with
        // an error is still not valid.
        r.Valid = j.Status == 0;
    } catch (const std::exception&) {
        r.Valid = false;
    }
    return r;
}

// Why a run gave no result, for the grade to name it.
std::string runFailure(const Job& j) {
    // The order matters: a run ended for its time also carries a signal, and one ended by a signal
    // also has Status 128, so the more exact reason is tested first.
    std::string why;
    if (j.TimedOut) why = "ran over " + std::to_string(kRunTimeout) + " s and was ended";
    else if (j.Signal) why = "ended by signal " + std::to_string(j.Signal);
    else if (j.Status < 0) why = "did not start";
    else if (j.Status != 0) why = "exited " + std::to_string(j.Status);
    else why = "answered no result";
    if (j.TimedOut || j.Signal) return why;
    // The child's last words, when it left any.
    std::string err = j.Err;
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    // Keeps the last line only, cut to 200 characters: "a\nb" gives "b". Without a line break the
    // text is taken from its start.
    size_t nl = err.rfind('\n');
    std::string last = err.substr(nl == std::string::npos ? 0 : nl + 1, 200);
    return last.empty() ? why : why + " (" + last + ")";
}

// Takes a copy because it sorts. {10, 1, 3} gives 3, {1, 3, 10, 20} gives 6.5, and an empty list
// gives 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

struct PersonaFigures {
    int Runs = 0, Wins = 0;
    double MedianSeconds = 0, MedianMargin = 0;
};

// The medians cover lost runs as well as won ones. No runs at all gives zeros throughout.
PersonaFigures figures(const std::vector<Run>& runs) {
    PersonaFigures f;
    std::vector<double> secs, margins;
    for (auto& r : runs) {
        ++f.Runs;
        f.Wins += r.Won ? 1 : 0;
        secs.push_back(r.Seconds);
        margins.push_back(r.Margin);
    }
    f.MedianSeconds = median(secs);
    f.MedianMargin = median(margins);
    return f;
}

// One level at one Power. Name and Layout come from describeLevels, Plans and Orders from the
// model's search, the rest from play and check. Copying a described grade and changing Power is
// how the same level is graded twice.
struct LevelGrade {
    int Level = 0;
    int Power = 0;  ///< characters added to the player's starting crowd
    std::string Name;
    LevelLayout Layout;
    // Set when the level could not be described; gradeDescribed then leaves the level out of the
    // search, the runs and the checks.
    std::string Error;
    std::vector<Plan> Plans;
    OrderCount Orders;
    std::map<std::string, std::vector<Run>> Runs;
    // This and Best keep their defaults when no planner run gave a result, and the par is then
    // written as 0 cells and 0 survivors.
    std::vector<int> BestDigs;
    Run Best;
    // Replaced as a whole by check, so a second check against other levels does not add to the
    // first one's findings.
    std::vector<std::string> Why;
    /// Runs that gave no result: left out of the figures, and the grade is not ok.
    std::vector<std::string> Failed;
    // Levels 1-10 teach the base rules: their failed checks are only warnings.
    bool Ok() const { return Error.empty() && Failed.empty() && (Level < 10 || Why.empty()); }
};

// Sets the order of the personas in the JSON and in the summary line. A run under a name not
// listed here would not be reported.
const char* kPersonas[] = {"planner", "rule", "greedy", "digAll", "casual"};

// Power 0 and empty digs are left off the command line. A planner run without digs therefore makes
// the child search for a plan of its own.
std::vector<std::string> playArgs(int level, int power, const std::string& persona, uint64_t seed,
                                  const std::vector<int>& digs = {}) {
    std::vector<std::string> a{"--level", std::to_string(level), "--persona", persona, "--seed", std::to_string(seed)};
    if (power > 0) a.insert(a.end(), {"--power", std::to_string(power)});
    if (!digs.empty()) a.insert(a.end(), {"--digs", joinInts(digs)});
    return a;
}

void check(LevelGrade& g, const std::vector<LevelGrade>& all) {
    GradeFigures f;
    PersonaFigures p = figures(g.Runs["planner"]);
    f.PlannerRuns = p.Runs;
    f.PlannerWins = p.Wins;
    f.PlannerSeconds = p.MedianSeconds;
    f.GreedyWins = figures(g.Runs["greedy"]).Wins;
    f.RuleWins = figures(g.Runs["rule"]).Wins;
    f.DigAllWins = figures(g.Runs["digAll"]).Wins;
    for (auto& other : all) {
        // Skipping by level number leaves out the level itself, and so also the same level at its
        // other Power. Levels without a layout are passed over. On equal distances the first one
        // found stays the nearest.
        if (other.Level == g.Level || !other.Error.empty()) continue;
        double d = LayoutDistance(g.Layout, other.Layout);
        if (d < f.NearestDistance) f.NearestDistance = d, f.NearestLevel = other.Level;
    }
    g.Why = LevelChecks(f);
}

// The levels' names and layouts, each from a run of its own.
std::vector<LevelGrade> describeLevels(const std::vector<int>& levels, int jobs) {
    // One grade per requested level, in the same order. A level that fails keeps its place with
    // Error set, so callers can go by position.
    std::vector<LevelGrade> grades(levels.size());
    std::vector<Job> describe;
    for (int l : levels) describe.push_back({{"--level", std::to_string(l), "--describe"}, "", "", -1, {}});
    runJobs(describe, jobs);
    for (size_t i = 0; i < levels.size(); ++i) {
        LevelGrade& g = grades[i];
        // Set before the answer is parsed, so a level that did not load still carries its number.
        g.Level = levels[i];
        std::string error;
        try {
            auto j = nlohmann::json::parse(describe[i].Out);
            g.Name = j.at("name").get<std::string>();
            if (!ParseLayout(j.at("layout").dump(), g.Layout, error)) g.Error = error;
        } catch (const std::exception&) {
            g.Error = "the level did not load: " + describe[i].Err.substr(0, 400);
        }
    }
    return grades;
}

/// One run of a persona on a level: a child process or a forked copy.
using MakeRun = std::function<Job(const LevelGrade& level, const std::string& persona, uint64_t seed,
                                  const std::vector<int>& digs)>;

// Only the level's number and Power travel to the child, which loads the level itself; changes
// made in this process's scene are not seen. Those need the forked kind of run.
Job execRun(const LevelGrade& level, const std::string& persona, uint64_t seed, const std::vector<int>& digs) {
    return {playArgs(level.Level, level.Power, persona, seed, digs), "", "", -1, {}};
}

// Grades the described levels, each compared with others for near-copies.
void gradeDescribed(std::vector<LevelGrade>& grades, const std::vector<LevelGrade>& others, int casualRuns, int jobs,
                    size_t plansTried, const MakeRun& makeRun) {
    // The model's search, one level per thread (the model shares nothing).
    {
        // Each thread writes only to its own grade, and the vector does not change size before the
        // join, so no lock is needed. The number of threads follows the number of levels, not
        // jobs.
        std::vector<std::thread> threads;
        for (auto& g : grades)
            if (g.Error.empty())
                threads.emplace_back([&g, plansTried] {
                    // The layout was described at Power 0: Power's characters stand with the player's.
                    LevelLayout layout = g.Layout;
                    // The first crowd is the player's. Only the local copy grows, so g.Layout
                    // stays as described for the near-copy check.
                    if (!layout.Crowds.empty()) layout.Crowds[0].Size += g.Power;
                    LevelModel model(layout);
                    // Asks for enough plans to serve the fallback even when only one is to be
                    // played at first.
                    g.Plans = SearchPlans(model, std::max(plansTried, kPlansFallback));
                    // No trench reaches anything: the planner still plays, and loses.
                    if (g.Plans.empty()) g.Plans.push_back(Plan{});
                    g.Orders = CountWinningOrders(model, 1);
                });
        for (auto& t : threads) t.join();
    }
    // Real play: the best few plans, and every other persona.
    std::vector<Job> runs;
    // tags[k] tells what runs[k] was. plan is an index into the level's Plans, or -1 for a persona
    // that is not the planner.
    struct Tag {
        size_t grade;
        std::string persona;
        uint64_t seed;
        int plan;
    };
    std::vector<Tag> tags;
    // Both lists grow only here, which keeps them in step.
    auto add = [&](size_t gi, const std::string& persona, uint64_t seed, const std::vector<int>& digs, int plan) {
        runs.push_back(makeRun(grades[gi], persona, seed, digs));
        tags.push_back({gi, persona, seed, plan});
    };
    // A run's result, or nothing (and the level's grade names it) when the run gave none.
    auto take = [&](size_t gi, const Job& job, const std::string& persona, uint64_t seed) -> std::optional<Run> {
        Run r = parseRun(job);
        if (r.Valid) return r;
        grades[gi].Failed.push_back("run failed: " + persona + " seed " + std::to_string(seed) + ": " + runFailure(job));
        return std::nullopt;
    };
    for (size_t gi = 0; gi < grades.size(); ++gi) {
        if (!grades[gi].Error.empty()) continue;
        for (size_t p = 0; p < grades[gi].Plans.size() && p < plansTried; ++p)
            add(gi, "planner", 1, grades[gi].Plans[p].Digs, int(p));
        for (const char* persona : {"rule", "greedy", "digAll"}) add(gi, persona, 1, {}, -1);
        // Only the casual player is repeated in this batch, with seeds from 1 up. With one plan
        // tried and 20 casual runs, a level gets 1 + 3 + 20 = 24 jobs.
        for (int s = 1; s <= casualRuns; ++s) add(gi, "casual", uint64_t(s), {}, -1);
    }
    runJobs(runs, jobs);
    // Planner runs wait here with their plan's index. Only the best plan's run moves on to Runs,
    // so the planner's figures never mix different digs.
    std::vector<std::vector<std::pair<Run, int>>> planRuns(grades.size());
    for (size_t k = 0; k < runs.size(); ++k) {
        const Tag& t = tags[k];
        std::optional<Run> r = take(t.grade, runs[k], t.persona, t.seed);
        if (!r) continue;
        if (t.plan >= 0) planRuns[t.grade].push_back({*r, t.plan});
        else grades[t.grade].Runs[t.persona].push_back(*r);
    }
    // Where no plan played won, the model's next plans are played too.
    {
        std::vector<Job> fallback;
        std::vector<std::pair<size_t, int>> of;
        for (size_t gi = 0; gi < grades.size(); ++gi) {
            bool won = false;
            for (auto& [r, plan] : planRuns[gi]) won = won || r.Won;
            // A level whose planner runs all failed has no win either, so it gets its next plans
            // too. Levels with an Error have no plans worth asking for and are skipped.
            for (size_t p = plansTried; !won && grades[gi].Error.empty() && p < grades[gi].Plans.size() && p < kPlansFallback; ++p) {
                fallback.push_back(makeRun(grades[gi], "planner", 1, grades[gi].Plans[p].Digs));
                of.push_back({gi, int(p)});
            }
        }
        runJobs(fallback, jobs);
        for (size_t k = 0; k < fallback.size(); ++k)
            if (std::optional<Run> r = take(of[k].first, fallback[k], "planner", 1))
                planRuns[of[k].first].push_back({*r, of[k].second});
    }
    // The plan that played best for real: a win, then survivors, then fewest cells.
    std::vector<Job> more;
    std::vector<std::pair<size_t, uint64_t>> moreOf;
    for (size_t gi = 0; gi < grades.size(); ++gi) {
        LevelGrade& g = grades[gi];
        if (!g.Error.empty()) continue;
        int best = -1;
        for (size_t k = 0; k < planRuns[gi].size(); ++k) {
            const Run& r = planRuns[gi][k].first;
            if (best < 0) {
                best = int(k);
                continue;
            }
            const Run& b = planRuns[gi][size_t(best)].first;
            // The real results are put in the form of plans so that BetterPlan can rank them. A
            // lost run's margin is set to 0 so that it does not affect the ranking.
            Plan pr{{}, r.Won, r.Won ? r.Margin : 0, r.Cells}, pb{{}, b.Won, b.Won ? b.Margin : 0, b.Cells};
            if (BetterPlan(pr, pb)) best = int(k);
        }
        if (best < 0) {
            // No planner run gave a result. The empty entry counts as zero runs, and take has
            // already put the reasons in Failed.
            g.Runs["planner"];
            continue;
        }
        // Goes by the stored plan index, not by the position in planRuns: the two differ once a
        // failed run has been left out.
        g.BestDigs = g.Plans[size_t(planRuns[gi][size_t(best)].second)].Digs;
        g.Best = planRuns[gi][size_t(best)].first;
        g.Runs["planner"].push_back(g.Best);
        // Seed 1 is the run just kept, so the repeats start at 2 and kPlannerSeeds is the total.
        // They show whether the digs win under other seeds as well.
        for (int s = 2; s <= kPlannerSeeds; ++s) {
            more.push_back(makeRun(g, "planner", uint64_t(s), g.BestDigs));
            moreOf.push_back({gi, uint64_t(s)});
        }
    }
    runJobs(more, jobs);
    for (size_t k = 0; k < more.size(); ++k)
        if (std::optional<Run> r = take(moreOf[k].first, more[k], "planner", moreOf[k].second))
            grades[moreOf[k].first].Runs["planner"].push_back(*r);
    for (auto& g : grades)
        if (g.Error.empty()) check(g, others);
}

ordered_json gradeJson(const LevelGrade& g) {
    ordered_json personas = ordered_json::object();
    for (const char* p : kPersonas) {
        auto it = g.Runs.find(p);
        // A persona without runs still gets an entry of zeros, which summaryLines relies on when
        // it reads each name.
        PersonaFigures f = it == g.Runs.end() ? PersonaFigures{} : figures(it->second);
        personas[p] = {{"runs", f.Runs},
                       {"wins", f.Wins},
                       {"medianSeconds", std::round(f.MedianSeconds * 10) / 10},
                       {"medianMargin", f.MedianMargin}};
    }
    PersonaFigures casual = g.Runs.count("casual") ? figures(g.Runs.at("casual")) : PersonaFigures{};
    // The share of casual runs lost: 15 wins in 20 runs give 0.25. With no casual runs it is 1.
    double difficulty = casual.Runs ? 1.0 - double(casual.Wins) / double(casual.Runs) : 1.0;
    // Joins the failed checks, the runs without a result and the load error. The list may be
    // non-empty on a grade that is ok, since the first ten levels pass with failed checks.
    ordered_json why = g.Why;
    for (auto& f : g.Failed) why.push_back(f);
    if (!g.Error.empty()) why.push_back(g.Error);
    return {{"level", g.Level},
            {"name", g.Name},
            {"power", g.Power},
            {"personas", personas},
            {"difficulty", std::round(difficulty * 1000) / 1000},
            {"winningOrders", std::round(g.Orders.Share() * 1000) / 1000},
            {"orders", g.Orders.Sampled ? "sampled" : "all"},
            {"par", {{"cells", g.Best.Cells}, {"survivors", g.Best.Won ? g.Best.Margin : 0}}},
            {"mechanics", g.Layout.Mechanics},
            {"ok", g.Ok()},
            {"why", why}};
}

// The grade in a few lines of text: the figures, then each failed check.
std::vector<std::string> summaryLines(const LevelGrade& g, const ordered_json& j) {
    std::ostringstream line;
    // The text counts levels from 1, while --level and the JSON's "level" count from 0.
    line << "level " << g.Level + 1 << " " << g.Name;
    if (g.Power > 0) line << " at power " << g.Power;
    line << ": ";
    for (const char* p : kPersonas)
        line << p << " " << j["personas"][p]["wins"] << "/" << j["personas"][p]["runs"] << "  ";
    line << "difficulty " << j["difficulty"] << "  winningOrders " << j["winningOrders"] << " ("
         << j["orders"].get<std::string>() << ")  par " << j["par"]["cells"] << " cells, " << j["par"]["survivors"]
         << " survivors";
    std::vector<std::string> lines{line.str()};
    // An ok grade can only have reasons here when its level is one of the first ten, so they are
    // shown as warnings.
    for (auto& w : j["why"]) lines.push_back((g.Ok() ? "  warning: " : "  not ok: ") + w.get<std::string>());
    return lines;
}

// A forked copy of a live game: it plays on by itself, draws nothing,
// writes nothing, and sounds nothing.
void detachCopy(engine::Scene& scene, uint64_t seed) {
    // Has to run inside the forked child: it clears hooks and changes global state that the live
    // game still needs. The hooks were copied along with the process and would otherwise be called
    // from the copy.
    scene.RenderHook = nullptr;
    scene.FrameEndHooks.clear();
    engine::Time::SetRealClock(nullptr);
    engine::audio::SetGate([] { return false; });
    for (FeedbackView* v : scene.FindObjectsOfType<FeedbackView>()) v->Enabled = false;
    // The editor paints with its authoring brush; the players dig with the level's own.
    for (DrowPatchController* b : scene.FindObjectsOfType<DrowPatchController>()) {
        // The authoring brush is itself a DrowPatchController, so the search finds it too and the
        // cast tells them apart. Instance is pointed at the level's own board, since the brush is
        // switched off here.
        bool authoring = dynamic_cast<CreatorUtilityMesh*>(b) != nullptr;
        b->Enabled = !authoring;
        if (!authoring) DrowPatchController::Instance = b;
    }
    // A button held down at the moment of the fork would stay down in the copy; the position is
    // kept.
    engine::Input::SetPointer(false, engine::Input::PointerPosition());
    // Each copy inherits the same random state from the parent, so without this the runs would not
    // differ by their seed.
    engine::Random::Seed(seed);
}

const char* kGradeUsage =
    "Usage: burrow levels grade [--level N]... | --all [--players K] [--jobs J] [--power P] [--plans K]\n"
    "                           [--json FILE]\n"
    "  --level N    grade the level of zero-based index N (repeatable)\n"
    "  --all        grade every level\n"
    "  --players K  casual player's runs per level (default 20)\n"
    "  --jobs J     runs at once (default: the cores)\n"
    "  --power P    grade at Power P only (0..10: characters added to the player's starting crowd);\n"
    "               default: every level at Power 0, and from level 11 on also at Power\n"
    "               floor(level / 10), at most 10\n"
    "  --plans K    plans of the planner's search played for real (default 1; up to 3 when none wins)\n"
    "  --json FILE  write the grades as JSON\n";

// --- generating --------------------------------------------------------------------

// Grades generated candidates as the shipped levels are graded: in a copy of
// the content whose level list ends with them (the child runs load it through
// BURROW_CONTENT), each compared with every shipped level and with the others.
// Each is graded at Power 0 and, when power > 0, at that Power too: ok only at both.
std::vector<CandidateGrade> gradeCandidates(const std::vector<GeneratedLevel>& batch,
                                            const std::vector<GeneratedLevel>& kept, int players, int jobs, int power,
                                            const std::string& rule, std::ostream& err) {
    namespace fs = std::filesystem;
    // Filled with failures at the start, so that an early return still gives one verdict per
    // candidate.
    std::vector<CandidateGrade> verdicts(batch.size(), CandidateGrade{false, "the content copy failed"});
    ScratchDir scratch;
    if (scratch.path.empty()) return verdicts;
    const fs::path content = scratch.path / "content";
    const std::string root = engine::ContentLoader::DefaultContentRoot();
    std::error_code ec;
    // The work goes on in a full copy, so the content it came from is not written to. The copy has
    // to last until the child runs are done, and goes with scratch at the return.
    fs::copy(root, content, fs::copy_options::recursive, ec);
    if (ec) {
        err << "burrow: levels generate: copying " << root << ": " << ec.message() << "\n";
        return verdicts;
    }
    const fs::path scenePath = content / "scenes" / "main.json";
    int shipped = 0;
    try {
        auto text = engine::ReadRegularFile(scenePath, 64u << 20);
        if (!text) throw std::runtime_error(text.Error());
        ordered_json scene = ordered_json::parse(text.Value());
        ordered_json* list = nullptr;
        // A lambda cannot name itself, so it is passed to itself as self. The walk goes depth
        // first and stops at the first LevelManager with a list; the pointer leads into scene,
        // which is changed through it and then saved.
        auto find = [&](auto&& self, ordered_json& j) -> void {
            if (list) return;
            if (j.is_object()) {
                if (j.contains("type") && j["type"] == "LevelManager" && j.contains("Levels") && j["Levels"].is_array()) {
                    list = &j["Levels"];
                    return;
                }
                for (auto& [k, v] : j.items()) self(self, v);
            } else if (j.is_array()) {
                for (auto& v : j) self(self, v);
            }
        };
        find(find, scene);
        if (!list) throw std::runtime_error("no LevelManager with a Levels list");
        shipped = int(list->size());
        // Kept levels go before the batch. This order fixes their indexes in the list, and the
        // slice taken for the batch further down depends on it.
        std::vector<const GeneratedLevel*> written;
        for (const GeneratedLevel& g : kept) written.push_back(&g);
        for (const GeneratedLevel& g : batch) written.push_back(&g);
        for (const GeneratedLevel* gp : written) {
            const GeneratedLevel& g = *gp;
            list->push_back("@levels/" + g.Name);
            const std::pair<fs::path, std::string> files[] = {
                {content / "templates" / "levels" / (g.Name + ".json"), LevelTemplateJson(g.Sketch, g.Index + 1, g.Name)},
                {content / "boards" / (g.Name + ".json"), LevelBoardJson(g.Sketch)}};
            for (const auto& [path, body] : files)
                if (engine::Status st = engine::OutputFile::WriteWhole(path.string(), body); !st)
                    throw std::runtime_error(st.Error());
        }
        if (engine::Status st = engine::OutputFile::WriteWhole(scenePath.string(), scene.dump(2) + "\n"); !st)
            throw std::runtime_error(st.Error());
    } catch (const std::exception& e) {
        err << "burrow: levels generate: " << scenePath.string() << ": " << e.what() << "\n";
        return verdicts;
    }
    // The runs read the copy; this process reads nothing more.
    const char* before = std::getenv("BURROW_CONTENT");
    // Copied because setenv may invalidate the text getenv pointed to. before is used afterwards
    // only to tell whether the variable was set, so that an unset one is unset again and not left
    // empty.
    const std::string saved = before ? before : "";
    setenv("BURROW_CONTENT", content.c_str(), 1);
    // With 30 shipped levels and 2 kept ones the batch starts at index 32.
    const int first = shipped + int(kept.size());  // the batch's first level
    std::vector<int> all;
    for (int l = 0; l < first + int(batch.size()); ++l) all.push_back(l);
    std::vector<LevelGrade> described = describeLevels(all, jobs);
    std::vector<LevelGrade> grades(described.begin() + first, described.end());
    const size_t n = grades.size();
    if (power > 0)
        for (size_t i = 0; i < n; ++i) {
            // Candidate i at the extra Power ends up at grades[n + i]. The loop runs to n, not to
            // the growing size, and push_back copes with an element of its own vector even when
            // the storage moves.
            grades.push_back(grades[i]);
            grades.back().Power = power;
        }
    gradeDescribed(grades, described, players, jobs, kPlansTried, execRun);
    if (before) setenv("BURROW_CONTENT", saved.c_str(), 1);
    else unsetenv("BURROW_CONTENT");
    // Near-copies are judged in the run's order: against the shipped levels,
    // the ones kept and the ok candidates before it, never the ones after.
    std::vector<LevelGrade> earlier(described.begin(), described.begin() + first);
    for (size_t i = 0; i < n; ++i) {
        LevelGrade& g = grades[i];
        LevelGrade* at = power > 0 ? &grades[n + i] : nullptr;
        // Replaces the findings of gradeDescribed, which compared the candidate with the whole
        // batch, later ones included.
        if (g.Error.empty()) check(g, earlier);
        if (at && at->Error.empty()) check(*at, earlier);
        bool ok = g.Ok() && (!at || at->Ok());
        // A rejected candidate is not added, so a later one that resembles it is not held back for
        // that. This comes before the --rule test, so a candidate dropped only by that test still
        // counts as earlier.
        if (ok) earlier.push_back(g);
        ordered_json j = gradeJson(g);
        std::ostringstream line;
        if (ok) {
            line << "difficulty " << j["difficulty"] << ", planner " << j["personas"]["planner"]["medianSeconds"]
                 << " s by " << j["personas"]["planner"]["medianMargin"] << ", rule "
                 << (j["personas"]["rule"]["wins"].get<int>() ? "wins" : "loses") << ", par " << j["par"]["cells"]
                 << " cells";
        } else {
            // tellp is 0 until something is written, which keeps the separator off the first
            // reason.
            for (auto& w : j["why"]) line << (line.tellp() > 0 ? "; " : "") << w.get<std::string>();
            if (at) {
                const ordered_json k = gradeJson(*at);
                for (auto& w : k["why"])
                    line << (line.tellp() > 0 ? "; " : "") << "at power " << power << ": " << w.get<std::string>();
            }
        }
        // Asked for levels the rule loses (or wins): the others are not kept either.
        const bool ruleWon = j["personas"]["rule"]["wins"].get<int>() > 0;
        // Goes by the rule player's run at Power 0 only; its result at the extra Power plays no
        // part. The figures already in line are cleared and replaced by the reason.
        if (ok && !rule.empty() && ruleWon != (rule == "wins")) {
            ok = false;
            line.str("");
            line << "the rule " << (ruleWon ? "wins" : "loses") << " (--rule " << rule << ")";
        }
        verdicts[i] = {ok, line.str()};
    }
    return verdicts;
}

const char* kGenerateUsage =
    "Usage: burrow levels generate --seed S --tier T [--count N] [--power P] [--rule loses|wins] [--players K]\n"
    "                              [--jobs J] --out DIR\n"
    "  --seed S     the run's seed (0 .. 2^64-1): the same seed and tier give the same levels\n"
    "  --tier T     the world the levels are for, 2..10: the mechanics it allows and how hard\n"
    "  --count N    levels to keep (default 1); at most 4N+4 candidates are tried\n"
    "  --power P    also grade at Power P, 0..10 (default: the tier, the most Power gives in its world)\n"
    "  --rule R     keep only levels the rule player loses (R = loses) or wins (R = wins)\n"
    "  --players K  casual player's runs per candidate (default 20)\n"
    "  --jobs J     runs at once (default: the cores, at most 8)\n"
    "  --out DIR    where the kept levels go: DIR/sketches, DIR/templates/levels, DIR/boards\n";

int generateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    GenerateRequest request;
    bool seedGiven = false, tierGiven = false;
    int players = 20, power = -1;  // -1: the tier
    // hardware_concurrency gives 0 when it cannot tell, and the clamp turns that into 1.
    int jobs = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    std::string rule;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Steps i over the value only on success. v may hold an out-of-range number after a
        // failure, which does no harm because the callers return at once.
        auto value = [&](int& v, int lo, int hi) {
            if (i + 1 >= args.size() || !number(args[i + 1], v) || v < lo || v > hi) {
                err << "burrow: levels generate: " << a << " wants a number " << lo << ".." << hi << "\n";
                return false;
            }
            ++i;
            return true;
        };
        if (a == "--seed") {
            if (i + 1 >= args.size() || !number(args[i + 1], request.Seed)) {
                err << "burrow: levels generate: --seed wants a number 0..18446744073709551615\n";
                return 2;
            }
            ++i;
            seedGiven = true;
        } else if (a == "--tier") {
            if (!value(request.Tier, 2, 10)) return 2;
            tierGiven = true;
        } else if (a == "--count") {
            if (!value(request.Count, 1, 1000)) return 2;
        } else if (a == "--power") {
            if (!value(power, 0, kMaxPower)) return 2;
        } else if (a == "--players") {
            if (!value(players, 0, 1000)) return 2;
        } else if (a == "--jobs") {
            if (!value(jobs, 1, 256)) return 2;
        } else if (a == "--rule") {
            if (i + 1 >= args.size() || (args[i + 1] != "loses" && args[i + 1] != "wins")) {
                err << "burrow: levels generate: --rule wants loses or wins\n";
                return 2;
            }
            rule = args[++i];
        } else if (a == "--out") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                err << "burrow: levels generate: --out needs a folder\n";
                return 2;
            }
            request.OutDir = args[++i];
        } else if (a == "--help") {
            out << kGenerateUsage;
            return 0;
        } else {
            err << "burrow: levels generate: unknown option '" << a << "'\n" << kGenerateUsage;
            return 2;
        }
    }
    if (!seedGiven || !tierGiven || request.OutDir.empty()) {
        err << "burrow: levels generate: give --seed, --tier and --out\n" << kGenerateUsage;
        return 2;
    }
    // The tier stands in for a missing --power here, after the options are all read, so their
    // order on the command line does not matter. The captured locals outlive the GenerateLevels
    // call that uses them.
    GradeCandidates grade = [&](const std::vector<GeneratedLevel>& batch, const std::vector<GeneratedLevel>& kept) {
        return gradeCandidates(batch, kept, players, jobs, power < 0 ? request.Tier : power, rule, err);
    };
    engine::Result<int> kept = GenerateLevels(request, grade, out);
    if (!kept) {
        err << "burrow: levels generate: " << kept.Error() << "\n";
        return 1;
    }
    out << kept.Value() << " of " << request.Count << " levels kept in " << request.OutDir << "\n";
    // Keeping fewer levels than asked for ends with 1, the same as an error, though the count is
    // still printed.
    return kept.Value() == request.Count ? 0 : 1;
}

}  // namespace

// Has to be called before the runs it should affect, since runJobs looks up the path once at its
// start. An empty path brings back the running program.
void SetGradeBinary(const std::string& path) { binaryOverride = path; }

// Grades the level as it stands in memory, unsaved edits included, by forking this process for
// each run; the frames are played in the copies, not in the caller's scene. The call returns only
// when the runs have ended. A level that cannot be graded yet gives a single line saying why.
std::vector<std::string> GradeLiveLevel(engine::Scene& scene, int jobs) {
    auto* gm = GameManager::Instance.Get();
    auto* base = BaseCellController::Instance.Get();
    if (!gm || !base || !base->BaseCell) return {"Grade: the scene has no level to grade"};
    if (!gm->GamIsPlaing) return {"Grade: this level is over; restart it to grade it"};
    if (base->BaseCell->curentStatus != CharacterCell::CurentStatus::Free)
        return {"Grade: the crowd is on its way; grade when it stands still"};
    LevelGrade g;
    int known = levelCount(scene);
    // The stored level can lie past the end of the list: 32 with 30 known levels becomes 2.
    // Without a known count it is used as it is, which also avoids dividing by zero.
    g.Level = known > 0 ? ProbeStoredLevel() % known : ProbeStoredLevel();
    g.Name = levelName(scene, g.Level) + " (as edited)";
    if (!MeasureLayout(float(engine::Input::ScreenWidth()), float(engine::Input::ScreenHeight()), g.Layout))
        return {"Grade: the level has no board, brush, camera or crowds yet"};
    std::vector<int> all;
    for (int l = 0; l < known; ++l) all.push_back(l);
    // The other levels as saved, for the near-copy check; this one is compared as it stands.
    std::vector<LevelGrade> others = describeLevels(all, jobs);
    std::vector<LevelGrade> grades{g};
    MakeRun forked = [&scene](const LevelGrade&, const std::string& persona, uint64_t seed, const std::vector<int>& digs) {
        Job job;
        // Persona, seed and digs are captured by value because runJobs calls this after the maker
        // has returned. detachCopy belongs inside it, so that it acts on the child alone.
        job.Fork = [&scene, persona, seed, digs] {
            detachCopy(scene, seed);
            PlayerSetup setup{persona, digs, seed};
            std::ostringstream out;
            // Each call advances one sixtieth of a second and never asks to stop, so the run ends
            // by the limits in playToTheEnd or by the parent's timeout.
            playToTheEnd(setup, [&scene] {
                scene.Frame(1.f / 60.f);
                return true;
            }, out);
            return out.str();
        };
        return job;
    };
    // The saved form of this level has the same number and is skipped by check, so the edited
    // level is not reported as a copy of itself.
    gradeDescribed(grades, others, 20, jobs, kPlansTried, forked);
    return summaryLines(grades[0], gradeJson(grades[0]));
}

// For grading, the result is 0 when each graded level is ok, 1 when one is not or the work failed,
// and 2 for wrong arguments. The other subcommands give their own result.
int RunLevelsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty() && args[0] == "play") return playOne({args.begin() + 1, args.end()}, out, err);
    if (!args.empty() && args[0] == "write") return RunLevelsWrite({args.begin() + 1, args.end()}, out, err);
    if (!args.empty() && args[0] == "generate") return generateCommand({args.begin() + 1, args.end()}, out, err);
    if (args.empty() || args[0] != "grade") {
        err << kGradeUsage;
        return 2;
    }
    std::vector<int> levels;
    bool all = false;
    int players = 20, jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    int plans = int(kPlansTried);  // plans played for real
    int power = -1;                // -1: by level
    std::string json;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](int& v, int lo, int hi) {
            if (i + 1 >= args.size() || !number(args[i + 1], v) || v < lo || v > hi) {
                err << "burrow: levels grade: " << a << " wants a number " << lo << ".." << hi << "\n";
                return false;
            }
            ++i;
            return true;
        };
        int v = 0;
        if (a == "--all") all = true;
        else if (a == "--level") {
            if (!value(v, 0, 1 << 30)) return 2;
            levels.push_back(v);
        } else if (a == "--players") {
            if (!value(players, 0, 1000)) return 2;
        } else if (a == "--jobs") {
            if (!value(jobs, 1, 256)) return 2;
        } else if (a == "--plans") {
            if (!value(plans, 1, 50)) return 2;
        } else if (a == "--power") {
            if (!value(power, 0, kMaxPower)) return 2;
        } else if (a == "--json") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                err << "burrow: levels grade: --json needs a file\n";
                return 2;
            }
            json = args[++i];
        } else if (a == "--help") {
            out << kGradeUsage;
            return 0;
        } else {
            err << "burrow: levels grade: unknown option '" << a << "'\n" << kGradeUsage;
            return 2;
        }
    }
    // True in two cases: --all together with --level, and neither of them.
    if (all == !levels.empty()) {
        err << "burrow: levels grade: give --level N (one or more) or --all\n";
        return 2;
    }
    // How many levels there are: the level list of the first one's scene.
    std::vector<Job> count{{{"--level", "0", "--describe"}, "", "", -1, {}}};
    runJobs(count, 1);
    int known = 0;
    try {
        known = nlohmann::json::parse(count[0].Out).at("levels").get<int>();
    } catch (const std::exception&) {
        err << "burrow: levels grade: the levels did not load\n" << count[0].Err;
        return 1;
    }
    if (all)
        for (int l = 0; l < known; ++l) levels.push_back(l);
    // unique drops only neighbouring equals and the binary search below needs order, so the sort
    // comes first. Levels 3, 1, 3 become 1, 3.
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    // Every level is compared with every other for near-copies, so all are described.
    std::vector<int> described = levels;
    // The asked levels stay in front: asking for level 2 of four gives 2, 0, 1, 3. The first
    // levels.size() descriptions are therefore the ones to grade.
    for (int l = 0; l < known; ++l)
        if (!std::binary_search(levels.begin(), levels.end(), l)) described.push_back(l);
    std::vector<LevelGrade> others = describeLevels(described, jobs);
    std::vector<LevelGrade> grades(others.begin(), others.begin() + long(levels.size()));
    // Each level at its first power, and where Power can reach it, at its second: one batch of runs.
    std::vector<LevelGrade> batch;
    std::vector<int> second(grades.size(), -1);  // index into batch of a level's grade at its second power
    for (auto& g : grades) g.Power = power < 0 ? 0 : power;
    // batch[i] is level i of grades at its first power; the second powers follow behind, found
    // through second.
    batch = grades;
    if (power < 0)
        for (size_t i = 0; i < grades.size(); ++i)
            if (grades[i].Level >= 10 && PowerAtLevel(grades[i].Level) > 0) {
                // The index is taken before the push, while size() is still the place the new
                // entry will have. Index 9 could already reach Power 1, but the test on the level
                // keeps the second grade to index 10 and up.
                second[i] = int(batch.size());
                batch.push_back(grades[i]);
                batch.back().Power = PowerAtLevel(grades[i].Level);
            }
    gradeDescribed(batch, others, players, jobs, size_t(plans), execRun);
    ordered_json doc = {{"levels", ordered_json::array()}};
    bool ok = true;
    // The results are in batch. grades was copied into it before the runs and gives only the count
    // here.
    for (size_t i = 0; i < grades.size(); ++i) {
        const LevelGrade& g = batch[i];
        ordered_json j = gradeJson(g);
        bool levelOk = g.Ok();
        std::vector<std::string> lines = summaryLines(g, j);
        if (second[i] >= 0) {
            const LevelGrade& at = batch[size_t(second[i])];
            ordered_json k = gradeJson(at);
            levelOk = levelOk && at.Ok();
            std::vector<std::string> more = summaryLines(at, k);
            for (auto& line : more) lines.push_back("  " + line);
            // The level's own figures (par, difficulty) stay those of Power 0.
            k.erase("level");
            k.erase("name");
            k.erase("mechanics");
            j["atPower"] = k;
            // The outer "ok" covers both powers, while the one inside "atPower" speaks for the
            // second power alone.
            j["ok"] = levelOk;
        }
        doc["levels"].push_back(j);
        ok = ok && levelOk;
        for (auto& line : lines) out << line << "\n";
    }
    // Written even when some level is not ok, so the file holds the reasons. A failed write gives
    // 1 whatever the grades were.
    if (!json.empty()) {
        // As every output of the game: through a temporary beside a regular file, checked to the close.
        if (engine::Status st = engine::OutputFile::WriteWhole(json, doc.dump(2) + "\n"); !st) {
            err << "burrow: levels grade: " << st.Error() << "\n";
            return 1;
        }
    }
    return ok ? 0 : 1;
}

}  // namespace burrow
