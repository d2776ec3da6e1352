#include "engine/ui/text/RichText.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Vela::Engine {

namespace {

enum class TagKind { Color, Size, Bold, Italic };

struct Tag {
    std::size_t begin = 0, end = 0;  // [begin, end) in the text, brackets included
    TagKind kind = TagKind::Bold;
    bool closing = false;
    std::uint32_t rgba = 0;
    std::uint16_t size = 0;
    bool markup = false;  // paired with its other end
};

// Tags are short; anything longer is text.
constexpr std::size_t kMaxTagLength = 32;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 0xRRGGBBAA.
std::optional<std::uint32_t> ParseColor(std::string_view value) {
    static constexpr struct {
        std::string_view name;
        std::uint32_t rgba;
    } kNames[] = {
        {"red", 0xFF0000FF},     {"green", 0x008000FF}, {"blue", 0x0000FFFF},    {"white", 0xFFFFFFFF},
        {"black", 0x000000FF},   {"yellow", 0xFFEB04FF}, {"cyan", 0x00FFFFFF},   {"magenta", 0xFF00FFFF},
        {"grey", 0x808080FF},    {"gray", 0x808080FF},  {"orange", 0xFFA500FF},
    };
    for (const auto& named : kNames)
        if (value == named.name) return named.rgba;
    if (value.size() != 7 && value.size() != 9) return std::nullopt;
    if (value[0] != '#') return std::nullopt;
    std::uint32_t rgba = 0;
    for (std::size_t i = 1; i < value.size(); ++i) {
        const int digit = HexDigit(value[i]);
        if (digit < 0) return std::nullopt;
        rgba = (rgba << 4) | static_cast<std::uint32_t>(digit);
    }
    return value.size() == 7 ? (rgba << 8) | 0xFF : rgba;
}

std::optional<std::uint16_t> ParseSize(std::string_view value) {
    if (value.empty() || value.size() > 4) return std::nullopt;
    int size = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        size = size * 10 + (c - '0');
    }
    if (size == 0) return std::nullopt;
    return static_cast<std::uint16_t>(size);
}

// The tag starting at `begin` ('<'), if it is one this markup knows.
std::optional<Tag> ReadTag(std::span<const char32_t> text, std::size_t begin) {
    std::string body;
    std::size_t i = begin + 1;
    for (; i < text.size() && text[i] != U'>'; ++i) {
        if (text[i] >= 0x80 || text[i] == U'<' || body.size() >= kMaxTagLength) return std::nullopt;
        body.push_back(static_cast<char>(text[i]));
    }
    if (i >= text.size()) return std::nullopt;
    Tag tag;
    tag.begin = begin;
    tag.end = i + 1;
    std::string_view name = body;
    if (name.starts_with('/')) tag.closing = true, name.remove_prefix(1);
    if (name == "b" || name == "i") {
        tag.kind = name == "b" ? TagKind::Bold : TagKind::Italic;
        return tag;
    }
    if (tag.closing) {
        if (name == "color") return tag.kind = TagKind::Color, tag;
        if (name == "size") return tag.kind = TagKind::Size, tag;
        return std::nullopt;
    }
    if (name.starts_with("color=")) {
        std::optional<std::uint32_t> color = ParseColor(name.substr(6));
        if (!color) return std::nullopt;
        tag.kind = TagKind::Color, tag.rgba = *color;
        return tag;
    }
    if (name.starts_with("size=")) {
        std::optional<std::uint16_t> size = ParseSize(name.substr(5));
        if (!size) return std::nullopt;
        tag.kind = TagKind::Size, tag.size = *size;
        return tag;
    }
    return std::nullopt;
}

}  // namespace

void ApplyMarkup(std::span<const char32_t> text, bool markup, std::vector<StyledCharacter>& out) {
    out.clear();
    out.reserve(text.size());
    std::vector<Tag> tags;
    if (markup && std::find(text.begin(), text.end(), U'<') != text.end()) {
        // Pair each closing tag with the innermost open tag of its kind: one stack per kind, so a
        // text of thousands of tags is paired in one pass.
        std::array<std::vector<std::size_t>, 4> open;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != U'<') continue;
            std::optional<Tag> tag = ReadTag(text, i);
            if (!tag) continue;
            tags.push_back(*tag);
            std::vector<std::size_t>& openOfKind = open[static_cast<std::size_t>(tag->kind)];
            if (!tag->closing) {
                openOfKind.push_back(tags.size() - 1);
            } else if (!openOfKind.empty()) {
                tags[openOfKind.back()].markup = tags.back().markup = true;
                openOfKind.pop_back();
            }
            i = tag->end - 1;
        }
        std::erase_if(tags, [](const Tag& tag) { return !tag.markup; });
    }

    // Open spans per kind, innermost last.
    std::vector<std::uint32_t> colors;
    std::vector<std::uint16_t> sizes;
    int bold = 0, italic = 0;
    std::size_t next = 0;
    if (tags.empty()) {
        for (std::size_t i = 0; i < text.size(); ++i) out.push_back({text[i], static_cast<std::uint32_t>(i), {}});
        return;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (next < tags.size() && tags[next].begin == i) {
            const Tag& tag = tags[next++];
            const int step = tag.closing ? -1 : 1;
            switch (tag.kind) {
                case TagKind::Color:
                    tag.closing ? colors.pop_back() : colors.push_back(tag.rgba);
                    break;
                case TagKind::Size:
                    tag.closing ? sizes.pop_back() : sizes.push_back(tag.size);
                    break;
                case TagKind::Bold: bold += step; break;
                case TagKind::Italic: italic += step; break;
            }
            i = tag.end - 1;
            continue;
        }
        StyledCharacter styled{text[i], static_cast<std::uint32_t>(i), {}};
        if (!colors.empty()) styled.style.rgba = colors.back(), styled.style.hasColor = true;
        if (!sizes.empty()) styled.style.size = sizes.back();
        styled.style.bold = bold > 0;
        styled.style.italic = italic > 0;
        out.push_back(styled);
    }
}

}  // namespace Vela::Engine
