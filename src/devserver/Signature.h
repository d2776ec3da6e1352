#pragma once
// The md5 signatures of the game-service requests. The client appends md5(text) to a URL that
// ends in "sign=", where text is the request's other parameters sorted by name, each as
// name=value (the value as it was before URL-encoding), joined by "&", followed by "&key=" and
// the sign key:
//
//   /login?account=alice&time=1767000000&sign=md5("account=alice&time=1767000000&key=KEY")

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Vela::DevServer {

using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// 32 lower-case hex digits.
std::string Md5Hex(std::string_view text);

// The text that is signed: every parameter but "sign", sorted by name, then the key.
std::string SignedText(const QueryParameters& parameters, std::string_view key);

// Whether `sign` is the signature of the parameters under `key` (compared in constant time;
// upper-case hex digits are taken too).
bool SignatureMatches(const QueryParameters& parameters, std::string_view key, std::string_view sign);

}  // namespace Vela::DevServer
