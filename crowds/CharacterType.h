#pragma once
// The kind of crowd a character cell holds.

#include <cstdint>

enum class CharacterType : int32_t {
    None = 0,         // no crowd: a cell that was eaten or beaten
    Player = 1,       // the player's base crowd
    Enemy = 2,        // an enemy crowd or the boss; the level is won when none is left
    Collectable = 3,  // a neutral crowd the base crowd absorbs on arrival
};
