/*
 * Sends each log line to standard error and then to every sink in one shared list. LogCapture and
 * LogRedirect add a sink when made and remove it by its handle when they end.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <utility>

namespace engine {

namespace {
struct SinkList {
    std::vector<std::pair<int, Log::Sink>> sinks;
    int next = 1;
    bool console = true;
    LogLevel consoleMin = LogLevel::Info;
};
SinkList& sinkList() {
    static SinkList list;
    return list;
}
}  // namespace

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view text) {
    auto& list = sinkList();
    LogEntry entry{level, std::string(text)};
    // The minimum level holds back console output only: with Warning set, an Info line still
    // reaches the sinks.
    if (list.console && level >= list.consoleMin)
        std::fprintf(stderr, "[%s] %s\n", ToString(level), entry.Text.c_str());
    // A sink may remove itself while it runs: iterate over a copy of the handles.
    auto snapshot = list.sinks;
    // A sink added during this loop gets later lines only, and one removed during it still gets
    // this line.
    for (auto& [h, sink] : snapshot) sink(entry);
}

int Log::AddSink(Sink sink) {
    auto& list = sinkList();
    // Handles count up and are not reused, so removing an old one cannot hit a newer sink.
    int h = list.next++;
    list.sinks.emplace_back(h, std::move(sink));
    return h;
}

void Log::RemoveSink(int handle) {
    auto& s = sinkList().sinks;
    std::erase_if(s, [&](auto& p) { return p.first == handle; });
}

bool Log::SetConsole(bool on) {
    bool was = sinkList().console;
    sinkList().console = on;
    return was;
}

LogRedirect::LogRedirect(Log::Sink sink) : handle(Log::AddSink(std::move(sink))), console(Log::SetConsole(false)) {}
LogRedirect::~LogRedirect() {
    Log::RemoveSink(handle);
    // Puts back the earlier setting, not simply true, so an inner redirect that ends leaves the
    // console quiet for the outer one.
    Log::SetConsole(console);
}
void Log::SetConsoleMinLevel(LogLevel level) { sinkList().consoleMin = level; }

LogCapture::LogCapture() {
    // The sink holds this, so it must be removed before the capture is gone.
    handle = Log::AddSink([this](const LogEntry& e) { entries.push_back(e); });
}
LogCapture::~LogCapture() { Log::RemoveSink(handle); }

int LogCapture::Count(LogLevel level, std::string_view needle) const {
    int n = 0;
    for (auto& e : entries)
        if (e.Level == level && e.Text.find(needle) != std::string::npos) ++n;
    return n;
}

bool LogCapture::Contains(std::string_view needle) const {
    for (auto& e : entries)
        if (e.Text.find(needle) != std::string::npos) return true;
    return false;
}

}  // namespace engine
