#!/usr/bin/python3
"""A contact sheet of the levels' start screens: each level played headless for
a moment (no input), its screenshot at 720 x 1280 scaled down into a grid, the
level number under each.

    scripts/contact_sheet.py BURROW OUT.png [FIRST [LAST]]     # levels FIRST..LAST, 1-based (default 11..100)

Needs python3-pil (Debian). Runs a few games at once."""
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

from PIL import Image, ImageDraw, ImageFont

COLUMNS = 10
THUMB = (180, 320)
FRAMES = 90  # 1.5 s: the board has loaded and the markers have blocked their cells
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def shot(burrow, level, folder):
    png = os.path.join(folder, f"{level}.png")
    data = os.path.join(folder, f"data{level}")
    os.makedirs(data, exist_ok=True)
    r = subprocess.run([burrow, "--headless", "--level", str(level - 1), "--size", "720x1280", "--frames",
                        str(FRAMES), "--data-dir", data, "--screenshot", png], capture_output=True, text=True)
    if r.returncode != 0 or not os.path.exists(png):
        sys.exit(f"level {level}: the screenshot failed ({r.returncode}):\n{r.stderr[-2000:]}")
    return png


def main():
    if len(sys.argv) not in (3, 4, 5):
        sys.exit(__doc__)
    burrow, out = sys.argv[1], sys.argv[2]
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 11
    last = int(sys.argv[4]) if len(sys.argv) > 4 else 100
    levels = list(range(first, last + 1))
    rows = (len(levels) + COLUMNS - 1) // COLUMNS
    label = 28
    sheet = Image.new("RGB", (COLUMNS * THUMB[0], rows * (THUMB[1] + label)), "#202020")
    draw = ImageDraw.Draw(sheet)
    font = ImageFont.truetype(FONT, 20) if os.path.exists(FONT) else ImageFont.load_default()
    with tempfile.TemporaryDirectory() as folder, ThreadPoolExecutor(max_workers=4) as pool:
        shots = list(pool.map(lambda l: shot(burrow, l, folder), levels))
        for k, (level, png) in enumerate(zip(levels, shots)):
            x, y = (k % COLUMNS) * THUMB[0], (k // COLUMNS) * (THUMB[1] + label)
            with Image.open(png) as im:
                sheet.paste(im.convert("RGB").resize(THUMB, Image.LANCZOS), (x, y))
            draw.text((x + 6, y + THUMB[1] + 3), f"level {level}", fill="#ffffff", font=font)
    sheet.save(out)
    print(f"{out}: levels {first}-{last}")


if __name__ == "__main__":
    main()
