#include "engine/core/JsonError.h"

#include <nlohmann/json.hpp>

#include "engine/core/LogText.h"

namespace Vela::Engine {
namespace {

using Json = nlohmann::json;

// Takes every event and keeps only the first error: the document itself is not wanted.
struct ErrorOnly : nlohmann::json_sax<Json> {
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& error) override {
        failed = true;
        at = position;
        lastToken = token;
        id = error.id;
        what = error.what();
        return false;
    }

    bool failed = false;
    std::size_t at = 0;
    std::string lastToken;
    int id = 0;
    std::string what;
};

// The reader's own text without its "[json.exception.parse_error.101] parse error at line 1,
// column 2: " head, which says what the caller says better.
std::string Reason(const std::string& what) {
    std::string_view reason = what;
    if (const std::size_t colon = reason.find(": "); reason.starts_with("[json.exception.") && colon != reason.npos)
        reason.remove_prefix(colon + 2);
    return EscapeForLog(reason, 300);
}

}  // namespace

std::string DescribeJsonError(std::string_view text) {
    ErrorOnly errors;
    Json::sax_parse(text, &errors);
    if (!errors.failed) return {};
    // The reader's position counts the bytes it has consumed: the error lies at the last of them;
    // a number too large is named where it starts.
    std::size_t at = std::min(errors.at == 0 ? 0 : errors.at - 1, text.size());
    if (errors.id == 406 && !errors.lastToken.empty() && at + 1 >= errors.lastToken.size())
        at -= errors.lastToken.size() - 1;
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < at; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    const std::string place = "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
    // 406: a number the reader cannot hold as a double.
    if (errors.id == 406)
        return place + ": the number " + QuotedForLog(errors.lastToken, 80) + " is too large to hold";
    return "not valid JSON: " + place + ": " + Reason(errors.what);
}

}  // namespace Vela::Engine
