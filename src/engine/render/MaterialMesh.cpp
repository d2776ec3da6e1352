// The readers of material and mesh payloads.

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace Vela::Engine {
namespace {

// The type is tested first because get<double>() throws on a value such as a string or a list.
bool FiniteNumber(const nlohmann::json& j) {
    return j.is_number() && std::isfinite(j.get<double>());
}

}  // namespace

// Keys that are absent keep the defaults of MaterialValues and unknown keys are ignored, but a
// known key of the wrong type, null included, fails the whole payload.
Result<MaterialValues> Material::Parse(std::string_view json) {
    auto fail = [](const std::string& why) { return Failure{"not a usable material: " + why}; };
    // The last argument turns off parse exceptions, so malformed text comes back as a discarded
    // value for the next line to refuse.
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("it is not a JSON object");
    MaterialValues values;
    if (auto shader = doc.find("shader"); shader != doc.end()) {
        if (!shader->is_string()) return fail("\"shader\" is not a text");
        values.shader = shader->get<std::string>();
    }
    if (auto color = doc.find("color"); color != doc.end()) {
        if (!color->is_array() || color->size() != 4) return fail("\"color\" is not four numbers");
        for (auto& c : *color)
            if (!FiniteNumber(c)) return fail("\"color\" is not four numbers");
        values.color = Color{(*color)[0].get<float>(), (*color)[1].get<float>(), (*color)[2].get<float>(),
                             (*color)[3].get<float>()};
    }
    if (auto texture = doc.find("mainTexture"); texture != doc.end()) {
        if (!texture->is_string()) return fail("\"mainTexture\" is not a text");
        values.mainTexture.path = texture->get<std::string>();
    }
    return values;
}

// Vertices are read before triangles because each index is checked against the final vertex count.
// A missing "triangles" key is accepted and gives a mesh with vertices alone.
Result<MeshData> Mesh::Parse(std::string_view json) {
    auto fail = [](const std::string& why) { return Failure{"not a usable mesh: " + why}; };
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("it is not a JSON object");
    MeshData mesh;
    auto vertices = doc.find("vertices");
    if (vertices == doc.end() || !vertices->is_array()) return fail("it has no \"vertices\" list");
    mesh.vertices.reserve(vertices->size());
    for (auto& v : *vertices) {
        // The list test must come before v[0], which would throw on a plain number.
        if (!v.is_array() || v.size() != 3 || !FiniteNumber(v[0]) || !FiniteNumber(v[1]) ||
            !FiniteNumber(v[2]))
            return fail("vertex " + std::to_string(mesh.vertices.size()) + " is not three numbers");
        glm::vec3 p{v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        // The first vertex seeds both bounds. Growing them from their zero defaults would pull the
        // origin in: a lone vertex (5, 5, 5) would get a minimum of (0, 0, 0). With no vertices
        // the bounds stay zero.
        if (mesh.vertices.empty()) mesh.boundsMin = mesh.boundsMax = p;
        mesh.boundsMin = glm::min(mesh.boundsMin, p);
        mesh.boundsMax = glm::max(mesh.boundsMax, p);
        mesh.vertices.push_back(p);
    }
    if (auto triangles = doc.find("triangles"); triangles != doc.end()) {
        if (!triangles->is_array() || triangles->size() % 3 != 0)
            return fail("\"triangles\" is not a list of index triples");
        mesh.triangles.reserve(triangles->size());
        for (auto& i : *triangles) {
            // Compared as long long so that a huge index is refused before it is narrowed to int.
            // With 4 vertices, 0 to 3 pass; 4, -1 and 1.0 fail.
            if (!i.is_number_integer() || i.get<long long>() < 0 ||
                i.get<long long>() >= (long long)mesh.vertices.size())
                return fail("a triangle index does not name a vertex");
            mesh.triangles.push_back(i.get<int>());
        }
    }
    return mesh;
}

}  // namespace Vela::Engine
