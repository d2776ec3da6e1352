/*
 * Keeps the process-wide list of benchmark figures, runs those chosen on the command line and
 * judges each against its target. RegisterFigure fills the list; RunMain walks it in registration
 * order, calls each figure's function and has MakeRow turn the result into a row. The rows are
 * then printed as a table and written as JSON. Progress and errors go to stderr, which leaves
 * stdout to the table and the summary. A missed target does not change the exit status: that is 1
 * when a figure throws or WriteResults reports failure, and 2 for bad arguments.
 */
#include "runner/BenchRunner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

namespace Vela::Bench {
namespace {

// The static is built on first use, so figures can register from static initialisers of other
// source files, whatever order those run in.
std::vector<RegisteredFigure>& Registry() {
    static std::vector<RegisteredFigure> figures;
    return figures;
}

void PrintUsage(std::FILE* out, std::string_view program) {
    fmt::print(
        out,
        "usage: {} [--out FILE] [--list] [NAME...]\n"
        "  Runs the named figures (all when none; a name selects every figure it is a prefix of),\n"
        "  prints the table and writes the rows to FILE (default: results.json next to this program).\n",
        program);
}

void PrintKnown(std::FILE* out) {
    fmt::print(out, "known figures:\n");
    for (const auto& figure : Registry()) fmt::print(out, "  {}\n", figure.name);
}

std::filesystem::path DefaultResultsPath(const char* argv0) {
    std::error_code error;
    // On Linux this link names the running binary, so the folder is right even when the shell
    // found the program through PATH. The fallback resolves argv[0] against the working directory.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) self = std::filesystem::absolute(argv0, error);
    return self.parent_path() / "results.json";
}

// Precision follows size to keep cells short: 1234.6 prints as 1235, 33.7 as 33.70 and 0.01234 as
// 0.0123. NaN becomes a dash.
std::string FormatNumber(double value) {
    if (std::isnan(value)) return "-";
    const double magnitude = std::fabs(value);
    if (magnitude >= 100 || magnitude == 0) return fmt::format("{:.0f}", value);
    if (magnitude >= 1) return fmt::format("{:.2f}", value);
    return fmt::format("{:.3g}", value);
}

void PrintTable(const std::vector<FigureRow>& rows) {
    struct Cells {
        std::string name, vela, reference, unit, ratio, target, holds;
    };
    // The headings are an ordinary first row, so they count towards the column widths too.
    std::vector<Cells> table{{"name", "vela", "reference", "unit", "ratio", "target", "holds"}};
    for (const auto& row : rows)
        table.push_back({row.name, FormatNumber(row.vela), FormatNumber(row.reference), row.unit,
                         std::isnan(row.ratio) ? "-" : fmt::format("{:.2f}", row.ratio),
                         fmt::format("{:g}", row.target), row.holds ? "yes" : "NO"});
    // Widths have to be known before the first line is printed, hence one pass to measure and a
    // second to print.
    size_t width[7] = {};
    for (const auto& cells : table) {
        const std::string* column[7] = {&cells.name,  &cells.vela,   &cells.reference, &cells.unit,
                                        &cells.ratio, &cells.target, &cells.holds};
        for (int i = 0; i < 7; ++i) width[i] = std::max(width[i], column[i]->size());
    }
    for (const auto& cells : table) {
        // Name and unit read left to right; numbers line up on the right.
        fmt::print("{:<{}}  {:>{}}  {:>{}}  {:<{}}  {:>{}}  {:>{}}  {:<{}}\n", cells.name, width[0],
                   cells.vela, width[1], cells.reference, width[2], cells.unit, width[3], cells.ratio,
                   width[4], cells.target, width[5], cells.holds, width[6]);
    }
}

nlohmann::ordered_json ToJson(const std::vector<FigureRow>& rows) {
    auto number = [](double value) -> nlohmann::ordered_json {
        // JSON has no NaN or infinity.
        return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& row : rows)
        array.push_back({{"name", row.name},
                         {"vela", number(row.vela)},
                         {"reference", number(row.reference)},
                         {"unit", row.unit},
                         {"ratio", number(row.ratio)},
                         {"target", number(row.target)},
                         {"holds", row.holds}});
    return array;
}

// Written next to the final name and renamed over it, so a reader never sees half a file.
bool WriteResults(const std::filesystem::path& path, const std::vector<FigureRow>& rows) {
    std::error_code error;
    // The error is not looked at here: without the folder, opening the temporary file fails and
    // the stream check below catches it.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << ToJson(rows).dump(2) << '\n';
        // Closing first flushes the last buffered bytes, so a full disk shows in the stream state
        // before it is tested.
        out.close();
        if (!out) {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error) std::filesystem::remove(temporary, error);
    return !error;
}

}  // namespace

// Smaller is better, and a ratio equal to the target still holds: 3 against a reference of 2 gives
// 1.5, which holds for a target of 2. A reference that is zero, negative or NaN gives a NaN ratio,
// and such a row never holds.
FigureRow MakeRow(std::string name, const Figure& figure) {
    FigureRow row{std::move(name), figure.vela, figure.reference, figure.unit, 0, figure.target, false};
    row.ratio = figure.reference > 0 ? figure.vela / figure.reference : std::nan("");
    row.holds = !std::isnan(row.ratio) && row.ratio <= figure.target;
    return row;
}

void RegisterFigure(std::string name, FigureFunction run) {
    // Names select figures on the command line and label the rows, so a duplicate ends the program
    // at once.
    for (const auto& figure : Registry()) {
        if (figure.name == name) {
            std::fprintf(stderr, "vela_bench: figure \"%s\" is registered twice\n", name.c_str());
            std::abort();
        }
    }
    Registry().push_back({std::move(name), std::move(run)});
}

const std::vector<RegisteredFigure>& RegisteredFigures() {
    return Registry();
}

// Takes a copy because nth_element reorders it. An empty list gives NaN.
double Detail::Median(std::vector<double> values) {
    if (values.empty()) return std::nan("");
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2) return upper;
    // For an even count the other middle value is the largest one left of the middle, as
    // nth_element puts nothing greater there. {4, 1, 3, 2} has upper 3 and lower 2, so the median
    // is 2.5.
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2;
}

// Arguments are handled from left to right, so --help or --list returns as soon as it is reached,
// before any figure runs.
int RunMain(int argc, char** argv) {
    const std::string_view program = argc > 0 ? argv[0] : "vela_bench";
    std::optional<std::filesystem::path> out;
    std::vector<std::string_view> names;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            PrintUsage(stdout, program);
            return 0;
        } else if (arg == "--list") {
            PrintKnown(stdout);
            return 0;
        } else if (arg == "--out") {
            if (i + 1 >= argc) {
                fmt::print(stderr, "vela_bench: --out needs a file\n");
                return 2;
            }
            out = argv[++i];
        } else if (arg.starts_with("--out=")) {
            out = std::string(arg.substr(6));
        } else if (arg.starts_with("-")) {
            fmt::print(stderr, "vela_bench: unknown option {}\n", arg);
            PrintUsage(stderr, program);
            return 2;
        } else {
            names.push_back(arg);
        }
    }

    // These point into the registry's vector, so no figure may be registered from here on: growth
    // would move the elements.
    std::vector<const RegisteredFigure*> selected;
    // Walking the registry rather than the names runs a figure once even if several prefixes match
    // it. "net." selects every figure whose name starts that way.
    for (const auto& figure : Registry()) {
        const bool wanted =
            names.empty() || std::any_of(names.begin(), names.end(), [&](std::string_view name) {
                return std::string_view(figure.name).starts_with(name);
            });
        if (wanted) selected.push_back(&figure);
    }
    // All names are checked before anything runs, so a typo does not surface only after minutes of
    // measuring.
    for (std::string_view name : names) {
        const bool known = std::any_of(Registry().begin(), Registry().end(),
                                       [&](const auto& figure) { return figure.name.starts_with(name); });
        if (!known) {
            fmt::print(stderr, "vela_bench: no figure is named \"{}\"\n", name);
            PrintKnown(stderr);
            return 2;
        }
    }

    std::vector<FigureRow> rows;
    std::vector<std::string> failed;
    for (const RegisteredFigure* figure : selected) {
        fmt::print(stderr, "running {} ...\n", figure->name);
        std::fflush(stderr);
        // A figure that throws gets no row, but the ones after it still run.
        try {
            rows.push_back(MakeRow(figure->name, figure->run()));
        } catch (const std::exception& e) {
            fmt::print(stderr, "vela_bench: {} failed: {}\n", figure->name, e.what());
            failed.push_back(figure->name);
        }
    }

    PrintTable(rows);
    // Written even when some figures failed, with the rows of those that finished.
    const std::filesystem::path path = out ? *out : DefaultResultsPath(argc > 0 ? argv[0] : "vela_bench");
    const bool written = WriteResults(path, rows);
    if (written)
        fmt::print("results: {}\n", path.string());
    else
        fmt::print(stderr, "vela_bench: cannot write {}\n", path.string());

    size_t missed = 0;
    std::string missedNames;
    for (const auto& row : rows) {
        // Rows without a valid ratio count as missed too, since MakeRow leaves their flag false.
        if (row.holds) continue;
        ++missed;
        missedNames += (missedNames.empty() ? "" : ", ") + row.name;
    }
    if (missed == 0)
        fmt::print("all {} figures hold their target\n", rows.size());
    else
        fmt::print("{} of {} figures do NOT hold their target: {}\n", missed, rows.size(), missedNames);
    // Failed figures have no row and so are missing from the counts above; they are reported
    // separately and decide the exit status.
    if (!failed.empty()) {
        fmt::print(stderr, "vela_bench: {} figures failed to run\n", failed.size());
        return 1;
    }
    return written ? 0 : 1;
}

}  // namespace Vela::Bench
