#pragma once
// Why a JSON text does not parse, said so that its author can find the place: "line 3, column 14:
// ...". A number beyond what a double holds ("1e400") is named as too large rather than as a
// syntax error, since the text is well-formed and only the value cannot be kept.

#include <string>
#include <string_view>

namespace Vela::Engine {

// Empty when `text` is valid JSON; otherwise "not valid JSON: line 3, column 14: <reason>", or
// "line 2, column 20: the number \"1e400\" is too large to hold". Lines and columns count from 1
// (columns in bytes) and name the byte where the reader stopped (where a number too large starts);
// quoted parts are escaped.
std::string DescribeJsonError(std::string_view text);

}  // namespace Vela::Engine
