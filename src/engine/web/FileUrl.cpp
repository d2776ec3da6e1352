/*
 * Percent-encodes a path byte by byte and puts the file scheme in front of it, leaving "/" as the
 * separator.
 */
#include "engine/web/FileUrl.h"

namespace Vela::Engine {

std::string UrlEncodedPath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    // Unsigned, so a byte above 0x7F gives a table index from 0 to 15: 0xE4 becomes "%E4".
    for (const unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

std::string FileUrl(std::string_view absolutePath) {
    return "file://" + UrlEncodedPath(absolutePath);
}

}  // namespace Vela::Engine
