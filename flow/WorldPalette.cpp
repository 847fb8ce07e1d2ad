/*
 * Picks the palette for a level and translates authored scenery colours into that world's own. For
 * chooses the world, Swaps parses the From and To texts into colour pairs, and Shows looks a
 * colour up in them, parsing the pairs again on each call.
 */
#include "flow/WorldPalette.h"

#include <charconv>

#include "engine/core/Log.h"

using namespace engine;

BURROW_REGISTER(WorldPalette) {
    type.Field("Name", &WorldPalette::Name);
    type.Field("FirstLevel", &WorldPalette::FirstLevel, {1, 1e9});
    type.Field("Grass", &WorldPalette::Grass);
    type.Field("Sand", &WorldPalette::Sand);
    type.Field("Trench", &WorldPalette::Trench);
    type.Field("From", &WorldPalette::From);
    type.Field("To", &WorldPalette::To);
}

std::optional<Color> WorldPalette::ParseHex(const std::string& s) {
    if (s.size() != 7 || s[0] != '#') return std::nullopt;
    unsigned v = 0;
    const char* end = s.data() + s.size();
    auto [at, error] = std::from_chars(s.data() + 1, end, v, 16);
    // Parsing stops at the first character that is not a hex digit, so #12g456 ends early and is
    // refused.
    if (error != std::errc() || at != end) return std::nullopt;
    return Color::FromHex(v);
}

// One step of an 8-bit channel is 1/255, about 0.0039, so 0.003 absorbs rounding yet keeps
// neighbouring values apart. Alpha is not compared.
bool WorldPalette::SameColour(Color a, Color b) {
    auto d = [](float x, float y) { return x > y ? x - y : y - x; };
    return d(a.r, b.r) < 0.003f && d(a.g, b.g) < 0.003f && d(a.b, b.b) < 0.003f;
}

// FirstLevel counts from 1 and levelIndex from 0: a world starting at 11 takes over at index 10.
// On a tie the earlier entry stays.
WorldPalette* WorldPalette::For(const std::vector<WorldPalette*>& worlds, int levelIndex) {
    WorldPalette* best = nullptr;
    for (WorldPalette* w : worlds)
        if (w && w->FirstLevel - 1 <= levelIndex && (!best || w->FirstLevel > best->FirstLevel)) best = w;
    return best;
}

std::vector<std::pair<Color, Color>> WorldPalette::Swaps(bool warn) const {
    std::vector<std::pair<Color, Color>> swaps;
    for (size_t i = 0; i < From.size() && i < To.size(); ++i) {
        auto from = ParseHex(From[i]), to = ParseHex(To[i]);
        if (!from || !to) {
            if (warn)
                Log::Warning("WorldPalette " + Name + ": colour pair " + std::to_string(i) + " (\"" + From[i] +
                             "\", \"" + To[i] + "\") is not two #rrggbb colours; skipped");
            continue;
        }
        swaps.emplace_back(*from, *to);
    }
    return swaps;
}

// The first matching pair wins, and the authored alpha is kept.
Color WorldPalette::Shows(Color authored) const {
    for (const auto& [from, to] : Swaps(false))
        if (SameColour(authored, from)) return {to.r, to.g, to.b, authored.a};
    return authored;
}
