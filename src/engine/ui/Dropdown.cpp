/*
 * Keeps a chosen option index, shows it in the caption and opens a list cloned from a template to
 * pick another. Clicks, submit and cancel lead to Show and Hide, and a set m_list means the list
 * is open. Clicking a row sets the value, which tells the listeners, and then hides the list.
 * While the list is open, OnUpdate watches the selection and closes it once the selection moves
 * elsewhere.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Images.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

namespace Vela::Engine {
Dropdown::Dropdown() {
    SetHandles(kPointerEnter | kPointerExit | kPointerDown | kPointerUp | kPointerClick | kSelect | kDeselect | kMove | kSubmit |
               kCancel);
}

void Dropdown::SetValue(int index) { Set(index, true); }
void Dropdown::SetValueWithoutNotify(int index) { Set(index, false); }

// With three options, index 7 becomes 2. With no options the upper bound is held at 0, so the
// value becomes 0.
void Dropdown::Set(int index, bool notify) {
    const int last = static_cast<int>(optionTexts.size()) - 1;
    const int clamped = std::clamp(index, 0, std::max(0, last));
    // The option's text may have changed under the same index, so the caption is refreshed, but
    // listeners are not called.
    if (clamped == value) {
        RefreshShownValue();
        return;
    }
    value = clamped;
    RefreshShownValue();
    // Comes last: listeners see the new value and caption, and nothing here touches the dropdown
    // after they return, when one may have destroyed it.
    if (notify) onValueChanged.Invoke(value);
}

// An index outside the options clears the caption. The sign is tested first because a negative
// value would turn huge in the cast.
void Dropdown::RefreshShownValue() {
    const bool has = value >= 0 && static_cast<size_t>(value) < optionTexts.size();
    if (Text* caption = captionText.Get()) caption->SetText(has ? optionTexts[static_cast<size_t>(value)] : std::string());
    if (Image* picture = captionImage.Get()) {
        // There may be fewer images than texts; an option without one disables the caption image.
        const bool image = has && static_cast<size_t>(value) < optionImages.size() && !optionImages[value].path.empty();
        picture->sprite = image ? optionImages[static_cast<size_t>(value)] : AssetPath{};
        picture->SetEnabled(image);
    }
}

void Dropdown::Show() {
    if (m_list || !IsActiveAndEnabled() || !IsInteractable()) return;
    SceneObject* blueprint = listTemplate.Get();
    if (!blueprint || optionTexts.empty()) return;
    // The copy goes beside the template, under the same parent.
    Ref<SceneObject> list = Instantiate(*blueprint, blueprint->Parent());
    if (!list) return;
    list->SetName(blueprint->Name() + " (list)");
    // The first button found serves as the model for the rows. Without one the copy is destroyed
    // before m_list is set, so the dropdown still counts as closed.
    Ref<Button> itemTemplate = list->GetComponentInChildren<Button>(true);
    if (!itemTemplate) {
        Owner().GetEngine().DestroyImmediate(list);
        return;
    }
    Ref<SceneObject> itemObject = itemTemplate->OwnerRef();
    Ref<SceneObject> content = itemObject->Parent();
    // The model row stays in the list but hidden; each copy of it is activated on its own.
    itemObject->SetActive(false);
    m_list = list;
    m_items.clear();
    // Listeners hold this reference and test it before use, since the dropdown may be gone by the
    // time a row is clicked.
    Ref<Dropdown> self(this);
    for (size_t i = 0; i < optionTexts.size(); ++i) {
        Ref<SceneObject> item = Instantiate(*itemObject, content);
        item->SetName("Item " + std::to_string(i));
        item->SetActive(true);
        if (Ref<Text> label = item->GetComponentInChildren<Text>(true)) label->SetText(optionTexts[i]);
        if (Ref<Image> picture = item->GetComponentInChildren<Image>(true); picture && i < optionImages.size())
            picture->sprite = optionImages[i];
        const int index = static_cast<int>(i);
        item->GetComponent<Button>()->onClick.AddListener([self, index] {
            if (!self) return;
            self->SetValue(index);
            // A listener of the new value may have closed the window the dropdown is on.
            if (self) self->Hide();
        });
        m_items.push_back(item);
    }
    // The list is shown once its rows are filled in; OnEnable deactivated the template it was
    // copied from.
    m_list->SetActive(true);
}

void Dropdown::Hide() {
    m_items.clear();
    if (Ref<SceneObject> list = m_list) {
        // Cleared before the destroy request, so the dropdown counts as closed at once and a
        // second Hide does nothing.
        m_list.Reset();
        Owner().GetEngine().Destroy(*list);  // at the end of the frame: the click that closes it may still be running
    }
}

void Dropdown::OnPointerClick(PointerEventData& data) {
    if (data.button != PointerButton::Left) return;
    if (m_list) Hide();
    else Show();
}

void Dropdown::OnSubmit() { Show(); }
void Dropdown::OnCancel() { Hide(); }

// The template is only a model to copy, so it is hidden whenever the dropdown is enabled.
void Dropdown::OnEnable() {
    Selectable::OnEnable();
    if (SceneObject* blueprint = listTemplate.Get()) blueprint->SetActive(false);
    RefreshShownValue();
}

// The list sits under the template's parent, which need not be below this object, so it has to be
// closed explicitly.
void Dropdown::OnDisable() {
    Hide();
    Selectable::OnDisable();
}

void Dropdown::OnUpdate() {
    Selectable::OnUpdate();
    if (!m_list) return;
    // Open while the selection is the dropdown or in its list; anything else closes it.
    Ref<EventSystem> events = EventSystem::Current();
    Ref<SceneObject> selected = events ? events->CurrentSelectedGameObject() : Ref<SceneObject>();
    // With no event system or nothing selected, `selected` is null and the list closes too.
    if (selected != Owner().Self() && !(selected && selected->GetTransform().IsChildOf(m_list->GetTransform()))) Hide();
}

}  // namespace Vela::Engine
