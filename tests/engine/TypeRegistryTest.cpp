// The type registry: registration rules, constant-time handle checks, the callable surface and the
// field kinds' template forms.

#include <gmock/gmock.h>

#include <cmath>

#include "EngineFixture.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/render/Camera.h"

namespace Vela::Engine::Testing {
namespace {

using ::testing::HasSubstr;

// Exercises type registration and the reflected access built on it. The rules tests fill a
// TypeRegistry of their own on the stack, while the TypeRegistryTest fixture's tests reach shared
// types through TypeOf, handles and parsed templates. Gauge is the common subject: AddTestTypes
// registers its members under names, the tests write them through FieldInfo::set,
// CallableInfo::Call or a template, and then read the plain C++ members to see what arrived.
enum class Mood { Calm = 1, Angry = 5 };

// A component with a field of every kind that the plain-value tests need.
class Gauge : public Component {
public:
    static constexpr std::string_view kTypeName = "Gauge";
    // One byte wide on purpose of the range tests: 0 to 255 fit, while 256, 300 and -1 must be
    // refused rather than wrapped.
    std::uint8_t level = 0;
    float reading = 0;
    // The two values, 1 and 5, leave a gap, so 3 is a number between them that must still be
    // refused.
    Mood mood = Mood::Calm;
    std::vector<int> marks;
    Ref<Camera> eye;
    // The constructor takes w first, so this is the identity rotation. Templates write the same
    // quaternion as [x, y, z, w].
    glm::quat turn{1, 0, 0, 0};
    AssetPath face;

    // Mixes an integer, a string and a return value, so one call shows conversion both ways. The
    // view is copied into lastWhy because it does not own its characters.
    int Scale(int by, std::string_view why) {
        lastWhy = std::string(why);
        return level * by;
    }
    std::string lastWhy;
};

// The initialiser is there for its side effect: it hands over the registrations during static
// initialisation, before the tests use Gauge.
const bool kTypes = AddTestTypes([](TypeRegistry& registry) {
    // These strings are what a template may write for the field: "Angry" gives 5, and "Sleepy" is
    // refused.
    registry.AddEnum<Mood>("Mood").Value("Calm", Mood::Calm).Value("Angry", Mood::Angry);
    registry.Add<Gauge, Component>()
        .Field("level", &Gauge::level)
        .Field("reading", &Gauge::reading)
        .Field("mood", &Gauge::mood)
        .Field("marks", &Gauge::marks)
        .Field("eye", &Gauge::eye)
        .Field("turn", &Gauge::turn)
        .Field("face", &Gauge::face)
        .Method("Scale", &Gauge::Scale);
});

// Local registries, so these rules are checked without touching the process's frozen one.
struct Base : Object {
    static constexpr std::string_view kTypeName = "Base";
};
// Added once while its base is unknown to the registry, which throws, and once after it, which
// works.
struct Derived : Base {
    static constexpr std::string_view kTypeName = "Derived";
};
// A separate C++ type, so the refusal can come only from the shared name.
struct Other : Object {
    static constexpr std::string_view kTypeName = "Base";  // the same name as another type
};

// Each refusal gets a fresh registry, so that a throw cannot stem from what an earlier case left
// behind.
TEST(TypeRegistryRulesTest, DuplicatesMissingBasesAndLateRegistrationsAreProgrammingErrors) {
    {
        TypeRegistry registry;
        registry.AddRoot();
        registry.Add<Base, Object>();
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's arguments.
        EXPECT_THROW((registry.Add<Other, Object>()), std::logic_error) << "a name twice";
    }
    {
        TypeRegistry registry;
        registry.AddRoot();
        EXPECT_THROW((registry.Add<Derived, Base>()), std::logic_error) << "the base first";
    }
    {
        TypeRegistry registry;
        registry.AddRoot();
        registry.Freeze();
        EXPECT_THROW((registry.Add<Base, Object>()), std::logic_error) << "frozen";
        // The refused type must leave no trace: the check comes before anything is stored.
        EXPECT_EQ(registry.Find("Base"), nullptr);
    }
    TypeRegistry registry;
    registry.AddRoot();
    // This reference is used again after Derived is added, so growing the registry must not move
    // the TypeInfo entries.
    const TypeInfo& base = registry.Add<Base, Object>().Info();
    const TypeInfo& derived = registry.Add<Derived, Base>().Info();
    EXPECT_TRUE(derived.IsA(base));
    // Two steps up: Derived to Base to Object. IsA must follow the whole chain and, as the next
    // check shows, not run downwards.
    EXPECT_TRUE(derived.IsA(*registry.Find("Object")));
    EXPECT_FALSE(base.IsA(derived));
}

// Read and ReadAt differ in signature, for the overload rules; Level and SetLevel form a property
// over the level member.
struct Meter : Object {
    static constexpr std::string_view kTypeName = "Meter";
    int Read() const { return 1; }
    int ReadAt(int at) const { return at; }
    int Level() const { return level; }
    void SetLevel(int value) { level = value; }
    int level = 0;
};

TEST(TypeRegistryRulesTest, AMemberNameIsRegisteredOnceUnlessItIsAnOverload) {
    TypeRegistry registry;
    registry.AddRoot();
    auto meter = registry.Add<Meter, Object>();
    meter.Method("Read", &Meter::Read);
    EXPECT_THROW(meter.Method("Read", &Meter::ReadAt), std::logic_error) << "shadowed silently before";
    // Methods and fields share one set of names, so a field cannot take a method's name either.
    EXPECT_THROW(meter.Field("Read", &Meter::level), std::logic_error);
    EXPECT_THROW(meter.Overload("Missing", &Meter::ReadAt), std::logic_error) << "an overload of nothing";
    // Works because "Read" already has an entry, and the refused attempts above did not spoil it.
    meter.Overload("Read", &Meter::ReadAt);
    meter.Property("level", &Meter::Level, &Meter::SetLevel);
    const TypeInfo& info = meter.Info();
    EXPECT_TRUE(info.FindCallable("Read")->overloaded);
    // Getter and setter share the name "level"; the form picks between them. The setter takes the
    // new value, the getter takes nothing.
    const CallableInfo* setter = info.FindCallable("level", CallableInfo::Form::Setter);
    ASSERT_NE(setter, nullptr) << "a property's setter has an entry of its own";
    EXPECT_EQ(setter->arguments.size(), 1u);
    EXPECT_EQ(info.FindCallable("level", CallableInfo::Form::Getter)->arguments.size(), 0u);
    // None of Meter's callables takes more than one argument, so two defaults cannot fit.
    EXPECT_THROW(meter.Defaults({1, 2}), std::logic_error) << "more defaults than arguments";
}

class TypeRegistryTest : public EngineTest {};

TEST_F(TypeRegistryTest, HandlesCheckTheRegisteredTypeOfTheirTarget) {
    Ref<SceneObject> object = SceneObject::Create("Rig");
    Ref<Camera> camera = object->AddComponent<Camera>();
    Ref<Gauge> gauge = object->AddComponent<Gauge>();

    // The same slot seen through handles of other types: only matching types resolve.
    EXPECT_EQ(Ref<Camera>::FromId(gauge.Id()), nullptr);
    EXPECT_EQ(Ref<SceneObject>::FromId(camera.Id()), nullptr);
    EXPECT_EQ(Ref<Component>::FromId(camera.Id()).Get(), camera.Get());
    // The cast goes by the target's registered type, not by the handle's static one: a Camera held
    // as a Component is still no Gauge.
    EXPECT_EQ(RefCast<Gauge>(Ref<Component>(camera)), nullptr);
    EXPECT_EQ(RefCast<Gauge>(Ref<Component>(gauge)), gauge);
    EXPECT_EQ(ObjectTable::Instance().Resolve(camera.Id(), TypeOf<Component>()), camera.Get());
    EXPECT_EQ(ObjectTable::Instance().Resolve(camera.Id(), TypeOf<Gauge>()), nullptr);
    // Camera and Gauge both match Component; the camera was added first.
    EXPECT_EQ(object->GetComponent<Component>(), Ref<Component>(camera)) << "first component that is one";
    EXPECT_EQ(object->GetComponent("Component"), Ref<Component>(camera)) << "by a base's name too";

    // Destruction takes effect at once, so the old id must stop resolving without a frame in
    // between.
    engine->DestroyImmediate(object);
    EXPECT_EQ(Ref<Component>::FromId(camera.Id()), nullptr);
    EXPECT_THROW(camera->depth = 1, std::logic_error) << "using a destroyed target is a programming error";
}

TEST_F(TypeRegistryTest, CallablesCheckTheirArguments) {
    Ref<Gauge> gauge = SceneObject::Create("Dial")->AddComponent<Gauge>();
    gauge->level = 3;
    const CallableInfo* scale = TypeOf<Gauge>().FindCallable("Scale");
    ASSERT_NE(scale, nullptr);
    ASSERT_EQ(scale->arguments.size(), 2u);
    EXPECT_EQ(scale->arguments[1].kind, FieldKind::String);
    EXPECT_TRUE(scale->returnsValue);

    // With level at 3 the call returns 3 * 4 = 12, and the text ends up in lastWhy.
    const FieldValue args[] = {FieldValue(4), FieldValue("because")};
    auto result = scale->Call(gauge.Get(), args);
    ASSERT_TRUE(result) << result.Error();
    EXPECT_EQ(*result, FieldValue(12));
    EXPECT_EQ(gauge->lastWhy, "because");

    const FieldValue wrongKind[] = {FieldValue("four"), FieldValue("x")};
    // The message counts arguments from one, so the first value is "argument 1".
    EXPECT_THAT(scale->Call(gauge.Get(), wrongKind).Error(), HasSubstr("argument 1"));
    EXPECT_THAT(scale->Call(gauge.Get(), std::span<const FieldValue>(args, 1)).Error(), HasSubstr("takes 2 arguments"));
    Ref<Camera> camera = gauge->Owner().AddComponent<Camera>();
    // The instance is passed as an object of another type; its registered type is checked at run
    // time, before the member function is called on it.
    EXPECT_THAT(scale->Call(camera.Get(), args).Error(), HasSubstr("needs an instance of Gauge"));

    // A field takes only what its member holds, and a value of the wrong kind is a failure.
    const FieldInfo* level = TypeOf<Gauge>().FindField("level");
    for (const FieldValue& refused : {FieldValue(300), FieldValue(-1), FieldValue("7"), FieldValue(2.5)}) {
        EXPECT_FALSE(level->set(*gauge, refused)) << "left the member as it was";
        // A plain cast would have stored 44 for 300 (300 - 256) and 255 for -1, so the check must
        // precede the assignment.
        EXPECT_EQ(gauge->level, 3);
    }
    EXPECT_TRUE(level->set(*gauge, FieldValue(255)));
    EXPECT_EQ(gauge->level, 255);
    gauge->level = 3;

    // Inherited surface and static functions.
    const CallableInfo* setActive = TypeOf<SceneObject>().FindCallable("SetActive");
    const FieldValue off[] = {FieldValue(false)};
    ASSERT_TRUE(setActive->Call(&gauge->Owner(), off));
    EXPECT_FALSE(gauge->Owner().ActiveSelf());
    const CallableInfo* find = TypeOf<SceneObject>().FindCallable("Find");
    SceneObject::Create("Target");
    const FieldValue name[] = {FieldValue("Target")};
    // Find is static, so it is called with no instance.
    auto found = find->Call(nullptr, name);
    ASSERT_TRUE(found);
    // An object comes back as a RefValue holding an id; a handle made from that id must meet the
    // same object.
    EXPECT_EQ(Ref<SceneObject>::FromId(found->As<RefValue>()->id), SceneObject::Find("Target"));
}

TEST_F(TypeRegistryTest, FieldKindsReadTheirTemplateFormsAndRefuseOthers) {
    // Wraps the given fields in a Gauge on object "G", which has a child "Eye" with a Camera for
    // references to point at.
    auto parse = [](const std::string& fields) {
        return ObjectTemplate::Parse(R"({"name": "G", "children": [{"name": "Eye", "components": [{"type": "Camera"}]}],
            "components": [{"type": "Gauge", "fields": )" + fields + "}]}",
                                     "gauge.template.json");
    };
    auto good = parse(R"({"level": 255, "reading": -2.5, "mood": "Angry", "marks": [1, 2, 3],
                          "eye": {"ref": "G/Eye", "component": "Camera"}, "turn": [0, 0, 1, 0], "face": "Assets/face.png"})");
    ASSERT_TRUE(good) << good.Error();
    Ref<SceneObject> made = Instantiate(*good);
    Ref<Gauge> gauge = made->GetComponent<Gauge>();
    EXPECT_EQ(gauge->level, 255);
    EXPECT_EQ(gauge->reading, -2.5f);
    EXPECT_EQ(gauge->mood, Mood::Angry);
    EXPECT_EQ(gauge->marks, (std::vector<int>{1, 2, 3}));
    // The path "G/Eye" names a place in the template; in the instance it must lead to that
    // instance's own child.
    EXPECT_EQ(gauge->eye, made->FindChild("Eye")->GetComponent<Camera>());
    // [0, 0, 1, 0] is z = 1 and w = 0, which the w-first constructor writes as (0, 0, 0, 1).
    EXPECT_EQ(gauge->turn, glm::quat(0, 0, 0, 1));
    EXPECT_EQ(gauge->face.path, "Assets/face.png");
    EXPECT_TRUE(parse(R"({"mood": 5})")) << "an enumeration value by number";

    struct Case {
        const char* fields;
        const char* message;
    };
    // These must fail in Parse, before an object is made. 18446744073709551615 is 2^64 - 1, too
    // large for a signed 64-bit integer, and 1e39 fits a double but exceeds a float's largest
    // value, about 3.4e38.
    const Case bad[] = {
        {R"({"level": 256})", "out of range"},
        {R"({"level": -1})", "out of range"},
        {R"({"level": 18446744073709551615})", "out of range"},
        {R"({"level": 1.5})", "an integer"},
        {R"({"reading": 1e39})", "a finite number"},
        {R"({"reading": "1"})", "a finite number"},
        {R"({"mood": "Sleepy"})", "\"Sleepy\" is not a value of Mood"},
        {R"({"mood": 3})", "3 is not a value of Mood"},
        {R"({"marks": [1, "2"]})", "item 1"},
        {R"({"marks": 1})", "an array"},
        {R"({"eye": {"ref": "G", "component": "Gauge"}})", "a Gauge is not a Camera"},
        {R"({"eye": {"ref": "G/Eye"}})", "needs \"component\""},
        {R"({"turn": [0, 0, 1]})", "[x, y, z, w]"},
        {R"({"face": 3})", "an asset path"},
    };
    for (const Case& c : bad) {
        auto parsed = parse(c.fields);
        EXPECT_FALSE(parsed) << c.fields;
        EXPECT_THAT(parsed.Error(), HasSubstr(c.message)) << c.fields;
        EXPECT_THAT(parsed.Error(), HasSubstr("G Gauge.")) << "names the place: " << c.fields;
    }
}

TEST_F(TypeRegistryTest, CameraRectanglesComeFromTemplates) {
    auto asset = ObjectTemplate::Parse(
        R"({"name": "Cam", "components": [{"type": "Camera", "fields": {"rect": [0.25, 0, 0.5, 1], "depth": 2}}]})",
        "cam.template.json");
    ASSERT_TRUE(asset) << asset.Error();
    Ref<Camera> camera = Instantiate(*asset)->GetComponent<Camera>();
    // 0.25 and 0.5 have exact binary forms, so comparing for equality is sound.
    EXPECT_EQ(camera->rect, (Rect{0.25f, 0, 0.5f, 1}));
    EXPECT_EQ(camera->depth, 2);
}

}  // namespace
}  // namespace Vela::Engine::Testing
