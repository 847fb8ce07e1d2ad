#pragma once
// The shop's second tab: the Power and Offline earnings upgrades, each with its
// level, what it does, and a buy button that is live only when the next level
// is on sale (Power: one level per ten levels won) and affordable. It puts a
// tab bar under the shop's title and, while its tab shows, hides the skin
// pages and holds the screen (ScreenHold) as the shop does.
//
// Its own object sits over the shop's screen (a sibling drawn after it), so it
// follows the shop being opened and closed whatever closes it.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"
#include "flow/PanelKit.h"
#include "flow/Upgrades.h"
#include "prefs/EventList.h"

class SkinShop;

class UpgradeShop : public engine::Component {
    BURROW_COMPONENT(UpgradeShop)
public:
    engine::Ref<SkinShop> Shop;
    /// Shown only on the skins tab (the pages, their arrows and dots).
    std::vector<engine::Ref<engine::GameObject>> SkinParts;
    /// The shop's title: it reads "Shop" over the tab bar.
    engine::Ref<engine::GameObject> Title;
    /// The start screen's shop button: a dot on it says something can be bought.
    engine::Ref<engine::GameObject> ShopButton;
    float CardHeight = 400, CardGap = 36;  // reference pixels

    void ShowSkins();
    void ShowUpgrades();
    /// Opens the shop on this tab.
    void OpenUpgrades();
    void BuyPower() { buy(Upgrades::Kind::Power); }
    void BuyOffline() { buy(Upgrades::Kind::Offline); }

    bool UpgradesShown() const { return upgradesShown; }
    /// The buy button of an upgrade (tests, screenshots).
    engine::ui::Button* BuyButton(Upgrades::Kind kind) const;
    /// Whether the shop's button shows its dot: an upgrade or a skin can be bought now.
    bool DotShown() const;
    /// What an upgrade's card says: its level line, its two lines and its button.
    std::vector<std::string> CardTexts(Upgrades::Kind kind) const;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct CardView {
        engine::Ref<engine::GameObject> Root;
        engine::Ref<engine::ui::Text> LevelLine, Line1, Line2;
        std::vector<engine::Ref<engine::ui::Image>> Pips;
        panelkit::ButtonView Button;
        engine::Ref<engine::ui::Image> Coin, Lock;
        float Pulse = 0, Shake = 0;
    };
    struct TabView {
        engine::Ref<engine::ui::Image> Face;
        engine::Ref<engine::ui::Text> Text;
    };

    void build();
    CardView buildCard(engine::GameObject* parent, Upgrades::Kind kind, float y);
    void refresh();
    void showTab(bool upgrades);
    void buy(Upgrades::Kind kind);
    CardView& card(Upgrades::Kind kind) { return kind == Upgrades::Kind::Power ? power : offline; }
    const CardView& card(Upgrades::Kind kind) const { return kind == Upgrades::Kind::Power ? power : offline; }

    bool built = false, shopWasOpen = false, upgradesShown = false, openOnUpgrades = false;
    engine::Ref<engine::GameObject> tabs, page;
    engine::Ref<engine::ui::Image> tabDot, buttonDot;
    TabView skinsTab, upgradesTab;
    CardView power, offline;
    EventList<int>::Handle coinsHandle = 0;
    std::string skinsTitle;
};
