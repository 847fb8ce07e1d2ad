#pragma once
// The panels of coming back, one after the other over whatever screen is up:
// "Welcome back!" with what Offline earnings made while the game was closed,
// the daily reward on its seven-day streak, and a skin given at a level
// milestone. While one shows it holds the screen (ScreenHold): a tap on it
// never digs or starts the level, and game time stands still.

#include <deque>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"
#include "flow/ComeBack.h"
#include "flow/PanelKit.h"

class ComeBackPanels : public engine::Component {
    BURROW_COMPONENT(ComeBackPanels)
public:
    enum class Panel { None, Welcome, Daily, Gift };

    /// The panel on screen.
    Panel Showing() const { return showing; }
    /// Its main button: Collect, Claim, or Wear it (tests, screenshots).
    engine::ui::Button* MainButton() const { return mainButton.Get(); }
    /// A panel's texts, in order from its title down (tests).
    std::vector<std::string> Texts() const;
    /// The main button's action, as a tap on it would do.
    void PressMain();
    /// Closes the panel on screen; the next one, if any, follows.
    void Next();

    /// "45 min", "5 h 12 min", "3 days 2 h".
    static std::string AwayText(int64_t seconds);

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Item {
        Panel Kind = Panel::None;
        ComeBack::Return Return;
        ComeBack::Gift Gift;
    };
    void show(const Item& item);
    void buildWelcome(engine::GameObject* card, const ComeBack::Return& r);
    void buildDaily(engine::GameObject* card, const ComeBack::Return& r);
    void buildGift(engine::GameObject* card, const ComeBack::Gift& gift);
    void clear();

    std::deque<Item> queue;
    Panel showing = Panel::None;
    Item current;
    engine::Ref<engine::GameObject> root, cardRoot;
    engine::Ref<engine::ui::Button> mainButton;
    float age = 0;
};
