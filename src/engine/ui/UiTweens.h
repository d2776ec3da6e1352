#pragma once
// Tweens of UI values: a graphic's colour and transparency, a canvas group's transparency.

#include "engine/core/Geometry.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

namespace Vela::Engine {

class CanvasGroup;
class Graphic;

namespace Tweens {

Tween ColorTo(Ref<Graphic> graphic, Color to, float seconds);
Tween FadeTo(Ref<Graphic> graphic, float alpha, float seconds);
Tween FadeTo(Ref<CanvasGroup> group, float alpha, float seconds);

}  // namespace Tweens
}  // namespace Vela::Engine
