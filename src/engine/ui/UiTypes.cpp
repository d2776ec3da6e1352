/*
 * Describes the UI layer's enums, its components and one plain event value to the engine's type
 * registry, which ties each to a string name or to a place below a base type. A single function
 * does it in one pass: each statement opens an entry and chains the members onto it. A component
 * entry names its base as the second template argument, and bases that are UI types themselves are
 * entered ahead of what derives from them. Enums stand ahead of the components they go with. The
 * strings are written apart from the C++ identifiers and sometimes differ, so renaming a member
 * leaves its registered name as it was.
 */
#include "engine/ui/UiTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventRelay.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Images.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDepth.h"
#include "engine/ui/VertexStream.h"
#include "engine/ui/Widgets.h"

namespace Vela::Engine {

// Writes only to the registry it is given. A new type goes after its base, as in EventHandler,
// then Selectable, then Button. The compiler checks the member pointers but not the strings, so a
// misspelt name still builds. Giving a method listed here an overload makes its plain address
// ambiguous, and the line then needs a cast.
void RegisterUiTypes(TypeRegistry& registry) {
    // Each pair ties one string to one enumerator. An enumerator added to RenderMode has no name
    // in the registry until it gets its own line here, and the build does not point that out.
    registry.AddEnum<RenderMode>("RenderMode")
        .Value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
        .Value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
        .Value("WorldSpace", RenderMode::WorldSpace);
    registry.AddEnum<ScaleMode>("ScaleMode")
        .Value("ConstantPixelSize", ScaleMode::ConstantPixelSize)
        .Value("ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize);
    // MatchWidthOrHeight here is a mode. CanvasScaler also has a field called matchWidthOrHeight,
    // with a small first letter, which is a separate setting and not this value.
    registry.AddEnum<ScreenMatchMode>("ScreenMatchMode")
        .Value("MatchWidthOrHeight", ScreenMatchMode::MatchWidthOrHeight)
        .Value("Expand", ScreenMatchMode::Expand)
        .Value("Shrink", ScreenMatchMode::Shrink);
    // The nine names run row by row from the top, and from left to right within a row. The enum is
    // entered this early because it is not tied to one component: text and layout groups, both
    // further down, each register an alignment.
    registry.AddEnum<TextAnchor>("TextAnchor")
        .Value("UpperLeft", TextAnchor::UpperLeft)
        .Value("UpperCenter", TextAnchor::UpperCenter)
        .Value("UpperRight", TextAnchor::UpperRight)
        .Value("MiddleLeft", TextAnchor::MiddleLeft)
        .Value("MiddleCenter", TextAnchor::MiddleCenter)
        .Value("MiddleRight", TextAnchor::MiddleRight)
        .Value("LowerLeft", TextAnchor::LowerLeft)
        .Value("LowerCenter", TextAnchor::LowerCenter)
        .Value("LowerRight", TextAnchor::LowerRight);
    // UpperLeft and the other corner names also occur in TextAnchor. They stay apart because each
    // string is added to the entry of its own enum.
    registry.AddEnum<GridCorner>("GridCorner")
        .Value("UpperLeft", GridCorner::UpperLeft)
        .Value("UpperRight", GridCorner::UpperRight)
        .Value("LowerLeft", GridCorner::LowerLeft)
        .Value("LowerRight", GridCorner::LowerRight);
    registry.AddEnum<GridAxis>("GridAxis")
        .Value("Horizontal", GridAxis::Horizontal)
        .Value("Vertical", GridAxis::Vertical);
    // GridLayoutGroup registers a single constraintCount to go with this choice, not one count for
    // columns and another for rows.
    registry.AddEnum<GridConstraint>("GridConstraint")
        .Value("Flexible", GridConstraint::Flexible)
        .Value("FixedColumnCount", GridConstraint::FixedColumnCount)
        .Value("FixedRowCount", GridConstraint::FixedRowCount);
    // One set of modes serves both directions: ContentSizeFitter registers a horizontal and a
    // vertical fit as two separate fields.
    registry.AddEnum<FitMode>("FitMode")
        .Value("Unconstrained", FitMode::Unconstrained)
        .Value("MinSize", FitMode::MinSize)
        .Value("PreferredSize", FitMode::PreferredSize);

    // The five stored values are entered both as fields and through setters. A pointer to member
    // reaches the variable itself and runs none of the setter's code, so the two routes are not
    // the same; the slider, for one, reads anchorMin directly but writes it with SetAnchorMin. The
    // rect property has a getter only and cannot be assigned by name, while the two offsets have a
    // getter and a setter.
    registry.Add<RectTransform, Component>()
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Method("SetAnchorMin", &RectTransform::SetAnchorMin)
        .Method("SetAnchorMax", &RectTransform::SetAnchorMax)
        .Method("SetPivot", &RectTransform::SetPivot)
        .Method("SetAnchoredPosition", &RectTransform::SetAnchoredPosition)
        .Method("SetSizeDelta", &RectTransform::SetSizeDelta)
        .Method("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors)
        .Property("rect", &RectTransform::GetRect)
        .Property("offsetMin", &RectTransform::OffsetMin, &RectTransform::SetOffsetMin)
        .Property("offsetMax", &RectTransform::OffsetMax, &RectTransform::SetOffsetMax);

    // A write to scaleFactor by name runs SetScaleFactor, unlike the fields above it, which are
    // plain member pointers. With no setter given, isRootCanvas can only be read.
    registry.Add<Canvas, Component>()
        .Field("renderMode", &Canvas::renderMode)
        .Field("worldCamera", &Canvas::worldCamera)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("overrideSorting", &Canvas::overrideSorting)
        .Field("planeDistance", &Canvas::planeDistance)
        .Property("scaleFactor", &Canvas::ScaleFactor, &Canvas::SetScaleFactor)
        .Property("isRootCanvas", &Canvas::IsRootCanvas);
    // This scaleFactor is a plain field, whereas the one on Canvas is a property with a setter.
    // Both names are the same, so what a write does depends on which component it is made to.
    registry.Add<CanvasScaler, Component>()
        .Field("uiScaleMode", &CanvasScaler::uiScaleMode)
        .Field("scaleFactor", &CanvasScaler::scaleFactor)
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("screenMatchMode", &CanvasScaler::screenMatchMode)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    // The alpha entered here is the same member that the canvas group version of FadeTo animates.
    // Both write it directly, with no setter in between.
    registry.Add<CanvasGroup, Component>()
        .Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);

    // Has no members to list, but its entry gives Graphic, LayoutElement, LayoutGroup and
    // ContentSizeFitter a registered base. NotCreatable marks it as a base only, not a component
    // to be made by itself.
    registry.Add<LayoutBehaviour, Component>().NotCreatable();
    // Field comes in two forms here. The colour is a pointer to the member, written directly just
    // as ColorTo does it, while raycastTarget and raycastPadding pass a getter and a setter, so a
    // write to them runs code although they are listed as fields.
    registry.Add<Graphic, LayoutBehaviour>()
        .NotCreatable()
        .Field("color", &Graphic::color)
        .Field("raycastTarget", &Graphic::RaycastTarget, &Graphic::SetRaycastTarget)
        .Field("raycastPadding", &Graphic::RaycastPadding, &Graphic::SetRaycastPadding);
    // Lists nothing of its own, since the colour is already entered on Graphic, its base.
    registry.Add<ColorRect, Graphic>();
    // ModifyMesh is pure virtual, so an object of exactly this type cannot be constructed;
    // concrete modifiers derive from it.
    registry.Add<MeshModifier, Component>().NotCreatable();
    registry.AddEnum<ImageType>("ImageType")
        .Value("Simple", ImageType::Simple)
        .Value("Sliced", ImageType::Sliced)
        .Value("Filled", ImageType::Filled);
    registry.AddEnum<FillMethod>("FillMethod")
        .Value("Horizontal", FillMethod::Horizontal)
        .Value("Vertical", FillMethod::Vertical)
        .Value("Radial360", FillMethod::Radial360);
    // There are two routes to the picture: sprite is the stored member, and spriteObject calls
    // GetSpriteObject and SetSpriteObject. The fill settings are entered without regard to the
    // image type, so they can be read and written by name even while the type is not Filled.
    registry.Add<Image, Graphic>()
        .Field("sprite", &Image::sprite)
        .Field("type", &Image::type)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillAmount", &Image::fillAmount)
        .Field("border", &Image::border)
        .Property("spriteObject", &Image::GetSpriteObject, &Image::SetSpriteObject);
    // The last string is BoldAndItalic although the enumerator is BoldItalic, so a lookup by name
    // has to use the longer form.
    registry.AddEnum<FontStyle>("FontStyle")
        .Value("Normal", FontStyle::Normal)
        .Value("Bold", FontStyle::Bold)
        .Value("Italic", FontStyle::Italic)
        .Value("BoldAndItalic", FontStyle::BoldItalic);
    // The two overflow enums are entered under other names than their C++ types:
    // HorizontalOverflow as HorizontalWrapMode and VerticalOverflow as VerticalWrapMode. The
    // matching fields on Text keep the word overflow, so a search for one spelling does not find
    // every use.
    registry.AddEnum<HorizontalOverflow>("HorizontalWrapMode")
        .Value("Wrap", HorizontalOverflow::Wrap)
        .Value("Overflow", HorizontalOverflow::Overflow);
    registry.AddEnum<VerticalOverflow>("VerticalWrapMode")
        .Value("Truncate", VerticalOverflow::Truncate)
        .Value("Overflow", VerticalOverflow::Overflow);
    // The text can be changed through the stored field or through SetText, and only the second
    // runs a method. The preferred sizes are entered as methods, not as properties like rect on
    // RectTransform, so they have to be called; their registered names start with Get, which the
    // C++ names lack.
    registry.Add<Text, Graphic>()
        .Field("text", &Text::text)
        .Field("font", &Text::font)
        .Field("fontSize", &Text::fontSize)
        .Field("fontStyle", &Text::fontStyle)
        .Field("alignment", &Text::alignment)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("horizontalOverflow", &Text::horizontalOverflow)
        .Field("verticalOverflow", &Text::verticalOverflow)
        .Field("resizeTextForBestFit", &Text::resizeTextForBestFit)
        .Field("resizeTextMinSize", &Text::resizeTextMinSize)
        .Field("resizeTextMaxSize", &Text::resizeTextMaxSize)
        .Field("supportRichText", &Text::supportRichText)
        .Method("SetText", &Text::SetText)
        .Method("GetPreferredWidth", &Text::PreferredWidth)
        .Method("GetPreferredHeight", &Text::PreferredHeight);
    registry.Add<Shadow, Component>()
        .Field("effectColor", &Shadow::effectColor)
        .Field("effectDistance", &Shadow::effectDistance);
    // The base is Shadow and not Component, so effectColor and effectDistance are entered once, on
    // Shadow, and are not repeated here.
    registry.Add<Outline, Shadow>();
    registry.Add<RawImage, Graphic>().Field("texture", &RawImage::texture).Field("uvRect", &RawImage::uvRect);
    // An entry without members still makes the type itself known to the registry.
    registry.Add<RectMask, Component>();
    registry.Add<Mask, Component>().Field("showMaskGraphic", &Mask::showMaskGraphic);

    // Comes before EventRelay, Selectable and ScrollRect, which all name it as their base, and
    // through Selectable it is also the root of every button, toggle, slider and other control
    // below.
    registry.Add<EventHandler, Component>().NotCreatable();
    registry.Add<EventRelay, EventHandler>();
    registry.Add<Raycaster, Component>().NotCreatable();
    registry.Add<GraphicRaycaster, Raycaster>().Field("ignoreReversedGraphics",
                                                      &GraphicRaycaster::ignoreReversedGraphics);
    registry.Add<PhysicsRaycaster, Raycaster>().Field("eventMask", &PhysicsRaycaster::eventMask);
    // The selected object can be read as a property but has no setter there; a change goes through
    // the SetSelectedGameObject method instead. Updates is set on this entry and on Selectable,
    // while ScrollRect asks for LateUpdates.
    registry.Add<EventSystem, Component>()
        .Updates()
        .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold)
        .Field("sendNavigationEvents", &EventSystem::sendNavigationEvents)
        .Property("currentSelectedGameObject", &EventSystem::CurrentSelectedGameObject)
        .Method("SetSelectedGameObject", &EventSystem::SetSelectedGameObject);

    registry.AddEnum<Transition>("Transition")
        .Value("None", Transition::None)
        .Value("ColorTint", Transition::ColorTint);
    registry.AddEnum<NavigationMode>("NavigationMode")
        .Value("None", NavigationMode::None)
        .Value("Automatic", NavigationMode::Automatic);
    // Slider::Axis and Slider::Reversed split these four into an axis and a flag: the first two
    // give axis 0, and RightToLeft and TopToBottom count as reversed. A fifth value would be taken
    // there as vertical and not reversed until both functions know it.
    registry.AddEnum<SliderDirection>("SliderDirection")
        .Value("LeftToRight", SliderDirection::LeftToRight)
        .Value("RightToLeft", SliderDirection::RightToLeft)
        .Value("BottomToTop", SliderDirection::BottomToTop)
        .Value("TopToBottom", SliderDirection::TopToBottom);
    // Two names differ only by a prefix: interactable is the stored flag, and isInteractable calls
    // IsInteractable, the test that button, toggle and slider make before they act. Only the flag
    // can be written.
    registry.Add<Selectable, EventHandler>()
        .Updates()
        .Field("interactable", &Selectable::interactable)
        .Field("transition", &Selectable::transition)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("normalColor", &Selectable::normalColor)
        .Field("highlightedColor", &Selectable::highlightedColor)
        .Field("pressedColor", &Selectable::pressedColor)
        .Field("selectedColor", &Selectable::selectedColor)
        .Field("disabledColor", &Selectable::disabledColor)
        .Field("colorMultiplier", &Selectable::colorMultiplier)
        .Field("fadeDuration", &Selectable::fadeDuration)
        .Field("navigation", &Selectable::navigation)
        .Property("isInteractable", &Selectable::IsInteractable);
    registry.AddEnum<PointerButton>("PointerButton")
        .Value("Left", PointerButton::Left)
        .Value("Right", PointerButton::Right)
        .Value("Middle", PointerButton::Middle);
    // AddValue takes no base, because this is data handed to event handlers and not a component.
    // The list is not the whole struct: useDragThreshold, which the slider clears before a drag,
    // has no name here.
    registry.AddValue<PointerEventData>()
        .Field("pointerId", &PointerEventData::pointerId)
        .Field("button", &PointerEventData::button)
        .Field("position", &PointerEventData::position)
        .Field("delta", &PointerEventData::delta)
        .Field("pressPosition", &PointerEventData::pressPosition)
        .Field("scrollDelta", &PointerEventData::scrollDelta)
        .Field("pointerEnter", &PointerEventData::pointerEnter)
        .Field("pointerPress", &PointerEventData::pointerPress)
        .Field("rawPointerPress", &PointerEventData::rawPointerPress)
        .Field("pointerDrag", &PointerEventData::pointerDrag)
        .Field("clickCount", &PointerEventData::clickCount)
        .Field("clickTime", &PointerEventData::clickTime)
        .Field("dragging", &PointerEventData::dragging)
        .Field("used", &PointerEventData::used);
    // Event names a member that listeners attach to. Both a left click and a submit invoke onClick
    // without arguments, so a listener cannot tell which of them it was.
    registry.Add<Button, Selectable>().Event("onClick", &Button::onClick);
    // A write to the isOn field skips all that Toggle::Set does: the mark is not refreshed, the
    // group is not told and onValueChanged does not fire. A later SetIsOn with that same value
    // then returns early, because Set compares it with the stored flag. Use the methods to change
    // the state.
    registry.Add<Toggle, Selectable>()
        .Field("isOn", &Toggle::isOn)
        .Field("graphic", &Toggle::graphic)
        .Field("group", &Toggle::group)
        .Method("SetIsOn", &Toggle::SetIsOn)
        .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify)
        .Event("onValueChanged", &Toggle::onValueChanged);
    registry.AddEnum<ContentType>("ContentType")
        .Value("Standard", ContentType::Standard)
        .Value("IntegerNumber", ContentType::IntegerNumber)
        .Value("DecimalNumber", ContentType::DecimalNumber)
        .Value("Alphanumeric", ContentType::Alphanumeric)
        .Value("Password", ContentType::Password);
    registry.AddEnum<LineType>("LineType")
        .Value("SingleLine", LineType::SingleLine)
        .Value("MultiLineSubmit", LineType::MultiLineSubmit)
        .Value("MultiLineNewline", LineType::MultiLineNewline);
    // Registers three separate events where the toggle and the slider have one, so a listener is
    // attached to each it wants. Since isFocused has no setter, ActivateInputField and
    // DeactivateInputField are the calls offered beside it.
    registry.Add<InputField, Selectable>()
        .Field("text", &InputField::text)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("contentType", &InputField::contentType)
        .Field("lineType", &InputField::lineType)
        .Field("readOnly", &InputField::readOnly)
        .Field("textComponent", &InputField::textComponent)
        .Field("placeholder", &InputField::placeholder)
        .Method("SetText", &InputField::SetText)
        .Method("ActivateInputField", &InputField::ActivateInputField)
        .Method("DeactivateInputField", &InputField::DeactivateInputField)
        .Property("isFocused", &InputField::IsFocused)
        .Event("onValueChanged", &InputField::onValueChanged)
        .Event("onEndEdit", &InputField::onEndEdit)
        .Event("onSubmit", &InputField::onSubmit);
    // The value field and SetValue are paired as on the slider, a stored member next to a method.
    // The expanded property can only be read; Show and Hide stand beside it as calls.
    registry.Add<Dropdown, Selectable>()
        .Field("listTemplate", &Dropdown::listTemplate)
        .Field("captionText", &Dropdown::captionText)
        .Field("captionImage", &Dropdown::captionImage)
        .Field("optionTexts", &Dropdown::optionTexts)
        .Field("optionImages", &Dropdown::optionImages)
        .Field("value", &Dropdown::value)
        .Method("SetValue", &Dropdown::SetValue)
        .Method("Show", &Dropdown::Show)
        .Method("Hide", &Dropdown::Hide)
        .Property("expanded", &Dropdown::IsExpanded)
        .Event("onValueChanged", &Dropdown::onValueChanged);
    // Toggle, entered earlier, already refers to this type in its group field, so it is bases that
    // come first here and not the types that fields point to. SetAllTogglesOff works even when
    // allowSwitchOff is false, because it takes the route that skips that check.
    registry.Add<ToggleGroup, Component>()
        .Field("allowSwitchOff", &ToggleGroup::allowSwitchOff)
        .Property("anyTogglesOn", &ToggleGroup::AnyTogglesOn)
        .Method("SetAllTogglesOff", &ToggleGroup::SetAllTogglesOff);
    // A write to the value field skips the clamping, rounding and redrawing in Slider::Set: with a
    // range of 0 to 10, SetValue(12) stores 10, but a direct write keeps 12. Writing
    // normalizedValue does go through Set, so 0.25 stores 2.5 in that range when wholeNumbers is
    // off.
    registry.Add<Slider, Selectable>()
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Field("direction", &Slider::direction)
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("value", &Slider::value)
        .Method("SetValue", &Slider::SetValue)
        .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify)
        .Property("normalizedValue", &Slider::NormalizedValue, &Slider::SetNormalizedValue)
        .Event("onValueChanged", &Slider::onValueChanged);

    // The names equal those of SliderDirection, but this is a C++ type of its own and needs its
    // own entry. A change to one set does not carry over to the other.
    registry.AddEnum<ScrollbarDirection>("ScrollbarDirection")
        .Value("LeftToRight", ScrollbarDirection::LeftToRight)
        .Value("RightToLeft", ScrollbarDirection::RightToLeft)
        .Value("BottomToTop", ScrollbarDirection::BottomToTop)
        .Value("TopToBottom", ScrollbarDirection::TopToBottom);
    registry.AddEnum<MovementType>("MovementType")
        .Value("Unrestricted", MovementType::Unrestricted)
        .Value("Elastic", MovementType::Elastic)
        .Value("Clamped", MovementType::Clamped);
    // Unlike the slider, it has no SetValueWithoutNotify among its registered methods.
    registry.Add<Scrollbar, Selectable>()
        .Field("handleRect", &Scrollbar::handleRect)
        .Field("direction", &Scrollbar::direction)
        .Field("value", &Scrollbar::value)
        .Field("size", &Scrollbar::size)
        .Field("numberOfSteps", &Scrollbar::numberOfSteps)
        .Method("SetValue", &Scrollbar::SetValue)
        .Event("onValueChanged", &Scrollbar::onValueChanged);
    // Derives from EventHandler and not from Selectable, so it gets no interactable flag, state
    // colours or navigation from its base. Reading and writing velocity both go through methods.
    registry.Add<ScrollRect, EventHandler>()
        .LateUpdates()
        .Field("content", &ScrollRect::content)
        .Field("viewport", &ScrollRect::viewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("movementType", &ScrollRect::movementType)
        .Field("elasticity", &ScrollRect::elasticity)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .Field("horizontalScrollbar", &ScrollRect::horizontalScrollbar)
        .Field("verticalScrollbar", &ScrollRect::verticalScrollbar)
        .Property("velocity", &ScrollRect::Velocity, &ScrollRect::SetVelocity)
        .Method("StopMovement", &ScrollRect::StopMovement)
        .Event("onValueChanged", &ScrollRect::onValueChanged);

    // These names begin with a capital, matching the C++ members, while the other components'
    // fields begin with a small letter.
    registry.Add<UIDepth, Component>()
        .Field("IsUI", &UIDepth::IsUI)
        .Field("IsClickable", &UIDepth::IsClickable)
        .Field("Order", &UIDepth::Order)
        .Field("RootCanvas", &UIDepth::RootCanvas)
        .Field("RayCast", &UIDepth::RayCast)
        .Method("SetOrder", &UIDepth::SetOrder);

    registry.Add<LayoutElement, LayoutBehaviour>()
        .Field("ignoreLayout", &LayoutElement::ignoreLayout)
        .Field("minWidth", &LayoutElement::minWidth)
        .Field("minHeight", &LayoutElement::minHeight)
        .Field("preferredWidth", &LayoutElement::preferredWidth)
        .Field("preferredHeight", &LayoutElement::preferredHeight)
        .Field("flexibleWidth", &LayoutElement::flexibleWidth)
        .Field("flexibleHeight", &LayoutElement::flexibleHeight);
    // The padding is four separate fields, one for each side. They are entered on this base, so
    // the row, column and grid groups below do not list them again.
    registry.Add<LayoutGroup, LayoutBehaviour>()
        .NotCreatable()
        .Field("paddingLeft", &LayoutGroup::paddingLeft)
        .Field("paddingRight", &LayoutGroup::paddingRight)
        .Field("paddingTop", &LayoutGroup::paddingTop)
        .Field("paddingBottom", &LayoutGroup::paddingBottom)
        .Field("childAlignment", &LayoutGroup::childAlignment);
    // Holds the settings that the horizontal and vertical groups have in common; those two entries
    // list no members of their own, so a field shared by both belongs here.
    registry.Add<HorizontalOrVerticalLayoutGroup, LayoutGroup>()
        .Field("spacing", &HorizontalOrVerticalLayoutGroup::spacing)
        .Field("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth)
        .Field("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight)
        .Field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth)
        .Field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight)
        .Field("reverseArrangement", &HorizontalOrVerticalLayoutGroup::reverseArrangement);
    registry.Add<HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup>();
    registry.Add<VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup>();
    // The spacing here is not the one entered above: this type and HorizontalOrVerticalLayoutGroup
    // are siblings below LayoutGroup, and each registers its own.
    registry.Add<GridLayoutGroup, LayoutGroup>()
        .Field("cellSize", &GridLayoutGroup::cellSize)
        .Field("spacing", &GridLayoutGroup::spacing)
        .Field("startCorner", &GridLayoutGroup::startCorner)
        .Field("startAxis", &GridLayoutGroup::startAxis)
        .Field("constraint", &GridLayoutGroup::constraint)
        .Field("constraintCount", &GridLayoutGroup::constraintCount);
    registry.Add<ContentSizeFitter, LayoutBehaviour>()
        .Field("horizontalFit", &ContentSizeFitter::horizontalFit)
        .Field("verticalFit", &ContentSizeFitter::verticalFit);
}

}  // namespace Vela::Engine
