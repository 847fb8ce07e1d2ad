/*
 * Turns what ComeBack found into cards shown one at a time. Update splits the pending result into
 * queue items and, when no card is up, passes the front one to show, which builds it and takes the
 * screen hold. PressMain carries out the action of the current card and then calls Next, which
 * removes it and gives up the hold once the queue is empty. The showing field ties these steps
 * together: while it is None, presses do nothing and Update is free to open the next card.
 */
#include "flow/ComeBackPanels.h"

#include <algorithm>
#include <functional>

#include "engine/audio/Audio.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "flow/EconomyTable.h"
#include "flow/PanelPop.h"
#include "flow/PlayerSkins.h"
#include "flow/ScreenHold.h"
#include "prefs/GamePrefs.h"

using namespace engine;
using namespace panelkit;
using engine::ui::Image;
using engine::ui::RectTransform;
using engine::ui::Text;

BURROW_REGISTER(ComeBackPanels) {
    type.Command("PressMain", &ComeBackPanels::PressMain);
    type.Command("Next", &ComeBackPanels::Next);
}

namespace {
const Color kDim{0.043f, 0.078f, 0.031f, 0.62f},
    kTilePast = Color::FromHex(0xd6efc4), kTileToday = Color::FromHex(0xffc53d), kTileLater = Color::FromHex(0xefe3cc),
    kNight = Color::FromHex(0x6c63ff), kCoinInk = Color::FromHex(0xffc61a), kCoinOutline = Color::FromHex(0x7a4200);
// Seconds the card takes to settle, and how far below its final place it starts.
constexpr float kPopTime = 0.35f, kDrop = 260;

// The coin total a panel pays, large: "+60" with a coin before it.
void coinLine(GameObject* parent, float y, int coins) {
    GameObject* row = Centred(parent, "Coins", {0, y}, {420, 110});
    // Built by insert: g++ 12 at -O3 misreads "+" + to_string as an overlapping copy.
    std::string text = std::to_string(coins);
    text.insert(text.begin(), '+');
    // For "+60" this is 144: the coin is centred at -86 and so ends at -40, and the figures start
    // at -26. Coin and figures thus stay roughly centred together however long the number is.
    const float width = 48.f * float(text.size());  // about the width of the figures at 88 px
    Picture(Centred(row, "Coin", {-width / 2 - 14, 0}, {92, 92}), "ui/coin", Color::White());
    Label(Widget(row, "Amount", {0.5f, 0.5f}, {0, 0.5f}, {-width / 2 + 46, 4}, {320, 110}), text, 88, kCoinInk,
          kCoinOutline, 5, ui::TextAlignment::Left);
}
}  // namespace

// Shows at most two units, rounding down: 18720 s gives "5 h 12 min" and 266400 s gives "3 days 2
// h", with minutes dropped from a day upwards. A second unit of zero is left out, so 86400 s is "1
// day". Anything under a minute, negative values included, reads "1 min".
std::string ComeBackPanels::AwayText(int64_t seconds) {
    const int64_t minutes = std::max<int64_t>(seconds, 0) / 60, hours = minutes / 60, days = hours / 24;
    auto n = [](int64_t v, const char* one, const char* many) {
        return std::to_string(v) + " " + (v == 1 ? one : many);
    };
    if (days >= 1)
        return hours % 24 ? n(days, "day", "days") + " " + std::to_string(hours % 24) + " h" : n(days, "day", "days");
    if (hours >= 1)
        return minutes % 60 ? std::to_string(hours) + " h " + std::to_string(minutes % 60) + " min"
                            : std::to_string(hours) + " h";
    return std::to_string(std::max<int64_t>(minutes, 1)) + " min";
}

// The returned list can be ignored, because the same gifts are added to the pending result that
// Update takes.
void ComeBackPanels::Start() {
    // The wins since the last start may have reached a milestone.
    ComeBack::GrantMilestones();
}

// A card may still be up when the component goes, and its hold must not outlive it.
void ComeBackPanels::OnDestroy() { ScreenHold::Release(this); }

void ComeBackPanels::Update() {
    // One result can become several cards: welcome first, then the daily reward, then one for each
    // skin. Results that arrive while a card is up line up behind those already queued.
    if (ComeBack::HasPending()) {
        const ComeBack::Return r = ComeBack::TakePending();
        if (r.OfflineCoins > 0) queue.push_back({Panel::Welcome, r, {}});
        if (r.Daily.Offered) queue.push_back({Panel::Daily, r, {}});
        for (const ComeBack::Gift& g : r.Skins) queue.push_back({Panel::Gift, r, g});
    }
    if (showing == Panel::None && !queue.empty()) {
        // Copied before the pop, which destroys the element that front() refers to.
        Item item = queue.front();
        queue.pop_front();
        show(item);
    }
    if (showing == Panel::None) return;
    ScreenHold::KeepStill();
    // The card slides up into place on real time: game time stands still meanwhile.
    age += Time::UnscaledDeltaTime();
    // Progress is capped at 1, so a long frame cannot carry the slide past its end.
    if (GameObject* c = cardRoot.Get())
        if (auto* r = c->GetComponent<RectTransform>())
            r->Offset.y = -kDrop * PanelPop::Remaining(std::min(1.f, age / kPopTime));
}

void ComeBackPanels::show(const Item& item) {
    clear();
    // Kept beyond the build because PressMain needs the gift's skin number later.
    current = item;
    showing = item.Kind;
    age = 0;
    GameObject* screen = Fill(gameObject(), "Panel");
    root = screen;
    Box(screen, kDim);  // over everything: a tap beside the card reaches nothing under it
    // A separate layer from the dimmed screen, so that the card slides while the dimming stays
    // still.
    GameObject* holder = Fill(screen, "Card");
    cardRoot = holder;
    const bool daily = item.Kind == Panel::Daily;
    const char* title = item.Kind == Panel::Welcome ? "Welcome back!" : daily ? "Daily reward" : "New skin!";
    CardView card = Card(holder, "Panel", {daily ? 640.f : 600.f, daily ? 700.f : 640.f}, title, colours::Gold,
                         colours::GoldEdge, colours::GoldInk);
    if (item.Kind == Panel::Welcome) buildWelcome(card.Root.Get(), item.Return);
    if (daily) buildDaily(card.Root.Get(), item.Return);
    if (item.Kind == Panel::Gift) buildGift(card.Root.Get(), item.Gift);
    if (GameObject* c = cardRoot.Get()) c->GetComponent<RectTransform>()->Offset.y = -kDrop;
    Ref<ComeBackPanels> me(this);
    // Runs the same action as the main button. The component is reached through a Ref that is
    // checked at the time of the call, as in the button callbacks below.
    ScreenHold::Hold(this, [me] {
        if (me) me->PressMain();
    });
}

void ComeBackPanels::buildWelcome(GameObject* card, const ComeBack::Return& r) {
    Picture(Centred(card, "Halo", {0, 148}, {220, 220}), "ui/shop/glow", Color::Lerp(kNight, Color::White(), 0.5f))
        ->ImageColor.a = 0.7f;
    GameObject* disc = Centred(card, "Disc", {0, 148}, {132, 132});
    Picture(disc, "ui/shop/dot", kNight);
    Picture(Centred(disc, "Moon", {}, {86, 86}), "ui/shop/moon", Color::White());
    // The length of the latest absence, while the coins below may be the sum of several arrivals
    // that were merged before being taken.
    Label(Centred(card, "Away", {0, 44}, {560, 48}), "You were away " + AwayText(r.AwaySeconds), 36, colours::Ink);
    Label(Centred(card, "Found", {0, -4}, {560, 40}), "Your diggers found", 30, colours::SoftInk);
    coinLine(card, -84, r.OfflineCoins);
    Ref<ComeBackPanels> me(this);
    ButtonView b = RaisedButton(card, "Collect", {0, -222}, {340, 112}, "Collect", 52, [me] {
        if (me) me->PressMain();
    });
    mainButton = b.Press;
}

void ComeBackPanels::buildDaily(GameObject* card, const ComeBack::Return& r) {
    const EconomyNumbers& e = EconomyTable::Current();
    // This is a day of the streak, counted from 1, not the calendar day that ComeBack::Daily calls
    // today.
    const int today = r.Daily.StreakDay;
    Label(Centred(card, "Streak", {0, 212}, {600, 48}),
          "Day " + std::to_string(today) + " of " + std::to_string(EconomyNumbers::StreakDays), 38, colours::Ink);
    Label(Centred(card, "Hint", {0, 166}, {600, 36}),
          today == 1 ? "Come back every day for bigger rewards" : "Come back tomorrow to keep your streak", 26,
          colours::SoftInk);
    constexpr float tileW = 78, gap = 6;
    // Centre of the first tile: seven tiles and six gaps span 582, so it lies at -291 + 39 = -252.
    // Each step adds 84, which puts day 4 at 0 and day 7 at 252. The 7 and 6 have to agree with
    // StreakDays, which bounds the loop.
    const float x0 = -(tileW * 7 + gap * 6) / 2 + tileW / 2;
    for (int d = 1; d <= EconomyNumbers::StreakDays; ++d) {
        const bool past = d < today, now = d == today;
        const float h = now ? 132.f : 118.f;
        const Vec2 at{x0 + float(d - 1) * (tileW + gap), 58};
        // Built before the tile so that it lies behind it, showing 5 on each side. The gap between
        // tiles is 6, so the ring stops just short of its neighbours.
        if (now) Box(Centred(card, "Ring", at, {tileW + 10, h + 10}), colours::GoldEdge, 22);
        GameObject* tile = Centred(card, "Day" + std::to_string(d), at, {tileW, h});
        Box(tile, past ? kTilePast : now ? kTileToday : kTileLater, 18);
        Label(Widget(tile, "Name", {0.5f, 1}, {0.5f, 1}, {0, -6}, {tileW, 28}), "Day " + std::to_string(d), 21,
              now ? colours::GoldInk : colours::SoftInk);
        const bool big = d == EconomyNumbers::StreakDays;
        Picture(Centred(tile, "Coin", {0, -2}, {big ? 50.f : 42.f, big ? 50.f : 42.f}),
                big ? "ui/shop/gift" : "ui/coin", big ? Color::FromHex(0xe0543f) : Color::White());
        Label(Widget(tile, "Amount", {0.5f, 0}, {0.5f, 0}, {0, 6}, {tileW, 30}), std::to_string(e.DailyReward(d)), 24,
              now ? colours::GoldInk : colours::Ink);
        // The 54-wide disc covers the 42-wide coin of a day already claimed. The last day is never
        // past, so its larger gift picture is not covered.
        if (past) {
            Picture(Centred(tile, "Done", {0, -2}, {54, 54}), "ui/shop/dot", colours::Green);
            Picture(Centred(tile, "Check", {0, -2}, {36, 36}), "ui/shop/check", Color::White());
        }
    }
    // The amount noted on arrival, whereas the tiles read the current table. Nothing is paid until
    // ClaimDaily runs.
    coinLine(card, -82, r.DailyCoins);
    Ref<ComeBackPanels> me(this);
    ButtonView b = RaisedButton(card, "Claim", {0, -232}, {340, 112}, "Claim", 52, [me] {
        if (me) me->PressMain();
    });
    mainButton = b.Press;
}

void ComeBackPanels::buildGift(GameObject* card, const ComeBack::Gift& gift) {
    const auto& skins = PlayerSkins::All();
    // Guards the lookup below. An index outside the list ends the build without figure or buttons,
    // and mainButton stays empty as clear() left it.
    if (gift.Skin < 0 || gift.Skin >= int(skins.size())) return;
    const PlayerSkin& skin = skins[size_t(gift.Skin)];
    Picture(Centred(card, "Glow", {0, 110}, {300, 300}), "ui/shop/glow", Color::Lerp(skin.Body, Color::White(), 0.55f))
        ->ImageColor.a = 0.7f;
    // The figure stands a little above its rectangle's foot: its shadow goes under the feet.
    Box(Centred(card, "Shadow", {0, 20}, {120, 24}), {0, 0, 0, 0.16f}, 12);
    // The pivot is at the bottom centre, so the rectangle reaches from -4 up to 210, and the
    // shadow, from 8 to 32, falls near its foot.
    auto* figure = Widget(card, "Figure", {0.5f, 0.5f}, {0.5f, 0}, {0, -4}, {200, 214})->AddComponent<ui::FigureView>();
    figure->Body = skin.Body;
    figure->Secondary = skin.Secondary;
    figure->Accessory = skin.Accessory;
    figure->AccessoryColor = skin.AccessoryColor;
    figure->Cheer = true;
    Label(Centred(card, "Name", {0, -46}, {560, 60}), std::string(skin.Name), 50, colours::Ink);
    Label(Centred(card, "Why", {0, -98}, {560, 40}), "Yours for reaching level " + std::to_string(gift.Level), 30,
          colours::SoftInk);
    Ref<ComeBackPanels> me(this);
    ButtonView wear = RaisedButton(card, "Wear", {-138, -214}, {250, 104}, "Wear it", 44, [me] {
        if (me) me->PressMain();
    });
    mainButton = wear.Press;
    // Goes straight to Next, skipping the selection. The skin remains the player's, since
    // GrantMilestones recorded it before this card was queued.
    ButtonView later = RaisedButton(card, "Later", {138, -214}, {250, 104}, "Later", 44, [me] {
        if (me) me->Next();
    });
    later.Paint(colours::Blue, colours::BlueEdge, colours::BlueInk);
}

void ComeBackPanels::PressMain() {
    switch (showing) {
        case Panel::Welcome:
            engine::audio::Play("buy");
            break;  // paid on arrival: this only collects the sight
        case Panel::Daily:
            // ClaimDaily checks the offer again and returns 0 if today's reward has been claimed
            // meanwhile; the card then closes without a sound.
            if (ComeBack::ClaimDaily() > 0) engine::audio::Play("buy");
            break;
        case Panel::Gift:
            PlayerSkins::Select(current.Gift.Skin);
            engine::audio::Play("buy");
            break;
        case Panel::None:
            return;
    }
    Next();
}

// Does nothing with no card up, so a repeated press cannot skip a queued one.
void ComeBackPanels::Next() {
    if (showing == Panel::None) return;
    clear();
    showing = Panel::None;
    // Only queued cards count here. Findings still pending in ComeBack take a new hold when Update
    // shows them.
    if (queue.empty()) ScreenHold::Release(this);
    // The next one shows from the next frame, holding on meanwhile.
}

// Destroying the root removes the whole card. The other references point inside it and are emptied
// at once, so MainButton() and Texts() no longer reach the old card. Changing showing is left to
// the callers.
void ComeBackPanels::clear() {
    if (GameObject* r = root.Get()) Destroy(r);
    root = nullptr;
    cardRoot = nullptr;
    mainButton = nullptr;
}

// Visits each object before its children, and children in the order they were built. With no card
// up the list is empty.
std::vector<std::string> ComeBackPanels::Texts() const {
    std::vector<std::string> out;
    // Tree order: the title first, then what the card says top down as built.
    std::function<void(const GameObject*)> walk = [&](const GameObject* o) {
        if (auto* t = o->GetComponent<Text>()) out.push_back(t->Value);
        for (auto& ch : o->Children()) walk(ch.get());
    };
    if (const GameObject* r = root.Get()) walk(r);
    return out;
}
