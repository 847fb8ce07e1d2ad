#pragma once
/// @file Colour gradients: colour keys and alpha keys over times 0..1.

#include <vector>

#include "engine/core/Math.h"

namespace engine::ui {

struct GradientColorKey {
    Color Value;  ///< alpha is ignored; alpha comes from the alpha keys
    float Time = 0;
    bool operator==(const GradientColorKey&) const = default;
};

struct GradientAlphaKey {
    float Alpha = 1;
    float Time = 0;
    bool operator==(const GradientAlphaKey&) const = default;
};

/// A gradient keeps its keys in the order they were given (any number of
/// them); Evaluate reads them in time order. Between keys the colour is
/// interpolated linearly; before the first and after the last key it holds.
/// Without colour keys the colour is white, without alpha keys alpha is 1.
class Gradient {
public:
    Gradient() = default;
    Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
        SetKeys(std::move(colors), std::move(alphas));
    }

    void SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
        colorKeys = std::move(colors);
        alphaKeys = std::move(alphas);
    }
    const std::vector<GradientColorKey>& ColorKeys() const { return colorKeys; }
    const std::vector<GradientAlphaKey>& AlphaKeys() const { return alphaKeys; }

    /// The colour with alpha at time t.
    Color Evaluate(float t) const;

private:
    std::vector<GradientColorKey> colorKeys;
    std::vector<GradientAlphaKey> alphaKeys;
};

}  // namespace engine::ui
