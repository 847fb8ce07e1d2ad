#pragma once
// The dig brush: while the pointer is held over the ground it digs a disc of
// board cells under it and asks for dig particles for every cell it dug. A
// held finger draws a continuous stroke: each frame digs discs along the
// ground from the previous frame's point to this one, so a fast swipe leaves
// no gaps; a new touch starts a new stroke. A stroke that leaves the ground is
// dug up to the ground's edge (found on the ground's plane under the pointer)
// and ends there, so the edge is reached at any speed.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/physics/Ray.h"

class TestCreateMultipleNodeRenderer;

class DrowPatchController : public engine::Component {
    BURROW_COMPONENT(DrowPatchController)
public:
    int PixelSize = 2;
    int Resolution = 84;
    /// Cells of sand the player's brush may still dig on this level; -1 (the
    /// default, never authored) for no limit. At 0 the brush digs nothing more.
    int DigBudget = -1;
    /// The budget the level started with (-1 for none), for the HUD's meter.
    int DigBudgetStart() const { return budgetStart; }

private:
    engine::RaycastHit m_HitInfo;

public:
    engine::Ref<TestCreateMultipleNodeRenderer> TestNode;
    engine::Ref<engine::GameObject> RenderTransform;
    static inline engine::Ref<DrowPatchController> Instance;
    /// For views (the tutorial hint): cells this brush has struck so far, rock
    /// included (a rock cell counts again each time the brush passes over it), so
    /// it is not SandDug: it tells that the player has dug, not how much.
    long CellsDug = 0;
    /// Cells this brush turned from sand to dug (a stroke over rock tries but digs
    /// nothing): what the stars' dig target and the grader count.
    int SandDug = 0;
    engine::Ref<engine::GameObject> DigParticles;

    engine::GridPoint CalculatePoint(engine::Vec3 position);
    void SetDrowed(engine::GridPoint pos);
    virtual void Drow(int x, int y, int radius);
    virtual void SetDrowedAtTable(int x, int y);

    // Ties go to the even integer (0.5 -> 0, 1.5 -> 2, -0.5 -> 0).
    static double RoundHalfToEven(double v);

    // Discs along the ground segment from -> to (world points), one per board cell
    // the segment crosses, skipping the cell where the previous disc was dug.
    void DrowStroke(engine::Vec3 from, engine::Vec3 to);

protected:
    void Awake() override;
    void Update() override;

    // The particle position of cell (x, y): the y scale steps along z, no half-cell offset.
    engine::Vec3 particlePosition(int x, int y) const;
    void askForParticles(int x, int y);
    // Whether the ground lies under a world point (along the stroke's normal).
    bool onGround(engine::Vec3 point) const;
    // The last point of the ground on the way from the stroke's point to where
    // ray meets the ground's plane; false when there is none.
    bool groundEdge(const engine::Ray& ray, engine::Vec3& edge) const;

private:
    bool warnedMissing = false;
    int budgetStart = -1;
    // The stroke under a held finger: the ground point and the disc of the previous frame.
    bool stroking = false;
    engine::Vec3 strokePoint{};
    engine::Vec3 strokeNormal{0, 1, 0};
    engine::GridPoint strokeCell{};
};
