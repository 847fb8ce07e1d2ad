/*
 * Turns anchors, pivot, offset and size into screen pixels by recursion up the object tree: Rect
 * asks RectOf for the parent's rectangle, which calls Rect on that parent, until a canvas or the
 * top of the tree yields the whole screen. Nothing is cached, so a call walks the ancestors again
 * and reflects their current fields.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

BURROW_REGISTER(RectTransform) {
    type.Field("AnchorMin", &RectTransform::AnchorMin, {0, 1});
    type.Field("AnchorMax", &RectTransform::AnchorMax, {0, 1});
    type.Field("Pivot", &RectTransform::Pivot, {0, 1});
    type.Field("Offset", &RectTransform::Offset, {-100000, 100000});
    type.Field("Size", &RectTransform::Size, {-100000, 100000});
}

ScreenRect RectTransform::Screen() { return {0, 0, float(Input::ScreenWidth()), float(Input::ScreenHeight())}; }

float RectTransform::ScaleOf(const GameObject* o) {
    for (; o; o = o->Parent())
        if (auto* c = o->GetComponent<Canvas>()) return c->ScaleFactor();
    return 1;
}

ScreenRect RectTransform::RectOf(const GameObject* o) {
    if (!o) return Screen();
    // Tested before RectTransform, so children of a canvas are laid out against the screen even if
    // the canvas object carries a RectTransform too.
    if (o->GetComponent<Canvas>()) return Screen();
    if (auto* r = o->GetComponent<RectTransform>()) return r->Rect();
    return RectOf(o->Parent());
}

ScreenRect RectTransform::Rect() const {
    const GameObject* self = gameObject();
    return RectIn(RectOf(self ? self->Parent() : nullptr), ScaleOf(self));
}

ScreenRect RectTransform::RectIn(ScreenRect parent, float scale) const {
    // The span between the anchors, plus Size; the pivot sits at the point of
    // that span that the pivot names, moved by Offset.
    float minX = parent.X + parent.Width * AnchorMin.x, maxX = parent.X + parent.Width * AnchorMax.x;
    float minY = parent.Y + parent.Height * AnchorMin.y, maxY = parent.Y + parent.Height * AnchorMax.y;
    float w = (maxX - minX) + Size.x * scale;
    float h = (maxY - minY) + Size.y * scale;
    float px = minX + (maxX - minX) * Pivot.x + Offset.x * scale;
    float py = minY + (maxY - minY) * Pivot.y + Offset.y * scale;
    // With a parent 720 wide at 0, both anchors and the pivot at 0.5, Offset 10, Size 100 and
    // scale 2, w is 200, px is 380 and the left edge lands at 280.
    return {px - w * Pivot.x, py - h * Pivot.y, w, h};
}

}  // namespace engine::ui
