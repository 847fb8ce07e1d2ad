/*
 * Registers the widgets' fields under string names, several with a numeric range, and implements
 * clicking, dragging and scrolling. The scrollbar's Value is the one state that scrolling shares:
 * a drag on the bar or on the scroll area writes it through SetValue, and place() turns it into
 * the content's horizontal offset.
 */
#include "engine/ui/Widgets.h"

#include "engine/core/GameObject.h"

namespace engine::ui {

namespace {
// Shared by Text and TextMesh, so a name changed here changes for both.
const std::initializer_list<std::pair<const char*, TextAlignment>> kAlignments = {
    {"Left", TextAlignment::Left}, {"Center", TextAlignment::Center}, {"Right", TextAlignment::Right}};
const std::initializer_list<std::pair<const char*, FontFace>> kFaces = {{"Body", FontFace::Body},
                                                                       {"Display", FontFace::Display}};
}

BURROW_REGISTER(Text) {
    type.Field("Value", &Text::Value);
    type.Field("FontSize", &Text::FontSize, {1, 512});
    type.Field("TextColor", &Text::TextColor);
    type.Enum("Alignment", &Text::Alignment, kAlignments);
    type.Field("Wrap", &Text::Wrap);
    type.Field("OutlineColor", &Text::OutlineColor);
    type.Field("OutlineWidth", &Text::OutlineWidth, {0, 64});
    type.Enum("Face", &Text::Face, kFaces);
}

BURROW_REGISTER(TextMesh) {
    type.Field("Value", &TextMesh::Value);
    type.Field("CharacterSize", &TextMesh::CharacterSize, {0.001, 1000});
    type.Field("TextColor", &TextMesh::TextColor);
    type.Enum("Alignment", &TextMesh::Alignment, kAlignments);
}

BURROW_REGISTER(Image) {
    type.Field("Sprite", &Image::Sprite);
    type.Field("ImageColor", &Image::ImageColor);
    type.Field("FillAmount", &Image::FillAmount, {0, 1});
    type.Field("CornerRadius", &Image::CornerRadius, {0, 4096});
}

BURROW_REGISTER(Button) {
    type.Field("Interactable", &Button::Interactable);
    type.Field("DisabledTint", &Button::DisabledTint);
    type.Field("OnClick", &Button::OnClick);
}

// A refused click fires neither OnClick nor Clicked, so listeners to Clicked hear accepted clicks
// only.
bool Button::Click() {
    if (!Interactable || !IsActiveAndEnabled()) return false;
    OnClick.Invoke();
    Clicked.Emit(*this);
    return true;
}

BURROW_REGISTER(FigureView) {
    type.Field("Body", &FigureView::Body);
    type.Field("Secondary", &FigureView::Secondary);
    type.Field("Accessory", &FigureView::Accessory, {0, 64});
    type.Field("AccessoryColor", &FigureView::AccessoryColor);
    type.Field("Yaw", &FigureView::Yaw, {-360, 360});
    type.Field("Cheer", &FigureView::Cheer);
}

BURROW_REGISTER(Scrollbar) {
    type.Field("Value", &Scrollbar::Value, {0, 1});
    type.Field("HandleSize", &Scrollbar::HandleSize, {0, 1});
}

void Scrollbar::OnDrag(Vec2 pointer) {
    ScreenRect r = RectTransform::RectOf(gameObject());
    // A bar from x = 100 that is 200 pixels wide gives 0.25 for a pointer at 150. Beyond the ends
    // SetValue clamps; a bar without width keeps its value instead of dividing by zero.
    if (r.Width > 0) SetValue((pointer.x - r.X) / r.Width);
}

BURROW_REGISTER(ScrollRect) {
    type.Field("Content", &ScrollRect::Content);
    type.Field("HorizontalScrollbar", &ScrollRect::HorizontalScrollbar);
}

float ScrollRect::Value() const { return HorizontalScrollbar ? HorizontalScrollbar->Value : 0; }

// Screen pixels the content is wider than the viewport, so the whole scroll range. Content that
// fits gives 0 and place() then leaves it at its base offset.
float ScrollRect::overflowPixels() const {
    if (!Content) return 0;
    float excess = RectTransform::RectOf(Content.Get()).Width - RectTransform::RectOf(gameObject()).Width;
    return excess > 0 ? excess : 0;
}

void ScrollRect::Start() { place(); }

// Repeated every frame so that a value set elsewhere, or a changed rectangle or scale, reaches the
// content.
void ScrollRect::LateUpdate() { place(); }

// Keeps the content where the scrollbar says, from its authored offset.
void ScrollRect::place() {
    if (!Content) return;
    auto* rt = Content->GetComponent<RectTransform>();
    if (!rt) return;
    // The base is read once, before the first shift. Reading it again later would take in the
    // previous shift and the content would creep away.
    if (!hasBase) {
        contentBaseX = rt->Offset.x;
        hasBase = true;
    }
    float scale = RectTransform::ScaleOf(gameObject());
    // Overflow is in screen pixels but Offset in reference pixels, hence the division: value 0.5,
    // overflow 600 and scale 2 move the content 150 to the left of its base.
    rt->Offset.x = contentBaseX - Value() * overflowPixels() / (scale > 0 ? scale : 1);
}

void ScrollRect::OnBeginDrag(Vec2 pointer) {
    dragStartValue = Value();
    dragStartX = pointer.x;
}

void ScrollRect::OnDrag(Vec2 pointer) {
    float overflow = overflowPixels();
    if (!HorizontalScrollbar || overflow <= 0) return;
    // Measured from the start of the drag, so clamping at an end loses nothing. With overflow 600,
    // a start at 0.5 and a move of 150 pixels to the left, the value becomes 0.75.
    HorizontalScrollbar->SetValue(dragStartValue - (pointer.x - dragStartX) / overflow);
    place();
}

}  // namespace engine::ui
