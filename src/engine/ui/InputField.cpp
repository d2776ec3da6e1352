/*
 * Edits text at a caret and reports it through events. m_chars is what is being edited, one
 * element per code point, and the public text is its UTF-8 copy; a value written straight to text
 * takes effect through SetText, which OnEnable calls. Typing and keys arrive in OnUpdateSelected
 * while the field is focused and end in Changed, which refreshes the graphics and then tells the
 * listeners. A listener may destroy the field, so callers check a Ref before going on.
 */
#include "engine/ui/InputField.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/Input.h"
#include "engine/ui/Text.h"
#include "engine/ui/text/Utf8.h"

namespace Vela::Engine {
namespace {
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
// What no field takes as typed text: control characters other than a new line.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }
constexpr size_t kMaxCharacters = 100'000;
}  // namespace

InputField::InputField() {
    SetHandles(kPointerEnter | kPointerExit | kPointerDown | kPointerUp | kPointerClick | kSelect | kDeselect | kMove |
               kUpdateSelected | kSubmit);
}

// The place matters for a minus sign: a number field takes one only at index 0 and only if it
// holds none yet. A new line is settled first, since the control check would refuse it.
bool InputField::Accepts(char32_t c, size_t at) const {
    if (c == U'\n') return lineType == LineType::MultiLineNewline;
    if (IsControl(c) || c == kReplacementCharacter) return false;
    switch (contentType) {
        case ContentType::Standard:
        case ContentType::Password: return true;
        case ContentType::IntegerNumber: return IsDigit(c) || (c == U'-' && at == 0 && m_chars.find(U'-') == std::u32string::npos);
        case ContentType::DecimalNumber:
            if (IsDigit(c)) return true;
            if (c == U'-') return at == 0 && m_chars.find(U'-') == std::u32string::npos;
            return c == U'.' && m_chars.find(U'.') == std::u32string::npos;
        case ContentType::Alphanumeric: return IsDigit(c) || IsAsciiLetter(c);
    }
    return false;
}

void InputField::Insert(std::u32string_view typed) {
    bool changed = false;
    for (char32_t c : typed) {
        // A limit stops the loop, while a refused character is merely skipped: at a limit of 5
        // with abcd present, typing xyz adds x alone.
        if (characterLimit > 0 && m_chars.size() >= static_cast<size_t>(characterLimit)) break;
        if (m_chars.size() >= kMaxCharacters) break;
        const size_t at = static_cast<size_t>(m_caret);
        if (!Accepts(c, at)) continue;
        m_chars.insert(m_chars.begin() + static_cast<std::ptrdiff_t>(at), c);
        ++m_caret;
        changed = true;
    }
    if (changed) Changed();
}

void InputField::Changed() {
    text = EncodeUtf8(m_chars);
    Show();
    // Comes last, since a listener may destroy the field; no member is touched afterwards.
    onValueChanged.Invoke(text);
}

void InputField::Show() {
    if (Text* shown = textComponent.Get())
        shown->SetText(contentType == ContentType::Password ? std::string(m_chars.size(), '*') : text);
    if (Graphic* hint = placeholder.Get()) hint->SetEnabled(m_chars.empty());
}

void InputField::SetText(std::string value) {
    const std::vector<char32_t> decoded = DecodeUtf8(value, kMaxCharacters);
    m_chars.clear();
    m_caret = 0;
    const std::u32string incoming(decoded.begin(), decoded.end());
    // Through the same checks as typing, without the events.
    for (char32_t c : incoming) {
        if (characterLimit > 0 && m_chars.size() >= static_cast<size_t>(characterLimit)) break;
        // Each character is judged against those already kept, so 1.2.3 in a decimal field becomes
        // 1.23. A MultiLineSubmit field takes new lines here, though not as typed ones.
        if (Accepts(c, m_chars.size()) || (c == U'\n' && lineType != LineType::SingleLine)) m_chars.push_back(c);
    }
    m_caret = static_cast<int>(m_chars.size());
    text = EncodeUtf8(m_chars);
    Show();
}

void InputField::ActivateInputField() {
    if (readOnly || !IsInteractable()) return;
    m_focused = true;
    m_caret = static_cast<int>(m_chars.size());
}

void InputField::DeactivateInputField() {
    if (!m_focused) return;
    // Cleared before the event, so a listener that deactivates the field again does not raise a
    // second one.
    m_focused = false;
    onEndEdit.Invoke(text);
}

void InputField::OnPointerClick(PointerEventData& data) {
    if (data.button == PointerButton::Left) ActivateInputField();
}

void InputField::OnSelect() {
    Selectable::OnSelect();
    ActivateInputField();
}

void InputField::OnDeselect() {
    Ref<InputField> alive(this);
    DeactivateInputField();
    // An end-of-edit listener may have destroyed the field.
    if (alive) Selectable::OnDeselect();
}

void InputField::OnUpdateSelected() {
    m_submittedThisFrame = false;
    if (!m_focused) return;
    // Listeners run between the keys: one may destroy the field, and then the rest are not its.
    Ref<InputField> alive(this);
    if (!Input::TypedText().empty()) {
        const std::vector<char32_t> typed = DecodeUtf8(Input::TypedText(), kMaxCharacters);
        Insert(std::u32string_view(typed.data(), typed.size()));
        if (!alive) return;
    }
    if (Input::KeyDown(KeyCode::Backspace) && m_caret > 0) {
        // The caret stands between characters: at 2 in abc this removes b and leaves the caret at
        // 1.
        m_chars.erase(static_cast<size_t>(--m_caret), 1);
        Changed();
        if (!alive) return;
    }
    if (Input::KeyDown(KeyCode::Delete) && static_cast<size_t>(m_caret) < m_chars.size()) {
        m_chars.erase(static_cast<size_t>(m_caret), 1);
        Changed();
        if (!alive) return;
    }
    if (Input::KeyDown(KeyCode::LeftArrow)) m_caret = std::max(0, m_caret - 1);
    if (Input::KeyDown(KeyCode::RightArrow)) m_caret = std::min(static_cast<int>(m_chars.size()), m_caret + 1);
    if (Input::KeyDown(KeyCode::Return)) {
        // Submitting also ends the editing below, so an OnSubmit later in the frame finds the
        // field unfocused; the flag keeps it from starting to edit again. This needs
        // OnUpdateSelected to run before OnSubmit.
        m_submittedThisFrame = true;
        if (lineType == LineType::MultiLineNewline) {
            Insert(U"\n");
        } else {
            onSubmit.Invoke(text);
            if (alive) DeactivateInputField();
        }
        if (!alive) return;
    }
    // Escape keeps what was typed and still raises onEndEdit.
    if (Input::KeyDown(KeyCode::Escape)) DeactivateInputField();
}

void InputField::OnMove(AxisEventData& axis) {
    // While editing, the arrow keys move the caret, not the selection.
    if (m_focused) {
        axis.used = true;
        return;
    }
    Selectable::OnMove(axis);
}

void InputField::OnSubmit() {
    // Return while editing was taken as editing; otherwise it starts editing.
    if (!m_submittedThisFrame && !m_focused) ActivateInputField();
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    // Fills m_chars from text, which may have been set from outside, and cuts it to the field's
    // rules without raising onValueChanged.
    SetText(text);
}

}  // namespace Vela::Engine
