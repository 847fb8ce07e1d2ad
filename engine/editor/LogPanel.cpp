/*
 * Collects log entries through a sink and shows them as a coloured, scrolling list. The sink fills
 * the queue and counts the problems as entries arrive, and Draw reads both once per frame.
 */
#include "engine/editor/LogPanel.h"

#include <imgui.h>

namespace engine {

LogPanel::LogPanel() {
    // The sink captures this, so the panel must stay at its address until the destructor removes
    // the sink by its handle.
    handle = Log::AddSink([this](const LogEntry& e) {
        entries.push_back(e);
        // Counts each warning and error since the last Clear, including those whose entries the
        // limit has since dropped.
        if (e.Level != LogLevel::Info) ++problems;
        while (entries.size() > Limit) entries.pop_front();
    });
}

LogPanel::~LogPanel() { Log::RemoveSink(handle); }

void LogPanel::Clear() {
    entries.clear();
    problems = 0;
    shownCount = 0;
}

void LogPanel::Draw() {
    if (ImGui::SmallButton("Clear")) Clear();
    ImGui::SameLine();
    ImGui::Checkbox("info lines", &showInfo);
    ImGui::SameLine();
    ImGui::TextDisabled("%d warning%s or error%s", problems, problems == 1 ? "" : "s", problems == 1 ? "" : "s");
    ImGui::BeginChild("lines", {0, 0}, true, ImGuiWindowFlags_HorizontalScrollbar);
    for (const LogEntry& e : entries) {
        if (e.Level == LogLevel::Info && !showInfo) continue;
        ImVec4 colour = e.Level == LogLevel::Error     ? ImVec4{1.f, 0.45f, 0.4f, 1}
                        : e.Level == LogLevel::Warning ? ImVec4{1.f, 0.8f, 0.3f, 1}
                                                       : ImGui::GetStyleColorVec4(ImGuiCol_Text);
        ImGui::PushStyleColor(ImGuiCol_Text, colour);
        ImGui::TextWrapped("%s%s",
                           e.Level == LogLevel::Info ? "" : (e.Level == LogLevel::Error ? "error: " : "warning: "),
                           e.Text.c_str());
        ImGui::PopStyleColor();
    }
    // Scrolls to the end only when the number of entries differs from the last draw, so a user
    // reading further up is not pulled down in each frame.
    if (entries.size() != shownCount) {
        ImGui::SetScrollHereY(1.0f);
        shownCount = entries.size();
    }
    ImGui::EndChild();
}

}  // namespace engine
