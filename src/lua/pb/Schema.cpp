/*
 * Grows a descriptor pool from serialized descriptor sets and hands out layouts built from it.
 * Load adds files, FindMessage resolves a type name once and caches the result, and LayoutOf
 * builds a layout the first time its type is needed. Nested types are therefore resolved lazily,
 * and a message that contains itself causes no endless construction. Layouts point into the pool,
 * so Clear drops them together with it.
 */
#include "Schema.h"

#include <vector>

#include <google/protobuf/descriptor.pb.h>

namespace Vela::LuaPb {
namespace {

using google::protobuf::DescriptorPool;
using google::protobuf::FileDescriptorProto;

// Keeps the first error of a file's build, worded like protoc's.
class FirstError : public DescriptorPool::ErrorCollector {
public:
    void AddError(const std::string& filename, const std::string& element_name,
                  const google::protobuf::Message*, ErrorLocation, const std::string& message) override {
        if (!text.empty()) return;
        text = filename + ": " + (element_name.empty() ? "" : element_name + ": ") + message;
    }
    std::string text;
};

}  // namespace

Schema::Schema() : m_pool(std::make_unique<DescriptorPool>()) {}

std::string Schema::Load(std::string_view serializedSet) {
    if (serializedSet.empty()) return "empty descriptor set";
    google::protobuf::FileDescriptorSet set;
    // ParseFromArray takes its size as an int; a larger size would not survive the cast.
    if (serializedSet.size() > static_cast<size_t>(INT32_MAX) ||
        !set.ParseFromArray(serializedSet.data(), static_cast<int>(serializedSet.size())))
        return "not a serialized FileDescriptorSet";

    // protoc lists imports before the files that use them, but a hand-made set need not: build
    // whatever has all its imports, until nothing is left or nothing more can be built.
    std::vector<const FileDescriptorProto*> pending;
    for (const FileDescriptorProto& file : set.file())
        if (m_pool->FindFileByName(file.name()) == nullptr) pending.push_back(&file);
    // If b imports a but is listed first, b waits while the first pass builds a, and the second
    // pass builds b.
    while (!pending.empty()) {
        std::vector<const FileDescriptorProto*> waiting;
        for (const FileDescriptorProto* file : pending) {
            if (m_pool->FindFileByName(file->name()) != nullptr) continue;  // listed twice
            bool ready = true;
            for (const std::string& dependency : file->dependency())
                if (m_pool->FindFileByName(dependency) == nullptr) ready = false;
            if (!ready) {
                waiting.push_back(file);
                continue;
            }
            FirstError error;
            if (m_pool->BuildFileCollectingErrors(*file, &error) == nullptr)
                return error.text.empty() ? file->name() + ": cannot be built" : error.text;
        }
        // This pass built nothing, so another would go the same way: an import is missing, or
        // files import one another in a circle.
        if (waiting.size() == pending.size()) {
            const FileDescriptorProto& file = *waiting.front();
            for (const std::string& dependency : file.dependency())
                if (m_pool->FindFileByName(dependency) == nullptr)
                    return file.name() + ": imports \"" + dependency +
                           "\", which is neither loaded nor buildable from the set";
        }
        pending = std::move(waiting);
    }
    return {};
}

const MessageLayout* Schema::FindMessage(std::string_view name) {
    if (name.starts_with('.')) name.remove_prefix(1);
    if (const auto found = m_byName.find(name); found != m_byName.end()) return found->second;
    const auto* descriptor = m_pool->FindMessageTypeByName(std::string(name));
    // An unknown name is not cached, so a later Load can still make it known.
    if (descriptor == nullptr) return nullptr;
    const MessageLayout* layout = &LayoutOf(descriptor);
    m_byName.emplace(std::string(name), layout);
    return layout;
}

const MessageLayout& Schema::LayoutOf(const FieldLayout& field) {
    if (field.message == nullptr) field.message = &LayoutOf(field.descriptor->message_type());
    return *field.message;
}

const MessageLayout& Schema::LayoutOf(const google::protobuf::Descriptor* descriptor) {
    // The unique_ptr keeps a layout's address fixed when the map rehashes; m_byName and
    // FieldLayout::message hold bare pointers to it.
    auto& slot = m_layouts[descriptor];
    if (!slot) slot = std::make_unique<MessageLayout>(descriptor);
    return *slot;
}

// Layout references handed out earlier dangle after this, so no encode or decode may still be
// using one.
void Schema::Clear() {
    m_byName.clear();
    m_layouts.clear();
    m_pool = std::make_unique<DescriptorPool>();
}

}  // namespace Vela::LuaPb
