/*
 * Turns elapsed time into a cell number and draws that cell as one quad. OnUpdate feeds SetIndex,
 * which stores the cell and marks the mesh dirty for OnPopulateMesh. The cell count is fixed in
 * OnEnable, so later grid changes leave the wrap point alone until the next enable.
 */
#include "ui/anim/SequenceImage.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

using namespace Vela::Engine;

void SequenceImage::OnEnable() {
    m_timer = 0;
    m_cell = 0;
    // Multiplied as long long, since two large int fields could overflow before the clamp.
    const long long cells =
        ImageCount > 0 ? ImageCount : (long long)std::max(1, RowCount) * std::max(1, ColCount);
    m_count = static_cast<int>(std::clamp(cells, 1LL, (long long)INT_MAX));
    SetVerticesDirty();
}

void SequenceImage::OnUpdate() {
    m_timer += Owner().GetEngine().DeltaTime();
    const double index = std::floor(m_timer * double(Speed));
    // Converting an out-of-range double to int is undefined, hence the clamp.
    SetIndex(std::isfinite(index) ? static_cast<int>(std::clamp(index, double(INT_MIN), double(INT_MAX)))
                                  : 0);
}

void SequenceImage::SetIndex(int index) {
    if (index == m_cell) return;
    if (Once && index >= m_count) {
        Owner().SetActive(false);
    } else {
        // The second modulo lifts negatives: with 8 cells, -1 becomes 7.
        m_cell = ((index % m_count) + m_count) % m_count;
    }
    SetVerticesDirty();
}

void SequenceImage::CellUv(int cell, int rows, int columns, glm::vec2& origin, glm::vec2& size) {
    rows = std::max(1, rows);
    columns = std::max(1, columns);
    size = {1.0f / float(columns), 1.0f / float(rows)};
    // V grows upwards while rows count down: in 2 rows of 4, cell 5 starts at (0.25, 0) and cell 0
    // at (0, 0.5).
    origin = {float(cell % columns) / float(columns), float(rows - cell / columns - 1) / float(rows)};
}

void SequenceImage::OnPopulateMesh(VertexStream& stream) {
    Ref<RectTransform> rect = GetRectTransform();
    if (!rect) return;
    const Rect r = rect->GetRect();
    glm::vec2 uv, size;
    CellUv(m_cell, RowCount, ColCount, uv, size);
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    stream.AddVertex({{x0, y0, 0}, color, uv});
    stream.AddVertex({{x0, y1, 0}, color, {uv.x, uv.y + size.y}});
    stream.AddVertex({{x1, y1, 0}, color, uv + size});
    stream.AddVertex({{x1, y0, 0}, color, {uv.x + size.x, uv.y}});
    stream.AddTriangle(0, 1, 2);
    stream.AddTriangle(2, 3, 0);
}
