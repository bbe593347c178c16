"""Renders a capture file (raw 80-column cells) as a PNG with the console-data VGA font.

    python3 tools/gallery/preview.py picture.cap out.png
"""
import gzip
import struct
import sys
import zlib

PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]


def load_font(path="/usr/share/consolefonts/default8x16.psf.gz"):
    data = gzip.open(path).read()
    if data[:2] == b"\x36\x04":  # PSF1
        height = data[3]
        return [data[4 + i * height:4 + (i + 1) * height] for i in range(256)], height
    raise SystemExit("not a PSF1 font")


def render(cells, columns, out):
    glyphs, height = load_font()
    rows = len(cells) // (2 * columns)
    width, tall = columns * 8, rows * height
    raw = bytearray()
    for y in range(tall):
        raw.append(0)
        r, line = divmod(y, height)
        for c in range(columns):
            ch, attr = cells[2 * (r * columns + c)], cells[2 * (r * columns + c) + 1]
            bits = glyphs[ch][line]
            fg, bg = PALETTE[attr & 15], PALETTE[(attr >> 4) & 7]
            for b in range(8):
                colour = fg if bits & (0x80 >> b) else bg
                raw += bytes([(colour >> 16) & 255, (colour >> 8) & 255, colour & 255])

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, tall, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    open(out, "wb").write(png)


if __name__ == "__main__":
    render(open(sys.argv[1], "rb").read(), 80, sys.argv[2])
