#!/usr/bin/env python3
"""Draws the game's HUD pictures into content/ui/ (PNG, RGBA): the pointing
finger of the start prompt, the coin, the finish flag and the boss's head of the
progress bar's end. Every shape is a signed distance field, so edges are
anti-aliased and outlines are exact; no library beyond the standard one.

    python3 scripts/make_ui_art.py            # writes the pictures
    python3 scripts/make_ui_art.py --check    # fails if they are stale
"""

import math
import os
import struct
import sys
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
OUT = os.path.join(ROOT, "content", "ui")


# --- distance fields (negative inside), in pixels -------------------------

def capsule(ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy or 1e-9

    def d(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / ll))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - r
    return d


def box(cx, cy, hx, hy, r=0.0):
    def d(x, y):
        qx, qy = abs(x - cx) - hx + r, abs(y - cy) - hy + r
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return d


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ellipse(cx, cy, rx, ry):
    # Good enough away from very flat ellipses: scaled circle distance.
    return lambda x, y: (math.hypot((x - cx) / rx, (y - cy) / ry) - 1) * min(rx, ry)


def polygon(points):
    def d(x, y):
        best = 1e9
        inside = False
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy or 1e-9)))
            best = min(best, math.hypot(x - ax - t * dx, y - ay - t * dy))
            if (ay > y) != (by > y) and x < ax + (y - ay) * dx / (by - ay):
                inside = not inside
        return -best if inside else best
    return d


def union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def star(cx, cy, outer, inner, points=5, turn=-90):
    pts = []
    for i in range(points * 2):
        a = math.radians(turn + i * 180 / points)
        r = outer if i % 2 == 0 else inner
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(pts)


# --- painting --------------------------------------------------------------

def hexcolor(h, a=1.0):
    h = h.lstrip("#")
    return (int(h[0:2], 16) / 255, int(h[2:4], 16) / 255, int(h[4:6], 16) / 255, a)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0.0, 0.0, 0.0, 0.0)] * w for _ in range(h)]

    def paint(self, field, color, grow=0.0, shade=None):
        """Fills field (grown by grow pixels); shade(x, y, rgba) may vary the colour."""
        for y in range(self.h):
            row = self.px[y]
            for x in range(self.w):
                d = field(x + 0.5, y + 0.5) - grow
                cov = max(0.0, min(1.0, 0.5 - d))
                if cov <= 0:
                    continue
                c = shade(x + 0.5, y + 0.5, color) if shade else color
                a = c[3] * cov
                r0, g0, b0, a0 = row[x]
                out = a + a0 * (1 - a)
                if out <= 0:
                    continue
                row[x] = ((c[0] * a + r0 * a0 * (1 - a)) / out, (c[1] * a + g0 * a0 * (1 - a)) / out,
                          (c[2] * a + b0 * a0 * (1 - a)) / out, out)

    def stroke(self, field, color, width):
        self.paint(lambda x, y: abs(field(x, y)) - width / 2, color)

    def outlined(self, field, fill, outline, width, shade=None):
        self.paint(field, outline, grow=width)
        self.paint(field, fill, shade=shade)

    def raw(self):
        """The image as PNG scanlines (filter 0), before compression."""
        raw = bytearray()
        for row in self.px:
            raw.append(0)
            for r, g, b, a in row:
                raw += bytes((round(r * 255), round(g * 255), round(b * 255), round(a * 255)))
        return bytes(raw)

    def png(self):
        raw = self.raw()

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
        head = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw, 9)) + \
            chunk(b"IEND", b"")


def lighter_top(top, amount):
    """Shades a fill lighter towards the top (y = top) for a rounded look."""
    def shade(x, y, c):
        k = max(0.0, min(1.0, 1 - (y - top) / 60)) * amount
        return (c[0] + (1 - c[0]) * k, c[1] + (1 - c[1]) * k, c[2] + (1 - c[2]) * k, c[3])
    return shade


# --- the pictures ------------------------------------------------------------

INK = hexcolor("#2b1d16")


def finger():
    # A hand pointing up, the fingertip at the top centre (the touch point).
    c = Canvas(160, 200)
    skin = hexcolor("#ffd7b5")
    index = capsule(70, 22, 70, 104, 17)
    palm = box(88, 138, 38, 36, 18)
    thumb = capsule(56, 150, 40, 116, 14)
    hand = union(index, palm, thumb)
    c.outlined(hand, skin, INK, 5, shade=lighter_top(10, 0.35))
    # The folded fingers: knuckle lines across the palm's right side.
    for y, x1 in ((118, 122), (140, 124), (162, 118)):
        c.stroke(capsule(92, y, x1, y, 11), INK, 3.5)
        c.paint(capsule(92, y, x1, y, 11), skin, grow=-1.8, shade=lighter_top(y - 12, 0.25))
    # The fingernail.
    c.paint(box(70, 32, 9, 9, 8), hexcolor("#fff1e4"))
    c.stroke(box(70, 32, 9, 9, 8), hexcolor("#d9a882"), 2)
    # The sleeve.
    cuff = box(90, 186, 40, 12, 6)
    c.outlined(cuff, hexcolor("#3f8cff"), INK, 5, shade=lighter_top(174, 0.3))
    return c


def coin():
    c = Canvas(96, 96)
    rim = circle(48, 48, 43)
    c.outlined(rim, hexcolor("#f2a516"), hexcolor("#7a4a00"), 3.5)
    face = circle(48, 48, 34)
    c.paint(face, hexcolor("#ffd23f"), shade=lighter_top(14, 0.45))
    c.stroke(face, hexcolor("#d98c0a"), 3)
    s = star(48, 50, 20, 9)
    c.paint(s, hexcolor("#e8950c"), grow=1.5)
    c.paint(s, hexcolor("#ffe27a"), shade=lighter_top(30, 0.5))
    # A glint on the upper left.
    c.paint(capsule(26, 34, 34, 22, 4), hexcolor("#fffbe6", 0.9))
    return c


def flag():
    c = Canvas(96, 96)
    pole = box(20, 52, 4, 42, 3)
    c.outlined(pole, hexcolor("#cfd4da"), INK, 3, shade=lighter_top(10, 0.3))
    c.paint(circle(20, 10, 6), hexcolor("#ffd23f"), grow=0)
    c.stroke(circle(20, 10, 6), INK, 3)

    def wave(x, y):
        # The cloth ripples: rows shift with the distance from the pole.
        return y - 5 * math.sin((x - 24) / 62 * 2 * math.pi) * (x - 24) / 62

    cloth = lambda x, y: box(56, 34, 32, 21, 3)(x, wave(x, y))
    c.paint(cloth, INK, grow=3)

    def checks(x, y, col):
        u, v = int((x - 24) // 10.7), int((wave(x, y) - 13) // 10.5)
        return hexcolor("#1f1f24") if (u + v) % 2 else hexcolor("#ffffff")
    c.paint(cloth, hexcolor("#ffffff"), shade=checks)
    return c


def boss():
    c = Canvas(96, 96)
    red = hexcolor("#c4323b")
    horn_l = polygon([(22, 38), (8, 6), (36, 28)])
    horn_r = polygon([(74, 38), (88, 6), (60, 28)])
    cream = hexcolor("#fbeed2")
    for h in (horn_l, horn_r):
        c.paint(h, INK, grow=3)
        c.paint(h, cream, shade=lighter_top(4, 0.3))
    head = circle(48, 56, 34)
    c.outlined(head, red, INK, 4, shade=lighter_top(22, 0.35))
    for ex in (35, 61):
        eye = ellipse(ex, 54, 8, 7)
        c.paint(eye, hexcolor("#ffffff"))
        c.paint(circle(ex + (2 if ex < 48 else -2), 56, 3.5), INK)
    # Angry brows and a grin with fangs.
    c.paint(capsule(24, 42, 42, 48, 3), INK)
    c.paint(capsule(72, 42, 54, 48, 3), INK)
    mouth = box(48, 74, 14, 5, 5)
    c.paint(mouth, INK)
    for fx in (41, 55):
        c.paint(polygon([(fx - 4, 70), (fx + 4, 70), (fx, 78)]), hexcolor("#ffffff"))
    return c


def star_earned():
    # The win screen's star: gold with a dark rim and a glint.
    c = Canvas(96, 96)
    s = star(48, 52, 44, 20)
    c.paint(s, hexcolor("#7a4a00"), grow=4)
    c.paint(s, hexcolor("#ffc21f"), shade=lighter_top(10, 0.55))
    c.paint(star(48, 54, 28, 13), hexcolor("#ffdf5e"), shade=lighter_top(26, 0.5))
    c.paint(capsule(32, 38, 40, 28, 3.5), hexcolor("#fffbe6", 0.9))
    return c


def star_missing():
    # The empty slot a missed star leaves: a sunken grey star.
    c = Canvas(96, 96)
    s = star(48, 52, 44, 20)
    c.paint(s, hexcolor("#8f8576"), grow=4)
    c.paint(s, hexcolor("#d9d0c1"))
    c.paint(star(48, 50, 30, 14), hexcolor("#c7bdad"))
    return c


def stored_pixels(path):
    """Width, height and scanlines of a PNG this script wrote (RGBA, filter 0)."""
    data = open(path, "rb").read()
    pos, idat, w, h = 8, b"", 0, 0
    while pos + 8 <= len(data):
        n = struct.unpack(">I", data[pos:pos + 4])[0]
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    try:
        return w, h, zlib.decompress(idat)
    except zlib.error:
        return None


PICTURES = {"finger": finger, "coin": coin, "flag": flag, "boss": boss, "star": star_earned,
            "star_empty": star_missing}


def main():
    check = "--check" in sys.argv
    stale = []
    for name, draw in PICTURES.items():
        path = os.path.join(OUT, name + ".png")
        canvas = draw()
        if check:
            # Compare pixels, not bytes: another zlib may pack the same image differently.
            if not os.path.exists(path) or stored_pixels(path) != (canvas.w, canvas.h, canvas.raw()):
                stale.append(path)
            continue
        data = canvas.png()
        os.makedirs(OUT, exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    if stale:
        print("stale pictures (run scripts/make_ui_art.py):\n  " + "\n  ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
