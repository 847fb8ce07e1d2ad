#!/usr/bin/env python3
"""Writes the bundled levels: content/boards/levelNN.json (board data, map form)
and content/templates/levels/levelNN.json (the level template).

Each level is described once in LEVELS below; run this script after changing
one and commit both outputs. Board coordinates: x runs to the right of the
screen, y up the screen (world z). Board cell (x, y) is centred on world
(x, 0, y): the board object sits half a cell down-left so the brush, which
rounds to the nearest cell, digs the cell under the finger.

    python3 tests/levels/make_levels.py            # writes into the source tree
    python3 tests/levels/make_levels.py --check    # fails if the outputs are stale
"""

import json
import math
import os
import random
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
N = 64
PARTS = 8
DEPTH = 0.11  # world height of one mesh z unit: walls of Down = 6 stand 0.66 high

# Crowd agents for board cells of one world unit.
CHARACTER = {"Radius": 0.25, "Height": 1.0, "Speed": 4.5, "Acceleration": 30}
BOSS = {"Radius": 0.45, "Height": 2.0, "Speed": 3.5, "Acceleration": 30}
# Figure heights: tall enough to read at a glance on a phone (a character about
# 30 px on a 720 px wide screen); the boss towers over them.
LOOK = {"character": 4.5, "boss": 12.5}
TEMPLATE = {"base": "character_player", "collect": "character_collectable", "enemy": "character", "boss": "boss"}
CELLTYPE = {"base": "Player", "collect": "Collectable", "enemy": "Enemy", "boss": "Enemy"}
# Badge colours tell the kinds apart at a glance, as the characters' colours do up close.
BADGE = {"base": "#2f7be0", "collect": "#9c978a", "enemy": "#e0473d", "boss": "#97202c"}


def pit_radius(kind, n):
    if kind == "boss":
        return 4.5
    if n <= 4:
        return 2.6
    if n <= 12:
        return 3.6
    return 4.4


# kind, x, y, count (boss: health). The order of a level's crowds after the
# base is the order of BaseCellController.AnotherCells: routing ties go to the
# earlier cell, so the list runs from the first thing to take to the last.
LEVELS = [
    {   # 1: dig to win
        "crowds": [("base", 32, 9, 6), ("enemy", 32, 50, 3)],
        "channels": [[(32, 12), (32, 28)]],
        # The start prompt's stroke: the grader's planner's first trench, board cells in drawing order.
        "hint": [(32, y) for y in range(29, 48)] + [(32, 50)],
    },
    {   # 2: collect, then fight (fighting first loses)
        "crowds": [("base", 32, 9, 5), ("collect", 12, 26, 6), ("enemy", 40, 50, 8)],
    },
    {   # 3: rock band forcing a detour
        "crowds": [("base", 32, 8, 5), ("collect", 12, 19, 6), ("enemy", 20, 51, 8)],
        "rock": [(1, 30, 49, 33)],
        "boulders": [(40, 18), (22, 41)],
    },
    {   # 4: order by distance: the enemy is nearest, keep it cut off until last
        "crowds": [("base", 32, 8, 5), ("collect", 10, 42, 4), ("collect", 54, 42, 5), ("enemy", 32, 28, 9)],
        "rock": [(24, 45, 40, 47)],
        "boulders": [(16, 12), (48, 12)],
    },
    {   # 5: first boss: collect three crowds to pass 13
        "crowds": [("base", 32, 7, 4), ("collect", 11, 21, 3), ("collect", 53, 21, 4), ("collect", 13, 40, 4),
                   ("boss", 40, 53, 13)],
        "rock": [(24, 30, 46, 32)],
    },
    {   # 6: traps: a pre-cut channel leads to a bigger enemy; dig around it
        "crowds": [("base", 32, 7, 6), ("collect", 10, 30, 4), ("collect", 54, 30, 5), ("enemy", 32, 40, 12)],
        "channels": [[(32, 36), (32, 19)], [(32, 19), (24, 17)]],
        "boulders": [(20, 8), (44, 8), (32, 52)],
    },
    {   # 7: chain: enemies 4, 7 and 11 in a row with collectables between them
        "crowds": [("base", 32, 6, 8), ("enemy", 32, 19, 4), ("collect", 12, 28, 6), ("enemy", 51, 33, 7),
                   ("collect", 14, 46, 10), ("enemy", 42, 54, 11)],
        "channels": [[(32, 9), (32, 13)]],
        "rock": [(22, 38, 36, 40)],
    },
    {   # 8: crowded board: many small crowds, keep the channels apart
        "crowds": [("base", 32, 5, 6), ("collect", 12, 18, 3), ("enemy", 32, 21, 3), ("collect", 52, 18, 4),
                   ("enemy", 12, 38, 4), ("collect", 32, 37, 3), ("enemy", 52, 38, 5), ("collect", 20, 55, 3),
                   ("enemy", 45, 55, 5)],
        "boulders": [(22, 28), (42, 28), (32, 48)],
    },
    {   # 9: narrow passes: rock bands with gaps two cells wide
        "crowds": [("base", 32, 6, 6), ("collect", 48, 30, 5), ("enemy", 14, 30, 4), ("collect", 46, 53, 6),
                   ("enemy", 20, 53, 10)],
        "rock": [(1, 19, 9, 22), (12, 19, 62, 22), (1, 39, 51, 42), (54, 39, 62, 42)],
    },
    {   # 10: boss with guards: collect everything first
        "crowds": [("base", 32, 6, 6), ("collect", 10, 17, 5), ("collect", 54, 17, 5), ("collect", 11, 33, 6),
                   ("collect", 53, 33, 6), ("enemy", 17, 49, 3), ("enemy", 47, 49, 3), ("boss", 32, 54, 15)],
        "rock": [(24, 40, 40, 42)],
        "boulders": [(32, 24)],
    },
]

# Levels that teach one mechanic each (after the ten that teach the base rules).
# A crowd may carry a fifth element: {"guard": radius} or {"hunter": True}.
# Gates: (effect, amount, (x0, y0), (x1, y1)) over sand; "budget": cells of
# sand the player may dig.
LEVELS += [
    {   # 11: a guard blocks its pit: what lies behind it is reached only through a fight with it,
        # so grow on the near side first (the nearest crowd behind it is a trap for the collect-first habit)
        "crowds": [("base", 24, 7, 5), ("collect", 10, 14, 3), ("enemy", 32, 31, 11, {"guard": 5.5}),
                   ("collect", 28, 43, 6), ("collect", 57, 21, 5), ("enemy", 50, 52, 6)],
        "rock": [(1, 29, 25, 33), (39, 29, 62, 33)],
    },
    {   # 12: gates: the straight way loses characters, the way round doubles them
        "crowds": [("base", 32, 7, 5), ("collect", 14, 42, 2), ("enemy", 48, 53, 11)],
        "rock": [(1, 20, 17, 23), (25, 20, 42, 23), (50, 20, 62, 23)],
        "gates": [("Remove", 4, (18, 20), (24, 23)), ("Double", 0, (43, 20), (49, 23))],
    },
    {   # 13: a hunter: the small crowd's trench leads to it, and it comes out as soon as that is joined
        "crowds": [("base", 32, 7, 5), ("collect", 18, 22, 2), ("collect", 52, 26, 4),
                   ("enemy", 14, 46, 7, {"hunter": True})],
        "channels": [[(14, 42), (18, 24)]],
    },
    {   # 14: a dig budget: only so much sand can be moved
        "crowds": [("base", 32, 7, 6), ("collect", 21, 18, 3), ("enemy", 32, 38, 8), ("collect", 54, 54, 5)],
        "budget": 150,
        "boulders": [(44, 24)],
    },
]


def disc(grid, cx, cy, r, ch):
    for x in range(N):
        for y in range(N):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r and 0 < x < N - 1 and 0 < y < N - 1:
                grid[x][y] = ch


def board_map(level):
    grid = [["."] * N for _ in range(N)]
    for x0, y0, x1, y1 in level.get("rock", []):
        for x in range(x0, x1 + 1):
            for y in range(y0, y1 + 1):
                grid[x][y] = "#"
    for kind, x, y, n, *_ in level["crowds"]:
        disc(grid, x, y, pit_radius(kind, n), "o")
    for line in level.get("channels", []):
        for (ax, ay), (bx, by) in zip(line, line[1:]):
            steps = max(abs(bx - ax), abs(by - ay)) * 2
            for i in range(steps + 1):
                t = i / steps
                disc(grid, ax + (bx - ax) * t, ay + (by - ay) * t, 1.0, "o")
    return {"AmountOnRow": N, "map": ["".join(row) for row in grid]}


# Mesh (x, y, z) to board space (x, DEPTH * z, y): a mirror, so one scale is negative.
PLACE = {"rotation": [90, 0, 0], "scale": [1, 1, -DEPTH]}


def part(i):
    return {
        "id": f"part{i}", "name": f"BoardPart{i}", **PLACE,
        "components": [
            {"type": "MeshFilter"},
            # Seen from behind their winding under the mirror: only those faces are drawn.
            {"type": "MeshRenderer", "Color": "#8a6238", "BackFaces": True},
            {"type": "DepthShading", "Amount": 0.35, "Top": 6 * DEPTH, "Range": 6 * DEPTH},
            {"type": "SurfaceStyle", "Pattern": "Trench"},
            {"type": "MeshPartRenderer", "meshfilter": f"part{i}", "OptimizeCreatedMesh": False},
        ],
    }


def ground_top():
    # The undug ground of every part in one mesh: one draw, joined across the parts.
    return {
        "id": "groundtop", "name": "GroundTop", **PLACE,
        "components": [
            {"type": "MeshFilter"},
            {"type": "MeshRenderer", "Color": "#e3c07f", "BackFaces": True},
            {"type": "SurfaceStyle", "Pattern": "Sand"},
            {"type": "GroundSurface", "Part": "part0", "Parts": [f"part{i}" for i in range(1, PARTS)],
             "meshfilter": "groundtop"},
        ],
    }


# The camera frames the board for every screen: the board spans WIDTH_FRACTION
# of the width below the HUD band (TOP_INSET of the height), seen PITCH degrees
# below the horizon so that trench walls show; the far figures' heads and their
# labels stay clear of the HUD. The engine fits the distance per screen size.
CAMERA_PITCH = 46.0
CAMERA_FOV = 25.0
WIDTH_FRACTION = 0.96
TOP_INSET = 0.16
BOTTOM_INSET = 0.02
LABEL_ROOM = 1.5  # above the tallest figure: its crowd label


def tallest(level):
    return max(LOOK["boss" if kind == "boss" else "character"] for kind, *_ in level["crowds"]) + LABEL_ROOM


def camera(level):
    # The transform is what a camera without framing would use: the 720 x 1280 fit.
    position = fit_camera(tallest(level), 720, 1280)
    return {
        "id": "camera", "name": "MainCamera", "position": [round(v, 3) for v in position],
        "rotation": [CAMERA_PITCH, 0, 0],
        "components": [{"type": "Camera", "FieldOfView": CAMERA_FOV, "NearClipPlane": 10, "FarClipPlane": 600,
                        "FrameArea": True, "AreaCenter": [31.5, 0, 31.5], "AreaSize": [N, tallest(level), N],
                        "Pitch": CAMERA_PITCH, "WidthFraction": WIDTH_FRACTION, "TopInset": TOP_INSET,
                        "BottomInset": BOTTOM_INSET}],
    }


def _dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def _axes():
    p = math.radians(CAMERA_PITCH)
    return (1, 0, 0), (0, math.cos(p), math.sin(p)), (0, -math.sin(p), math.cos(p))


def fit_camera(height, width=720, screen_height=1280):
    """The engine's framing (SceneCamera::PoseFor) for the board: the camera position."""
    right, up, fwd = _axes()
    hy = math.tan(math.radians(CAMERA_FOV) / 2)
    hx = hy * width / screen_height
    corners = [(31.5 + (32 if i & 1 else -32), height if i & 2 else 0, 31.5 + (32 if i & 4 else -32))
               for i in range(8)]
    band = max(1 - TOP_INSET - BOTTOM_INSET, 0.05)
    target_y = BOTTOM_INSET - TOP_INSET
    reach = N + height
    pos = [31.5 - fwd[0] * reach / hx, -fwd[1] * reach / hx, 31.5 - fwd[2] * reach / hx]
    for _ in range(24):
        xs, ys, depth = [], [], 0
        for k, c in enumerate(corners):
            d = [c[i] - pos[i] for i in range(3)]
            z = max(_dot(d, fwd), 1e-3)
            if not k & 2:
                xs.append(_dot(d, right) / z / hx)
            ys.append(_dot(d, up) / z / hy)
            depth += z / 8
        scale = max((max(xs) - min(xs)) / 2 / WIDTH_FRACTION, (max(ys) - min(ys)) / 2 / band)
        dx, dy = (max(xs) + min(xs)) / 2, (max(ys) + min(ys)) / 2 - target_y
        pos = [pos[i] + right[i] * dx * depth * hx + up[i] * dy * depth * hy - fwd[i] * depth * (scale - 1)
               for i in range(3)]
    return pos


def screen_point(x, y, width=720, height=1280, level=0):
    """Pixels (from the bottom-left) where the camera shows board cell (x, y) at ground level."""
    right, up, fwd = _axes()
    pos = fit_camera(tallest(LEVELS[level]), width, height)
    d = (x - pos[0], -pos[1], y - pos[2])
    depth = _dot(d, fwd)
    t = math.tan(math.radians(CAMERA_FOV) / 2)
    return (width / 2 + _dot(d, right) / (depth * t * width / height) * width / 2,
            height / 2 + _dot(d, up) / (depth * t) * height / 2)


def drag_script(a, b, level, start=2.0, cells_per_frame=0.5):
    """A pointer script that drags the finger from cell a to cell b, one sample a frame."""
    steps = max(1, int(math.dist(a, b) / cells_per_frame))
    out = [{"t": 0, "x": 360, "y": 100, "down": False}]
    for i in range(steps + 1):
        u = i / steps
        sx, sy = screen_point(a[0] + (b[0] - a[0]) * u, a[1] + (b[1] - a[1]) * u, level=level)
        out.append({"t": round(start + i / 60, 4), "x": round(sx, 1), "y": round(sy, 1), "down": True})
    out.append({"t": round(start + (steps + 1) / 60, 4), "x": round(sx, 1), "y": round(sy, 1), "down": False})
    return out


def swipe_script(a, b, pixels_per_second, level, start=2.0):
    """A pointer script of one straight swipe from cell a to cell b at a steady screen speed, one sample a frame."""
    sa, sb = screen_point(*a, level=level), screen_point(*b, level=level)
    frames = max(1, math.ceil(math.dist(sa, sb) / (pixels_per_second / 60)))
    out = [{"t": 0, "x": 360, "y": 100, "down": False}]
    for i in range(frames + 1):
        u = i / frames
        out.append({"t": round(start + i / 60, 4), "x": round(sa[0] + (sb[0] - sa[0]) * u, 1),
                    "y": round(sa[1] + (sb[1] - sa[1]) * u, 1), "down": True})
    out.append({"t": round(start + (frames + 1) / 60, 4), "x": round(sb[0], 1), "y": round(sb[1], 1), "down": False})
    return out


def plan_script(strokes, level, cells_per_frame=0.5):
    """Several drags, each (start time, [cell, cell, ...]) along its corners, one sample a frame."""
    out = [{"t": 0, "x": 360, "y": 100, "down": False}]
    for start, corners in strokes:
        t = start
        for a, b in zip(corners, corners[1:]):
            steps = max(1, int(math.dist(a, b) / cells_per_frame))
            for i in range(steps + (1 if b == corners[-1] else 0)):
                u = i / steps
                sx, sy = screen_point(a[0] + (b[0] - a[0]) * u, a[1] + (b[1] - a[1]) * u, level=level)
                out.append({"t": round(t, 4), "x": round(sx, 1), "y": round(sy, 1), "down": True})
                t += 1 / 60
        out.append({"t": round(t, 4), "x": out[-1]["x"], "y": out[-1]["y"], "down": False})
    return out


# Good plans for the levels that teach a mechanic (each wins; the autoplay bot's
# collect-first order does not).
PLANS = {
    "plan_level11.json": plan_script([(2.0, [(21, 9), (13, 13)]), (8.0, [(27, 8), (54, 19)]),
                                      (18.0, [(54, 24), (34, 28)]), (20.0, [(31, 34), (29, 40)]),
                                      (36.0, [(31, 44), (47, 51)])], level=10),
    "plan_level12.json": plan_script([(2.0, [(34, 10), (46, 17), (46, 28), (17, 40)]),
                                      (16.0, [(16, 45), (45, 52)])], level=11),
    "plan_level13.json": plan_script([(2.0, [(35, 9), (50, 23)]), (10.0, [(30, 9), (20, 20)])], level=12),
    "plan_level14.json": plan_script([(2.0, [(30, 10), (23, 16)]), (8.0, [(22, 20), (31, 35)])], level=13),
}


# Scripted replays for the tests: level 2 dug straight from the player's crowd
# to the bigger enemy, past the collectable crowd; level 1 won by one quick
# phone swipe (1500 px/s) from the end of its pre-cut channel into the enemy's pit.
SCRIPTS = {
    "fight_first_level2.json": drag_script((32, 12), (40, 46), level=1),
    "swipe_level1.json": swipe_script((32, 27), (32, 49), 1500, level=0),
    **PLANS,
}


TOP = 6 * DEPTH  # the undug ground's surface
ROCK_COLOURS = ["#8c8884", "#7b7772", "#9a958e", "#85817d"]


def rock(rid, name, x, z, width, height, depth, turn, colour, extra=()):
    return {"id": rid, "name": name, "position": [round(x, 3), round(TOP + height * 0.28, 3), round(z, 3)],
            "rotation": [0, turn, 0], "scale": [round(width, 3), round(height, 3), round(depth, 3)],
            "components": [{"type": "ShapeRenderer", "Kind": "Rock", "Color": colour},
                           {"type": "SurfaceStyle", "Pattern": "Rock"}, *extra]}


def rocks(index, level):
    """Blocked bands as rows of boulders, obstacle markers as one big boulder each."""
    rng = random.Random(1000 + index)
    out = []
    for k, (x0, y0, x1, y1) in enumerate(level.get("rock", [])):
        group = {"id": f"rock{k}", "name": f"Rock{k}", "children": []}
        # Boulders along the band's long side, rows across its short one.
        long_x = x1 - x0 >= y1 - y0
        length, thick = (x1 - x0 + 1, y1 - y0 + 1) if long_x else (y1 - y0 + 1, x1 - x0 + 1)
        rows = max(1, round(thick / 2.2))
        count = max(1, round(length / 2.3))
        i = 0
        for r in range(rows):
            for c in range(count):
                u = (c + 0.5 + rng.uniform(-0.25, 0.25)) / count * length - 0.5
                v = (r + 0.5 + rng.uniform(-0.15, 0.15)) / rows * thick - 0.5
                x, z = (x0 + u, y0 + v) if long_x else (x0 + v, y0 + u)
                w = rng.uniform(2.6, 3.4)
                group["children"].append(rock(f"rock{k}_{i}", f"Boulder{i}", x, z, w, rng.uniform(1.8, 2.8),
                                              w * rng.uniform(0.8, 1.0), rng.uniform(0, 360),
                                              rng.choice(ROCK_COLOURS)))
                i += 1
        out.append(group)
    for k, (x, y) in enumerate(level.get("boulders", [])):
        # Obstacle markers: the cell under each blocks a moment after the start.
        out.append(rock(f"boulder{k}", f"Boulder{k}", x, y, 3.0, 2.6, 2.8, rng.uniform(0, 360), "#77736f",
                        [{"type": "AddBlockingGameObject"}]))
    return out


HUNTER_BADGE = "#e0761f"


def stakes(cid, x, y, radius):
    """A ring of sharpened stakes round a guard's pit; it sinks when the guard is beaten."""
    count = max(10, round(2 * math.pi * radius / 1.3))
    ring = {"id": f"{cid}_stakes", "name": "GuardStakes", "position": [x, 0, y],
            "components": [{"type": "GuardRing", "Guard": cid}], "children": []}
    for i in range(count):
        a = 2 * math.pi * i / count
        sx, sz = round(radius * math.cos(a), 3), round(radius * math.sin(a), 3)
        h = 2.8 + 0.5 * ((i * 7) % 3)
        ring["children"].append({"id": f"{cid}_stake{i}", "name": f"Stake{i}", "position": [sx, TOP + h / 2, sz],
                                 "scale": [0.75, h, 0.75],
                                 "components": [{"type": "ShapeRenderer", "Kind": "Cylinder", "Color": "#8a5a2b"}]})
        ring["children"].append({"id": f"{cid}_tip{i}", "name": f"StakeTip{i}", "position": [sx, TOP + h + 0.55, sz],
                                 "scale": [0.75, 1.1, 0.75],
                                 "components": [{"type": "ShapeRenderer", "Kind": "Cone", "Color": "#d8c39a"}]})
    return ring


GATE_COLOUR = {"Add": "#37b24d", "Double": "#2f9be0", "Remove": "#e0473d"}


def gates(level):
    """Gates: an arch over a few cells of sand, its effect on a sign, a coloured frame on the ground."""
    out = []
    for k, (effect, amount, (x0, y0), (x1, y1)) in enumerate(level.get("gates", [])):
        gid = f"gate{k}"
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        w, d = x1 - x0 + 1, y1 - y0 + 1
        colour = GATE_COLOUR[effect]
        look = {"id": f"{gid}_look", "name": "Look", "position": [cx, 0, cy], "children": []}
        parts = [("Cylinder", -w / 2 - 0.3, 2.6, 0, 0.6, 5.2, 0.6, "#f2efe6"),
                 ("Cylinder", w / 2 + 0.3, 2.6, 0, 0.6, 5.2, 0.6, "#f2efe6"),
                 ("Cube", 0, 5.2, 0, w + 1.6, 0.8, 0.7, colour),
                 # The frame on the ground: the cells that set the gate off.
                 ("Cube", 0, 0.05, -d / 2, w, 0.12, 0.28, colour), ("Cube", 0, 0.05, d / 2, w, 0.12, 0.28, colour),
                 ("Cube", -w / 2, 0.05, 0, 0.28, 0.12, d, colour), ("Cube", w / 2, 0.05, 0, 0.28, 0.12, d, colour)]
        for i, (kind, px, py, pz, sx, sy, sz, c) in enumerate(parts):
            look["children"].append({"id": f"{gid}_part{i}", "name": f"GatePart{i}",
                                     "position": [round(px, 3), round(TOP + py, 3), round(pz, 3)],
                                     "scale": [round(sx, 3), round(sy, 3), round(sz, 3)],
                                     "components": [{"type": "ShapeRenderer", "Kind": kind, "Color": c}]})
        sign = {"id": f"{gid}_sign", "name": "Sign", "position": [cx, round(TOP + 5.9, 3), cy],
                "components": [{"type": "TextMesh", "Value": "", "CharacterSize": 4.2, "TextColor": "#ffffff"}]}
        out.append({"id": gid, "name": f"Gate{k}",
                    "components": [{"type": "Gate", "Effect": effect, "Amount": amount, "From": [x0, y0],
                                    "To": [x1, y1], "RenderTransform": "board", "Sign": f"{gid}_sign",
                                    "Look": f"{gid}_look"}],
                    "children": [look, sign]})
    return out


LEAVES = ["#3f8a3a", "#4f9c3c", "#5aa845", "#357a34"]
BLOSSOMS = ["#ffffff", "#ffd54a", "#ff8fb1", "#c9a7ff"]


def meadow(index):
    """A few bushes, trees, stones and flowers in the grass around the board
    (the grass itself is the view's background)."""
    lo, hi = -0.5, N - 0.5
    y = round(TOP - 0.01, 3)
    # The meadow never moves: its shapes are joined into a mesh or two.
    group = {"id": "meadow", "name": "Meadow", "components": [{"type": "StaticShapes"}], "children": []}
    # A low bank of earth around the dig site.
    for k, (x, z, sx, sz) in enumerate([((lo + hi) / 2, lo - 0.35, N + 1.4, 0.7), ((lo + hi) / 2, hi + 0.35, N + 1.4, 0.7),
                                         (lo - 0.35, (lo + hi) / 2, 0.7, N), (hi + 0.35, (lo + hi) / 2, 0.7, N)]):
        group["children"].append({
            "id": f"bank{k}", "name": f"Bank{k}", "position": [x, y + 0.1, z], "scale": [sx, 0.22, sz],
            "components": [{"type": "ShapeRenderer", "Kind": "Cube", "Color": "#9a7444"},
                           {"type": "SurfaceStyle", "Pattern": "Sand"}]})
    rng = random.Random(2000 + index)

    def spot(margin):
        # A place on the grass near enough to be seen, clear of the board's edge.
        # Mostly in front of and behind the board: its sides are narrow on a phone.
        while True:
            band = rng.random()
            if band < 0.4:
                x, z = rng.uniform(-6, N + 5), rng.uniform(-30, -1)
            elif band < 0.85:
                x, z = rng.uniform(-6, N + 5), rng.uniform(N, N + 40)
            else:
                x, z = rng.uniform(-8, N + 7), rng.uniform(-1, N)
            if not (lo - margin < x < hi + margin and lo - margin < z < hi + margin):
                return x, z

    def shape(kind, x, h, z, sx, sy, sz, colour, turn=0.0, style=None):
        comps = [{"type": "ShapeRenderer", "Kind": kind, "Color": colour}]
        if style:
            comps.append({"type": "SurfaceStyle", "Pattern": style})
        return {"position": [round(x, 3), round(y + h, 3), round(z, 3)], "rotation": [0, round(turn, 1), 0],
                "scale": [round(sx, 3), round(sy, 3), round(sz, 3)], "components": comps}

    parts = []
    for _ in range(6):  # trees: a trunk and two layers of crown
        x, z = spot(5)
        s = rng.uniform(0.9, 1.4)
        leaf = rng.choice(LEAVES)
        parts += [shape("Cylinder", x, 1.2 * s, z, 0.7 * s, 2.4 * s, 0.7 * s, "#7a5431"),
                  shape("Cone", x, 3.6 * s, z, 4.2 * s, 3.4 * s, 4.2 * s, leaf),
                  shape("Cone", x, 5.4 * s, z, 3.0 * s, 2.8 * s, 3.0 * s, leaf)]
    for _ in range(8):  # bushes
        x, z = spot(2.5)
        s = rng.uniform(1.0, 2.0)
        leaf = rng.choice(LEAVES)
        parts += [shape("Sphere", x, 0.6 * s, z, 2.6 * s, 1.7 * s, 2.2 * s, leaf, rng.uniform(0, 360)),
                  shape("Sphere", x + 0.9 * s, 0.4 * s, z - 0.5 * s, 1.6 * s, 1.2 * s, 1.5 * s, leaf)]
    for _ in range(5):  # stones
        x, z = spot(2)
        s = rng.uniform(0.8, 1.8)
        parts.append(shape("Rock", x, 0.2 * s, z, 1.4 * s, 0.9 * s, 1.2 * s, rng.choice(ROCK_COLOURS),
                           rng.uniform(0, 360), "Rock"))
    for _ in range(10):  # tufts of long grass
        x, z = spot(1.5)
        for _ in range(3):
            parts.append(shape("Cone", x + rng.uniform(-1.1, 1.1), 0.5, z + rng.uniform(-1.1, 1.1), 0.9, 1.3, 0.9,
                               "#4c8a36", rng.uniform(0, 360)))
    for _ in range(8):  # flower clusters
        x, z = spot(1.5)
        colour = rng.choice(BLOSSOMS)
        for _ in range(3):
            parts.append(shape("Cube", x + rng.uniform(-1, 1), 0.2, z + rng.uniform(-1, 1), 0.4, 0.4, 0.4,
                               colour, rng.uniform(0, 90)))
    # Further out, seen above and below the board on tall phones: groves far
    # behind it and a few trees and bushes close in front, from a generator of
    # their own so that the meadow nearer the board stays as it was.
    far = random.Random(7000 + index)
    for _ in range(16):
        x, z = far.uniform(-30, N + 30), far.uniform(N + 38, N + 120)
        s = far.uniform(1.2, 2.0)
        leaf = far.choice(LEAVES)
        parts += [shape("Cylinder", x, 1.2 * s, z, 0.7 * s, 2.4 * s, 0.7 * s, "#7a5431"),
                  shape("Cone", x, 3.6 * s, z, 4.2 * s, 3.4 * s, 4.2 * s, leaf),
                  shape("Cone", x, 5.4 * s, z, 3.0 * s, 2.8 * s, 3.0 * s, leaf)]
    for _ in range(10):
        x, z = far.uniform(-20, N + 20), far.uniform(N + 30, N + 110)
        s = far.uniform(1.5, 2.6)
        leaf = far.choice(LEAVES)
        parts.append(shape("Sphere", x, 0.6 * s, z, 2.6 * s, 1.7 * s, 2.2 * s, leaf, far.uniform(0, 360)))
    for _ in range(9):
        x, z = far.uniform(-14, N + 14), far.uniform(-62, -28)
        s = far.uniform(1.0, 1.8)
        leaf = far.choice(LEAVES)
        if far.random() < 0.5:
            parts += [shape("Cylinder", x, 1.2 * s, z, 0.7 * s, 2.4 * s, 0.7 * s, "#7a5431"),
                      shape("Cone", x, 3.6 * s, z, 4.2 * s, 3.4 * s, 4.2 * s, leaf),
                      shape("Cone", x, 5.4 * s, z, 3.0 * s, 2.8 * s, 3.0 * s, leaf)]
        else:
            parts += [shape("Sphere", x, 0.6 * s, z, 2.6 * s, 1.7 * s, 2.2 * s, leaf, far.uniform(0, 360)),
                      shape("Sphere", x + 0.9 * s, 0.4 * s, z - 0.5 * s, 1.6 * s, 1.2 * s, 1.5 * s, leaf)]
    for _ in range(12):
        x, z = far.uniform(-14, N + 14), far.uniform(-60, N + 110)
        if -8 < x < N + 8 and -30 < z < N + 30:
            continue
        colour = far.choice(BLOSSOMS)
        for _ in range(3):
            parts.append(shape("Cube", x + far.uniform(-1, 1), 0.2, z + far.uniform(-1, 1), 0.5, 0.5, 0.5,
                               colour, far.uniform(0, 90)))
    for i, p in enumerate(parts):
        group["children"].append({"id": f"decor{i}", "name": f"Decor{i}", **p})
    return [group]


def level_template(index, level):
    num = index + 1
    objects = [camera(level)]
    objects.append({
        "id": "ground", "name": "GroundPlane", "layer": "Ground", "position": [31.5, 0, 31.5],
        "components": [{"type": "PlaneCollider", "Size": [N, N]}],
    })
    objects.append({
        "id": "board", "name": "Board", "position": [-0.5, 0, -0.5],
        "components": [
            {"type": "TestCreateMultipleNodeRenderer", "AmountOnRow": N, "AutoInit": True, "BlockLastLines": True,
             "RefObject": "@cell", "PartRenderer": [f"part{i}" for i in range(PARTS)]},
        ],
        "children": [part(i) for i in range(PARTS)] + [ground_top()],
    })
    objects.append({
        "id": "navigation", "name": "Navigation",
        "components": [
            {"type": "NavSurface", "Sources": [f"part{i}" for i in range(PARTS)], "CellSize": 0.25,
             "CellHeight": 0.05, "AgentRadius": 0.25, "AgentHeight": 1.0, "AgentMaxClimb": 0.15,
             "AgentMaxSlope": 10, "TileSize": 24, "PlacementRadius": 1.5, "MaxAgents": 256},
            {"type": "TestUpdateRuntime", "surface": "navigation"},
        ],
    })
    objects.append({
        "id": "loader", "name": "BoardLoader",
        "components": [{"type": "BoardSaverSeter", "AutoSet": True, "Nodes": "board", "Data": f"level{num:02d}"}],
    })
    # The authoring stamp: shows the board data's marks in the editor overlay; play never calls it.
    objects.append({
        "id": "stamp", "name": "BoardStamp",
        "components": [{"type": "PardLoaderUtility", "Nodes": "board", "RenderTransform": "board",
                        "Data": f"level{num:02d}"}],
    })
    objects.append({"id": "dig_particles", "name": "DigParticles",
                    "components": [{"type": "DigParticleController", "refParticles": "@particles_dig",
                                    "DelayTime": 0.1}]})
    objects.append({
        "id": "brush", "name": "DigBrush",
        "components": [{"type": "DrowPatchController", "PixelSize": 2, "Resolution": N - 1, "TestNode": "board",
                        "RenderTransform": "board", "DigParticles": "@particles_dig",
                        **({"DigBudget": level["budget"]} if "budget" in level else {})}],
    })

    objects += rocks(index, level)
    objects += gates(level)
    objects += meadow(index)

    cells = []
    last_target = None
    for k, (kind, x, y, n, *extra) in enumerate(level["crowds"]):
        mech = extra[0] if extra else {}
        cid = "base" if kind == "base" else f"cell{k}"
        crowd = f"{cid}_crowd"
        agent = BOSS if kind == "boss" else CHARACTER
        overrides = [{"type": "NavAgent", **agent},
                     {"type": "FigureRenderer", "Height": LOOK["boss" if kind == "boss" else "character"]}]
        members = [f"{crowd}/*"]
        if kind == "boss":
            objects.append({"id": crowd, "template": "boss", "position": [x, 0, y],
                            "components": overrides + [{"type": "BossController", "Health": n, "MaxHealh": n}]})
            members = [crowd]
        elif kind == "base":
            # The crowd's first character, a hair ahead of the rest: the start
            # prompt points at it. (It carried FinishPlace once; the scene's
            # progress bar now counts the enemy strength beaten instead.)
            objects.append({"id": f"{crowd}_lead", "template": TEMPLATE[kind], "position": [x, 0, y + 0.01],
                            "components": overrides})
            if n > 1:
                objects.append({"id": crowd, "template": TEMPLATE[kind], "count": n - 1, "position": [x, 0, y],
                                "arrange": {"disc": {"spacing": 1.2}}, "components": overrides})
            members = [f"{crowd}_lead"] + ([f"{crowd}/*"] if n > 1 else [])
        else:
            objects.append({"id": crowd, "template": TEMPLATE[kind], "count": n, "position": [x, 0, y],
                            "arrange": {"disc": {"spacing": 1.2}}, "components": overrides})
        cell = {"type": "CharacterCell", "CellPosition": f"{cid}_point", "CurentCharacters": members,
                "CellType": CELLTYPE[kind], "BossCell": kind == "boss"}
        if "guard" in mech:
            cell["GuardRadius"] = mech["guard"]
        if mech.get("hunter"):
            cell["Hunter"] = True
        objects.append({
            "id": cid, "name": ("Guard" if "guard" in mech else "Hunter" if mech.get("hunter") else CELLTYPE[kind])
            + f"Cell{k}",
            "components": [cell],
            "children": [{"id": f"{cid}_point", "name": "Point", "position": [x, 0, y]}],
        })
        if "guard" in mech:
            objects.append(stakes(cid, x, y, pit_radius(kind, n) + 1.4))
        # Counters: a badge over each crowd that follows its first character and
        # grows with it; the boss's follows the boss and falls with its health.
        # The badge stands just over the figure's head.
        lift = round(LOOK["boss" if kind == "boss" else "character"] * 1.15, 3)
        if kind == "boss":
            objects.append({"id": f"{cid}_counter", "template": "counter_boss", "position": [x, lift, y],
                            "components": [{"type": "CounterHpBoss", "boss": crowd, "Padding": [0, lift, 0]},
                                           {"type": "Badge", "Fill": BADGE[kind], "Priority": 1}]})
        else:
            objects.append({"id": f"{cid}_counter", "template": "counter_character", "position": [x, lift, y],
                            "components": [{"type": "CounterCellOneCharacter", "cell": cid, "Padding": [0, lift, 0]},
                                           {"type": "Badge", "Fill": HUNTER_BADGE if mech.get("hunter") else BADGE[kind],
                                            "Priority": 0 if kind == "base" else 2,
                                            **({"Shield": True} if "guard" in mech else {})}]
                            + ([{"type": "SkinBadge"}] if kind == "base" else [])})
        if kind != "base":
            cells.append(cid)
            if kind in ("enemy", "boss"):
                last_target = (x, y)
    # The progress bar runs to the last thing to beat; its end shows the boss or a flag.
    objects.append({"id": "finish", "name": "Finish", "position": [last_target[0], 0, last_target[1]],
                    "components": [{"type": "LevelGoal", "Boss": any(c[0] == "boss" for c in level["crowds"]),
                                    "Player": "base_crowd_lead", **par_fields(num),
                                    **({"HintStroke": [[x, y, 0] for x, y in level["hint"]]} if "hint" in level else {})}]})
    objects.append({
        "id": "controllers", "name": "CrowdControllers",
        "components": [{"type": "BaseCellController", "BaseCell": "base", "AnotherCells": cells},
                       {"type": "FightController", "FightTimeMin": 2, "FightTimeMax": 3}],
    })
    return {"objects": [{"id": "level", "name": f"Level{num:02d}", "children": objects}]}


# The grader's par of each level (best play: cells dug, survivors), for the
# stars; written by scripts/write_par.py from `burrow levels grade --all --json`.
PAR_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "par.json")


def par_fields(num):
    if not os.path.exists(PAR_FILE):
        return {}
    with open(PAR_FILE) as f:
        par = json.load(f).get(f"levels/level{num:02d}")
    return {"ParSurvivors": par["survivors"], "ParCells": par["cells"]} if par else {}


def dump(obj):
    return json.dumps(obj, indent=1) + "\n"


def main():
    check = "--check" in sys.argv
    stale = []
    for i, level in enumerate(LEVELS):
        outputs = {
            os.path.join(ROOT, "content", "boards", f"level{i + 1:02d}.json"): dump(board_map(level)),
            os.path.join(ROOT, "content", "templates", "levels", f"level{i + 1:02d}.json"):
                dump(level_template(i, level)),
        }
        for path, text in outputs.items():
            if check:
                if not os.path.exists(path) or open(path).read() != text:
                    stale.append(path)
                continue
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
    for name, script in SCRIPTS.items():
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
        text = json.dumps(script, indent=0) + "\n"
        if check:
            if not os.path.exists(path) or open(path).read() != text:
                stale.append(path)
        else:
            with open(path, "w") as f:
                f.write(text)
    if stale:
        print("stale level files (run tests/levels/make_levels.py):\n  " + "\n  ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
