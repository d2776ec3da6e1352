/*
 * Registers the client's own UI components, their enums and one static helper class under the
 * names by which the registry knows them. RegisterUiTypes is the entry point and runs four
 * helpers, one for each group of components. Each chain adds a type with its parent, then ties
 * strings to members: a field to the raw member, a property to a getter and perhaps a setter, a
 * method to a function. The engine bases, such as Component, Text and Toggle, appear here only as
 * parents. The strings are the contract with whoever looks the names up, so keep them when
 * renaming C++ members.
 */
#include "ui/UiTypes.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Images.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "ui/ButtonScale.h"
#include "ui/anim/SequenceImage.h"
#include "ui/anim/UIAtlasAniVO.h"
#include "ui/anim/UIAtlasImage.h"
#include "ui/anim/UIImageAnimation.h"
#include "ui/layers/AdaptationFullScreen.h"
#include "ui/layers/ParticleMask.h"
#include "ui/layers/RotationAround.h"
#include "ui/layers/UIEffectShader.h"
#include "ui/layers/ViewEffect.h"
#include "ui/lists/UICenterOnChild.h"
#include "ui/lists/UISlider.h"
#include "ui/lists/UISlots.h"
#include "ui/lists/UISpringPanel.h"
#include "ui/lists/UIWarpContent.h"
#include "ui/tabs/Tab.h"
#include "ui/tessel/BaseButton.h"
#include "ui/tessel/TesEmptyImage.h"
#include "ui/tessel/TesFlippable.h"
#include "ui/tessel/TesToggle.h"
#include "ui/tessel/TesselTools.h"
#include "ui/text/AutoAlignmentText.h"
#include "ui/text/EmojiText.h"
#include "ui/text/OutlineText.h"
#include "ui/text/TypewriterEffect.h"

namespace Vela {

using namespace Engine;

namespace {

// The using declarations stay inside the function, so the short names do not spread to the other
// helpers.
void RegisterButtonTypes(TypeRegistry& registry) {
    using Tessel::UI::BaseButton;
    // The registered names are `OnPointerDown`, `OnPointerUp` and `OnPointerClick`, while the
    // functions behind them have no "On". The callbacks are properties, so setting one runs
    // SetOnClick or SetOnDelay.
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
        .Method("OnPointerClick", &BaseButton::PointerClick)
        .Property("onClick", &BaseButton::onClick, &BaseButton::SetOnClick)
        .Property("onDelay", &BaseButton::onDelay, &BaseButton::SetOnDelay);
    // Has no parent and only static entries, so it is used by its type name without an object.
    registry.AddStatic<Tessel::UI::TesselTools>()
        .Static("AddChild", &Tessel::UI::TesselTools::AddChild)
        .Static("Destroy", &Tessel::UI::TesselTools::Destroy);

    using Tessel::UI::TesToggle;
    using Tessel::UI::TesToggleGroup;
    using Tessel::UI::ToggleTransition;
    // Registered ahead of the toggle below. The strings are the names of the values, separate from
    // the C++ enumerators.
    registry.AddEnum<ToggleTransition>("ToggleTransition")
        .Value("None", ToggleTransition::None)
        .Value("Fade", ToggleTransition::Fade);
    // `m_IsOn` is the raw member and `isOn` goes through SetIsOn. A write to the field skips
    // whatever the setter does besides storing, so use the property to switch a toggle.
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
    // `currentIndex` has no setter; the selection is changed with `SelectIndex` or `SelectToggle`.
    // The two events are registered without the leading underscore of their members.
    registry.Add<TesToggleGroup, Component>()
        .Field("defaultIndex", &TesToggleGroup::defaultIndex)
        .Field("toggleList", &TesToggleGroup::toggleList)
        .Method("SelectIndex", &TesToggleGroup::SelectIndex)
        .Method("SelectToggle", &TesToggleGroup::SelectToggle)
        .Property("currentIndex", &TesToggleGroup::CurrentIndex)
        .Event("onSelect", &TesToggleGroup::_onSelect)
        .Event("onDeselect", &TesToggleGroup::_onDeselect);

    // Registers the type alone, with no members of its own.
    registry.Add<Tessel::UI::TesEmptyImage, Graphic>();
    using Tessel::UI::TesEmptyMask;
    // A Graphic rather than an EventHandler, yet it binds pointer methods too, here under the same
    // names as in C++.
    registry.Add<TesEmptyMask, Graphic>()
        .Method("OnPointerClick", &TesEmptyMask::OnPointerClick)
        .Method("OnPointerDown", &TesEmptyMask::OnPointerDown)
        .Method("OnPointerUp", &TesEmptyMask::OnPointerUp)
        .Property("onClick", &TesEmptyMask::onClick, &TesEmptyMask::SetOnClick)
        .Property("onPress", &TesEmptyMask::onPress, &TesEmptyMask::SetOnPress);
    using Tessel::UI::TesFlippable;
    // `_veritical` is the raw field in its own spelling and `vertical` the property over its
    // setter. They are separate entries, so changing either string breaks those who use that name.
    registry.Add<TesFlippable, MeshModifier>()
        .Field("_horizontal", &TesFlippable::_horizontal)
        .Field("_veritical", &TesFlippable::_veritical)
        .Property("horizontal", &TesFlippable::horizontal, &TesFlippable::SetHorizontal)
        .Property("vertical", &TesFlippable::vertical, &TesFlippable::SetVertical);
    // Only the scale is bound by name; the pointer reactions are C++ overrides of EventHandler.
    registry.Add<ButtonScale, EventHandler>().Field("zoomScale", &ButtonScale::zoomScale);
}

// Three of these types extend Text and so are registered under it; the typewriter is a Component
// of its own.
void RegisterTextTypes(TypeRegistry& registry) {
    // The three properties have getters only: the emoji text and the preferred sizes can be read
    // here but not set.
    registry.Add<EmojiText, Text>()
        .Field("emojiAtlas", &EmojiText::emojiAtlas)
        .Property("emojitext", &EmojiText::GetEmojiText)
        .Property("preferredWidth", &EmojiText::GetPreferredWidth)
        .Property("preferredHeight", &EmojiText::GetPreferredHeight);
    registry.Add<OutlineText, Text>()
        .Field("outline_color", &OutlineText::outline_color)
        .Field("outline_size", &OutlineText::outline_size);
    // The name `OnStart` leads to StartTyping, so calling it by name begins the typing. Keep the
    // string if the function is renamed.
    registry.Add<TypewriterEffect, Component>()
        .Updates()
        .Field("charsPerSecond", &TypewriterEffect::charsPerSecond)
        .Field("isActive", &TypewriterEffect::isActive)
        .Field("ColorConfigStr", &TypewriterEffect::ColorConfigStr)
        .Method("OnStart", &TypewriterEffect::StartTyping)
        .Method("OnFinish", &TypewriterEffect::OnFinish);
    // Writing `text` through this entry runs SetAlignedText, not a plain store into the member.
    registry.Add<AutoAlignmentText, Text>().Property("text", &AutoAlignmentText::GetText,
                                                     &AutoAlignmentText::SetAlignedText);
}

// Both using directives are local to this function, since the list and tab types live in
// namespaces of their own.
void RegisterListTypes(TypeRegistry& registry) {
    using namespace Assets::Code::Scripts::UIComponent;
    // `Begin` and `SpringLerp` are static and need no panel to be called on;
    // `AdvanceTowardsPosition` needs one. `onFinished` is a plain field, so assigning it runs no
    // setter.
    registry.Add<UISpringPanel, Component>()
        .Updates()
        .Field("target", &UISpringPanel::target)
        .Field("strength", &UISpringPanel::strength)
        .Static("Begin", &UISpringPanel::Begin)
        .Static("SpringLerp", &UISpringPanel::SpringLerp)
        .Method("AdvanceTowardsPosition", &UISpringPanel::AdvanceTowardsPosition)
        .Field("onFinished", &UISpringPanel::onFinished);
    // Carries no `Updates()` mark, unlike the spring panel above. Its working references, such as
    // `mScrollRect` and `spring`, are open as raw fields next to the methods.
    registry.Add<UICenterOnChild, Component>()
        .Field("springStrength", &UICenterOnChild::springStrength)
        .Field("isEnable", &UICenterOnChild::isEnable)
        .Field("target", &UICenterOnChild::target)
        .Field("mScrollRect", &UICenterOnChild::mScrollRect)
        .Field("mScrollRectTransform", &UICenterOnChild::mScrollRectTransform)
        .Field("spring", &UICenterOnChild::spring)
        .Method("Recenter", &UICenterOnChild::Recenter)
        .Method("CenterOn", &UICenterOnChild::CenterOn)
        .Method("BindEventTrigger", &UICenterOnChild::BindEventTrigger)
        .Field("onFinished", &UICenterOnChild::onFinished);
    registry.Add<UIWarpContent, Component>()
        .Field("scrollRect", &UIWarpContent::scrollRect)
        .Field("callBack", &UIWarpContent::callBack)
        .Method("InitWrapContent", &UIWarpContent::InitWrapContent);
    // Case matters: `Value` is the raw member and `value` the property over SetValue. Both setters
    // are bound a second time as methods, so `value = 5` and `SetValue(5)` run the same function,
    // while writing `Value` or `Max` runs neither.
    registry.Add<UISlider, Component>()
        .Field("Max", &UISlider::Max)
        .Field("Value", &UISlider::Value)
        .Field("_bar", &UISlider::_bar)
        .Property("Bar", &UISlider::GetBar)
        .Property("maxValue", &UISlider::maxValue, &UISlider::SetMaxValue)
        .Property("value", &UISlider::value, &UISlider::SetValue)
        .Method("SetMaxValue", &UISlider::SetMaxValue)
        .Method("SetValue", &UISlider::SetValue);
    registry.Add<UISlots, Component>()
        .Field("isRoot", &UISlots::isRoot)
        .Field("needGenCode", &UISlots::needGenCode)
        .Field("isItemRender", &UISlots::isItemRender)
        .Field("isOnlyView", &UISlots::isOnlyView)
        .Field("MainCloseBtn", &UISlots::MainCloseBtn)
        .Field("Slots", &UISlots::Slots)
        .Method("GetObject", &UISlots::GetObject);
    registry.Add<UICSS, Component>().Field("styleId", &UICSS::styleId);

    using namespace Quick::UI;
    // Again two names that differ in case only: `isOn` is the raw member, `IsOn` goes through
    // SetIsOn.
    registry.Add<Page, Component>().Field("isOn", &Page::isOn).Property("IsOn", &Page::IsOn, &Page::SetIsOn);
    // AddTabClickEvent is overloaded, so its bare name has no single address; the cast picks the
    // overload that takes a PointerTabFunc. Only that one can be called by name.
    registry.Add<Tab, Toggle>()
        .Field("m_Page", &Tab::m_Page)
        .Field("m_Tag", &Tab::m_Tag)
        .Property("page", &Tab::page, &Tab::SetPage)
        .Property("v_tag", &Tab::v_tag, &Tab::SetTag)
        .Field("tabGroup", &Tab::tabGroup)
        .Method("RemoveTabClickEvent", &Tab::RemoveTabClickEvent)
        .Method("AddTabClickEvent", static_cast<TabClickId (Tab::*)(PointerTabFunc)>(&Tab::AddTabClickEvent));
    // `TurnTabOn` has two forms under one name, one taking a tab and one a text; the casts choose
    // the C++ overloads. Each form is followed by its own `Defaults` with one empty value, which
    // stands for the trailing callback, so keep each pair together. `m_CurTab` is the raw member,
    // and `curTab` goes through SetCurTab.
    registry.Add<TabGroup, ToggleGroup>()
        .Field("m_CurTab", &TabGroup::m_CurTab)
        .Field("m_Tabs", &TabGroup::m_Tabs)
        .Property("curTab", &TabGroup::curTab, &TabGroup::SetCurTab)
        .Method("RegisterTab", &TabGroup::RegisterTab)
        .Method("UnregisterTab", &TabGroup::UnregisterTab)
        .Method("SetTabTag", &TabGroup::SetTabTag)
        .Method("RemoveTabsClickEvent", &TabGroup::RemoveTabsClickEvent)
        .Method("RemoveSingleTabClickEvent", &TabGroup::RemoveSingleTabClickEvent)
        .Method("AddSingleTabClickEvent", &TabGroup::AddSingleTabClickEvent)
        .Method("AddTabsClickEvent", &TabGroup::AddTabsClickEvent)
        .Method("TurnTabOn",
                static_cast<void (TabGroup::*)(Vela::Engine::Ref<Tab>, const Vela::Engine::Callback<void(Vela::Engine::Ref<Tab>)>&)>(
                    &TabGroup::TurnTabOn))
        .Defaults({Vela::Engine::FieldValue{}})
        .Overload("TurnTabOn",
                  static_cast<void (TabGroup::*)(std::string_view, const Vela::Engine::Callback<void(Vela::Engine::Ref<Tab>)>&)>(
                      &TabGroup::TurnTabOn))
        .Defaults({Vela::Engine::FieldValue{}});
}

void RegisterLayerTypes(TypeRegistry& registry) {
    // `SpriteCount` is a property without a setter, so it is read like a field but cannot be
    // assigned.
    registry.Add<UIAtlasAniVO, Component>()
        .Field("fps", &UIAtlasAniVO::fps)
        .Field("loop", &UIAtlasAniVO::loop)
        .Property("SpriteCount", &UIAtlasAniVO::SpriteCount);
    // `SetNativeSize` and `SetLoop` are fields here, despite reading like methods: they are
    // assigned, not called. The playback state, from `elapsedTime` to `isPlaying`, is open as raw
    // fields too, and writing it goes around `Play`, `Pause` and the frame methods.
    registry.Add<UIImageAnimation, Component>()
        .Updates()
        .Field("aniVO", &UIImageAnimation::aniVO)
        .Field("SetNativeSize", &UIImageAnimation::SetNativeSize)
        .Field("SetLoop", &UIImageAnimation::SetLoop)
        .Field("img", &UIImageAnimation::img)
        .Field("autoPlay", &UIImageAnimation::autoPlay)
        .Field("elapsedTime", &UIImageAnimation::elapsedTime)
        .Field("startTime", &UIImageAnimation::startTime)
        .Field("currentFrameIndex", &UIImageAnimation::currentFrameIndex)
        .Field("isPlaying", &UIImageAnimation::isPlaying)
        .Method("Play", &UIImageAnimation::Play)
        .Method("Pause", &UIImageAnimation::Pause)
        .Method("RePlay", &UIImageAnimation::RePlay)
        .Method("ForceUpdate", &UIImageAnimation::ForceUpdate)
        .Method("GoAndStop", &UIImageAnimation::GoAndStop)
        .Method("GoAndPlay", &UIImageAnimation::GoAndPlay)
        .Method("GoToFrame", &UIImageAnimation::GoToFrame);
    registry.Add<UIAtlasImage, Component>()
        .Field("spriteName", &UIAtlasImage::spriteName)
        .Field("aniVO", &UIAtlasImage::aniVO)
        .Field("img", &UIAtlasImage::img)
        .Method("Show", &UIAtlasImage::Show);
    // Is itself a Graphic, whereas UIAtlasImage and UIImageAnimation are components that keep
    // their image in an `img` field.
    registry.Add<SequenceImage, Graphic>()
        .Updates()
        .Field("texture", &SequenceImage::texture)
        .Field("RowCount", &SequenceImage::RowCount)
        .Field("ColCount", &SequenceImage::ColCount)
        .Field("ImageCount", &SequenceImage::ImageCount)
        .Field("Speed", &SequenceImage::Speed)
        .Field("Once", &SequenceImage::Once)
        .Method("SetIndex", &SequenceImage::SetIndex);
    // Nothing to set or call by name; registering it makes the type itself known.
    registry.Add<AdaptationFullScreen, Component>();
    // `DestoryInEnd` and `DestoryShow` are spelled as in the class. The string is what callers
    // look up, so a new spelling has to reach them as well.
    registry.Add<UIEffectShader, Component>()
        .Field("SourceImage", &UIEffectShader::SourceImage)
        .Field("Row", &UIEffectShader::Row)
        .Field("Column", &UIEffectShader::Column)
        .Field("FramesAll", &UIEffectShader::FramesAll)
        .Field("FramesPerS", &UIEffectShader::FramesPerS)
        .Field("Loop", &UIEffectShader::Loop)
        .Field("DestoryInEnd", &UIEffectShader::DestoryInEnd)
        .Field("AutoFit", &UIEffectShader::AutoFit)
        .Field("image", &UIEffectShader::image)
        .Field("ShowTime", &UIEffectShader::ShowTime)
        .Method("HideShow", &UIEffectShader::HideShow)
        .Method("DestoryShow", &UIEffectShader::DestoryShow);
    registry.Add<ParticleMask, Component>()
        .Field("mask", &ParticleMask::mask)
        .Method("Clip", &ParticleMask::Clip);
    // The values are registered under Chinese names, clockwise first and anticlockwise second; the
    // English enumerator names are not registered.
    registry.AddEnum<AroundType>("AroundType")
        .Value("顺时针", AroundType::Clockwise)
        .Value("逆时针", AroundType::Anticlockwise);
    // `AroundType` here names a property, apart from the enum registered above under the same
    // string. It goes through SetAroundType, which a write to `_aroundType` skips.
    registry.Add<RotationAround, Component>()
        .Updates()
        .Field("Speed", &RotationAround::Speed)
        .Field("_aroundType", &RotationAround::_aroundType)
        .Property("AroundType", &RotationAround::GetAroundType, &RotationAround::SetAroundType);
    // The field name `visivle` is part of the contract as it stands.
    registry.Add<ViewEffect, Component>()
        .Field("canvasGroup", &ViewEffect::canvasGroup)
        .Field("ScaleRoot", &ViewEffect::ScaleRoot)
        .Field("StartScale", &ViewEffect::StartScale)
        .Field("ScaleTime", &ViewEffect::ScaleTime)
        .Field("StartAlpha", &ViewEffect::StartAlpha)
        .Field("AlphaTime", &ViewEffect::AlphaTime)
        .Field("isHaveEffect", &ViewEffect::isHaveEffect)
        .Field("isGradient", &ViewEffect::isGradient)
        .Field("visivle", &ViewEffect::visivle)
        .Method("Show", &ViewEffect::Show)
        .Method("Close", &ViewEffect::Close)
        .Method("SetActiveParticleSystem", &ViewEffect::SetActiveParticleSystem);
}

}  // namespace

// None of the types added by the helpers is the parent of another, so the order of the four calls
// cannot put a derived type before its base. A new component needs its header above and an entry
// in one of the helpers.
void RegisterUiTypes(TypeRegistry& registry) {
    RegisterLayerTypes(registry);
    RegisterButtonTypes(registry);
    RegisterTextTypes(registry);
    RegisterListTypes(registry);
}

}  // namespace Vela
