#pragma once
// The geometry of one board cell: a flat square when dug, a wall or a half
// square with a diagonal wall on the edge of dug ground, smoothed at its
// corners against the cells around it. Mesh space: one cell is one unit, the
// top at z = 0, wall feet at z = Down.

#include <array>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

class Node {
public:
    Node();

    engine::GridPoint Position{0, 0};
    bool WasDrowed = false;

private:
    static inline const int size = 1;

public:
    // Four corner vertices, then 0 or 2 foot vertices.
    std::vector<engine::Vec3> vertices;
    bool NL = false;  // (x - 1, y) dug
    bool NR = false;  // (x + 1, y) dug
    bool ND = false;  // (x, y + 1) dug
    bool NU = false;  // (x, y - 1) dug
    // The eight neighbours in the board's fixed order; empty where a position is
    // off the board or its cell is gone. Weak, so a node never keeps another alive.
    std::vector<std::weak_ptr<Node>> Neighborns;
    // Three vertex indices per triangle; empty until a shape case first applies.
    std::vector<int> tris;
    static inline const int Down = 6;

    void Recalculate();
    void SmoothFilter();
    void AddConectionVert(std::vector<engine::Vec3>& vert, engine::Vec3 curentVertis) const;
    // The four corners as whole numbers (z = 0), corner order 0..3.
    std::array<engine::GridPoint, 4> GetVerticesFull() const;
    void CreateVerticesFull();

    void CreateTris();
    void AddVertAndTrisDown();
    void AddVertAndTrisOneDir();
    void CreateTrisFull();
    void CreateTrisNDL();
    void CreateTrisNLU();
    void CreateTrisNDR();
    void CreateTrisNUR();

    // Kept for the editor and experiments; the game does not call them.
    void Init(engine::GridPoint position) { Position = position; }
    void SetNeighborns(std::vector<std::weak_ptr<Node>> neight) { Neighborns = std::move(neight); }
    void CreateVertices() { CreateVerticesFull(); }
    void CreateTrisNRB() { tris.assign({2, 3, 1}); }
    int GetVertex() const { return 0; }

private:
    engine::Vec3 corner(int k) const;
    void addFoot(int cornerIndex);
    void setTris(std::initializer_list<int> indices) { tris.assign(indices); }
};
