// What scripts hand the utility surface as text: hex ciphertext for `Util.Decrypt`, numbers in text
// form for `Util.Int`/`Long`/`Float`, labels for the number counter. Whatever the bytes, the calls
// end, and what they accept holds what they promise.

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lua/util/UtilCipher.h"
#include "lua/util/UtilNumbers.h"
#include "util/UnicodeText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Qorvn;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view key = "k3y_8chr";

    // A text that decrypts encrypts back to the same ciphertext (hex compared without case).
    if (auto plain = UtilCipher::DesDecryptHex(text, key)) {
        auto again = UtilCipher::DesEncryptHex(*plain, key);
        if (!again || again->size() != text.size()) __builtin_trap();
        for (size_t i = 0; i < text.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(text[i])) != (*again)[i]) __builtin_trap();
    }

    const Vela::Engine::FieldValue value{std::string(text)};
    if (auto number = UtilNumbers::ToInteger(value, INT32_MIN, INT32_MAX))
        if (*number < INT32_MIN || *number > INT32_MAX) __builtin_trap();
    if (auto number = UtilNumbers::ToFloat(value))
        if (!std::isfinite(*number)) __builtin_trap();

    // Stripping never adds bytes.
    if (Vela::Tool::RemoveNumberWords(text).size() > text.size()) __builtin_trap();
    return 0;
}
