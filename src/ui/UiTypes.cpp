#include "ui/UiTypes.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/ButtonScale.h"
#include "ui/tessel/BaseButton.h"
#include "ui/tessel/TesEmptyImage.h"
#include "ui/tessel/TesFlippable.h"
#include "ui/tessel/TesToggle.h"
#include "ui/text/AutoAlignmentText.h"
#include "ui/text/EmojiText.h"
#include "ui/text/OutlineText.h"
#include "ui/text/TypewriterEffect.h"

namespace Vela {

using namespace Engine;

namespace {

void RegisterButtonTypes(TypeRegistry& registry) {
    using Tessel::UI::BaseButton;
    registry.Add<BaseButton, EventHandler>()
        .Field("_tweenTarget", &BaseButton::_tweenTarget)
        .Field("showScale", &BaseButton::showScale)
        .Field("scale", &BaseButton::scale)
        .Field("_pressedDuration", &BaseButton::_pressedDuration)
        .Field("_showDiverge", &BaseButton::_showDiverge)
        .Field("_diverge", &BaseButton::_diverge)
        .Field("_divergeDuration", &BaseButton::_divergeDuration)
        .Method("OnPointerDown", &BaseButton::PointerDown)
        .Method("OnPointerUp", &BaseButton::PointerUp)
        .Method("OnPointerClick", &BaseButton::PointerClick);

    using Tessel::UI::ToggleTransition;
    using Tessel::UI::TesToggle;
    using Tessel::UI::TesToggleGroup;
    registry.AddEnum<ToggleTransition>("ToggleTransition")
        .Value("None", ToggleTransition::None)
        .Value("Fade", ToggleTransition::Fade);
    registry.Add<TesToggle, EventHandler>()
        .Field("toggleTransition", &TesToggle::toggleTransition)
        .Field("duration", &TesToggle::duration)
        .Field("text", &TesToggle::text)
        .Field("normalColor", &TesToggle::normalColor)
        .Field("selectColor", &TesToggle::selectColor)
        .Field("graphic", &TesToggle::graphic)
        .Field("normalAlpha", &TesToggle::normalAlpha)
        .Field("selectAlpha", &TesToggle::selectAlpha)
        .Field("m_IsOn", &TesToggle::m_IsOn)
        .Property("isOn", &TesToggle::isOn, &TesToggle::SetIsOn)
        .Method("Set", &TesToggle::Set)
        .Method("PlayEffect", &TesToggle::PlayEffect)
        .Method("OnPointerClick", &TesToggle::PointerClick);
    registry.Add<TesToggleGroup, Component>()
        .Field("defaultIndex", &TesToggleGroup::defaultIndex)
        .Field("toggleList", &TesToggleGroup::toggleList)
        .Method("SelectIndex", &TesToggleGroup::SelectIndex)
        .Method("SelectToggle", &TesToggleGroup::SelectToggle)
        .Property("currentIndex", &TesToggleGroup::CurrentIndex);

    registry.Add<Tessel::UI::TesEmptyImage, Graphic>();
    using Tessel::UI::TesEmptyMask;
    registry.Add<TesEmptyMask, Graphic>()
        .Method("OnPointerClick", &TesEmptyMask::OnPointerClick)
        .Method("OnPointerDown", &TesEmptyMask::OnPointerDown)
        .Method("OnPointerUp", &TesEmptyMask::OnPointerUp);
    using Tessel::UI::TesFlippable;
    registry.Add<TesFlippable, MeshModifier>()
        .Field("_horizontal", &TesFlippable::_horizontal)
        .Field("_veritical", &TesFlippable::_veritical)
        .Property("horizontal", &TesFlippable::horizontal, &TesFlippable::SetHorizontal)
        .Property("vertical", &TesFlippable::vertical, &TesFlippable::SetVertical);
    registry.Add<ButtonScale, EventHandler>().Field("zoomScale", &ButtonScale::zoomScale);
}

void RegisterTextTypes(TypeRegistry& registry) {
    registry.Add<EmojiText, Text>()
        .Field("emojiAtlas", &EmojiText::emojiAtlas)
        .Property("emojitext", &EmojiText::GetEmojiText)
        .Property("preferredWidth", &EmojiText::GetPreferredWidth)
        .Property("preferredHeight", &EmojiText::GetPreferredHeight);
    registry.Add<OutlineText, Text>()
        .Field("outline_color", &OutlineText::outline_color)
        .Field("outline_size", &OutlineText::outline_size);
    registry.Add<TypewriterEffect, Component>()
        .Updates()
        .Field("charsPerSecond", &TypewriterEffect::charsPerSecond)
        .Field("isActive", &TypewriterEffect::isActive)
        .Field("ColorConfigStr", &TypewriterEffect::ColorConfigStr)
        .Method("OnStart", &TypewriterEffect::StartTyping)
        .Method("OnFinish", &TypewriterEffect::OnFinish);
    registry.Add<AutoAlignmentText, Text>().Property("text", &AutoAlignmentText::GetText,
                                                     &AutoAlignmentText::SetAlignedText);
}

}  // namespace

void RegisterUiTypes(TypeRegistry& registry) {
    RegisterButtonTypes(registry);
    RegisterTextTypes(registry);
}

}  // namespace Vela
