#pragma once
// A dropdown: shows its chosen option (text, and image when it has one) in its caption; a click
// opens the list — copies of the template's first button, one per option, under the template's
// copy — and a click on an option chooses it and closes the list. The list also closes when the
// selection moves to something outside it, and on Cancel.

#include <string>
#include <vector>

#include "engine/core/FieldValue.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace Vela::Engine {

class Image;
class RectTransform;
class Text;

class Dropdown : public Selectable {
public:
    static constexpr std::string_view kTypeName = "Dropdown";
    Dropdown();

    Ref<SceneObject> listTemplate;  // kept inactive; its first button is the item
    Ref<Text> captionText;
    Ref<Image> captionImage;
    std::vector<std::string> optionTexts;
    std::vector<AssetPath> optionImages;  // by position; missing or empty: no image
    int value = 0;
    UiEvent<int> onValueChanged;

    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    void Show();
    void Hide();
    bool IsExpanded() const { return static_cast<bool>(m_list); }
    // The list's option objects while it is shown.
    const std::vector<Ref<SceneObject>>& Items() const { return m_items; }
    void RefreshShownValue();

    void OnPointerClick(PointerEventData& data) override;
    void OnSubmit() override;
    void OnCancel() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void Set(int index, bool notify);

    Ref<SceneObject> m_list;
    std::vector<Ref<SceneObject>> m_items;
};

}  // namespace Vela::Engine
