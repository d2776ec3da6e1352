#pragma once
// Colour text, stopping points, physics rays, layers and a property dump for framework code.

#include <limits>
#include <span>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/Geometry.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"

namespace Vela::Tool {

class GameUtils {
public:
    // Components × 255, rounded to the nearest (halves away from zero), as "RRGGBBAA" upper-case
    // hex. Values outside 0..1 count as the nearest end (NaN as 0).
    static std::string ColorToHex(Engine::Color color);
    // Characters 0–1, 2–3, 4–5 as R, G, B; 6–7 as alpha when the text has exactly 8, else opaque.
    // Fewer than 6 characters or one that is not a hex digit: opaque white, with an error line.
    static Engine::Color HexToColor(std::string_view hex);

    // The point at distance `dis` from `end` towards `start`. Equal points have no direction
    // between them: `end` is returned, with a warning.
    static glm::vec3 CalStopPos(glm::vec3 start, glm::vec3 end, float dis);

    // A physics ray from `start` towards `end`, at most `distance` long; true with the nearest hit.
    static bool Raycast(glm::vec3 start, glm::vec3 end, Engine::RaycastHit& hit, float distance);
    static bool Raycast(glm::vec3 start, glm::vec3 end, Engine::RaycastHit& hit, float distance,
                        int layerMask);

    // (t[0], t[1], t[2]); missing numbers are 0, with a warning.
    static glm::vec3 Vector3(std::span<const float> t);

    // Puts on `layer` every object under `tran` (itself and inactive ones included) that carries a
    // component of kind T.
    template <class T>
    static void SetLayerInChildren(Engine::Ref<Engine::SceneObject> tran, int layer) {
        if (!tran) return;
        VisitTree(*tran, [layer](Engine::SceneObject& object) {
            if (object.GetComponent<T>()) object.SetLayer(layer);
        });
    }

    // Logs at error level "PrintAllPropertyInfo >> " + type name + ":" and then one line
    // name + ":" + value for every property of the object's registered type, its bases' included.
    static void PrintAllPropertyInfo(Engine::Ref<Engine::Object> obj);

private:
    template <class Visit>
    static void VisitTree(Engine::SceneObject& object, Visit&& visit) {
        visit(object);
        for (size_t i = 0; i < object.ChildCount(); ++i)
            if (Engine::Ref<Engine::SceneObject> child = object.Child(i)) VisitTree(*child, visit);
    }
};

}  // namespace Vela::Tool
