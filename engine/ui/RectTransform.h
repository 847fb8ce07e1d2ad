#pragma once
/// @file Screen layout of UI widgets: rectangles anchored to the edges of their
/// parent rectangle (or of the screen), in screen pixels with the origin at the
/// bottom-left corner, scaled by the canvas so that one layout fits portrait
/// phones and desktop windows.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::ui {

/// A rectangle in screen pixels, origin bottom-left.
struct ScreenRect {
    float X = 0, Y = 0, Width = 0, Height = 0;
    /// Edges at the left and bottom count as inside, the right and top ones not.
    bool Contains(Vec2 p) const { return p.x >= X && p.y >= Y && p.x < X + Width && p.y < Y + Height; }
    Vec2 Center() const { return {X + Width * 0.5f, Y + Height * 0.5f}; }
    bool operator==(const ScreenRect&) const = default;
};

/// The root of a UI tree. Its rectangle is the whole screen; it scales every
/// offset, size and font size below it by ScaleFactor() and dispatches the
/// pointer to the buttons and drag handlers below it (see Canvas.h).
class Canvas;

/// Placement of a widget, as a RectTransform does it: AnchorMin and AnchorMax
/// are points of the parent rectangle (0..1 from its bottom-left corner). When
/// they are equal the widget has the size Size and its Pivot point (0..1 of
/// its own rectangle) sits Offset pixels from the anchor point; when they
/// differ the widget stretches between them and Size is added to that span.
/// Offset and Size are in reference pixels (multiplied by the canvas scale).
/// An object without a RectTransform fills its parent's rectangle.
class RectTransform : public Component {
    BURROW_COMPONENT(RectTransform)
public:
    Vec2 AnchorMin{0.5f, 0.5f};
    Vec2 AnchorMax{0.5f, 0.5f};
    Vec2 Pivot{0.5f, 0.5f};
    Vec2 Offset;
    Vec2 Size{100, 100};

    /// This widget's rectangle on the current screen.
    ScreenRect Rect() const;
    /// The rectangle inside a known parent rectangle at a known canvas scale
    /// (for walks down a tree that already know them).
    ScreenRect RectIn(ScreenRect parent, float scale) const;

    /// Rectangle of the object o: its RectTransform's, or its parent's when it
    /// has none; the screen at the top.
    static ScreenRect RectOf(const GameObject* o);
    /// Scale of the canvas above o (1 without a canvas).
    static float ScaleOf(const GameObject* o);
    /// The whole screen (engine::Input's size).
    static ScreenRect Screen();
};

}  // namespace engine::ui
