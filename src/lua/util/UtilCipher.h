#pragma once
// Hashing and the short-text cipher of the scripts' `Util`, on OpenSSL: MD5 as 32 lower-case hex
// digits, and DES in CBC mode with PKCS#7 padding whose key and IV are both the 8 ASCII bytes of
// the key text, carried as upper-case hex (two digits per byte). DES lives in OpenSSL 3's legacy
// provider, which is loaded once, on first use, next to the default one.

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace Qorvn::UtilCipher {

std::string Md5Hex(std::string_view bytes);
// Reads the file in large blocks; the failure says why (missing, a folder, unreadable).
Vela::Engine::Result<std::string> Md5FileHex(const std::filesystem::path& file);

// Failures: a key that is not 8 ASCII characters; for decryption also text of odd length or with a
// character that is not a hex digit, and ciphertext whose padding does not check out.
Vela::Engine::Result<std::string> DesEncryptHex(std::string_view plain, std::string_view key);
Vela::Engine::Result<std::string> DesDecryptHex(std::string_view hex, std::string_view key);

}  // namespace Qorvn::UtilCipher
