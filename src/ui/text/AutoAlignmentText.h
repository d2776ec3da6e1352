#pragma once
// Text that is centred while it fits on one line and aligned left once it wraps. The height of one
// line is the preferred height of the text it was created with.

#include "engine/ui/Text.h"

class AutoAlignmentText : public Vela::Engine::Text {
public:
    static constexpr std::string_view kTypeName = "AutoAlignmentText";

    Vela::Engine::Ref<Vela::Engine::Text> t;
    float defaultHeight = 0;

    std::string GetText() const { return text; }
    // Sets the string, then upper centre for one line, upper left for more.
    void SetAlignedText(std::string value);

    void OnCreate() override;
};
