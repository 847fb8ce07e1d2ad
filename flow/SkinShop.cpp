/*
 * Builds the shop's pages of skin cards once, then redraws them from the stored coins, ownership
 * and prices whenever one of these may have changed. A tap on a card goes through Choose to
 * PlayerSkins::Select, whose outcome starts a cheer, a burst of sparks or a shake that Update then
 * runs down. Open and Close pair a ScreenHold with the object's visibility. The sliding is left to
 * the scroller, while the shop sets the dots and arrows itself.
 */
#include "flow/SkinShop.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "flow/EconomyTable.h"
#include "flow/PanelKit.h"
#include "flow/ScreenHold.h"
#include "flow/ScroolHelper.h"
#include "prefs/GamePrefs.h"

using namespace engine;
using engine::ui::Image;
using engine::ui::RectTransform;
using engine::ui::Text;

BURROW_REGISTER(SkinShop) {
    type.Field("Scroller", &SkinShop::Scroller);
    type.Field("Content", &SkinShop::Content);
    type.Field("PageDots", &SkinShop::PageDots);
    type.Field("CoinsText", &SkinShop::CoinsText);
    type.Field("SkinsPerPage", &SkinShop::SkinsPerPage, {1, 4});
    type.Field("CardWidth", &SkinShop::CardWidth, {10, 2000});
    type.Field("CardHeight", &SkinShop::CardHeight, {10, 2000});
    type.Field("CardGap", &SkinShop::CardGap, {0, 500});
    type.Command("Open", &SkinShop::Open);
    type.Command("Close", &SkinShop::Close);
}

namespace {
const Color kCard = Color::FromHex(0xfff8ec), kInk = Color::FromHex(0x3b3346), kGold = Color::FromHex(0xffc53d),
            kBuy = Color::FromHex(0x4cc35a), kUse = Color::FromHex(0x3f8cff), kLocked = Color::FromHex(0xbdb6ac),
            kLockedInk = Color::FromHex(0x7a736b), kMissing = Color::FromHex(0xe0543f);

Text* addText(GameObject* o, const std::string& value, float size, Color colour) {
    auto* t = o->AddComponent<Text>();
    t->Value = value;
    t->FontSize = size;
    t->TextColor = colour;
    return t;
}

Image* addImage(GameObject* o, const char* sprite, Color colour) {
    auto* img = o->AddComponent<Image>();
    img->Sprite = sprite;
    img->ImageColor = colour;
    return img;
}
}  // namespace

// Rounds up, so a last page that is partly filled still counts: 12 skins at 4 a page give 15 / 4 =
// 3 pages, and 13 would give 16 / 4 = 4. The clamp also keeps a zero in SkinsPerPage from
// dividing.
int SkinShop::PageCount() const {
    int per = std::clamp(SkinsPerPage, 1, 4);
    return (PlayerSkins::Count() + per - 1) / per;
}

// Null for an index without a card, which pop relies on before it reads the skin table with the
// same index.
GameObject* SkinShop::Card(int index) const {
    return index >= 0 && index < int(cards.size()) ? cards[size_t(index)].Root.Get() : nullptr;
}

void SkinShop::Awake() {
    build();
    // This callback captures the bare pointer, so its handle is kept and OnDestroy must remove it.
    coinsHandle = GamePrefs::OnCoinsRefresgEvent.Add([this](int) { refresh(); });
    if (Scroller) {
        // The scroller greys its arrows only on their own taps and tells a new
        // page only once a move has settled: the shop keeps both in step itself.
        pageHandle = Scroller->PageChanged.Add([this](int page) { showPage(page); });
        // The arrows are objects of the scroller and OnDestroy does not take these listeners off
        // them, so each holds a Ref and tests it at the tap.
        Ref<SkinShop> self(this);
        auto hook = [self](Ref<GameObject> arrow, int step) {
            if (ui::Button* b = arrow ? arrow->GetComponent<ui::Button>() : nullptr)
                b->OnClick.AddListener([self, step] {
                    if (self) self->pageChosen(step);
                });
        };
        hook(Scroller->nextButton, 1);
        hook(Scroller->backButton, -1);
    }
}

void SkinShop::OnDestroy() {
    GamePrefs::OnCoinsRefresgEvent.Remove(coinsHandle);
    if (Scroller) Scroller->PageChanged.Remove(pageHandle);
    // A shop destroyed while open gives its hold back here; otherwise the clock would stay stopped
    // and the pointer claimed by an owner that is gone.
    if (open) {
        ScreenHold::Release(this);
        open = false;
    }
}

// The pages are the children of Content, as the scroller counts them, each as
// wide as the viewport; a page holds up to four cards in two rows.
void SkinShop::build() {
    // Both Awake and Open call this. The flag is set before Content is tested, so a shop without
    // Content logs its error once and stays empty.
    if (built) return;
    built = true;
    if (!Content) {
        Log::Error("SkinShop: Content is not set on " + gameObject()->Name);
        return;
    }
    int per = std::clamp(SkinsPerPage, 1, 4);
    const auto& skins = PlayerSkins::All();
    float gridW = 2 * CardWidth + CardGap, gridH = 2 * CardHeight + CardGap;
    for (int p = 0; p < PageCount(); ++p) {
        // The width of 720 is a starting value, replaced by layoutPages once the viewport can be
        // measured.
        GameObject* page =
            panelkit::Widget(Content.Get(), ("Page" + std::to_string(p + 1)), {0, 0.5f}, {0, 0.5f}, {}, {720, 0});
        auto* pr = page->GetComponent<RectTransform>();
        pr->AnchorMax = {0, 1};
        pr->AnchorMin = {0, 0};
        pages.push_back(page);
        GameObject* grid = panelkit::Widget(page, "Grid", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {gridW, gridH});
        for (int slot = 0; slot < per; ++slot) {
            // Cards are appended in skin order, so cards[i] belongs to skin i; Card, refresh and
            // the shake in Update count on that. With 4 a page, the first slot of the second page
            // is skin 4.
            int i = p * per + slot;
            if (i >= int(skins.size())) break;
            const PlayerSkin& skin = skins[size_t(i)];
            // Slots fill two columns row by row from the grid's top left: slot 3 is the second
            // column of the second row, one card and gap to the right and one down.
            float x = float(slot % 2) * (CardWidth + CardGap), y = -float(slot / 2) * (CardHeight + CardGap);
            CardView v;
            GameObject* card =
                panelkit::Widget(grid, ("Card" + std::to_string(i)), {0, 1}, {0, 1}, {x, y}, {CardWidth, CardHeight});
            addImage(card, "ui/shop/card", kCard);
            auto* button = card->AddComponent<ui::Button>();
            Ref<SkinShop> self(this);
            button->OnClick.AddListener([self, i] {
                if (self) self->Choose(i);
            });
            v.Root = card;
            GameObject* frame =
                panelkit::Widget(card, "Frame", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {CardWidth, CardHeight});
            v.Frame = addImage(frame, "ui/shop/card_frame", kGold);
            GameObject* glow = panelkit::Widget(card, "Glow", {0.5f, 1}, {0.5f, 0.5f}, {0, -150}, {250, 250});
            // The alpha is set after the mix with white, so the glow stays translucent whatever
            // the body colour.
            addImage(glow, "ui/shop/glow", Color::Lerp(skin.Body, Color::White(), 0.55f))->ImageColor.a = 0.55f;
            GameObject* shadow = panelkit::Widget(card, "Shadow", {0.5f, 1}, {0.5f, 0.5f}, {0, -238}, {120, 26});
            addImage(shadow, "ui/shop/dot", {0, 0, 0, 0.16f});
            GameObject* figure = panelkit::Widget(card, "Figure", {0.5f, 1}, {0.5f, 1}, {0, -32}, {200, 212});
            v.Figure = figure->AddComponent<ui::FigureView>();
            v.Figure->Body = skin.Body;
            v.Figure->Secondary = skin.Secondary;
            v.Figure->Accessory = skin.Accessory;
            v.Figure->AccessoryColor = skin.AccessoryColor;
            // The two columns turn their figures in opposite directions.
            v.Figure->Yaw = slot % 2 ? -25.f : 25.f;
            GameObject* name = panelkit::Widget(card, "Name", {0.5f, 1}, {0.5f, 1}, {0, -250}, {CardWidth - 20, 42});
            addText(name, std::string(skin.Name), 34, kInk);
            GameObject* missing =
                panelkit::Widget(card, "Missing", {0.5f, 1}, {0.5f, 1}, {0, -290}, {CardWidth - 20, 30});
            v.Missing = addText(missing, "", 24, kMissing);
            GameObject* price = panelkit::Widget(card, "Price", {0.5f, 0}, {0.5f, 0}, {0, 14}, {270, 66});
            v.Price = addImage(price, "ui/shop/pill", kBuy);
            GameObject* coin = panelkit::Widget(price, "Coin", {0.5f, 0.5f}, {0.5f, 0.5f}, {-62, 2}, {44, 44});
            v.Coin = addImage(coin, "ui/shop/coin", Color::White());
            GameObject* check = panelkit::Widget(price, "Check", {0.5f, 0.5f}, {0.5f, 0.5f}, {-72, 2}, {40, 40});
            v.Check = addImage(check, "ui/shop/check", kInk);
            GameObject* label = panelkit::Widget(price, "Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {22, 2}, {170, 56});
            v.Label = addText(label, "", 36, Color::White());
            cards.push_back(v);
        }
    }
    if (PageDots) {
        int n = PageCount();
        for (int p = 0; p < n; ++p) {
            // Centres the row on its parent: three dots stand at -46, 0 and 46.
            float x = (float(p) - float(n - 1) / 2) * 46;
            GameObject* dot = panelkit::Widget(PageDots.Get(), "Dot", {0.5f, 0.5f}, {0.5f, 0.5f}, {x, 0}, {26, 26});
            dots.push_back(addImage(dot, "ui/shop/dot", Color::White()));
        }
    }
    // The cards have empty labels until refresh fills them, and the dots have no sprite choice
    // until showPage runs, so both follow the building.
    layoutPages();
    showPage(Scroller ? Scroller->curentPage : 0);
    refresh();
}

// Every page as wide as the viewport, whatever the screen's shape, so one page
// shows at a time and the scroller's page values land on whole pages.
void SkinShop::layoutPages() {
    if (!Content || !Scroller) return;
    // The measured width is divided by the scale to get the units of Offset and Size: 1440 at
    // scale 2 gives 720. Three such pages make Content 2160 wide, with pages starting at 0, 720
    // and 1440.
    float scale = RectTransform::ScaleOf(gameObject());
    float width = RectTransform::RectOf(Scroller->gameObject()).Width / (scale > 0 ? scale : 1);
    // Without a measured width the present layout is kept; Update tries again on the next frame.
    if (width <= 0) return;
    if (auto* c = Content->GetComponent<RectTransform>()) c->Size.x = width * float(pages.size());
    for (size_t p = 0; p < pages.size(); ++p)
        if (GameObject* page = pages[p].Get())
            if (auto* r = page->GetComponent<RectTransform>()) {
                r->Offset.x = width * float(p);
                r->Size.x = width;
            }
}

void SkinShop::refresh() {
    int coins = GamePrefs::GetCoins();
    if (CoinsText) CoinsText->Value = std::to_string(coins);
    int worn = PlayerSkins::Worn();
    for (size_t i = 0; i < cards.size(); ++i) {
        CardView& v = cards[i];
        if (!v.Root) continue;
        // Worn returns an owned skin, so chosen implies owned. The choices below therefore test
        // chosen first, then owned, then whether the skin is sold.
        bool owned = PlayerSkins::Owned(int(i)), chosen = int(i) == worn;
        int price = PlayerSkins::Price(int(i));
        // A skin a milestone gives is not sold: its card says the level that gives it.
        const EconomyNumbers& economy = EconomyTable::Current();
        // An index into MilestoneLevels, not a level; a negative one means that no milestone gives
        // this skin, and the texts below then show level 0.
        int milestone = economy.MilestoneOfSkin(int(i));
        bool sold = price >= 0;
        bool affordable = sold && GamePrefs::CheckEnoughCoins(price);
        if (v.Frame) v.Frame->gameObject()->SetActive(chosen);
        if (v.Coin) v.Coin->gameObject()->SetActive(!owned && sold);
        if (v.Check) v.Check->gameObject()->SetActive(chosen);
        if (v.Coin) v.Coin->ImageColor = affordable ? Color::White() : Color{0.8f, 0.8f, 0.8f, 0.55f};
        if (v.Price) v.Price->ImageColor = chosen ? kGold : owned ? kUse : affordable ? kBuy : kLocked;
        if (v.Label) {
            // A skin at 300 with 120 coins in store shows "300" here and "need 180 more" in the
            // line under its name.
            v.Label->Value =
                chosen  ? "IN USE"
                : owned ? "USE"
                : sold  ? std::to_string(price)
                        : "LV " + std::to_string(milestone >= 0 ? economy.MilestoneLevels[size_t(milestone)] : 0);
            v.Label->TextColor = chosen ? kInk : owned || affordable ? Color::White() : kLockedInk;
            v.Label->FontSize = owned ? 32 : 38;
            // The label moves right to make room for the check or the coin beside it, and is
            // centred when neither shows.
            if (auto* r = v.Label->GetComponent<RectTransform>()) r->Offset.x = chosen ? 18 : owned || !sold ? 0 : 22;
        }
        if (v.Missing)
            v.Missing->Value =
                owned || affordable ? ""
                : !sold
                    ? "reach level " + std::to_string(milestone >= 0 ? economy.MilestoneLevels[size_t(milestone)] : 0)
                    : "need " + std::to_string(price - coins) + " more";
        if (v.Figure) v.Figure->Cheer = int(i) == cheering;
    }
}

// An arrow tap (after the scroller's own handler): the page it moves to is
// shown at once, as the cards start to slide, not when they come to rest.
void SkinShop::pageChosen(int step) {
    if (!Scroller || PageCount() < 1) return;
    // The scroller changes curentPage only when an arrow's slide arrives, so during it this still
    // counts from the page being left. A second tap then names the same target as the scroller
    // does. The clamp holds the result at either end.
    showPage(std::clamp(Scroller->curentPage + step, 0, PageCount() - 1));
}

// The dots and the arrows for a page: back is live past the first page, next
// before the last.
void SkinShop::showPage(int page) {
    // Taken from the argument because after a drag the scroller tells the new page before it
    // updates curentPage; reading it here would give the old page.
    shownPage = page;
    if (Scroller) {
        auto live = [](Ref<GameObject> arrow, bool on) {
            if (ui::Button* b = arrow ? arrow->GetComponent<ui::Button>() : nullptr) b->Interactable = on;
        };
        live(Scroller->backButton, page > 0);
        live(Scroller->nextButton, page < PageCount() - 1);
    }
    for (size_t p = 0; p < dots.size(); ++p) {
        Image* dot = dots[p].Get();
        if (!dot) continue;
        bool current = int(p) == page;
        dot->Sprite = current ? "ui/shop/dot" : "ui/shop/ring";
        dot->ImageColor = current ? Color::White() : Color{1, 1, 1, 0.7f};
    }
}

void SkinShop::Open() {
    if (open) return;
    gameObject()->SetActive(true);
    // Does nothing if Awake has already built the cards; otherwise they must exist before refresh
    // fills them.
    build();
    open = true;
    Ref<SkinShop> self(this);
    // The dismiss closes the shop through Close, so the hold is released in the same way as by a
    // tap.
    ScreenHold::Hold(this, [self] {
        if (self) self->Close();
    });
    if (Scroller) showPage(Scroller->curentPage);
    refresh();
}

void SkinShop::Close() {
    if (!open) return;
    // Cleared first, so a repeated Close returns early and OnDestroy does not release a second
    // time.
    open = false;
    ScreenHold::Release(this);
    gameObject()->SetActive(false);
}

void SkinShop::Choose(int index) {
    // Select has already stored the result when it returns; what follows is display and sound.
    // NotSold and Unknown get no effect of their own, just the redraw at the end.
    PlayerSkins::Outcome outcome = PlayerSkins::Select(index);
    if (outcome == PlayerSkins::Outcome::Bought || outcome == PlayerSkins::Outcome::Chosen) {
        cheering = index;
        cheerLeft = outcome == PlayerSkins::Outcome::Bought ? 1.6f : 0.9f;
    }
    if (outcome == PlayerSkins::Outcome::Bought) {
        engine::audio::Play("buy");
        pop(index);
    }
    if (outcome == PlayerSkins::Outcome::TooFewCoins) {
        shaking = index;
        shakeLeft = 0.4f;
    }
    // Needed even if a listener has redrawn the cards during Select, because cheering is set after
    // that call.
    refresh();
}

// A burst of stars and coins over the card: shown only, on real time.
void SkinShop::pop(int index) {
    GameObject* card = Card(index);
    if (!card) return;
    std::uniform_real_distribution<float> angle(0, 6.2831853f), speed(260, 620), life(0.55f, 0.9f);
    const PlayerSkin& skin = PlayerSkins::All()[size_t(index)];
    for (int k = 0; k < 18; ++k) {
        // Every third spark is a coin, which makes 6 coins and 12 stars; half of the stars are
        // gold and half take the skin's accessory colour.
        bool star = k % 3 != 0;
        GameObject* o = panelkit::Widget(card, "Spark", {0.5f, 1}, {0.5f, 0.5f}, {0, -130}, {star ? 30.f : 34.f, 34});
        addImage(o, star ? "ui/shop/star" : "ui/shop/coin",
                 star ? (k % 2 ? kGold : skin.AccessoryColor) : Color::White());
        float a = angle(sparkRandom), v = speed(sparkRandom);
        // An even spread in all directions plus 220 upwards, so the burst rises before it falls.
        sparks.push_back({o, {std::cos(a) * v, std::sin(a) * v + 220}, 0, life(sparkRandom)});
    }
}

void SkinShop::Update() {
    // Repeated each frame because something else may restart the clock while the shop is open.
    if (open) ScreenHold::KeepStill();
    layoutPages();
    // Unscaled, since the open shop holds the time scale at 0: with scaled time the cheer, the
    // shake and the sparks would never end.
    float dt = Time::UnscaledDeltaTime();
    // The time runs down only while a card cheers, and the cards are redrawn once, when it is
    // over.
    if (cheering >= 0 && (cheerLeft -= dt) <= 0) {
        cheering = -1;
        refresh();
    }
    if (shaking >= 0 && shaking < int(cards.size()))
        if (Image* price = cards[size_t(shaking)].Price.Get()) {
            shakeLeft -= dt;
            // A swing that dies away with the time left: at 0.2 s the reach is 12 * 0.2 / 0.4 = 6
            // and sin(11) is about -1, so the pill sits near -6. The last step sets 0, the place
            // build gave it.
            float x = shakeLeft > 0 ? std::sin(shakeLeft * 55) * 12 * shakeLeft / 0.4f : 0;
            price->GetComponent<RectTransform>()->Offset.x = x;
            if (shakeLeft <= 0) shaking = -1;
        }
    for (Spark& s : sparks) {
        s.Age += dt;
        GameObject* o = s.Object.Get();
        if (!o) continue;
        if (s.Age >= s.Life) {
            // Its entry stays in the list until erase_if below, since erasing inside this loop
            // would invalidate the iteration.
            Destroy(o);
            continue;
        }
        // A steady downward pull: a spark leaving straight up at 620 + 220 = 840 turns after 840 /
        // 1400 = 0.6 s.
        s.Velocity.y -= 1400 * dt;
        auto* r = o->GetComponent<RectTransform>();
        r->Offset = r->Offset + s.Velocity * dt;
        float t = s.Age / s.Life;
        // Fades slowly at first and quickly at the end: at half its life a spark still has an
        // alpha of 0.75.
        if (auto* img = o->GetComponent<Image>()) img->ImageColor.a = 1 - t * t;
        r->Size = r->Size * (1 - 0.6f * dt);
    }
    // Also drops sparks whose object went away by other means, which the loop above skipped.
    std::erase_if(sparks, [](const Spark& s) { return !s.Object || s.Age >= s.Life; });
}
