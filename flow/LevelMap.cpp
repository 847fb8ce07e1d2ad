/*
 * Builds and runs a scrolling screen of level nodes. Open calls build, which makes the worlds
 * again when the level count has changed, then refresh, which paints the nodes from the stored
 * progress, then ScrollToLevel; the order matters, because refresh fills the nodes that build made
 * and the scroll needs both count and next. After that drags and flicks change scroll, and place
 * turns it into the content's offset and switches worlds on or off. Nodes, path stones and the
 * figure take their positions from levelX and levelY, and nodes is indexed by zero-based level.
 */
#include "flow/LevelMap.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "flow/LevelReplay.h"
#include "flow/PanelKit.h"
#include "flow/PlayerSkins.h"
#include "flow/RestartButton.h"
#include "flow/ScreenHold.h"
#include "flow/WorldPalette.h"
#include "prefs/GamePrefs.h"

using namespace engine;
using engine::ui::Image;
using engine::ui::RectTransform;
using engine::ui::Text;

BURROW_REGISTER(LevelMap) {
    type.Field("Content", &LevelMap::Content);
    type.Field("StarsText", &LevelMap::StarsText);
    type.Field("MinLevels", &LevelMap::MinLevels, {10, 100000});
    type.Field("NodeSpacing", &LevelMap::NodeSpacing, {60, 600});
    type.Field("WorldBanner", &LevelMap::WorldBanner, {0, 1000});
    type.Field("PathSwing", &LevelMap::PathSwing, {0, 400});
    type.Field("TopBand", &LevelMap::TopBand, {0, 600});
    type.Command("Open", &LevelMap::Open);
    type.Command("Close", &LevelMap::Close);
}

namespace {
// Levels in a world. The level count, the layout, the world names and the captions all divide by
// it, so they stay in step.
constexpr int kPerWorld = 10;
const Color kWon = Color::FromHex(0xfff4dc), kWonInk = Color::FromHex(0x5a3a16), kNext = Color::FromHex(0x4cc35a),
            kLocked = Color::FromHex(0xa7afb8), kLockedInk = Color::FromHex(0x59616b), kGold = Color::FromHex(0xffc53d),
            kInkOutline = Color::FromHex(0x1e2a14);
// The scenery colours the level templates author; each world shows its own instead.
const Color kLeaf = Color::FromHex(0x3f8a3a), kLeafLight = Color::FromHex(0x5aa845),
            kBushLeaf = Color::FromHex(0x4f9c3c), kStone = Color::FromHex(0x8c8884);

// Darkens for f below 1 and leaves the alpha as it is.
Color shade(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

Text* addText(GameObject* o, const std::string& value, float size, Color colour) {
    auto* t = o->AddComponent<Text>();
    t->Value = value;
    t->FontSize = size;
    t->TextColor = colour;
    t->Face = ui::FontFace::Display;
    return t;
}

Image* addImage(GameObject* o, const char* sprite, Color colour) {
    auto* img = o->AddComponent<Image>();
    img->Sprite = sprite;
    img->ImageColor = colour;
    return img;
}
}  // namespace

// With 3 reached, levels 0 to 2 are won, 3 is next and 4 onwards are locked. Progress comes from
// Reached and not from the current level, so a replay of an early level does not lock the ones
// after it.
std::vector<LevelMap::Node> LevelMap::Nodes(int count) {
    int reached = LevelReplay::Reached();
    std::vector<Node> out;
    // A negative count would turn into a huge size_t, so it is raised to 0; the loop then gives an
    // empty list.
    out.reserve(size_t(std::max(count, 0)));
    for (int level = 0; level < count; ++level) {
        Node n;
        n.Level = level;
        n.State = level < reached ? NodeState::Won : level == reached ? NodeState::Next : NodeState::Locked;
        n.Stars = n.State == NodeState::Won ? GamePrefs::GetStars(level) : 0;
        out.push_back(n);
    }
    return out;
}

// Whole worlds up to the one after the next level's: with 95 reached, 95 / 10 + 2 = 11 worlds, so
// 110 levels, which beats a MinLevels of 100. The sum is done in long long and capped at 1000000
// before it goes back to int.
int LevelMap::LevelCount() const {
    long long reached = std::max(LevelReplay::Reached(), 0);
    long long worldsShown = reached / kPerWorld + 2;
    return int(std::min<long long>(std::max<long long>(MinLevels, worldsShown * kPerWorld), 1000000));
}

std::vector<WorldPalette*> LevelMap::palettes() const {
    Scene* scene = gameObject()->GetScene();
    return scene ? scene->FindObjectsOfType<WorldPalette>() : std::vector<WorldPalette*>{};
}

// FirstLevel counts from one, so a palette with FirstLevel 11 names world 1 (11 - 1 == 1 * 10). If
// the palette found for a world starts at some other level, the world has no name and its banner
// shows the caption alone.
std::string LevelMap::WorldName(int world) const {
    WorldPalette* p = WorldPalette::For(palettes(), world * kPerWorld);
    return p && p->FirstLevel - 1 == world * kPerWorld ? p->Name : "";
}

GameObject* LevelMap::NodeObject(int level) const {
    return level >= 0 && level < int(nodes.size()) ? nodes[size_t(level)].Root.Get() : nullptr;
}

GameObject* LevelMap::BannerObject(int world) const {
    return world >= 0 && world < int(banners.size()) ? banners[size_t(world)].Get() : nullptr;
}

// Levels climb a world from its banner up; the path winds left and right.
float LevelMap::levelY(float g) const {
    // Height of a whole level: the full worlds below it, this world's banner, then half a spacing
    // to the first node. With a banner of 240 and a spacing of 150 a world is 1740 high, level 0
    // sits at 315, level 9 at 1665 and level 10 at 2055.
    auto at = [this](int level) {
        int world = level / kPerWorld, i = level % kPerWorld;
        return float(world) * (WorldBanner + NodeSpacing * kPerWorld) + WorldBanner + NodeSpacing * (float(i) + 0.5f);
    };
    // Between two levels the height is interpolated, so the wider gap across a banner is spread
    // evenly over the stones: 9.5 gives 1860, halfway from 1665 to 2055.
    int lo = int(std::floor(g));
    float t = g - float(lo);
    return t <= 0 ? at(lo) : at(lo) + (at(lo + 1) - at(lo)) * t;
}

float LevelMap::levelX(float g) const { return PathSwing * std::sin(g * 0.8f); }

// The rectangle's height is divided by the canvas scale to get the reference pixels that scroll
// and levelY use: 1920 at a scale of 1.2 is 1600. A scale of 0 counts as 1, which avoids a
// division by zero.
float LevelMap::viewHeight() const {
    float scale = RectTransform::ScaleOf(gameObject());
    return RectTransform::RectOf(gameObject()).Height / (scale > 0 ? scale : 1);
}

// The world count is rounded up, so a last world with few levels still gets its full height.
// TopBand and 40 more let the top of the map scroll clear of the title band. A map shorter than
// the view gives 0, which keeps the clamps on scroll valid.
float LevelMap::MaxScroll() const {
    int worldCount = (count + kPerWorld - 1) / kPerWorld;
    float height = float(worldCount) * (WorldBanner + NodeSpacing * kPerWorld) + TopBand + 40;
    return std::max(0.f, height - viewHeight());
}

void LevelMap::ScrollToLevel(int level) {
    // Puts the node 42% of the way up the view, if the ends of the map allow it. In a view 1600
    // high, level 10 at 2055 gives 2055 - 672 = 1383, while level 0 at 315 would go negative and
    // stays at 0.
    scroll = std::clamp(levelY(float(std::max(level, 0))) - viewHeight() * 0.42f, 0.f, MaxScroll());
    velocity = 0;
    place();
}

void LevelMap::Awake() {
    if (!Content) Log::Error("LevelMap: Content is not set on " + gameObject()->Name);
}

// Destroyed while open, the map has not been through Close, so the hold it took in Open is given
// back here.
void LevelMap::OnDestroy() {
    if (open) {
        ScreenHold::Release(this);
        open = false;
    }
}

// Every world is one object under Content: its ground, scenery, the path
// into each of its levels, the nodes and its banner, in drawing order. The
// worlds out of view are switched off, so a long map costs only what shows.
void LevelMap::build() {
    if (!Content) return;
    int wanted = LevelCount();
    // Opening the map again reuses its objects until the count changes: with MinLevels at 100,
    // going from 89 to 90 reached raises it from 100 to 110 and the whole map is made anew.
    if (built && wanted == count) return;
    for (auto& w : worlds)
        if (w) Destroy(w.Get());
    // The three lists are emptied together, as their indices must keep matching the worlds and
    // levels made below.
    worlds.clear();
    banners.clear();
    nodes.clear();
    if (figure) Destroy(figure.Get());
    built = true;
    count = wanted;
    std::vector<WorldPalette*> pals = palettes();
    WorldPalette fallback;
    float worldHeight = WorldBanner + NodeSpacing * kPerWorld;
    int worldCount = (count + kPerWorld - 1) / kPerWorld;
    for (int w = 0; w < worldCount; ++w) {
        WorldPalette* found = WorldPalette::For(pals, w * kPerWorld);
        // A world without a palette is drawn in the default colours of a WorldPalette. The
        // fallback lives until the end of build, so p stays valid throughout the loop.
        const WorldPalette& p = found ? *found : fallback;
        GameObject* root = panelkit::Widget(Content.Get(), ("World" + std::to_string(w + 1)), {0.5f, 0}, {0.5f, 0},
                                            {0, float(w) * worldHeight}, {0, worldHeight});
        auto* rr = root->GetComponent<RectTransform>();
        // The anchors are spread from the left to the right edge of Content, which is why the size
        // given above has a width of 0.
        rr->AnchorMin = {0, 0};
        rr->AnchorMax = {1, 0};
        worlds.push_back(root);
        // The ground, a shade lighter than in play: the nodes and their stars read on it.
        GameObject* ground = panelkit::Widget(root, "Ground", {0.5f, 0}, {0.5f, 0}, {}, {0, worldHeight});
        auto* gr = ground->GetComponent<RectTransform>();
        gr->AnchorMin = {0, 0};
        gr->AnchorMax = {1, 0};
        Color groundColour = Color::Lerp(p.Grass, Color::White(), 0.08f);
        addImage(ground, "", groundColour);
        // A rolling edge where the world meets the one below.
        if (w > 0)
            for (int k = -12; k <= 12; ++k) {
                // For negative odd k the remainder is -1, which still counts as true, so large and
                // small hills go on alternating left of the middle.
                float size = k % 2 ? 130.f : 160.f;
                GameObject* hill = panelkit::Widget(root, "Hill", {0.5f, 0}, {0.5f, 0.5f},
                                                    {float(k) * 95, k % 2 ? 4.f : 14.f}, {size, size * 0.6f});
                addImage(hill, "ui/shop/dot", groundColour);
            }

        // Scenery on the side the path is not on, so it never hides a node.
        std::minstd_rand random(unsigned(1000 + w));
        std::uniform_real_distribution<float> unit(0, 1);
        for (int k = 0; k < 22; ++k) {
            // From half a level below the world's first level to half a level above its last. The
            // next line raises the low end to the first level, so no scenery starts lower than
            // that node.
            float g = float(w * kPerWorld) + unit(random) * kPerWorld - 0.5f;
            float y = levelY(std::max(g, float(w * kPerWorld))) - float(w) * worldHeight;
            float side = levelX(g) > 0 ? -1.f : 1.f;
            // With a PathSwing of 190 the distance from the middle runs from 164.5 to 314.5.
            float x = side * (PathSwing * 0.55f + 60 + unit(random) * 150);
            int kind = k % 4;
            const char* sprite = kind == 0 || kind == 3 ? "ui/map/pine" : kind == 1 ? "ui/map/bush" : "ui/map/rock";
            Color tint = kind == 0   ? p.Shows(kLeaf)
                         : kind == 3 ? p.Shows(kLeafLight)
                         : kind == 1 ? p.Shows(kBushLeaf)
                                     : p.Shows(kStone);
            float size = kind == 2 ? 50 + unit(random) * 20 : 80 + unit(random) * 50;
            GameObject* o = panelkit::Widget(root, "Scenery", {0.5f, 0}, {0.5f, 0}, {x, y}, {size, size});
            addImage(o, sprite, tint);
        }

        // The path into each level of the world, as stepping stones.
        for (int level = w * kPerWorld; level < std::min(count, (w + 1) * kPerWorld); ++level) {
            if (level == 0) continue;
            for (int s = 1; s <= 3; ++s) {
                // Quarter steps from the level before: level 4 gets stones at 3.25, 3.5 and 3.75.
                // A world's first level is reached from the world below, so its stones start from
                // that world's last node.
                float g = float(level - 1) + float(s) / 4;
                // levelY measures from the bottom of the whole map, while the stone hangs under
                // its world's object, so the height of the worlds below is taken off.
                Vec2 at{levelX(g), levelY(g) - float(w) * worldHeight};
                GameObject* rim = panelkit::Widget(root, "PathRim", {0.5f, 0}, {0.5f, 0.5f}, at, {30, 30});
                addImage(rim, "ui/shop/dot", shade(p.Trench, 0.9f));
                GameObject* stone = panelkit::Widget(rim, "Path", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 2}, {22, 22});
                addImage(stone, "ui/shop/dot", p.Sand);
            }
        }

        for (int level = w * kPerWorld; level < std::min(count, (w + 1) * kPerWorld); ++level) {
            float g = float(level);
            Vec2 at{levelX(g), levelY(g) - float(w) * worldHeight};
            NodeView v;
            GameObject* shadow =
                panelkit::Widget(root, "NodeShadow", {0.5f, 0}, {0.5f, 0.5f}, at + Vec2{0, -48}, {112, 38});
            addImage(shadow, "ui/map/shadow", {0, 0, 0, 0.35f});
            GameObject* glow = panelkit::Widget(root, "NodeGlow", {0.5f, 0}, {0.5f, 0.5f}, at, {230, 230});
            v.Glow = addImage(glow, "ui/shop/glow", {1, 1, 0.85f, 0.7f});
            GameObject* node =
                panelkit::Widget(root, ("Level" + std::to_string(level + 1)), {0.5f, 0}, {0.5f, 0.5f}, at, {116, 116});
            v.Root = node;
            v.Disc = addImage(node, "ui/map/node", kWon);
            auto* button = node->AddComponent<ui::Button>();
            Ref<LevelMap> self(this);
            // The level is captured by value, so each button keeps its own, and the Ref is tested
            // before the map is used.
            button->OnClick.AddListener([self, level] {
                if (self) self->Tap(level);
            });
            GameObject* number = panelkit::Widget(node, "Number", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 4}, {116, 60});
            v.Number = addText(number, std::to_string(level + 1), 46, kWonInk);
            GameObject* lock = panelkit::Widget(node, "Lock", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 4}, {60, 60});
            addImage(lock, "ui/map/lock", kLockedInk);
            v.Lock = lock;
            for (int s = 0; s < 3; ++s) {
                // The stars sit at -36, 0 and 36 with the middle one 8 lower, in an arc under the
                // disc. They are stored from left to right, the order in which refresh fills them.
                float sx = float(s - 1) * 36, sy = s == 1 ? -58.f : -50.f;
                GameObject* star = panelkit::Widget(node, "Star", {0.5f, 0.5f}, {0.5f, 0.5f}, {sx, sy}, {38, 38});
                v.Stars.push_back(addImage(star, "ui/star", kGold));
            }
            // Worlds and levels are both walked upwards, so nodes[level] is that level's view.
            // NodeObject, refresh and Update index by level on this basis.
            nodes.push_back(v);
        }

        // The world's name across the path where the world begins.
        GameObject* banner =
            panelkit::Widget(root, "Banner", {0.5f, 0}, {0.5f, 0.5f}, {0, WorldBanner * 0.45f}, {540, 118});
        banners.push_back(banner);
        GameObject* bannerShadow =
            panelkit::Widget(banner, "BannerShadow", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -8}, {540, 118});
        addImage(bannerShadow, "", {0, 0, 0, 0.22f})->CornerRadius = 30;
        GameObject* bannerBack = panelkit::Widget(banner, "BannerBack", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {540, 118});
        addImage(bannerBack, "", shade(p.Trench, 0.85f))->CornerRadius = 30;
        GameObject* bannerFace = panelkit::Widget(banner, "BannerFace", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 4}, {528, 104});
        addImage(bannerFace, "", p.Trench)->CornerRadius = 26;
        // Captions count from one: w = 2 gives "WORLD 3" and "LEVELS 21-30".
        int first = w * kPerWorld + 1;
        std::string caption = "WORLD " + std::to_string(w + 1) + "  ·  LEVELS " + std::to_string(first) + "-" +
                              std::to_string(first + kPerWorld - 1);
        std::string name = WorldName(w);
        GameObject* captionText =
            panelkit::Widget(banner, "Caption", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, name.empty() ? 2.f : 28.f}, {520, 30});
        // Without a name the caption is larger and moves to the middle of the banner; with one it
        // shrinks and sits above the name.
        addText(captionText, caption, name.empty() ? 34 : 24, Color::Lerp(p.Sand, Color::White(), 0.35f));
        if (!name.empty()) {
            GameObject* nameText = panelkit::Widget(banner, "Name", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -14}, {520, 56});
            Text* t = addText(nameText, name, 48, Color::White());
            t->OutlineColor = shade(p.Trench, 0.55f);
            t->OutlineWidth = 3;
        }
    }
    // The player's figure stands on the next level.
    GameObject* f = panelkit::Widget(Content.Get(), "Player", {0.5f, 0}, {0.5f, 0}, {}, {84, 96});
    auto* view = f->AddComponent<ui::FigureView>();
    view->Yaw = 20;
    figure = f;
}

// Sets both sides of every state, not just what is new, because the nodes are reused between
// openings: the level that was next last time must lose its glow, outline and larger size once it
// is won.
void LevelMap::refresh() {
    std::vector<Node> states = Nodes(count);
    next = LevelReplay::Reached();
    if (StarsText) StarsText->Value = std::to_string(GamePrefs::TotalStars());
    for (size_t i = 0; i < nodes.size() && i < states.size(); ++i) {
        NodeView& v = nodes[i];
        const Node& n = states[i];
        if (!v.Root) continue;
        bool won = n.State == NodeState::Won, isNext = n.State == NodeState::Next;
        if (v.Disc) v.Disc->ImageColor = won ? kWon : isNext ? kNext : kLocked;
        if (v.Number) {
            v.Number->gameObject()->SetActive(n.State != NodeState::Locked);
            v.Number->TextColor = isNext ? Color::White() : kWonInk;
            v.Number->OutlineColor = isNext ? kInkOutline : Color::Clear();
            v.Number->OutlineWidth = isNext ? 3 : 0;
            v.Number->FontSize = isNext ? 54 : 46;
        }
        if (v.Lock) v.Lock->SetActive(n.State == NodeState::Locked);
        if (v.Glow) v.Glow->gameObject()->SetActive(isNext);
        for (size_t s = 0; s < v.Stars.size(); ++s)
            if (Image* star = v.Stars[s].Get()) {
                star->gameObject()->SetActive(won);
                // Filled from the left: with 2 stars, s = 0 and 1 are earned and s = 2 shows the
                // empty sprite.
                bool earned = int(s) < n.Stars;
                star->Sprite = earned ? "ui/star" : "ui/star_empty";
                star->ImageColor = earned ? Color::White() : Color{1, 1, 1, 0.9f};
            }
        if (auto* r = v.Root->GetComponent<RectTransform>()) r->Size = isNext ? Vec2{136, 136} : Vec2{116, 116};
    }
    if (GameObject* f = figure.Get()) {
        // With no node for the next level there is nothing to stand on, so the figure is hidden.
        f->SetActive(next < count);
        const auto& skins = PlayerSkins::All();
        int worn = PlayerSkins::Worn();
        // A worn index outside the skin list leaves the figure's look as it was.
        if (auto* view = f->GetComponent<ui::FigureView>(); view && worn >= 0 && worn < int(skins.size())) {
            view->Body = skins[size_t(worn)].Body;
            view->Secondary = skins[size_t(worn)].Secondary;
            view->Accessory = skins[size_t(worn)].Accessory;
            view->AccessoryColor = skins[size_t(worn)].AccessoryColor;
        }
        // The figure hangs under Content and not under a world, so it takes levelY whole, moved a
        // little right and up from the node.
        if (auto* r = f->GetComponent<RectTransform>())
            r->Offset = {levelX(float(next)) + 46, levelY(float(next)) + 14};
    }
}

// The content moves down by the scroll; worlds wholly out of view are off.
void LevelMap::place() {
    if (!Content) return;
    // Clamped here as well as by the callers, since Update adds the flick's movement without a
    // limit of its own and the view's height may change while the map is open.
    scroll = std::clamp(scroll, 0.f, MaxScroll());
    if (auto* r = Content->GetComponent<RectTransform>()) r->Offset.y = -scroll;
    float worldHeight = WorldBanner + NodeSpacing * kPerWorld, view = viewHeight();
    for (size_t w = 0; w < worlds.size(); ++w)
        if (GameObject* o = worlds[w].Get()) {
            // Widened by one spacing at both ends, because the hills on a world's lower edge reach
            // below its ground. With worlds 1740 high, a spacing of 150, a scroll of 1800 and a
            // view of 1600, worlds 0, 1 and 2 are on (1890 > 1800, 3330 < 3400) and world 3, from
            // 5070, is off.
            float bottom = float(w) * worldHeight - NodeSpacing, top = float(w + 1) * worldHeight + NodeSpacing;
            o->SetActive(top > scroll && bottom < scroll + view);
        }
}

void LevelMap::Open() {
    if (open) return;
    gameObject()->SetActive(true);
    build();
    refresh();
    open = true;
    Ref<LevelMap> self(this);
    ScreenHold::Hold(this, [self] {
        if (self) self->Close();
    });
    // Drops a shake that was still running when the map was last closed.
    shaking = -1;
    ScrollToLevel(next);
}

void LevelMap::Close() {
    if (!open) return;
    // Cleared first, so a second Close during the steps below returns at once.
    open = false;
    dragging = false;
    velocity = 0;
    ScreenHold::Release(this);
    gameObject()->SetActive(false);
}

void LevelMap::Tap(int level) {
    if (!open || level < 0 || level >= count) return;
    if (level < LevelReplay::Reached()) {
        // Start writes the replay to the store and must come before the scene load, which plays
        // the stored level. If it refuses, the map stays open and nothing is loaded.
        if (!LevelReplay::Start(level)) return;
        Close();
        // The first scene plays the stored level: now the replayed one.
        if (Scene* s = gameObject()->GetScene()) s->LoadScene(RestartButton::FirstScene);
        return;
    }
    if (level == LevelReplay::Reached()) {
        Close();  // back to its start screen, which waits for the tap that plays it
        return;
    }
    // Only a locked level gets here. Update plays the shake over the next 0.4 seconds.
    shaking = level;
    shakeLeft = 0.4f;
}

// The drag is told once the finger has moved some way: the map follows it
// from where it went down.
void LevelMap::OnBeginDrag(Vec2) {
    dragging = true;
    velocity = 0;
    // Starting from the press that Update noted, the first OnDrag also covers the distance moved
    // before the drag was told: pressed at 500 and now at 520, the map moves by 20 screen pixels
    // at once.
    dragLastY = pressY;
    dragLastTime = pressTime;
}

// Dragging up moves the map up with the finger: the levels below come into view.
void LevelMap::OnDrag(Vec2 pointer) {
    float scale = RectTransform::ScaleOf(gameObject());
    float dy = (pointer.y - dragLastY) / (scale > 0 ? scale : 1);
    // Real time, as the game's clock stands still while the map is open.
    double now = Time::RealTimeSeconds();
    float dt = float(now - dragLastTime);
    scroll = std::clamp(scroll - dy, 0.f, MaxScroll());
    // A running average, so one uneven frame does not decide the flick. A finger moving down 30
    // reference pixels in 0.02 s is 1500 a second: the velocity goes from 0 to 900, then to 360 +
    // 900 = 1260. Two events at the same time would divide by zero and are left out.
    if (dt > 0) velocity = velocity * 0.4f + (-dy / dt) * 0.6f;
    dragLastY = pointer.y;
    dragLastTime = now;
    place();
}

// The velocity left by the last OnDrag is what Update carries on as the flick.
void LevelMap::OnEndDrag(Vec2) {
    dragging = false;
    // A finger that rested before letting go does not flick.
    if (Time::RealTimeSeconds() - dragLastTime > 0.1) velocity = 0;
}

void LevelMap::Update() {
    if (!open) return;
    ScreenHold::KeepStill();
    if (Input::PointerDown()) {
        pressY = Input::PointerPosition().y;
        pressTime = Time::RealTimeSeconds();
        velocity = 0;  // a finger put down stops a flick
    }
    float dt = Time::UnscaledDeltaTime();
    if (!dragging && velocity != 0) {
        scroll += velocity * dt;
        // Exponential decay, so the slowdown hardly depends on the frame rate: about 4% of the
        // speed is left after one second, and a flick of 1600 coasts roughly 500 reference pixels.
        velocity *= std::exp(-3.2f * dt);
        // Stops a flick that has become too slow to see or has reached an end of the map.
        if (std::abs(velocity) < 8 || scroll <= 0 || scroll >= MaxScroll()) velocity = 0;
    }
    place();
    pulse += dt;
    if (next >= 0 && next < int(nodes.size()))
        if (GameObject* o = nodes[size_t(next)].Root.Get()) {
            // Swings 5% around the 136 that refresh sets, from 129.2 to 142.8, about every 1.4
            // seconds.
            float s = 136 * (1 + 0.05f * std::sin(pulse * 4.5f));
            o->GetComponent<RectTransform>()->Size = {s, s};
        }
    if (shaking >= 0 && shaking < int(nodes.size()))
        if (GameObject* o = nodes[size_t(shaking)].Root.Get()) {
            shakeLeft -= dt;
            // The swing fades out with the time left: at 0.2 s the reach is 10 * 0.2 / 0.4 = 5,
            // and sin(11) is about -1, so the node stands 5 to the left. At the end x is 0 and the
            // node is back on the path.
            float x = shakeLeft > 0 ? std::sin(shakeLeft * 55) * 10 * shakeLeft / 0.4f : 0;
            o->GetComponent<RectTransform>()->Offset.x = levelX(float(shaking)) + x;
            if (shakeLeft <= 0) shaking = -1;
        }
}
