#pragma once
// An animated number counter for labels: the label's number counts from one value to another.

#include <string_view>

#include "engine/core/Callback.h"
#include "engine/core/Object.h"

namespace Vela::Engine {
class Text;
}

namespace Qorvn {

class TweenToLua {
public:
    static constexpr std::string_view kTypeName = "TweenToLua";

    // Counts an integer from `startValue` to `endValue` over `duration` seconds with a sine
    // ease-out. Every step removes each number and the word characters after it ("\d+\w*") from
    // the label's text and appends the current integer; at the end `callBack` runs. The count is
    // the label's: destroying the label ends it, without the callback.
    static void DigitalScroll(Vela::Engine::Ref<Vela::Engine::Text> label, int startValue, int endValue, float duration,
                              Vela::Engine::Callback<void()> callBack = {});
};

}  // namespace Qorvn
