#!/usr/bin/env python3
"""Draws the sound toggle's two pictures, content/ui/sound_on.png and
sound_off.png: a speaker with waves on the vibration toggle's green disc, or
on its grey disc with a red slash; and the music toggle's, music_on.png and
music_off.png, two beamed notes on the same discs. Standard library only; run
it again after changing the drawing.

    python3 scripts/make_sound_pictures.py
"""
import math
import os
import struct
import zlib

SIZE = 128
SS = 4  # samples per pixel side, for smooth edges
GREEN = (70, 170, 90)
GREY = (150, 150, 150)
WHITE = (255, 255, 255)
RED = (200, 40, 40)


def inside_disc(x, y):
    return (x - 64) ** 2 + (y - 64) ** 2 <= 62 ** 2


def inside_speaker(x, y):
    # A box and a cone opening to the right, centred a little left of middle.
    if 30 <= x <= 44 and 52 <= y <= 76:
        return True
    if 44 <= x <= 62:
        half = 12 + (x - 44) * (26 - 12) / 18
        return abs(y - 64) <= half
    return False


def on_wave(x, y, radius, width=3.5):
    dx, dy = x - 60, y - 64
    r = math.hypot(dx, dy)
    angle = math.degrees(math.atan2(dy, dx))
    return abs(r - radius) <= width and -48 <= angle <= 48 and dx > 0


def on_slash(x, y):
    # From the top-left to the bottom-right, like the vibration toggle's.
    d = abs((x - 64) - (y - 64)) / math.sqrt(2)
    return d <= 4.5 and 22 <= x <= 106


def inside_notes(x, y):
    # Two tilted oval heads, their stems and a thick beam joining the tops.
    for hx, hy in ((46, 86), (84, 78)):
        dx, dy = x - hx, y - hy
        u, v = dx * 0.94 + dy * 0.34, -dx * 0.34 + dy * 0.94
        if (u / 11) ** 2 + (v / 8) ** 2 <= 1:
            return True
        if hx + 6 <= x <= hx + 11 and hy - 50 <= y <= hy:
            return True
    top = 36 + (x - 52) * (28 - 36) / (95 - 52)
    return 52 <= x <= 95 and top - 1 <= y <= top + 9


def colour(x, y, on, picture="sound"):
    if not inside_disc(x, y):
        return None
    if not on and on_slash(x, y):
        return RED
    if picture == "music":
        if inside_notes(x, y):
            return WHITE
    elif inside_speaker(x, y) or on_wave(x, y, 76 - 60) or on_wave(x, y, 90 - 60):
        return WHITE
    return GREEN if on else GREY


def render(on, picture="sound"):
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # filter: none
        for px in range(SIZE):
            r = g = b = a = 0.0
            for sy in range(SS):
                for sx in range(SS):
                    c = colour(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS, on, picture)
                    if c:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            n = SS * SS
            if a:
                row += bytes([round(r / a), round(g / a), round(b / a), round(255 * a / n)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def png(pixels):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b"")


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "ui")
    for picture in ("sound", "music"):
        for state, on in (("on", True), ("off", False)):
            with open(os.path.join(out, "%s_%s.png" % (picture, state)), "wb") as f:
                f.write(png(render(on, picture)))


if __name__ == "__main__":
    main()
