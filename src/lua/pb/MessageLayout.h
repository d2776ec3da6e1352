#pragma once
// What encoding and decoding need of one message type, worked out once from its descriptor:
// fields by number and by name, their wire kinds, defaults and oneof groups.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <google/protobuf/descriptor.h>

namespace Vela::LuaPb {

struct MessageLayout;

struct FieldLayout {
    const google::protobuf::FieldDescriptor* descriptor = nullptr;
    std::string name;
    std::uint32_t number = 0;
    google::protobuf::FieldDescriptor::Type type = google::protobuf::FieldDescriptor::TYPE_INT32;
    std::uint8_t wireType = 0;  // of one element, unpacked
    bool repeated = false;
    bool packed = false;    // how repeated elements are written
    bool packable = false;  // whether packed elements are accepted when read
    bool map = false;
    bool checkUtf8 = false;            // proto3 string fields must hold UTF-8
    bool skipDefaultOnEncode = false;  // implicit presence: a default value is not written
    int oneof = -1;                    // index into MessageLayout::oneofs, or -1
    // Resolved on first use through Schema::LayoutOf: the message (or map entry) type.
    mutable const MessageLayout* message = nullptr;
    // Filled on first decode: where the decoder's string table keeps the field's name, and the
    // names of its enum values by number (from enumLowest; empty for sparse enums).
    mutable int nameSlot = 0;
    mutable bool enumSlotsMade = false;
    mutable std::int32_t enumLowest = 0;
    mutable std::vector<int> enumSlots;
};

struct MessageLayout {
    const google::protobuf::Descriptor* descriptor = nullptr;
    std::vector<FieldLayout> fields;       // in field-number order
    std::vector<int> fieldsWithDefault;    // indices decoded to a default value when absent
    std::vector<int> requiredFields;       // proto2 `required`
    std::vector<std::vector<int>> oneofs;  // member field indices of each real oneof

    explicit MessageLayout(const google::protobuf::Descriptor* descriptor);

    const FieldLayout* FindByNumber(std::uint32_t number) const {
        if (number < m_byNumber.size()) {
            const int index = m_byNumber[number];
            return index < 0 ? nullptr : &fields[static_cast<size_t>(index)];
        }
        return FindSparse(number);
    }
    const FieldLayout* FindByName(std::string_view name) const;
    int IndexOf(const FieldLayout& field) const { return static_cast<int>(&field - fields.data()); }

private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    const FieldLayout* FindSparse(std::uint32_t number) const;

    std::vector<int> m_byNumber;  // dense table for the usual small field numbers
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> m_byName;
};

}  // namespace Vela::LuaPb
