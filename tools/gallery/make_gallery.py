"""Draws the sample gallery's pictures and writes them into gallery/.

    python3 tools/gallery/make_gallery.py gallery
"""
import math
import os
import random
import sys

from canvas import Canvas, save

FULL, DARK, MEDIUM, LIGHT = "\xdb", "\xb2", "\xb1", "\xb0"
UPPER, LOWER = "\xdf", "\xdc"


def sunset():
    c = Canvas()
    rnd = random.Random(7)
    # sky bands from night blue down to the glow over the hills
    bands = [(1, 1, " ", 0), (2, 1, " ", 0), (3, 1, LIGHT, 5), (4, 1, MEDIUM, 5), (5, 5, " ", 0),
             (6, 5, LIGHT, 4), (7, 5, MEDIUM, 4), (8, 4, " ", 0), (9, 4, LIGHT, 6), (10, 4, MEDIUM, 6),
             (11, 6, " ", 0), (12, 6, LIGHT, 14)]
    for row, bg, ch, fg in bands:
        c.fill(1, row, 80, row, ch, fg, bg)
    for _ in range(40):
        col, row = rnd.randint(1, 80), rnd.randint(1, 3)
        bg = c.get(col, row)[1] >> 4 & 7
        c.put(col, row, rnd.choice(".\xfa+\xf9"), rnd.choice([7, 15, 15, 8]), bg)
    # the sun, sinking behind the hills
    cx, cy = 57, 11.5
    for row in range(5, 15):
        for col in range(40, 76):
            d = math.hypot((col - cx) / 2.1, row - cy)
            bg = c.get(col, row)[1] >> 4 & 7
            if d < 3.2:
                c.put(col, row, FULL, 14, bg)
            elif d < 3.8:
                c.put(col, row, DARK, 14, bg)
            elif d < 4.4:
                c.put(col, row, MEDIUM, 14 if bg != 6 else 12, bg)
    # two ranges of hills: far in dark grey, near in black with a lit rim
    for col in range(1, 81):
        far = 13 + 1.2 * math.sin(col / 7.0) + 0.7 * math.sin(col / 3.1 + 1)
        near = 14 + 1.6 * math.sin(col / 11.0 + 2) + 0.8 * math.sin(col / 4.3)
        for row in range(int(far), 16):
            c.put(col, row, DARK if row == int(far) else FULL, 8, 0)
        top = int(near)
        c.put(col, top, LOWER if near - top > 0.5 else FULL, 0, 8 if top >= int(far) else 6)
        for row in range(top + 1, 16):
            c.put(col, row, " ", 0, 0)
        if top >= int(far):
            c.put(col, top, LOWER if near - top > 0.5 else UPPER, 4, 0)
    # the lake, with the sun's trail breaking up towards the shore
    for row in range(16, 25):
        c.fill(1, row, 80, row, " ", 1, 1)
        for col in range(1, 81):
            if rnd.random() < 0.12:
                c.put(col, row, rnd.choice(["~", "\xf7"]), rnd.choice([9, 3, 9]), 1)
        spread = 7 - (row - 16) * 0.6 + rnd.uniform(-1, 1)
        shift = rnd.randint(-1, 1)
        for col in range(int(cx - spread) + shift, int(cx + spread) + 1 + shift):
            edge = abs(col - cx) > spread - 2
            c.put(col, row, "-" if edge else "\xcd", 6 if edge else 14, 1)
    c.text(66, 24, "dusk.ans", 8, 1)
    return c


FONT = {
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"],
    "S": [" ####", "#    ", " ### ", "    #", "    #", "#### "],
    "I": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "#####"],
    "R": ["#### ", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "G": [" ####", "#    ", "# ###", "#   #", "#   #", " ### "],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "E": ["#####", "#    ", "#### ", "#    ", "#    ", "#####"],
    "Y": ["#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    " ": ["  ", "  ", "  ", "  ", "  ", "  "],
}


def block_word(c, word, col, row, ramp, shadow=8):
    """Letters two cells wide per pixel, a colour per pixel row, a shade shadow behind."""
    x = col
    for letter in word:
        glyph = FONT[letter]
        for gy, line in enumerate(glyph):
            for gx, px in enumerate(line):
                if px == "#":
                    for dx in (0, 1):
                        sx, sy = x + 2 * gx + dx + 1, row + gy + 1
                        if c.get(min(sx, 80), min(sy, 24))[0] == " ":
                            c.put(sx, sy, MEDIUM, shadow, 0)
        for gy, line in enumerate(glyph):
            for gx, px in enumerate(line):
                if px == "#":
                    c.put(x + 2 * gx, row + gy, FULL, ramp[gy], 0)
                    c.put(x + 2 * gx + 1, row + gy, FULL, ramp[gy], 0)
        x += 2 * len(glyph[0]) + 2
    return x


def logo():
    c = Canvas()
    # double frame in two blues
    c.text(2, 1, "\xc9" + "\xcd" * 76 + "\xbb", 9)
    for row in range(2, 24):
        c.put(2, row, "\xba", 9)
        c.put(79, row, "\xba", 1)
    c.text(2, 24, "\xc8" + "\xcd" * 76 + "\xbc", 1)
    block_word(c, "ANSI", 17, 3, [15, 11, 11, 3, 3, 1])
    block_word(c, "ART", 23, 11, [14, 14, 12, 12, 4, 4])
    ramp = LIGHT + MEDIUM + DARK + FULL
    c.text(5, 19, ramp, 1)
    c.text(9, 19, FULL * 4, 9)
    c.text(13, 19, "  a handful of pictures drawn for this viewer  ", 7)
    c.text(60, 19, FULL * 4, 9)
    c.text(64, 19, ramp[::-1], 1)
    c.text(20, 21, "colour ramps \xfa shade blocks \xfa half blocks \xfa frames", 8)
    c.text(63, 23, " logo.ans ", 3)
    return c


def city():
    c = Canvas()
    rnd = random.Random(11)
    for _ in range(70):
        c.put(rnd.randint(1, 80), rnd.randint(1, 11), rnd.choice(".\xfa\xf9+*"), rnd.choice([7, 15, 8, 7]))
    # the moon, a crescent of full and half blocks
    for row, line in enumerate(["  \xdc\xdb\xdb\xdc", " \xdb\xdb\xdf  ", " \xdb\xdb\xdc  ", "  \xdf\xdb\xdb\xdf"]):
        c.text(66, 2 + row, line, 15)
    spans = []
    col = 1
    while col <= 80:
        width = rnd.randint(4, 9)
        top = rnd.randint(7, 16)
        face = rnd.choice([8, 8, 7])
        for row in range(top, 24):
            for x in range(col, min(col + width - 1, 80) + 1):
                edge = x == col + width - 1
                lit = rnd.random() < 0.35 and not edge and row > top and (x - col) % 2 == 1
                if row == top:
                    c.put(x, row, LOWER, face, 0)
                elif lit:
                    c.put(x, row, "\xfe", rnd.choice([14, 14, 6, 15]), 0)
                else:
                    c.put(x, row, MEDIUM if edge else " ", face, 0)
            spans.append((row, col, min(col + width - 1, 80)))
        if rnd.random() < 0.3 and top > 8:
            c.put(col + width // 2, top - 1, "\xb3", 4)
            c.put(col + width // 2, top - 2, "\x04", 12, 0, blink=True)
            spans.append((top - 2, col + width // 2, col + width // 2))
            spans.append((top - 1, col + width // 2, col + width // 2))
        col += width
    c.fill(1, 24, 80, 24, "\xdf", 8, 0)
    c.text(34, 24, " city.ans ", 7)
    rnd.shuffle(spans)
    sky = [(r, 1, 80) for r in range(1, 7)]
    return c, sky + spans + [(24, 1, 79)]


def lighthouse():
    c = Canvas(rows=49)
    rnd = random.Random(5)
    for row in range(1, 30):
        c.fill(1, row, 80, row, " ", 0, 0)
        for _ in range(3):
            c.put(rnd.randint(1, 80), row, rnd.choice(".\xfa"), rnd.choice([7, 8, 15]))
    # the beam sweeping left from the lamp
    lamp_row, lamp_col = 12, 52
    for row in range(lamp_row - 4, lamp_row + 5):
        reach = 50 - abs(row - lamp_row) * 9
        for col in range(max(1, lamp_col - reach), lamp_col):
            d = (lamp_col - col) / max(reach, 1)
            ch = FULL if d < 0.2 else DARK if d < 0.45 else MEDIUM if d < 0.7 else LIGHT
            c.put(col, row, ch, 14 if d < 0.45 else 6, 0)
    # the tower: red and white bands, wider towards the foot
    for row in range(lamp_row - 3, 40):
        half = 2 + (row - lamp_row) // 6 if row > lamp_row else 2
        colour = 15 if ((row - lamp_row) // 4) % 2 else 4
        if row < lamp_row:
            colour = 8
        for col in range(lamp_col - half, lamp_col + half + 1):
            shade = FULL if col < lamp_col + half else DARK
            c.put(col, row, shade, colour, 0)
    c.text(lamp_col - 2, lamp_row - 1, FULL * 5, 14)
    c.text(lamp_col - 2, lamp_row, DARK + FULL * 3 + DARK, 14)
    c.text(lamp_col - 3, lamp_row - 4, "\xdc" * 7, 8)
    # cliff and sea
    for col in range(1, 81):
        top = 40 - int(6 * math.exp(-((col - 55) / 16.0) ** 2))
        for row in range(top, 45):
            c.put(col, row, FULL if row > top else LOWER, 6 if row < top + 2 else 8, 0)
    for row in range(45, 50):
        c.fill(1, row, 80, row, " ", 1, 1)
        for col in range(1, 81):
            if rnd.random() < 0.3:
                c.put(col, row, rnd.choice(["~", LIGHT, "\xf7"]), rnd.choice([9, 11, 3]), 1)
    c.text(2, 49, " lighthouse.ans \xfa 50 lines ", 11, 1)
    return c


def music_box():
    c = Canvas()
    c.text(20, 4, "\xda" + "\xc4" * 38 + "\xbf", 6)
    for row in range(5, 17):
        c.put(20, row, "\xb3", 6)
        c.put(59, row, "\xb3", 6)
    c.text(20, 17, "\xc0" + "\xc4" * 38 + "\xd9", 6)
    c.fill(21, 5, 58, 16, " ", 0, 6)
    c.fill(23, 6, 56, 15, MEDIUM, 6, 0)
    c.text(30, 8, "  the music box  ", 14, 0)
    c.text(28, 10, "\x0e  " * 8, 13, 0)
    c.text(26, 12, "  a tune on the PC speaker  ", 7, 0)
    c.text(34, 14, "  \xfa \xfa \xfa  ", 8, 0)
    for i, colour in enumerate([1, 9, 11, 15, 11, 9, 1]):
        c.text(24 + 5 * i, 20, FULL * 4, colour)
    c.text(28, 22, "press a key once the tune ends", 8)
    tune = ("T150 MN O4 L8 C E G O5 C O4 G E L4 C P8 L8 D F A O5 D O4 A F L4 D P8 "
            "L8 E G B O5 E O4 B G L4 E P8 ML L16 C D E F G A B O5 C MN L2 C")
    return c, tune


def colour_card():
    c = Canvas()
    c.text(26, 1, "\xdc" * 28, 9)
    c.text(26, 2, "  sixteen colours on eight  ", 15, 1)
    c.text(26, 3, "\xdf" * 28, 1)
    for bg in range(8):
        c.text(3, 5 + 2 * bg, "bg %d" % bg, 7)
        for fg in range(16):
            c.text(9 + 4 * fg, 5 + 2 * bg, " %X " % fg, fg, bg)
            c.text(9 + 4 * fg, 6 + 2 * bg, FULL + DARK + MEDIUM + LIGHT, fg, bg)
    c.text(9, 22, " blink ", 12, 0, blink=True)
    c.text(17, 22, " these cells blink ", 15, 4, blink=True)
    c.text(48, 23, " colours.ans \xfa 24 rows ", 8)
    return c


def main(out):
    os.makedirs(out, exist_ok=True)
    save(os.path.join(out, "VXDUSK.ANS"), sunset().ansi())
    save(os.path.join(out, "ZRLOGO.ANS"), logo().ansi())
    picture, order = city()
    save(os.path.join(out, "MQCITY.ANS"), picture.positioned_ansi(order))
    save(os.path.join(out, "QTLIGHT.ANS"), lighthouse().ansi())
    box, tune = music_box()
    save(os.path.join(out, "USTUNE.ANS"), box.ansi(music=" " + tune))
    save(os.path.join(out, "ZRCOLORS.ANS"), colour_card().ansi())


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "gallery")
