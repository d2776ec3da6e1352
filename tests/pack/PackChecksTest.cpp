// What the packer refuses to ship: templates and scenes the client could not load, a source
// without the update scene, and files the lists cannot count.

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <string>

#include "PackFixture.h"

namespace Vela::App::Pack::Testing {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// These tests pack sources that are well formed as folders but hold content the client couldn't
// use, and check that the refusal says where the trouble lies. Most start from PutValidSource and
// then add, replace or remove one file before calling PackRelease. A refused pack must leave
// neither of the two release folders, while the tests with usable sources pin down what is
// accepted.
class PackChecksTest : public PackTest {
protected:
    // Provides one bundled picture and one built-in picture, which the templates below name
    // correctly or miss by a letter.
    void PutValidSource() const {
        Put(kUpdateSceneFile, kUpdateScene);
        Put("Lua/Main.lua", "print('main')\n");
        Put("Assets/UI/frame.png", SmallPng());
        Put("Builtin/Windows/logo.png", SmallPng());
    }

    // A template "Bag" whose child "Icon" carries `component`.
    static std::string BagWith(const std::string& component) {
        // The text goes between the brackets as it is, so it may also be several components
        // separated by commas. The nesting gives the object path "Bag/Icon" that the errors quote.
        return R"({"name": "Bag", "children": [{"name": "Icon", "components": [)" + component + "]}]}";
    }
};

TEST_F(PackChecksTest, TemplatesAndScenesTheClientCannotLoadAreRefusedNamingFileObjectAndField) {
    struct Case {
        const char* label;
        // Written over the valid source, so a path that already exists there is replaced, as the
        // update scene is in the last case.
        std::string file;
        std::string content;
        std::vector<std::string> message;  // every part must appear
    };
    const std::string bag = "Assets/UI/Bag.template.json";
    const Case cases[] = {
        {"misspelled component type", bag, BagWith(R"({"type": "Imag"})"),
         {bag, "Bag/Icon", "unknown component type \"Imag\""}},
        {"unknown field", bag, BagWith(R"({"type": "Image", "fields": {"sprit": "Assets/UI/frame.png"}})"),
         {bag, "Bag/Icon Image.sprit", "no such field"}},
        {"value of the wrong kind", bag, BagWith(R"({"type": "Image", "fields": {"fillAmount": "full"}})"),
         {bag, "Bag/Icon Image.fillAmount"}},
        {"object reference to nothing", bag,
         BagWith(R"({"type": "Slider", "fields": {"fillRect": {"ref": "Bag/Fill", "component": "RectTransform"}}})"),
         {bag, "Bag/Icon Slider.fillRect", "no object at path \"Bag/Fill\""}},
        {"sprite naming no file", bag, BagWith(R"({"type": "Image", "fields": {"sprite": "Assets/UI/fram.png"}})"),
         {bag, "Bag/Icon Image.sprite", "\"Assets/UI/fram.png\" is in no bundle and no built-in resource"}},
        {"asset in a list naming no file", "Assets/UI/Choice.template.json",
         R"({"name": "Choice", "components": [{"type": "Dropdown", "fields": {"optionImages": ["Assets/UI/frame.png", "Assets/UI/nope.png"]}}]})",
         {"Choice Dropdown.optionImages", "\"Assets/UI/nope.png\""}},
        {"scene with a misspelled type", "Assets/Levels/Town.scene.json",
         R"({"objects": [{"name": "Sun", "components": [{"type": "Lite"}]}]})",
         {"Assets/Levels/Town.scene.json", "Sun", "unknown component type \"Lite\""}},
        {"built-in scene", "Builtin/scenes/Boot.scene.json",
         R"({"objects": [{"name": "GameManager", "components": [{"type": "Clent"}]}]})",
         {"Builtin/scenes/Boot.scene.json", "GameManager", "unknown component type \"Clent\""}},
        {"not JSON, with its place", bag, "{\n  \"name\": \"Bag\",\n  \"children\": [\n}\n",
         {bag, "is not valid JSON: line 4, column 1"}},
        {"a number too large", bag, "{\"name\": \"Bag\",\n \"components\": [{\"type\": \"Image\", \"fields\": {\"fillAmount\": 1e400}}]}",
         {bag, "line 2, column ", "the number \"1e400\" is too large to hold"}},
        {"update scene without the update window", std::string("Builtin/") + "scenes/ResUpdate.scene.json",
         R"({"objects": [{"name": "ResUpdateWindow", "components": [{"type": "Canvas"}]}]})",
         {"Builtin/scenes/ResUpdate.scene.json", "holds no update window (no WinResCheck component)"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(source);
        fs::remove_all(out);
        PutValidSource();
        Put(c.file, c.content);
        auto packed = PackRelease(Options(out));
        ASSERT_FALSE(packed) << c.label;
        // The parts are looked for one by one, so the wording between them may change as long as
        // file, object and field are named.
        for (const std::string& part : c.message) EXPECT_THAT(packed.Error(), HasSubstr(part)) << c.label;
        // Not even an empty folder may remain, so the content has to be refused before the release
        // is put in place.
        EXPECT_FALSE(fs::exists(out / "server")) << c.label;
        EXPECT_FALSE(fs::exists(out / "package")) << c.label;
    }
    // Too large is not a syntax error.
    fs::remove_all(source);
    PutValidSource();
    // A negative number overflows in the other direction and must get the same explanation.
    Put(bag, R"({"name": "Bag", "components": [{"type": "Image", "fields": {"fillAmount": -1e400}}]})");
    auto packed = PackRelease(Options(out));
    ASSERT_FALSE(packed);
    EXPECT_THAT(packed.Error(), AllOf(HasSubstr("too large"), Not(HasSubstr("not valid JSON"))));
}

TEST_F(PackChecksTest, AssetFieldsMayNameBundledAndBuiltinFiles) {
    PutValidSource();
    // The two kinds of file are named differently: a bundled one by its path from the source root,
    // a built-in one without the leading Builtin/, so Builtin/Windows/logo.png is
    // "Windows/logo.png".
    Put("Assets/UI/Bag.template.json",
        BagWith(R"({"type": "Image", "fields": {"sprite": "Assets/UI/frame.png"}},
                   {"type": "RawImage", "fields": {"texture": "Windows/logo.png"}})"));
    auto packed = PackRelease(Options(out));
    ASSERT_TRUE(packed) << packed.Error();
    EXPECT_TRUE(packed->warnings.empty());
}

TEST_F(PackChecksTest, ASourceWithoutTheUpdateSceneIsRefusedWithTheReason) {
    PutValidSource();
    // Both the fixture's constructor and PutValidSource write the scene, so it has to be removed
    // after them.
    fs::remove(source / kUpdateSceneFile);
    auto packed = PackRelease(Options(out));
    ASSERT_FALSE(packed);
    EXPECT_THAT(packed.Error(), AllOf(HasSubstr("no update scene Builtin/scenes/ResUpdate.scene.json"),
                                      HasSubstr("black screen"), HasSubstr("docs/packing.md")));
    EXPECT_FALSE(fs::exists(out / "package"));
}

// The smallest source docs/packing.md shows: the update scene alone.
TEST_F(PackChecksTest, TheUpdateSceneAloneIsAReleaseTheClientLoads) {
    // Nothing is added here: the source holds just what the constructor wrote, and this line
    // guards that assumption.
    ASSERT_TRUE(fs::exists(source / kUpdateSceneFile));
    auto packed = PackRelease(Options(out));
    ASSERT_TRUE(packed) << packed.Error();
    EXPECT_EQ(packed->builtinFiles, 1u);
    // Built-in files move from Builtin/ to package/resources/ with their bytes unchanged.
    EXPECT_EQ(Slurp(out / "package/resources/scenes/ResUpdate.scene.json"), kUpdateScene);
    // An exact match: the version stands alone, without a line feed. The path also relies on the
    // default channel of the options being the one ServerRoot assumes.
    EXPECT_EQ(Slurp(ServerRoot(out) / "ver.txt"), "1.0.0.1");
}

TEST_F(PackChecksTest, AReleaseFileOf2GiBOrMoreIsRefusedWithItsPath) {
    PutValidSource();
    // Sparse: no disk is used and nothing reads it before the size check.
    const fs::path huge = source / "config/huge.bin";
    // The file must exist before it can be resized, and creating it needs its folder.
    fs::create_directories(huge.parent_path());
    std::ofstream(huge).close();
    // 2^31 is 2147483648, the smallest size refused and one more than a signed 32-bit count can
    // hold. The wide type keeps the shift from overflowing an int.
    fs::resize_file(huge, std::uintmax_t{1} << 31);
    auto packed = PackRelease(Options(out));
    ASSERT_FALSE(packed);
    EXPECT_THAT(packed.Error(), AllOf(HasSubstr("\"config/huge.bin\""), HasSubstr("2147483648 bytes"),
                                      HasSubstr("below 2 GiB")));
    EXPECT_FALSE(fs::exists(out / "server"));
}

}  // namespace
}  // namespace Vela::App::Pack::Testing
