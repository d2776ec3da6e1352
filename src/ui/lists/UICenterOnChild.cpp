/*
 * Snaps a scroll view to one child when a drag ends. OnStart finds the view and hooks its drag
 * events; a drag's start stops the running spring, and its end calls Recenter, which picks a child
 * and passes it to CenterOn. CenterOn turns the child's distance from the view into a new content
 * position and starts a spring towards it. The component sits on the content object, whose
 * children are the items.
 */
#include "ui/lists/UICenterOnChild.h"

#include <glm/gtx/norm.hpp>

#include "engine/core/SceneObject.h"
#include "engine/ui/EventRelay.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace Assets::Code::Scripts::UIComponent {

using namespace Vela::Engine;

namespace {
// Compared with a squared length, so the threshold speed is about 3.16.
constexpr float kFlickSquaredSpeed = 10;

glm::vec3 WorldPosition(const SceneObject& object) {
    return glm::vec3(object.GetTransform().LocalToWorldMatrix()[3]);
}
}  // namespace

void UICenterOnChild::OnStart() {
    // Starts at this object itself, so a scroll view on the content counts too; the nearest one
    // wins.
    for (Ref<SceneObject> at = OwnerRef(); at; at = at->Parent())
        if ((mScrollRect = at->GetComponent<ScrollRect>())) break;
    if (!mScrollRect) return;
    mScrollRectTransform = mScrollRect->Owner().GetComponent<RectTransform>();
    BindEventTrigger();
}

// Reuses the view's relay and entries when they exist, so other listeners on them stay. Each
// successful call adds two more listeners, so one call is enough.
void UICenterOnChild::BindEventTrigger() {
    if (!mScrollRect) return;
    SceneObject& view = mScrollRect->Owner();
    Ref<EventRelay> relay = view.GetComponent<EventRelay>();
    if (!relay) relay = view.AddComponent<EventRelay>();
    if (!relay) return;
    Ref<UICenterOnChild> self(this);
    auto join = [&](RelayedEvent type, void (UICenterOnChild::*handler)(PointerEventData&)) {
        EventRelay::Entry* entry = relay->FindEntry(type);
        if (!entry) entry = &relay->AddEntry(type);
        entry->callback.AddListener([self, handler](PointerEventData& data) {
            if (self) (self.Get()->*handler)(data);
        });
    };
    join(RelayedEvent::EndDrag, &UICenterOnChild::OnScrollRectEndDrag);
    join(RelayedEvent::BeginDrag, &UICenterOnChild::OnScrollRectBeginDrag);
}

void UICenterOnChild::OnScrollRectBeginDrag(PointerEventData&) {
    if (spring) spring->SetEnabled(false);
}

void UICenterOnChild::OnScrollRectEndDrag(PointerEventData&) {
    // The listener stays joined while this component is disabled, hence the test.
    if (Enabled()) Recenter();
}

void UICenterOnChild::Recenter() {
    if (!mScrollRect || !mScrollRectTransform || Owner().ChildCount() == 0) return;
    const glm::vec3 centre = WorldPosition(mScrollRect->Owner());
    const std::vector<Ref<SceneObject>> children = Owner().Children();
    int nearest = -1;
    float nearestDistance = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (!children[i]->ActiveInHierarchy()) continue;
        const float d = glm::length2(WorldPosition(*children[i]) - centre);
        // On a tie the earlier child stays.
        if (nearest < 0 || d < nearestDistance) nearest = int(i), nearestDistance = d;
    }
    if (nearest < 0) return;
    int chosen = nearest;
    const glm::vec2 velocity = mScrollRect->Velocity();
    // A flick moves on by one: in a horizontal layout, velocity (-4, 0) gives 16 > 10, so with
    // index 2 of 5 nearest it picks index 3; at either end the nearest stays.
    if (glm::length2(velocity) > kFlickSquaredSpeed) {
        const int count = int(children.size());
        // Content moving left (or up) brings the next child in.
        if (Owner().GetComponent<HorizontalLayoutGroup>()) {
            if (velocity.x < 0) {
                if (nearest + 1 < count) chosen = nearest + 1;
            } else if (nearest > 0) {
                chosen = nearest - 1;
            }
        } else if (Owner().GetComponent<VerticalLayoutGroup>()) {
            if (velocity.y > 0) {
                if (nearest + 1 < count) chosen = nearest + 1;
            } else if (nearest > 0) {
                chosen = nearest - 1;
            }
        }
    }
    CenterOn(children[std::size_t(chosen)]);
}

void UICenterOnChild::CenterOn(Ref<SceneObject> centred) {
    target = centred;
    if (!mScrollRectTransform || !centred) return;
    const glm::mat4 toContent = glm::inverse(GetTransform().LocalToWorldMatrix());
    auto inContent = [&](const SceneObject& object) {
        return glm::vec3(toContent * glm::vec4(WorldPosition(object), 1.0f));
    };
    // With the child at x 300 and the view at 100, the offset is 200 and the content's target lies
    // 200 further left.
    glm::vec3 offset = inContent(*centred) - inContent(mScrollRectTransform->Owner());
    // Moves along the layout's axis alone, so the content does not drift sideways.
    if (Owner().GetComponent<HorizontalLayoutGroup>())
        offset = {offset.x, 0, 0};
    else if (Owner().GetComponent<VerticalLayoutGroup>())
        offset = {0, offset.y, 0};
    else
        offset.z = 0;
    spring = UISpringPanel::Begin(OwnerRef(), GetTransform().LocalPosition() - offset, springStrength);
    if (spring) spring->onFinished = onFinished;
}

}  // namespace Assets::Code::Scripts::UIComponent
