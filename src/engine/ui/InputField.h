#pragma once
// A text input: selected by a click, it takes typed text and editing keys while focused —
// Backspace and Delete around the caret, Left and Right to move it, Return to submit (or to start
// a new line in a multi-line field), Escape to end editing. `characterLimit` counts characters
// (code points), not bytes; `contentType` keeps out what does not belong (digits only, say).
// What it shows goes to its text graphic (dots for a password); the placeholder shows while it
// is empty.

#include <string>

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace Vela::Engine {

class Text;

enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Password };
enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };

class InputField : public Selectable {
public:
    static constexpr std::string_view kTypeName = "InputField";
    InputField();

    std::string text;
    int characterLimit = 0;  // 0: no limit
    ContentType contentType = ContentType::Standard;
    LineType lineType = LineType::SingleLine;
    bool readOnly = false;
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    UiEvent<std::string> onValueChanged;
    UiEvent<std::string> onEndEdit;
    UiEvent<std::string> onSubmit;

    bool IsFocused() const { return m_focused; }
    int CaretPosition() const { return m_caret; }
    // Sets the text (cut to the limit and the content type) and shows it.
    void SetText(std::string value);
    void ActivateInputField();
    void DeactivateInputField();

    void OnPointerClick(PointerEventData& data) override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnUpdateSelected() override;
    void OnMove(AxisEventData& axis) override;
    void OnSubmit() override;
    void OnEnable() override;

private:
    bool Accepts(char32_t c, size_t at) const;
    void Insert(std::u32string_view typed);
    void Changed();
    void Show();

    std::u32string m_chars;
    int m_caret = 0;
    bool m_focused = false;
    bool m_submittedThisFrame = false;
};

}  // namespace Vela::Engine
