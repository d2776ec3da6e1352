/*
 * Turns text with color, size, b, i and quad tags into a flat list of styled characters, each with
 * its position in the source text. ApplyMarkup works in two passes: the first reads tags with
 * ReadTag and pairs openings with closings, the second walks the text and applies the tags that
 * survived. A tag that is malformed, unknown or unpaired stays in the output as ordinary
 * characters. A quad needs no partner and becomes a single box character.
 */
#include "engine/ui/text/RichText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace Vela::Engine {

namespace {

// The first four values index the stacks of open tags in ApplyMarkup, so Quad, which has no stack,
// must stay last.
enum class TagKind { Color, Size, Bold, Italic, Quad };

struct Tag {
    std::size_t begin = 0, end = 0;  // [begin, end) in the text, brackets included
    TagKind kind = TagKind::Bold;
    bool closing = false;
    std::uint32_t rgba = 0;
    std::uint16_t size = 0;
    // Width and height are in 1/256 of the size, so 256 is one whole size; boxSize stays 0 when
    // the quad names none.
    std::uint16_t boxSize = 0, boxWidth = 256, boxHeight = 256;
    bool markup = false;  // paired with its other end (a quad is complete by itself)
};

// Tags are short (a quad's attributes the longest); anything longer is text.
constexpr std::size_t kMaxTagLength = 128;
// Box sides, in shares of the size: at most this many times it.
constexpr float kMaxBoxShare = 64;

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
    // Either # with six digits or # with eight, the last two being alpha.
    if (value.size() != 7 && value.size() != 9) return std::nullopt;
    if (value[0] != '#') return std::nullopt;
    std::uint32_t rgba = 0;
    for (std::size_t i = 1; i < value.size(); ++i) {
        const int digit = HexDigit(value[i]);
        if (digit < 0) return std::nullopt;
        rgba = (rgba << 4) | static_cast<std::uint32_t>(digit);
    }
    // Six digits get full alpha: #FF8000 is read as 0xFF8000 and becomes 0xFF8000FF.
    return value.size() == 7 ? (rgba << 8) | 0xFF : rgba;
}

std::optional<std::uint16_t> ParseSize(std::string_view value) {
    // Four digits at most, so the largest value, 9999, fits the 16-bit result and the sum cannot
    // overflow.
    if (value.empty() || value.size() > 4) return std::nullopt;
    int size = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        size = size * 10 + (c - '0');
    }
    if (size == 0) return std::nullopt;
    return static_cast<std::uint16_t>(size);
}

// A share in 1/256 of a box's size: a finite decimal number in [0, kMaxBoxShare].
std::optional<std::uint16_t> ParseShare(std::string_view value) {
    float share = 0;
    // The number has to use up the whole value, so 1.5x is refused even though 1.5 parses.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), share);
    if (error != std::errc{} || end != value.data() + value.size() || !std::isfinite(share) || share < 0 ||
        share > kMaxBoxShare)
        return std::nullopt;
    // 1.5 becomes 384, and the largest share, 64, becomes 16384, well within 16 bits.
    return static_cast<std::uint16_t>(std::lround(share * 256));
}

// "quad a=1 b=2 /": the box's size, width and height; nothing when the body is not a quad.
bool ReadQuad(std::string_view body, Tag& tag) {
    if (!body.starts_with("quad") || !body.ends_with('/')) return false;
    body.remove_prefix(4);
    body.remove_suffix(1);
    // Keeps a longer word such as quads/ from passing as a quad.
    if (!body.empty() && body.front() != ' ') return false;
    while (!body.empty()) {
        const std::size_t start = body.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        body.remove_prefix(start);
        // The last attribute has no space after it, so npos is cut down to the remaining length.
        const std::size_t stop = std::min(body.find(' '), body.size());
        const std::string_view attribute = body.substr(0, stop);
        body.remove_prefix(stop);
        const std::size_t equals = attribute.find('=');
        if (equals == std::string_view::npos || equals == 0) return false;
        const std::string_view name = attribute.substr(0, equals), value = attribute.substr(equals + 1);
        // Other names are accepted and ignored: "quad name=x size=24 width=1.5 /" gives size 24,
        // width 384 and height 256. A bad value for a known name rejects the whole tag.
        if (name == "size") {
            std::optional<std::uint16_t> size = ParseSize(value);
            if (!size) return false;
            tag.boxSize = *size;
        } else if (name == "width" || name == "height") {
            std::optional<std::uint16_t> share = ParseShare(value);
            if (!share) return false;
            (name == "width" ? tag.boxWidth : tag.boxHeight) = *share;
        }
    }
    tag.kind = TagKind::Quad;
    tag.markup = true;
    return true;
}

// The tag starting at `begin` ('<'), if it is one this markup knows.
std::optional<Tag> ReadTag(std::span<const char32_t> text, std::size_t begin) {
    std::array<char, kMaxTagLength> body;
    std::size_t length = 0;
    std::size_t i = begin + 1;
    for (; i < text.size() && text[i] != U'>'; ++i) {
        // The length test keeps writes inside body and bounds the scan from each bracket. A second
        // < gives up on this one, so in "1 < <b>" the later bracket can still start a tag.
        if (text[i] >= 0x80 || text[i] == U'<' || length >= kMaxTagLength) return std::nullopt;
        body[length++] = static_cast<char>(text[i]);
    }
    if (i >= text.size()) return std::nullopt;
    Tag tag;
    tag.begin = begin;
    tag.end = i + 1;
    std::string_view name(body.data(), length);
    // A failed quad may leave tag partly filled, which does no harm: its body begins with quad, so
    // none of the forms below match it.
    if (ReadQuad(name, tag)) return tag;
    if (name.starts_with('/')) tag.closing = true, name.remove_prefix(1);
    if (name == "b" || name == "i") {
        tag.kind = name == "b" ? TagKind::Bold : TagKind::Italic;
        return tag;
    }
    // A closing tag carries no value, so it has to be the bare name.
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

// Whether text[a, a + length) and text[b, b + length) hold the same characters.
bool SameCharacters(std::span<const char32_t> text, std::size_t a, std::size_t b, std::size_t length) {
    return b + length <= text.size() && std::equal(text.begin() + std::ptrdiff_t(a),
                                                   text.begin() + std::ptrdiff_t(a + length),
                                                   text.begin() + std::ptrdiff_t(b));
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
        // The last tag read: emoji texts repeat one quad tag, which reads the same each time.
        std::optional<Tag> last;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != U'<') continue;
            std::optional<Tag> tag;
            // The comparison covers both brackets, so a match is a complete tag and only its
            // position changes.
            if (last && SameCharacters(text, last->begin, i, last->end - last->begin)) {
                tag = last;
                tag->begin = i;
                tag->end = i + (last->end - last->begin);
            } else {
                tag = ReadTag(text, i);
            }
            if (!tag) continue;
            // Copied before any pairing, so the markup flag set below on an entry of tags does not
            // leak into later repeats.
            last = tag;
            tags.push_back(*tag);
            // The loop's own increment then lands on the first character after the tag.
            i = tag->end - 1;
            if (tag->kind == TagKind::Quad) continue;
            std::vector<std::size_t>& openOfKind = open[static_cast<std::size_t>(tag->kind)];
            if (!tag->closing) {
                // Kept as an index, because tags may reallocate as it grows.
                openOfKind.push_back(tags.size() - 1);
            } else if (!openOfKind.empty()) {
                // Kinds pair independently, so "<b><i>x</b></i>" pairs all four tags. In
                // "<size=10>a<size=20>b</size>" the closing tag takes the 20, and the size=10 tag
                // stays as text.
                tags[openOfKind.back()].markup = tags.back().markup = true;
                openOfKind.pop_back();
            }
        }
        // The order is kept, so the second pass needs just one cursor, next, moving through tags
        // by rising begin.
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
            i = tag.end - 1;
            if (tag.kind == TagKind::Quad) {
                // The box stands at the position of its opening bracket and takes the current
                // color and size, but not bold or italic.
                StyledCharacter box{kBoxCharacter, static_cast<std::uint32_t>(tag.begin), {}};
                if (!colors.empty()) box.style.rgba = colors.back(), box.style.hasColor = true;
                if (!sizes.empty()) box.style.size = sizes.back();
                box.style.box = true;
                box.style.boxSize = tag.boxSize;
                box.style.boxWidth = tag.boxWidth;
                box.style.boxHeight = tag.boxHeight;
                out.push_back(box);
                continue;
            }
            const int step = tag.closing ? -1 : 1;
            switch (tag.kind) {
                case TagKind::Color:
                    // The stack cannot be empty on a closing tag: only paired tags are left, and
                    // the partner came earlier in the text.
                    tag.closing ? colors.pop_back() : colors.push_back(tag.rgba);
                    break;
                case TagKind::Size:
                    tag.closing ? sizes.pop_back() : sizes.push_back(tag.size);
                    break;
                case TagKind::Bold: bold += step; break;
                // Counted rather than flagged, so closing an inner italic leaves the outer one in
                // force.
                case TagKind::Italic: italic += step; break;
                case TagKind::Quad: break;
            }
            continue;
        }
        // The source index lets callers map back past removed tags: "a<b>c</b>" gives a at 0 and a
        // bold c at 4.
        StyledCharacter styled{text[i], static_cast<std::uint32_t>(i), {}};
        if (!colors.empty()) styled.style.rgba = colors.back(), styled.style.hasColor = true;
        if (!sizes.empty()) styled.style.size = sizes.back();
        styled.style.bold = bold > 0;
        styled.style.italic = italic > 0;
        out.push_back(styled);
    }
}

}  // namespace Vela::Engine
