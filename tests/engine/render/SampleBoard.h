#pragma once
// A representative frame for the renderer's tests and benchmark: a 64 x 64 board
// of sandy ground with channels dug into it, crowds of characters, particles,
// crowd counters and the play screen's UI. The board geometry here is the
// renderer's own stand-in (the game builds the real one); it has the same kind
// and amount of triangles: subdivided cell tops, floors and walls.

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"

namespace rendertest {

struct SampleBoard {
    static constexpr int Cells = 64;
    int PartCells = 8;  // the board is drawn in parts of 8 x 8 cells
    static constexpr float CellSize = 0.25f;
    static constexpr float Depth = 0.12f;
    static constexpr float Width = Cells * CellSize;

    std::vector<bool> Dug = std::vector<bool>(Cells * Cells, false);
    std::vector<engine::MeshHandle> GroundParts, ChannelParts;
    engine::Material Sand, Channel;

    bool IsDug(int x, int y) const { return x >= 0 && y >= 0 && x < Cells && y < Cells && Dug[size_t(x * Cells + y)]; }
    engine::Vec3 CellCentre(int x, int y, float height = 0) const {
        return {(float(x) + 0.5f) * CellSize, height, (float(y) + 0.5f) * CellSize};
    }

    // Channels of a typical level: a long S from the player's corner to the top
    // and a few branches, three cells wide.
    void DigPattern() {
        auto disc = [&](float cx, float cy, float r) {
            for (int x = 0; x < Cells; ++x)
                for (int y = 0; y < Cells; ++y)
                    if ((float(x) - cx) * (float(x) - cx) + (float(y) - cy) * (float(y) - cy) <= r * r)
                        Dug[size_t(x * Cells + y)] = true;
        };
        for (float t = 0; t <= 1; t += 0.002f) {
            disc(32 + 20 * std::sin(t * 6.28f), 6 + 52 * t, 1.6f);
            if (t < 0.5f) disc(10 + 30 * t, 40 - 20 * t, 1.6f);
        }
        disc(32, 6, 4);
        disc(50, 48, 4);
    }

    // Builds each part: tops of undug cells (2 x 2 quads per cell) at y = 0 and
    // floors of dug cells at -Depth with walls along their undug neighbours.
    void Build(engine::Renderer& renderer) {
        Sand.BaseColor = {0.93f, 0.8f, 0.55f, 1};
        Channel.BaseColor = {0.72f, 0.55f, 0.36f, 1};
        Channel.DepthShade = 0.45f;
        Channel.ShadeTop = 0;
        Channel.ShadeRange = Depth;
        for (int px = 0; px < Cells / PartCells; ++px)
            for (int py = 0; py < Cells / PartCells; ++py) {
                engine::MeshData ground, channel;
                for (int x = px * PartCells; x < (px + 1) * PartCells; ++x)
                    for (int y = py * PartCells; y < (py + 1) * PartCells; ++y) addCell(x, y, ground, channel);
                GroundParts.push_back(renderer.CreateMesh(ground.View()).Value());
                ChannelParts.push_back(renderer.CreateMesh(channel.View()).Value());
            }
    }

    void Fill(engine::DrawList& list, float time = 0) const {
        using namespace engine;
        list.MainCamera.Position = {Width / 2, 17.5f, -1.5f};
        list.MainCamera.Rotation = Quat::Euler({62, 0, 0});
        list.MainCamera.FieldOfView = 50;
        list.MainCamera.Background = {0.55f, 0.78f, 0.95f, 1};
        list.Sun.Direction = Vec3{-0.45f, -1.f, 0.35f}.Normalized();
        for (size_t i = 0; i < GroundParts.size(); ++i) {
            list.Meshes.push_back({GroundParts[i], Mat4::Identity(), Sand});
            list.Meshes.push_back({ChannelParts[i], Mat4::Identity(), Channel});
        }
        // The player's crowd in the start pit, an enemy crowd at the far pit and
        // a neutral crowd on the ground.
        auto crowd = [&](int count, Vec3 centre, Color tint, bool walking, float facing) {
            for (int i = 0; i < count; ++i) {
                float a = float(i) * 2.39996f, r = 0.12f * std::sqrt(float(i) + 0.5f);
                Vec3 p = centre + Vec3{r * std::cos(a), 0, r * std::sin(a)};
                HumanoidPose pose = walking ? HumanoidPose::Walk(time * 1.5f + float(i) * 0.13f)
                                            : HumanoidPose::Idle(time + float(i) * 0.3f);
                list.Characters.push_back(
                    {Mat4::TRS(p, Quat::Euler({0, facing, 0}), Vec3::One() * CellSize * 1.1f), pose, tint});
            }
        };
        crowd(30, CellCentre(32, 6, -Depth), {0.2f, 0.45f, 1, 1}, true, 0);
        crowd(20, CellCentre(50, 48, -Depth), {0.9f, 0.2f, 0.2f, 1}, false, 180);
        crowd(10, CellCentre(14, 52, 0), {0.6f, 0.6f, 0.6f, 1}, false, 150);
        list.Texts.push_back({"30",
                              CellCentre(32, 6, 0.6f),
                              0.6f,
                              Color::White(),
                              TextAlign::Center,
                              TextVAlign::Bottom,
                              {0, 0, 0, 0.6f}});
        list.Texts.push_back({"20",
                              CellCentre(50, 48, 0.6f),
                              0.6f,
                              Color::White(),
                              TextAlign::Center,
                              TextVAlign::Bottom,
                              {0, 0, 0, 0.6f}});
        // Dust thrown up by the brush.
        for (int i = 0; i < 40; ++i) {
            float a = float(i) * 0.7f + time;
            list.Particles.push_back(
                {CellCentre(24, 30, 0.1f) + Vec3{0.4f * std::cos(a), 0.05f * float(i % 7), 0.4f * std::sin(a)},
                 0.08f,
                 {0.8f, 0.65f, 0.4f, 0.9f},
                 true});
        }
        // The play screen: level text at the top, progress bar under it.
        UiText level;
        level.Rect = {{0.5f, 1}, {0.5f, 1}, {0, -40}, {600, 80}};
        level.Text = "LEVEL 7";
        level.FontSize = 64;
        level.Tint = Color::White();
        list.Ui.push_back(level);
        list.Ui.push_back(UiImage{{{0.5f, 1}, {0.5f, 1}, {0, -140}, {520, 36}}, {0, 0, 0, 0.35f}, {}, 1});
        list.Ui.push_back(UiImage{{{0.5f, 1}, {0.5f, 1}, {0, -140}, {520, 36}}, {1, 0.75f, 0.1f, 1}, {}, 0.4f});
        UiText hint;
        hint.Rect = {{0.5f, 0}, {0.5f, 0}, {0, 120}, {640, 120}};
        hint.Text = "Swipe to dig a path to the crowds";
        hint.FontSize = 40;
        hint.Wrap = true;
        hint.Tint = {1, 1, 1, 0.95f};
        list.Ui.push_back(hint);
    }

private:
    void addCell(int x, int y, engine::MeshData& ground, engine::MeshData& channel) const {
        using engine::Vec3;
        float x0 = float(x) * CellSize, z0 = float(y) * CellSize, h = CellSize / 2;
        bool dug = IsDug(x, y);
        engine::MeshData& m = dug ? channel : ground;
        float top = dug ? -Depth : 0;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                Vec3 a{x0 + h * float(i), top, z0 + h * float(j)};
                Vec3 b = a + Vec3{0, 0, h}, c = a + Vec3{h, 0, h}, d = a + Vec3{h, 0, 0};
                m.AddTriangle(a, b, c);
                m.AddTriangle(a, c, d);
            }
        if (!dug) return;
        // A wall on each side that borders undug ground, facing into the channel.
        float x1 = x0 + CellSize, z1 = z0 + CellSize;
        auto wall = [&](Vec3 p, Vec3 q) {  // p -> q along the floor, wall rising behind
            Vec3 pu = p + Vec3{0, Depth, 0}, qu = q + Vec3{0, Depth, 0};
            channel.AddTriangle(p, pu, qu);
            channel.AddTriangle(p, qu, q);
        };
        if (!IsDug(x - 1, y) && x > 0) wall({x0, -Depth, z0}, {x0, -Depth, z1});
        if (!IsDug(x + 1, y) && x + 1 < Cells) wall({x1, -Depth, z1}, {x1, -Depth, z0});
        if (!IsDug(x, y - 1) && y > 0) wall({x1, -Depth, z0}, {x0, -Depth, z0});
        if (!IsDug(x, y + 1) && y + 1 < Cells) wall({x0, -Depth, z1}, {x1, -Depth, z1});
    }
};

}  // namespace rendertest
