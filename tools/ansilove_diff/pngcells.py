"""PNG files read into rows of RGB pixels, and pictures of text cut into cells.

Only what the two drawers of ANSI art write: greyscale or palette of 1 to 8
bits, 8-bit RGB or RGBA, not interlaced. The standard library has zlib but no PNG reader.
"""
import struct
import zlib


def read_png(path):
    """(width, height, rows): rows[y][x] is an (r, g, b) tuple."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG file")
    at, idat, palette = 8, b"", []
    width = height = depth = kind = 0
    while at < len(data):
        length, tag = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if tag == b"IHDR":
            width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if interlace != 0 or (depth != 8 and kind not in (0, 3)):
                raise ValueError(path + ": interlaced, or more than 8 bits a channel")
        elif tag == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif tag == b"IDAT":
            idat += body
        elif tag == b"IEND":
            break
    channels = {0: 1, 2: 3, 3: 1, 6: 4}[kind]
    stride = (width * channels * depth + 7) // 8
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind_of_filter, line = line[0], bytearray(line[1:])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind_of_filter == 1:
                line[i] = (line[i] + left) & 255
            elif kind_of_filter == 2:
                line[i] = (line[i] + up) & 255
            elif kind_of_filter == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind_of_filter == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = line
        if depth < 8:
            per = 8 // depth
            line = [(line[x // per] >> (8 - depth * (x % per + 1))) & ((1 << depth) - 1)
                    for x in range(width)]
        if kind == 3:
            rows.append([palette[v] for v in line])
        elif kind == 0:
            scale = 255 // ((1 << depth) - 1)
            rows.append([(v * scale,) * 3 for v in line])
        else:
            rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
    return width, height, rows


def cells(png, cell_width, cell_height=16):
    """The picture as rows of cells, each cell a tuple of its pixels."""
    width, height, rows = png
    out = []
    for top in range(0, height - cell_height + 1, cell_height):
        row = []
        for left in range(0, width - cell_width + 1, cell_width):
            row.append(tuple(p for y in range(top, top + cell_height)
                             for p in rows[y][left:left + cell_width]))
        out.append(row)
    return out
