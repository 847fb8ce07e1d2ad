#pragma once
/// @file The player's preference store, kept in the player's data file.

#include <map>
#include <memory>

#include "engine/platform/PlayerDataFile.h"
#include "engine/platform/PrefStore.h"

namespace engine {

/// Entries live in memory (reads and writes never touch the disk); Save()
/// commits every write made since the last commit in one transaction.
///
/// When the file is not writable (held by another copy, unreadable folder...)
/// the store works in memory only: Save() writes nothing and returns false.
/// A commit that fails (disk full, I/O error) keeps the values in memory and
/// the last committed ones on disk, logs one error until a commit succeeds
/// again, and is retried at the next write or Save().
class SqlitePrefStore : public PrefStore {
public:
    explicit SqlitePrefStore(std::shared_ptr<PlayerDataFile> file);
    /// Commits what is pending (a clean exit).
    ~SqlitePrefStore() override;

    std::optional<PrefValue> Find(std::string_view key) const override;
    void Set(std::string_view key, PrefValue value) override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    std::vector<std::string> Keys() const override;
    [[nodiscard]] bool Save() override;
    bool IsDirty() const override { return dirty; }

    /// Whether writes reach the file.
    bool Persistent() const { return file && file->Writable(); }
    /// Whether writes are waiting for a commit (also after a failed one).
    bool HasPending() const { return clearPending || !pending.empty(); }
    const std::shared_ptr<PlayerDataFile>& File() const { return file; }

    /// With deferred saves, Save() leaves the commit to the owner's end of the
    /// frame (PlayerServices), which puts the frame's writes and events into
    /// one transaction. Returns whether writes will reach the file.
    void SetDeferredSave(bool deferred) { deferSave = deferred; }
    /// The changes waiting for a commit, for a commit made by the owner.
    void StagedChanges(std::vector<PrefChange>& changes, bool& clearFirst) const;
    /// The outcome of the owner's commit of StagedChanges(): on success they
    /// are no longer pending; a failure is logged once and kept for the next try.
    void Committed(const Status& status);

private:
    std::shared_ptr<PlayerDataFile> file;
    std::map<std::string, PrefValue, std::less<>> entries;
    // The latest change of each key since the last commit (none: deleted).
    std::map<std::string, std::optional<PrefValue>, std::less<>> pending;
    bool clearPending = false;
    bool dirty = false;
    bool failing = false;
    bool deferSave = false;
};

}  // namespace engine
