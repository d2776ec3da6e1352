#pragma once
// UTF-8 decoding for text layout: every byte sequence that is not well-formed UTF-8 (a stray
// continuation byte, a truncated sequence, an overlong form, a surrogate, a value above U+10FFFF)
// becomes U+FFFD, one per bad byte, so nothing of the input is silently dropped.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Vela::Engine {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// At most `maxCharacters` code points are decoded; `cut` (when given) says whether input was left.
std::vector<char32_t> DecodeUtf8(std::string_view text, std::size_t maxCharacters, bool* cut = nullptr);
// Code points as UTF-8; a surrogate or a value above U+10FFFF is written as U+FFFD.
std::string EncodeUtf8(std::u32string_view text);
// The same into `out`, replacing what it held (its memory is reused).
void DecodeUtf8(std::string_view text, std::size_t maxCharacters, std::vector<char32_t>& out, bool* cut = nullptr);

}  // namespace Vela::Engine
