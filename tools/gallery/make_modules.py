"""Composes the sample gallery's music module and writes it into gallery/.

    python3 tools/gallery/make_modules.py gallery

A 4-channel ProTracker module ("M.K."): its four instruments are drawn in
code (a triangle bass, a square lead, a soft pad and a drum kit of kick and
hi-hat) and its four patterns play A minor, F, C and G, twice round.
"""
import math
import os
import random
import struct
import sys

NOTE_NAMES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]
PERIODS = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
           428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
           214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113]


def period(note):
    """'A-2' to its Amiga period (octaves 1 to 3)."""
    return PERIODS[(int(note[2]) - 1) * 12 + NOTE_NAMES.index(note[:2])]


def clip(v):
    return max(-128, min(127, int(round(v))))


def triangle(length=64, level=110):
    return [clip(level * (1 - 4 * abs(i / length - 0.5))) for i in range(length)]


def square(length=32, level=70):
    return [level if i < length // 2 else -level for i in range(length)]


def pad(length=64, level=60):
    return [clip(level * (math.sin(2 * math.pi * i / length) + 0.3 * math.sin(6 * math.pi * i / length)))
            for i in range(length)]


def drums():
    """A kick (a falling sine) then, from byte 2048 on, a hi-hat (decaying noise)."""
    rnd = random.Random(3)
    kick = [clip(120 * math.exp(-i / 700) * math.sin(2 * math.pi * 60 * (i / 8287) * (1 + 2 * math.exp(-i / 300))))
            for i in range(2048)]
    hat = [clip(60 * math.exp(-i / 120) * rnd.uniform(-1, 1)) for i in range(512)]
    return kick + hat


def sample_header(name, data, volume, loop):
    length = len(data) // 2
    start, repeat = (0, length) if loop else (0, 1)
    return struct.pack(">22sHBBHH", name.encode(), length, 0, volume, start, repeat)


def cell(note=None, sample=0, effect=0, parameter=0):
    p = period(note) if note else 0
    return bytes([(sample & 0xF0) | (p >> 8), p & 0xFF, ((sample & 0x0F) << 4) | effect, parameter])


CHORDS = {  # root for the bass, arpeggio offsets, the lead's notes over the bar
    "Am": ("A-1", 0x37, ["E-3", "C-3", "A-2", "C-3", "E-3", "D-3", "C-3", "B-2"]),
    "F": ("F-1", 0x47, ["C-3", "A-2", "F-2", "A-2", "C-3", "D-3", "C-3", "A-2"]),
    "C": ("C-2", 0x47, ["G-2", "E-2", "G-2", "C-3", "E-3", "D-3", "C-3", "G-2"]),
    "G": ("G-1", 0x47, ["D-3", "B-2", "G-2", "B-2", "D-3", "E-3", "D-3", "B-2"]),
}
BASS, LEAD, PAD, DRUMS = 1, 2, 3, 4


def pattern(chord, first):
    root, arpeggio, lead = CHORDS[chord]
    rows = []
    for row in range(64):
        ch = [cell(), cell(), cell(), cell()]
        if row % 8 == 0:
            ch[0] = cell(root, BASS)
        elif row % 8 == 4:
            ch[0] = cell(root[:2] + str(int(root[2]) + 1), BASS, 0xC, 40)
        if row % 8 == 0:
            ch[1] = cell(lead[row // 8], LEAD, 0xC, 44)
        elif row % 8 == 6:
            ch[1] = cell(None, 0, 0xA, 0x04)  # the note fades before the next
        if row == 0:
            ch[2] = cell(root[:2] + "2", PAD, 0x0, arpeggio)
        else:
            ch[2] = cell(None, 0, 0x0, arpeggio)
        if row % 16 in (0, 10):
            ch[3] = cell("C-2", DRUMS, 0xC, 64)
        elif row % 4 == 2:
            ch[3] = cell("C-2", DRUMS, 0x9, 8)  # sample offset 2048: the hi-hat
        if first and row == 0:
            ch[3] = cell("C-2", DRUMS, 0xF, 6)  # speed 6 at 125 BPM
        rows.append(b"".join(ch))
    return b"".join(rows)


def module():
    samples = [("bass", triangle(), 64, True), ("lead", square(), 48, True),
               ("pad", pad(), 28, True), ("kick & hat", drums(), 64, False)]
    out = struct.pack("20s", b"ansiview gallery")
    for name, data, volume, loop in samples:
        out += sample_header(name, data, volume, loop)
    out += b"\0" * 30 * (31 - len(samples))
    chords = ["Am", "F", "C", "G"]
    order = list(range(len(chords))) * 2
    out += bytes([len(order), 127]) + bytes(order + [0] * (128 - len(order))) + b"M.K."
    for i, chord in enumerate(chords):
        out += pattern(chord, i == 0)
    for _, data, _, _ in samples:
        out += bytes(v & 0xFF for v in data)
    return out


def main(out):
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "ZRTUNE.MOD"), "wb") as f:
        f.write(module())


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "gallery")
