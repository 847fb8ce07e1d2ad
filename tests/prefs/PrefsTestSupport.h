#pragma once
// A fresh in-memory preference store installed as the current one for a test.

#include "engine/core/Random.h"
#include "engine/platform/MemoryPrefStore.h"
#include "engine/platform/ScopedCurrent.h"

struct FreshStore {
    engine::MemoryPrefStore Store;
    engine::ScopedCurrent<engine::PrefStore> Scope{&Store};
    FreshStore() { engine::Random::Seed(1); }
};
