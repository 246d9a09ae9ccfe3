#!/usr/bin/python3
"""Draws the About box's two logos and writes them as resources/logos.cpp.

The motif: a square picture of a blue sky with an orange sun at the upper
right and a green hill across the bottom, in a grey bevelled frame, with the
word "Velmorin" beside it. 16 colours, drawn straight in palette indices so
the output is the same on every run. Run from the source tree's root:
    python3 scripts/make_logos.py
"""
from PIL import Image, ImageDraw, ImageFont

# The 16 colours, index by index.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 200, 0), (255, 160, 0),
    (40, 100, 230), (255, 0, 255), (120, 190, 255), (255, 255, 255),
]
FACE, SHADOW, GREEN, ORANGE, SKY, WHITE, NAVY = 7, 8, 10, 11, 14, 15, 4
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def logo(width, height):
    im = Image.new("P", (width, height), FACE)
    im.putpalette([c for rgb in PALETTE for c in rgb])
    d = ImageDraw.Draw(im)
    d.fontmode = "1"
    side = height
    bevel = max(2, height // 10)
    x0, y0, x1, y1 = bevel, bevel, side - 1 - bevel, side - 1 - bevel
    w, h = x1 - x0, y1 - y0
    # The picture first: sky, sun and hill; then the frame over its edges.
    d.rectangle([x0, y0, x1, y1], fill=SKY)
    r = max(2, w // 6)
    cx, cy = x1 - w // 4, y0 + h // 4
    d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=ORANGE)
    d.ellipse([x0 - w // 3, y1 - h // 3, x1 + w // 3, y1 + h // 2], fill=GREEN)
    for box in ([0, 0, side - 1, y0 - 1], [0, y1 + 1, side - 1, side - 1],
                [0, 0, x0 - 1, side - 1], [x1 + 1, 0, width - 1, side - 1]):
        d.rectangle(box, fill=FACE)
    # Raised outside, light at the top and left, sunken inside.
    for i in range(bevel // 2):
        d.line([(i, i), (side - 1 - i, i)], fill=WHITE)
        d.line([(i, i), (i, side - 1 - i)], fill=WHITE)
        d.line([(i, side - 1 - i), (side - 1 - i, side - 1 - i)], fill=SHADOW)
        d.line([(side - 1 - i, i), (side - 1 - i, side - 1 - i)], fill=SHADOW)
    d.line([(x0 - 1, y0 - 1), (x1 + 1, y0 - 1)], fill=SHADOW)
    d.line([(x0 - 1, y0 - 1), (x0 - 1, y1 + 1)], fill=SHADOW)
    d.line([(x0 - 1, y1 + 1), (x1 + 1, y1 + 1)], fill=WHITE)
    d.line([(x1 + 1, y0 - 1), (x1 + 1, y1 + 1)], fill=WHITE)
    # The word, as large as fits beside the picture.
    room = width - side - 4
    size = height
    while size > 6:
        font = ImageFont.truetype(FONT, size)
        left, top, right, bottom = d.textbbox((0, 0), "Velmorin", font=font)
        if right - left <= room and bottom - top <= height - 4:
            break
        size -= 1
    tx = side + 2 + (room - (right - left)) // 2 - left
    ty = (height - (bottom - top)) // 2 - top
    d.text((tx + 1, ty + 1), "Velmorin", font=font, fill=SHADOW)
    d.text((tx, ty), "Velmorin", font=font, fill=NAVY)
    return im


def as_cpp(name, im):
    width, height = im.size
    pixels = list(im.getdata())
    rows = []
    for y in range(height):
        row = pixels[y * width:(y + 1) * width] + [0]
        packed = [row[x] << 4 | row[x + 1] for x in range(0, width, 2)]
        rows.append("    " + ", ".join("0x%02x" % b for b in packed) + ",")
    body = "\n".join(rows)
    return (f"const uint8_t {name}Pixels[] = {{\n{body}\n}};\n")


def main():
    logos = [("morvekLogo640", logo(100, 26)), ("morvekLogo1024", logo(160, 41))]
    palette = ", ".join("{%d, %d, %d}" % rgb for rgb in PALETTE)
    out = ["// Made by scripts/make_logos.py; edit the script, not this file.",
           '#include "resources/logos.h"', "", "namespace {", ""]
    for name, im in logos:
        out.append(as_cpp(name, im))
    out += ["} // namespace", "",
            "const LogoPicture kLogos[] = {"]
    for name, im in logos:
        out.append('    {"%s", %d, %d, {%s}, %sPixels},' % (name, im.size[0], im.size[1], palette, name))
    out += ["};", ""]
    with open("resources/logos.cpp", "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
