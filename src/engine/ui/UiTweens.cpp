#include "engine/ui/UiTweens.h"

#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace Vela::Engine::Tweens {

// The setters look the target up again: a tween never writes through a pointer to a gone object.
Tween ColorTo(Ref<Graphic> graphic, Color to, float seconds) {
    return To(
        graphic, [graphic] { return graphic ? graphic->color : Color{}; },
        [graphic](Color c) {
            if (Graphic* g = graphic.Get()) g->color = c;
        },
        to, seconds);
}

Tween FadeTo(Ref<Graphic> graphic, float alpha, float seconds) {
    return To(
        graphic, [graphic] { return graphic ? graphic->color.a : 0.0f; },
        [graphic](float a) {
            if (Graphic* g = graphic.Get()) g->color.a = a;
        },
        alpha, seconds);
}

Tween FadeTo(Ref<CanvasGroup> group, float alpha, float seconds) {
    return To(
        group, [group] { return group ? group->alpha : 0.0f; },
        [group](float a) {
            if (CanvasGroup* g = group.Get()) g->alpha = a;
        },
        alpha, seconds);
}

}  // namespace Vela::Engine::Tweens
