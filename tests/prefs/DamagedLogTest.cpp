// Damaged and odd log files (-wal) beside the player's data, for the game and
// for each command: what is said, the exit code, what is read, and that the
// player's files survive byte for byte (in place, or as the kept copy). The
// reading commands change no file in the folder at all.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/AnalyticsCommand.h"
#include "engine/platform/AnalyticsOutbox.h"
#include "engine/platform/PlayerDataFile.h"
#include "engine/platform/ScopedCurrent.h"
#include "engine/platform/SqlitePrefStore.h"
#include "prefs/PrefsCommand.h"
#include "prefs/xPrefs.h"
#include "tests/engine/platform/TempDir.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

fs::path storePath(const TempDir& d) { return d / PlayerDataFile::FileName; }
fs::path logPath(const TempDir& d) { return storePath(d).string() + "-wal"; }

uint32_t be32(const std::string& b, size_t at) {
    auto u = [&](size_t i) { return uint32_t(uint8_t(b[at + i])); };
    return u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
}

// Coins 250 in the file itself, then a run that saves 300, 400 and 500 (one
// commit each, as `prefs set` does) and is killed: those are only in the log.
void savesInTheLog(const TempDir& dir) {
    {
        SqlitePrefStore store(PlayerDataFile::Open(dir.Path));
        ScopedCurrent<PrefStore> scope(&store);
        xPrefs::SetInt("coins", 250);
        ASSERT_TRUE(store.Save());
        AnalyticsOutbox(store.File()).Record({"statistics", "level_start", {{"level", 2}}, std::nullopt});
    }
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Log::SetConsole(false);
        auto* store = new SqlitePrefStore(PlayerDataFile::Open(dir.Path));  // never closed
        ScopedCurrent<PrefStore> scope(store);
        for (int coins : {300, 400, 500}) {
            xPrefs::SetInt("coins", coins);
            if (!store->Save()) _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Where each save's frames start in the log: [first frame of save i].
std::vector<size_t> saveStarts(const std::string& wal) {
    const size_t frame = 24 + be32(wal, 8);
    std::vector<size_t> starts{32};
    for (size_t at = 32; at + frame <= wal.size(); at += frame)
        if (be32(wal, at + 4) != 0) starts.push_back(at + frame);
    starts.pop_back();
    // A run's first save only starts the log (the file's own header page,
    // unchanged): the player's saves follow it.
    if (!starts.empty()) starts.erase(starts.begin());
    return starts;
}

// Every entry of the folder: its kind, its bytes (regular files up to 64 MiB)
// or its size, and its modification time.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (auto& e : fs::directory_iterator(dir)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        std::ostringstream s;
        s << (st.st_mode & S_IFMT) << " " << st.st_size << " " << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec;
        if (S_ISREG(st.st_mode) && st.st_size < (64 << 20)) s << " " << ReadFile(e.path());
        if (S_ISLNK(st.st_mode)) s << " -> " << fs::read_symlink(e.path()).string();
        out[e.path().filename().string()] = s.str();
    }
    return out;
}

struct LogCase {
    const char* name;
    std::function<void(const TempDir&)> damage;  // applied after savesInTheLog
    int coins;                                   // what the game and `prefs get` read
    const char* notice;                          // in the message; empty: nothing is said
    bool odd;                                    // not a log: moved aside unread rather than copied
};

const std::vector<LogCase>& logCases() {
    static const std::vector<LogCase> cases = {
        {"saves intact", [](const TempDir&) {}, 500, "", false},
        {"the middle save damaged",
         [](const TempDir& d) {
             std::string wal = ReadFile(logPath(d));
             auto starts = saveStarts(wal);
             ASSERT_EQ(starts.size(), 3u);
             wal[starts[1] + 24 + 200] ^= 0x5a;  // inside the page of the 400 save
             WriteFile(logPath(d), wal);
         },
         300, "fails its checksum and a later save", false},
        {"the last save torn off by a crash",
         [](const TempDir& d) {
             std::string wal = ReadFile(logPath(d));
             auto starts = saveStarts(wal);
             wal.resize(starts[2] + 24 + 100);
             WriteFile(logPath(d), wal);
         },
         400, "", false},
        {"the last save's page overwritten, nothing after it",
         [](const TempDir& d) {
             std::string wal = ReadFile(logPath(d));
             auto starts = saveStarts(wal);
             for (size_t i = starts[2] + 24; i < wal.size(); ++i) wal[i] = 'z';
             WriteFile(logPath(d), wal);
         },
         400, "", false},
        {"a folder",
         [](const TempDir& d) {
             fs::remove(logPath(d));
             fs::create_directory(logPath(d));
             WriteFile(logPath(d) / "inside", "kept");
         },
         250, "it is a folder, not a log", true},
        {"a FIFO",
         [](const TempDir& d) {
             fs::remove(logPath(d));
             ASSERT_EQ(mkfifo(logPath(d).c_str(), 0600), 0);
         },
         250, "it is a FIFO, not a log", true},
        {"a huge sparse file",
         [](const TempDir& d) {
             int fd = ::open(logPath(d).c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, off_t(3) << 30), 0);
             ::close(fd);
         },
         250, "more than any log of this store", true},
        {"a link to /dev/zero",
         [](const TempDir& d) {
             fs::remove(logPath(d));
             fs::create_symlink("/dev/zero", logPath(d));
         },
         250, "it is a symbolic link, not a log", true},
    };
    return cases;
}

struct CommandRun {
    int Code;
    std::string Out, Err;
};

CommandRun run(int (*command)(const std::vector<std::string>&, std::ostream&, std::ostream&), const TempDir& dir,
               std::vector<std::string> args) {
    args.insert(args.begin(), {"--data-dir", dir.Path.string()});
    std::ostringstream out, err;
    int code = command(args, out, err);
    return {code, out.str(), err.str()};
}

TEST(DamagedLog, TheGameKeepsTheFilesAsTheyWereAndGoesOnWithTheLastReadableSave) {
    for (auto& c : logCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        savesInTheLog(dir);
        c.damage(dir);
        const std::string fileBytes = ReadFile(storePath(dir));
        const std::string damagedLog = c.odd ? std::string() : ReadFile(logPath(dir));
        const auto before = snapshot(dir.Path);
        LogCapture log;
        {
            SqlitePrefStore store(PlayerDataFile::Open(dir.Path));
            ScopedCurrent<PrefStore> scope(&store);
            EXPECT_EQ(store.File()->State(), PlayerDataState::Ready) << store.File()->Problem();
            EXPECT_EQ(xPrefs::GetInt("coins", -1), c.coins);
            xPrefs::SetInt("coins", 7);
            EXPECT_TRUE(store.Save()) << "the game plays on and saves";
            if (!*c.notice) {
                EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().Text;
                EXPECT_TRUE(store.File()->KeptLog().empty());
                continue;
            }
            ASSERT_EQ(log.Entries().size(), 1u);
            const std::string& said = log.Entries()[0].Text;
            EXPECT_NE(said.find(c.notice), std::string::npos) << said;
            EXPECT_NE(said.find("the game goes on with the last readable save"), std::string::npos) << said;
            // The kept pair: the file as it was, and the log as it was.
            fs::path keptLog = store.File()->KeptLog();
            ASSERT_FALSE(keptLog.empty());
            std::string keptFile = keptLog.string().substr(0, keptLog.string().size() - 4);
            EXPECT_NE(said.find(keptFile), std::string::npos) << said;
            EXPECT_NE(said.find(keptLog.string()), std::string::npos) << said;
            EXPECT_EQ(ReadFile(keptFile), fileBytes);
            if (c.odd) {
                // Moved, never read: the very same folder, FIFO, file or link.
                EXPECT_EQ(snapshot(dir.Path).at(keptLog.filename().string()),
                          before.at(PlayerDataFile::FileName + std::string("-wal")));
            } else {
                EXPECT_EQ(ReadFile(keptLog), damagedLog) << "the damaged log's bytes";
            }
        }
        EXPECT_TRUE(fs::is_character_file("/dev/zero"));
        // The next start finds nothing to say.
        LogCapture again;
        SqlitePrefStore store(PlayerDataFile::Open(dir.Path));
        EXPECT_EQ(store.GetInt("coins"), 7);
        EXPECT_TRUE(again.Entries().empty());
    }
}

TEST(DamagedLog, ReadingCommandsSayWhatTheyFoundAndChangeNoFile) {
    for (auto& c : logCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        savesInTheLog(dir);
        c.damage(dir);
        const auto before = snapshot(dir.Path);
        struct Step {
            const char* name;
            CommandRun r;
        };
        const Step steps[] = {
            {"prefs get", run(RunPrefsCommand, dir, {"get", "coins"})},
            {"prefs list", run(RunPrefsCommand, dir, {"list"})},
            {"analytics", run(RunAnalyticsCommand, dir, {"--json"})},
        };
        for (auto& s : steps) {
            SCOPED_TRACE(s.name);
            EXPECT_EQ(s.r.Code, 0) << s.r.Err;
            if (*c.notice) {
                EXPECT_NE(s.r.Err.find(c.notice), std::string::npos) << s.r.Err;
                EXPECT_NE(s.r.Err.find("changes nothing"), std::string::npos) << s.r.Err;
                EXPECT_EQ(s.r.Err.find("the game goes on"), std::string::npos) << "a command is not the game";
            } else {
                EXPECT_EQ(s.r.Err, "");
            }
            EXPECT_EQ(snapshot(dir.Path), before) << "no file in the folder changed, none created or moved";
        }
        EXPECT_EQ(steps[0].r.Out, std::to_string(c.coins) + "\n");
        EXPECT_NE(steps[1].r.Out.find("coins                   int   " + std::to_string(c.coins)), std::string::npos)
            << steps[1].r.Out;
        EXPECT_NE(steps[2].r.Out.find("level_start"), std::string::npos) << steps[2].r.Out;
        // `set` is the game's kind of open: it keeps the files and writes.
        CommandRun set = run(RunPrefsCommand, dir, {"set", "coins", "9"});
        EXPECT_EQ(set.Code, 0) << set.Err;
        if (*c.notice) {
            EXPECT_NE(set.Err.find(c.notice), std::string::npos) << set.Err;
        }
        EXPECT_EQ(run(RunPrefsCommand, dir, {"get", "coins"}).Out, "9\n");
    }
}

// A reading command that is killed leaves its private copy behind; the next
// one that starts removes it, and leaves alone a copy whose owner still runs.
TEST(DamagedLog, PrivateCopiesOfKilledCommandsAreRemovedAtTheNextStart) {
    TempDir dir;
    savesInTheLog(dir);
    fs::path tmp = fs::temp_directory_path();
    fs::path stale = tmp / ("burrow-player-data-stale" + std::to_string(getpid()));
    fs::path live = tmp / ("burrow-player-data-live" + std::to_string(getpid()));
    for (auto& p : {stale, live}) {
        fs::create_directories(p);
        WriteFile(p / "owner.lock", "");
        WriteFile(p / PlayerDataFile::FileName, "a copy");
    }
    int holder = ::open((live / "owner.lock").c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);  // its owner still runs
    CommandRun r = run(RunPrefsCommand, dir, {"get", "coins"});
    EXPECT_EQ(r.Out, "500\n") << r.Err;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live / PlayerDataFile::FileName));
    ::close(holder);
    fs::remove_all(live);
    for (auto& e : fs::directory_iterator(tmp)) {
        std::string name = e.path().filename().string();
        if (name.rfind("burrow-player-data-", 0) != 0) continue;
        struct stat st {};
        // Another test program may be reading right now; ours are gone.
        if (::lstat(e.path().c_str(), &st) == 0 && st.st_uid == getuid()) {
            int fd = ::open((e.path() / "owner.lock").c_str(), O_RDONLY);
            if (fd >= 0) {
                EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << name << " was left by a finished command";
                ::close(fd);
            }
        }
    }
}

// A running copy of the game holds the file: a reading command reads nothing
// rather than a copy taken while it is written.
TEST(DamagedLog, AReadingCommandLeavesAFileInUseAlone) {
    TempDir dir;
    savesInTheLog(dir);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Log::SetConsole(false);
        auto file = PlayerDataFile::Open(dir.Path);
        char ok = file->Writable() ? 'y' : 'n';
        (void)!write(fds[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(fds[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    const auto before = snapshot(dir.Path);
    CommandRun r = run(RunPrefsCommand, dir, {"get", "coins"});
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(r.Code, 1);
    EXPECT_NE(r.Err.find("is locked by another program"), std::string::npos) << r.Err;
    EXPECT_EQ(snapshot(dir.Path), before);
}

}  // namespace

namespace {

// The save that starts a run's log holds no player's data: the run's first
// real save damaged is still damage before any save, not a cut-off write.
TEST(DamagedLog, TheFirstSaveAfterTheLogStartsIsStillDamage) {
    TempDir dir;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Log::SetConsole(false);
        auto* store = new SqlitePrefStore(PlayerDataFile::Open(dir.Path));  // never closed
        ScopedCurrent<PrefStore> scope(store);
        xPrefs::SetInt("coins", 300);
        _exit(store->Save() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string wal = ReadFile(logPath(dir));
    auto starts = saveStarts(wal);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(PlayerDataFile::CheckLog(logPath(dir), PlayerDataFile::MaxLogBytes(storePath(dir))).State,
              PlayerDataFile::LogState::Frames);
    wal[starts[0] + 24 + 200] ^= 0x5a;
    WriteFile(logPath(dir), wal);
    auto verdict = PlayerDataFile::CheckLog(logPath(dir), PlayerDataFile::MaxLogBytes(storePath(dir)));
    EXPECT_EQ(verdict.State, PlayerDataFile::LogState::Damaged);
    EXPECT_NE(verdict.Why.find("before any complete save"), std::string::npos) << verdict.Why;
}

}  // namespace
