/*
 * Builds a tab bar and two upgrade cards under its own object, then follows the skin shop by
 * comparing its open state with the last one seen on each Update. A change of that state switches
 * the bar, the title and the tab through showTab. What the cards say is not kept here: refresh
 * rewrites texts, colours and dots from Upgrades, EconomyTable and the coin count, and runs after
 * building, on a coin event, on a tab switch and after a buy attempt. A tap on a buy button goes
 * through buy, which starts a Pulse or Shake countdown that Update plays out.
 */
#include "flow/UpgradeShop.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "flow/EconomyTable.h"
#include "flow/PlayerSkins.h"
#include "flow/ScreenHold.h"
#include "flow/SkinShop.h"
#include "prefs/GamePrefs.h"

using namespace engine;
using namespace panelkit;
using engine::ui::Image;
using engine::ui::RectTransform;
using engine::ui::Text;
using Kind = Upgrades::Kind;

BURROW_REGISTER(UpgradeShop) {
    type.Field("Shop", &UpgradeShop::Shop);
    type.Field("SkinParts", &UpgradeShop::SkinParts);
    type.Field("Title", &UpgradeShop::Title);
    type.Field("ShopButton", &UpgradeShop::ShopButton);
    type.Field("CardHeight", &UpgradeShop::CardHeight, {200, 1000});
    type.Field("CardGap", &UpgradeShop::CardGap, {0, 400});
    type.Command("ShowSkins", &UpgradeShop::ShowSkins);
    type.Command("ShowUpgrades", &UpgradeShop::ShowUpgrades);
    type.Command("OpenUpgrades", &UpgradeShop::OpenUpgrades);
}

namespace {
const Color kCard = Color::FromHex(0xfff8ec), kInk = Color::FromHex(0x3b3346), kSoft = Color::FromHex(0x7a6f80),
            kMissing = Color::FromHex(0xe0543f), kPowerHue = Color::FromHex(0xff8a3d),
            kOfflineHue = Color::FromHex(0x6c63ff), kPipOff = Color::FromHex(0xe4dccd),
            kTabBack = {0.04f, 0.07f, 0.14f, 0.67f};
// Equal to the width of the tab bar made in build, so the cards and the bar share their left and
// right edges.
constexpr float kCardWidth = 672;

// One alone takes the singular: 1 gives "1 hour", while 0 and 5 give "0 hours" and "5 hours".
std::string plural(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }
}  // namespace

void UpgradeShop::Awake() {
    build();
    // The handler captures a bare this, so the handle is kept and OnDestroy must remove it before
    // the component goes.
    coinsHandle = GamePrefs::OnCoinsRefresgEvent.Add([this](int) { refresh(); });
}

void UpgradeShop::OnDestroy() {
    GamePrefs::OnCoinsRefresgEvent.Remove(coinsHandle);
    // Ends a hold that showTab(true) may have left, so the hold does not outlive its owner.
    ScreenHold::Release(this);
}

void UpgradeShop::build() {
    // A second run would add another bar and another pair of cards under the same object.
    if (built) return;
    built = true;
    GameObject* self = gameObject();
    // The tab bar, a row under the shop's title.
    GameObject* bar = Widget(self, "Tabs", {0.5f, 1}, {0.5f, 1}, {0, -134}, {672, 64});
    tabs = bar;
    Box(bar, kTabBack, 32);
    // Makes one tab and wires its tap to the given member function. The two tabs are 330 wide and
    // centred at -166 and 166, so they span -331 to 331 with 2 between them, and leave 5 free at
    // each end of the 672 bar.
    auto tab = [&](const char* name, const char* text, float x, void (UpgradeShop::*show)()) {
        GameObject* o = Centred(bar, name, {x, 0}, {330, 54});
        TabView v;
        v.Face = Box(o, Color::FromHex(0xffc53d), 27);
        auto* b = o->AddComponent<ui::Button>();
        Ref<UpgradeShop> me(this);
        b->OnClick.AddListener([me, show] {
            if (me) (me.Get()->*show)();
        });
        v.Text = Label(Fill(o, "Label"), text, 32, kInk);
        return v;
    };
    skinsTab = tab("SkinsTab", "Skins", -166, &UpgradeShop::ShowSkins);
    upgradesTab = tab("UpgradesTab", "Upgrades", 166, &UpgradeShop::ShowUpgrades);
    // A dot on the tab when something there can be bought now.
    if (upgradesTab.Face)
        tabDot = Picture(Widget(upgradesTab.Face->gameObject(), "Dot", {1, 0.5f}, {0.5f, 0.5f}, {-44, 1}, {22, 22}),
                         "ui/shop/dot", kMissing);

    // Without a ShopButton the dot is never made, and DotShown then answers false.
    if (ShopButton)
        buttonDot = Picture(Widget(ShopButton.Get(), "Dot", {1, 1}, {0.5f, 0.5f}, {-12, -12}, {30, 30}), "ui/shop/dot",
                            kMissing);
    GameObject* p = Fill(self, "UpgradesPage");
    page = p;
    // Distance between the card centres. With the defaults it is 400 + 36 = 436, which puts the
    // cards at 216 and -220: exactly CardGap apart, and the pair 2 below the centre.
    const float step = CardHeight + CardGap;
    power = buildCard(p, Kind::Power, step / 2 - 2);
    offline = buildCard(p, Kind::Offline, -step / 2 - 2);
    // Both start hidden to match shopWasOpen, which starts false: Update acts on a change alone,
    // so anything left visible here would stay until the shop was first opened and closed.
    bar->SetActive(false);
    p->SetActive(false);
    refresh();
}

// Lays out one card and leaves its texts empty for refresh to fill. Shadow is made before Face so
// that the face is drawn over it.
UpgradeShop::CardView UpgradeShop::buildCard(GameObject* parent, Kind kind, float y) {
    const bool isPower = kind == Kind::Power;
    const Color hue = isPower ? kPowerHue : kOfflineHue;
    CardView v;
    GameObject* root = Centred(parent, isPower ? "PowerCard" : "OfflineCard", {0, y}, {kCardWidth, CardHeight});
    v.Root = root;
    Box(Centred(root, "Shadow", {0, -8}, {kCardWidth, CardHeight}), {0, 0, 0, 0.25f}, 40);
    Box(Centred(root, "Face", {}, {kCardWidth, CardHeight}), kCard, 40);
    const float top = CardHeight / 2;
    // The icon on a disc of the upgrade's colour, with a soft halo.
    GameObject* halo = Widget(root, "Halo", {0, 1}, {0.5f, 0.5f}, {112, -108}, {210, 210});
    Picture(halo, "ui/shop/glow", Color::Lerp(hue, Color::White(), 0.4f))->ImageColor.a = 0.6f;
    GameObject* disc = Widget(root, "Disc", {0, 1}, {0.5f, 0.5f}, {112, -108}, {148, 148});
    Picture(disc, "ui/shop/dot", hue);
    Picture(Centred(disc, "Icon", {0, 0}, {96, 96}), isPower ? "ui/shop/bolt" : "ui/shop/moon", Color::White());
    Label(Widget(root, "Name", {0, 1}, {0, 1}, {214, -38}, {440, 60}), isPower ? "Power" : "Offline earnings", 46, kInk,
          Color::Clear(), 0, ui::TextAlignment::Left);
    v.LevelLine = Label(Widget(root, "Level", {0, 1}, {0, 1}, {216, -98}, {440, 40}), "", 30, kSoft, Color::Clear(), 0,
                        ui::TextAlignment::Left);
    // The pips are made once, for the highest level known now; refresh later hides those past the
    // offer's Max but makes no new ones. The floor of 1 keeps the division below away from zero.
    const int pips = isPower ? Upgrades::MaxPower : std::max(1, EconomyTable::Current().MaxOffline());
    // Keeps the row within 420 units from first to last pip: 10 pips stand 40 apart, 20 pips 21
    // apart. Above 15 the step falls under the pip's own size of 28 and they overlap.
    const float pipStep = std::min(40.f, 420.f / float(pips));
    for (int k = 0; k < pips; ++k) {
        GameObject* o = Widget(root, "Pip", {0, 1}, {0.5f, 0.5f}, {232 + pipStep * float(k), -162}, {28, 28});
        v.Pips.push_back(Picture(o, "ui/shop/dot", kPipOff));
    }
    v.Line1 = Label(Centred(root, "Line1", {0, top - 222}, {kCardWidth - 48, 44}), "", 32, kInk);
    v.Line2 = Label(Centred(root, "Line2", {0, top - 266}, {kCardWidth - 48, 38}), "", 27, kSoft);
    Ref<UpgradeShop> me(this);
    v.Button = RaisedButton(root, "Buy", {0, -top + 62}, {520, 92}, "", 42, [me, kind] {
        if (me) me->buy(kind);
    });
    // The coin and the lock sit on the button's face; if there is none, both refs stay empty and
    // refresh skips them.
    if (GameObject* face = v.Button.Face ? v.Button.Face->gameObject() : nullptr) {
        v.Coin = Picture(Centred(face, "Coin", {-78, 2}, {58, 58}), "ui/shop/coin", Color::White());
        v.Lock = Picture(Centred(face, "Lock", {-120, 2}, {46, 46}), "ui/shop/lock", Color::White());
    }
    return v;
}

// Brings both cards and both dots in line with the current coins and levels. It changes nothing
// but the display, so it can be called at any time, and parts that were not built are passed over.
void UpgradeShop::refresh() {
    const int coins = GamePrefs::GetCoins();
    bool anyBuyable = false;
    for (Kind kind : {Kind::Power, Kind::Offline}) {
        CardView& v = card(kind);
        const Upgrades::Offer o = Upgrades::Look(kind);
        // A negative price marks the top level. It is ruled out before coins are compared, since
        // any balance would otherwise cover it. With 120 coins and a price of 200 on sale, the
        // offer is neither affordable nor buyable and the card asks for 80 more.
        const bool top = o.Price < 0, affordable = !top && coins >= o.Price, buyable = o.OnSale && affordable;
        anyBuyable = anyBuyable || buyable;
        const EconomyNumbers& e = EconomyTable::Current();
        if (v.LevelLine) v.LevelLine->Value = "Level " + std::to_string(o.Level) + " / " + std::to_string(o.Max);
        for (size_t k = 0; k < v.Pips.size(); ++k)
            if (Image* pip = v.Pips[k].Get()) {
                const bool on = int(k) < o.Level;
                pip->ImageColor = on ? (kind == Kind::Power ? kPowerHue : kOfflineHue) : kPipOff;
                pip->gameObject()->SetActive(int(k) < o.Max);
            }
        std::string line1, line2;
        if (kind == Kind::Power) {
            line1 = o.Level == 0 ? "More fighters at the start of each level"
                                 : "Each level starts with " + plural(o.Level, "extra fighter", "extra fighters");
            line2 = top           ? "Your crowd is as strong as it gets"
                    : !o.OnSale   ? "Win level " + std::to_string(o.UnlockLevel) + " to unlock the next one"
                    : !affordable ? "Need " + std::to_string(o.Price - coins) + " more coins"
                                  : "Next: " + plural(o.Level + 1, "extra fighter", "extra fighters");
        } else {
            // At the top there is no next level to ask the table for, so the current rate stands
            // in.
            const int rate = e.OfflineRate(o.Level), next = top ? rate : e.OfflineRate(o.Level + 1);
            line1 = o.Level == 0 ? "Earn coins while the game is closed"
                                 : std::to_string(rate) + " coins an hour while you are away";
            const std::string hours = plural(e.OfflineCapHours, "hour", "hours");
            line2 = top           ? "The best rate, for up to " + hours
                    : !affordable ? "Need " + std::to_string(o.Price - coins) + " more coins"
                                  : "Next: " + std::to_string(next) + " an hour, for up to " + hours;
        }
        if (v.Line1) v.Line1->Value = line1;
        if (v.Line2) {
            v.Line2->Value = line2;
            // Red is kept for the case where coins are all that is lacking; a level not yet on
            // sale keeps the soft colour.
            v.Line2->TextColor = !top && o.OnSale && !affordable ? kMissing : kSoft;
        }
        ButtonView& b = v.Button;
        if (b.Text) {
            b.Text->Value = top         ? "MAX"
                            : !o.OnSale ? "Level " + std::to_string(o.UnlockLevel)
                                        : std::to_string(o.Price);
            b.Text->FontSize = top ? 44 : 42;
            // The text moves right to leave room for the coin or the lock at its left, and returns
            // to the centre for "MAX", which has neither.
            if (auto* r = b.Text->GetComponent<RectTransform>()) r->Offset.x = top ? 0 : !o.OnSale ? 24 : 22;
            b.Text->TextColor = buyable || top ? Color::White() : colours::GreyInk;
        }
        if (top)
            b.Paint(colours::Gold, colours::GoldEdge, colours::GoldInk);
        else if (buyable)
            b.Paint(colours::Green, colours::GreenEdge, colours::GreenInk);
        else
            b.Paint(colours::Grey, colours::GreyEdge, Color::Clear());
        if (v.Coin) {
            v.Coin->gameObject()->SetActive(!top && o.OnSale);
            v.Coin->ImageColor = affordable ? Color::White() : Color{1, 1, 1, 0.6f};
        }
        if (v.Lock) {
            v.Lock->gameObject()->SetActive(!top && !o.OnSale);
            v.Lock->ImageColor = colours::GreyInk;
        }
        // Not a greyed-out button: a refused tap still answers (a shake).
        if (b.Press) b.Press->Interactable = true;
    }
    // The tab's dot points to the other tab, so it goes out while the upgrades are showing.
    if (tabDot) tabDot->gameObject()->SetActive(anyBuyable && !upgradesShown);
    bool skinBuyable = false;
    // Stops at the first skin that can be bought, as the dot needs no count. Skins without a
    // positive price do not light it.
    for (int i = 0; i < PlayerSkins::Count() && !skinBuyable; ++i) {
        const int price = PlayerSkins::Price(i);
        skinBuyable = !PlayerSkins::Owned(i) && price > 0 && coins >= price;
    }
    if (buttonDot) buttonDot->gameObject()->SetActive(anyBuyable || skinBuyable);
}

bool UpgradeShop::DotShown() const { return buttonDot && buttonDot->gameObject()->ActiveSelf(); }

// Switches between the skin parts and the upgrades page, and takes or gives up this object's hold
// on the screen to match. Update also calls it with false when the shop closes, which is what
// releases the hold then.
void UpgradeShop::showTab(bool upgrades) {
    upgradesShown = upgrades;
    for (auto& part : SkinParts)
        if (part) part->SetActive(!upgrades);
    if (page) page->SetActive(upgrades);
    auto paint = [](TabView& t, bool on) {
        if (t.Face) t.Face->ImageColor = on ? Color::FromHex(0xffc53d) : Color::Clear();
        if (t.Text) t.Text->TextColor = on ? kInk : Color{1, 1, 1, 0.8f};
    };
    paint(skinsTab, !upgrades);
    paint(upgradesTab, upgrades);
    if (upgrades) {
        Ref<UpgradeShop> me(this);
        // The callback closes the whole shop, not just this tab; Update then sees the change and
        // puts the tab state back.
        ScreenHold::Hold(this, [me] {
            if (me && me->Shop) me->Shop->Close();
        });
    } else {
        ScreenHold::Release(this);
    }
    // Comes last because the tab's dot depends on upgradesShown, set above.
    refresh();
}

void UpgradeShop::ShowSkins() { showTab(false); }
void UpgradeShop::ShowUpgrades() { showTab(true); }

void UpgradeShop::OpenUpgrades() {
    if (!Shop) return;
    // Set before Open, so the flag is in place when Update notices the shop opening and picks the
    // tab; Update clears it after that one use.
    openOnUpgrades = true;
    Shop->Open();
}

// Upgrades::Buy decides the outcome, and this only answers it: a purchase plays a sound and pulses
// a pip, a refusal for coins or an unopened level shakes the button, and at the top nothing moves.
void UpgradeShop::buy(Kind kind) {
    CardView& v = card(kind);
    switch (Upgrades::Buy(kind)) {
        case Upgrades::Outcome::Bought:
            engine::audio::Play("buy");
            v.Pulse = 0.45f;
            break;
        case Upgrades::Outcome::TooFewCoins:
        case Upgrades::Outcome::Capped:
            v.Shake = 0.4f;
            break;
        case Upgrades::Outcome::AtTop:
            break;
    }
    refresh();
}

ui::Button* UpgradeShop::BuyButton(Kind kind) const { return card(kind).Button.Press.Get(); }

// The order is fixed: level line, first line, second line, button. A text that is absent gives an
// empty string, so there are four entries in any case.
std::vector<std::string> UpgradeShop::CardTexts(Kind kind) const {
    const CardView& v = card(kind);
    auto text = [](const Ref<Text>& t) { return t ? t->Value : std::string(); };
    return {text(v.LevelLine), text(v.Line1), text(v.Line2), text(v.Button.Text)};
}

void UpgradeShop::Update() {
    const bool open = Shop && Shop->IsOpen();
    // Runs once per opening or closing, not each frame, so a tab the player picks while the shop
    // is open is left alone.
    if (open != shopWasOpen) {
        shopWasOpen = open;
        if (tabs) tabs->SetActive(open);
        // The title names the whole shop; the tabs name its parts.
        if (Text* t = Title ? Title->GetComponent<Text>() : nullptr) {
            // Saved on the first opening, before "Shop" overwrites it; later openings keep the
            // saved text, which closing puts back.
            if (skinsTitle.empty()) skinsTitle = t->Value;
            t->Value = open ? "Shop" : skinsTitle;
        }
        // Opened from elsewhere: the skins first; closed: the skins are back for next time.
        showTab(open && openOnUpgrades);
        openOnUpgrades = false;
        if (!open && page) page->SetActive(false);
    }
    if (!open) return;
    if (upgradesShown) ScreenHold::KeepStill();
    // Unscaled, because the game's clock stands still while the screen is held and scaled time
    // would freeze the pulse and the shake.
    const float dt = Time::UnscaledDeltaTime();
    for (Kind kind : {Kind::Power, Kind::Offline}) {
        CardView& v = card(kind);
        if (v.Pulse > 0) {
            // The pip of the level just bought lands: large, then its size.
            v.Pulse = std::max(0.f, v.Pulse - dt);
            // Read after the purchase, so it is the new level: reaching level 3 pulses the pip at
            // index 2. The range check covers level 0 and levels beyond the pips built.
            const int level = Upgrades::Look(kind).Level;
            if (level >= 1 && level <= int(v.Pips.size()))
                if (Image* pip = v.Pips[size_t(level - 1)].Get()) {
                    // The size eases from 54 down to 28: halfway, t is 0.5 and the pip is 34.5.
                    // The last step has t at 0, so it ends on exactly the size buildCard gave it.
                    const float t = v.Pulse / 0.45f, size = 28 + 26 * t * t;
                    pip->GetComponent<RectTransform>()->Size = {size, size};
                }
        }
        if (v.Shake > 0 && v.Button.Root) {
            v.Shake = std::max(0.f, v.Shake - dt);
            // A sine swing whose reach shrinks with the time left, from 12 units at 0.4 seconds to
            // 6 at 0.2. At the end the offset is set to 0, so the button comes to rest at its
            // centre.
            v.Button.Root->GetComponent<RectTransform>()->Offset.x =
                v.Shake > 0 ? std::sin(v.Shake * 55) * 12 * v.Shake / 0.4f : 0;
        }
    }
}
