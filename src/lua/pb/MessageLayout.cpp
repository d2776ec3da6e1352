/*
 * Turns a protobuf descriptor into the tables that encoding and decoding look fields up in. The
 * constructor sorts the fields by number, and the indices kept in the default, required and oneof
 * lists and in both lookup tables are positions in that sorted vector, so reordering or inserting
 * fields later would break them all. Numbers covered by the dense table are found by index, others
 * by binary search over the same order.
 */
#include "MessageLayout.h"

#include <algorithm>

namespace Vela::LuaPb {
namespace {

using google::protobuf::FieldDescriptor;

// Field numbers up to this get a slot in the dense table; larger ones are searched.
constexpr std::uint32_t kDenseNumberLimit = 1024;

std::uint8_t WireTypeOf(FieldDescriptor::Type type) {
    switch (type) {
        case FieldDescriptor::TYPE_DOUBLE:
        case FieldDescriptor::TYPE_FIXED64:
        case FieldDescriptor::TYPE_SFIXED64:
            return 1;
        case FieldDescriptor::TYPE_FLOAT:
        case FieldDescriptor::TYPE_FIXED32:
        case FieldDescriptor::TYPE_SFIXED32:
            return 5;
        case FieldDescriptor::TYPE_STRING:
        case FieldDescriptor::TYPE_BYTES:
        case FieldDescriptor::TYPE_MESSAGE:
            return 2;
        case FieldDescriptor::TYPE_GROUP:
            return 3;
        default:
            return 0;
    }
}

// Repeated is tested first because a repeated message field is also CPPTYPE_MESSAGE and would
// otherwise be left absent instead of decoding to an empty list.
bool DecodesToDefault(const FieldDescriptor& field) {
    if (field.is_repeated()) return true;  // an empty list or map
    if (field.cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) return false;
    if (field.containing_oneof() != nullptr) return false;  // a oneof, or proto3 `optional`
    return true;  // proto3 implicit presence, or proto2 with its declared default
}

}  // namespace

MessageLayout::MessageLayout(const google::protobuf::Descriptor* message) : descriptor(message) {
    std::vector<const FieldDescriptor*> sorted;
    for (int i = 0; i < message->field_count(); ++i) sorted.push_back(message->field(i));
    std::sort(sorted.begin(), sorted.end(),
              [](const FieldDescriptor* a, const FieldDescriptor* b) { return a->number() < b->number(); });

    for (int i = 0; i < message->real_oneof_decl_count(); ++i) oneofs.emplace_back();
    const bool proto3 = message->file()->syntax() == google::protobuf::FileDescriptor::SYNTAX_PROTO3;
    for (const FieldDescriptor* descriptorField : sorted) {
        FieldLayout field;
        field.descriptor = descriptorField;
        field.name = descriptorField->name();
        field.number = static_cast<std::uint32_t>(descriptorField->number());
        field.type = descriptorField->type();
        field.wireType = WireTypeOf(field.type);
        field.repeated = descriptorField->is_repeated();
        field.packed = descriptorField->is_packed();
        field.packable = descriptorField->is_packable();
        field.map = descriptorField->is_map();
        field.checkUtf8 = proto3 && field.type == FieldDescriptor::TYPE_STRING;
        // has_presence is false for repeated fields too, so they are excluded by hand.
        field.skipDefaultOnEncode = !descriptorField->has_presence() && !field.repeated;
        // The place the field takes at the push_back below; the lists filled in between rely on
        // it.
        const int index = static_cast<int>(fields.size());
        // Proto3 `optional` sits in a synthetic oneof, which the real_ calls leave out: such a
        // field keeps oneof at -1, and index() stays within `oneofs`.
        if (const auto* oneof = descriptorField->real_containing_oneof()) {
            field.oneof = oneof->index();
            oneofs[static_cast<size_t>(field.oneof)].push_back(index);
        }
        if (DecodesToDefault(*descriptorField)) fieldsWithDefault.push_back(index);
        if (descriptorField->is_required()) requiredFields.push_back(index);
        m_byName.emplace(field.name, index);
        fields.push_back(std::move(field));
    }

    const std::uint32_t largest = fields.empty() ? 0 : fields.back().number;
    // One slot for each number from 0 up, -1 where no field has it. Fields 1, 3 and 2000 give 1025
    // slots, and 2000 is left to FindSparse.
    m_byNumber.assign(std::min(largest, kDenseNumberLimit) + 1, -1);
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].number <= kDenseNumberLimit) m_byNumber[fields[i].number] = static_cast<int>(i);
}

const FieldLayout* MessageLayout::FindByName(std::string_view name) const {
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : &fields[static_cast<size_t>(found->second)];
}

// Relies on the ascending order made by the constructor: lower_bound stops at the first number not
// below the wanted one, which may be another field or the end.
const FieldLayout* MessageLayout::FindSparse(std::uint32_t number) const {
    const auto found =
        std::lower_bound(fields.begin(), fields.end(), number,
                         [](const FieldLayout& field, std::uint32_t n) { return field.number < n; });
    return found != fields.end() && found->number == number ? &*found : nullptr;
}

}  // namespace Vela::LuaPb
