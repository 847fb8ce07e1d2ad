#include "app/GameProbe.h"

#include "prefs/GamePrefs.h"

namespace burrow {

void SetStoredLevel(int level) { GamePrefs::SetCurrentLevel(level); }
std::string ProbeOutcome() { return "running"; }
int ProbeStoredLevel() { return GamePrefs::GetCurrentLevel(); }
int ProbeCoins() { return GamePrefs::GetCoins(); }
void ProbeBoard(int& dug, int& blocked) { dug = blocked = 0; }

namespace {
class NoBot : public Autoplay {
public:
    void Step(engine::Scene&) override {}
};
}  // namespace

std::unique_ptr<Autoplay> MakeAutoplay() { return std::make_unique<NoBot>(); }

}  // namespace burrow
