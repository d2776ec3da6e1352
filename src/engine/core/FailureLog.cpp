/*
 * Rethrows the exception being handled to read its message, then resolves the owner's id through
 * the object table and writes both as a single error line.
 */
#include "engine/core/FailureLog.h"

#include <exception>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace Vela::Engine {

std::string DescribeObject(ObjectId id) {
    if (Component* component = Ref<Component>::FromId(id).Get())
        return component->Type().name + " on " + component->Owner().Path();
    if (SceneObject* sceneObject = Ref<SceneObject>::FromId(id).Get()) return sceneObject->Path();
    Object* object = ObjectTable::Instance().Resolve(id);
    return object ? object->Name() : std::string();
}

void LogFailure(std::string_view what, ObjectId owner) {
    std::string message;
    try {
        // Outside a catch block there is nothing to rethrow, and this would call std::terminate,
        // past both handlers below.
        throw;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "unknown exception";
    }
    std::string line = std::string(what) + ": " + message;
    if (std::string where = DescribeObject(owner); !where.empty()) line += " (" + where + ")";
    Log::Error(line);
}

}  // namespace Vela::Engine
