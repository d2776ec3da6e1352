/*
 * Reads a stop point from its text and recognises the log lines that report one. StopPointWatch
 * joins the two: its log listener passes each line to FlowPointOf and counts the matches until the
 * wanted number is reached.
 */
#include "app/StopPoint.h"

#include "engine/core/LogText.h"
#include "engine/core/NumberText.h"

namespace Vela::App {
namespace {

bool IsPointName(std::string_view name) {
    if (name.empty() || name.size() > 40) return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

}  // namespace

Engine::Result<StopPoint> StopPoint::Parse(std::string_view text) {
    const std::size_t colon = text.find(':');
    // Without a colon, find gives npos and substr takes the whole text, so "login" becomes the
    // name with a count of 1.
    StopPoint point{std::string(text.substr(0, colon)), 1};
    if (!IsPointName(point.name))
        return Engine::Failure{"expected NAME or NAME:N with a name of lower-case letters, digits and \"-\" (e.g. "
                               "first-window or game-start:2), got " +
                               Engine::QuotedForLog(text)};
    if (colon != std::string_view::npos) {
        auto count = Engine::ParseDecimalInteger(text.substr(colon + 1), 1, 1000);
        if (!count) return Engine::Failure{"the count after \":\" in " + Engine::QuotedForLog(text) + ": " + count.Error()};
        point.count = static_cast<long>(*count);
    }
    return point;
}

// Leaves out a count of 1, so "login:1" comes back as "login"; Parse reads both alike.
std::string StopPoint::Text() const { return count == 1 ? name : name + ":" + std::to_string(count); }

std::optional<std::string> FlowPointOf(std::string_view line) {
    if (line == kGameStartLine) return "game-start";
    if (!line.starts_with(kFlowPointPrefix)) return std::nullopt;
    const std::string_view name = line.substr(kFlowPointPrefix.size());
    if (!IsPointName(name)) return std::nullopt;
    return std::string(name);
}

StopPointWatch::StopPointWatch(StopPoint point) : m_point(std::move(point)) {
    // Registered after m_point is set, since a line from another thread may arrive at once. The
    // listener holds `this`, hence the removal in the destructor.
    m_listener = Engine::Log::AddListener([this](Engine::LogLevel, std::string_view line) {
        if (FlowPointOf(line) == m_point.name) ++m_seen;
    });
}

StopPointWatch::~StopPointWatch() { Engine::Log::RemoveListener(m_listener); }

}  // namespace Vela::App
