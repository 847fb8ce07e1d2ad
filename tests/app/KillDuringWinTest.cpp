// The game itself, autoplaying a level, is killed with SIGKILL at random
// moments around the frame that wins it (the win stores the next level, the
// coins and the level reports in that frame's commit). Every value a finished
// frame had committed must be found again in a store that opens without a
// word; each round plays on from what the last one left.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <random>
#include <thread>

#include "app/Game.h"
#include "app/GameProbe.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerDataFile.h"
#include "engine/platform/ScopedCurrent.h"
#include "engine/platform/SqlitePrefStore.h"
#include "prefs/GamePrefs.h"
#include "tests/engine/platform/TempDir.h"

using namespace burrow;
namespace fs = std::filesystem;

namespace {

struct Ack {
    int Frame, Level, Coins, Won;
};

// The level list: the bot's order wins the first ten, and the four after them
// (one mechanic each) are made so that it does not. A round that would play one
// of those plays the next level the bot can win instead.
constexpr int kListedLevels = 14, kBotWinsBelow = 10;

std::optional<int> levelTheBotWins(const fs::path& dir) {
    if (!fs::exists(dir)) return std::nullopt;
    int level = 0;
    {
        auto file = engine::PlayerDataFile::Open(dir);
        if (file->State() != engine::PlayerDataState::Ready) return std::nullopt;
        engine::SqlitePrefStore store(file);
        engine::ScopedCurrent<engine::PrefStore> scope(&store);
        level = GamePrefs::GetCurrentLevel();
    }
    if (level < 0 || level % kListedLevels < kBotWinsBelow) return std::nullopt;
    return level + (kListedLevels - level % kListedLevels);
}

// Plays the stored level headless with the bot, one frame for each byte read
// from goFd (-1: freely), and reports after every frame (whose commit has then
// returned) what the store holds. Never returns.
[[noreturn]] void play(const fs::path& dir, int frames, int goFd, int ackFd) {
    engine::Log::SetConsole(false);
    Options o;
    o.Headless = true;
    o.Autoplay = true;
    o.Frames = frames;
    o.DataDir = dir.string();
    o.Level = levelTheBotWins(dir);
    auto game = HeadlessGame::Start(o);
    if (!game) _exit(3);
    for (;;) {
        char go;
        if (goFd >= 0 && read(goFd, &go, 1) != 1) _exit(6);
        if (!game.Value()->Step()) break;
        Ack a{int(game.Value()->Frames()), GamePrefs::GetCurrentLevel(), GamePrefs::GetCoins(),
              ProbeOutcome() == "won"};
        if (write(ackFd, &a, sizeof a) != sizeof a) _exit(5);
    }
    _exit(0);
}

// Reads acks until one satisfies stop (or the writer ends); the last one read.
Ack readAcks(int fd, const std::function<bool(const Ack&)>& stop) {
    Ack last{0, -1, -1, 0}, a{};
    while (read(fd, &a, sizeof a) == sizeof a) {
        last = a;
        if (stop(last)) break;
    }
    return last;
}

TEST(KillDuringWin, NoCommittedValueIsLostAndNoStoreIsDamaged) {
    TempDir dir;
    fs::path data = dir / "data";
    unsigned seed = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937 rng(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    int kills = 0, beforeWinCommit = 0, afterWinCommit = 0, lost = 0, damaged = 0, skipped = 0;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A scout plays a copy of the store to the end: the frame of the win.
        fs::remove_all(dir / "scout");
        if (fs::exists(data)) fs::copy(data, dir / "scout", fs::copy_options::recursive);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t scout = fork();
        ASSERT_GE(scout, 0);
        if (scout == 0) {
            close(fds[0]);
            play(dir / "scout", 20000, -1, fds[1]);
        }
        close(fds[1]);
        Ack end = readAcks(fds[0], [](const Ack& a) { return a.Won != 0; });
        close(fds[0]);
        kill(scout, SIGKILL);
        waitpid(scout, nullptr, 0);
        if (!end.Won) {
            // The bot's order does not win every level from every state of the
            // game's random numbers (they follow the store's history, which the
            // kills make random): a level it loses has no win to kill in, so the
            // store moves on and the round is spent. It moves on within the ten
            // levels the bot's order is made for: the later ones are built to
            // beat that order, and past the list they never run out.
            ASSERT_TRUE(fs::exists(data)) << "the bot did not win the first level";
            auto file = engine::PlayerDataFile::Open(data);
            ASSERT_EQ(file->State(), engine::PlayerDataState::Ready) << file->Problem();
            engine::SqlitePrefStore store(file);
            engine::ScopedCurrent<engine::PrefStore> scope(&store);
            GamePrefs::SetCurrentLevel((GamePrefs::GetCurrentLevel() + 1) % 10);
            ASSERT_TRUE(store.Save());
            ++skipped;
            continue;
        }
        const int winFrame = end.Frame;

        // The real run, frame by frame up to the one before the target (the
        // win's frame or one either side of it), then killed at a random
        // moment of the target frame.
        int go[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(pipe(go), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            close(go[1]);
            play(data, winFrame + 600, go[0], fds[1]);
        }
        close(fds[1]);
        close(go[0]);
        const int target = winFrame - 1 + int(rng() % 3);
        Ack acked{0, -1, -1, 0};
        char byte = 1;
        while (acked.Frame < target - 1) {
            ASSERT_EQ(write(go[1], &byte, 1), 1);
            Ack a{};
            ASSERT_EQ(read(fds[0], &a, sizeof a), ssize_t(sizeof a)) << "the run ended early";
            acked = a;
        }
        ASSERT_EQ(write(go[1], &byte, 1), 1);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 400));
        kill(pid, SIGKILL);
        close(go[1]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game stopped on its own, exit " << WEXITSTATUS(status);
        ++kills;
        Ack more = readAcks(fds[0], [](const Ack&) { return false; });
        if (more.Frame > 0) acked = more;
        close(fds[0]);

        engine::LogCapture log;
        auto file = engine::PlayerDataFile::Open(data);
        EXPECT_EQ(file->State(), engine::PlayerDataState::Ready) << file->Problem();
        if (file->State() != engine::PlayerDataState::Ready || !log.Entries().empty()) ++damaged;
        EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().Text;
        engine::SqlitePrefStore store(file);
        engine::ScopedCurrent<engine::PrefStore> scope(&store);
        int level = GamePrefs::GetCurrentLevel(), coins = GamePrefs::GetCoins();
        // At most one frame was under way: it committed or it did not.
        if (level < acked.Level || coins < acked.Coins) ++lost;
        EXPECT_GE(level, acked.Level);
        EXPECT_GE(coins, acked.Coins);
        EXPECT_LE(level, acked.Level + 1);
        (level >= end.Level ? afterWinCommit : beforeWinCommit)++;
    }
    std::cout << "kills " << kills << ", before the win's commit " << beforeWinCommit << ", after it " << afterWinCommit
              << ", committed values lost " << lost << ", damaged stores " << damaged << ", levels the bot lost "
              << skipped << "\n";
    EXPECT_GE(kills, 18) << "most rounds kill during a win";
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(damaged, 0);
}

}  // namespace
