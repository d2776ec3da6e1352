// The font cache draws the listed characters into the UI's glyph cache before any text needs them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempFolder.h"
#include "engine/EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/TextService.h"
#include "engine/ui/UiSystem.h"
#include "util/DynamicFontCache.h"

namespace Vela::Tool {
namespace {

using Engine::LogCapture;
using Engine::Ref;
namespace fs = std::filesystem;

// Points the sandbox at a temporary folder, where each test writes its own character list, and
// captures the log from the start.
class UtilFontCache : public Engine::Testing::EngineTest {
protected:
    UtilFontCache() { Engine::Application::SetSandboxPath(temp.Path()); }

    void WriteList(std::string_view characters) {
        const fs::path file = temp.Path() / "config" / "config" / "fontCache.txt";
        fs::create_directories(file.parent_path());
        // Binary mode keeps line ends and invalid bytes as given. The stream is a temporary, so
        // the file is closed by the end of the statement and complete before the cache reads it.
        std::ofstream(file, std::ios::binary) << characters;
    }
    // Whether the glyph of `character` at `size` in the family (or its fallback) is drawn already.
    bool Cached(std::string_view family, char32_t character, int size) {
        Engine::TextService& text = engine->Ui().Text();
        auto chain = text.Fonts()->Chain(family, Engine::FontStyle::Normal, size);
        // The first font in the chain that has the character decides; fonts after it are not
        // tried, even if its glyph is not drawn yet. A glyph index of 0 counts as not having it.
        for (const Engine::FontChoice& choice : *chain)
            if (std::uint32_t glyph = choice.font->GlyphFor(character))
                return text.Glyphs().Find(Engine::GlyphKey{choice.font->Id(), glyph, false, false}) !=
                       nullptr;
        return false;
    }
    Ref<DynamicFontCache> MakeCache(std::string font) {
        Ref<DynamicFontCache> cache =
            Engine::SceneObject::Create("FontCache")->AddComponent<DynamicFontCache>();
        cache->BaseFont = std::move(font);
        return cache;
    }

    Testing::TempFolder temp;
    LogCapture log;
};

TEST_F(UtilFontCache, DrawsTheListedCharactersInTheBaseFont) {
    WriteList("你好AB\r\n战斗");
    Ref<DynamicFontCache> cache = MakeCache(std::string(Engine::kLatinFontFamily));
    EXPECT_EQ(DynamicFontCache::Instance, cache);
    // Checked before the call, so the glyphs found afterwards must come from CacheFont.
    for (char32_t c : {U'你', U'A', U'斗'}) EXPECT_FALSE(Cached(Engine::kLatinFontFamily, c, 22));

    cache->CacheFont(22);
    for (char32_t c : {U'你', U'好', U'A', U'B', U'战', U'斗'})
        EXPECT_TRUE(Cached(Engine::kLatinFontFamily, c, 22)) << static_cast<int>(c);
    EXPECT_FALSE(Cached(Engine::kLatinFontFamily, U'A', 23)) << "only the size asked for";
    EXPECT_FALSE(Cached(Engine::kLatinFontFamily, U'C', 22));
    // The line break inside the list is passed over without a message.
    EXPECT_TRUE(log.Messages().empty());

    // Drawing the same list again draws nothing new.
    const auto drawn = engine->Ui().Text().Glyphs().Rasterisations();
    cache->CacheFont(22);
    EXPECT_EQ(engine->Ui().Text().Glyphs().Rasterisations(), drawn);
}

// An empty base font and an empty list are both quiet and draw nothing, whereas a list file that
// does not exist is an error.
TEST_F(UtilFontCache, DoesNothingWithoutAListOrABaseFont) {
    Ref<DynamicFontCache> cache = MakeCache("");
    WriteList("A");
    cache->CacheFont(20);
    EXPECT_EQ(engine->Ui().Text().Glyphs().Count(), 0u);

    cache->BaseFont = std::string(Engine::kLatinFontFamily);
    WriteList("");
    cache->CacheFont(20);
    EXPECT_EQ(engine->Ui().Text().Glyphs().Count(), 0u);
    EXPECT_TRUE(log.Messages().empty());

    fs::remove(temp.Path() / "config" / "config" / "fontCache.txt");
    cache->CacheFont(20);
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error).size(), 1u) << "the missing list is reported";
}

// An unknown family costs one error, and sizes of zero or below one warning each; up to then
// nothing may be drawn. The list also holds a byte that is not valid UTF-8 and a control
// character, neither of which may keep A from being drawn.
TEST_F(UtilFontCache, BadRequestsAreReported) {
    WriteList("A\xff\x01");
    Ref<DynamicFontCache> cache = MakeCache("No Such Family");
    cache->CacheFont(20);
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error).size(), 1u);
    cache->BaseFont = std::string(Engine::kLatinFontFamily);
    cache->CacheFont(0);
    cache->CacheFont(-3);
    EXPECT_EQ(log.Messages(Engine::LogLevel::Warning).size(), 2u);
    EXPECT_EQ(engine->Ui().Text().Glyphs().Count(), 0u);
    cache->CacheFont(100000);  // clamped to the largest size fonts are made at
    EXPECT_TRUE(Cached(Engine::kLatinFontFamily, U'A', Engine::kMaxFontPixelSize));
}

// Goes through the registry by name for the type, its field and its method, so a renamed or
// dropped registration fails here even if the class itself still works.
TEST_F(UtilFontCache, TemplatesAndScriptsReachItThroughTheRegistry) {
    const Engine::TypeInfo* type = Engine::TypeRegistry::Instance().Find("DynamicFontCache");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->Creatable());
    ASSERT_NE(type->FindField("BaseFont"), nullptr);
    const Engine::CallableInfo* cacheFont = type->FindCallable("CacheFont");
    ASSERT_NE(cacheFont, nullptr);

    WriteList("Z");
    // Starts without a base font, with which CacheFont would draw nothing, so the glyph found at
    // the end shows that the field was really set.
    Ref<DynamicFontCache> cache = MakeCache("");
    ASSERT_TRUE(
        type->FindField("BaseFont")->set(*cache, Engine::FieldValue(std::string(Engine::kLatinFontFamily))));
    // The call takes its arguments as a span that does not own them, so this value has to live
    // until the call returns.
    const Engine::FieldValue size(18);
    ASSERT_TRUE(cacheFont->Call(cache.Get(), std::span<const Engine::FieldValue>(&size, 1)));
    EXPECT_TRUE(Cached(Engine::kLatinFontFamily, U'Z', 18));
}

}  // namespace
}  // namespace Vela::Tool
