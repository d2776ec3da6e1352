/*
 * Collects the outcome of a demo's stages and renders it as text for a reader or as JSON for a
 * program. Add appends a stage and keeps the first failure as the report's error. Summary and Json
 * read the same fields without changing them, so either can be called once the stages and figures
 * are filled in. The text rounds its figures, while the JSON takes them unrounded.
 */
#include "app/demo/DemoReport.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace Vela::App::Demo {
namespace {

const char* StatusText(StageStatus status) {
    switch (status) {
        case StageStatus::Ok: return "ok";
        case StageStatus::Skipped: return "skipped";
        case StageStatus::Failed: return "failed";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Megabytes(std::uint64_t bytes) { return Fixed(static_cast<double>(bytes) / 1048576.0, 2) + " MB"; }

// An unknown figure becomes JSON null, so its key is present either way and null stays distinct
// from 0.
nlohmann::json Figure(const std::optional<double>& value) { return value ? nlohmann::json(*value) : nlohmann::json(); }

}  // namespace

Stage& DemoReport::Add(std::string name, StageStatus status, double seconds, std::string detail) {
    stages.push_back({std::move(name), status, seconds, std::move(detail)});
    // Reads from the stored stage, since `name` and `detail` have been moved from. A later failure
    // does not replace the first error.
    if (status == StageStatus::Failed && error.empty()) error = stages.back().name + ": " + stages.back().detail;
    return stages.back();
}

std::string DemoReport::Summary() const {
    std::string text;
    for (const Stage& stage : stages) {
        char line[128];
        // Only the fixed columns go through the buffer; the detail is appended as a string, so its
        // length is not cut.
        std::snprintf(line, sizeof line, "  %-14s %-8s %6.2f s  ", stage.name.c_str(), StatusText(stage.status),
                      stage.seconds);
        text += line + stage.detail + "\n";
    }
    text += "  downloaded: " + std::to_string(firstCheck.files) + " files, " + Megabytes(firstCheck.bytes) +
            " (second check: " + std::to_string(secondCheck.files) + " files, " + Megabytes(secondCheck.bytes) + ")\n";
    // Tests whether a count is known, not whether it is above 0: one known count is enough for the
    // line, and the other then shows as 0.
    if (messagesSent || messagesReceived)
        text += "  game server: " + Fixed(messagesSent.value_or(0), 0) + " messages sent, " +
                Fixed(messagesReceived.value_or(0), 0) + " received" +
                (roundTripMs ? ", round trip " + Fixed(*roundTripMs, 2) + " ms" : std::string()) + "\n";
    else
        text += "  game server: no messages exchanged\n";
    text += "  total " + Fixed(seconds, 1) + " s; " + (Ok() ? "the flow ran through" : "failed: " + error) + "\n";
    if (!folder.empty()) text += "  kept " + folder + "\n";
    return text;
}

std::string DemoReport::Json() const {
    nlohmann::json document = {{"ok", Ok()}, {"seconds", seconds}};
    nlohmann::json list = nlohmann::json::array();
    for (const Stage& stage : stages)
        list.push_back({{"name", stage.name},
                        {"status", StatusText(stage.status)},
                        {"seconds", stage.seconds},
                        {"detail", stage.detail}});
    document["stages"] = list;
    document["downloaded"] = {{"files", firstCheck.files}, {"bytes", firstCheck.bytes}};
    document["secondCheck"] = {{"files", secondCheck.files}, {"bytes", secondCheck.bytes}};
    document["messages"] = {{"sent", Figure(messagesSent)}, {"received", Figure(messagesReceived)}};
    document["roundTripMs"] = Figure(roundTripMs);
    // Unlike the figures above, the folder and the error get a key only when they apply.
    if (!folder.empty()) document["folder"] = folder;
    if (!Ok()) document["error"] = error;
    // Paths and log text may hold bytes that are not UTF-8: replaced, never a failed dump.
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace Vela::App::Demo
