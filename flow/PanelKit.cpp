/*
 * Builds panel widgets in layers: Widget makes the object and its RectTransform, Centred and Fill
 * place it through Widget, and Box, Picture and Label add something to draw. RaisedButton and Card
 * stack these pieces and return the parts a caller may change later. Siblings made later lie over
 * earlier ones, so the order of creation matters.
 */
#include "flow/PanelKit.h"

#include "engine/core/Scene.h"
#include "engine/ui/RectTransform.h"

using namespace engine;
using engine::ui::Image;
using engine::ui::RectTransform;
using engine::ui::Text;

namespace panelkit {

GameObject* Widget(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 pivot, Vec2 offset, Vec2 size) {
    GameObject* o = parent->GetScene()->CreateObject(name, parent);
    auto* r = o->AddComponent<RectTransform>();
    // Both anchors meet in one point, so Size is the widget's whole size and not an addition to a
    // stretched span.
    r->AnchorMin = r->AnchorMax = anchor;
    r->Pivot = pivot;
    r->Offset = offset;
    r->Size = size;
    return o;
}

GameObject* Centred(GameObject* parent, const std::string& name, Vec2 offset, Vec2 size) {
    return Widget(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, offset, size);
}

GameObject* Fill(GameObject* parent, const std::string& name) {
    GameObject* o = Widget(parent, name, {0, 0}, {0.5f, 0.5f}, {}, {});
    // Moving just the far anchor stretches the widget over the parent; the zero offset and size
    // left by Widget add no margin.
    o->GetComponent<RectTransform>()->AnchorMax = {1, 1};
    return o;
}

Image* Box(GameObject* o, Color colour, float cornerRadius) {
    auto* img = o->AddComponent<Image>();
    img->ImageColor = colour;
    img->CornerRadius = cornerRadius;
    return img;
}

Image* Picture(GameObject* o, const std::string& sprite, Color colour) {
    auto* img = o->AddComponent<Image>();
    img->Sprite = sprite;
    img->ImageColor = colour;
    return img;
}

Text* Label(GameObject* o, const std::string& value, float size, Color colour, Color outline, float outlineWidth,
            ui::TextAlignment alignment) {
    auto* t = o->AddComponent<Text>();
    t->Value = value;
    t->FontSize = size;
    t->TextColor = colour;
    t->OutlineColor = outline;
    t->OutlineWidth = outlineWidth;
    t->Alignment = alignment;
    t->Face = ui::FontFace::Display;
    return t;
}

void ButtonView::Paint(Color face, Color edge, Color outline) {
    if (Face) Face->ImageColor = face;
    if (Edge) Edge->ImageColor = edge;
    if (Text) Text->OutlineColor = outline;
}

ButtonView RaisedButton(GameObject* parent, const std::string& name, Vec2 offset, Vec2 size, const std::string& text,
                        float fontSize, std::function<void()> onClick) {
    ButtonView v;
    // Corners follow the height up to a cap: a height of 100 gives 36, while 120 would give 43.2
    // and is held at 40.
    const float radius = std::min(size.y * 0.36f, 40.f);
    GameObject* root = Centred(parent, name, offset, size);
    v.Root = root;
    // Made before the face and 8 lower, so a strip of it shows beneath the face.
    v.Edge = Box(Centred(root, "Edge", {0, -8}, size), colours::GreenEdge, radius);
    GameObject* face = Centred(root, "Face", {}, size);
    v.Face = Box(face, colours::Green, radius);
    v.Press = face->AddComponent<ui::Button>();
    v.Press->OnClick.AddListener(std::move(onClick));
    v.Text = Label(Fill(face, "Label"), text, fontSize, Color::White(), colours::GreenInk, 4);
    return v;
}

CardView Card(GameObject* parent, const std::string& name, Vec2 size, const std::string& title, Color band,
              Color bandEdge, Color titleOutline) {
    CardView v;
    GameObject* root = Centred(parent, name, {}, size);
    v.Root = root;
    Box(Centred(root, "Shadow", {0, -10}, {size.x + 12, size.y + 12}), {0, 0, 0, 0.4f}, 48);
    Box(Centred(root, "Rim", {}, {size.x + 12, size.y + 12}), colours::Rim, 48);
    Box(Centred(root, "Face", {}, size), colours::Cream, 42);
    // The band straddles the card's top edge: for a height of 800 its centre is at 396, so it
    // spans 342 to 450 while the face ends at 400.
    const float bandY = size.y / 2 - 4;
    Box(Centred(root, "BandEdge", {0, bandY - 4}, {size.x - 48, 124}), bandEdge, 40);
    Box(Centred(root, "Band", {0, bandY}, {size.x - 60, 108}), band, 36);
    v.Title = Label(Centred(root, "Title", {0, bandY}, {size.x, 110}), title, 56, Color::White(), titleOutline, 5);
    return v;
}

}  // namespace panelkit
