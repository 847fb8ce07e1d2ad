#pragma once
/// @file The editor's undo history: each step knows how to take itself back
/// and how to do itself again. A step whose object is gone (a restart made
/// the scene anew) answers false and is dropped.

#include <deque>
#include <functional>
#include <string>

namespace engine {

struct UndoStep {
    std::string Label;  ///< what it did, for the status line: "CellType of cell1"
    std::function<bool()> Undo;
    std::function<bool()> Redo;
    /// Steps with the same non-empty key, pushed while the first is still
    /// open, merge into one (a drag of a number is one step, not sixty).
    std::string MergeKey;
};

class UndoStack {
public:
    /// Steps kept; the oldest go first.
    size_t Limit = 256;

    /// Records a step that has already been done; the redo history goes.
    void Push(UndoStep step);
    /// A step with this key on top that is still open takes the new redo
    /// (the first undo stays); true when merged.
    [[nodiscard]] bool Merge(const std::string& key, std::function<bool()> redo);
    /// Closes the top step to merging.
    void Close() { open = false; }

    /// Takes the last step back; false when there is none. label says what
    /// was undone, or why nothing was.
    [[nodiscard]] bool Undo(std::string& label);
    [[nodiscard]] bool Redo(std::string& label);
    bool CanUndo() const { return !done.empty(); }
    bool CanRedo() const { return !undone.empty(); }
    const std::string& NextUndo() const;
    const std::string& NextRedo() const;
    size_t Size() const { return done.size(); }
    void Clear();

private:
    std::deque<UndoStep> done;
    std::deque<UndoStep> undone;
    bool open = false;
};

}  // namespace engine
