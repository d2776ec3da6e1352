/*
 * Picks the alignment by comparing the new preferred height with the one measured at creation.
 */
#include "ui/text/AutoAlignmentText.h"

#include <cmath>

using namespace Vela::Engine;

void AutoAlignmentText::OnCreate() {
    Text::OnCreate();
    t = Ref<Text>(this);
    if (t) defaultHeight = t->PreferredHeight();
}

void AutoAlignmentText::SetAlignedText(std::string value) {
    SetText(std::move(value));
    if (!t) return;
    // With 20 as one line, 50 / 20 truncates to 2.
    const float lines = defaultHeight == 0 ? 1 : std::trunc(t->PreferredHeight() / defaultHeight);
    t->alignment = lines < 2 ? TextAnchor::UpperCenter : TextAnchor::UpperLeft;
}
