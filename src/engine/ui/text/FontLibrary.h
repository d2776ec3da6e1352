#pragma once
// The fonts text can be set in, by family name and style, and the fallback order for characters a
// family lacks.
//
// A family has up to four files (normal, bold, italic, bold italic). A style the family has no file
// for is made from the nearest one it has: bold by emboldening outlines, italic by slanting them
// (the choice says which, and the glyph cache draws it so).
//
// The defaults (AddDefaults) are the system's DejaVu Sans (Latin, with its bold and oblique files)
// and WenQuanYi Micro Hei (Chinese), tried in that order for every character. Files can also be
// added from bytes (fonts inside bundles). Adding reads and checks the file at once, so a missing or
// broken file is a failure there and not later during layout.
//
// A font is made once per file and pixel size asked for and kept with the library (sizes are whole
// pixels up to kMaxFontPixelSize, so a file has at most that many).
//
// Threads: see Font.h; a library and its fonts are used on the thread that made it.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Result.h"
#include "engine/ui/text/Font.h"

namespace Vela::Engine {

inline constexpr std::string_view kLatinFontFamily = "DejaVu Sans";
inline constexpr std::string_view kChineseFontFamily = "WenQuanYi Micro Hei";

// A font to set a character in, and what it has to fake of the asked style.
struct FontChoice {
    const Font* font = nullptr;
    bool syntheticBold = false;
    bool syntheticItalic = false;
    friend bool operator==(const FontChoice&, const FontChoice&) = default;
};

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Adds DejaVu Sans and WenQuanYi Micro Hei from the system's font folder and makes them the
    // fallback order. Fails naming the file that is missing or unreadable.
    Status AddDefaults();

    // Adds a font file as `family` in `style` (replacing one added before). `faceIndex` picks the
    // face of a collection. A family added for the first time joins the end of the fallback order.
    Status AddFile(const std::string& family, FontStyle style, const std::filesystem::path& path, int faceIndex = 0);
    Status AddBytes(const std::string& family, FontStyle style, std::string bytes, int faceIndex = 0);

    bool HasFamily(std::string_view family) const;
    // Families tried, in order, for a character the asked family lacks.
    const std::vector<std::string>& Fallbacks() const { return m_fallbacks; }
    void SetFallbacks(std::vector<std::string> families) { m_fallbacks = std::move(families); }

    // The asked family first, then the fallbacks (each once), at `pixelSize` (clamped to
    // 1..kMaxFontPixelSize). Fails when the family is not known.
    Result<std::vector<FontChoice>> Chain(std::string_view family, FontStyle style, int pixelSize);

private:
    struct FontFile {
        std::shared_ptr<const std::string> bytes;
        int faceIndex = 0;
    };
    using Family = std::array<int, 4>;  // index into m_files per FontStyle, -1 when absent

    Result<FontChoice> Choose(const Family& family, FontStyle style, int pixelSize);
    Result<const Font*> Sized(int file, int pixelSize);

    FT_LibraryRec_* m_library = nullptr;
    std::vector<FontFile> m_files;
    std::unordered_map<std::string, Family> m_families;
    std::vector<std::string> m_fallbacks;
    std::unordered_map<std::uint64_t, std::unique_ptr<Font>> m_sized;  // (file << 32 | size)
};

}  // namespace Vela::Engine
