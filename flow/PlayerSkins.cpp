/*
 * Holds the table of skins and settles what a tap in the shop does: choose, buy or refuse.
 * Ownership and the choice live in GamePrefs, prices in EconomyTable, and a skin's position in the
 * table is its key in both. After a choice or a purchase WornChanged tells the listeners what Worn
 * returns.
 */
#include "flow/PlayerSkins.h"

#include "engine/render/HumanoidFigure.h"
#include "flow/EconomyTable.h"
#include "prefs/GamePrefs.h"

using engine::Color;
using engine::FigureAccessory;

namespace {
constexpr Color hex(unsigned rgb) { return Color::FromHex(rgb); }
int worn(FigureAccessory a) { return int(a); }
constexpr Color none{0, 0, 0, 0};
}  // namespace

// Bodies stay clear of the enemies' red and the neutral crowds' grey, so the
// player's crowd reads as its own in every skin.
const std::vector<PlayerSkin>& PlayerSkins::All() {
    // GamePrefs stores skins by position in this list, so inserting or reordering rows would hand
    // players other skins than those they own.
    static const std::vector<PlayerSkin> skins = {
        {"Classic", 0, hex(0x3f7fd9), none, worn(FigureAccessory::None), hex(0xffffff)},
        {"Sporty", 50, hex(0x2fb5a5), hex(0xf2f2f2), worn(FigureAccessory::Cap), hex(0xff8a1f)},
        {"Ninja", 100, hex(0x3a3f55), hex(0x23252f), worn(FigureAccessory::Headband), hex(0xe53935)},
        {"Pirate", 150, hex(0x6b4bd6), hex(0x3b2a1e), worn(FigureAccessory::Bandana), hex(0xffd23f)},
        {"Miner", 200, hex(0x4caf50), hex(0x5d4037), worn(FigureAccessory::Helmet), hex(0xffd600)},
        {"Viking", 300, hex(0x1e88e5), hex(0x6d4c41), worn(FigureAccessory::Horns), hex(0xfff3d6)},
        {"Punk", 400, hex(0x9ccc2b), hex(0x222222), worn(FigureAccessory::Mohawk), hex(0xff3d9a)},
        {"Gentleman", 500, hex(0x26324f), hex(0x15192a), worn(FigureAccessory::TopHat), hex(0x111111)},
        {"Wizard", 600, hex(0x8e44ad), hex(0x4a235a), worn(FigureAccessory::WizardHat), hex(0x2b3ea8)},
        {"Knight", 750, hex(0x00897b), hex(0x90a4ae), worn(FigureAccessory::Helmet), hex(0xcfd8dc)},
        {"Angel", 900, hex(0xf8bbd0), hex(0xffffff), worn(FigureAccessory::Halo), hex(0xffd54f)},
        {"King", 1000, hex(0x5e35b1), hex(0x311b92), worn(FigureAccessory::Crown), hex(0xffc107)},
    };
    return skins;
}

bool PlayerSkins::Owned(int index) {
    if (index < 0 || index >= Count()) return false;
    // Skin 0 does not ask the store, so Worn has a fallback that is owned whatever the store says.
    return index == 0 || GamePrefs::IsSkinBayed(index);
}

int PlayerSkins::Price(int index) {
    if (index < 0 || index >= Count()) return -1;
    return EconomyTable::Current().SkinPrice(index);
}

int PlayerSkins::Worn() {
    int chosen = GamePrefs::GetCurentSkin();
    // An unowned choice reads as 0 here, but the stored choice is left as it is.
    return Owned(chosen) ? chosen : 0;
}

PlayerSkins::Outcome PlayerSkins::Select(int index) {
    if (index < 0 || index >= Count()) return Outcome::Unknown;
    if (Owned(index)) {
        GamePrefs::SetCurentSkin(index);
        WornChanged.Invoke(Worn());
        return Outcome::Chosen;
    }
    int price = Price(index);
    // Returning here keeps the -1 of an unsold skin from reaching the coin calls as a price.
    if (price < 0) return Outcome::NotSold;
    if (!GamePrefs::CheckEnoughCoins(price)) return Outcome::TooFewCoins;
    // The store refuses a decrease that would go below zero: nothing is bought then.
    if (GamePrefs::DecreaseCoins(price) < 0) return Outcome::TooFewCoins;
    // Marked as bought before WornChanged fires: Worn checks ownership and would otherwise report
    // skin 0.
    GamePrefs::BaySkin(index);
    GamePrefs::SetCurentSkin(index);
    WornChanged.Invoke(Worn());
    return Outcome::Bought;
}
