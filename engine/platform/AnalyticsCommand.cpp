/*
 * Parses the words of one command line, opens the player's data file and either lists the stored
 * events or flips the opt-out setting. The two jobs open the file differently: a listing asks for
 * read-only access and creates nothing, while an opt change may create the file and needs it
 * writable. The state reported by the open then decides whether to go on, print an empty result or
 * exit with 1. Results go to `out` and problems to `err`, so JSON output is not mixed with
 * messages.
 */
#include "engine/platform/AnalyticsCommand.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/AnalyticsOutbox.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/PlayerDataFile.h"

namespace engine {

namespace {

// Texts in the outbox come from the game or from an edited file: bytes that
// are not UTF-8 print as U+FFFD instead of stopping the listing.
constexpr auto kReplace = nlohmann::json::error_handler_t::replace;

// Splits the time into whole seconds, formatted as UTC, and a three-digit millisecond part: 1500
// gives "1970-01-01T00:00:01.500Z".
std::string isoTime(int64_t ms) {
    std::time_t t = std::time_t(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    char full[48];
    std::snprintf(full, sizeof full, "%s.%03dZ", buf, int(((ms % 1000) + 1000) % 1000));
    return full;
}

// The cases follow the order of alternatives in EventValue, so reordering that variant breaks
// them. Going through JSON prints the double 0.1 as 0.1 rather than 0.100000, and 1.0 stays
// distinct from the integer 1. Text comes out quoted and escaped, so a line break inside it cannot
// split the event's line.
std::string valueText(const EventValue& v) {
    switch (v.index()) {
        case 0:
            return std::to_string(std::get<int>(v));
        case 1:
            return nlohmann::json(std::get<double>(v)).dump();
        default:
            return nlohmann::json(std::get<std::string>(v)).dump(-1, ' ', false, kReplace);
    }
}

}  // namespace

void PrintOutbox(const std::vector<OutboxEvent>& events, bool json, std::ostream& out) {
    if (json) {
        auto list = nlohmann::ordered_json::array();
        for (auto& e : events) {
            nlohmann::ordered_json item;
            item["seq"] = e.Seq;
            item["time"] = isoTime(e.TimeMs);
            item["time_ms"] = e.TimeMs;
            item["session"] = e.Session;
            item["service"] = e.Event.Service;
            item["name"] = e.Event.Name;
            auto params = nlohmann::ordered_json::object();
            auto types = nlohmann::ordered_json::object();
            for (auto& p : e.Event.Params) {
                // Parameters are keyed by name here, so of two with the same name the last value
                // stays; the text listing prints both.
                std::visit([&](auto& v) { params[p.Name] = v; }, p.Value);
                types[p.Name] = EventValueType(p.Value);
            }
            item["params"] = std::move(params);
            item["param_types"] = std::move(types);
            // The key is left out, not set to null, when the event has no such value.
            if (e.Event.ValueToSum) item["value_to_sum"] = *e.Event.ValueToSum;
            item["sent"] = e.Sent;
            list.push_back(std::move(item));
        }
        out << list.dump(2, ' ', false, kReplace) << "\n";
        return;
    }
    for (auto& e : events) {
        out << e.Seq << "  " << isoTime(e.TimeMs) << "  " << e.Session << "  " << e.Event.Service << "  "
            << e.Event.Name;
        for (auto& p : e.Event.Params) out << "  " << p.Name << "=" << valueText(p.Value);
        if (e.Event.ValueToSum) out << "  value_to_sum=" << *e.Event.ValueToSum;
        out << "  " << (e.Sent ? "sent" : "unsent") << "\n";
    }
}

int RunAnalyticsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::filesystem::path dir;
    bool json = false;
    // -1 means no change was asked for, 0 opt in, 1 opt out; when both flags are given, the last
    // one wins.
    int optChange = -1;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--data-dir") {
            if (i + 1 >= args.size()) {
                err << "burrow analytics: --data-dir needs a folder\n";
                return 2;
            }
            dir = args[++i];
        } else if (a == "--json") {
            json = true;
        } else if (a == "--opt-out" || a == "--opt-in") {
            optChange = a == "--opt-out";
        } else if (a == "--help" || a == "-h") {
            out << "usage: burrow analytics [--data-dir DIR] [--json] [--opt-out | --opt-in]\n"
                   "Prints the analytics events kept on this device, oldest first.\n";
            return 0;
        } else {
            err << "burrow analytics: unknown argument '" << a
                << "' (usage: burrow analytics [--data-dir DIR] [--json] [--opt-out | --opt-in])\n";
            return 2;
        }
    }
    if (dir.empty()) dir = DefaultDataDir();

    // Opening logs its own problems (locked, unreadable...) as errors, here
    // with the command's own errors; a listing moves nothing aside.
    LogRedirect notices([&](const LogEntry& e) {
        if (e.Level != LogLevel::Info) err << "burrow analytics: " << e.Text << "\n";
    });
    PlayerDataOptions opts;
    opts.Create = optChange >= 0;
    opts.ReadOnly = optChange < 0;  // a listing reads a private copy and changes nothing
    auto file = PlayerDataFile::Open(dir, opts);
    switch (file->State()) {
        case PlayerDataState::Missing:
        case PlayerDataState::Damaged:
            if (json) out << "[]\n";
            return 0;
        case PlayerDataState::Ready:
        case PlayerDataState::Recovered:
        // The usual state for a listing; an opt change that lands here is stopped by the
        // Writable() check below.
        case PlayerDataState::ReadOnly:
            break;
        // Locked or unavailable: Open() has already logged the reason, which the redirect wrote to
        // `err`.
        default:
            return 1;
    }
    if (optChange >= 0) {
        // Checked first because SetOptOut() returns nothing that would reveal a failed write.
        if (!file->Writable()) {
            err << "burrow analytics: " << file->Path().string() << " cannot be written\n";
            return 1;
        }
        AnalyticsOutbox outbox(file);
        outbox.SetOptOut(optChange == 1);
        out << "analytics recording " << (optChange == 1 ? "off (opted out)" : "on") << "\n";
        return 0;
    }
    PrintOutbox(file->ReadOutbox(), json, out);
    return 0;
}

}  // namespace engine
