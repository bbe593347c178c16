#!/usr/bin/env python3
"""Full ANSI against Debian's ansilove, cell by cell.

    tools/ansilove_diff/ansilove_diff.py [--build DIR] [--random N] [FILE...]

Draws each file with `ansiview --png` (full ANSI) and with `ansilove`, cuts
both pictures into cells and compares them. Without FILEs it uses the
gallery's pictures and a set of fixtures of our own, one a rule; --random N
adds N pictures of random colours, moves, line ends and text. Prints how
many files agree, and for each that does not the cells that differ, the
first of them, and whose fault it is likely to be: the sequences in the file
that ansilove is known to draw otherwise than the editors (found on our own
fixtures: it draws control strings and music as text, ignores ESC[K, G, d, E, F,
39, 49, 8, 22 and the 24-bit and 256-colour forms, toggles bold at a second 1, wraps a cursor move past the edge, moves TAB by 8 columns)
are named; a difference with none of them is marked as ours to look at.

Two cells agree when they have the same two colours and their pixels are the
same but for at most GLYPH_DOTS dots: ansilove's font is not console-data's
(0, -, @, w, f and others differ by 4 to 24 dots on the gallery), which says
nothing of how the file was read. Such cells are counted apart.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngcells import read_png, cells  # noqa: E402

# What ansilove is known to draw otherwise than the editors, as found in a file.
ANSILOVE_LIMITS = [
    (rb"\x1b\[M", "ANSI music, which ansilove draws as text"),
    (rb"\x1b[\]P_^X]", "a control string (OSC, DCS, APC, PM, SOS), which ansilove draws as text"),
    (rb"\x1b\[[0-9;]*[0-9;]*[34]8;[25];", "38/48 with ;2 or ;5, which ansilove cuts"),
    (rb"\x1b\[[01];\d+;\d+;\d+t", "PabloDraw's 24-bit t, which ansilove ignores"),
    (rb"\x1b\[([0-9;]*;)?(9[0-7]|10[0-7])(;[0-9;]*)?m", "bright 90-97/100-107, which ansilove ignores"),
    (rb"\x1b\[\?33[hl]", "ESC[?33h, iCE colours switched in the file"),
    (rb"\x1b\[([0-9;]*;)?(39|49)(;[0-9;]*)?m", "39 or 49 (the default colours), which ansilove ignores"),
    (rb"\x1b\[([0-9;]*;)?8(;[0-9;]*)?m", "8 (concealed), which ansilove ignores"),
    (rb"\x1b\[([0-9;]*;)?2[12](;[0-9;]*)?m", "21 or 22 (bold off), which ansilove ignores"),
    (rb"\x1b\[[0-2]?K", "ESC[K, which ansilove ignores"),
    (rb"\x1b\[\d*[GdEF]", "G, d, E or F (to a column, a row, the next or last line), which ansilove ignores"),
    (rb"\x1b\[\d*C", "a cursor move right, which ansilove wraps past the edge where the editors stop"),
    (rb"\t", "TAB, which ansilove moves 8 columns, not to the next multiple of 8"),
    (rb"\x1b\[(0+(;\d*)?|\d*;0+)[Hf]", "a 0 row or column, which ansilove puts outside the picture"),
]

def bold_given_again(data):
    """True when a colour sequence sets bold while it is set: ansilove
    toggles it there (ESC[1m ESC[1m is normal intensity to it)."""
    bold = False
    for params in re.findall(rb"\x1b\[([0-9;]*)m", data):
        for p in params.split(b";") if params else [b"0"]:
            if p in (b"", b"0", b"21", b"22"):
                bold = False
            elif p == b"1":
                if bold:
                    return True
                bold = True
    return False


E = b"\x1b["
GLYPH_DOTS = 24


def random_picture(seed):
    """Colours, moves, line ends, blocks and text in random order."""
    rnd = random.Random(seed)
    out = bytearray()
    for _ in range(300):
        kind = rnd.randrange(10)
        if kind == 0:
            out += E + b"%d;%d;%dm" % (rnd.choice([0, 1, 5]), 30 + rnd.randrange(8), 40 + rnd.randrange(8))
        elif kind == 1:
            out += E + b"%d;%dH" % (1 + rnd.randrange(30), 1 + rnd.randrange(80))
        elif kind == 2:
            out += E + b"%d%s" % (1 + rnd.randrange(5), rnd.choice([b"A", b"B", b"D"]))
        elif kind == 3:
            out += rnd.choice([b"\r\n", b"\n", b"\r\r\n", b"\n\r"])
        elif kind == 4:
            out += rnd.choice([E + b"s", E + b"u"])
        elif kind == 5:
            out += bytes(rnd.choice(b"\xb0\xb1\xb2\xdb\xdc\xdf") for _ in range(rnd.randrange(90)))
        elif kind == 6:
            out += E + b"%dm" % rnd.choice([0, 5, 7, 25, 27])
        elif kind == 7:
            out += E + b"%d;%dm" % (40 + rnd.randrange(8), 30 + rnd.randrange(8))
        else:
            out += bytes(rnd.choice(b"abcdefghij .:") for _ in range(rnd.randrange(20)))
    return bytes(out)


def sauce(width, flags):
    """An ANSi picture's SAUCE record behind the EOF byte."""
    def field(text, n):
        return (text + b" " * n)[:n]
    return (b"\x1a" + b"SAUCE00" + field(b"fixture", 35) + field(b"ansiview", 20) + field(b"", 20) +
            b"20270101" + b"\0" * 4 + b"\x01\x01" + bytes([width & 255, width >> 8]) +
            b"\x19\0\0\0\0\0" + b"\0" + bytes([flags]) + b"\0" * 22)


def fixtures():
    """Our own files, one a rule of full ANSI."""
    full = b"=" * 80
    return {
        "line_ends.ans": b"CR LF\r\nLF CR\n\rCR CR LF\r\r\nLF\nend\r\n",
        "full_line.ans": E + b"44m" + full + E + b"0m\r\nafter a full line\r\n",
        "below_25.ans": b"top" + E + b"40;10Hrow 40" + E + b"30;1Hrow 30\r\n",
        "new_rows.ans": E + b"44mblue" + E + b"8;1Hrow 8 after blank rows\r\n",
        "colours.ans": b"".join(E + b"%d;%dm%02d" % (30 + i % 8, 40 + i // 8 % 8, i) for i in range(64)),
        "bold_wrap.ans": E + b"1;33;44m" + b"#" * 100 + E + b"0m\r\n",
        "moves.ans": E + b"5;5Hfive" + E + b"2Aup" + E + b"3Bdown" + E + b"4Dback" + E + b"sX" + E + b"uY\r\n",
        "clear.ans": b"old\r\nold\r\n" + E + b"2Jnew\r\n",
        "osc.ans": b"link \x1b]8;;http://example.org/\x07here\x1b]8;;\x07 and \x1b]0;title\x1b\\done\r\n",
        "dcs.ans": b"before\x1bPq#0;2;0;0;0#0~~@@vv@@~~$-\x1b\\after\r\n",
        "rgb.ans": E + b"38;2;255;128;0mRGB " + E + b"48;5;201m256" + E + b"0m\r\n",
        "pablo.ans": E + b"1;255;128;0tPablo " + E + b"0;0;64;128tback" + E + b"0m\r\n",
        "tab.ans": b"a\tb\tc\r\n12345678\tx\r\n",
        "erase.ans": E + b"44mAAAAAAAA" + E + b"1;4H" + E + b"K\r\n",
        "controls.ans": b"\x01\x02\x03\x07\x08 glyphs\r\n",
        "sauce_wide.ans": b"".join(E + b"3%dm%03d" % (i % 8, i) for i in range(60)) + sauce(160, 0),
        "sauce_ice.ans": E + b"5;44mbright blue behind" + E + b"0m\r\n" + sauce(80, 1),
        "sauce_8dot.ans": E + b"1;36m\xc4\xc4\xc5\xc4\xdb\xdb letter spacing\r\n" + sauce(80, 2),
    }


def sauce_of(data):
    """(width, ice, letter spacing in dots or 0) of a file's SAUCE record, or None."""
    if len(data) < 128 or data[-128:-121] != b"SAUCE00":
        return None
    record = data[-128:]
    data_type, file_type = record[94], record[95]
    flags = record[105]
    if data_type != 1 or file_type > 2:
        return None
    width = record[96] | record[97] << 8
    spacing = (flags >> 1) & 3
    return width or 80, bool(flags & 1), {1: 8, 2: 9}.get(spacing, 0)


def draw(viewer, path, work):
    with open(path, "rb") as f:
        data = f.read()
    sauce = sauce_of(data)
    width, ice, spacing = sauce if sauce else (80, False, 0)
    dots = 8 if spacing == 8 else 9
    ours = os.path.join(work, "ours.png")
    theirs = os.path.join(work, "theirs.png")
    for p in (ours, theirs):
        if os.path.exists(p):
            os.remove(p)
    subprocess.run([viewer, "--force", "--png", ours, path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    command = ["ansilove", "-b", str(dots), "-c", str(width), "-o", theirs, path]
    if ice:
        command.insert(1, "-i")
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return data, cells(read_png(ours), dots), cells(read_png(theirs), dots)


def compare(ours, theirs):
    """(cells differing, first difference as (column, row), cells differing
    only in their glyph's dots, rows ours, rows theirs)."""
    rows = max(len(ours), len(theirs))
    differing, first, glyphs = 0, None, 0
    for r in range(rows):
        a = ours[r] if r < len(ours) else []
        b = theirs[r] if r < len(theirs) else []
        for c in range(max(len(a), len(b))):
            if c < len(a) and c < len(b) and a[c] == b[c]:
                continue
            if (c < len(a) and c < len(b) and set(a[c]) == set(b[c]) and len(set(a[c])) == 2 and
                    sum(1 for x, y in zip(a[c], b[c]) if x != y) <= GLYPH_DOTS):
                glyphs += 1
                continue
            differing += 1
            if first is None:
                first = (c + 1, r + 1)
    return differing, first, glyphs, len(ours), len(theirs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--random", type=int, default=0)
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    if shutil.which("ansilove") is None:
        sys.exit("ansilove is not installed (apt-get install ansilove)")
    viewer = os.path.abspath(os.path.join(args.build, "ansiview"))
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    work = tempfile.mkdtemp(prefix="ansilove-diff-")
    try:
        files = list(args.files)
        if not files:
            gallery = os.path.join(source, "gallery")
            files = sorted(os.path.join(gallery, n) for n in os.listdir(gallery)
                           if n.upper().endswith(".ANS"))
            for name, data in fixtures().items():
                path = os.path.join(work, name)
                with open(path, "wb") as f:
                    f.write(data)
                files.append(path)
        for seed in range(args.random):
            path = os.path.join(work, "random%03d.ans" % seed)
            with open(path, "wb") as f:
                f.write(random_picture(seed))
            files.append(path)
        agree, theirs_fault, ours_to_see = 0, 0, 0
        for path in files:
            data, mine, other = draw(viewer, path, work)
            differing, first, glyphs, rows_ours, rows_theirs = compare(mine, other)
            name = os.path.basename(path)
            glyph_note = ", %d cells apart only in the font's dots" % glyphs if glyphs else ""
            if differing == 0:
                agree += 1
                print("agree    %s (%d rows%s)" % (name, rows_ours, glyph_note))
                continue
            reasons = [why for pattern, why in ANSILOVE_LIMITS if re.search(pattern, data)]
            if bold_given_again(data):
                reasons.append("bold given while bold, which ansilove takes as bold off")
            if reasons:
                theirs_fault += 1
            else:
                ours_to_see += 1
            print("differ   %s: %d cells, first at column %d row %d; rows %d ours, %d ansilove%s" % (
                name, differing, first[0], first[1], rows_ours, rows_theirs, glyph_note))
            for why in reasons:
                print("         ansilove's: %s" % why)
            if not reasons:
                print("         none of ansilove's known differences: ours to look at")
        print("%d of %d files agree cell by cell; %d differ where ansilove is known to differ, "
              "%d to look at" % (agree, len(files), theirs_fault, ours_to_see))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
