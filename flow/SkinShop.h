#pragma once
// The shop of skins for the player's crowd, opened from the start screen. It
// lays the skins out as cards on pages (paged by a UI::ScroolHelper), shows
// what each costs, what is owned and what is worn, and buys or chooses a skin
// on a tap. While it is open it holds the screen (ScreenHold: no tap starts the
// level, the brush does not dig, the game's clock stands still).

#include <random>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"
#include "flow/PlayerSkins.h"
#include "prefs/EventList.h"

namespace UI {
class ScroolHelper;
}

class SkinShop : public engine::Component {
    BURROW_COMPONENT(SkinShop)
public:
    // Its own object is the shop screen: shown by Open, hidden by Close.
    engine::Ref<UI::ScroolHelper> Scroller;   // on the page viewport
    engine::Ref<engine::GameObject> Content;  // the pages are made under it
    engine::Ref<engine::GameObject> PageDots;  // one dot per page is made under it
    engine::Ref<engine::ui::Text> CoinsText;
    int SkinsPerPage = 4;  // two rows of two  [Limit: 1..4]
    float CardWidth = 310, CardHeight = 400, CardGap = 24;  // reference pixels

    void Open();
    void Close();
    // A tap on the card of a skin: buy it or choose it.
    void Choose(int index);

    bool IsOpen() const { return open; }
    int PageCount() const;
    // The page the indicator shows: the one an arrow tap moves to, or the last
    // one PageChanged told.
    int ShownPage() const { return shownPage; }
    // The card object of a skin (tests, screenshots).
    engine::GameObject* Card(int index) const;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct CardView {
        engine::Ref<engine::GameObject> Root;
        engine::Ref<engine::ui::Image> Frame, Price, Coin, Check;
        engine::Ref<engine::ui::Text> Label, Missing;
        engine::Ref<engine::ui::FigureView> Figure;
    };
    struct Spark {
        engine::Ref<engine::GameObject> Object;
        engine::Vec2 Velocity;
        float Age = 0, Life = 0.8f;
    };

    void build();
    void layoutPages();
    void refresh();
    void showPage(int page);
    void pageChosen(int step);
    void pop(int index);

    bool built = false;
    bool open = false;
    int shownPage = 0;
    int cheering = -1;
    float cheerLeft = 0;
    int shaking = -1;  // a refused purchase shakes its price
    float shakeLeft = 0;
    std::vector<CardView> cards;
    std::vector<engine::Ref<engine::ui::Image>> dots;
    std::vector<engine::Ref<engine::GameObject>> pages;
    std::vector<Spark> sparks;
    std::minstd_rand sparkRandom{7};  // its own: the pop never touches the game's random draws
    EventList<int>::Handle coinsHandle = 0, pageHandle = 0;
};
