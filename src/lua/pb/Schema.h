#pragma once
// The message types one Lua state has loaded: a descriptor pool that grows with every loaded
// descriptor set, and the layouts of the types encoded or decoded so far.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <google/protobuf/descriptor.h>

#include "MessageLayout.h"

namespace Vela::LuaPb {

class Schema {
public:
    Schema();

    // Adds the files of a serialized FileDescriptorSet (protoc --descriptor_set_out). Files
    // already loaded are skipped; on an error the files built before it stay loaded. Returns an
    // empty text, or what went wrong.
    std::string Load(std::string_view serializedSet);

    // A fully qualified message name, with or without the leading ".". Null when unknown.
    const MessageLayout* FindMessage(std::string_view name);

    // The layout of a message or map-entry field's type.
    const MessageLayout& LayoutOf(const FieldLayout& field);

    // Forgets every loaded type.
    void Clear();

private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    const MessageLayout& LayoutOf(const google::protobuf::Descriptor* descriptor);

    std::unique_ptr<google::protobuf::DescriptorPool> m_pool;
    std::unordered_map<const google::protobuf::Descriptor*, std::unique_ptr<MessageLayout>> m_layouts;
    std::unordered_map<std::string, const MessageLayout*, NameHash, std::equal_to<>> m_byName;
};

}  // namespace Vela::LuaPb
