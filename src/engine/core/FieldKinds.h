#pragma once
// One table entry per field kind: what the kind is called, how a template file holds it, and how
// it is read from and written to JSON. Cloning copies `FieldValue`s and remaps their references
// (`ForEachRef`); the script binding adds its push and pull here. A new field kind is one entry.
//
// Forms in template files:
//   bool        true | false                 int      an integer within the member's range
//   float       a finite number               string   a string
//   vec2/3/4    [x, y] / [x, y, z] / [x, y, z, w]
//   quat        [x, y, z, w]                  color    [r, g, b] or [r, g, b, a]
//   rect        [x, y, width, height]         enum     a value's name, or its number
//   list        [item, ...]                   asset    "path" or null
//   object reference     null | {"ref": "Root/Child"}
//   component reference  null | {"ref": "Root/Child", "component": "TypeName"}

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/FieldValue.h"
#include "engine/core/Result.h"
#include "engine/core/TypeInfo.h"

namespace Vela::Engine {

// What reading a reference needs from the template being read.
struct FieldReadContext {
    // The node at `path` (and, with `componentType`, its first component of that type); the
    // component's type is returned in `componentTypeOut`.
    std::function<Result<RefValue>(std::string_view path, const std::string* componentType,
                                   const TypeInfo** componentTypeOut)>
        resolveRef;
};

// What writing a reference needs: the path of a node and the type name of one of its components.
struct FieldWriteContext {
    std::function<Result<nlohmann::json>(const RefValue&)> writeRef;
};

struct FieldKindOps {
    std::string_view name;  // as errors and docs name it
    std::string_view form;  // what a template holds, for error messages
    Result<FieldValue> (*read)(const nlohmann::json& j, const ValueType& type, const FieldReadContext& context);
    Result<nlohmann::json> (*write)(const FieldValue& v, const ValueType& type, const FieldWriteContext& context);
};

const FieldKindOps& KindOps(FieldKind kind);
// False for the kinds that exist only while the program runs (script functions, byte buffers,
// value structs): templates neither hold nor capture them.
bool StoredInTemplates(FieldKind kind);
std::string_view FieldKindName(FieldKind kind);

Result<FieldValue> ReadFieldValue(const nlohmann::json& j, const ValueType& type, const FieldReadContext& context);
Result<nlohmann::json> WriteFieldValue(const FieldValue& v, const ValueType& type, const FieldWriteContext& context);

}  // namespace Vela::Engine
