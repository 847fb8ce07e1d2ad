#pragma once
// Small builders for the panels the game makes in code (the upgrade tab, the
// welcome-back and daily panels): widgets placed as a RectTransform places
// them, rounded boxes, display-type labels, raised buttons and the card with a
// title band that the win and lose screens also wear.

#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/Widgets.h"

namespace panelkit {

/// A widget of size `size` whose pivot sits `offset` reference pixels from its
/// anchor in the parent.
engine::GameObject* Widget(engine::GameObject* parent, const std::string& name, engine::Vec2 anchor, engine::Vec2 pivot,
                           engine::Vec2 offset, engine::Vec2 size);
/// A widget centred at `offset` from the parent's centre.
engine::GameObject* Centred(engine::GameObject* parent, const std::string& name, engine::Vec2 offset,
                            engine::Vec2 size);
/// A widget covering its parent.
engine::GameObject* Fill(engine::GameObject* parent, const std::string& name);

engine::ui::Image* Box(engine::GameObject* o, engine::Color colour, float cornerRadius = 0);
engine::ui::Image* Picture(engine::GameObject* o, const std::string& sprite, engine::Color colour);
/// Rounded display type; an outline when outlineWidth > 0.
engine::ui::Text* Label(engine::GameObject* o, const std::string& value, float size, engine::Color colour,
                        engine::Color outline = engine::Color::Clear(), float outlineWidth = 0,
                        engine::ui::TextAlignment alignment = engine::ui::TextAlignment::Center);

/// A raised button: a darker edge under the face, and a label on it.
struct ButtonView {
    engine::Ref<engine::GameObject> Root;
    engine::Ref<engine::ui::Image> Edge, Face;
    engine::Ref<engine::ui::Text> Text;
    engine::Ref<engine::ui::Button> Press;
    /// Colours: face, edge and the label's outline.
    void Paint(engine::Color face, engine::Color edge, engine::Color outline);
};
ButtonView RaisedButton(engine::GameObject* parent, const std::string& name, engine::Vec2 offset, engine::Vec2 size,
                        const std::string& text, float fontSize, std::function<void()> onClick);

/// The card of a panel: shadow, rim, cream face and a title band across its top.
struct CardView {
    engine::Ref<engine::GameObject> Root;  ///< centred, size of the face: put the content here
    engine::Ref<engine::ui::Text> Title;
};
CardView Card(engine::GameObject* parent, const std::string& name, engine::Vec2 size, const std::string& title,
              engine::Color band, engine::Color bandEdge, engine::Color titleOutline);

/// The colours the panels share.
namespace colours {
inline const engine::Color Cream = engine::Color::FromHex(0xfff4dc), Rim = engine::Color::FromHex(0xb77b35),
                           Ink = engine::Color::FromHex(0x5b3d22), SoftInk = engine::Color::FromHex(0x8a6a4a),
                           Green = engine::Color::FromHex(0x4cc35a), GreenEdge = engine::Color::FromHex(0x2c8a3b),
                           GreenInk = engine::Color::FromHex(0x1f6b2a), Gold = engine::Color::FromHex(0xffb733),
                           GoldEdge = engine::Color::FromHex(0xb8670f), GoldInk = engine::Color::FromHex(0x8a4600),
                           Blue = engine::Color::FromHex(0x3f8cff), BlueEdge = engine::Color::FromHex(0x2457b8),
                           BlueInk = engine::Color::FromHex(0x1c3f86), Grey = engine::Color::FromHex(0xc9bfae),
                           GreyEdge = engine::Color::FromHex(0x9a8f7e), GreyInk = engine::Color::FromHex(0x6f6557),
                           Red = engine::Color::FromHex(0xe0543f);
}  // namespace colours

}  // namespace panelkit
