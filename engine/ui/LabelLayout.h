#pragma once
/// @file Screen-space layout of the badges (see Badge.h): each frame every live
/// badge is projected through the main camera to the point above its label's
/// object, sized in pixels, and then moved just far enough that no two
/// overlap. Only where badges are drawn moves; objects stay where the game
/// put them. Plain math on the camera and the badges, no GPU: headless runs
/// measure the same layout the renderer draws.
///
/// Placement: badges are placed one by one, lower Priority first (ties: the
/// order they were woken). Each wants its bottom centre a little above its
/// anchor; if that spot is taken it goes to the free spot nearest to it next
/// to a placed badge, up being cheaper than sideways and sideways cheaper than
/// down, inside the screen below the HUD band. When the crowds part, the
/// wanted spot is free again and the badge is back over its crowd.

#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

class Badge;

/// One badge as it is drawn this frame; pixels from the bottom-left corner.
struct PlacedBadge {
    const Badge* Source = nullptr;  ///< none for a lingering badge (Badge::Linger)
    ScreenRect Rect;  ///< the pill
    Vec2 Anchor;      ///< where the label's object projects
    std::string Text;
    float FontPixels = 0;  ///< line height of the number
    Color Fill, NumberColor, NumberOutline;
    /// The pill covers a figure of another crowd (no free spot was left).
    bool OverFigure = false;
};

struct LabelBox {
    Vec2 Anchor;  ///< the box wants its bottom centre Lift pixels above this
    Vec2 Size;
    float Lift = 0;
};

/// A figure on screen that the badges of other crowds keep clear of.
struct FigureBox {
    ScreenRect Rect;
    size_t Owner = 0;  ///< index of the box (badge) whose crowd it belongs to
};

namespace LabelLayout {

/// Reference pixels (of a 720 x 1280 layout, scaled as the canvas scales) of
/// the top band kept for the HUD.
inline constexpr float HudBandPixels = 170;
/// Reference pixels kept between two badges.
inline constexpr float GapPixels = 4;

/// Places boxes in the given order; returns one rectangle per box. A box keeps
/// clear of the boxes placed before it and of the figures of every other box;
/// one that finds no free spot inside bounds keeps its wanted one (and overlaps).
std::vector<ScreenRect> Solve(std::span<const LabelBox> boxes, ScreenRect bounds, float gap,
                              std::span<const FigureBox> figures = {});

/// Where a figure standing at feet, figureHeight world units tall and
/// figureWidth wide, shows on a screen of width x height pixels through the
/// main camera. False when it is behind the camera.
bool FigureRect(Vec3 feet, float figureHeight, float figureWidth, float width, float height, ScreenRect& out);

/// Size of a badge showing text at the given line height: a pill that hugs
/// the digits, never narrower than it is tall.
Vec2 BadgeSize(const std::string& text, float fontPixels);

/// The live badges laid out for a screen of width x height pixels through the
/// main camera's drawn view (none without a camera); badges behind the camera are left out.
std::vector<PlacedBadge> Compute(float width, float height);

/// Whether two rectangles share any area (touching edges do not).
bool Overlap(const ScreenRect& a, const ScreenRect& b);
/// Pairs of the given rectangles that overlap.
int CountOverlaps(std::span<const ScreenRect> rects);

}  // namespace LabelLayout

}  // namespace engine::ui
