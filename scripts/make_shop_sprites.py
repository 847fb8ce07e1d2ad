#!/usr/bin/env python3
"""Draws the shop's pictures into content/ui/shop/ (run again after changing it).

Every shape is a signed distance field, so edges come out antialiased without
supersampling. White pictures are tinted by the widgets; the coin and the bag
keep their colours. Plain Python: zlib writes the PNGs.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "ui", "shop")


def write_png(path, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            r, g, b, a = pixel(x + 0.5, y + 0.5)
            rows += bytes((clamp255(r), clamp255(g), clamp255(b), clamp255(a)))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def clamp255(v):
    return max(0, min(255, int(round(v * 255))))


def cover(d):
    """Coverage of a pixel whose centre is d pixels outside the shape."""
    return max(0.0, min(1.0, 0.5 - d))


def rounded_box(x, y, cx, cy, hw, hh, r):
    qx, qy = abs(x - cx) - (hw - r), abs(y - cy) - (hh - r)
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - r


def segment(x, y, ax, ay, bx, by):
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - dx * t, py - dy * t)


def over(dst, src):
    """src over dst, both (r, g, b, a) with straight alpha."""
    sa = src[3]
    da = dst[3] * (1 - sa)
    a = sa + da
    if a <= 0:
        return (0, 0, 0, 0)
    return tuple((src[i] * sa + dst[i] * da) / a for i in range(3)) + (a,)


def card(w, h, radius, shade):
    # White with a soft fall-off towards the bottom: reads as a raised tile.
    def px(x, y):
        a = cover(rounded_box(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, radius))
        v = 1 - shade * (y / h) ** 2
        return (v, v, v, a)
    return px


def frame(w, h, radius, width):
    def px(x, y):
        d = rounded_box(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, radius)
        return (1, 1, 1, cover(d) * cover(-d - width))
    return px


def pill(w, h):
    # A button: the lower part a little darker, a light line along the top.
    r = h / 2 - 1
    def px(x, y):
        a = cover(rounded_box(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, r))
        lip = cover(rounded_box(x, y, w / 2, h / 2 - 6, w / 2 - 1, h / 2 - 7, r - 6))
        v = 0.80 + 0.20 * lip
        v += 0.08 * max(0.0, 1 - y / (h * 0.35)) * lip
        return (min(v, 1), min(v, 1), min(v, 1), a)
    return px


def disc(n, ring=None):
    def px(x, y):
        d = math.hypot(x - n / 2, y - n / 2) - (n / 2 - 1)
        a = cover(d)
        if ring:
            a *= cover(-d - ring)
        return (1, 1, 1, a)
    return px


def glow(n):
    def px(x, y):
        t = min(1.0, math.hypot(x - n / 2, y - n / 2) / (n / 2))
        return (1, 1, 1, (1 - t) ** 2)
    return px


def coin(n):
    gold, dark, light = (1.0, 0.78, 0.16), (0.80, 0.50, 0.05), (1.0, 0.90, 0.45)
    c = n / 2
    def px(x, y):
        d = math.hypot(x - c, y - c)
        out = (0, 0, 0, 0)
        out = over(out, dark + (cover(d - (c - 1)),))
        out = over(out, gold + (cover(d - (c - 1 - n * 0.08)),))
        inner = cover(d - (c - 1 - n * 0.20)) * cover(-(d - (c - 1 - n * 0.20)) - n * 0.035)
        out = over(out, dark + (inner * 0.8,))
        # A star in the middle and a highlight at the top left.
        ang = math.atan2(y - c, x - c)
        k = math.cos(5 * (ang + math.pi / 2)) * 0.5 + 0.5
        star_r = n * (0.13 + 0.11 * k ** 2)
        out = over(out, light + (cover(d - star_r) * 0.95,))
        hl = cover(math.hypot(x - c * 0.62, y - c * 0.55) - n * 0.09)
        out = over(out, (1, 1, 1, hl * 0.55 * out[3]))
        return out
    return px


def chevron(n, left):
    def px(x, y):
        if left:
            x = n - x
        d = min(segment(x, y, n * 0.38, n * 0.2, n * 0.66, n * 0.5), segment(x, y, n * 0.66, n * 0.5, n * 0.38, n * 0.8))
        return (1, 1, 1, cover(d - n * 0.085))
    return px


def cross(n):
    def px(x, y):
        d = min(segment(x, y, n * 0.27, n * 0.27, n * 0.73, n * 0.73), segment(x, y, n * 0.73, n * 0.27, n * 0.27, n * 0.73))
        return (1, 1, 1, cover(d - n * 0.075))
    return px


def check(n):
    def px(x, y):
        d = min(segment(x, y, n * 0.2, n * 0.52, n * 0.42, n * 0.74), segment(x, y, n * 0.42, n * 0.74, n * 0.8, n * 0.28))
        return (1, 1, 1, cover(d - n * 0.08))
    return px


def star(n):
    c = n / 2
    def px(x, y):
        ang = math.atan2(y - c, x - c) + math.pi / 2
        k = math.cos(5 * ang) * 0.5 + 0.5
        r = n * (0.22 + 0.26 * k ** 3)
        return (1, 1, 1, cover(math.hypot(x - c, y - c) - r))
    return px


def bag(n):
    # A shopping bag: orange body, darker fold, brown handle.
    body, fold, strap = (1.0, 0.62, 0.15), (0.88, 0.45, 0.08), (0.55, 0.28, 0.04)
    def px(x, y):
        out = (0, 0, 0, 0)
        handle = abs(math.hypot(x - n * 0.5, y - n * 0.40) - n * 0.17) - n * 0.045
        if y > n * 0.40:
            handle = 1e9
        out = over(out, strap + (cover(handle),))
        b = rounded_box(x, y, n * 0.5, n * 0.64, n * 0.34, n * 0.26, n * 0.07)
        out = over(out, body + (cover(b),))
        f = rounded_box(x, y, n * 0.5, n * 0.45, n * 0.34, n * 0.07, n * 0.05)
        out = over(out, fold + (cover(max(b, f)),))
        for hx in (0.36, 0.64):
            out = over(out, (0.55, 0.28, 0.04, cover(math.hypot(x - n * hx, y - n * 0.47) - n * 0.035)))
        return out
    return px


def inside_polygon(x, y, pts):
    """Signed distance to a polygon (negative inside)."""
    best, inside = 1e9, False
    for i in range(len(pts)):
        (ax, ay), (bx, by) = pts[i], pts[(i + 1) % len(pts)]
        best = min(best, segment(x, y, ax, ay, bx, by))
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            inside = not inside
    return -best if inside else best


def bolt(n):
    # Power: a lightning bolt, white (the widget tints it).
    pts = [(0.58, 0.06), (0.22, 0.56), (0.47, 0.56), (0.38, 0.94), (0.78, 0.40), (0.53, 0.40), (0.66, 0.06)]
    pts = [(px * n, py * n) for px, py in pts]
    def px(x, y):
        return (1, 1, 1, cover(inside_polygon(x, y, pts) - n * 0.012))
    return px


def moon(n):
    # Offline earnings: a crescent moon with two small stars.
    def px(x, y):
        d = max(math.hypot(x - n * 0.46, y - n * 0.52) - n * 0.36, -(math.hypot(x - n * 0.62, y - n * 0.40) - n * 0.30))
        a = cover(d)
        for sx, sy, r in ((0.78, 0.62, 0.075), (0.70, 0.86, 0.05)):
            ang = math.atan2(y - sy * n, x - sx * n) + math.pi / 2
            k = math.cos(4 * ang) * 0.5 + 0.5
            a = max(a, cover(math.hypot(x - sx * n, y - sy * n) - n * r * (0.35 + 0.65 * k ** 4)))
        return (1, 1, 1, a)
    return px


def gift(n):
    # The daily reward: a box with a ribbon and a bow, white (tinted), the ribbon cut out.
    def px(x, y):
        box = rounded_box(x, y, n * 0.5, n * 0.66, n * 0.34, n * 0.26, n * 0.05)
        lid = rounded_box(x, y, n * 0.5, n * 0.38, n * 0.39, n * 0.09, n * 0.04)
        body = min(box, lid)
        ribbon = abs(x - n * 0.5) - n * 0.06
        # A faint line under the lid, broken by the ribbon.
        a = cover(body) * (1 - 0.55 * cover(-(abs(y - n * 0.485) - n * 0.018)) * cover(ribbon))
        bow = min(abs(math.hypot(x - n * 0.38, y - n * 0.22) - n * 0.08) - n * 0.03,
                  abs(math.hypot(x - n * 0.62, y - n * 0.22) - n * 0.08) - n * 0.03)
        a = max(a, cover(bow))
        return (1, 1, 1, a)
    return px


def lock(n):
    # A padlock: the shackle and the body with a key hole cut out.
    def px(x, y):
        shackle = abs(math.hypot(x - n * 0.5, y - n * 0.40) - n * 0.19) - n * 0.06
        if y > n * 0.40:
            shackle = max(abs(x - n * 0.5) - n * 0.25, abs(abs(x - n * 0.5) - n * 0.19) - n * 0.06)
        body = rounded_box(x, y, n * 0.5, n * 0.66, n * 0.32, n * 0.24, n * 0.07)
        hole = min(math.hypot(x - n * 0.5, y - n * 0.62) - n * 0.06, rounded_box(x, y, n * 0.5, n * 0.72, n * 0.03, n * 0.08, 0))
        a = max(cover(shackle) if y < n * 0.5 else 0, cover(max(body, -hole)))
        return (1, 1, 1, a)
    return px


SPRITES = {
    "card": (620, 800, card(620, 800, 48, 0.10)),
    "card_frame": (620, 800, frame(620, 800, 48, 16)),
    "pill": (540, 152, pill(540, 152)),
    "dot": (64, 64, disc(64)),
    "ring": (64, 64, disc(64, ring=9)),
    "glow": (256, 256, glow(256)),
    "coin": (128, 128, coin(128)),
    "arrow_left": (128, 128, chevron(128, True)),
    "arrow_right": (128, 128, chevron(128, False)),
    "close": (128, 128, cross(128)),
    "check": (96, 96, check(96)),
    "star": (64, 64, star(64)),
    "bag": (160, 160, bag(160)),
    "bolt": (128, 128, bolt(128)),
    "moon": (128, 128, moon(128)),
    "gift": (128, 128, gift(128)),
    "lock": (96, 96, lock(96)),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, (w, h, fn) in SPRITES.items():
        write_png(os.path.join(OUT, name + ".png"), w, h, fn)
        print("wrote", name)
