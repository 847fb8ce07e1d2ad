#pragma once
/// @file The game's log: information, warning and error lines, sent to every
/// attached sink. Tests attach a LogCapture to read what was written.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel Level;
    std::string Text;
};

class Log {
public:
    using Sink = std::function<void(const LogEntry&)>;

    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    /// Adds a sink and returns its handle for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int handle);
    /// Whether lines also go to standard error (on by default; tests and the
    /// headless runner may quiet it).
    /// Returns the previous setting.
    static bool SetConsole(bool on);
    static void SetConsoleMinLevel(LogLevel level);
};

/// Records every line while it lives; for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& Entries() const { return entries; }
    /// Number of lines at this level whose text contains needle.
    int Count(LogLevel level, std::string_view needle) const;
    bool Contains(std::string_view needle) const;
    void Clear() { entries.clear(); }

private:
    std::vector<LogEntry> entries;
    int handle;
};

/// While it lives, lines go to sink instead of standard error: a command
/// prints its notices on its own error stream.
class LogRedirect {
public:
    explicit LogRedirect(Log::Sink sink);
    ~LogRedirect();
    LogRedirect(const LogRedirect&) = delete;
    LogRedirect& operator=(const LogRedirect&) = delete;

private:
    int handle;
    bool console;
};

const char* ToString(LogLevel level);

}  // namespace engine
