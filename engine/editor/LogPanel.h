#pragma once
/// @file The editor's log panel: the game's log lines (saves, load errors,
/// warnings) kept in the window, newest at the bottom, warnings and errors
/// in colour, so a designer never needs the terminal.

#include <deque>
#include <string>

#include "engine/core/Log.h"

namespace engine {

class LogPanel {
public:
    LogPanel();
    ~LogPanel();
    LogPanel(const LogPanel&) = delete;
    LogPanel& operator=(const LogPanel&) = delete;

    /// Lines kept; older ones go.
    static constexpr size_t Limit = 2000;
    const std::deque<LogEntry>& Entries() const { return entries; }
    /// Warnings and errors since the panel was last cleared.
    int Problems() const { return problems; }
    void Clear();
    /// The panel's contents (inside an ImGui window).
    void Draw();

private:
    std::deque<LogEntry> entries;
    int problems = 0;
    int handle = -1;
    bool showInfo = true;
    size_t shownCount = 0;  // scrolls to the bottom when lines arrive
};

}  // namespace engine
