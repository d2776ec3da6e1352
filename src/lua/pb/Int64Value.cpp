/*
 * Carries 64-bit integers to and from Lua, where numbers are handled as doubles. Values a double
 * holds exactly are pushed as numbers and larger ones as decimal strings; reading accepts both
 * forms, so a pushed value can be read back unchanged. Readers return false with an error text,
 * and the output value is meaningful only when they return true.
 */
#include "Int64Value.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <type_traits>

#include <lua.hpp>

#include "ValueText.h"

namespace Vela::LuaPb {
namespace {

// Beyond 2^53 doubles skip integers: 9007199254740993 would become 9007199254740992.
constexpr std::int64_t kExactDoubleLimit = std::int64_t{1} << 53;

template <class Integer>
void PushDecimal(lua_State* L, Integer value) {
    // The longest texts, the signed minimum and the unsigned maximum, take 20 characters. No
    // terminator is written, as the length is passed along.
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    lua_pushlstring(L, text, static_cast<size_t>(result.ptr - text));
}

// The integer a Lua number or decimal string at `index` holds, as Integer, or an error text.
template <class Integer>
bool ToInteger(lua_State* L, int index, Integer& value, std::string& error) {
    // The exact type is tested because lua_tonumber would also convert a numeric string, rounding
    // large values through a double.
    const int type = lua_type(L, index);
    if (type == LUA_TNUMBER) {
        const double number = lua_tonumber(L, index);
        // Accepts -3.0 but refuses 2.5, NaN and the infinities.
        if (!std::isfinite(number) || number != std::floor(number)) {
            error = NumberText(number) + " is not an integer";
            return false;
        }
        // The bounds are powers of two, exact as doubles; the conversion below is defined only inside.
        constexpr double lower = std::is_signed_v<Integer> ? -9223372036854775808.0 : 0.0;
        constexpr double upper = std::is_signed_v<Integer> ? 9223372036854775808.0 : 18446744073709551616.0;
        // The upper bound is exclusive: the largest signed value, 2^63 - 1, has no double of its
        // own and would round up to 2^63, which does not fit.
        if (number < lower || number >= upper) {
            error = NumberText(number) + " is out of range";
            return false;
        }
        value = static_cast<Integer>(number);
        return true;
    }
    if (type == LUA_TSTRING) {
        size_t size = 0;
        const char* text = lua_tolstring(L, index, &size);
        const auto result = std::from_chars(text, text + size, value);
        // Parsing an unsigned type stops at a minus sign without reading anything, so "-5" is
        // caught here and reported as out of range, not as malformed.
        if (result.ec == std::errc::result_out_of_range ||
            (std::is_unsigned_v<Integer> && size > 1 && text[0] == '-' && result.ptr == text)) {
            error = Quoted({text, size}) + " is out of range";
            return false;
        }
        // The whole string must be consumed: "12a" parses as 12 but stops at the letter, and an
        // empty string yields no digits at all.
        if (result.ec != std::errc() || result.ptr != text + size) {
            error = Quoted({text, size}) + " is not an integer";
            return false;
        }
        return true;
    }
    error = std::string("expected an integer, got ") + lua_typename(L, type);
    return false;
}

}  // namespace

void PushInt64(lua_State* L, std::int64_t value) {
    if (value >= -kExactDoubleLimit && value <= kExactDoubleLimit)
        lua_pushnumber(L, static_cast<lua_Number>(value));
    else
        PushDecimal(L, value);
}

void PushUInt64(lua_State* L, std::uint64_t value) {
    if (value <= static_cast<std::uint64_t>(kExactDoubleLimit))
        lua_pushnumber(L, static_cast<lua_Number>(value));
    else
        PushDecimal(L, value);
}

bool ToInt64(lua_State* L, int index, std::int64_t minimum, std::int64_t maximum, std::int64_t& value,
             std::string& error) {
    if (!ToInteger(L, index, value, error)) return false;
    // Narrows the full 64-bit result to the caller's inclusive limits; with a maximum of 100, 100
    // passes and 101 fails.
    if (value < minimum || value > maximum) {
        error = std::to_string(value) + " is out of range";
        return false;
    }
    return true;
}

bool ToUInt64(lua_State* L, int index, std::uint64_t maximum, std::uint64_t& value, std::string& error) {
    if (!ToInteger(L, index, value, error)) return false;
    if (value > maximum) {
        error = std::to_string(value) + " is out of range";
        return false;
    }
    return true;
}

}  // namespace Vela::LuaPb
