#pragma once
// Crowds in a scene built in code: the level flow (from the flow tests'
// fixture), a fight controller, a base cell controller, cells and characters,
// and optionally a navigation surface over hand-made floor rectangles so the
// characters walk on real agents. One board cell is one world unit here, the
// scale at which the crowd distances (arrival 5, fight 1.5) read as intended.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "crowds/BaseCellController.h"
#include "crowds/BossController.h"
#include "crowds/CharacterAnimationController.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharacterVisual.h"
#include "crowds/CharactersController.h"
#include "crowds/FightController.h"
#include "engine/anim/Animator.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSurface.h"
#include "engine/platform/VibrationService.h"
#include "engine/render/FigureRenderer.h"
#include "tests/flow/FlowFixture.h"

namespace crowdtest {

using engine::GameObject;
using engine::Vec3;

class CrowdFixture : public flowtest::FlowFixture {
protected:
    engine::RecordingVibrationService Vibration;
    engine::ScopedCurrent<engine::VibrationService> VibrationScope{&Vibration};

    // Impacts as the rumble manager sends them: Light 100 ms, Medium 200 ms.
    int Impacts(int64_t ms) const {
        int n = 0;
        for (auto& r : Vibration.Requests) n += r.Milliseconds == ms;
        return n;
    }
    int LightImpacts() const { return Impacts(100); }
    int MediumImpacts() const { return Impacts(200); }

    // Steps frames (at most `seconds` of them) until done() holds.
    template <class F>
    bool RunUntil(F&& done, float seconds) {
        for (int i = 0; i < int(seconds * 60) && !done(); ++i) Frame();
        return done();
    }

    // Creation with waking held back, so authored fields are in place before Awake.
    template <class F>
    void Authored(F&& build) {
        scene->HoldAwake(true);
        std::vector<GameObject*> made;
        build(made);
        scene->HoldAwake(false);
        for (GameObject* o : made) scene->AwakeAll(o);
    }

    struct Character {
        GameObject* Object;
        CharactersController* Controller;
        engine::Animator* Anim;
        engine::NavAgent* Agent;  // null without a surface
    };

    // A character standing at p; with a surface it gets a real agent, switched
    // off as a level authors it (its cell switches it on).
    Character MakeCharacter(Vec3 p, int bossHealth = 0) {
        Character c{};
        Authored([&](std::vector<GameObject*>& made) {
            c.Object = Make(bossHealth > 0 ? "boss" : "character");
            c.Object->transform()->SetPosition(p);
            if (Surface) {
                c.Agent = c.Object->AddComponent<engine::NavAgent>();
                c.Agent->Surface = Surface;
                c.Agent->Speed = 4;
                c.Agent->Acceleration = 30;
                c.Agent->Radius = 0.3f;
                c.Agent->Height = 1;
                c.Agent->Enabled = false;
            }
            if (bossHealth > 0) {
                auto* b = c.Object->AddComponent<BossController>();
                b->Health = bossHealth;
                c.Controller = b;
            } else {
                c.Controller = c.Object->AddComponent<CharactersController>();
            }
            c.Anim = c.Object->AddComponent<engine::Animator>();
            c.Object->AddComponent<CharacterAnimationController>();
            made.push_back(c.Object);
        });
        return c;  // it starts (IsAlive, look-ups) at the next frame
    }

    // n characters in rows of five around centre, spacing apart.
    std::vector<Character> MakeCrowd(Vec3 centre, int n, float spacing = 1.0f) {
        std::vector<Character> out;
        for (int i = 0; i < n; ++i) {
            Vec3 offset{(float(i % 5) - 2) * spacing, 0, float(i / 5) * spacing};
            out.push_back(MakeCharacter(centre + offset));
        }
        return out;
    }

    CharacterCell* MakeCell(CharacterType type, Vec3 point, const std::vector<Character>& chars, bool boss = false) {
        CharacterCell* cell = nullptr;
        Authored([&](std::vector<GameObject*>& made) {
            GameObject* o = Make("cell");
            GameObject* pt = Make("point", o);
            pt->transform()->SetPosition(point);
            cell = o->AddComponent<CharacterCell>();
            cell->CellPosition = pt;
            cell->CellType = type;
            cell->BossCell = boss;
            for (auto& c : chars) cell->CurentCharacters.emplace_back(c.Controller);
            made.push_back(o);
        });
        return cell;
    }

    FightController* Fights = nullptr;
    BaseCellController* Routing = nullptr;
    Level Flow{};

    // Level flow, fight controller and base cell controller; the caller adds the cells.
    void MakeControllers(CharacterCell* base, const std::vector<CharacterCell*>& others) {
        Flow = MakeLevel();
        Authored([&](std::vector<GameObject*>& made) {
            GameObject* o = Make("controllers");
            Fights = o->AddComponent<FightController>();
            Routing = o->AddComponent<BaseCellController>();
            Routing->BaseCell = base;
            for (auto* c : others) Routing->AnotherCells.emplace_back(c);
            made.push_back(o);
        });
        Frame();
    }

    // --- navigation over floor rectangles (x0, z0, x1, z1 in world units, y = 0)
    engine::NavSurface* Surface = nullptr;
    GameObject* Floor = nullptr;
    std::vector<std::array<float, 4>> Rects;

    void MakeSurface() {
        Authored([&](std::vector<GameObject*>& made) {
            Floor = Make("floor");
            Floor->AddComponent<engine::MeshFilter>();
            GameObject* s = Make("surface");
            Surface = s->AddComponent<engine::NavSurface>();
            engine::NavBuildSettings b = engine::NavBuildSettings::ForBoardCell(1.0f);
            Surface->CellSize = b.CellSize;
            Surface->CellHeight = b.CellHeight;
            Surface->AgentRadius = b.AgentRadius;
            Surface->AgentHeight = b.AgentHeight;
            Surface->AgentMaxClimb = b.AgentMaxClimb;
            Surface->TileSize = b.TileSize;
            Surface->PlacementRadius = b.PlacementRadius;
            Surface->Sources.emplace_back(Floor);
            made.push_back(Floor);
            made.push_back(s);
        });
    }
    // Digs a floor rectangle and rebuilds the surface at once.
    void Dig(float x0, float z0, float x1, float z1) {
        Rects.push_back({x0, z0, x1, z1});
        auto mesh = std::make_shared<engine::Mesh>();
        std::vector<Vec3> v;
        std::vector<int> t;
        for (auto& r : Rects) {
            int b = int(v.size());
            v.push_back({r[0], 0, r[1]});
            v.push_back({r[2], 0, r[1]});
            v.push_back({r[2], 0, r[3]});
            v.push_back({r[0], 0, r[3]});
            for (int i : {0, 2, 1, 0, 3, 2}) t.push_back(b + i);
        }
        mesh->SetVertices(v);
        mesh->SetTriangles(t);
        Floor->GetComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
        Surface->BuildNavMesh();
    }
};

}  // namespace crowdtest
