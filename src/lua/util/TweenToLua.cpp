/*
 * Drives a label's number counter by tweening a shared float and rewriting the label's text from
 * it on each update.
 */
#include "lua/util/TweenToLua.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/tween/Tweens.h"
#include "engine/ui/Text.h"
#include "util/UnicodeText.h"

namespace Qorvn {

using namespace Vela;

void TweenToLua::DigitalScroll(Engine::Ref<Engine::Text> label, int startValue, int endValue, float duration,
                               Engine::Callback<void()> callBack) {
    // The tween's lambdas outlive this call, so they share ownership of the float.
    auto value = std::make_shared<float>(static_cast<float>(startValue));
    Engine::Tweens::To(
        label, [value] { return *value; }, [value](float v) { *value = v; }, static_cast<float>(endValue), duration)
        .SetEase(Engine::Ease::OutSine)
        .OnUpdate([label, value] {
            if (!label) return;
            // Rounds to the nearest integer instead of cutting off, so 9.6 shows as 10.
            const long shown = std::lrint(*value);
            label->SetText(Tool::RemoveNumberWords(label->text) + std::to_string(shown));
        })
        .OnComplete([callBack] {
            if (callBack) callBack();
        });
}

}  // namespace Qorvn
