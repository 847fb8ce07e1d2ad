#include "flow/PlayerSkins.h"

#include "engine/render/FigureRenderer.h"
#include "prefs/GamePrefs.h"

using engine::Color;
using engine::FigureAccessory;

namespace {
constexpr Color hex(unsigned rgb) {
    return {float((rgb >> 16) & 0xff) / 255.f, float((rgb >> 8) & 0xff) / 255.f, float(rgb & 0xff) / 255.f, 1};
}
int worn(FigureAccessory a) { return int(a); }
}  // namespace

// Bodies stay clear of the enemies' red and the neutral crowds' grey, so the
// player's crowd reads as its own in every skin.
const std::vector<PlayerSkin>& PlayerSkins::All() {
    static const std::vector<PlayerSkin> skins = {
        {"Classic", 0, hex(0x3f7fd9), worn(FigureAccessory::None), hex(0xffffff)},
        {"Sporty", 50, hex(0x2fb5a5), worn(FigureAccessory::Cap), hex(0xff8a1f)},
        {"Ninja", 100, hex(0x3a3f55), worn(FigureAccessory::Headband), hex(0xe8e8f0)},
        {"Pirate", 150, hex(0x6b4bd6), worn(FigureAccessory::Bandana), hex(0xffd23f)},
        {"Miner", 200, hex(0x4caf50), worn(FigureAccessory::Helmet), hex(0xffd600)},
        {"Viking", 300, hex(0x1e88e5), worn(FigureAccessory::Horns), hex(0xfff3d6)},
        {"Gentleman", 400, hex(0x26324f), worn(FigureAccessory::TopHat), hex(0x111111)},
        {"Wizard", 500, hex(0x8e44ad), worn(FigureAccessory::WizardHat), hex(0x2b3ea8)},
        {"Racer", 600, hex(0xffb300), worn(FigureAccessory::Cap), hex(0x202020)},
        {"Knight", 750, hex(0x00897b), worn(FigureAccessory::Helmet), hex(0xcfd8dc)},
        {"Mage", 900, hex(0xec407a), worn(FigureAccessory::WizardHat), hex(0xfff176)},
        {"King", 1000, hex(0x5e35b1), worn(FigureAccessory::Crown), hex(0xffc107)},
    };
    return skins;
}

bool PlayerSkins::Owned(int index) {
    if (index < 0 || index >= Count()) return false;
    return index == 0 || GamePrefs::IsSkinBayed(index);
}

int PlayerSkins::Worn() {
    int chosen = GamePrefs::GetCurentSkin();
    return Owned(chosen) ? chosen : 0;
}

PlayerSkins::Outcome PlayerSkins::Select(int index) {
    if (index < 0 || index >= Count()) return Outcome::Unknown;
    if (Owned(index)) {
        GamePrefs::SetCurentSkin(index);
        return Outcome::Chosen;
    }
    int price = All()[size_t(index)].Price;
    if (!GamePrefs::CheckEnoughCoins(price)) return Outcome::TooFewCoins;
    // The store refuses a decrease that would go below zero: nothing is bought then.
    if (GamePrefs::DecreaseCoins(price) < 0) return Outcome::TooFewCoins;
    GamePrefs::BaySkin(index);
    GamePrefs::SetCurentSkin(index);
    return Outcome::Bought;
}
