// A writer process is killed with SIGKILL at random moments; every value a
// completed Save() committed must be found again, with its check, in a file
// that opens normally.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/AnalyticsOutbox.h"
#include "engine/platform/PlayerServices.h"
#include "engine/platform/ScopedCurrent.h"
#include "engine/platform/SqlitePrefStore.h"
#include "prefs/xPrefs.h"
#include "tests/engine/platform/TempDir.h"

using namespace engine;

namespace {

// The game's way: the frame's writes and its event in one commit at the end
// of the frame (PlayerServices), reported through the pipe. It never returns.
[[noreturn]] void commitFramesUntilKilled(const std::filesystem::path& dir, int ackFd) {
    Log::SetConsole(false);
    PlayerServicesOptions o;
    o.DataDir = dir;
    o.SdlVibration = false;
    o.Data.BusyTimeoutMs = 2000;
    PlayerServices services(o);
    if (!services.File().Writable()) _exit(3);
    PrefStore& store = PrefStore::Current();
    for (int i = xPrefs::GetInt("counter", 0) + 1;; ++i) {
        xPrefs::SetInt("counter", i);
        xPrefs::SetString("label", "round-" + std::to_string(i));
        xPrefs::SetFloat("half", float(i) * 0.5f);
        store.SetInt("k" + std::to_string(i % 7), i);
        StatisticsService::Current()->ReportEvent("tick", {{"i", i}});
        if (!services.Commit()) _exit(4);
        if (write(ackFd, &i, sizeof i) != sizeof i) _exit(5);
    }
}

// The child: continues the counter where the last run left it and reports
// each completed Save() through the pipe. It never returns.
[[noreturn]] void writeUntilKilled(const std::filesystem::path& dir, int ackFd) {
    Log::SetConsole(false);
    PlayerDataOptions o;
    o.BusyTimeoutMs = 2000;
    auto file = PlayerDataFile::Open(dir, o);
    if (!file->Writable()) _exit(3);
    SqlitePrefStore store(file);
    ScopedCurrent<PrefStore> scope(&store);
    AnalyticsOutbox outbox(file);
    for (int i = xPrefs::GetInt("counter", 0) + 1;; ++i) {
        xPrefs::SetInt("counter", i);
        xPrefs::SetString("label", "round-" + std::to_string(i));
        xPrefs::SetFloat("half", float(i) * 0.5f);
        store.SetInt("k" + std::to_string(i % 7), i);
        outbox.Record({"statistics", "tick", {{"i", i}}, std::nullopt});
        if (!store.Save()) _exit(4);
        if (write(ackFd, &i, sizeof i) != sizeof i) _exit(5);
    }
}

void killWriterAgainAndAgain(bool frameCommits) {
    TempDir dir;
    unsigned seed = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937 rng(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    int lastAck = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            if (frameCommits) commitFramesUntilKilled(dir.Path, fds[1]);
            writeUntilKilled(dir.Path, fds[1]);
        }
        close(fds[1]);
        // The first kills land in opening and creating the file; later ones
        // come after the writer's first commit of the run, at a random moment.
        int acked = lastAck;
        if (round >= 2) {
            pollfd p{fds[0], POLLIN, 0};
            ASSERT_EQ(poll(&p, 1, 10000), 1) << "the writer never committed";
            int first = 0;
            ASSERT_EQ(read(fds[0], &first, sizeof first), ssize_t(sizeof first));
            acked = first;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(round < 2 ? rng() % 3000 : rng() % 40000));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own, exit " << WEXITSTATUS(status);
        int ack = 0;
        while (read(fds[0], &ack, sizeof ack) == sizeof ack) acked = ack;
        close(fds[0]);

        LogCapture log;
        auto file = PlayerDataFile::Open(dir.Path);
        ASSERT_EQ(file->State(), PlayerDataState::Ready) << file->Problem();
        EXPECT_TRUE(log.Entries().empty());
        {
            SqlitePrefStore store(file);
            ScopedCurrent<PrefStore> scope(&store);
            // Nothing committed yet reads 0; a value without a valid check -1.
            int counter = xPrefs::HasKey("counter") ? xPrefs::GetInt("counter", -1) : 0;
            // At most one Save was under way when the kill came.
            ASSERT_GE(counter, acked);
            ASSERT_LE(counter, acked + 1);
            if (counter > 0) {
                EXPECT_EQ(xPrefs::GetString("label"), "round-" + std::to_string(counter));
                EXPECT_EQ(xPrefs::GetFloat("half", -1), float(counter) * 0.5f);
                EXPECT_EQ(store.GetInt("k" + std::to_string(counter % 7)), counter);
            }
            lastAck = counter;
        }
        auto events = file->ReadOutbox();
        int previous = 0;
        for (auto& e : events) {
            ASSERT_EQ(e.Event.Params.size(), 1u);
            int i = std::get<int>(e.Event.Params[0].Value);
            // In order; an event whose Save was cut off comes again in the next run.
            ASSERT_GE(i, previous);
            previous = i;
        }
        // Every committed Save had its event committed before it.
        if (lastAck > 0) {
            EXPECT_GE(previous, lastAck);
        }
    }
    EXPECT_GE(lastAck, 18) << "the writer got far enough to be killed inside commits";
}

TEST(PrefsCrash, KilledWriterLosesNoCommittedSave) { killWriterAgainAndAgain(false); }

TEST(PrefsCrash, KilledGameLosesNoCommittedFrame) { killWriterAgainAndAgain(true); }

}  // namespace
