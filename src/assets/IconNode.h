#pragma once
// One cell of an icon atlas: where it lies in the atlas texture, the sprite that shows it, the icon
// it holds and how many images show it. A cell whose count fell to 0 keeps its pixels and path, so
// the same icon asked for again is found without loading.

#include <cstdint>
#include <string>

#include "engine/render/Sprite.h"

namespace Vela::Tool {

class IconNode {
public:
    // The cell at `row`, `col` of a grid of `gridSize` cells `space` pixels apart; `image` covers it.
    IconNode(std::int32_t row, std::int32_t col, std::int32_t gridSize, std::int32_t space,
             Engine::Ref<Engine::Sprite> image)
        : m_iRow(row),
          m_iCol(col),
          m_iStartPixelRow(col * (gridSize + space)),
          m_iStartPixelCol(row * (gridSize + space)),
          m_Image(image) {}

    std::int32_t V_iRow() const { return m_iRow; }
    std::int32_t V_iCol() const { return m_iCol; }
    // The x and the y of the cell's lower-left pixel.
    std::int32_t V_iStartPixelRow() const { return m_iStartPixelRow; }
    std::int32_t V_iStartPixelCol() const { return m_iStartPixelCol; }
    Engine::Ref<Engine::Sprite> V_Image() const { return m_Image; }
    // The icon held; empty while the cell has never been filled.
    const std::string& V_Path() const { return m_Path; }
    void SetV_Path(std::string path) { m_Path = std::move(path); }
    // Current users; may go below 0 when an icon is released more often than shown.
    std::int32_t V_Ref() const { return m_Ref; }
    void SetV_Ref(std::int32_t count) { m_Ref = count; }

    void F_AddRef() { ++m_Ref; }
    void F_Release() { --m_Ref; }

private:
    std::int32_t m_iRow;
    std::int32_t m_iCol;
    std::int32_t m_iStartPixelRow;
    std::int32_t m_iStartPixelCol;
    Engine::Ref<Engine::Sprite> m_Image;
    std::string m_Path;
    std::int32_t m_Ref = 0;
};

}  // namespace Vela::Tool
