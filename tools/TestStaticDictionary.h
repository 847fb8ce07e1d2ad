#pragma once
// An empty holder: a map from integer 3-D points to ints that nothing uses yet.

#include <array>
#include <map>

#include "engine/core/Component.h"

class TestStaticDictionary : public engine::Component {
    BURROW_COMPONENT(TestStaticDictionary)
public:
    using IntPoint3 = std::array<int, 3>;
    static inline std::map<IntPoint3, int> OllVertices;
};
