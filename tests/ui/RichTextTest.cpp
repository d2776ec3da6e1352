// Emoji text, outlined text, the typewriter and the self-aligning text.

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "TempFolder.h"
#include "WidgetFixture.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/render/PngCodec.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenRenderer.h"
#include "engine/ui/TextGenerator.h"
#include "engine/ui/TextService.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/text/FontTexture.h"
#include "ui/text/AutoAlignmentText.h"
#include "ui/text/EmojiIndex.h"
#include "ui/text/EmojiText.h"
#include "ui/text/OutlineText.h"
#include "ui/text/TypewriterEffect.h"
#include "ui/tessel/TesFlippable.h"

namespace Vela::Engine::Testing {
namespace {

// The tag that stands for one emoji at font size 24, the size Label sets. It is 52 characters
// long, and the vertex counts below build on that length.
const std::string kQuad24 = "<quad material=1 size=24 x=0 y=0 width=1 height=1 />";

class RichTextTest : public WidgetTest {
protected:
    // Both application paths lead into the temporary folder, so the table written here is the one
    // the labels read. It knows two codes: #001 with its cell at (0, 0.5) and #123 with its cell
    // at (0.5, 0.5), each half the atlas wide.
    RichTextTest() {
        Application::SetSandboxPath(folder.Path());
        Application::SetDataPath(folder.Path());
        WriteTable(
            "name\tcode\tframes\tx\ty\tsize\n"
            "smile\t#001\t1\t0\t0.5\t0.5\n"
            "cry\t#123\t1\t0.5\t0.5\t0.5\n");
    }
    // The index is shared by the whole process; without the reset a later test would still see
    // this table.
    ~RichTextTest() override { EmojiIndex::Reset(); }

    // The stream is a temporary, closed at the end of its statement, so the file is complete
    // before Reset drops the table read earlier. Binary mode keeps the line ends as given on each
    // platform.
    void WriteTable(const std::string& text) {
        std::filesystem::create_directories(folder.Path() / "config");
        std::ofstream(folder.Path() / "config" / "emoji.txt", std::ios::binary) << text;
        EmojiIndex::Reset();
    }
    template <class T>
    Ref<T> Label(const std::string& text, glm::vec2 at = {100, 300}, glm::vec2 size = {600, 60}) {
        Ref<T> label = PlaceRect(canvas, "Label", at, size)->AddComponent<T>();
        // Set before the text is converted, because the conversion writes the font size into its
        // tags.
        label->fontSize = 24;
        label->SetText(text);
        return label;
    }
    // The quad of character `i`: its four vertices.
    static std::span<const UiVertex> QuadOf(const VertexStream& mesh, std::size_t i) {
        return mesh.Vertices().subspan(i * 4, 4);
    }
    // Measures the top edge, from the upper left to the upper right vertex; 0 means that the
    // character draws nothing.
    static float Width(std::span<const UiVertex> quad) { return quad[1].position.x - quad[0].position.x; }

    Vela::Testing::TempFolder folder;
};

TEST(EmojiIndexTest, TheTableFileIsReadLineByLine) {
    const std::string header = "name\tcode\tframes\tx\ty\tsize\n";
    // The first line is skipped whatever it holds. Blank lines and lines with fewer than six
    // fields are passed over in silence, and a last line needs no line end. A number that cannot
    // be used stops the reading: #002 fails, #003 is not reached, #001 stays. A null `logged`
    // means that nothing may be logged.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> codes;
        const char* logged;
    } cases[] = {
        {"a line", header + "a\t#001\t1\t0.25\t0.5\t0.125\n", {"#001"}, nullptr},
        {"CR LF",
         header + "\r\na\t#001\t1\t0.25\t0.5\t0.125\r\n\r\nb\t#002\t1\t0\t0\t1\r\n",
         {"#001", "#002"},
         nullptr},
        {"no header skips the first line", "a\t#001\t1\t0.25\t0.5\t0.125\n", {}, nullptr},
        {"short lines", header + "a\t#001\t1\t0.25\t0.5\nb\t#002\t1\t0\t0\t1", {"#002"}, nullptr},
        {"a bad number ends it",
         header + "a\t#001\t1\t0\t0\t1\nb\t#002\t1\tx\t0\t1\nc\t#003\t1\t0\t0\t1\n",
         {"#001"},
         "is not a number"},
        {"not finite", header + "a\t#001\t1\t0\t0\t1\nb\t#002\t1\tnan\t0\t1\n", {"#001"}, "is not a number"},
        {"infinite", header + "b\t#002\t1\t0\tinf\t1\n", {}, "is not a number"},
        {"overflowing", header + "b\t#002\t1\t0\t0\t1e999\n", {}, "is not a number"},
        {"a trailing sign", header + "b\t#002\t1\t0\t0\t1-\n", {}, "is not a number"},
        {"a duplicate",
         header + "a\t#001\t1\t0\t0\t1\nb\t#001\t1\t0.5\t0.5\t1\n",
         {"#001"},
         "is given again"},
        {"empty", "", {}, nullptr},
        {"invalid UTF-8 and control characters",
         header + "a\t#\xff\x01\t1\t0\t0\t1\na\t#\xff\x01\t1\t0\t0\t1\n",
         {"#\xff\x01"},
         "is given again"},
    };
    for (const auto& c : cases) {
        // A capture for each case, so that a message from one cannot satisfy the next.
        Vela::Engine::LogCapture log;
        const EmojiIndex::Table table = EmojiIndex::Parse(c.text);
        std::vector<std::string> codes;
        for (const auto& [code, info] : table) codes.push_back(code);
        // Compared without regard to order, as the table promises none.
        EXPECT_THAT(codes, testing::UnorderedElementsAreArray(c.codes)) << c.name;
        if (c.logged) {
            EXPECT_THAT(log.Messages(), testing::Contains(testing::HasSubstr(c.logged))) << c.name;
            for (const std::string& m : log.Messages())
                EXPECT_EQ(m.find('\xff'), std::string::npos) << "echoed text is escaped: " << c.name;
        } else {
            EXPECT_TRUE(log.Messages().empty()) << c.name;
        }
    }
    // Cases are picked by position, 0 being "a line" and 9 "a duplicate"; a row put in above them
    // shifts these indices.
    const EmojiIndex::Table table = EmojiIndex::Parse(cases[0].text);
    EXPECT_FLOAT_EQ(table.at("#001").x, 0.25f);
    EXPECT_FLOAT_EQ(table.at("#001").y, 0.5f);
    EXPECT_FLOAT_EQ(table.at("#001").size, 0.125f);
    EXPECT_EQ(EmojiIndex::Parse(cases[9].text).at("#001").x, 0.0f) << "the first of a duplicate stays";
}

TEST_F(RichTextTest, KnownCodesBecomeQuadTags) {
    // "#1234" is read as #123 followed by a plain 4. In "##001#" the first # starts no known code
    // and stays, the second starts #001, and the last is left over. #999 has the right form but is
    // not in the table, so it stays as typed.
    const struct {
        std::string raw, converted;
    } cases[] = {
        {"ab#001cd", "ab" + kQuad24 + "cd"}, {"#1234", kQuad24 + "4"},        {"#12a", "#12a"},
        {"#999 stays", "#999 stays"},        {"##001#", "#" + kQuad24 + "#"}, {"", ""},
    };
    for (const auto& c : cases) {
        Ref<EmojiText> label = Label<EmojiText>(c.raw);
        EXPECT_EQ(label->emojitext(), c.converted) << c.raw;
        engine->DestroyImmediate(label->Owner());
    }
    Ref<EmojiText> plain = Label<EmojiText>("ab#001cd");
    plain->supportRichText = false;
    EXPECT_EQ(plain->emojitext(), "ab#001cd") << "rich text off: the raw text";
}

TEST_F(RichTextTest, TheConversionIsKeptUntilTheRawTextChanges) {
    Ref<EmojiText> label = Label<EmojiText>("ab#001cd");
    label->emojitext();
    label->emojitext();
    EXPECT_EQ(label->Conversions(), 1u);
    // The tag goes on saying size=24 although the font size is now 30. The new size enters it with
    // the next change of the raw text, which is also what raises the count to 2.
    label->fontSize = 30;
    EXPECT_EQ(label->emojitext(), "ab" + kQuad24 + "cd") << "a new font size alone keeps the conversion";
    label->SetText("#001");
    EXPECT_EQ(label->emojitext(), "<quad material=1 size=30 x=0 y=0 width=1 height=1 />");
    EXPECT_EQ(label->Conversions(), 2u);
    const std::uint64_t builds = label->MeshBuilds();
    label->Mesh();
    label->Mesh();
    EXPECT_EQ(label->MeshBuilds(), builds + 1) << "an unchanged text is not rebuilt";
    // Dirty vertices have the mesh built again, but text and settings are the same, so the
    // generator's finished layout serves a second time.
    const std::uint64_t layouts = label->CachedTextGenerator().Layouts();
    label->SetVerticesDirty();
    label->Mesh();
    EXPECT_EQ(label->MeshBuilds(), builds + 2);
    EXPECT_EQ(label->CachedTextGenerator().Layouts(), layouts) << "a rebuild keeps the layout";
}

// What a mesh holds, to compare one with another.
struct MeshCopy {
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices;
    explicit MeshCopy(const VertexStream& mesh)
        : vertices(mesh.Vertices().begin(), mesh.Vertices().end()),
          indices(mesh.Indices().begin(), mesh.Indices().end()) {}
    // Compares each vertex exactly, without a tolerance: a kept mesh has to be identical, not
    // merely close.
    friend bool operator==(const MeshCopy&, const MeshCopy&) = default;
};

TEST_F(RichTextTest, ARebuildWithNothingChangedKeepsTheMeshAndAChangeMakesItAnew) {
    // The early conversion matters to the "font size" case. Without it the fresh label would
    // convert at 30 and carry size=30 in its tag, while the label under test keeps size=24, and
    // the two meshes would differ for a reason that has nothing to do with keeping.
    const auto made = [&] {
        Ref<EmojiText> label = Label<EmojiText>("ab#001cd 你好 #123 ef", {100, 300}, {300, 60});
        label->emojitext();  // converted at the first font size, as a label shown before would be
        return label;
    };
    {
        Ref<EmojiText> label = made();
        const MeshCopy first(label->Mesh());
        // MeshPopulations counts how often the vertices are really made, so a rebuild that finds
        // nothing changed must leave it as it is.
        const std::uint64_t populations = label->MeshPopulations();
        label->SetVerticesDirty();
        EXPECT_EQ(MeshCopy(label->Mesh()), first);
        EXPECT_EQ(label->MeshPopulations(), populations) << "nothing changed: the vertices are kept";
        Ref<EmojiText> fresh = made();
        EXPECT_EQ(MeshCopy(fresh->Mesh()), first) << "the kept mesh is the one a new text makes";
        engine->DestroyImmediate(label->Owner());
        engine->DestroyImmediate(fresh->Owner());
    }
    // Each change, made while a mesh is kept, is drawn as by a text that had it before its first mesh.
    const struct {
        const char* name;
        void (*change)(EmojiText&);
    } cases[] = {
        {"text", [](EmojiText& l) { l.SetText("ab#123cd 你好 #001 ef"); }},
        {"size", [](EmojiText& l) { l.GetRectTransform()->SetSizeDelta({200, 80}); }},
        {"font size", [](EmojiText& l) { l.fontSize = 30; }},
        {"colour", [](EmojiText& l) { l.color = {1, 0, 0, 1}; }},
    };
    for (const auto& c : cases) {
        Ref<EmojiText> label = made();
        const MeshCopy before(label->Mesh());
        // A rebuild with nothing changed comes first, so that the change meets a mesh that has
        // already been kept once.
        label->SetVerticesDirty();
        label->Mesh();
        c.change(*label);
        // Marked by hand, so that the mesh is rebuilt for each kind of change, also for one that
        // is a bare assignment.
        label->SetVerticesDirty();
        const MeshCopy after(label->Mesh());
        Ref<EmojiText> fresh = made();
        c.change(*fresh);
        // Guards the check after it: if a change had no visible effect, a mesh wrongly kept would
        // pass as equal to the fresh one.
        EXPECT_NE(after, before) << c.name;
        EXPECT_EQ(after, MeshCopy(fresh->Mesh())) << c.name;
        engine->DestroyImmediate(label->Owner());
        engine->DestroyImmediate(fresh->Owner());
    }
}

TEST_F(RichTextTest, AKeptMeshGoesThroughItsModifiersOnce) {
    Ref<EmojiText> label = Label<EmojiText>("ab#001cd", {100, 300}, {300, 60});
    Ref<Tessel::UI::TesFlippable> flip = label->Owner().AddComponent<Tessel::UI::TesFlippable>();
    flip->SetHorizontal(true);
    // The first mesh, flipped once. Were this result kept and sent through the flip again, the
    // second pass would undo the first, which is why the rebuild below has to start from newly
    // made vertices.
    const MeshCopy flipped(label->Mesh());
    const std::uint64_t populations = label->MeshPopulations();
    label->SetVerticesDirty();
    EXPECT_EQ(MeshCopy(label->Mesh()), flipped) << "made anew and flipped once, not flipped back";
    EXPECT_GT(label->MeshPopulations(), populations) << "a modified mesh is not what the text made";
    // No SetVerticesDirty is needed here: switching the modifier off or on is enough to have the
    // mesh made again.
    flip->SetEnabled(false);
    label->Mesh();
    const MeshCopy plain(label->Mesh());
    EXPECT_NE(plain, flipped);
    // What is kept now is the plain mesh, straight from the text, so the flip can be applied to it
    // once more and gives the same result as at first.
    flip->SetEnabled(true);
    EXPECT_EQ(MeshCopy(label->Mesh()), flipped) << "kept as the text made it, then flipped";
}

TEST_F(RichTextTest, TheEmojiIsDrawnByTheQuadOfItsTag) {
    Ref<EmojiText> label = Label<EmojiText>("ab#001cd");
    const VertexStream& mesh = label->Mesh();
    // Two letters, the 52 characters of the tag and two letters make 56 quads, or 224 vertices.
    const std::size_t characters = 4 + kQuad24.size();
    ASSERT_EQ(mesh.VertexCount(), characters * 4) << "a quad per character of the converted text";
    // Index 2 is the "<" that opens the tag; the emoji takes over the quad of that one character.
    const auto emoji = QuadOf(mesh, 2);
    // The cell of #001 starts at (0, 0.5) and is 0.5 wide and high, so its corners run from (0, 1)
    // at the upper left to (0.5, 0.5) at the lower right.
    EXPECT_EQ(emoji[0].uv1, glm::vec2(0, 1));
    EXPECT_EQ(emoji[1].uv1, glm::vec2(0.5f, 1));
    EXPECT_EQ(emoji[2].uv1, glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(emoji[3].uv1, glm::vec2(0, 0.5f));
    EXPECT_FLOAT_EQ(Width(emoji), 24) << "the box of the font size";
    EXPECT_FLOAT_EQ(emoji[0].position.y - emoji[3].position.y, 24);
    // Without the lowering the box stands on the baseline, where "b" stands.
    const auto b = QuadOf(mesh, 1);
    // Two letters and the 52 characters of the tag come before it, so "c" is quad 54.
    const auto c = QuadOf(mesh, 2 + kQuad24.size());
    EXPECT_GT(Width(c), 0) << "c follows the tag";
    EXPECT_NEAR(emoji[3].position.y + 3, b[3].position.y, 1.01f) << "lowered by 24 / 8";
    for (std::size_t i = 3; i < 2 + kQuad24.size(); ++i)
        EXPECT_FLOAT_EQ(Width(QuadOf(mesh, i)), 0) << "the tag's other characters draw nothing";
    // A look at the first vertex is enough, since the emoji has (0, 1) there and a quad drawn from
    // the font has (0, 0).
    for (std::size_t i = 0; i < characters; ++i) {
        if (i != 2) {
            EXPECT_EQ(QuadOf(mesh, i)[0].uv1, glm::vec2(0.0f)) << i;
        }
    }
}

TEST_F(RichTextTest, UnknownCodesAndPlainTextDrawAsText) {
    const struct {
        const char* raw;
        bool richText;
        std::size_t drawn;  // quads with an area
    } cases[] = {{"#999", true, 4}, {"#001", false, 4}, {"#12a", true, 4}};
    // With rich text off even the known code #001 is drawn as its four characters, just like a
    // code the table does not hold.
    for (const auto& c : cases) {
        Ref<EmojiText> label = Label<EmojiText>(c.raw);
        label->supportRichText = c.richText;
        const VertexStream& mesh = label->Mesh();
        std::size_t drawn = 0;
        for (std::size_t i = 0; i < mesh.VertexCount() / 4; ++i) {
            // The comparison adds 1 for a quad with an area and 0 for one without, so quads that
            // draw nothing do not count.
            drawn += Width(QuadOf(mesh, i)) > 0;
            EXPECT_EQ(QuadOf(mesh, i)[0].uv1, glm::vec2(0.0f)) << c.raw;
        }
        EXPECT_EQ(drawn, c.drawn) << c.raw;
        engine->DestroyImmediate(label->Owner());
    }
}

TEST_F(RichTextTest, AHugeTextFullOfCodesIsConvertedAndCut) {
    std::string raw;
    // 100,000 raw characters grow to 25,000 × 52 = 1,300,000 when converted. The conversion keeps
    // them all and the layout does the cutting.
    for (int i = 0; i < 25'000; ++i) raw += "#001";
    Ref<EmojiText> label = Label<EmojiText>(raw);
    EXPECT_EQ(label->emojitext().size(), 25'000 * kQuad24.size());
    const VertexStream& mesh = label->Mesh();
    EXPECT_EQ(mesh.VertexCount(), kMaxLayoutCharacters * 4) << "the layout's bound, no more";
    EXPECT_GT(label->preferredWidth(), 0);
}

TEST_F(RichTextTest, PreferredSizesAreThoseOfTheConvertedText) {
    // Both labels are 60 units wide. The preferred width takes no notice of that limit, so it is
    // the letters plus the 24 of the emoji box, while the preferred height counts the lines that
    // the limit makes.
    Ref<EmojiText> label = Label<EmojiText>("ab#001cd", {100, 300}, {60, 60});
    Ref<Text> plain = Label<Text>("abcd", {100, 100}, {60, 60});
    EXPECT_NEAR(label->preferredWidth(), plain->PreferredWidth() + 24, 1.0f) << "the box adds its width";
    EXPECT_GT(label->preferredHeight(), plain->PreferredHeight()) << "wrapped at its 60 units";
}

TEST_F(RichTextTest, AnOutlineIsEightCopiesUnderTheGlyph) {
    Ref<OutlineText> label = Label<OutlineText>("A");
    label->color = {1, 1, 0, 1};
    label->outline_size = 2;
    const VertexStream& mesh = label->Mesh();
    // "A" and the trailing quad: two quads, six vertices each, nine times.
    ASSERT_EQ(mesh.VertexCount(), 2u * 6 * 9);
    const auto vertices = mesh.Vertices();
    // The offsets run row by row from the upper left to the lower right, in steps of outline_size,
    // and skip the middle. The glyph itself comes ninth with no offset, and being last it is drawn
    // over its copies.
    const glm::vec2 expected[] = {{-2, 2},  {0, 2},  {2, 2},  {-2, 0}, {2, 0},
                                  {-2, -2}, {0, -2}, {2, -2}, {0, 0}};
    // The nine copies of one quad lie together, six vertices each, so those of "A" fill vertices 0
    // to 53 and its unshifted one starts at 48.
    const glm::vec3 own = vertices[8 * 6].position;
    for (int copy = 0; copy < 9; ++copy) {
        const UiVertex& v = vertices[copy * 6];
        EXPECT_EQ(glm::vec2(v.position - own), expected[copy]) << "copy " << copy;
        EXPECT_EQ(v.color, copy < 8 ? label->outline_color : label->color) << "copy " << copy;
    }
}

TEST_F(RichTextTest, AnEmojiLineAndAnOutlinedTitleAreDrawn) {
    // An atlas whose lower-left quarter (#001's cell... x 0, y 0.5: the upper-left) is green.
    auto atlas = Bitmap::Create(8, 8, Rgba8{255, 0, 0, 255});
    ASSERT_TRUE(atlas);
    // Bitmap rows count from the top, so rows 0 to 3 are the upper half of the atlas, where
    // texture coordinates run from 0.5 to 1.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) atlas->Set(x, y, Rgba8{0, 255, 0, 255});
    std::filesystem::create_directories(folder.Path() / "resources/Assets/ui");
    ASSERT_TRUE(WritePng(folder.Path() / "resources/Assets/ui/emoji.png", *atlas));

    Ref<EmojiText> line = Label<EmojiText>("#001", {100, 300}, {200, 40});
    line->fontSize = 32;
    // The added space makes this a new raw text, so its tag carries size 32 and not a conversion
    // kept from size 24.
    line->SetText("#001 ");
    line->emojiAtlas = AssetPath{"Assets/ui/emoji.png"};
    Ref<OutlineText> title = Label<OutlineText>("I", {400, 300}, {200, 60});
    title->fontSize = 40;
    title->color = {1, 1, 1, 1};
    title->outline_size = 3;
    engine->Step();
    // Cleared to blue, a colour found in neither the atlas nor the title, so a blue pixel means
    // that nothing was drawn there.
    auto shot = ScreenRenderer(*engine).Render({0, 0, 1, 1});
    ASSERT_TRUE(shot);
    // The emoji box: 32 wide from x 100, lowered by 4 from the first line's baseline.
    const VertexStream& mesh = line->Mesh();
    const auto box = QuadOf(mesh, 0);
    // Mesh positions are local to the label. Taking away the left edge of its rect and adding the
    // 100 it was placed at gives the column on the screen.
    const int cx =
        100 + int((box[0].position.x + box[1].position.x) / 2 - line->GetRectTransform()->GetRect().x);
    // Rows of the shot count down while the canvas counts up, so on a screen 600 high the label's
    // top edge is row 600 - 300 - 40 = 260.
    const int cy = 600 - 300 - 40 + int(40 - (box[0].position.y + box[3].position.y) / 2);
    EXPECT_EQ(shot->At(cx, cy), (Rgba8{0, 255, 0, 255})) << "the atlas cell, not the font";

    // The title: white in the glyph's middle, black just beside its stroke, blue far off.
    const VertexStream& outlined = title->Mesh();
    // The ninth copy again, the glyph without offset; its first three vertices are the upper left,
    // upper right and lower right corners used below.
    const UiVertex* glyph = &outlined.Vertices()[8 * 6];
    const Rect r = title->GetRectTransform()->GetRect();
    const float left = 400 + glyph[0].position.x - r.x, right = 400 + glyph[1].position.x - r.x;
    const float top = 600 - (300 + glyph[0].position.y - r.y),
                bottom = 600 - (300 + glyph[2].position.y - r.y);
    const int midY = int((top + bottom) / 2);
    const int midX = int((left + right) / 2);
    EXPECT_EQ(shot->At(midX, midY), (Rgba8{255, 255, 255, 255})) << "the glyph on top";
    // One pixel past the glyph is still within the outline of 3, and twelve pixels past it is well
    // outside.
    EXPECT_EQ(shot->At(int(right) + 1, midY), (Rgba8{0, 0, 0, 255})) << "the outline beside it";
    EXPECT_EQ(shot->At(int(right) + 12, midY), (Rgba8{0, 0, 255, 255}));
}

class TypewriterTest : public RichTextTest {
protected:
    // A typewriter made from a template with these settings, then given its text by a script.
    Ref<TypewriterEffect> Typewriter(const std::string& text, int charsPerSecond,
                                     const std::string& rules = "") {
        // The settings go on a template and the copy is made from that, so the copy starts with
        // its speed and rules in place. Added straight to a live object, the component would be
        // set up before either was assigned.
        Ref<Text> source = Label<Text>("");
        Ref<TypewriterEffect> settings = source->Owner().AddComponent<TypewriterEffect>();
        settings->charsPerSecond = charsPerSecond;
        settings->ColorConfigStr = rules;
        Ref<SceneObject> copy = Instantiate(source->Owner());
        engine->DestroyImmediate(source->Owner());
        Ref<TypewriterEffect> typing = copy->GetComponent<TypewriterEffect>();
        typing->mText->SetText(text);
        typing->StartTyping();
        return typing;
    }
    // The text shown after each of `frames` frames of `seconds`.
    std::vector<std::string> Shown(const Ref<TypewriterEffect>& typing, int frames, double seconds) {
        // A text that stays the same over several frames is listed once, so the result shows the
        // order of the texts and not how long each stood.
        std::vector<std::string> shown;
        for (int i = 0; i < frames; ++i) {
            engine->Step(seconds);
            if (shown.empty() || shown.back() != typing->mText->text) shown.push_back(typing->mText->text);
        }
        return shown;
    }
};

TEST_F(TypewriterTest, MarkupIsStrippedWhileTypingAndShownAtTheEnd) {
    const std::string full = "<color=#FF0000>你好</color>";
    Ref<TypewriterEffect> typing = Typewriter(full, 4);
    // At 4 characters a second a frame of 0.25 s types one. The stripping leaves the colour digits
    // in, so "FF0000你好" is typed, and in place of its eighth character the full text with its
    // markup appears.
    EXPECT_EQ(Shown(typing, 14, 0.25),
              (std::vector<std::string>{"", "F", "FF", "FF0", "FF00", "FF000", "FF0000", "FF0000你", full}));
    EXPECT_FALSE(typing->isActive);
}

TEST_F(TypewriterTest, ASpeedBelowOneTypesOneCharacterASecond) {
    // The speed of 0 is raised to 1 when the copy is created. Twelve frames of 0.25 s are three
    // seconds, enough for both letters and the finish.
    Ref<TypewriterEffect> typing = Typewriter("AB", 0);
    EXPECT_EQ(typing->charsPerSecond, 1);
    EXPECT_EQ(Shown(typing, 12, 0.25), (std::vector<std::string>{"", "A", "AB"}));
    // This value is not raised, as it arrives after creation; typing then shows no characters
    // until OnFinish puts up the whole text.
    typing->charsPerSecond = -5;  // set later by a script
    typing->StartTyping();
    engine->StepFrames(3);
    EXPECT_EQ(typing->mText->text, "") << "nothing shown, nothing broken";
    typing->OnFinish();
    EXPECT_EQ(typing->mText->text, "AB");
}

TEST_F(TypewriterTest, ConfiguredWordsAreColouredWhileTypingAndAtTheEnd) {
    // The rules are separated by commas, each a word, an underscore and a colour. "_00FF00" has no
    // word and "broken" no colour, and neither has an effect on the text.
    Ref<TypewriterEffect> typing = Typewriter("金币和金币", 100, "金币_FF0000,_00FF00,broken");
    engine->StepFrames(3);
    EXPECT_EQ(typing->mText->text, "<color=#FF0000>金币</color>和") << "while typing";
    engine->StepFrames(10);
    EXPECT_EQ(typing->mText->text, "<color=#FF0000>金币</color>和<color=#FF0000>金币</color>");
    // OnFinish puts back the text that typing began with, so this later one is gone again in the
    // last check.
    typing->mText->SetText("金币{1}");  // a later text is coloured in one pass
    EXPECT_EQ(typing->Coloured("金币"), "<color=#FF0000>金币</color>");
    typing->OnFinish();
    EXPECT_EQ(typing->mText->text, "<color=#FF0000>金币</color>和<color=#FF0000>金币</color>");
}

TEST_F(RichTextTest, AutoAlignmentCentresOneLineAndLeftAlignsMore) {
    // Made from a template, so that it is created with its one-line text.
    Ref<SceneObject> templ = PlaceRect(canvas, "Title", {100, 100}, {200, 100});
    Ref<AutoAlignmentText> source = templ->AddComponent<AutoAlignmentText>();
    source->fontSize = 24;
    source->text = "One";
    // The copy is created with "One" already set, so its defaultHeight is the height of a single
    // line. SetAlignedText judges later texts by it, which is why it has to be above 0.
    Ref<SceneObject> copy = Instantiate(*templ);
    ASSERT_TRUE(copy);
    Ref<AutoAlignmentText> label = copy->GetComponent<AutoAlignmentText>();
    ASSERT_GT(label->defaultHeight, 0);
    label->SetAlignedText("A text long enough to wrap onto a second line");
    EXPECT_EQ(label->alignment, TextAnchor::UpperLeft);
    label->SetAlignedText("Short");
    EXPECT_EQ(label->alignment, TextAnchor::UpperCenter);
}

TEST_F(RichTextTest, AMeshMadeWhileTheFontTextureWasClearedIsMadeAgain) {
    // Sixty-two different letters at 300 px cannot share the font texture: it is cleared while the
    // mesh is made, so the first glyphs' coordinates name a texture that is gone.
    std::string letters;
    for (char c = 'A'; c <= 'Z'; ++c) letters += c;
    for (char c = 'a'; c <= 'z'; ++c) letters += c;
    for (char c = '0'; c <= '9'; ++c) letters += c;
    // Room for the whole text: sixty-two letters at up to 300 units each need 18,600 of the
    // 30,000.
    Ref<Text> label = Label<Text>(letters, {100, 300}, {30000, 30000});
    label->fontSize = 300;
    const std::uint64_t generation = engine->Ui().Text().Texture().Generation();
    label->Mesh();
    // The premise of the test: if the texture ever held all the letters, nothing would be cleared
    // and the last check would prove nothing.
    ASSERT_GT(engine->Ui().Text().Texture().Generation(), generation) << "the texture was cleared during the build";
    const std::uint64_t populations = label->MeshPopulations();
    // An ordinary rebuild with nothing changed would keep the vertices. Here their coordinates
    // belong to an earlier generation of the texture, so they must be made anew.
    label->SetVerticesDirty();
    label->Mesh();
    EXPECT_GT(label->MeshPopulations(), populations) << "the mesh is made again, not kept";
}

}  // namespace
}  // namespace Vela::Engine::Testing
