/*
 * Parses object templates from JSON text, builds scene objects from them, and checks names,
 * transforms, component fields and references between the parts. The Turret component and the
 * tower template are shared by the building and cloning tests: instantiating the template gives a
 * live hierarchy, and instantiating that gives a copy whose inner references must lead to the
 * copy's own parts. The remaining tests feed the parser bad, very deep or multi-root input and
 * look at the error text or the resulting roots.
 */
#include <gmock/gmock.h>

#include <string>

#include "EngineFixture.h"
#include "engine/core/ObjectTemplate.h"

namespace Vela::Engine::Testing {
namespace {

using ::testing::HasSubstr;

// A component with a field of every kind, pointing at other objects and components.
class Turret : public Component {
public:
    static constexpr std::string_view kTypeName = "Turret";

    bool armed = false;
    int ammo = 0;
    float range = 0;
    std::string label;
    glm::vec3 aim{0.0f};
    Color tint;
    Ref<SceneObject> barrel;
    Ref<Turret> partner;

    void OnCreate() override {
        // Fields are set before any component of the copy is created.
        createdWithAmmo = ammo;
        createdWithBarrel = barrel.Get() != nullptr;
    }
    // Starts at -1, a value neither the default nor the template gives ammo, so an OnCreate that
    // never ran can be told from one that ran too early and saw 0.
    int createdWithAmmo = -1;
    bool createdWithBarrel = false;
};

// The names given here are the keys a template uses under "fields"; a field left out of this list
// could not be set from JSON.
const bool kTypes = AddTestTypes([](TypeRegistry& registry) {
    registry.Add<Turret, Component>()
        .Field("armed", &Turret::armed)
        .Field("ammo", &Turret::ammo)
        .Field("range", &Turret::range)
        .Field("label", &Turret::label)
        .Field("aim", &Turret::aim)
        .Field("tint", &Turret::tint)
        .Field("barrel", &Turret::barrel)
        .Field("partner", &Turret::partner);
});

// References are paths that begin with the root's own name. Both lead to children that stand
// further down in the text, so they can be resolved only after the whole hierarchy is known.
// "partner" also names a component type, since it refers to a component and not to an object.
constexpr const char* kTurretTemplate = R"({
  "name": "Tower",
  "position": [1, 2, 3],
  "components": [
    {"type": "Turret", "fields": {
      "armed": true, "ammo": 12, "range": 7.5, "label": "north", "aim": [0, 1, 0],
      "tint": [1, 0.5, 0, 1],
      "barrel": {"ref": "Tower/Head/Barrel"},
      "partner": {"ref": "Tower/Head", "component": "Turret"}}}
  ],
  "children": [
    {"name": "Head", "rotation": [0, 90, 0],
     "components": [{"type": "Turret", "fields": {"label": "head"}}],
     "children": [{"name": "Barrel", "active": false, "layer": 5}]}
  ]
})";

class TemplateTest : public EngineTest {
protected:
    // A helper that returns a value cannot use ASSERT, so a parse failure is recorded with EXPECT
    // and an empty template is returned; reading the value of a failed result is thus avoided.
    ObjectTemplate Load(const char* json) {
        auto parsed = ObjectTemplate::Parse(json, "tower.template.json");
        EXPECT_TRUE(parsed) << parsed.Error();
        return parsed ? std::move(*parsed) : ObjectTemplate{};
    }
};

TEST_F(TemplateTest, BuildsTheHierarchyWithFieldsAndInnerReferences) {
    ObjectTemplate asset = Load(kTurretTemplate);
    Ref<SceneObject> tower = Instantiate(asset);
    ASSERT_NE(tower, nullptr);
    // Instantiate adds "(Clone)" to the root's name.
    EXPECT_EQ(tower->Name(), "Tower(Clone)");
    EXPECT_EQ(tower->GetTransform().LocalPosition(), glm::vec3(1, 2, 3));

    Transform* head = tower->GetTransform().FindChild("Head");
    Transform* barrel = tower->GetTransform().FindChild("Head/Barrel");
    ASSERT_TRUE(head && barrel);
    EXPECT_FALSE(barrel->Owner().ActiveSelf());
    EXPECT_EQ(barrel->Owner().Layer(), 5);

    auto turret = tower->GetComponent<Turret>();
    ASSERT_NE(turret, nullptr);
    EXPECT_TRUE(turret->armed);
    EXPECT_EQ(turret->ammo, 12);
    EXPECT_FLOAT_EQ(turret->range, 7.5f);
    EXPECT_EQ(turret->label, "north");
    EXPECT_EQ(turret->aim, glm::vec3(0, 1, 0));
    EXPECT_FLOAT_EQ(turret->tint.g, 0.5f);
    // The reference must lead to this instance's own object, so addresses are compared and not
    // names.
    EXPECT_EQ(turret->barrel.Get(), &barrel->Owner());
    EXPECT_EQ(turret->partner.Get(), head->Owner().GetComponent<Turret>());
    // OnCreate saw 12 and a resolved barrel, so both plain fields and references were in place
    // before it ran.
    EXPECT_EQ(turret->createdWithAmmo, 12);
    EXPECT_TRUE(turret->createdWithBarrel);
}

TEST_F(TemplateTest, CloningRemapsInnerReferencesAndKeepsOuterOnes) {
    Ref<SceneObject> outside = SceneObject::Create("Outside");
    Ref<SceneObject> original = Instantiate(Load(kTurretTemplate));
    auto headTurret = original->GetTransform().FindChild("Head")->Owner().GetComponent<Turret>();
    // Changes the live head after it was built: one reference now leads out of the hierarchy and
    // one value differs from the template. Only a copy made from the live object can show both.
    headTurret->barrel = outside;
    headTurret->ammo = 99;

    Ref<SceneObject> copy = Instantiate(*original);
    // The suffix is added to whatever the name is at that moment, so it piles up on a copy of a
    // copy.
    EXPECT_EQ(copy->Name(), "Tower(Clone)(Clone)");
    auto copyTurret = copy->GetComponent<Turret>();
    Transform* copyHead = copy->GetTransform().FindChild("Head");
    ASSERT_NE(copyHead, nullptr);
    EXPECT_EQ(copyTurret->barrel.Get(), &copy->GetTransform().FindChild("Head/Barrel")->Owner());
    EXPECT_EQ(copyTurret->partner.Get(), copyHead->Owner().GetComponent<Turret>());
    // The original's head is just as valid a target, so a reference that was copied without
    // remapping would go unnoticed without this check.
    EXPECT_NE(copyTurret->partner.Get(), headTurret);
    auto copyHeadTurret = copyHead->Owner().GetComponent<Turret>();
    EXPECT_EQ(copyHeadTurret->barrel.Get(), outside) << "a reference out of the hierarchy is kept";
    EXPECT_EQ(copyHeadTurret->ammo, 99) << "live values are copied, not the template's";
    EXPECT_NEAR(copyHead->LocalEulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(TemplateTest, CloningUnderAParentAndCloningAChildOnly) {
    Ref<SceneObject> original = Instantiate(Load(kTurretTemplate));
    Ref<SceneObject> holder = SceneObject::Create("Holder");
    Ref<SceneObject> head = original->FindChild("Head");
    Ref<SceneObject> copy = Instantiate(*head, holder);
    EXPECT_EQ(copy->Parent(), holder);
    // One suffix only: the head was built as a child of the tower, and children keep their plain
    // names.
    EXPECT_EQ(copy->Name(), "Head(Clone)");
    EXPECT_EQ(SceneObject::Find("Holder/Head(Clone)"), copy);
}

TEST_F(TemplateTest, BadTemplatesNameTheFileAndThePlace) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {"{", "tower.template.json: not valid JSON"},
        {"{\n  \"name\": \"A\",\n  \"layer\": }", "tower.template.json: not valid JSON: line 3, column 12"},
        {R"({"name": "A", "position": [1e400, 0, 0]})",
         "tower.template.json: line 1, column 28: the number \"1e400\" is too large to hold"},
        {R"({"components": []})", "needs a \"name\" string"},
        {R"({"name": "A", "colour": 1})", "A: unknown key \"colour\""},
        {R"({"name": "A", "components": [{"type": "Nope"}]})", "unknown component type \"Nope\""},
        {R"({"name": "A", "components": [{"type": "Turret", "fields": {"ammo": "x"}}]})", "A Turret.ammo"},
        {R"({"name": "A", "components": [{"type": "Turret", "fields": {"speed": 1}}]})", "no such field"},
        {R"({"name": "A", "components": [{"type": "Turret", "fields": {"barrel": {"ref": "A/B"}}}]})",
         "no object at path \"A/B\""},
        {R"({"name": "A", "position": [1, 2]})", "\"position\" must be [x, y, z]"},
        {R"({"name": "A", "layer": 40})", "\"layer\" must be an integer from 0 to 31"},
    };
    for (const Case& c : cases) {
        auto parsed = ObjectTemplate::Parse(c.json, "tower.template.json");
        EXPECT_FALSE(parsed) << c.json;
        // A fragment of the message is enough here, which leaves the rest of the wording free to
        // change; the file name is required in every case.
        EXPECT_THAT(parsed.Error(), HasSubstr(c.message)) << c.json;
        EXPECT_THAT(parsed.Error(), HasSubstr("tower.template.json")) << c.json;
    }
}

TEST_F(TemplateTest, NestingIsBoundedSoNoFileCanExhaustTheStack) {
    // Each level wraps one more object around a leaf, so the depth is levels + 1. The text is
    // built in loops, so making the 100000-level input needs no recursion here.
    auto nested = [](int levels) {
        std::string json;
        for (int i = 0; i < levels; ++i) json += R"({"name": "n", "children": [)";
        json += R"({"name": "leaf"})";
        for (int i = 0; i < levels; ++i) json += "]}";
        return json;
    };
    EXPECT_TRUE(ObjectTemplate::Parse(nested(255), "deep.template.json")) << "256 levels with the leaf";
    // 256 wrappers and the leaf make 257, the first depth that is refused. With 100000 the parser
    // must give up at the limit and not after it has descended all the way.
    for (int levels : {256, 100000}) {
        auto parsed = ObjectTemplate::Parse(nested(levels), "deep.template.json");
        ASSERT_FALSE(parsed) << levels;
        EXPECT_THAT(parsed.Error(), HasSubstr("objects are nested deeper than 256 levels")) << levels;
    }
}

// An "objects" array takes the place of a single root. Build returns the roots in file order and,
// unlike Instantiate, leaves their names without a suffix.
TEST_F(TemplateTest, AScenePartHoldsSeveralRoots) {
    auto scene = ObjectTemplate::Parse(
        R"({"objects": [{"name": "One"}, {"name": "Two", "children": [{"name": "Kid"}]}]})",
        "two.scene.json");
    ASSERT_TRUE(scene) << scene.Error();
    std::vector<Ref<SceneObject>> roots = scene->Build();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0]->Name(), "One");
    EXPECT_EQ(SceneObject::Find("Two/Kid")->Parent(), roots[1]);
}

}  // namespace
}  // namespace Vela::Engine::Testing
