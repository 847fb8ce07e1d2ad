#!/usr/bin/env python3
"""Writes the pointer scripts the level tests replay (tests/levels/*.json): a
drag, a quick swipe and the good plans of the levels that teach a mechanic,
in screen pixels of a 720 x 1280 window. The screen points come from the
level's framing, worked out as the engine does (SceneCamera::PoseFor) from the
figure height its template frames (the camera's AreaSize).

    python3 scripts/pointer_scripts.py            # writes tests/levels/*.json
    python3 scripts/pointer_scripts.py --check    # fails if one is stale
"""

import json
import math
import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
N = 64

CAMERA_PITCH = 46.0
CAMERA_FOV = 25.0
WIDTH_FRACTION = 0.96
TOP_INSET = 0.16
BOTTOM_INSET = 0.02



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



def tallest(level):
    """The height the level's camera frames: its tallest figure and label."""
    path = os.path.join(ROOT, "content", "templates", "levels", f"level{level + 1:02d}.json")
    with open(path) as f:
        objects = json.load(f)["objects"][0]["children"]
    camera = next(o for o in objects if o["id"] == "camera")
    return next(c for c in camera["components"] if c["type"] == "Camera")["AreaSize"][1]


def screen_point(x, y, width=720, height=1280, level=0):
    """Pixels (from the bottom-left) where the camera shows board cell (x, y) at ground level."""
    right, up, fwd = _axes()
    pos = fit_camera(tallest(level), width, height)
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
    "plan_level21.json": plan_script([(2.0, [(34, 10), (46, 17), (46, 28), (17, 40)]),
                                      (16.0, [(16, 45), (45, 52)])], level=20),
    "plan_level31.json": plan_script([(2.0, [(35, 9), (50, 23)]), (10.0, [(30, 9), (20, 20)])], level=30),
    "plan_level41.json": plan_script([(2.0, [(30, 10), (21, 18)]), (8.0, [(20, 23), (31, 39)])], level=40),
}


# Scripted replays for the tests: level 2 dug straight from the player's crowd
# to the bigger enemy, past the collectable crowd; level 1 won by one quick
# phone swipe (1500 px/s) from the end of its pre-cut channel into the enemy's pit.
SCRIPTS = {
    "fight_first_level2.json": drag_script((32, 12), (40, 46), level=1),
    "swipe_level1.json": swipe_script((32, 27), (32, 49), 1500, level=0),
    **PLANS,
}


def main():
    check = "--check" in sys.argv
    stale = []
    for name, script in SCRIPTS.items():
        path = os.path.join(ROOT, "tests", "levels", name)
        text = json.dumps(script, indent=0) + "\n"
        if check:
            if not os.path.exists(path) or open(path).read() != text:
                stale.append(path)
        else:
            with open(path, "w") as f:
                f.write(text)
    if stale:
        print("stale pointer scripts (run scripts/pointer_scripts.py):\n  " + "\n  ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
