/*
 * Computes a background size from the screen's aspect and applies it once, along both axes of the
 * object's rectangle.
 */
#include "ui/layers/AdaptationFullScreen.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

using namespace Vela::Engine;

namespace {
constexpr float kReferenceAspect = 1.7786666f;  // 1334 / 750
}

glm::vec2 AdaptationFullScreen::SizeFor(float a) {
    // A width of 1334 makes the layout 1334 / a high, and 2372.7412 is about 1334 × 1334 / 750: an
    // aspect of 4 / 3 gives about 1781.6 × 1002.5.
    if (a < kReferenceAspect) return {2372.7412f / a + 2, 1334 / a + 2};
    // Aspect 2 gives about 1502 × 845.3.
    return {a * 1334 / kReferenceAspect + 2, a * 750 / kReferenceAspect + 2};
}

void AdaptationFullScreen::OnCreate() {
    const int height = Screen::Height();
    const float a = height > 0 ? float(Screen::Width()) / float(height) : 0;
    // Aspect 0 would divide by zero in SizeFor; the negated test also catches NaN.
    if (!(a > 0) || !std::isfinite(a)) {
        Log::Warning("AdaptationFullScreen on " + Owner().Path() + ": the screen is " +
                     std::to_string(Screen::Width()) + " x " + std::to_string(height) + "; the size stays");
        return;
    }
    Ref<RectTransform> rect = Owner().GetComponent<RectTransform>();
    if (!rect) return;
    const glm::vec2 size = SizeFor(a);
    rect->SetSizeWithCurrentAnchors(0, size.x);
    rect->SetSizeWithCurrentAnchors(1, size.y);
}
