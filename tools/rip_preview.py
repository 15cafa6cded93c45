#!/usr/bin/env python3
"""Render RIPscrip 1.54 files to a PNG preview, roughly as a RIP terminal draws them.

usage: rip_preview.py [-o OUT.png] [--stretch] [--debug] [--ansi-text ROW,COL,TEXT]...
                      [--blank X0,Y0,X1,Y1] FILE.rip [FILE.rip...]

Several files are drawn in turn on one screen (a picture, then vote4.rip over it).
--ansi-text prints door text at a 1-based text-window cell after the files; "\\e" in it
stands for ESC, so ANSI colours work. --blank warns about any non-black pixel in a
rectangle (checked before --ansi-text). --debug outlines mouse fields and marks y=336.
Problems (unknown commands, bad MegaNums, text off screen) are reported on stderr.
Needs Pillow (Debian: python3-pil)."""

import argparse
import functools
import sys

from PIL import Image, ImageDraw, ImageFont

WIDTH, HEIGHT, SAFE_Y = 640, 350, 335  # a status bar may cover y 336-349
DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
DEFAULT_PALETTE = [0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63]
ANSI_TO_SLOT = [0, 4, 2, 6, 1, 5, 3, 7]  # ANSI colour order differs from the EGA slots
CELL_SIZES = {0: (8, 8), 1: (7, 8), 2: (8, 14), 3: (7, 14), 4: (16, 14)}
FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
# Stand-ins for the stroked fonts: (file, scale relative to triplex).
VECTOR_FONTS = {1: ("DejaVuSerif.ttf", 1.0), 2: ("DejaVuSans.ttf", 0.45),
                3: ("DejaVuSans.ttf", 1.0), 4: ("DejaVuSerif-Bold.ttf", 1.0),
                5: ("DejaVuSerif-Italic.ttf", 1.0), 6: ("DejaVuSans.ttf", 1.0),
                7: ("DejaVuSerif-BoldItalic.ttf", 1.0), 8: ("DejaVuSerif.ttf", 1.0),
                9: ("DejaVuSans-Bold.ttf", 1.0), 10: ("DejaVuSans-Bold.ttf", 1.0)}


def rol(v, n):
    return ((v << n) | (v >> (8 - n))) & 0xFF


# Approximations of the 12 standard fill patterns, 8 rows each, bit 7 = left pixel.
PATTERNS = [[0] * 8, [0xFF] * 8, [0xFF, 0xFF, 0, 0] * 2, [1 << i for i in range(8)],
            [rol(0x07, i) for i in range(8)], [rol(0xE0, 8 - i) for i in range(8)],
            [0x80 >> i for i in range(8)], [0xFF, 0x88, 0x88, 0x88] * 2,
            [(0x80 >> i) | (1 << i) for i in range(8)], [0xCC, 0x33] * 4,
            [0x80, 0, 0x08, 0] * 2, [0x88, 0, 0x22, 0] * 2]

# Argument widths per command; "t" is a text argument running to the end.
ARGS = {"*": "", "c": "2", "S": "22", "s": "222222222", "=": "242", "W": "2", "Y": "2222",
        "v": "2222", "w": "222211", "m": "22", "g": "22", "H": "", "L": "2222",
        "R": "2222", "B": "2222", "C": "222", "A": "22222", "O": "222222", "V": "222222",
        "o": "2222", "I": "22222", "i": "222222", "Z": "222222222", "X": "22", "F": "222",
        "@": "22t", "T": "t", "E": "", "e": "", "#": "", "Q": "2" * 16, "a": "22",
        "P": "", "p": "", "l": "",
        "1B": "222422222222226", "1U": "2222211t", "1M": "22222115t", "1K": ""}


def master_rgb(m):
    """EGA master colour: bits 4/2/1 add 0xAA to R/G/B, bits 32/16/8 add 0x55."""
    return tuple((0xAA if m & hi else 0) + (0x55 if m & lo else 0)
                 for hi, lo in ((4, 32), (2, 16), (1, 8)))


@functools.lru_cache(None)
def pattern_screen(rows):
    """The pattern tiled over the whole screen, so fills line up across boxes."""
    data = b"".join(bytes([rows[y % 8]]) * (WIDTH // 8) for y in range(HEIGHT))
    return Image.frombytes("1", (WIDTH, HEIGHT), data)


@functools.lru_cache(None)
def truetype(name, px):
    return ImageFont.truetype(FONT_DIR + name, px)


@functools.lru_cache(None)
def glyph(ch, w, h):
    """A bitmap-font stand-in: a bold monospace glyph thresholded into a w x h cell."""
    font = truetype("DejaVuSansMono-Bold.ttf", 9 if h <= 8 else 14)
    im = Image.new("L", (min(w, 8), h), 0)
    ImageDraw.Draw(im).text((min(w, 8) / 2, 6 if h <= 8 else 10), ch, fill=255,
                            font=font, anchor="ms")
    return im.resize((w, h)).point(lambda v: 255 if v > 100 else 0).convert("1")


def parse_args(fmt, s):
    out, i = [], 0
    for w in fmt:
        if w == "t":
            return out + [s[i:]]
        field = s[i:i + int(w)]
        if len(field) < int(w) or any(c not in DIGITS for c in field):
            raise ValueError("bad or missing MegaNum %r" % field)
        out.append(int(field, 36))
        i += int(w)
    if i < len(s):
        raise ValueError("extra arguments %r" % s[i:])
    return out


def split_commands(body):
    """Split a RIP line (after its "!") at unescaped "|", resolving \\! \\| \\\\."""
    cmds, cur, i = [], "", 0
    while i < len(body):
        if body[i] == "\\" and body[i + 1:i + 2] in ("!", "|", "\\"):
            cur, i = cur + body[i + 1], i + 2
            continue
        if body[i] == "|":
            cmds.append(cur)
            cur = ""
        else:
            cur += body[i]
        i += 1
    return (cmds + [cur])[1:]  # anything before the first "|" is no command


class Screen:
    def __init__(self):
        self.img = Image.new("L", (WIDTH, HEIGHT), 0)  # palette slots, coloured at output
        self.colour, self.fill, self.thick, self.xor = 15, (PATTERNS[1], 15), 1, False
        self.font, self.style, self.mouse, self.rip_on = (0, 0, 1), None, [], True
        self.where = ""
        self.reset()

    def warn(self, msg):
        print("%s: %s" % (self.where, msg), file=sys.stderr)

    def reset(self):
        self.img.paste(0, (0, 0, WIDTH, HEIGHT))
        self.palette = list(DEFAULT_PALETTE)
        self.vp, self.pos = (0, 0, WIDTH - 1, HEIGHT - 1), (0, 0)
        self.set_window(0, 0, 79, 42, 1, 0)
        self.mouse = []

    # --- text window: non-RIP text and ANSI -------------------------------------------
    def set_window(self, x0, y0, x1, y1, wrap, size):
        self.cw, self.ch = CELL_SIZES.get(size, (8, 8))
        self.win = None if x0 == y0 == x1 == y1 == 0 else (x0, y0, x1, y1)
        self.wrap, self.cur = wrap, (0, 0)
        self.fg, self.bg, self.bold, self.saved = 7, 0, False, (0, 0)

    def win_rect(self):
        x0, y0, x1, y1 = self.win
        return (x0 * self.cw, y0 * self.ch, min((x1 + 1) * self.cw, WIDTH),
                min((y1 + 1) * self.ch, HEIGHT))

    def cells(self):
        x0, y0, x1, y1 = self.win
        return x1 - x0 + 1, y1 - y0 + 1

    def newline(self):
        cols, rows = self.cells()
        col, row = 0, self.cur[1] + 1
        if row >= rows:  # scrolling moves the graphics under the window too
            l, t, r, b = self.win_rect()
            self.img.paste(self.img.crop((l, t + self.ch, r, b)), (l, t))
            self.img.paste(0, (l, b - self.ch, r, b))
            row = rows - 1
        self.cur = (col, row)

    def put_char(self, c):
        cols, rows = self.cells()
        if self.cur[0] >= cols:
            if not self.wrap:
                return
            self.newline()
        l, t = self.win_rect()[:2]
        x, y = l + self.cur[0] * self.cw, t + self.cur[1] * self.ch
        self.img.paste(self.bg, (x, y, x + self.cw, y + self.ch))  # opaque cell
        self.img.paste(self.fg, (x, y), glyph(c, self.cw, self.ch))
        self.cur = (self.cur[0] + 1, self.cur[1])

    def put_text(self, s):
        i = 0
        while i < len(s):
            c = s[i]
            if c == "\x1b" and s[i + 1:i + 2] == "[":
                j = i + 2
                while j < len(s) and s[j] in "0123456789;?=":
                    j += 1
                self.ansi(s[i + 2:j], s[j:j + 1])
                i = j + 1
                continue
            if self.win is None:
                pass  # a hidden text window discards text
            elif c == "\r":
                self.cur = (0, self.cur[1])
            elif c == "\n":
                self.newline()
            elif c == "\b":
                self.cur = (max(0, self.cur[0] - 1), self.cur[1])
            elif " " <= c:
                self.put_char(c)
            i += 1

    def ansi(self, params, final):
        nums = [int(p) if p.isdigit() else 0 for p in params.split(";")] if params else []
        first = nums[0] if nums else 0
        if final == "!":  # ESC[1! / ESC[2! switch RIP off and on; ESC[! asks for a reply
            self.rip_on = {1: False, 2: True}.get(first, self.rip_on)
            return
        if self.win is None:
            return
        cols, rows = self.cells()
        col, row = self.cur
        if final and final in "Hf":
            row, col = (nums + [1, 1])[0] or 1, (nums[1:] + [1])[0] or 1
            self.cur = (min(col, cols) - 1, min(row, rows) - 1)
        elif final and final in "ABCD":
            n = max(first, 1)
            dc, dr = {"A": (0, -n), "B": (0, n), "C": (n, 0), "D": (-n, 0)}[final]
            self.cur = (max(0, min(cols - 1, col + dc)), max(0, min(rows - 1, row + dr)))
        elif final == "m":
            for n in nums or [0]:
                if n == 0:
                    self.fg, self.bg, self.bold = 7, 0, False
                elif n == 1:
                    self.bold, self.fg = True, self.fg | 8
                elif 30 <= n <= 37:
                    self.fg = ANSI_TO_SLOT[n - 30] | (8 if self.bold else 0)
                elif 40 <= n <= 47:
                    self.bg = ANSI_TO_SLOT[n - 40]
        elif final == "J" and first == 2:
            self.img.paste(0, self.win_rect())  # wipes the graphics under the window
            self.cur = (0, 0)
        elif final == "K":
            l, t, r, _ = self.win_rect()
            y = t + row * self.ch
            self.img.paste(self.bg, (l + col * self.cw, y, r, y + self.ch))
        elif final in ("s", "u"):
            self.saved, self.cur = (self.cur, self.cur) if final == "s" else (self.saved,
                                                                                 self.saved)
        else:
            self.warn("ANSI sequence ESC[%s%s ignored" % (params, final))

    # --- graphics, relative to and clipped by the viewport -----------------------------
    def paint(self, mask, colour, rows=None):
        """Put colour (or a fill pattern, whose "off" pixels are colour 0) through a
        viewport-sized mask, in copy or XOR mode."""
        x0, y0, x1, y1 = self.vp
        box = (x0, y0, x1 + 1, y1 + 1)
        region = self.img.crop(box)
        src = Image.new("L", region.size, colour)
        if rows is not None:
            src = Image.new("L", region.size, 0)
            src.paste(colour, mask=pattern_screen(tuple(rows)).crop(box))
        if self.xor:
            src = Image.frombytes("L", src.size, bytes(
                a ^ b for a, b in zip(src.tobytes(), region.tobytes())))
        region.paste(src, mask=mask)
        self.img.paste(region, box[:2])

    def shape(self, draw, outline=True, filled=False, pts=()):
        """draw(d, fill) draws one primitive into a mask in viewport coordinates."""
        if self.vp is None:
            return
        size = (self.vp[2] - self.vp[0] + 1, self.vp[3] - self.vp[1] + 1)
        for want, colour, rows in ((filled, self.fill[1], self.fill[0]),
                                   (outline, self.colour, None)):
            if want:
                mask = Image.new("1", size, 0)
                draw(ImageDraw.Draw(mask), rows is not None)
                self.paint(mask, colour, rows)
        for x, y in pts:
            if self.vp[0] + x >= WIDTH or self.vp[1] + y >= HEIGHT:
                self.warn("point (%d,%d) is off the screen" % (x, y))

    def text_mask(self, s):
        font, direction, size = self.font
        size = max(size, 1)
        if not s:
            return Image.new("1", (1, 1), 0)
        if font == 0:
            im = Image.new("1", (8 * len(s), 8), 0)
            for i, c in enumerate(s):
                im.paste(glyph(c, 8, 8), (8 * i, 0))
            im = im.resize((8 * size * len(s), 8 * size))
        else:
            name, scale = VECTOR_FONTS.get(font, VECTOR_FONTS[3])
            f = truetype(name, max(4, round(7.2 * size * scale)))
            base = 7.75 * size * scale  # triplex size 4: baseline near y+31
            im = Image.new("L", (int(f.getlength(s)) + 2, int(base * 1.35) + 2), 0)
            ImageDraw.Draw(im).text((0, base), s, font=f, fill=255, anchor="ls")
            im = im.point(lambda v: 255 if v > 127 else 0).convert("1")
        return im.transpose(Image.ROTATE_90) if direction else im

    def text(self, x, y, s, colour=None):
        """Transparent text with its cell's top-left at (x, y); returns its width."""
        if self.vp is None:
            return 0
        im = self.text_mask(s)
        mask = Image.new("1", (self.vp[2] - self.vp[0] + 1, self.vp[3] - self.vp[1] + 1))
        mask.paste(im, (x, y))
        self.paint(mask, self.colour if colour is None else colour)
        ink = im.getbbox()
        if ink:
            right, bottom = self.vp[0] + x + ink[2] - 1, self.vp[1] + y + ink[3] - 1
            if right >= WIDTH:
                self.warn("text %r runs past x=639 (to x=%d)" % (s, right))
            if bottom > SAFE_Y:
                self.warn("text %r reaches y=%d (status bar strip 336-349)" % (s, bottom))
        return im.size[0]

    def button(self, x0, y0, x1, y1, hotkey, text):
        if self.vp is None:
            return
        st = self.style or dict(wid=0, hgt=0, orient=2, flags=0x9AA, bevel=2, label=0,
                                shadow=8, bright=15, dark=8, surface=7, uline=4)
        if st["wid"] or st["hgt"]:
            x1, y1 = x0 + st["wid"], y0 + st["hgt"]
        b = st["bevel"] if st["flags"] & 512 else 0
        hi, lo = st["bright"], st["dark"]
        if st["flags"] & 32768:  # sunken
            hi, lo = lo, hi
        saved = self.colour
        for colour, poly in ((hi, [(x0 - b, y0 - b), (x1 + b, y0 - b), (x1, y0), (x0, y0),
                                   (x0, y1), (x0 - b, y1 + b)]),
                             (lo, [(x1 + b, y1 + b), (x0 - b, y1 + b), (x0, y1), (x1, y1),
                                   (x1, y0), (x1 + b, y0 - b)]),
                             (st["surface"], [(x0, y0), (x1, y0), (x1, y1), (x0, y1)])):
            self.colour = colour
            self.shape(lambda d, _f: d.polygon(poly, fill=1, outline=1))
        self.colour = saved
        parts = text.split("<>")
        label = parts[1] if len(parts) > 1 else parts[0]
        tw, th = self.text_mask(label).size
        cx, cy = (x0 + x1 + 1 - tw) // 2, (y0 + y1 + 1 - th) // 2
        lx, ly = {0: (cx, y0 - b - th - 2), 1: (x0 - b - tw - 4, cy), 3: (x1 + b + 4, cy),
                  4: (cx, y1 + b + 2)}.get(st["orient"], (cx, cy))
        if st["orient"] == 2 and (tw > x1 - x0 + 1 or th > y1 - y0 + 1):
            self.warn("label %r (%dx%d) does not fit its %dx%d button" %
                      (label, tw, th, x1 - x0 + 1, y1 - y0 + 1))
        if st["flags"] & 32:
            self.text(lx + 1, ly + 1, label, st["shadow"])
        self.text(lx, ly, label, st["label"])
        key = label.upper().find(chr(hotkey).upper()) if 32 < hotkey < 127 else -1
        if st["flags"] & 2048 and key >= 0:
            ux = lx + self.text_mask(label[:key]).size[0] if key else lx
            uw = self.text_mask(label[key]).size[0]
            self.colour = st["uline"]
            self.shape(lambda d, _f: d.line([(ux, ly + th), (ux + uw - 1, ly + th)], fill=1))
            self.colour = saved
        self.mouse.append((self.vp[0] + x0 - b, self.vp[1] + y0 - b,
                           self.vp[0] + x1 + b, self.vp[1] + y1 + b))

    def command(self, name, a):
        w = self.thick
        ell = lambda x, y, rx, ry: [x - rx, y - ry, x + rx, y + ry]  # noqa: E731
        if name == "*":
            self.reset()
        elif name == "c":
            self.colour = a[0] & 15
        elif name == "S":
            self.fill = (PATTERNS[a[0]] if a[0] < len(PATTERNS) else PATTERNS[1], a[1] & 15)
        elif name == "s":
            self.fill = (a[:8], a[8] & 15)
        elif name == "=":
            self.thick = 3 if a[2] >= 3 else 1  # dash styles are drawn solid
        elif name == "W":
            self.xor = a[0] == 1
        elif name == "Y":
            self.font = (a[0], a[1], a[2])
        elif name == "v":
            self.vp = None if not any(a) else (a[0], a[1], min(a[2], WIDTH - 1),
                                               min(a[3], HEIGHT - 1))
        elif name == "w":
            self.set_window(*a)
        elif name == "m":
            self.pos = (a[0], a[1])
        elif name == "g":
            self.cur = (a[0], a[1])
        elif name == "H":
            self.cur = (0, 0)
        elif name == "L":
            self.shape(lambda d, _f: d.line(a, fill=1, width=w), pts=[a[:2], a[2:]])
        elif name == "R":
            box = [min(a[0], a[2]), min(a[1], a[3]), max(a[0], a[2]), max(a[1], a[3])]
            self.shape(lambda d, _f: d.rectangle(box, outline=1, width=w), pts=[box[2:]])
        elif name == "B":
            box = [min(a[0], a[2]), min(a[1], a[3]), max(a[0], a[2]), max(a[1], a[3])]
            self.shape(lambda d, _f: d.rectangle(box, fill=1), False, True, pts=[box[2:]])
        elif name in "CA":  # y radius corrected for the EGA pixel aspect
            x, y, r = a[0], a[1], a[-1]
            box, (s, e) = ell(x, y, r, round(r * 0.775)), (a[2:4] if name == "A" else (0, 360))
            self.shape(lambda d, _f: d.arc(box, -e, -s, fill=1, width=w),
                       pts=[(x + r, y + r * 0.775)])
        elif name in "OV":
            box = ell(a[0], a[1], a[4], a[5])
            self.shape(lambda d, _f: d.arc(box, -a[3], -a[2], fill=1, width=w),
                       pts=[box[2:]])
        elif name == "o":
            box = ell(*a)
            self.shape(lambda d, f: d.ellipse(box, fill=1 if f else None, outline=1,
                                              width=1 if f else w), True, True, [box[2:]])
        elif name in "Ii":
            r = a[4]
            box = ell(a[0], a[1], r, round(r * 0.775)) if name == "I" else ell(a[0], a[1],
                                                                                 *a[4:6])
            self.shape(lambda d, f: d.pieslice(box, -a[3], -a[2], fill=1 if f else None,
                                               outline=1, width=1 if f else w),
                       True, True, [box[2:]])
        elif name in "Ppl":
            pts = list(zip(a[0::2], a[1::2]))
            if name == "l":
                self.shape(lambda d, _f: d.line(pts, fill=1, width=w, joint="curve"),
                           pts=pts)
            else:
                self.shape(lambda d, f: d.polygon(pts, fill=1) if f else
                           d.line(pts + pts[:1], fill=1, width=w), True, name == "p", pts)
        elif name == "Z":
            (x1, y1, x2, y2, x3, y3, x4, y4), n = a[:8], max(a[8], 1)

            def bez(u, p):
                return ((1 - u) ** 3 * p[0] + 3 * u * (1 - u) ** 2 * p[1] +
                        3 * u * u * (1 - u) * p[2] + u ** 3 * p[3])
            pts = [(bez(i / n, (x1, x2, x3, x4)), bez(i / n, (y1, y2, y3, y4)))
                   for i in range(n + 1)]
            self.shape(lambda d, _f: d.line(pts, fill=1, width=w), pts=[(x1, y1), (x4, y4)])
        elif name == "X":
            self.shape(lambda d, _f: d.point(tuple(a), fill=1), pts=[a])
        elif name == "F":
            if self.vp is None:
                return
            x0, y0, x1, y1 = self.vp
            if self.img.getpixel((x0 + a[0], y0 + a[1])) == a[2] & 15:
                return
            scratch = self.img.crop((x0, y0, x1 + 1, y1 + 1))
            ImageDraw.floodfill(scratch, (a[0], a[1]), 255, border=a[2] & 15)
            self.paint(scratch.point(lambda v: 255 if v == 255 else 0).convert("1"),
                       self.fill[1], self.fill[0])
        elif name == "@":
            self.text(a[0], a[1], a[2])
        elif name == "T":
            self.pos = (self.pos[0] + self.text(self.pos[0], self.pos[1], a[0]), self.pos[1])
        elif name == "E" and self.vp:
            self.img.paste(0, (self.vp[0], self.vp[1], self.vp[2] + 1, self.vp[3] + 1))
        elif name == "e" and self.win:
            self.img.paste(0, self.win_rect())
        elif name == "Q":
            self.palette = list(a)
        elif name == "a":
            self.palette[a[0] & 15] = a[1] & 63
        elif name == "1B":
            self.style = dict(zip(("wid", "hgt", "orient", "flags", "bevel", "label",
                                   "shadow", "bright", "dark", "surface", "group",
                                   "flags2", "uline", "corner"), a))
        elif name == "1U":
            self.button(a[0], a[1], a[2], a[3], a[4], a[7])
        elif name == "1M":
            self.mouse.append(tuple(a[1:5]))
        elif name == "1K":
            self.mouse = []

    def rip_line(self, body):
        for raw in split_commands(body):
            level = ""
            while raw[:1].isdigit() and len(level) < 2:
                level, raw = level + raw[0], raw[1:]
            name = (level[:1] if level else "") + raw[:1]
            if name not in ARGS:
                self.warn("unknown command %r ignored" % (level + raw[:1]))
                continue
            if name == "P" or name == "p" or name == "l":
                fmt = "2" * (1 + 2 * (int(raw[1:3], 36) if raw[1:3].isalnum() else 0))
            else:
                fmt = ARGS[name]
            try:
                args = parse_args(fmt, raw[1:])
            except ValueError as err:
                self.warn("%s: %s" % (level + raw[:1], err))
                continue
            self.command(name, args[1:] if name in "Ppl" else args)

    def feed(self, path):
        with open(path, "rb") as f:
            data = f.read().decode("latin-1")
        lines = data.split("\n")
        done = lines.pop() if data.endswith("\n") else None
        pending = ""
        for n, line in enumerate(lines, 1):
            self.where = "%s:%d" % (path, n)
            ended = n < len(lines) or done is not None
            if pending or (self.rip_on and line[:2] in ("!|", "\x01|", "\x02|")):
                if not line.endswith("\r"):
                    self.warn("RIP line does not end with CR LF")
                line = pending + line.rstrip("\r")
                tail = len(line) - len(line.rstrip("\\"))
                if tail % 2 and ended:  # an odd backslash run continues the line
                    pending = line[:-1]
                    continue
                pending = ""
                if any(not " " <= c <= "~" for c in line[1:]):
                    self.warn("RIP line has non-printable or non-ASCII characters")
                if not ended:
                    self.warn("last RIP line has no line end: a terminal would not run it")
                self.rip_line(line[1:])
            else:
                self.put_text(line + ("\n" if ended else ""))

    def to_rgb(self, debug=False):
        lut = [master_rgb(self.palette[i]) if i < 16 else (0, 0, 0) for i in range(256)]
        out = Image.merge("RGB", [self.img.point([c[k] for c in lut]) for k in range(3)])
        if debug:
            d = ImageDraw.Draw(out)
            for box in self.mouse:
                d.rectangle(box, outline=(0, 150, 150))
            d.line([(0, SAFE_Y + 1), (WIDTH - 1, SAFE_Y + 1)], fill=(150, 0, 0))
        return out


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("files", nargs="+")
    ap.add_argument("-o", "--output", default="preview.png")
    ap.add_argument("--stretch", action="store_true", help="scale to 640x480 (4:3)")
    ap.add_argument("--debug", action="store_true", help="outline mouse fields, mark y=336")
    ap.add_argument("--ansi-text", action="append", default=[], metavar="ROW,COL,TEXT")
    ap.add_argument("--blank", action="append", default=[], metavar="X0,Y0,X1,Y1")
    opts = ap.parse_args(argv)
    screen = Screen()
    for path in opts.files:
        screen.feed(path)
    screen.where = "check"
    for spec in opts.blank:
        x0, y0, x1, y1 = (int(v) for v in spec.split(","))
        ink = screen.img.crop((x0, y0, x1 + 1, y1 + 1)).getbbox()
        if ink:
            screen.warn("area %s is not blank: drawing at x %d-%d, y %d-%d" % (
                spec, x0 + ink[0], x0 + ink[2] - 1, y0 + ink[1], y0 + ink[3] - 1))
    screen.where = "--ansi-text"
    for spec in opts.ansi_text:
        row, col, text = spec.split(",", 2)
        screen.put_text("\x1b[%d;%dH" % (int(row), int(col)) + text.replace("\\e", "\x1b"))
    out = screen.to_rgb(opts.debug)
    if opts.stretch:
        out = out.resize((WIDTH, 480), Image.NEAREST)
    out.save(opts.output)


if __name__ == "__main__":
    main()
