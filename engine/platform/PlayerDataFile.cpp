#include "engine/platform/PlayerDataFile.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// "BRWB" in the file header, so that another program's database is told apart
// from ours.
constexpr int ApplicationId = 0x42525742;

// The value column has no declared type, so SQLite keeps the integer, real or text that
// writePrefsIn binds. AUTOINCREMENT keeps seq rising even after rows are deleted, which
// trimOutboxIn and MarkSent rely on when they treat a lower seq as older.
const char* const SchemaSql = R"sql(
CREATE TABLE prefs (
    key   TEXT PRIMARY KEY NOT NULL,
    type  TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),
    value NOT NULL
);
CREATE TABLE analytics_outbox (
    seq          INTEGER PRIMARY KEY AUTOINCREMENT,
    service      TEXT NOT NULL,
    name         TEXT NOT NULL,
    params       TEXT NOT NULL,
    value_to_sum REAL,
    session      TEXT NOT NULL,
    time_ms      INTEGER NOT NULL,
    sent         INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE analytics_settings (
    name  TEXT PRIMARY KEY NOT NULL,
    value TEXT NOT NULL
);
)sql";

constexpr std::string_view UpsertPrefSql =
    "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";

// One place that turns a path into text for messages.
std::string pathText(const fs::path& p) { return p.string(); }

// A URI for SQLite: the path with the characters URIs reserve escaped.
std::string fileUri(const fs::path& p, const char* query) {
    // A '?' in a folder name would otherwise start the query, a '#' the fragment, and a '%' would
    // be decoded. The path "a b?" becomes "a%20b%3F". The bytes are taken as unsigned, since
    // isalnum needs a non-negative value and %02X must yield two digits.
    std::string uri = "file:";
    for (unsigned char c : p.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri.push_back(char(c));
        } else {
            // Room for the percent sign, two hexadecimal digits and the terminator.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            uri += buf;
        }
    }
    return uri + "?" + query;
}

// Header fields of a SQLite log are big-endian on every machine, so they are put together from
// bytes rather than cast.
uint32_t be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// SQLite's log checksum: pairs of 32-bit words summed into (s0, s1).
void logChecksum(bool bigEndian, const unsigned char* data, size_t n, uint32_t& s0, uint32_t& s1) {
    // The sums carry on from the s0 and s1 passed in, which chains one block to the next. From 0,
    // 0 the words 1, 2 give s0 = 1 and s1 = 3; the words 3, 4 then give s0 = 7 and s1 = 14. Bytes
    // beyond a multiple of 8 are ignored; the callers pass 24, 8 and a page size, which are
    // multiples.
    for (size_t i = 0; i + 8 <= n; i += 8) {
        const unsigned char* w = data + i;
        uint32_t x0 =
            bigEndian ? be32(w) : uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24;
        uint32_t x1 = bigEndian ? be32(w + 4)
                                : uint32_t(w[4]) | uint32_t(w[5]) << 8 | uint32_t(w[6]) << 16 | uint32_t(w[7]) << 24;
        // The order matters: s1 takes in the s0 that was just updated. Both sums wrap at 32 bits,
        // as the format expects.
        s0 += x0 + s1;
        s1 += x1 + s0;
    }
}

}  // namespace

PlayerDataFile::LogVerdict PlayerDataFile::CheckLog(const fs::path& logPath, uint64_t maxBytes) {
    // Looked at before it is read: a folder, a FIFO, a link (to /dev/zero, say)
    // or a file larger than any log of this store is not a log at all.
    struct stat st {};
    if (::lstat(logPath.c_str(), &st) != 0) return {LogState::None, {}};
    if (S_ISLNK(st.st_mode)) return {LogState::Odd, "it is a symbolic link, not a log"};
    if (S_ISDIR(st.st_mode)) return {LogState::Odd, "it is a folder, not a log"};
    if (!S_ISREG(st.st_mode))
        return {LogState::Odd,
                std::string("it is ") + (S_ISFIFO(st.st_mode) ? "a FIFO" : "a device or socket") + ", not a log"};
    if (uint64_t(st.st_size) > maxBytes)
        return {LogState::Odd, "it is " + std::to_string(st.st_size) + " bytes, more than any log of this store (" +
                                   std::to_string(maxBytes) + ")"};
    auto read = ReadRegularFile(logPath, maxBytes);
    if (!read) return {LogState::Odd, read.Error()};
    const std::string& bytes = read.Value();
    if (bytes.empty()) return {LogState::None, {}};
    auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    if (size < 32) return {LogState::Damaged, "its header is cut short"};
    uint32_t magic = be32(b);
    uint32_t pageSize = be32(b + 8);
    if ((magic & ~1u) != 0x377f0682u || be32(b + 4) != 3007000u)
        return {LogState::Damaged, "its header is not a log header"};
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return {LogState::Damaged, "its header names no valid page size"};
    const bool bigEndian = magic & 1u;
    uint32_t s0 = 0, s1 = 0;
    logChecksum(bigEndian, b, 24, s0, s1);
    if (s0 != be32(b + 24) || s1 != be32(b + 28)) return {LogState::Damaged, "its header fails its checksum"};
    const size_t frameBytes = 24 + size_t(pageSize);
    auto frameNumber = [&](size_t at) { return std::to_string((at - 32) / frameBytes + 1); };
    // Frames count up to the last commit frame of an unbroken chain. Frames
    // with another salt are left over from before the log restarted, and a
    // chain that simply ends is a write the process did not finish: neither
    // lost anything committed.
    bool committed = false;
    size_t at = 32;
    for (; at + frameBytes <= size; at += frameBytes) {
        const unsigned char* frame = b + at;
        if (std::memcmp(frame + 8, b + 16, 8) != 0) break;
        logChecksum(bigEndian, frame, 8, s0, s1);
        logChecksum(bigEndian, frame + 24, pageSize, s0, s1);
        if (be32(frame) == 0 || s0 != be32(frame + 16) || s1 != be32(frame + 20)) {
            // A complete frame of this log that fails before any save is damage.
            if (!committed)
                return {LogState::Damaged, "frame " + frameNumber(at) + " fails its checksum before any complete save"};
            break;
        }
        // A log's first commit of page 1 alone is the game starting the log
        // at open (the header page, no player's save): damage right after it
        // is still damage before any save.
        const bool startsLog = at == 32 && be32(frame) == 1;
        if (be32(frame + 4) != 0 && !startsLog) committed = true;
    }
    if (at + frameBytes > size) return {committed ? LogState::Frames : LogState::Unfinished, {}};
    // The chain broke at `at`. A crash leaves nothing committed after the
    // break: what follows is stale (another salt) or a transaction that never
    // reached its commit frame. A commit frame of this log whose checksum
    // follows from the stored checksum of the frame before it was written
    // after the broken frame: that one was damaged later, and saves after it
    // are lost to SQLite.
    const size_t broken = at;
    for (at = broken + frameBytes; at + frameBytes <= size; at += frameBytes) {
        const unsigned char* frame = b + at;
        const unsigned char* before = frame - frameBytes;
        if (std::memcmp(frame + 8, b + 16, 8) != 0 || be32(frame) == 0 || be32(frame + 4) == 0) continue;
        uint32_t c0 = be32(before + 16), c1 = be32(before + 20);
        logChecksum(bigEndian, frame, 8, c0, c1);
        logChecksum(bigEndian, frame + 24, pageSize, c0, c1);
        if (c0 == be32(frame + 16) && c1 == be32(frame + 20))
            return {LogState::Damaged, "frame " + frameNumber(broken) + " fails its checksum and a later save (frame " +
                                           frameNumber(at) + ") follows it"};
    }
    return {LogState::Frames, {}};
}

const char* ToString(PlayerDataState state) {
    switch (state) {
        case PlayerDataState::Ready:
            return "ready";
        case PlayerDataState::Recovered:
            return "recovered";
        case PlayerDataState::Locked:
            return "locked";
        case PlayerDataState::ReadOnly:
            return "read-only";
        case PlayerDataState::Unavailable:
            return "unavailable";
        case PlayerDataState::Missing:
            return "missing";
        case PlayerDataState::Damaged:
            return "damaged";
    }
    // For a value outside the enumeration, such as one made by a cast.
    return "?";
}

// The connection and its prepared statements. Statements are prepared once and
// reused: a commit at the end of a frame should not parse SQL.
struct PlayerDataFile::Db {
    sqlite3* handle = nullptr;
    // Keyed by the SQL text itself, so two calls share a statement when their text is identical.
    // std::less<> lets Prepare search with a string_view without building a string.
    std::map<std::string, sqlite3_stmt*, std::less<>> statements;

    ~Db() {
        // Statements go before the connection: sqlite3_close_v2 would otherwise keep the
        // connection, and with it the file lock, alive until the last of them is finalized.
        for (auto& [sql, s] : statements) sqlite3_finalize(s);
        if (handle) sqlite3_close_v2(handle);
    }

    // The text belongs to the latest call on the connection, so it has to be fetched before a
    // rollback or another statement replaces it.
    std::string Message() const { return handle ? sqlite3_errmsg(handle) : "no database"; }

    // Accepts several statements separated by semicolons and stops at the first that fails. A
    // transaction begun in that text is then still open, and the caller has to roll it back.
    int Exec(const char* sql) { return sqlite3_exec(handle, sql, nullptr, nullptr, nullptr); }

    // A statement ready to bind, reset from its last use; null on error.
    sqlite3_stmt* Prepare(std::string_view sql) {
        auto it = statements.find(sql);
        if (it != statements.end()) {
            // Bindings cannot be changed while a statement is partway through its rows, so the
            // reset comes first. Clearing sets the parameters to NULL, so that no value of the
            // last use leaks into this one.
            sqlite3_reset(it->second);
            sqlite3_clear_bindings(it->second);
            return it->second;
        }
        sqlite3_stmt* s = nullptr;
        // The persistent flag tells SQLite that the statement will be held for long, so it avoids
        // its small pool of short-lived memory. A failed prepare is not cached, and a later call
        // tries again.
        if (sqlite3_prepare_v3(handle, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
            SQLITE_OK)
            return nullptr;
        statements.emplace(std::string(sql), s);
        return s;
    }

    // Runs a statement that returns no rows to completion.
    int Step(sqlite3_stmt* s) {
        // The result is taken from the step, and the reset follows at once so that the statement
        // does not hold its transaction open. A row counts as success and is discarded.
        int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
    }

    int64_t IntPragma(const char* sql, int& rc) {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(handle, sql, -1, &s, nullptr);
        int64_t v = 0;
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(s);
            if (rc == SQLITE_ROW) {
                v = sqlite3_column_int64(s, 0);
                rc = SQLITE_OK;
            } else if (rc == SQLITE_DONE) {
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(s);
        return v;
    }

    void RollbackIfOpen() {
        // Autocommit is off while a transaction is open. SQLite rolls back by itself after some
        // errors, such as a full disk, and a second ROLLBACK would then fail.
        if (handle && !sqlite3_get_autocommit(handle)) Exec("ROLLBACK");
    }
};

PlayerDataFile::~PlayerDataFile() { closeDb(); }

void PlayerDataFile::closeDb() {
    db.reset();
    if (!privateCopy.empty()) {
        std::error_code ec;
        fs::remove_all(privateCopy, ec);
        privateCopy.clear();
    }
    if (privateLock >= 0) ::close(privateLock);
    privateLock = -1;
}

std::shared_ptr<PlayerDataFile> PlayerDataFile::Open(const fs::path& folder, const PlayerDataOptions& options) {
    std::shared_ptr<PlayerDataFile> f(new PlayerDataFile);
    f->options = options;
    f->path = folder / FileName;
    const std::string where = pathText(f->path);

    auto fail = [&](PlayerDataState s, std::string message) {
        f->state = s;
        f->problem = std::move(message);
        Log::Error(f->problem);
        return f;
    };

    std::error_code ec;
    bool folderExists = fs::exists(folder, ec);
    if (!folderExists) {
        if (!options.Create) {
            f->state = PlayerDataState::Missing;
            return f;
        }
        fs::create_directories(folder, ec);
        if (ec)
            return fail(PlayerDataState::Unavailable, "Player data folder " + pathText(folder) +
                                                          " cannot be created (" + ec.message() +
                                                          "): this run uses defaults and saves nothing");
    } else if (!fs::is_directory(folder, ec)) {
        return fail(PlayerDataState::Unavailable, "Player data folder " + pathText(folder) +
                                                      " is not a folder: this run uses defaults and saves nothing");
    }

    auto status = fs::symlink_status(f->path, ec);
    if (!fs::exists(status)) {
        if (!options.Create) {
            f->state = PlayerDataState::Missing;
            return f;
        }
    } else if (fs::is_symlink(status) && !fs::exists(fs::status(f->path, ec))) {
        return fail(PlayerDataState::Unavailable,
                    "Player data file " + where + " is a symbolic link to " + pathText(fs::read_symlink(f->path, ec)) +
                        ", which does not exist; it is left as it is and this run uses defaults and saves nothing");
    } else if (auto target = fs::status(f->path, ec); !fs::is_regular_file(target)) {
        return fail(PlayerDataState::Unavailable,
                    "Player data file " + where +
                        (fs::is_directory(target) ? " is a directory" : " is not a regular file") +
                        "; it is left as it is and this run uses defaults and saves nothing");
    }

    const fs::path logPath = f->path.string() + "-wal";
    const LogVerdict log = CheckLog(logPath, MaxLogBytes(f->path));
    if (options.ReadOnly) {
        f->openForReading(log);
        return f;
    }

    // A log that SQLite cannot verify is dropped by it without a word, and
    // the next commit overwrites it: the file and its log are kept as they
    // were first. Something that is not a log at all (a folder, a FIFO, a
    // link) is moved aside unread.
    bool keepLogAsItIs = false, logUsable = true;
    if (log.State == LogState::Damaged || log.State == LogState::Odd) {
        const bool odd = log.State == LogState::Odd;
        std::string kept;
        if (f->keepDamagedLog(odd, kept)) {
            Log::Error("Player data log " + pathText(logPath) + (odd ? " cannot be read: " : " is damaged (") +
                       log.Why + (odd ? "" : ")") + "; " + kept + ", and the game goes on with the last readable save");
        } else {
            keepLogAsItIs = true;
            logUsable = !odd;
            Log::Error("Player data log " + pathText(logPath) + (odd ? " cannot be read: " : " is damaged (") +
                       log.Why + (odd ? "" : ")") + "; no copy can be kept beside it (" + kept +
                       "): it is left as it is and this run reads the file without writing");
        }
    }

    // Opening for writing creates an empty log beside a file in WAL mode; a
    // file that is then left alone keeps nothing of this run beside it.
    const bool hadLog = fs::exists(fs::symlink_status(logPath, ec));
    auto closeLeavingNoTrace = [&] {
        f->closeDb();
        std::error_code e;
        if (!hadLog && fs::exists(logPath, e) && fs::file_size(logPath, e) == 0 && !e) fs::remove(logPath, e);
    };

    Attempt a =
        keepLogAsItIs ? Attempt{Outcome::Unwritable, "its damaged log is kept as it is"} : f->openAndCheck(Mode::Write);
    f->logUsable = logUsable;
    switch (a.outcome) {
        case Outcome::Ok:
            f->state = PlayerDataState::Ready;
            return f;
        case Outcome::Newer: {
            closeLeavingNoTrace();
            std::string note;
            Attempt ro = f->openReadOnly(note);
            if (ro.outcome != Outcome::Newer) {
                f->closeDb();
                f->loadedPrefs.clear();
                return fail(PlayerDataState::Unavailable, "Player data file " + where +
                                                              " was written by a newer version of the game (" +
                                                              a.reason + ") and cannot be read (" + ro.reason +
                                                              "): it is left as it is and this run uses defaults");
            }
            return fail(PlayerDataState::ReadOnly, "Player data file " + where +
                                                       " was written by a newer version of "
                                                       "the game (" +
                                                       a.reason + ")" + note +
                                                       ": this run plays with its saved progress and saves nothing; "
                                                       "the file is left as it is");
        }
        case Outcome::Busy:
            f->closeDb();
            return fail(PlayerDataState::Locked,
                        "Player data file " + where + " is locked by another program (" + a.reason +
                            "; another running copy of the game, or a tool that has it open): this run uses defaults "
                            "and saves nothing");
        case Outcome::Damaged: {
            if (!options.MoveAsideDamaged) {
                closeLeavingNoTrace();
                f->state = PlayerDataState::Damaged;
                f->problem = "Player data file " + where + " cannot be read (" + a.reason +
                             "): it is left as it is and nothing of it is read (defaults instead); the game moves it "
                             "aside and starts "
                             "afresh when it next starts";
                Log::Error(f->problem);
                return f;
            }
            f->closeDb();
            std::string moveError;
            if (!f->moveAside(moveError))
                return fail(PlayerDataState::Unavailable, "Player data file " + where + " cannot be read (" + a.reason +
                                                              ") and cannot be moved aside (" + moveError +
                                                              "): it is left as it is and this run uses defaults");
            Attempt fresh = f->openAndCheck(Mode::Write);
            if (fresh.outcome != Outcome::Ok) {
                f->closeDb();
                return fail(PlayerDataState::Unavailable,
                            "Player data file " + where + " could not be read (" + a.reason + "); it was moved to " +
                                pathText(f->movedAside) + " but a fresh file cannot be started (" + fresh.reason +
                                "): this run uses defaults and saves nothing");
            }
            return fail(PlayerDataState::Recovered, "Player data file " + where + " could not be read (" + a.reason +
                                                        "): it was moved to " + pathText(f->movedAside) +
                                                        " and the game starts with defaults");
        }
        case Outcome::Unwritable: {
            f->closeDb();
            if (fs::exists(f->path, ec)) {
                std::string note;
                Attempt ro = f->openReadOnly(note);
                if (ro.outcome == Outcome::Ok || ro.outcome == Outcome::Newer)
                    return fail(PlayerDataState::ReadOnly,
                                "Player data file " + where + " cannot be written (" + a.reason + ")" + note +
                                    (ro.outcome == Outcome::Newer
                                         ? "; it was written by a newer version of the game (" + ro.reason + ")"
                                         : std::string()) +
                                    ": this run plays with its saved progress and nothing will be saved");
                f->closeDb();
                f->loadedPrefs.clear();
                a.reason += "; reading only: " + ro.reason;
            }
            return fail(PlayerDataState::Unavailable, "Player data file " + where + " cannot be opened (" + a.reason +
                                                          "): this run uses defaults and saves nothing");
        }
    }
    return f;
}

namespace {

constexpr const char* PrivatePrefix = "burrow-player-data-";
constexpr const char* OwnerFile = "owner.lock";

// Private copies left by a run that was killed: their owner's lock went with
// it. A folder without an owner file is one whose run died while making it.
void removeStalePrivateCopies(const fs::path& tmp) {
    std::error_code ec;
    for (fs::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path dir = it->path();
        if (dir.filename().string().rfind(PrivatePrefix, 0) != 0 || !it->is_directory(ec) || it->is_symlink(ec))
            continue;
        struct stat st {};
        if (::lstat(dir.c_str(), &st) != 0 || st.st_uid != ::getuid()) continue;
        int fd = ::open((dir / OwnerFile).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        bool stale;
        if (fd < 0) {
            stale = ::time(nullptr) - st.st_mtime > 60;
        } else {
            stale = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
        }
        std::error_code rm;
        if (stale) fs::remove_all(dir, rm);
    }
}

// Whether another program holds a write lock on an SQLite file (a running
// copy of the game holds one for its whole run). An open-file-description
// lock query also sees locks of this process's other connections.
bool heldByAnother(const fs::path& file, std::string& who) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0x40000000;  // SQLite's lock bytes: pending, reserved, shared
    fl.l_len = 512;
    bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    if (held) who = fl.l_pid > 0 ? "process " + std::to_string(fl.l_pid) : std::string("a lock on it");
    ::close(fd);
    return held;
}

}  // namespace

uint64_t PlayerDataFile::MaxLogBytes(const fs::path& file) {
    // A commit rewrites at most every page of the file, and the log is
    // folded back into the file after about a thousand pages.
    std::error_code ec;
    uint64_t size = fs::file_size(file, ec);
    if (ec) size = 0;
    return (uint64_t(64) << 20) + 2 * size;
}

bool PlayerDataFile::makePrivateFolder() {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) return false;
    removeStalePrivateCopies(tmp);
    std::string tmpl = (tmp / (std::string(PrivatePrefix) + "XXXXXX")).string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return false;
    privateCopy = buf.data();
    // Held for as long as the copy is in use: a later start that can take it
    // knows the copy's owner is gone. It is locked under another name and
    // only then put in place, so that another start never finds it unlocked
    // (and takes it for stale) in the moment between creating and locking it.
    const fs::path lockPath = privateCopy / OwnerFile;
    const fs::path newLock = lockPath.string() + ".new";
    privateLock = ::open(newLock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (privateLock < 0 || ::flock(privateLock, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(newLock.c_str(), lockPath.c_str()) != 0) {
        closeDb();
        return false;
    }
    return true;
}

// The file cannot be written (a read-only folder or mount), or a reading
// command asks: read it without creating anything beside it. SQLite reads a
// log only where it could write its index, so a log with saves is read from
// a private copy of the pair; a log that is not one is left out of the copy.
PlayerDataFile::Attempt PlayerDataFile::openReadOnly(std::string& note) {
    std::error_code ec;
    fs::path logPath = path.string() + "-wal";
    struct stat st {};
    const bool logThere = ::lstat(logPath.c_str(), &st) == 0;
    const bool logWithSaves = logThere && logUsable && S_ISREG(st.st_mode) && st.st_size > 0;
    if (logWithSaves || (logThere && !logUsable)) {
        if (makePrivateFolder()) {
            fs::path copy = privateCopy / FileName;
            fs::copy_file(path, copy, ec);
            if (!ec && logWithSaves) fs::copy_file(logPath, copy.string() + "-wal", ec);
            if (!ec) {
                Attempt a = openAndCheck(Mode::ReadCopy, copy);
                if (a.outcome == Outcome::Ok || a.outcome == Outcome::Newer) return a;
                if (!logWithSaves) return a;
            }
            closeDb();
        }
        if (!logWithSaves) return {Outcome::Unwritable, "no private copy can be made to read it"};
        note = " and its log could not be read (the saves since the last full save are not shown)";
    }
    return openAndCheck(Mode::ReadImmutable);
}

// A reading command: nothing beside the file is created, moved or changed.
void PlayerDataFile::openForReading(const LogVerdict& log) {
    const std::string where = pathText(path);
    const std::string logWhere = pathText(path.string() + "-wal");
    auto fail = [&](PlayerDataState s, std::string message) {
        closeDb();
        loadedPrefs.clear();
        state = s;
        problem = std::move(message);
        Log::Error(problem);
    };
    std::string who;
    auto locked = [&] {
        fail(PlayerDataState::Locked, "Player data file " + where + " is locked by another program (" + who +
                                          "; another running copy of the game, or a tool that has it open): nothing "
                                          "of it is read");
    };
    if (heldByAnother(path, who)) return locked();
    logUsable = log.State != LogState::Odd;
    std::string note;
    Attempt a = openReadOnly(note);
    // Taken while it was copied: what was read may mix two moments.
    if (heldByAnother(path, who)) return locked();
    switch (a.outcome) {
        case Outcome::Ok:
        case Outcome::Newer:
            break;
        case Outcome::Busy:
            who = a.reason;
            return locked();
        case Outcome::Damaged:
            return fail(PlayerDataState::Damaged,
                        "Player data file " + where + " cannot be read (" + a.reason +
                            "): it is left as it is and nothing of it is read (defaults instead); the game moves it "
                            "aside and starts afresh when it next starts");
        case Outcome::Unwritable:
            return fail(PlayerDataState::Unavailable,
                        "Player data file " + where + " cannot be opened (" + a.reason + "): nothing of it is read");
    }
    state = PlayerDataState::ReadOnly;
    auto say = [&](std::string message) {
        if (problem.empty()) problem = message;
        Log::Error(message);
    };
    if (log.State == LogState::Damaged)
        say("Player data log " + logWhere + " is damaged (" + log.Why +
            "): this shows the last readable save and changes nothing; the game keeps a copy of the file and its log "
            "when it next starts");
    if (log.State == LogState::Odd)
        say("Player data log " + logWhere + " cannot be read: " + log.Why +
            "; this shows the last full save without it and changes nothing; the game moves it aside when it next "
            "starts");
    if (!note.empty()) say("Player data file " + where + note);
    if (a.outcome == Outcome::Newer)
        say("Player data file " + where + " was written by a newer version of the game (" + a.reason +
            "): this shows its saved progress as far as this build reads it and changes nothing");
}

bool PlayerDataFile::keepDamagedLog(bool odd, std::string& said) {
    std::error_code ec;
    const std::string stamp = UtcStamp();
    std::string base = path.string() + ".corrupt-" + stamp;
    for (int n = 2; fs::exists(fs::symlink_status(base, ec)) || fs::exists(fs::symlink_status(base + "-wal", ec)); ++n)
        base = path.string() + ".corrupt-" + stamp + "-" + std::to_string(n);
    const fs::path logPath = path.string() + "-wal", keptFile = base, keptWal = base + "-wal";
    // The log only means something with the file it belongs to: both are kept.
    const bool haveFile = fs::is_regular_file(path, ec);
    if (haveFile && (fs::copy_file(path, keptFile, ec), ec)) {
        said = ec.message();
        std::error_code rm;
        fs::remove(keptFile, rm);
        return false;
    }
    // What is not a log (a folder, a FIFO, a link) is moved, never read.
    if (odd)
        fs::rename(logPath, keptWal, ec);
    else
        fs::copy_file(logPath, keptWal, ec);
    if (ec) {
        said = ec.message();
        std::error_code rm;
        if (haveFile) fs::remove(keptFile, rm);
        fs::remove(keptWal, rm);
        return false;
    }
    keptLog = keptWal;
    said = haveFile
               ? "the file and its log as they were are kept at " + pathText(keptFile) + " and " + pathText(keptWal)
               : "the log as it was is kept at " + pathText(keptWal);
    return true;
}

// Appends the rows to loadedPrefs in key order and returns an SQLite code. It runs inside the
// transaction of openAndCheck, and an error midway leaves the entries read so far for the caller
// to discard.
int PlayerDataFile::readPrefs(int& skipped) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db->handle, "SELECT key, type, value FROM prefs ORDER BY key", -1, &s, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(s);
        return rc;
    }
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        auto text = [&](int col) {
            // The text is fetched before its length, because fetching may convert the value and
            // change the length. Using the length keeps text that contains a zero byte whole.
            const unsigned char* t = sqlite3_column_text(s, col);
            return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(s, col)))
                     : std::string();
        };
        std::string key = text(0), type = text(1);
        PrefValue value;
        // An out-of-range 3000000000 is read as 2147483647, where a plain cast could turn it
        // negative.
        if (type == "int") {
            // A value edited outside the game may not fit: clamp it; its
            // check fails anyway.
            value.emplace<int>(int(std::clamp<int64_t>(sqlite3_column_int64(s, 2), INT_MIN, INT_MAX)));
        } else if (type == "float") {
            value.emplace<float>(float(sqlite3_column_double(s, 2)));
        } else if (type == "string") {
            value.emplace<std::string>(text(2));
        } else {
            // The CHECK in this build's table refuses other type names, but a newer file may have
            // more of them. They are counted for one warning and the rest is still read.
            ++skipped;
            continue;
        }
        loadedPrefs.emplace_back(std::move(key), std::move(value));
    }
    sqlite3_finalize(s);
    // The loop ends on any code other than a row, so finishing normally has to be told apart from
    // an error.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

PlayerDataFile::Attempt PlayerDataFile::openAndCheck(Mode mode, const fs::path& copy) {
    const bool readOnly = mode != Mode::Write;
    bool newer = false, tablesKnown = true;
    db = std::make_unique<Db>();
    loadedPrefs.clear();
    auto classify = [&](int rc, const std::string& what) -> Attempt {
        std::string reason = what + ": " + db->Message();
        switch (rc & 0xff) {
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
                return {Outcome::Busy, reason};
            case SQLITE_NOTADB:
            case SQLITE_CORRUPT:
                return {Outcome::Damaged, reason};
            default:
                return {Outcome::Unwritable, reason};
        }
    };

    int rc;
    const char* vfs = options.Vfs.empty() ? nullptr : options.Vfs.c_str();
    if (mode == Mode::Write) {
        rc = sqlite3_open_v2(path.c_str(), &db->handle,
                             SQLITE_OPEN_READWRITE | (options.Create ? SQLITE_OPEN_CREATE : 0), vfs);
    } else if (mode == Mode::ReadCopy) {
        // A private copy in the temporary folder: SQLite may build its log
        // index there; the player's own file is not opened at all.
        rc = sqlite3_open_v2(copy.c_str(), &db->handle, SQLITE_OPEN_READWRITE, nullptr);
    } else {
        // No log to read and nothing may be written: SQLite is told the file
        // will not change, so it needs no lock or index file beside it.
        rc = sqlite3_open_v2(fileUri(path, "immutable=1").c_str(), &db->handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                             vfs);
    }
    if (rc != SQLITE_OK) return classify(rc, "open");
    sqlite3_extended_result_codes(db->handle, 1);
    sqlite3_busy_timeout(db->handle, options.BusyTimeoutMs);
    // Until the file has proved readable, closing must not checkpoint: that
    // would write the log into a damaged file and delete the log.
    sqlite3_db_config(db->handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Exclusive locking before the first access: this copy holds the file for
    // its whole run and the WAL index lives in memory (no -shm file).
    if (mode != Mode::ReadImmutable && (rc = db->Exec("PRAGMA locking_mode=EXCLUSIVE")) != SQLITE_OK)
        return classify(rc, "lock");
    if ((rc = db->Exec(mode == Mode::ReadImmutable ? "BEGIN" : "BEGIN EXCLUSIVE")) != SQLITE_OK)
        return classify(rc, "lock");

    int64_t version = db->IntPragma("PRAGMA user_version", rc);
    if (rc != SQLITE_OK) return classify(rc, "read header");
    int64_t appId = db->IntPragma("PRAGMA application_id", rc);
    if (rc != SQLITE_OK) return classify(rc, "read header");
    int64_t objects = db->IntPragma("SELECT count(*) FROM sqlite_master", rc);
    if (rc != SQLITE_OK) return classify(rc, "read schema");

    bool fresh = version == 0 && appId == 0 && objects == 0;
    if (!fresh) {
        if (appId != ApplicationId)
            return {Outcome::Damaged,
                    "not a Burrow Brawl player data file (application id " + std::to_string(appId) + ")"};
        // A newer build's file is not damaged: it is read as far as this
        // build understands it and never written.
        newer = version > SchemaVersion;
        if (version < SchemaVersion)
            return {Outcome::Damaged, "schema version " + std::to_string(version) + ", this build reads version " +
                                          std::to_string(SchemaVersion)};
        for (const char* probe : {"SELECT key, type, value FROM prefs LIMIT 0",
                                  "SELECT seq, service, name, params, value_to_sum, session, time_ms, sent FROM "
                                  "analytics_outbox LIMIT 0",
                                  "SELECT name, value FROM analytics_settings LIMIT 0"}) {
            sqlite3_stmt* s = nullptr;
            rc = sqlite3_prepare_v2(db->handle, probe, -1, &s, nullptr);
            sqlite3_finalize(s);
            if (rc != SQLITE_OK) {
                // A newer build may have changed its tables: read what fits.
                if (newer && (rc & 0xff) == SQLITE_ERROR) {
                    tablesKnown = false;
                    break;
                }
                if ((rc & 0xff) == SQLITE_ERROR) return {Outcome::Damaged, "tables missing: " + db->Message()};
                return classify(rc, "read schema");
            }
        }
        // A file cut short or overwritten in the middle still has a good first
        // page; the structure check finds the missing or broken pages.
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db->handle, "PRAGMA quick_check", -1, &s, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(s);
            return classify(rc, "check");
        }
        rc = sqlite3_step(s);
        std::string verdict = rc == SQLITE_ROW && sqlite3_column_text(s, 0)
                                  ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0))
                                  : "";
        int stepRc = rc;
        sqlite3_finalize(s);
        if (stepRc != SQLITE_ROW) return classify(stepRc, "check");
        if (verdict != "ok") return {Outcome::Damaged, "damaged: " + verdict};

        if (tablesKnown) {
            int skipped = 0;
            if ((rc = readPrefs(skipped)) != SQLITE_OK) return classify(rc, "read preferences");
            if (skipped) Log::Warning("Player data: skipped " + std::to_string(skipped) + " entries of unknown type");
        }
    }
    if ((rc = db->Exec("COMMIT")) != SQLITE_OK) return classify(rc, "read");
    if (newer)  // never written, not even by the checkpoint on closing
        return {Outcome::Newer, "data version " + std::to_string(version) + ", this build writes version " +
                                    std::to_string(SchemaVersion) +
                                    (tablesKnown ? "" : "; its preferences are laid out differently and are not read")};
    sqlite3_db_config(db->handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (readOnly) return {Outcome::Ok, {}};

    if (fresh) {
        std::string sql = std::string("BEGIN EXCLUSIVE;") + SchemaSql +
                          "PRAGMA application_id=" + std::to_string(ApplicationId) +
                          ";PRAGMA user_version=" + std::to_string(SchemaVersion) + ";COMMIT;";
        if ((rc = db->Exec(sql.c_str())) != SQLITE_OK) {
            Attempt a = classify(rc, "create tables");
            db->RollbackIfOpen();
            // A fresh file we could not set up is not damage of the player's data.
            if (a.outcome == Outcome::Damaged) a.outcome = Outcome::Unwritable;
            return a;
        }
    }
    // WAL: a commit appends to the log, and a commit that returned survives the
    // process being killed. NORMAL leaves the sync to Sync() (the app pausing
    // or quitting) and to checkpoints, so a frame's commit costs no fsync.
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db->handle, "PRAGMA journal_mode=WAL", -1, &s, nullptr);
    std::string journal;
    if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        journal = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_OK) return classify(rc, "journal mode");
    if (journal != "wal") return {Outcome::Unwritable, "journal mode " + journal + " instead of wal"};
    if ((rc = db->Exec("PRAGMA synchronous=NORMAL")) != SQLITE_OK) return classify(rc, "synchronous");
    // Statement journals in memory: a commit of a few rows should not create,
    // grow and delete a temporary file (that alone cost 0.1 ms per commit).
    if ((rc = db->Exec("PRAGMA temp_store=MEMORY")) != SQLITE_OK) return classify(rc, "temp store");
    if (options.MaxPageCount > 0) {
        std::string sql = "PRAGMA max_page_count=" + std::to_string(options.MaxPageCount);
        db->Exec(sql.c_str());
    }
    // The first write into an empty log writes its header and syncs it (and
    // the folder, for a log created now): about 0.9 ms, which would otherwise
    // land on the first frame that commits. Rewriting the version the file
    // already has starts the log here instead; nothing the player saved
    // changes. If it fails, the first real commit meets the same fault and
    // says so.
    const std::string startLog = "BEGIN IMMEDIATE;PRAGMA user_version=" + std::to_string(SchemaVersion) + ";COMMIT;";
    if (db->Exec(startLog.c_str()) != SQLITE_OK) db->RollbackIfOpen();
    // The statement of every commit is parsed now, not in the first commit.
    (void)db->Prepare(UpsertPrefSql);
    return {Outcome::Ok, {}};
}

bool PlayerDataFile::moveAside(std::string& error) {
    std::string stamp = UtcStamp();
    std::error_code ec;
    std::string suffix = ".corrupt-" + stamp;
    for (int n = 2; fs::exists(path.string() + suffix, ec); ++n) suffix = ".corrupt-" + stamp + "-" + std::to_string(n);
    fs::path target = path.string() + suffix;
    fs::rename(path, target, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    movedAside = target;
    // The log and index files belong to the old file: replayed into a fresh
    // file they would bring the damage back.
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
        fs::path from = path.string() + companion;
        if (fs::exists(from, ec)) fs::rename(from, from.string() + suffix, ec);
    }
    return true;
}

// A commit without events; with no events the cap of 0 and the dropped count play no part.
Status PlayerDataFile::WritePrefs(const std::vector<PrefChange>& changes, bool clearFirst) {
    std::vector<OutboxEvent> none;
    int64_t dropped = 0;
    return Commit(changes, clearFirst, none, 0, dropped);
}

// The statements of one commit, inside the transaction the caller opened.
int PlayerDataFile::writePrefsIn(const std::vector<PrefChange>& changes, bool clearFirst) {
    int rc = SQLITE_OK;
    if (clearFirst && (rc = db->Exec("DELETE FROM prefs")) != SQLITE_OK) return rc;
    for (auto& c : changes) {
        sqlite3_stmt* s;
        if (c.Value) {
            s = db->Prepare(UpsertPrefSql);
            if (!s) return SQLITE_ERROR;  // a statement that cannot be prepared stops the whole commit
            sqlite3_bind_text(s, 1, c.Key.data(), int(c.Key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, ToString(TypeOf(*c.Value)), -1, SQLITE_STATIC);
            std::visit(
                [&](auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, int>)
                        sqlite3_bind_int(s, 3, v);
                    else if constexpr (std::is_same_v<T, float>)
                        sqlite3_bind_double(s, 3, double(v));
                    else
                        sqlite3_bind_text(s, 3, v.data(), int(v.size()), SQLITE_TRANSIENT);
                },
                *c.Value);
        } else {
            s = db->Prepare("DELETE FROM prefs WHERE key = ?1");
            if (!s) return SQLITE_ERROR;
            sqlite3_bind_text(s, 1, c.Key.data(), int(c.Key.size()), SQLITE_TRANSIENT);
        }
        if ((rc = db->Step(s)) != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// Writes preferences first, then events, then trims the outbox, in one transaction. On success the
// events carry their new Seq and dropped tells how many old rows went; after a failure inside the
// transaction nothing is stored and both are back to 0.
Status PlayerDataFile::Commit(const std::vector<PrefChange>& changes, bool clearFirst, std::vector<OutboxEvent>& events,
                              int64_t cap, int64_t& dropped) {
    dropped = 0;
    if (!Writable() || !db) return Status::Fail("player data file not writable");
    // An empty commit succeeds without opening a transaction and is not counted in commits.
    if (changes.empty() && !clearFirst && events.empty()) return {};
    // IMMEDIATE takes the write lock at the start, so a conflict shows before anything has been
    // changed.
    if (db->Exec("BEGIN IMMEDIATE") != SQLITE_OK) return Status::Fail(db->Message());
    auto failed = [&] {
        // The message is read before the rollback, which would replace it. "not an error" is
        // SQLite's text when the latest call succeeded, and it would make no sense in a failure.
        std::string m = db->Message();
        if (m.empty() || m == "not an error") m = "commit failed";
        db->RollbackIfOpen();
        // Events inserted before the failure already hold a number, but their rows are gone after
        // the rollback.
        for (auto& e : events) e.Seq = 0;
        dropped = 0;
        outboxRows = -1;  // counted again at the next commit
        return Status::Fail(m);
    };
    if (writePrefsIn(changes, clearFirst) != SQLITE_OK) return failed();
    for (auto& e : events)
        if (appendEventIn(e) != SQLITE_OK) return failed();
    // Trimming follows the inserts, so the oldest rows make way for the new ones. A cap of 0 or
    // less means no limit.
    if (!events.empty() && cap > 0 && trimOutboxIn(cap, int64_t(events.size()), dropped) != SQLITE_OK) return failed();
    if (db->Exec("COMMIT") != SQLITE_OK) return failed();
    ++commits;
    return {};
}

// A commit by itself survives the end of the process; after this call the earlier commits also
// survive a loss of power, at the price of waiting for the disk.
Status PlayerDataFile::Sync() {
    if (!Writable() || !db) return Status::Fail("player data file not writable");
    // Copies the log into the file; in WAL with synchronous=NORMAL a
    // checkpoint syncs the log before and the file after.
    int rc = sqlite3_wal_checkpoint_v2(db->handle, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
    if (rc != SQLITE_OK) return Status::Fail(db->Message());
    return {};
}

Status PlayerDataFile::BackupTo(const fs::path& target) {
    if (!db) return Status::Fail("player data file not open");
    std::error_code ec;
    if (fs::exists(target, ec)) return Status::Fail(pathText(target) + " already exists");
    // Writes a compacted, consistent copy that includes saves still in the log, which copying the
    // file alone would miss. It cannot run inside a transaction.
    sqlite3_stmt* s = db->Prepare("VACUUM INTO ?1");
    if (!s) return Status::Fail(db->Message());
    std::string t = target.string();
    sqlite3_bind_text(s, 1, t.data(), int(t.size()), SQLITE_TRANSIENT);
    if (db->Step(s) != SQLITE_OK) return Status::Fail(db->Message());
    return {};
}

namespace {

// Gives a list in the original order, with entries such as
// {"name":"level","type":"int","value":3}. The type is stored beside the value so that
// paramsFromJson can tell a whole-numbered float from an int.
nlohmann::json paramsToJson(const EventParams& params) {
    auto list = nlohmann::json::array();
    for (auto& p : params) {
        nlohmann::json item = {{"name", p.Name}, {"type", EventValueType(p.Value)}};
        std::visit([&](auto& v) { item["value"] = v; }, p.Value);
        list.push_back(std::move(item));
    }
    return list;
}

// Params as stored; an entry edited into something unreadable is dropped
// rather than failing the whole outbox.
EventParams paramsFromJson(std::string_view text) {
    EventParams params;
    // The last argument turns off exceptions: broken text gives a discarded value, which is no
    // array, and the event is read back with no parameters.
    auto list = nlohmann::json::parse(text, nullptr, false);
    if (!list.is_array()) return params;
    for (auto& item : list) {
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string() || !item.contains("value"))
            continue;
        auto& v = item["value"];
        std::string type = item.value("type", "");
        // The 0 is a placeholder that the branches below replace; an entry that fits none of them
        // is dropped.
        EventParam p{item["name"].get<std::string>(), 0};
        // The stored type and the JSON kind must agree: "int" with 1.5 is dropped, while "float"
        // accepts a whole number such as 2. Integers beyond the range of int are clamped as in
        // readPrefs.
        if (type == "int" && v.is_number_integer())
            p.Value = int(std::clamp<int64_t>(v.get<int64_t>(), INT_MIN, INT_MAX));
        else if (type == "float" && v.is_number())
            p.Value = v.get<double>();
        else if (type == "string" && v.is_string())
            p.Value = v.get<std::string>();
        else
            continue;
        params.push_back(std::move(p));
    }
    return params;
}

}  // namespace

Status PlayerDataFile::AppendEvent(const OutboxEvent& e, int64_t cap, int64_t& seq, int64_t& dropped) {
    // Commit writes the new number into the event it is given, so a copy is passed and the number
    // handed back from it. If the transaction fails midway, seq comes out as 0.
    std::vector<OutboxEvent> one{e};
    Status st = Commit({}, false, one, cap, dropped);
    seq = one[0].Seq;
    return st;
}

// Must run inside the transaction opened by Commit. The statement leaves out seq and sent, so
// SQLite assigns the number and the event starts as not sent.
int PlayerDataFile::appendEventIn(OutboxEvent& e) {
    sqlite3_stmt* s = db->Prepare(
        "INSERT INTO analytics_outbox (service, name, params, value_to_sum, session, time_ms) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!s) return SQLITE_ERROR;
    // A parameter text that is not UTF-8 is kept with U+FFFD in its place
    // rather than losing the event.
    std::string params = paramsToJson(e.Event.Params).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    sqlite3_bind_text(s, 1, e.Event.Service.data(), int(e.Event.Service.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, e.Event.Name.data(), int(e.Event.Name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, params.data(), int(params.size()), SQLITE_TRANSIENT);
    // NULL records that there was no value, which ReadOutbox keeps apart from a value of 0.
    if (e.Event.ValueToSum)
        sqlite3_bind_double(s, 4, *e.Event.ValueToSum);
    else
        sqlite3_bind_null(s, 4);
    sqlite3_bind_text(s, 5, e.Session.data(), int(e.Session.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 6, e.TimeMs);
    int rc = db->Step(s);
    if (rc != SQLITE_OK) return rc;
    // seq is the table's row id, so the last inserted id is the event's number. It is final once
    // Commit succeeds.
    e.Seq = sqlite3_last_insert_rowid(db->handle);
    return SQLITE_OK;
}

// Example: with 1000 rows known, 3 added and a cap of 1000, the count becomes 1003, the 3 rows
// with the lowest seq are deleted and the count returns to 1000.
int PlayerDataFile::trimOutboxIn(int64_t cap, int64_t added, int64_t& dropped) {
    // The count is kept across commits: counting a full outbox on every
    // frame's commit would cost more than the commit itself.
    if (outboxRows < 0) {
        sqlite3_stmt* count = db->Prepare("SELECT count(*) FROM analytics_outbox");
        if (!count) return SQLITE_ERROR;
        int rc = sqlite3_step(count);
        int64_t n = rc == SQLITE_ROW ? sqlite3_column_int64(count, 0) : 0;
        sqlite3_reset(count);
        if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
        // This count ran after the inserts and already includes the new rows, so added must not be
        // added on top.
        outboxRows = n;
    } else {
        outboxRows += added;
    }
    if (outboxRows <= cap) return SQLITE_OK;
    // Lowest seq means oldest. Rows are chosen by age alone, whether or not they are marked as
    // sent.
    sqlite3_stmt* d = db->Prepare(
        "DELETE FROM analytics_outbox WHERE seq IN (SELECT seq FROM analytics_outbox ORDER BY seq LIMIT ?1)");
    if (!d) return SQLITE_ERROR;
    sqlite3_bind_int64(d, 1, outboxRows - cap);
    if (int rc = db->Step(d); rc != SQLITE_OK) return rc;
    dropped = sqlite3_changes(db->handle);
    outboxRows -= dropped;
    return SQLITE_OK;
}

// Also works in the read-only states. An unopened file, or a newer one whose table lacks these
// columns, gives an empty list rather than an error.
std::vector<OutboxEvent> PlayerDataFile::ReadOutbox(std::optional<std::string_view> session) const {
    std::vector<OutboxEvent> out;
    if (!db || !db->handle || state == PlayerDataState::Locked) return out;
    // The two texts are cached as separate statements, and the one without a session has no
    // parameter to bind.
    sqlite3_stmt* s = db->Prepare(
        session ? "SELECT seq, service, name, params, value_to_sum, session, time_ms, sent FROM analytics_outbox "
                  "WHERE session = ?1 ORDER BY seq"
                : "SELECT seq, service, name, params, value_to_sum, session, time_ms, sent FROM analytics_outbox "
                  "ORDER BY seq");
    if (!s) return out;
    if (session) sqlite3_bind_text(s, 1, session->data(), int(session->size()), SQLITE_TRANSIENT);
    auto text = [&](int col) {
        const unsigned char* t = sqlite3_column_text(s, col);
        return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(s, col))) : std::string();
    };
    // An error ends the loop like the last row does, so the list then holds the events read up to
    // that point.
    while (sqlite3_step(s) == SQLITE_ROW) {
        OutboxEvent e;
        e.Seq = sqlite3_column_int64(s, 0);
        e.Event.Service = text(1);
        e.Event.Name = text(2);
        e.Event.Params = paramsFromJson(text(3));
        if (sqlite3_column_type(s, 4) != SQLITE_NULL) e.Event.ValueToSum = sqlite3_column_double(s, 4);
        e.Session = text(5);
        e.TimeMs = sqlite3_column_int64(s, 6);
        e.Sent = sqlite3_column_int(s, 7) != 0;
        out.push_back(std::move(e));
    }
    // An unreset statement would keep a read transaction open, which gets in the way of later
    // checkpoints. The texts have been copied by now.
    sqlite3_reset(s);
    return out;
}

// Counts sent rows too, since MarkSent leaves them in the table. A failure gives 0, the same as an
// empty outbox.
int64_t PlayerDataFile::OutboxCount() const {
    if (!db || !db->handle || state == PlayerDataState::Locked) return 0;
    sqlite3_stmt* s = db->Prepare("SELECT count(*) FROM analytics_outbox");
    if (!s) return 0;
    int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_reset(s);
    return n;
}

// Marks the given event and those before it: seq 7 covers 5, 6 and 7 but not 8. The caller must
// therefore have sent the earlier ones too. It runs as its own transaction, outside Commit.
Status PlayerDataFile::MarkSent(int64_t seq) {
    if (!Writable() || !db) return Status::Fail("player data file not writable");
    sqlite3_stmt* s = db->Prepare("UPDATE analytics_outbox SET sent = 1 WHERE seq <= ?1");
    if (!s) return Status::Fail(db->Message());
    sqlite3_bind_int64(s, 1, seq);
    if (db->Step(s) != SQLITE_OK) return Status::Fail(db->Message());
    return {};
}

// An absent setting gives no value, while a stored empty text gives an empty string. A failure
// looks the same as an absent setting.
std::optional<std::string> PlayerDataFile::Setting(std::string_view name) const {
    if (!db || !db->handle || state == PlayerDataState::Locked) return std::nullopt;
    sqlite3_stmt* s = db->Prepare("SELECT value FROM analytics_settings WHERE name = ?1");
    if (!s) return std::nullopt;
    sqlite3_bind_text(s, 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
    std::optional<std::string> v;
    if (sqlite3_step(s) == SQLITE_ROW) {
        // The pointer is valid until the statement is reset, so the text is copied first.
        const unsigned char* t = sqlite3_column_text(s, 0);
        v = t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    }
    sqlite3_reset(s);
    return v;
}

// Inserts the setting or replaces its value, in a transaction of its own, so it takes effect even
// if a later Commit fails.
Status PlayerDataFile::SetSetting(std::string_view name, std::string_view value) {
    if (!Writable() || !db) return Status::Fail("player data file not writable");
    sqlite3_stmt* s = db->Prepare(
        "INSERT INTO analytics_settings (name, value) VALUES (?1, ?2) "
        "ON CONFLICT (name) DO UPDATE SET value = excluded.value");
    if (!s) return Status::Fail(db->Message());
    sqlite3_bind_text(s, 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, value.data(), int(value.size()), SQLITE_TRANSIENT);
    if (db->Step(s) != SQLITE_OK) return Status::Fail(db->Message());
    return {};
}

}  // namespace engine
