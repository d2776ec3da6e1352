// Every component type the client registers survives the trip template → objects → template →
// text → template with every one of its fields set to a value that is not its default.

#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "BootFixture.h"
#include "engine/core/FieldKinds.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/TypeRegistry.h"

namespace Vela::Testing {
namespace {

using Json = nlohmann::json;
using Engine::FieldKind;

// A value of the kind that differs from what a fresh component holds. References point into the
// sample hierarchy: the root "Sample" carries the tested component, its child "Target" carries a
// component of the reference's target type.
Json SampleValue(const Engine::ValueType& type, const std::string& targetType) {
    switch (type.kind) {
        case FieldKind::Bool: return true;
        // Stays within a narrow integer's range: a type whose maximum is 1 gets 1, others get 7.
        case FieldKind::Int: return std::min<std::int64_t>(type.max, 7);
        // The fractions used here and below, such as 2.5, 0.125 and 0.75, are exact in binary, so
        // the trip through text cannot change them by rounding.
        case FieldKind::Float: return 2.5;
        case FieldKind::String: return "sample text";
        case FieldKind::Vec2: return {1, 2};
        case FieldKind::Vec3: return {1, 2, 3};
        case FieldKind::Vec4: return {1, 2, 3, 4};
        case FieldKind::Quat: return {0, 0.5, 0.5, 0.5};
        case FieldKind::Color: return {0.5, 0.25, 1, 0.75};
        case FieldKind::Rect: return {0.125, 0.25, 0.5, 0.75};
        case FieldKind::Enum: return type.Enum()->values.back().first;
        // Two items rather than one, so that losing or merging list entries shows.
        case FieldKind::List: return {SampleValue(type.Item(), targetType), SampleValue(type.Item(), targetType)};
        // A braced list of pairs that begin with a string becomes a JSON object, here with the
        // single key "ref", whereas the plain number lists above become arrays.
        case FieldKind::ObjectRef: return {{"ref", "Sample/Target"}};
        case FieldKind::ComponentRef: return {{"ref", "Sample/Target"}, {"component", targetType}};
        case FieldKind::AssetRef: return "Assets/Samples/icon.png";
        case FieldKind::Type: return "SceneObject";
        case FieldKind::Bytes:
        case FieldKind::Function:
        case FieldKind::Struct:
        case FieldKind::Any: break;  // not stored in templates
    }
    return nullptr;
}

// The creatable component type a reference field can point at (the target itself when creatable,
// otherwise the first registered type derived from it).
const Engine::TypeInfo* TargetFor(const Engine::ValueType& type) {
    // A reference may name a base type that cannot be created itself, so the search accepts a
    // creatable type that IsA the target. Null means the field has no target type or nothing
    // registered fits it; the caller treats both as a failure.
    const Engine::TypeInfo* target = type.Target();
    if (!target) return nullptr;
    for (auto& candidate : Engine::TypeRegistry::Instance().Types())
        if (candidate->Creatable() && candidate->IsA(*target)) return candidate.get();
    return nullptr;
}

// Checks in one direction: every field in expected must be in actual with an equal value, while
// extra fields in actual are not reported. Fields are matched by their FieldInfo pointer, which
// both templates take from the type registry. The ASSERT leaves only this helper, so the calling
// test carries on.
void ExpectSameFields(const Engine::ObjectTemplate& expected, const Engine::ObjectTemplate& actual,
                      const std::string& stage) {
    const auto& want = expected.Nodes()[0].components[0];
    const auto& have = actual.Nodes()[0].components[0];
    for (auto& [field, value] : want.fields) {
        auto found = std::find_if(have.fields.begin(), have.fields.end(), [&](auto& f) { return f.first == field; });
        ASSERT_NE(found, have.fields.end()) << stage << ": " << field->name;
        EXPECT_EQ(found->second, value) << stage << ": " << want.type->name << "." << field->name;
    }
}

class TypeWalkTest : public BootTest {};

// For each type, builds a "Sample" object in JSON with every stored field filled in, then compares
// the parsed template with the one captured from the live object and with the one read back from
// text. Both comparisons go against the first parse, so a loss at either stage is named by its
// stage.
TEST_F(TypeWalkTest, EveryComponentTypeRoundTripsEveryField) {
    const Engine::TypeInfo& component = Engine::TypeOf<Engine::Component>();
    int walked = 0;
    for (auto& type : Engine::TypeRegistry::Instance().Types()) {
        if (!type->Creatable() || !type->IsA(component)) continue;
        SCOPED_TRACE(type->name);
        Json fields = Json::object();
        Json target = {{"name", "Target"}, {"components", Json::array()}};
        size_t stored = 0;
        for (const Engine::FieldInfo* field : type->AllFields()) {
            if (!Engine::StoredInTemplates(field->type.kind)) continue;
            ++stored;
            std::string targetType;
            // A component reference, alone or as a list item, resolves only if "Target" carries a
            // component of a fitting type, so one is added for each such field.
            if (field->type.kind == FieldKind::ComponentRef ||
                (field->type.kind == FieldKind::List && field->type.itemKind == FieldKind::ComponentRef)) {
                const Engine::TypeInfo* made = TargetFor(field->type);
                ASSERT_NE(made, nullptr) << field->name << ": no creatable target type";
                targetType = made->name;
                target["components"].push_back({{"type", targetType}});
            }
            fields[field->name] = SampleValue(field->type, targetType);
        }
        // The component is written as disabled, the opposite of a fresh one, so the enabled state
        // is tested along with the fields.
        const Json sample = {{"name", "Sample"},
                             {"components", {{{"type", type->name}, {"enabled", false}, {"fields", fields}}}},
                             {"children", {target}}};
        auto parsed = Engine::ObjectTemplate::Parse(sample.dump(), type->name);
        ASSERT_TRUE(parsed) << parsed.Error();
        // ExpectSameFields walks the fields of the parsed template, so one that parsing dropped
        // would go unnoticed there. Comparing the count with the number written closes that gap.
        ASSERT_EQ(parsed->Nodes()[0].components[0].fields.size(), stored);

        Engine::Ref<Engine::SceneObject> made = Engine::Instantiate(*parsed);
        ASSERT_TRUE(made);
        auto captured = Engine::ObjectTemplate::Capture(*made);
        ExpectSameFields(*parsed, captured, "captured");
        EXPECT_FALSE(captured.Nodes()[0].components[0].enabled);

        auto text = captured.ToJson();
        ASSERT_TRUE(text) << text.Error();
        auto reread = Engine::ObjectTemplate::Parse(*text, "written " + type->name);
        ASSERT_TRUE(reread) << reread.Error() << "\n" << *text;
        ExpectSameFields(*parsed, *reread, "written and read again");
        // Each round uses the same names, so the old "Sample" goes at once and the next type's
        // references cannot meet it.
        engine->DestroyImmediate(made);
        ++walked;
    }
    // Without a lower bound, an empty registry would let the loop do nothing and the test pass.
    EXPECT_GT(walked, 10) << "the walk reached the client's component types";
}

}  // namespace
}  // namespace Vela::Testing
