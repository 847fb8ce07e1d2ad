#pragma once
// Blends two colour gradients key by key. Nothing in the game calls it.

#include "engine/ui/Gradient.h"

namespace Util {

class Gradient {
public:
    static engine::ui::Gradient Lerp(const engine::ui::Gradient& a, const engine::ui::Gradient& b, float t);
    static engine::ui::Gradient LerpNoAlpha(const engine::ui::Gradient& a, const engine::ui::Gradient& b, float t);
    static engine::ui::Gradient LerpNoColor(const engine::ui::Gradient& a, const engine::ui::Gradient& b, float t);
    // The key times of a's and b's colour keys (unless noColor) and then of
    // their alpha keys (unless noAlpha), each time once, in that order and not
    // sorted; at each a colour key and an alpha key of the blended colour.
    static engine::ui::Gradient Lerp(const engine::ui::Gradient& a, const engine::ui::Gradient& b, float t,
                                     bool noAlpha, bool noColor);
};

}  // namespace Util
