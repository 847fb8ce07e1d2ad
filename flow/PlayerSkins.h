#pragma once
// The looks the player's crowd can wear, bought with coins in the shop. Skin 0
// is the default look and always owned; the chosen one is worn only while it
// is bought (a purchase that fails its check reads as not bought).

#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "prefs/EventList.h"

struct PlayerSkin {
    std::string_view Name;
    int Price = 0;  // coins, when no economy table is loaded (see PlayerSkins::Price)
    engine::Color Body;
    engine::Color Secondary;  // trousers and shoes; alpha 0: a darker shade of Body
    int Accessory = 0;        // engine::FigureAccessory
    engine::Color AccessoryColor;
};

class PlayerSkins {
public:
    static const std::vector<PlayerSkin>& All();
    static int Count() { return int(All().size()); }
    static bool Owned(int index);
    // What a skin costs in the shop: the economy table's price, -1 for a skin
    // that is not sold (given at a level milestone) or does not exist.
    static int Price(int index);
    // The skin the player's crowd wears: the chosen one when it is owned, else 0.
    static int Worn();

    // Told the worn skin after every choice or purchase, so the crowd on the
    // board changes its looks at once.
    static inline EventList<int> WornChanged;

    enum class Outcome { Chosen, Bought, TooFewCoins, NotSold, Unknown };
    // A tap on a skin in the shop: an owned skin is chosen; another one is
    // bought when the coins suffice (check, take the coins, mark it bought)
    // and then chosen.
    static Outcome Select(int index);
};
