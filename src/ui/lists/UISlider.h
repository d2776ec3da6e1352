#pragma once
// A progress bar: the filled image `Bar` (or, when unset, the image of the child named "Bar")
// filled to `Value` / `Max`. The fill is held in [0, 1]; a `Max` of 0 (or a value that is not a
// finite number) fills nothing.

#include "engine/core/Component.h"

namespace Vela::Engine {
class Image;
}

namespace Assets::Code::Scripts::UIComponent {

class UISlider : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "UISlider";

    float Max = 1;
    float Value = 1;
    Vela::Engine::Ref<Vela::Engine::Image> _bar;

    Vela::Engine::Ref<Vela::Engine::Image> Bar();
    Vela::Engine::Ref<Vela::Engine::Image> GetBar() const { return const_cast<UISlider&>(*this).Bar(); }
    void SetMaxValue(float max);
    void SetValue(float value);
    float maxValue() const { return Max; }
    float value() const { return Value; }

    // The fill `Value` / `Max` makes, held in [0, 1].
    static float FillOf(float value, float max);

    void OnStart() override { Refresh(); }

private:
    void Refresh();
};

}  // namespace Assets::Code::Scripts::UIComponent
