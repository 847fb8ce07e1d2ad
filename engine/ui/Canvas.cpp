/*
 * Turns pointer input into button clicks and drags for the widgets below a canvas. A press
 * hit-tests the tree and remembers the nearest button and the nearest object with drag handlers;
 * holding may turn the press into a drag, and the release ends that drag or clicks the button. The
 * remembered objects carry over between frames and are reset at each press and release.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Widgets.h"

namespace engine::ui {

BURROW_REGISTER(Canvas) {
    type.Field("ReferenceWidth", &Canvas::ReferenceWidth, {1, 100000});
    type.Field("ReferenceHeight", &Canvas::ReferenceHeight, {1, 100000});
    type.Field("DragThreshold", &Canvas::DragThreshold, {0, 1000});
}

// Takes the smaller ratio so that the whole reference area fits: a 720x1280 reference on a
// 1440x1920 screen gives min(2, 1.5) = 1.5. Sizes of zero or less give 1, which also avoids a
// division by zero.
float Canvas::ScaleFactor() const {
    float w = float(Input::ScreenWidth()), h = float(Input::ScreenHeight());
    if (ReferenceWidth <= 0 || ReferenceHeight <= 0 || w <= 0 || h <= 0) return 1;
    return std::min(w / ReferenceWidth, h / ReferenceHeight);
}

namespace {

bool isTarget(const GameObject* o) {
    if (o->GetComponent<Image>() || o->GetComponent<Button>()) return true;
    for (auto& c : o->Components())
        if (c->IsAlive() && c->Enabled && dynamic_cast<DragHandler*>(c.get())) return true;
    return false;
}

// Depth first in tree order, so the last hit is the one drawn on top. Each
// rectangle is placed in its parent's, computed once on the way down.
void hitWalk(const GameObject* o, ScreenRect parent, float scale, Vec2 p, GameObject*& found) {
    // An inactive object hides its whole subtree from the pointer. One without a RectTransform
    // passes its parent's rectangle on unchanged.
    if (!o->IsAlive() || !o->ActiveInHierarchy()) return;
    ScreenRect rect = parent;
    if (auto* r = o->GetComponent<RectTransform>()) rect = r->RectIn(parent, scale);
    if (isTarget(o) && rect.Contains(p)) found = const_cast<GameObject*>(o);
    for (auto& ch : o->Children()) hitWalk(ch.get(), rect, scale, p, found);
}

}  // namespace

GameObject* Canvas::HitTest(Vec2 p) const {
    GameObject* found = nullptr;
    ScreenRect screen = RectTransform::Screen();
    float scale = ScaleFactor();
    for (auto& ch : gameObject()->Children()) hitWalk(ch.get(), screen, scale, p, found);
    return found;
}

// Called anew before each round of events, so a handler disabled during a drag gets no more of
// them.
void Canvas::collectHandlers(GameObject* o, std::vector<DragHandler*>& out) const {
    out.clear();
    if (!o) return;
    for (auto& c : o->Components())
        if (c->IsAlive() && c->Enabled)
            if (auto* h = dynamic_cast<DragHandler*>(c.get())) out.push_back(h);
}

void Canvas::Update() {
    Vec2 p = Input::PointerPosition();
    std::vector<DragHandler*> handlers;

    if (Input::PointerDown()) {
        pressed = HitTest(p);
        pressedButton = nullptr;
        dragObject = nullptr;
        dragging = false;
        pressPosition = lastPosition = p;
        // Button and drag object are sought separately up to the canvas, so a button inside a
        // draggable panel can take the click while the panel takes the drag.
        for (GameObject* o = pressed.Get(); o && o != gameObject(); o = o->Parent()) {
            if (!pressedButton)
                if (auto* b = o->GetComponent<Button>()) pressedButton = b;
            if (!dragObject) {
                collectHandlers(o, handlers);
                if (!handlers.empty()) dragObject = o;
            }
        }
        return;
    }

    if (Input::PointerHeld()) {
        // Without a drag object the button stays armed however far the pointer moves; only the
        // release position decides.
        if (!dragObject) return;
        if (!dragging && (p - pressPosition).Length() >= DragThreshold) {
            dragging = true;
            pressedButton = nullptr;  // a drag is not a click
            collectHandlers(dragObject.Get(), handlers);
            for (auto* h : handlers) h->OnBeginDrag(p);
            // Any value other than p would do here: it makes the comparison below see a movement.
            lastPosition = Vec2{p.x + 1, p.y};  // the first movement goes out in the same frame
        }
        if (dragging && !(p == lastPosition) && dragObject) {
            lastPosition = p;
            collectHandlers(dragObject.Get(), handlers);
            for (auto* h : handlers) h->OnDrag(p);
        }
        return;
    }

    if (Input::PointerUp()) {
        if (dragging && dragObject) {
            collectHandlers(dragObject.Get(), handlers);
            for (auto* h : handlers) h->OnEndDrag(p);
        } else if (Button* b = pressedButton.Get()) {
            // Sliding off the button before letting go cancels the click.
            if (RectTransform::RectOf(b->gameObject()).Contains(p)) b->Click();
        }
        pressed = nullptr;
        pressedButton = nullptr;
        dragObject = nullptr;
        dragging = false;
    }
}

}  // namespace engine::ui
