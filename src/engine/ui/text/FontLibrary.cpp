/*
 * Keeps font files by family and style and turns a request for a family, style and size into a
 * list of fonts to try in order. Adding a file test-opens it, stores its bytes in m_files and
 * records the index in its family. Chain then asks Choose for the nearest file of each family, and
 * Choose asks Sized, which makes the font on first use and keeps it. The fonts handed out are
 * plain pointers owned by the library, so they must not outlive it.
 */
#include "engine/ui/text/FontLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <stdexcept>

#include "engine/core/LogText.h"
#include "engine/io/FileIO.h"

namespace Vela::Engine {

namespace {

// No font file comes near this; a larger one is not a font worth reading into memory.
constexpr std::size_t kMaxFontFileBytes = 64u << 20;
// The size a file is opened at when it is added, to check that it is a usable font.
constexpr int kCheckPixelSize = 16;

const std::filesystem::path kSystemFonts = "/usr/share/fonts/truetype";

}  // namespace

FontLibrary::FontLibrary() {
    if (FT_Init_FreeType(&m_library) != 0) throw std::runtime_error("FreeType cannot be initialised");
}

FontLibrary::~FontLibrary() {
    m_sized.clear();  // faces before the library that made them
    FT_Done_FreeType(m_library);
}

Status FontLibrary::AddDefaults() {
    const std::string latin(kLatinFontFamily), chinese(kChineseFontFamily);
    const struct {
        const std::string& family;
        FontStyle style;
        const char* file;
    } files[] = {
        {latin, FontStyle::Normal, "dejavu/DejaVuSans.ttf"},
        {latin, FontStyle::Bold, "dejavu/DejaVuSans-Bold.ttf"},
        {latin, FontStyle::Italic, "dejavu/DejaVuSans-Oblique.ttf"},
        {latin, FontStyle::BoldItalic, "dejavu/DejaVuSans-BoldOblique.ttf"},
        {chinese, FontStyle::Normal, "wqy/wqy-microhei.ttc"},
    };
    // Stops at the first failure; files added before it stay, and the fallback order below is then
    // not set.
    for (const auto& entry : files)
        if (Status added = AddFile(entry.family, entry.style, kSystemFonts / entry.file); !added) return added;
    // Replaces the order AddBytes has built up, so a family added earlier leaves the fallbacks but
    // can still be asked for by name.
    m_fallbacks = {latin, chinese};
    return {};
}

Status FontLibrary::AddFile(const std::string& family, FontStyle style, const std::filesystem::path& path,
                            int faceIndex) {
    Result<std::string> bytes = ReadFile(path, kMaxFontFileBytes);
    if (!bytes) return Failure{"font " + EscapeForLog(family) + ": " + bytes.Error()};
    Status added = AddBytes(family, style, std::move(*bytes), faceIndex);
    if (!added) return Failure{added.Error() + " (" + EscapeForLog(path.string()) + ")"};
    return {};
}

Status FontLibrary::AddBytes(const std::string& family, FontStyle style, std::string bytes, int faceIndex) {
    if (faceIndex < 0) return Failure{"font " + EscapeForLog(family) + ": negative face index"};
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    // The test font lives only for this check. Its id 0 cannot clash with a kept font, since Sized
    // numbers from 1.
    if (Result<std::unique_ptr<Font>> check = Font::Create(m_library, shared, faceIndex, kCheckPixelSize, 0); !check)
        return Failure{"font " + EscapeForLog(family) + ": " + check.Error()};
    // Files are only ever appended, even when a style is replaced, so the indices held by families
    // and by the keys of m_sized keep their meaning.
    m_files.push_back({std::move(shared), faceIndex});
    auto [entry, isNew] = m_families.try_emplace(family);
    if (isNew) {
        // A new array starts as zeros, and 0 is a real file index, so the styles must be marked
        // absent.
        entry->second.fill(-1);
        m_fallbacks.push_back(family);
    }
    entry->second[static_cast<int>(style)] = static_cast<int>(m_files.size()) - 1;
    return {};
}

bool FontLibrary::HasFamily(std::string_view family) const { return m_families.contains(std::string(family)); }

Result<std::vector<FontChoice>> FontLibrary::Chain(std::string_view family, FontStyle style, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxFontPixelSize);
    const auto asked = m_families.find(std::string(family));
    if (asked == m_families.end()) return Failure{"font " + EscapeForLog(family) + " is not known"};
    std::vector<FontChoice> chain;
    Result<FontChoice> first = Choose(asked->second, style, pixelSize);
    // The asked family has to yield a font; a fallback that is unknown or cannot be opened is
    // merely left out below.
    if (!first) return Failure{first.Error()};
    chain.push_back(*first);
    for (const std::string& name : m_fallbacks) {
        if (name == family) continue;
        const auto fallback = m_families.find(name);
        if (fallback == m_families.end()) continue;
        Result<FontChoice> choice = Choose(fallback->second, style, pixelSize);
        if (choice) chain.push_back(*choice);
    }
    return chain;
}

Result<FontChoice> FontLibrary::Choose(const Family& family, FontStyle style, int pixelSize) {
    const bool bold = IsBold(style), italic = IsItalic(style);
    // The nearest file: the exact style, then one that keeps the boldness, then any.
    const FontStyle order[][4] = {
        {FontStyle::Normal, FontStyle::Bold, FontStyle::Italic, FontStyle::BoldItalic},
        {FontStyle::Bold, FontStyle::Normal, FontStyle::BoldItalic, FontStyle::Italic},
        {FontStyle::Italic, FontStyle::Normal, FontStyle::BoldItalic, FontStyle::Bold},
        {FontStyle::BoldItalic, FontStyle::Bold, FontStyle::Italic, FontStyle::Normal},
    };
    // With only Normal and Bold files, BoldItalic takes Bold and fakes the italic. Going the other
    // way nothing is undone: a family with just a Bold file answers Normal with bold glyphs.
    for (FontStyle candidate : order[static_cast<int>(style)]) {
        const int file = family[static_cast<int>(candidate)];
        if (file < 0) continue;
        Result<const Font*> font = Sized(file, pixelSize);
        // A file that fails at this size ends the search; the remaining styles are not tried.
        if (!font) return Failure{font.Error()};
        return FontChoice{*font, bold && !IsBold(candidate), italic && !IsItalic(candidate)};
    }
    return Failure{"the font family has no file"};
}

Result<const Font*> FontLibrary::Sized(int file, int pixelSize) {
    // File 2 at 16 px gives 0x0000000200000010. The index is not negative here, as Choose skips
    // absent styles.
    const std::uint64_t key = (static_cast<std::uint64_t>(file) << 32) | static_cast<std::uint32_t>(pixelSize);
    if (auto found = m_sized.find(key); found != m_sized.end()) return found->second.get();
    const FontFile& source = m_files[static_cast<std::size_t>(file)];
    // Fonts leave m_sized only in the destructor, so its size plus one is a fresh id each time.
    Result<std::unique_ptr<Font>> font = Font::Create(m_library, source.bytes, source.faceIndex, pixelSize,
                                                      static_cast<std::uint32_t>(m_sized.size() + 1));
    if (!font) return Failure{font.Error()};
    // Moving the unique_ptr into the map leaves the Font at its address, so this pointer survives
    // later insertions and rehashing.
    const Font* made = font->get();
    m_sized.emplace(key, std::move(*font));
    return made;
}

}  // namespace Vela::Engine
