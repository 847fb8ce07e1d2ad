#pragma once
// Reading a TrenchView's meshes back: what surface covers a point of the
// board, and the rim as polylines, for the trench view tests.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "board/TrenchShape.h"
#include "board/TrenchView.h"
#include "engine/mesh/Mesh.h"
#include "tests/board/BoardFixture.h"

namespace trenchtest {

struct Triangle {
    engine::Vec3 a, b, c;
};

struct Surfaces {
    std::vector<Triangle> Ground, Trench;
};

inline void append(const engine::MeshFilter* f, std::vector<Triangle>& out) {
    if (!f || !f->SharedMesh()) return;
    const auto& v = f->SharedMesh()->Vertices();
    const auto& t = f->SharedMesh()->Triangles();
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        out.push_back({v[size_t(t[i])], v[size_t(t[i + 1])], v[size_t(t[i + 2])]});
}

inline Surfaces Read(const TrenchView& view) {
    Surfaces s;
    for (const TrenchView::Chunk& c : view.Chunks()) {
        append(c.GroundMesh.Get(), s.Ground);
        append(c.TrenchMesh.Get(), s.Trench);
    }
    return s;
}

// The heights (mesh z) of every triangle covering (x, y) seen from above, and
// whether each faces up (+z, counter-clockwise).
struct Cover {
    std::vector<float> Heights;
    bool AllFaceUp = true;
};

inline Cover CoverAt(const std::vector<Triangle>& tris, float x, float y) {
    Cover out;
    for (const Triangle& t : tris) {
        float d = (t.b.x - t.a.x) * (t.c.y - t.a.y) - (t.b.y - t.a.y) * (t.c.x - t.a.x);
        if (std::fabs(d) < 1e-9f) continue;
        float u = ((t.b.x - x) * (t.c.y - y) - (t.b.y - y) * (t.c.x - x)) / d;
        float v = ((t.c.x - x) * (t.a.y - y) - (t.c.y - y) * (t.a.x - x)) / d;
        float w = 1 - u - v;
        const float e = -1e-5f;
        if (u < e || v < e || w < e) continue;
        out.Heights.push_back(u * t.a.z + v * t.b.z + w * t.c.z);
        out.AllFaceUp = out.AllFaceUp && d > 0;
    }
    return out;
}

// The rim: the trench's edges that run along the ground (z = Top at both
// ends), chained into polylines. Ends meet exactly, so they are matched by value.
inline std::vector<std::vector<engine::Vec3>> RimLines(const Surfaces& s) {
    using Key = std::pair<float, float>;
    auto key = [](const engine::Vec3& p) { return Key{p.x, p.y}; };
    std::map<std::pair<Key, Key>, int> edges;  // undirected, counted
    auto onRim = [](const engine::Vec3& p) { return p.z >= TrenchShape::Top - 1e-4f; };
    for (const Triangle& t : s.Trench) {
        const engine::Vec3* p[3] = {&t.a, &t.b, &t.c};
        for (int i = 0; i < 3; ++i) {
            const engine::Vec3 &u = *p[i], &v = *p[(i + 1) % 3];
            Key ku = key(u), kv = key(v);
            if (!onRim(u) || !onRim(v) || ku == kv) continue;
            ++edges[{std::min(ku, kv), std::max(ku, kv)}];
        }
    }
    // Edges inside a flat run of rim (a triangle lying wholly on the ground) come
    // twice; the rim is what comes once.
    std::multimap<Key, Key> next;
    for (const auto& [e, count] : edges)
        if (count == 1) {
            next.insert({e.first, e.second});
            next.insert({e.second, e.first});
        }
    std::vector<std::vector<engine::Vec3>> lines;
    auto take = [&](Key from, Key to) {
        for (auto it = next.lower_bound(from); it != next.end() && it->first == from; ++it)
            if (it->second == to) {
                next.erase(it);
                return;
            }
    };
    while (!next.empty()) {
        Key start = next.begin()->first, at = start;
        std::vector<engine::Vec3> line{{at.first, at.second, TrenchShape::Top}};
        while (true) {
            auto it = next.find(at);
            if (it == next.end()) break;
            Key to = it->second;
            next.erase(it);
            take(to, at);
            line.push_back({to.first, to.second, TrenchShape::Top});
            at = to;
            if (at == start) break;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// A board with a smooth view over it, dug by 3 x 3 discs as the brush digs.
class TrenchFixture : public BoardFixture {
protected:
    TrenchView* MakeView(int n, int parts = 1) {
        MakeBoard(n, parts, true);
        engine::GameObject* top = Make("ground");
        ground = top->AddComponent<GroundSurface>();
        ground->Part = Part(0);
        for (int k = 1; k < parts; ++k) ground->Parts.push_back(Part(k));
        ground->meshfilter = top->AddComponent<engine::MeshFilter>();
        view = TrenchView::ShowOver(*ground);
        Frame();
        return view;
    }
    void Disc(int x, int y) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) board->SetDrowedAt(x + dx, y + dy);
    }
    // A stroke from a to b, one disc per cell along the way, as a steady finger digs.
    void Stroke(engine::GridPoint a, engine::GridPoint b) {
        int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
        for (int i = 0; i <= steps; ++i) {
            float t = steps ? float(i) / float(steps) : 0;
            Disc(int(std::lround(float(a.x) + float(b.x - a.x) * t)),
                 int(std::lround(float(a.y) + float(b.y - a.y) * t)));
        }
    }
    // The board settles and the view catches up, through the frame loop.
    void Settle() {
        Drain();
        Frames(3);
    }

    GroundSurface* ground = nullptr;
    TrenchView* view = nullptr;
};

}  // namespace trenchtest
