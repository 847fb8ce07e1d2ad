/*
 * Puts the player's data file through good, damaged, foreign, locked, full and unwritable states,
 * and checks which values load, whether a save succeeds, what is logged and what is left on disk.
 * Typically a helper writes a known store, the test changes its bytes, version or permissions,
 * PlayerDataFile::Open settles on a state, and a SqlitePrefStore on top reads and saves values.
 * Snapshots of bytes and file names taken before opening show whether anything was touched. Inner
 * blocks matter: they close a store before the checks, so that work done on closing is covered
 * too.
 */
#include "engine/platform/PlayerDataFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "engine/core/Log.h"
#include "engine/platform/SqlitePrefStore.h"
#include "tests/engine/platform/ReadOnlyVfs.h"
#include "tests/engine/platform/TempDir.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

fs::path storePath(const TempDir& dir) { return dir / PlayerDataFile::FileName; }

// A store with a few committed values, closed cleanly.
void writeValues(const TempDir& dir) {
    // The store is local, so returning closes the file and releases it for the test that called.
    SqlitePrefStore store(PlayerDataFile::Open(dir.Path));
    store.SetInt("coins", 250);
    store.SetFloat("volume", 1.2349f);
    store.SetString("name", "O'Brien\"; DROP TABLE prefs; --");
    // The filler alone is 200 * 50 = 10000 bytes, which takes the file past two 4096-byte pages.
    // The damage cases need pages beyond the first to cut or overwrite.
    for (int i = 0; i < 200; ++i) store.SetString("filler" + std::to_string(i), std::string(50, 'x'));
    ASSERT_TRUE(store.Save());
}

// Directory iteration has no fixed order, so the list is sorted; tests compare a listing from
// before with one from after.
std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PlayerDataFile, CommittedValuesComeBackWithTheirTypes) {
    TempDir dir;
    writeValues(dir);
    SqlitePrefStore store(PlayerDataFile::Open(dir.Path));
    EXPECT_EQ(store.File()->State(), PlayerDataState::Ready);
    EXPECT_EQ(store.GetInt("coins"), 250);
    EXPECT_EQ(store.GetFloat("volume"), 1.2349f);  // exactly: no rounding through text
    EXPECT_EQ(store.GetString("name"), "O'Brien\"; DROP TABLE prefs; --");
    // A typed read of another type gives the store's default.
    EXPECT_EQ(store.GetInt("name", 7), 7);
    EXPECT_EQ(store.GetString("coins"), "");
    EXPECT_EQ(store.GetFloat("coins"), 0.0f);
}

TEST(PlayerDataFile, DeletesAndReplacementsAreCommitted) {
    TempDir dir;
    writeValues(dir);
    {
        SqlitePrefStore store(PlayerDataFile::Open(dir.Path));
        store.DeleteKey("coins");
        store.SetString("volume", "loud");  // another type under the same key
        // Set and deleted before any save: the key must not reach the file, nor may deleting a key
        // the file has never held make the save fail.
        store.SetInt("new", 1);
        store.DeleteKey("new");
        EXPECT_TRUE(store.Save());
        EXPECT_FALSE(store.IsDirty());
    }
    SqlitePrefStore store(PlayerDataFile::Open(dir.Path));
    EXPECT_FALSE(store.HasKey("coins"));
    EXPECT_FALSE(store.HasKey("new"));
    EXPECT_EQ(store.GetString("volume"), "loud");
    EXPECT_EQ(store.GetFloat("volume", -1), -1);
}

TEST(PlayerDataFile, CommitIfDirtyCommitsOnlyAfterAChange) {
    TempDir dir;
    auto file = PlayerDataFile::Open(dir.Path);
    SqlitePrefStore store(file);
    // With no change made yet, this must leave nothing waiting to be saved.
    store.CommitIfDirty();
    EXPECT_FALSE(store.HasPending());
    store.SetInt("coins", 3);
    EXPECT_TRUE(store.IsDirty());
    store.CommitIfDirty();
    EXPECT_FALSE(store.IsDirty());
    EXPECT_FALSE(store.HasPending());
}

TEST(PlayerDataFile, ReadingCommandsCreateNothing) {
    TempDir dir;
    PlayerDataOptions o;
    // Without Create, a missing folder and a missing file in an existing folder both end as
    // Missing, and neither is made.
    o.Create = false;
    auto missingFolder = PlayerDataFile::Open(dir / "nope", o);
    EXPECT_EQ(missingFolder->State(), PlayerDataState::Missing);
    EXPECT_FALSE(fs::exists(dir / "nope"));
    auto missingFile = PlayerDataFile::Open(dir.Path, o);
    EXPECT_EQ(missingFile->State(), PlayerDataState::Missing);
    EXPECT_TRUE(filesIn(dir.Path).empty());
}

// Each damage is applied to a good store with values; opening must never
// crash, must start from defaults, must keep the damaged bytes aside and must
// give a working fresh store.
TEST(PlayerDataFile, DamagedFilesAreMovedAsideAndPlayStartsFromDefaults) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
    };
    // The fixed seed gives the same damage on each run. Both random cases draw from this one
    // generator, so changing the order of the cases changes their bytes.
    std::mt19937 rng(7);
    // SQLite's file header is the first 100 bytes. The cuts leave a header with little or nothing
    // behind it, while zeroing removes the header and keeps the pages.
    const Case cases[] = {
        {"cut to 100 bytes", [](std::string& b) { b.resize(100); }},
        {"cut to 1000 bytes", [](std::string& b) { b.resize(1000); }},
        {"cut to one page", [](std::string& b) { b.resize(4096); }},
        {"cut in half", [](std::string& b) { b.resize(b.size() / 2); }},
        {"zeroed header", [](std::string& b) { std::fill(b.begin(), b.begin() + 100, '\0'); }},
        {"random bytes",
         [&](std::string& b) {
             for (auto& c : b) c = char(rng());
         }},
        {"random bytes after the header",
         [&](std::string& b) {
             // The first page stays whole, so the file still looks like a database at its start.
             // Opening has to look further to find the damage.
             for (size_t i = 4096; i < b.size(); ++i) b[i] = char(rng());
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeValues(dir);
        std::string bytes = ReadFile(storePath(dir));
        // Beyond two pages, each cut really shortens the file. With a smaller one, resize(4096)
        // could leave it unchanged or even lengthen it.
        ASSERT_GT(bytes.size(), 8192u);
        c.damage(bytes);
        WriteFile(storePath(dir), bytes);

        LogCapture log;
        auto file = PlayerDataFile::Open(dir.Path);
        EXPECT_EQ(file->State(), PlayerDataState::Recovered);
        EXPECT_EQ(log.Count(LogLevel::Error, "could not be read"), 1);
        ASSERT_FALSE(file->MovedAside().empty());
        EXPECT_NE(file->MovedAside().string().find(".corrupt-"), std::string::npos);
        EXPECT_EQ(ReadFile(file->MovedAside()), bytes) << "the damaged file is kept as it was";

        // The same opened file now serves a fresh store: old values are gone and a save works at
        // once, without reopening.
        SqlitePrefStore store(file);
        EXPECT_FALSE(store.HasKey("coins"));
        store.SetInt("coins", 9);
        EXPECT_TRUE(store.Save());
    }
}

TEST(PlayerDataFile, ForeignDatabasesAreNotReadButKept) {
    struct Case {
        const char* name;
        // Null means that the case starts from a good store and changes its version instead of
        // running its own SQL.
        const char* sql;
    };
    const Case cases[] = {
        {"another program's database", "CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('mine');"},
        {"an older schema", nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.sql) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(storePath(dir).c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else {
            writeValues(dir);
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(storePath(dir).c_str(), &db), SQLITE_OK);
            // user_version is a number SQLite keeps in the file header for the program's own use;
            // here it tells which data version the file has. Setting it to 0 makes a sound store
            // look older, and it is set aside like a foreign one.
            ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 0", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        std::string bytes = ReadFile(storePath(dir));
        LogCapture log;
        auto file = PlayerDataFile::Open(dir.Path);
        EXPECT_EQ(file->State(), PlayerDataState::Recovered);
        EXPECT_EQ(log.Count(LogLevel::Error, ""), 1);
        EXPECT_EQ(ReadFile(file->MovedAside()), bytes);
        EXPECT_TRUE(file->LoadedPrefs().empty());
    }
}

// A file a newer build wrote is not damaged: its saved progress is played,
// it is never written (not even checkpointed) and it stays where it is.
TEST(PlayerDataFile, AFileFromANewerBuildIsPlayedReadOnlyAndLeftAsItIs) {
    TempDir dir;
    writeValues(dir);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(storePath(dir).c_str(), &db), SQLITE_OK);
    // 99 stands for a version above the one this build knows. Unlike version 0, it must lead to
    // read-only play, not to a fresh store.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Taken after the raw connection is closed, since closing may merge the log into the file and
    // remove the files beside it.
    auto before = filesIn(dir.Path);
    std::string bytes = ReadFile(storePath(dir));
    LogCapture log;
    {
        // The store is closed before the files are compared, because closing is when SQLite would
        // normally checkpoint.
        SqlitePrefStore store(PlayerDataFile::Open(dir.Path));
        EXPECT_EQ(store.File()->State(), PlayerDataState::ReadOnly);
        EXPECT_FALSE(store.File()->Writable());
        EXPECT_EQ(store.GetInt("coins"), 250);
        store.SetInt("coins", 1);
        EXPECT_FALSE(store.Save());
    }
    EXPECT_EQ(log.Count(LogLevel::Error, "written by a newer version of the game (data version 99"), 1);
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(filesIn(dir.Path), before) << "nothing moved aside or created";
    EXPECT_EQ(ReadFile(storePath(dir)), bytes);
}

// The log of a damaged file may hold the player's last commits: it goes aside
// unchanged with its file, and nothing is checkpointed into the damaged file.
TEST(PlayerDataFile, LogAndIndexFilesGoAsideWithTheirFile) {
    struct Case {
        const char* name;
        // Gives the bytes for the main file. It receives the folder because the second case first
        // writes a real store there and then spoils it.
        std::function<std::string(const TempDir&)> mainFile;
    };
    const Case cases[] = {
        {"garbage", [](const TempDir&) { return std::string(8192, 'j'); }},
        {"a good header with broken pages",
         [](const TempDir& d) {
             writeValues(d);
             std::string b = ReadFile(storePath(d));
             // Keeps the first page and fills the rest with one byte, so the header passes and the
             // pages behind it do not.
             std::fill(b.begin() + 4096, b.end(), '\x55');
             return b;
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string main = c.mainFile(dir);
        WriteFile(storePath(dir), main);
        std::string wal = "old log " + std::string(5000, 'w');
        // SQLite looks for its log and its index under the file's name plus "-wal" and "-shm".
        // Left in place, they would be picked up by the fresh store that takes over the name.
        WriteFile(fs::path(storePath(dir).string() + "-wal"), wal);
        WriteFile(fs::path(storePath(dir).string() + "-shm"), "old index");
        auto file = PlayerDataFile::Open(dir.Path);
        ASSERT_EQ(file->State(), PlayerDataState::Recovered);
        std::string aside = file->MovedAside().string();
        // The three files share one suffix, so they can be matched up again: if the main file ends
        // in ".corrupt-1", the log becomes "player-data.sqlite-wal.corrupt-1".
        std::string suffix = aside.substr(aside.find(".corrupt-"));
        EXPECT_EQ(ReadFile(aside), main);
        EXPECT_EQ(ReadFile(storePath(dir).string() + "-wal" + suffix), wal);
        EXPECT_EQ(ReadFile(storePath(dir).string() + "-shm" + suffix), "old index");
    }
}

TEST(PlayerDataFile, PlacesThatCannotHoldTheFileRunInMemory) {
    struct Case {
        const char* name;
        std::function<fs::path(const TempDir&)> prepare;  // gives the data folder
        const char* message;
    };
    const Case cases[] = {
        {"a directory where the file should be",
         [](const TempDir& d) {
             fs::create_directories(storePath(d) / "keep");
             WriteFile(storePath(d) / "keep" / "x", "player's");
             return d.Path;
         },
         "is a directory"},
        {"a link to a file that is not there",
         [](const TempDir& d) {
             // The folder the link points into is missing as well. Opening must neither follow the
             // link to create a file there nor replace the link.
             fs::create_symlink(d / "gone" / "player-data.sqlite", storePath(d));
             return d.Path;
         },
         "is a symbolic link to"},
        {"a folder that cannot be created",
         [](const TempDir& d) {
             // A path component that is a plain file makes it impossible to create a folder below
             // it.
             WriteFile(d / "file", "in the way");
             return d / "file" / "data";
         },
         "cannot be created"},
        {"a data folder that is a file",
         [](const TempDir& d) {
             WriteFile(d / "file", "in the way");
             return d / "file";
         },
         "is not a folder"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::path folder = c.prepare(dir);
        // Listed after the obstacle is in place, so the comparison below covers the obstacle
        // itself.
        auto before = filesIn(dir.Path);
        LogCapture log;
        auto file = PlayerDataFile::Open(folder);
        EXPECT_EQ(file->State(), PlayerDataState::Unavailable);
        EXPECT_EQ(log.Count(LogLevel::Error, c.message), 1);
        SqlitePrefStore store(file);
        store.SetInt("coins", 5);
        EXPECT_EQ(store.GetInt("coins"), 5) << "play goes on in memory";
        // Save reports failure because nothing reached a disk, yet adds no second error to the
        // log.
        EXPECT_FALSE(store.Save());
        EXPECT_EQ(filesIn(dir.Path), before) << "nothing moved or created";
        EXPECT_EQ(log.Count(LogLevel::Error, ""), 1) << "said once";
    }
}

// Root ignores permissions, so as root a path is made immutable instead.
bool setWritable(const fs::path& p, bool writable) {
    // Returns false when the flag cannot be set, for instance on a file system without support for
    // it; callers then skip their test.
    if (geteuid() == 0)
        return std::system(
                   ("chattr " + std::string(writable ? "-i '" : "+i '") + p.string() + "' 2>/dev/null").c_str()) == 0;
    // The execute bit stays, since without it a folder's files could not be reached even for
    // reading.
    fs::permissions(p, writable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_exec);
    return true;
}

// A file the game may read but not write: its values are read, changes stay
// in memory and the file is left as it was.
TEST(PlayerDataFile, AnUnwritableFileIsReadAndKeptAsItIs) {
    TempDir dir;
    writeValues(dir);
    std::string bytes = ReadFile(storePath(dir));
    // An ordinary user gets a locked folder instead of a locked file. SQLite must create its log
    // beside the file before it can write, so that is enough to block saving.
    fs::path locked = geteuid() == 0 ? storePath(dir) : dir.Path;
    if (!setWritable(locked, false)) GTEST_SKIP() << "cannot make the file unwritable here";
    LogCapture log;
    {
        SqlitePrefStore store(PlayerDataFile::Open(dir.Path));
        EXPECT_EQ(store.File()->State(), PlayerDataState::ReadOnly);
        EXPECT_EQ(store.GetInt("coins"), 250);
        store.SetInt("coins", 1);
        EXPECT_EQ(store.GetInt("coins"), 1);
        EXPECT_FALSE(store.Save());
    }
    // Unlocked after the store has closed, so that closing is also tried while writing is
    // impossible.
    setWritable(locked, true);
    EXPECT_EQ(log.Count(LogLevel::Error, "cannot be written"), 1);
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(ReadFile(storePath(dir)), bytes);
}

TEST(PlayerDataFile, AnUnwritableEmptyFolderRunsInMemory) {
    TempDir dir;
    if (!setWritable(dir.Path, false)) GTEST_SKIP() << "cannot make the folder unwritable here";
    LogCapture log;
    // Copied out of the block, because the store is gone by the time the folder is writable again
    // and the checks run.
    PlayerDataState state;
    {
        SqlitePrefStore store(PlayerDataFile::Open(dir.Path));
        state = store.File()->State();
        store.SetInt("coins", 1);
        EXPECT_FALSE(store.Save());
    }
    setWritable(dir.Path, true);
    EXPECT_EQ(state, PlayerDataState::Unavailable);
    EXPECT_EQ(log.Count(LogLevel::Error, "cannot be opened"), 1);
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_TRUE(filesIn(dir.Path).empty());
}

// writeValues, then a run that commits coins = 300 and is killed: that commit
// is only in the log beside the file.
void writeValuesThenCrash(const TempDir& dir) {
    writeValues(dir);
    // The crash happens in a child process. Its file locks vanish with it, and the test process
    // can then open the files as a new run would.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Log::SetConsole(false);
        SqlitePrefStore* store = new SqlitePrefStore(PlayerDataFile::Open(dir.Path));  // never closed
        store->SetInt("coins", 300);
        // _exit runs no destructors or exit handlers, so SQLite gets no chance to merge the log
        // into the file. The exit code tells the parent whether the save worked.
        _exit(store->Save() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Without a filled log, the tests built on this helper would pass or fail for the wrong
    // reason.
    ASSERT_GT(fs::file_size(storePath(dir).string() + "-wal"), 0u);
}

// A log whose saves SQLite cannot verify is dropped by SQLite; a copy of it is
// kept and said. A save cut off by a crash lost nothing committed: no word.
TEST(PlayerDataFile, ADamagedLogLeavesACopyAndAMessage) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        // 300 means the log's commit was used, 250 that play fell back to what the main file
        // holds.
        int coins;
        bool kept;
    };
    // SQLite's log begins with a 32-byte header, and each frame has a 24-byte header before its
    // page. Byte 32 + 24 + 100 = 156 therefore lies in the first page's data, where a change
    // breaks the frame's checksum. Cutting at 32 + 24 + 10 = 66 leaves 10 bytes of that page, as a
    // crash during writing would.
    const Case cases[] = {
        {"a complete log", [](std::string&) {}, 300, false},
        {"a damaged frame", [](std::string& w) { w[32 + 24 + 100] ^= 0x5a; }, 250, true},
        {"a damaged header", [](std::string& w) { w[12] ^= 0x01; }, 250, true},
        {"a save cut off in its first frame", [](std::string& w) { w.resize(32 + 24 + 10); }, 250, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeValuesThenCrash(dir);
        fs::path log = storePath(dir).string() + "-wal";
        std::string wal = ReadFile(log);
        c.damage(wal);
        WriteFile(log, wal);
        LogCapture capture;
        SqlitePrefStore store(PlayerDataFile::Open(dir.Path));
        // The file counts as Ready, not Recovered, since the main file is whole and just the log
        // is dropped.
        EXPECT_EQ(store.File()->State(), PlayerDataState::Ready);
        EXPECT_EQ(store.GetInt("coins"), c.coins);
        if (c.kept) {
            fs::path kept = store.File()->KeptLog();
            ASSERT_FALSE(kept.empty());
            EXPECT_EQ(kept.parent_path(), dir.Path);
            EXPECT_NE(kept.filename().string().find("player-data.sqlite.corrupt-"), std::string::npos);
            // The name ends in "-wal" here, while a log set aside together with a damaged main
            // file has its ".corrupt-" mark last.
            EXPECT_EQ(kept.string().substr(kept.string().size() - 4), "-wal");
            EXPECT_EQ(ReadFile(kept), wal) << "the damaged log as it was";
            EXPECT_EQ(capture.Count(LogLevel::Error, "is damaged"), 1);
            // The message names the copy, so that a player can find it.
            EXPECT_EQ(capture.Count(LogLevel::Error, kept.string()), 1);
        } else {
            EXPECT_TRUE(store.File()->KeptLog().empty());
            EXPECT_TRUE(capture.Entries().empty());
        }
    }
}

// The ways a folder cannot be written: a read-only medium (an SQLite VFS that
// behaves like one, so the path runs as root too) and a folder the OS refuses
// to write (permissions, or the immutable flag as root). The saved progress
// is read, also what only the log holds, and nothing is created beside it.
TEST(PlayerDataFile, AReadOnlyFolderPlaysWithTheSavedProgress) {
    struct Case {
        const char* name;
        bool crashed;   // the last commit is only in the log
        bool medium;    // read-only medium rather than folder permissions
    };
    const Case cases[] = {
        {"read-only medium", false, true},
        {"read-only medium, last save in the log", true, true},
        {"read-only folder", false, false},
        {"read-only folder, last save in the log", true, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.crashed)
            writeValuesThenCrash(dir);
        else
            writeValues(dir);
        PlayerDataOptions o;
        if (c.medium) {
            // Passing this VFS makes writes fail inside SQLite, so the files' own permissions need
            // not change.
            o.Vfs = testsupport::ReadOnlyVfs::Register();
        } else {
            // As on a read-only mount: neither the folder nor its files.
            for (auto& f : filesIn(dir.Path))
                if (!setWritable(f, false)) GTEST_SKIP() << "cannot make the files unwritable here";
            if (!setWritable(dir.Path, false)) GTEST_SKIP() << "cannot make the folder unwritable here";
        }
        // In the crashed cases this listing already includes the log, which must survive the run
        // like the main file.
        auto before = filesIn(dir.Path);
        std::string bytes = ReadFile(storePath(dir));
        LogCapture log;
        {
            SqlitePrefStore store(PlayerDataFile::Open(dir.Path, o));
            EXPECT_EQ(store.File()->State(), PlayerDataState::ReadOnly) << store.File()->Problem();
            // Reading 250 in a crashed case would mean that the log was ignored and the last save
            // lost.
            EXPECT_EQ(store.GetInt("coins"), c.crashed ? 300 : 250);
            EXPECT_EQ(store.GetString("name"), "O'Brien\"; DROP TABLE prefs; --");
            store.SetInt("coins", 1);
            EXPECT_FALSE(store.Save());
        }
        if (!c.medium) {
            // Writing is allowed again after the store has closed and before the comparison, which
            // itself just reads.
            setWritable(dir.Path, true);
            for (auto& f : filesIn(dir.Path)) setWritable(f, true);
        }
        EXPECT_EQ(log.Count(LogLevel::Error, "nothing will be saved"), 1);
        EXPECT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(filesIn(dir.Path), before) << "no -shm, no -wal, nothing moved";
        EXPECT_EQ(ReadFile(storePath(dir)), bytes);
    }
}

// The same through a real read-only bind mount, where the system allows one
// (a private mount namespace in a child process; root in most CI containers).
TEST(PlayerDataFile, AReadOnlyMountPlaysWithTheSavedProgress) {
    TempDir dir;
    writeValuesThenCrash(dir);
    fs::path mountPoint = dir / "mount";
    fs::path data = dir / "data";
    fs::create_directories(data);
    // The prefix test also catches the files beside the database. They must move along with it,
    // because coins = 300 exists nowhere but in the log.
    for (auto& f : filesIn(dir.Path))
        if (f.filename().string().rfind("player-data", 0) == 0) fs::rename(f, data / f.filename());
    fs::create_directories(mountPoint);
    auto before = filesIn(data);
    // The mount is made in a child, so its namespace and the mount disappear when the child exits.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Log::SetConsole(false);
        // The order matters. A new namespace comes first, then private propagation, so the mount
        // does not spread to the rest of the system. A bind mount does not take the read-only flag
        // when it is created, hence the separate remount.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(data.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            _exit(77);
        SqlitePrefStore store(PlayerDataFile::Open(mountPoint));
        // The child reports by exit code, since a failed check in its copy of the test would not
        // reach the parent's results.
        if (store.File()->State() != PlayerDataState::ReadOnly) _exit(1);
        if (store.GetInt("coins") != 300) _exit(2);
        store.SetInt("coins", 1);
        _exit(store.Save() ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // 77 means that the mount could not be set up, which says nothing about the data file, so the
    // test is skipped.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no read-only bind mount allowed here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not read-only, 2: saved coins not read, 3: a save reached the file";
    EXPECT_EQ(filesIn(data), before) << "nothing created beside the file";
}

TEST(PlayerDataFile, AFileHeldByAnotherCopyIsLeftUntouched) {
    TempDir dir;
    writeValues(dir);
    // Stays open through the next block; holding the file open is enough to lock out a second
    // copy, even with no save under way.
    auto owner = PlayerDataFile::Open(dir.Path);
    ASSERT_EQ(owner->State(), PlayerDataState::Ready);
    std::string bytes = ReadFile(storePath(dir));

    LogCapture log;
    PlayerDataOptions quick;
    // With no waiting time the second open gives up at once instead of retrying while the owner
    // holds the lock.
    quick.BusyTimeoutMs = 0;
    {
        SqlitePrefStore second(PlayerDataFile::Open(dir.Path, quick));
        EXPECT_EQ(second.File()->State(), PlayerDataState::Locked);
        EXPECT_FALSE(second.HasKey("coins")) << "defaults";
        second.SetInt("coins", 1);
        EXPECT_FALSE(second.Save());
    }
    EXPECT_EQ(log.Count(LogLevel::Error, "is locked by another program"), 1);
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(ReadFile(storePath(dir)), bytes);
    // Releases the lock, after which the same folder opens normally with its values intact.
    owner.reset();
    SqlitePrefStore store(PlayerDataFile::Open(dir.Path));
    EXPECT_EQ(store.GetInt("coins"), 250);
}

TEST(PlayerDataFile, AFullDiskKeepsTheLastCommitAndLogsOnce) {
    TempDir dir;
    PlayerDataOptions small;
    // Stands in for a full disk: the first small commit fits into 12 pages, while 50 values of
    // 4000 bytes, 200000 in all, do not at SQLite's usual 4096 bytes a page.
    small.MaxPageCount = 12;
    LogCapture log;
    {
        SqlitePrefStore store(PlayerDataFile::Open(dir.Path, small));
        store.SetInt("coins", 100);
        ASSERT_TRUE(store.Save());
        for (int i = 0; i < 50; ++i) store.SetString("big" + std::to_string(i), std::string(4000, 'b'));
        store.SetInt("coins", 200);
        EXPECT_FALSE(store.Save());
        // A repeated failure must not add a second message; the count below also covers the
        // CommitIfDirty that follows.
        EXPECT_FALSE(store.Save());
        store.SetInt("coins", 300);
        store.CommitIfDirty();
        EXPECT_EQ(store.GetInt("coins"), 300) << "play goes on with the values in memory";
        // The changes stay pending after failed commits, so a later save can still try them.
        EXPECT_TRUE(store.HasPending());
    }
    EXPECT_EQ(log.Count(LogLevel::Error, "could not be saved"), 1);
    // Opened without the page limit, to see what the file holds: the first commit's 100, not the
    // 200 or 300 that failed.
    SqlitePrefStore store(PlayerDataFile::Open(dir.Path));
    EXPECT_EQ(store.File()->State(), PlayerDataState::Ready);
    EXPECT_EQ(store.GetInt("coins"), 100);
    EXPECT_FALSE(store.HasKey("big0")) << "a failed commit lands nothing";
}

TEST(PlayerDataFile, BackupIsACompleteCopy) {
    TempDir dir;
    writeValues(dir);
    auto file = PlayerDataFile::Open(dir.Path);
    ASSERT_TRUE(file->BackupTo(dir / "copy").Ok());
    EXPECT_FALSE(file->BackupTo(dir / "copy").Ok()) << "never overwrites";
    // Open looks for a fixed file name inside a folder, so the copy is placed under that name in a
    // folder of its own. It goes there without any log beside it, which shows that the single file
    // is complete.
    fs::create_directories(dir / "other");
    fs::copy_file(dir / "copy", dir / "other" / PlayerDataFile::FileName);
    SqlitePrefStore copy(PlayerDataFile::Open(dir / "other"));
    EXPECT_EQ(copy.GetInt("coins"), 250);
}

}  // namespace
