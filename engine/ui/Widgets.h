#pragma once
/// @file The UI widgets: text labels, 3D text, images, buttons and scrollbars.
/// Each is a component on a scene object; its rectangle comes from the
/// object's RectTransform. The renderer draws what it finds here, so the
/// visual state is plain data: text, font size, colour, picture, fill amount;
/// a widget is visible while its object is active and the component enabled.

#include <string>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Signal.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

enum class TextAlignment { Left, Center, Right };
/// The plain face for running text, the rounded display face for titles,
/// numbers and buttons.
enum class FontFace { Body, Display };

/// A text label inside its rectangle.
class Text : public Component {
    BURROW_COMPONENT(Text)
public:
    std::string Value;
    float FontSize = 32;  ///< line height in reference pixels [Limit: 1..512]
    Color TextColor = Color::Black();
    TextAlignment Alignment = TextAlignment::Center;
    bool Wrap = false;  ///< break lines at spaces to fit the width
    /// A rim around the glyphs, OutlineWidth reference pixels wide (0: none):
    /// titles and numbers that read over any background.
    Color OutlineColor = Color::Clear();
    float OutlineWidth = 0;  ///< [Limit: 0..64]
    FontFace Face = FontFace::Body;
};

/// Text placed in the world at its object's position, facing the camera.
class TextMesh : public Component {
    BURROW_COMPONENT(TextMesh)
public:
    std::string Value;
    float CharacterSize = 0.5f;  ///< line height in world units (times the object's scale)
    Color TextColor = Color::White();
    TextAlignment Alignment = TextAlignment::Center;
};

/// A coloured rectangle or a picture. FillAmount (0..1, read clamped) shows
/// only the left part of it, as a horizontal bar fills.
class Image : public Component {
    BURROW_COMPONENT(Image)
public:
    /// The picture: a content image name ("ui/vibration_on"); empty for a plain rectangle.
    std::string Sprite;
    Color ImageColor = Color::White();
    float FillAmount = 1;
    /// Rounds the corners of a plain rectangle by this many reference pixels
    /// (at most half its shorter side): pills, panels and buttons.
    float CornerRadius = 0;  ///< [Limit: 0..4096]

    float ClampedFill() const { return FillAmount < 0 ? 0 : (FillAmount > 1 ? 1 : FillAmount); }
};

/// A button: the canvas clicks it (see Canvas); listeners come from the
/// content's bindings or are added at run time.
class Button : public Component {
    BURROW_COMPONENT(Button)
public:
    /// A button that is not interactable is drawn greyed: its object's widgets
    /// and those below it are multiplied by DisabledTint.
    bool Interactable = true;
    Color DisabledTint{0.6f, 0.6f, 0.6f, 0.45f};
    EventHook OnClick;
    /// Any button's click, after its listeners (the click sound listens).
    static inline Signal<Button&> Clicked;

    /// Clicks the button as a finger would: runs OnClick when the button is
    /// interactable and active. Returns whether it ran.
    bool Click();
};

/// A character figure standing in its rectangle (a shop's preview): feet at
/// the bottom edge, as tall as the rectangle, lit from the front and turned
/// Yaw degrees from facing the viewer. It idles, or cheers while Cheer is set.
class FigureView : public Component {
    BURROW_COMPONENT(FigureView)
public:
    Color Body{0.25f, 0.5f, 0.85f, 1};
    Color Secondary{0, 0, 0, 0};  ///< trousers and shoes; alpha 0: a darker shade of Body
    int Accessory = 0;  ///< what the figure wears on its head (engine::FigureAccessory)
    Color AccessoryColor = Color::White();
    float Yaw = 25;  ///< degrees
    bool Cheer = false;
};

/// A horizontal scrollbar; Value 0 is the left end, 1 the right end.
/// Dragging over it sets the value under the pointer.
class Scrollbar : public Component, public DragHandler {
    BURROW_COMPONENT(Scrollbar)
public:
    float Value = 0;          ///< [Limit: 0..1]
    float HandleSize = 0.2f;  ///< share of the bar the handle covers, for drawing

    /// Sets the value, clamped to 0..1.
    void SetValue(float v) { Value = v < 0 ? 0 : (v > 1 ? 1 : v); }

    void OnBeginDrag(Vec2 pointer) override { OnDrag(pointer); }
    void OnDrag(Vec2 pointer) override;
    void OnEndDrag(Vec2) override {}
};

/// Scrolls Content horizontally inside its own rectangle (the viewport) by a
/// scrollbar: value 0 puts the content's left edge at the viewport's, 1 its
/// right edge at the viewport's right. Dragging the area moves the content
/// with the pointer and updates the scrollbar (without elastic overshoot).
class ScrollRect : public Component, public DragHandler {
    BURROW_COMPONENT(ScrollRect)
public:
    Ref<GameObject> Content;  ///< with a RectTransform wider than the viewport
    Ref<Scrollbar> HorizontalScrollbar;

    /// The scrollbar value that the content shows (0 without a scrollbar).
    float Value() const;

    void OnBeginDrag(Vec2 pointer) override;
    void OnDrag(Vec2 pointer) override;
    void OnEndDrag(Vec2) override {}

protected:
    void Start() override;
    void LateUpdate() override;

private:
    float overflowPixels() const;
    void place();

    float contentBaseX = 0;
    float dragStartValue = 0;
    float dragStartX = 0;
    bool hasBase = false;
};

}  // namespace engine::ui
