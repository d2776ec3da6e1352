#pragma once
// A graphic that shows one cell of a grid sprite sheet (`texture`, cells numbered row by row from
// the top-left) and steps through the cells at `Speed` cells a second; with `Once` it deactivates
// its object after the last cell. Rows and columns below 1 count as 1; a negative index wraps to
// a cell.

#include "engine/core/FieldValue.h"
#include "engine/ui/Graphic.h"

class SequenceImage : public Vela::Engine::Graphic {
public:
    static constexpr std::string_view kTypeName = "SequenceImage";

    Vela::Engine::AssetPath texture;
    int RowCount = 1;
    int ColCount = 1;
    int ImageCount = 0;  // 0: RowCount × ColCount
    float Speed = 30;
    bool Once = false;

    void SetIndex(int index);
    int CurrentCell() const { return m_cell; }
    int CellCount() const { return m_count; }
    // The lower-left texture coordinate and size of a cell.
    static void CellUv(int cell, int rows, int columns, glm::vec2& origin, glm::vec2& size);

    bool DrawsVertices() const override { return true; }
    std::string_view MainTexture() const override { return texture.path; }
    void OnEnable() override;
    void OnUpdate() override;

protected:
    void OnPopulateMesh(Vela::Engine::VertexStream& stream) override;

private:
    double m_timer = 0;
    int m_cell = 0;
    int m_count = 1;
};
