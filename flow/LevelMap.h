#pragma once
// The level map, opened from the start screen: the levels as a winding path
// of nodes from the bottom up, in worlds of ten, each world in its own
// colours under its name. Won levels show their stars and replay on a tap, the
// next level is highlighted (the player's figure stands on it), later ones are
// locked. It scrolls with a drag or a flick and opens on the next level. While
// it is open it owns the pointer (no tap starts the level, the brush does not
// dig) and the game's clock stands still, as with the shop.

#include <random>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"

class WorldPalette;

class LevelMap : public engine::Component, public engine::ui::DragHandler {
    BURROW_COMPONENT(LevelMap)
public:
    enum class NodeState { Won, Next, Locked };
    struct Node {
        int Level = 0;  // zero-based
        NodeState State = NodeState::Locked;
        int Stars = 0;  // best stars of a won level
    };
    /// The first count levels as the store has them.
    static std::vector<Node> Nodes(int count);
    /// How many levels the map lists: MinLevels at least, and always the
    /// next level's world and the one after it, whole.
    int LevelCount() const;

    // Its own object is the map screen: shown by Open, hidden by Close.
    engine::Ref<engine::GameObject> Content;  // scrolled; the worlds and nodes are made under it
    engine::Ref<engine::ui::Text> StarsText;  // the stars won over all levels
    int MinLevels = 100;                      ///< [Limit: 10..100000]
    float NodeSpacing = 150;                  ///< reference pixels between two levels up the path [Limit: 60..600]
    float WorldBanner = 240;  ///< reference pixels a world's name takes below its first level [Limit: 0..1000]
    float PathSwing = 190;    ///< how far the path winds left and right of the middle [Limit: 0..400]
    float TopBand = 150;      ///< reference pixels of the title band over the map [Limit: 0..600]

    void Open();
    void Close();
    /// A tap on a level's node: a won level is replayed, the next level
    /// closes the map onto its start screen, a locked one shakes.
    void Tap(int level);

    bool IsOpen() const { return open; }
    /// How far the map is scrolled up, in reference pixels, and its limit.
    float Scroll() const { return scroll; }
    float MaxScroll() const;
    /// Scrolls so that a level's node sits in the middle of the view.
    void ScrollToLevel(int level);
    /// The node object of a level (tests, screenshots); null when not listed.
    engine::GameObject* NodeObject(int level) const;
    /// The world banner of a zero-based world.
    engine::GameObject* BannerObject(int world) const;
    /// The name a zero-based world shows.
    std::string WorldName(int world) const;

    void OnBeginDrag(engine::Vec2 pointer) override;
    void OnDrag(engine::Vec2 pointer) override;
    void OnEndDrag(engine::Vec2 pointer) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct NodeView {
        engine::Ref<engine::GameObject> Root;
        engine::Ref<engine::ui::Image> Disc, Glow;
        engine::Ref<engine::ui::Text> Number;
        std::vector<engine::Ref<engine::ui::Image>> Stars;
        engine::Ref<engine::GameObject> Lock;
    };

    void build();
    void refresh();
    void place();
    float viewHeight() const;
    float levelY(float g) const;  // height of (fractional) level g on the content
    float levelX(float g) const;
    std::vector<WorldPalette*> palettes() const;

    bool built = false;
    bool open = false;
    int count = 0;
    float scroll = 0;
    float velocity = 0;  // reference pixels a second, after a flick
    bool dragging = false;
    float dragLastY = 0, pressY = 0;
    double dragLastTime = 0, pressTime = 0;
    float pulse = 0;
    int shaking = -1;
    float shakeLeft = 0;
    int next = 0;
    std::vector<NodeView> nodes;
    std::vector<engine::Ref<engine::GameObject>> worlds, banners;
    engine::Ref<engine::GameObject> figure;
};
