#include "util/NumberForms.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace Vela::Tool {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Splits off a leading sign; true when the number is negative.
bool TakeSign(std::string_view& text) {
    if (text.empty()) return false;
    if (text.front() == '+' || text.front() == '-') {
        const bool negative = text.front() == '-';
        text.remove_prefix(1);
        return negative;
    }
    return false;
}

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!IsDigit(c)) return false;
    return true;
}

// What the float syntax scan found: where the digits are and the power of ten of the leading digit
// (to tell an overflow from an underflow without parsing again).
struct FloatShape {
    bool valid = false;
    long long magnitude = 0;  // the decimal exponent of the first non-zero digit, roughly
    bool allZero = true;
};

FloatShape ScanFloat(std::string_view text) {
    FloatShape shape;
    size_t at = 0;
    long long integerDigits = 0, leadingFractionZeros = 0;
    bool seenNonZero = false, anyDigit = false;
    while (at < text.size() && IsDigit(text[at])) {
        if (text[at] != '0') seenNonZero = true;
        if (seenNonZero) ++integerDigits;
        anyDigit = true;
        ++at;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && IsDigit(text[at])) {
            if (text[at] != '0') seenNonZero = true;
            if (!seenNonZero) ++leadingFractionZeros;
            anyDigit = true;
            ++at;
        }
    }
    if (!anyDigit) return shape;
    long long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool negative = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
        if (at >= text.size()) return shape;
        while (at < text.size() && IsDigit(text[at])) {
            if (exponent < 1'000'000) exponent = exponent * 10 + (text[at] - '0');
            ++at;
        }
        if (negative) exponent = -exponent;
    }
    if (at != text.size()) return shape;
    shape.valid = true;
    shape.allZero = !seenNonZero;
    shape.magnitude = (integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1)) + exponent;
    return shape;
}

}  // namespace

std::optional<std::uint64_t> ParseUInt64(std::string_view text) {
    std::string_view digits = text;
    const bool negative = TakeSign(digits);
    if (!AllDigits(digits)) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (negative && value != 0) return std::nullopt;
    return value;
}

std::optional<float> ParseFloat(std::string_view text) {
    std::string_view body = text;
    const bool negative = TakeSign(body);
    // from_chars reads the same form, but also "inf", "nan" and a second sign: those are refused here.
    if (body.empty() || !(IsDigit(body.front()) || body.front() == '.')) return std::nullopt;
    float value = 0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too large for a float does not parse; too small is the zero it rounds to.
        const FloatShape shape = ScanFloat(body);
        if (!shape.valid) return std::nullopt;
        if (shape.allZero || shape.magnitude < 0) return negative ? -0.0f : 0.0f;
        return std::nullopt;
    }
    if (error != std::errc() || end != body.data() + body.size()) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace Vela::Tool
