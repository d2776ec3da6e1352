#include "engine/core/LogText.h"

namespace Vela::Engine {
namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr std::string_view kCutMarker = "…";

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at the start of `text` (1 to 4), or 0 when the first
// byte does not start one: overlong forms, surrogates and code points above U+10FFFF are not.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!IsContinuation(byte(i))) return 0;
    return length;
}

void AppendHexByte(std::string& out, std::string_view prefix, unsigned char c) {
    out += prefix;
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

// The escaped form of the character at the start of `text`, and how many input bytes it took.
std::size_t EscapeOne(std::string_view text, std::string& piece) {
    piece.clear();
    const unsigned char c = static_cast<unsigned char>(text[0]);
    const std::size_t length = Utf8SequenceLength(text);
    if (length == 0) {
        AppendHexByte(piece, "\\x", c);
        return 1;
    }
    if (length == 1) {
        switch (c) {
            case '\n':
                piece = "\\n";
                break;
            case '\r':
                piece = "\\r";
                break;
            case '\t':
                piece = "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F)
                    AppendHexByte(piece, "\\x", c);
                else
                    piece = static_cast<char>(c);
        }
        return 1;
    }
    // U+0080..U+009F are encoded as C2 80..C2 9F.
    if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[1]) <= 0x9F) {
        AppendHexByte(piece, "\\u00", static_cast<unsigned char>(text[1]));
        return 2;
    }
    piece = text.substr(0, length);
    return length;
}

}  // namespace

std::string EscapeForLog(std::string_view text, std::size_t maxBytes) {
    std::string out;
    out.reserve(text.size() < maxBytes ? text.size() : maxBytes);
    std::string piece;
    while (!text.empty()) {
        const std::size_t used = EscapeOne(text, piece);
        if (out.size() + piece.size() > maxBytes) {
            out += kCutMarker;
            return out;
        }
        out += piece;
        text.remove_prefix(used);
    }
    return out;
}

std::string QuotedForLog(std::string_view text, std::size_t maxBytes) {
    return "\"" + EscapeForLog(text, maxBytes) + "\"";
}

std::string PathForLog(const std::filesystem::path& path) {
    return EscapeForLog(path.native(), 400);
}

}  // namespace Vela::Engine
