#pragma once
/// @file The player's data file: one SQLite database in the player's data
/// folder with the preference entries, the analytics outbox and the analytics
/// settings, each in its own table.
///
/// Opening never fails and never loses the player's data: a file that cannot
/// be read is moved aside (with its -wal and -shm files) and a fresh one is
/// started; a file held by another running copy of the game, a folder that
/// cannot be written or a directory in the file's place are left as they are
/// and the run goes on without writing. Each such case logs one error.
/// A damaged log is told from a save a crash cut off: the file and its log are
/// kept as they were beside them first, and a -wal that is not a log (a
/// folder, a FIFO, a link, a file larger than any log) is moved aside unread.
/// Reading commands (PlayerDataOptions::ReadOnly) change nothing at all.
///
/// The file is opened in exclusive locking mode with WAL journaling: one
/// running copy owns it for its whole run, and a committed transaction survives
/// the process being killed; Sync() makes it survive a power cut. Keys, values and event texts reach SQL only as
/// bound parameters.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Result.h"
#include "engine/platform/AnalyticsEvent.h"
#include "engine/platform/PrefStore.h"

namespace engine {

enum class PlayerDataState {
    Ready,        ///< read and writable
    Recovered,    ///< the old file could not be read: it was moved aside, a fresh file is in use
    Locked,       ///< another running copy holds the file: nothing was read, nothing will be written
    ReadOnly,     ///< read, but it cannot be written: changes stay in memory
    Unavailable,  ///< nothing could be opened or created: defaults in memory, nothing written
    Missing,      ///< opened with Create = false and there is no file (nothing created)
    Damaged,      ///< cannot be read and, with MoveAsideDamaged = false, left in place: defaults, nothing written
};

const char* ToString(PlayerDataState state);

struct PlayerDataOptions {
    bool Create = true;       ///< create the folder and the file when missing
    int BusyTimeoutMs = 250;  ///< wait this long for a lock before taking the file as held by another copy [>= 0]
    /// Cap on the file's size in database pages (0: none). Tests use it to run
    /// into a full disk.
    int64_t MaxPageCount = 0;
    /// Move a file that cannot be read aside and start a fresh one; false
    /// leaves it in place for the game to recover (the reading commands).
    bool MoveAsideDamaged = true;
    /// A reading command: nothing is created, moved or written, not even
    /// beside the file; it is read from a private copy (state ReadOnly), and
    /// damage is told but left for the game to deal with.
    bool ReadOnly = false;
    /// SQLite VFS for the player's file (empty: the default). Tests use one
    /// that behaves like a read-only mount.
    std::string Vfs;
};

/// A pending change of one preference entry: its new value, or none to delete it.
struct PrefChange {
    std::string Key;
    std::optional<PrefValue> Value;
};

class PlayerDataFile {
public:
    /// The file's name inside the player's data folder.
    static constexpr const char* FileName = "player-data.sqlite";
    /// Version of the tables below; a file with another version is not read.
    static constexpr int SchemaVersion = 1;

    /// Opens (or creates) FileName in folder. Never null, never throws.
    static std::shared_ptr<PlayerDataFile> Open(const std::filesystem::path& folder,
                                                const PlayerDataOptions& options = {});
    ~PlayerDataFile();
    PlayerDataFile(const PlayerDataFile&) = delete;
    PlayerDataFile& operator=(const PlayerDataFile&) = delete;

    PlayerDataState State() const { return state; }
    /// Whether writes reach the file (Ready or Recovered).
    bool Writable() const { return state == PlayerDataState::Ready || state == PlayerDataState::Recovered; }
    const std::filesystem::path& Path() const { return path; }
    /// Where an unreadable file was moved (Recovered only).
    const std::filesystem::path& MovedAside() const { return movedAside; }
    /// Where a copy of a damaged log was kept, empty when there was none.
    const std::filesystem::path& KeptLog() const { return keptLog; }
    /// The error logged at open, empty when there was none.
    const std::string& Problem() const { return problem; }

    /// The preference entries read at open, in key order.
    const std::vector<std::pair<std::string, PrefValue>>& LoadedPrefs() const { return loadedPrefs; }
    /// Applies the changes in one transaction (after removing every entry when
    /// clearFirst): all of them land or none.
    Status WritePrefs(const std::vector<PrefChange>& changes, bool clearFirst = false);
    /// One transaction for a frame: the preference changes (after removing
    /// every entry when clearFirst), then the events appended in order (their
    /// Seq assigned) and the outbox trimmed to cap events (0: no cap); all of
    /// it lands or none. dropped: how many old events the trim removed.
    Status Commit(const std::vector<PrefChange>& changes, bool clearFirst, std::vector<OutboxEvent>& events,
                  int64_t cap, int64_t& dropped);
    /// Transactions committed by this connection (each Commit() that wrote).
    int64_t Commits() const { return commits; }
    /// Makes every commit so far durable against a power cut (the app pausing
    /// or quitting); commits alone survive the process being killed.
    Status Sync();
    /// Writes a consistent copy of the whole file to target (which must not exist).
    Status BackupTo(const std::filesystem::path& target);

    /// Appends an event (its Seq is assigned) and, when the outbox then holds
    /// more than cap events, removes the oldest ones, in the same transaction.
    /// On success seq is the new event's number and dropped how many went.
    Status AppendEvent(const OutboxEvent& event, int64_t cap, int64_t& seq, int64_t& dropped);
    /// The outbox in recording order; only one session's events when given.
    std::vector<OutboxEvent> ReadOutbox(std::optional<std::string_view> session = std::nullopt) const;
    int64_t OutboxCount() const;
    /// Marks every event up to and including seq as sent.
    Status MarkSent(int64_t seq);

    /// A named analytics setting (e.g. the opt-out), if stored.
    std::optional<std::string> Setting(std::string_view name) const;
    Status SetSetting(std::string_view name, std::string_view value);

    /// What a -wal file beside the store holds: nothing, complete saves (and
    /// perhaps one a crash cut off), only a save that was cut off (nothing
    /// committed lost), damage (a frame that fails its check before any save,
    /// or one that later saves follow), or something that is not a log at
    /// all (a folder, a FIFO, a link, a file over maxBytes), which is not read.
    enum class LogState { None, Frames, Unfinished, Damaged, Odd };
    struct LogVerdict {
        LogState State;
        std::string Why;
    };
    static LogVerdict CheckLog(const std::filesystem::path& logPath, uint64_t maxBytes);
    /// The largest log the store of this file can have.
    static uint64_t MaxLogBytes(const std::filesystem::path& file);

private:
    PlayerDataFile() = default;
    struct Db;
    enum class Outcome { Ok, Newer, Busy, Damaged, Unwritable };
    enum class Mode { Write, ReadImmutable, ReadCopy };
    struct Attempt {
        Outcome outcome;
        std::string reason;
    };
    Attempt openAndCheck(Mode mode, const std::filesystem::path& copy = {});
    Attempt openReadOnly(std::string& note);
    void openForReading(const LogVerdict& log);
    bool makePrivateFolder();
    bool keepDamagedLog(bool odd, std::string& said);
    int readPrefs(int& skipped);
    void closeDb();
    bool moveAside(std::string& error);
    int writePrefsIn(const std::vector<PrefChange>& changes, bool clearFirst);
    int appendEventIn(OutboxEvent& event);
    int trimOutboxIn(int64_t cap, int64_t added, int64_t& dropped);

    std::unique_ptr<Db> db;
    PlayerDataOptions options;
    PlayerDataState state = PlayerDataState::Unavailable;
    std::filesystem::path path;
    std::filesystem::path movedAside;
    std::filesystem::path keptLog;
    std::filesystem::path privateCopy;  // a temporary folder holding a copy read instead of the file
    int privateLock = -1;               // held while privateCopy is in use
    bool logUsable = true;              // false: the -wal is not a log and is never read or copied
    std::string problem;
    std::vector<std::pair<std::string, PrefValue>> loadedPrefs;
    int64_t commits = 0;
    int64_t outboxRows = -1;  // rows in the outbox once counted; -1: not known
};

}  // namespace engine
