#!/usr/bin/env python3
"""Draws the level map's pictures into content/ui/map/ (run again after changing it).

The same signed-distance drawing as the shop's pictures (make_shop_sprites.py):
white pictures are tinted by the widgets (nodes, scenery, the lock); the map
icon of the start screen keeps its colours.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_shop_sprites import cover, over, rounded_box, segment, write_png  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "ui", "map")


def node(n):
    # A round button seen a little from above: a darker rim below, a light top.
    c = n / 2
    def px(x, y):
        d_base = math.hypot(x - c, y - c - n * 0.04) - (n * 0.46)
        d_top = math.hypot(x - c, y - c + n * 0.02) - (n * 0.42)
        out = (0.70, 0.70, 0.70, cover(d_base))
        top = 1.0 - 0.10 * max(0.0, (y - c * 0.6) / n)
        out = over(out, (top, top, top, cover(d_top)))
        hl = cover(math.hypot((x - c) * 0.8, y - n * 0.30) - n * 0.16) * 0.35
        out = over(out, (1, 1, 1, hl * cover(d_top)))
        return out
    return px


def shadow(w, h):
    def px(x, y):
        t = math.hypot((x - w / 2) / (w / 2), (y - h / 2) / (h / 2))
        return (0, 0, 0, max(0.0, 1 - t) ** 1.5)
    return px


def lock(n):
    def px(x, y):
        body = rounded_box(x, y, n * 0.5, n * 0.64, n * 0.30, n * 0.22, n * 0.07)
        arc = abs(math.hypot(x - n * 0.5, y - n * 0.42) - n * 0.17) - n * 0.06
        if y > n * 0.42:
            arc = max(arc, abs(x - n * 0.5) - n * 0.23 + 0 * y)
            arc = min(arc, max(abs(abs(x - n * 0.5) - n * 0.17) - n * 0.06, y - n * 0.5))
        hole = min(math.hypot(x - n * 0.5, y - n * 0.60) - n * 0.055,
                   rounded_box(x, y, n * 0.5, n * 0.68, n * 0.025, n * 0.07, n * 0.02))
        a = max(cover(body), cover(arc))
        a *= 1 - cover(hole) * (cover(body))
        return (1, 1, 1, a)
    return px


def pine(n):
    # Three stacked tiers and a trunk; white so each world tints it.
    def px(x, y):
        trunk = rounded_box(x, y, n * 0.5, n * 0.86, n * 0.06, n * 0.10, n * 0.02)
        tiers = 1e9
        for top, half, bottom in ((0.06, 0.22, 0.40), (0.24, 0.30, 0.60), (0.42, 0.38, 0.80)):
            t = (y - n * top) / ((bottom - top) * n)
            if 0 <= t <= 1:
                edge = abs(x - n * 0.5) - half * n * t
                tiers = min(tiers, max(edge, -min(y - n * top, n * bottom - y)))
        out = (0.62, 0.62, 0.62, cover(trunk))
        out = over(out, (1, 1, 1, cover(tiers)))
        shade = cover(tiers) * (0.18 if x > n * 0.5 else 0)
        return over(out, (0, 0, 0, shade))
    return px


def bush(n):
    blobs = ((0.30, 0.62, 0.22), (0.55, 0.50, 0.28), (0.75, 0.66, 0.20))
    def px(x, y):
        d = min(math.hypot(x - n * bx, y - n * by) - n * r for bx, by, r in blobs)
        d = max(d, y - n * 0.86)
        out = (1, 1, 1, cover(d))
        hl = min(math.hypot(x - n * (bx - 0.06), y - n * (by - 0.08)) - n * r * 0.45 for bx, by, r in blobs)
        out = over(out, (1, 1, 1, 0))
        return over(out, (0, 0, 0, cover(d) * 0.16 * (1 - cover(hl)) * (y / n)))
    return px


def rock(n):
    pts = [(0.12, 0.86), (0.22, 0.52), (0.46, 0.34), (0.72, 0.40), (0.90, 0.70), (0.86, 0.86)]
    def px(x, y):
        inside = True
        d = -1e9
        for i in range(len(pts)):
            ax, ay = pts[i]
            bx, by = pts[(i + 1) % len(pts)]
            ex, ey = (bx - ax) * n, (by - ay) * n
            length = math.hypot(ex, ey)
            # Distance to the edge's line, positive outside (the points run clockwise on screen).
            side = ((x - ax * n) * ey - (y - ay * n) * ex) / length
            d = max(d, -side)
        del inside
        out = (1, 1, 1, cover(d))
        return over(out, (0, 0, 0, cover(d) * (0.22 if x > n * 0.55 and y > n * 0.5 else 0)))
    return px


def map_icon(n):
    # A folded paper map with a dotted path to a red pin.
    paper, fold, ink, pin, edge = (1.0, 0.95, 0.80), (0.90, 0.82, 0.62), (0.55, 0.38, 0.20), (0.92, 0.26, 0.22), (0.58, 0.45, 0.28)
    panels = 3
    left, right, top, bottom = 0.12 * n, 0.88 * n, 0.22 * n, 0.84 * n
    width = (right - left) / panels
    def px(x, y):
        out = (0, 0, 0, 0)
        if left - 3 <= x <= right + 3:
            k = min(panels - 1, max(0, int((x - left) // width)))
            # Panels tilt in turn: up on the left, down on the right of each.
            u = (x - left - k * width) / width
            lift = (0.05 * n) * (u if k % 2 == 0 else 1 - u)
            t, b = top + lift, bottom + lift
            d = max(t - y, y - b, left - x, x - right)
            out = over(out, edge + (cover(d + 0),))
            out = over(out, (paper if k % 2 == 0 else fold) + (cover(d + 4),))
        # The dotted path and the pin.
        path = [(0.22, 0.72), (0.40, 0.62), (0.52, 0.70), (0.66, 0.56)]
        dd = 1e9
        for (ax, ay), (bx, by) in zip(path, path[1:]):
            dd = min(dd, segment(x, y, ax * n, ay * n, bx * n, by * n))
        dash = (math.sin((x + y) * 0.55) > 0)
        if out[3] > 0.5 and dash:
            out = over(out, ink + (cover(dd - n * 0.022),))
        pd = math.hypot(x - 0.70 * n, y - 0.36 * n) - 0.11 * n
        tip = max(abs(x - 0.70 * n) - (0.56 * n - y) * 0.55, 0.40 * n - y, y - 0.56 * n)
        body = min(pd, tip)
        out = over(out, (0.55, 0.12, 0.10) + (cover(body - 2),))
        out = over(out, pin + (cover(body),))
        out = over(out, (1, 1, 1, cover(math.hypot(x - 0.70 * n, y - 0.36 * n) - 0.045 * n)))
        return out
    return px


SPRITES = {
    "node": (128, 128, node(128)),
    "shadow": (128, 48, shadow(128, 48)),
    "lock": (96, 96, lock(96)),
    "pine": (128, 128, pine(128)),
    "bush": (128, 128, bush(128)),
    "rock": (96, 96, rock(96)),
    "map_icon": (160, 160, map_icon(160)),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, (w, h, fn) in SPRITES.items():
        write_png(os.path.join(OUT, name + ".png"), w, h, fn)
        print("wrote", name)
