#pragma once
// Mirrors the graphic on its object about the centre of its rectangle: horizontally, vertically
// or both. Colours, texture coordinates and z stay.

#include "engine/ui/VertexStream.h"

namespace Tessel::UI {

class TesFlippable : public Vela::Engine::MeshModifier {
public:
    static constexpr std::string_view kTypeName = "TesFlippable";

    bool _horizontal = false;
    bool _veritical = false;

    bool horizontal() const { return _horizontal; }
    void SetHorizontal(bool value);
    bool vertical() const { return _veritical; }
    void SetVertical(bool value);

    void ModifyMesh(Vela::Engine::VertexStream& stream) override;
};

}  // namespace Tessel::UI
