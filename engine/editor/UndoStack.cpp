/*
 * Keeps two stacks of steps: Undo moves a step from done to undone once its callback succeeds, and
 * Redo moves it back. A step whose callback is empty or answers false is dropped and the next one
 * is tried. Push and a successful Merge empty undone.
 */
#include "engine/editor/UndoStack.h"

namespace engine {

namespace {
const std::string kNothing;
}

void UndoStack::Push(UndoStep step) {
    undone.clear();
    done.push_back(std::move(step));
    while (done.size() > Limit) done.pop_front();
    open = true;
}

// Only Redo is replaced: a drag from 1 through 2 to 5 keeps the undo to 1 and takes the redo to 5,
// so one Undo crosses the whole drag.
bool UndoStack::Merge(const std::string& key, std::function<bool()> redo) {
    if (!open || key.empty() || done.empty() || done.back().MergeKey != key) return false;
    undone.clear();
    done.back().Redo = std::move(redo);
    return true;
}

bool UndoStack::Undo(std::string& label) {
    open = false;
    while (!done.empty()) {
        UndoStep step = std::move(done.back());
        done.pop_back();
        if (step.Undo && step.Undo()) {
            label = step.Label;
            undone.push_back(std::move(step));
            return true;
        }
        // Its object is gone: nothing left to take back; try the one before.
    }
    label = "nothing to undo";
    return false;
}

bool UndoStack::Redo(std::string& label) {
    open = false;
    while (!undone.empty()) {
        UndoStep step = std::move(undone.back());
        undone.pop_back();
        if (step.Redo && step.Redo()) {
            label = step.Label;
            done.push_back(std::move(step));
            return true;
        }
    }
    label = "nothing to redo";
    return false;
}

// The reference points into the top step, so copy it before changing the stack.
const std::string& UndoStack::NextUndo() const { return done.empty() ? kNothing : done.back().Label; }
const std::string& UndoStack::NextRedo() const { return undone.empty() ? kNothing : undone.back().Label; }

void UndoStack::Clear() {
    done.clear();
    undone.clear();
    open = false;
}

}  // namespace engine
