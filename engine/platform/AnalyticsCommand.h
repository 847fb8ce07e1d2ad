#pragma once
/// @file `burrow analytics`: prints the analytics outbox.

#include <ostream>
#include <string>
#include <vector>

#include "engine/platform/AnalyticsEvent.h"

namespace engine {

/// Writes the events in order: one line each, or with json a JSON array of
/// {"seq", "time", "time_ms", "session", "service", "name", "params",
/// "param_types", "sent"} objects (params in their reported order).
void PrintOutbox(const std::vector<OutboxEvent>& events, bool json, std::ostream& out);

/// `burrow analytics [--data-dir DIR] [--json] [--opt-out | --opt-in]`; args
/// are the words after "analytics". Reads the outbox without creating
/// anything. Returns the exit code: 0 done, 1 the data file could not be used,
/// 2 bad arguments.
int RunAnalyticsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace engine
