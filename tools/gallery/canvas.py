"""A text-mode canvas of CP437 cells that writes itself as an ANSI file.

Used to author the sample gallery: each picture is drawn on a Canvas in code, then saved.
Colours are the PC's (0-15 foreground, 0-7 background); bright and blink exclude each other.
"""

ESC = "\x1b["
SHADES = {0: " ", 1: "\xb0", 2: "\xb1", 3: "\xb2", 4: "\xdb"}  # light, medium, dark, full
# PC colour -> ANSI colour digit (red and blue swapped)
ANSI_DIGIT = [0, 4, 2, 6, 1, 5, 3, 7]


class Canvas:
    def __init__(self, rows=24, columns=80):
        self.rows, self.columns = rows, columns
        self.cells = [[(" ", 0x07) for _ in range(columns)] for _ in range(rows)]

    def put(self, col, row, ch, fg, bg=0, blink=False):
        """1-based column and row; silently clips outside the canvas."""
        if 1 <= col <= self.columns and 1 <= row <= self.rows:
            attr = (fg & 15) | ((bg & 7) << 4) | (0x80 if blink else 0)
            self.cells[row - 1][col - 1] = (ch, attr)

    def text(self, col, row, s, fg, bg=0, blink=False):
        for i, ch in enumerate(s):
            self.put(col + i, row, ch, fg, bg, blink)

    def fill(self, col1, row1, col2, row2, ch, fg, bg=0):
        for r in range(row1, row2 + 1):
            for c in range(col1, col2 + 1):
                self.put(c, r, ch, fg, bg)

    def get(self, col, row):
        return self.cells[row - 1][col - 1]

    # ---- output ----

    @staticmethod
    def sgr(attr):
        fg, bg, blink = attr & 15, (attr >> 4) & 7, attr & 0x80
        fore = "3%d" % ANSI_DIGIT[fg & 7]
        back = "4%d" % ANSI_DIGIT[bg]
        if blink:
            return ESC + "0;5;%s;%sm" % (fore, back)
        if fg & 8:
            return ESC + "0;1;%s;%sm" % (fore, back)
        return ESC + "0;%s;%sm" % (fore, back)

    def _row_codes(self, r, attr_state):
        row = self.cells[r]
        last = self.columns
        while last > 0 and row[last - 1][0] == " " and (row[last - 1][1] & 0x70) == 0:
            last -= 1
        out = []
        for ch, attr in row[:last]:
            blank = ch == " " and (attr & 0x70) == (attr_state[0] & 0x70) and not (attr & 0x80)
            if attr != attr_state[0] and not blank:
                out.append(self.sgr(attr))
                attr_state[0] = attr
            out.append(ch)
        return "".join(out), last

    def ansi(self, title=None, music=None):
        """The picture as line-by-line ANSI text, CR LF line ends."""
        state = [-1]
        parts = [ESC + "2J"]
        for r in range(self.rows):
            codes, last = self._row_codes(r, state)
            parts.append(codes)
            # A full row wraps by itself; a line end after it would leave an empty row.
            if last < self.columns and r < self.rows - 1:
                parts.append("\r\n")
        parts.append(ESC + "0;37;40m")
        if music:
            parts.append(ESC + "MF" + music + "\x0e")
        return "".join(parts)

    def positioned_ansi(self, order):
        """The picture drawn cell run by cell run with cursor positioning, in the order given
        (a list of rows, or (row, col1, col2) spans); cells left out stay blank."""
        parts = [ESC + "2J"]
        state = [-1]
        for item in order:
            r, c1, c2 = item if isinstance(item, tuple) else (item, 1, self.columns)
            parts.append(ESC + "%d;%dH" % (r, c1))
            for c in range(c1, c2 + 1):
                ch, attr = self.cells[r - 1][c - 1]
                if attr != state[0] and not (ch == " " and (attr & 0x70) == (state[0] & 0x70)):
                    parts.append(self.sgr(attr))
                    state[0] = attr
                parts.append(ch)
        parts.append(ESC + "0;37;40m" + ESC + "24;1H")
        return "".join(parts)


def save(path, text):
    with open(path, "wb") as f:
        f.write(text.encode("latin-1") + b"\x1a")
