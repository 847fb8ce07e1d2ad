#pragma once
/// @file The root of a UI tree: scale to the screen and pointer dispatch.

#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

class Button;

/// Receives the drag notifications of the area of its object (the object's
/// rectangle). Components implement it next to Component; the canvas calls
/// every handler on the dragged object, in component order.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    /// The pointer went down on the area and moved DragThreshold pixels.
    virtual void OnBeginDrag(Vec2 pointer) = 0;
    /// The pointer moved while dragging (also in the frame the drag began).
    virtual void OnDrag(Vec2 pointer) = 0;
    /// The pointer was released after a drag.
    virtual void OnEndDrag(Vec2 pointer) = 0;
};

/// Everything below it is laid out against the screen, scaled so that a
/// ReferenceWidth x ReferenceHeight layout fits inside the screen whole
/// (portrait phones scale by width or height alike; a wide desktop window by
/// its height). Each frame it reads engine::Input and drives the widgets:
///  - pointer pressed: the topmost widget under it (the last one in tree
///    order among active objects with an Image, a Button or a DragHandler) is
///    hit; the button and the drag handlers are looked for on it and then on
///    its parents;
///  - held and moved DragThreshold pixels from the press: the drag begins (a
///    press on a button is then no longer a click), and each frame in which
///    the pointer moves is a drag movement;
///  - released: the drag ends, or, without a drag, the pressed button is
///    clicked when the pointer is still over it and it is interactable.
class Canvas : public Component {
    BURROW_COMPONENT(Canvas)
public:
    float ReferenceWidth = 720;    ///< [Limit: > 0]
    float ReferenceHeight = 1280;  ///< [Limit: > 0]
    float DragThreshold = 10;      ///< pixels

    /// Pixels per reference pixel on the current screen.
    float ScaleFactor() const;

    /// The topmost widget object under the point p, or null.
    GameObject* HitTest(Vec2 p) const;

protected:
    void Update() override;

private:
    void collectHandlers(GameObject* o, std::vector<DragHandler*>& out) const;

    Ref<GameObject> pressed;  // object hit by the press
    Ref<Button> pressedButton;
    Ref<GameObject> dragObject;  // object with the drag handlers
    Vec2 pressPosition, lastPosition;
    bool dragging = false;
};

}  // namespace engine::ui
