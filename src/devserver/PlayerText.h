#pragma once
// Texts that players send and the server passes on to others (names, chat, filtered words): they
// must be valid UTF-8 without control characters, so that no client's log or screen is driven by
// another player's bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace Vela::DevServer {

// Empty when `text` is fit to pass on; otherwise what is wrong with it ("is empty", "is not valid
// UTF-8", ...), for an error answer.
std::string CheckPlayerText(std::string_view text, std::size_t maxBytes, bool allowEmpty = false);

}  // namespace Vela::DevServer
