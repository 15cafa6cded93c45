#!/usr/bin/env python3
"""Render RIPscrip 1.54 files to a PNG preview, roughly as a RIP terminal draws them.

usage: rip_preview.py [-o OUT.png] [--stretch] [--debug] [--ansi-text ROW,COL,TEXT]...
                      [--blank X0,Y0,X1,Y1]... FILE.rip [FILE.rip...]

Several files are drawn in turn on one screen (a picture, then vote4.rip over it).
--ansi-text prints door text at a 1-based text-window cell after the files; "\\e" in it
stands for ESC, so ANSI colours work. --blank warns about any non-black pixel in a
rectangle (checked before --ansi-text). --debug outlines mouse fields and marks y=336.
Problems (unknown commands, bad MegaNums, text off screen, labels too big for their
buttons) are reported on stderr. Needs Pillow (Debian: python3-pil)."""

import argparse
import functools
import sys

from PIL import Image, ImageDraw, ImageFont

WIDTH, HEIGHT, SAFE_Y = 640, 350, 335  # a status bar may cover y 336-349
ASPECT = 0.775  # C, A and I shrink the y radius so circles look round on a 4:3 monitor
DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
DEFAULT_PALETTE = [0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63]
ANSI_TO_SLOT = [0, 4, 2, 6, 1, 5, 3, 7]  # ANSI colour order differs from the EGA slots
CELL_SIZES = {0: (8, 8), 1: (7, 8), 2: (8, 14), 3: (7, 14), 4: (16, 14)}
FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
# Stand-ins for the stroked fonts, with a scale relative to triplex (the small font is small).
VECTOR_FONTS = {1: "DejaVuSerif", 2: "DejaVuSans", 3: "DejaVuSans", 4: "DejaVuSerif-Bold",
                5: "DejaVuSerif-Italic", 6: "DejaVuSans", 7: "DejaVuSerif-BoldItalic",
                8: "DejaVuSerif", 9: "DejaVuSans-Bold", 10: "DejaVuSans-Bold"}
FONT_SCALE = {2: 0.45}
STYLE_FIELDS = ("wid", "hgt", "orient", "flags", "bevel", "label", "shadow", "bright",
                "dark", "surface", "group", "flags2", "uline", "corner")
DEFAULT_STYLE = dict(wid=0, hgt=0, orient=2, flags=0x9AA, bevel=2, label=0, shadow=8,
                     bright=15, dark=8, surface=7, uline=4)


def rol(v, n):
    return ((v << n) | (v >> (8 - n))) & 0xFF


# Approximations of the 12 standard fill patterns, 8 rows each, bit 7 = left pixel.
PATTERNS = [[0] * 8, [0xFF] * 8, [0xFF, 0xFF, 0, 0] * 2, [1 << i for i in range(8)],
            [rol(0x07, i) for i in range(8)], [rol(0xE0, 8 - i) for i in range(8)],
            [0x80 >> i for i in range(8)], [0xFF, 0x88, 0x88, 0x88] * 2,
            [(0x80 >> i) | (1 << i) for i in range(8)], [0xCC, 0x33] * 4,
            [0x80, 0, 0x08, 0] * 2, [0x88, 0, 0x22, 0] * 2]

# Argument widths per command; "t" is a text argument running to the end of the command.
# P, p and l take a count and then that many points.
ARGS = {"*": "", "c": "2", "S": "22", "s": "222222222", "=": "242", "W": "2", "Y": "2222",
        "v": "2222", "w": "222211", "m": "22", "g": "22", "H": "", "L": "2222",
        "R": "2222", "B": "2222", "C": "222", "A": "22222", "O": "222222", "V": "222222",
        "o": "2222", "I": "22222", "i": "222222", "Z": "222222222", "X": "22", "F": "222",
        "@": "22t", "T": "t", "E": "", "e": "", "#": "", "Q": "2" * 16, "a": "22",
        "P": None, "p": None, "l": None,
        "1B": "222422222222226", "1U": "2222211t", "1M": "22222115t", "1K": ""}

# Commands that only set one attribute: the attribute, and its value from the arguments.
STATE = {"c": ("colour", lambda a: a[0] & 15),
         "S": ("fill", lambda a: (PATTERNS[a[0] if a[0] < len(PATTERNS) else 1], a[1] & 15)),
         "s": ("fill", lambda a: (a[:8], a[8] & 15)),
         "=": ("thick", lambda a: 3 if a[2] >= 3 else 1),  # dash styles are drawn solid
         "W": ("xor", lambda a: a[0] == 1), "Y": ("font", lambda a: tuple(a[:3])),
         "m": ("pos", tuple), "Q": ("palette", list),
         "1B": ("style", lambda a: dict(zip(STYLE_FIELDS, a)))}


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
    return ImageFont.truetype(FONT_DIR + name + ".ttf", px)


@functools.lru_cache(None)
def glyph(ch, w, h):
    """A bitmap-font stand-in: a bold monospace glyph drawn 8x large, widened to fill
    the cell like a PC font, then boxed down and thresholded to w x h pixels."""
    k, (cap, base) = 8, ((7, 7) if h <= 8 else (10, 11))
    font = truetype("DejaVuSansMono-Bold", int(cap * k / 0.73))
    im = Image.new("L", (7 * k, h * k), 0)
    ImageDraw.Draw(im).text((3.5 * k, base * k), ch, fill=255, font=font, anchor="ms")
    im = im.resize((8 * k, h * k)).resize((w, h), Image.BOX)
    return im.point(lambda v: 255 if v > 96 else 0).convert("1")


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
            cmds, cur = cmds + [cur], ""
        else:
            cur += body[i]
        i += 1
    return (cmds + [cur])[1:]  # anything before the first "|" is no command


class Screen:
    def __init__(self):
        self.img = Image.new("L", (WIDTH, HEIGHT), 0)  # palette slots, coloured at output
        self.colour, self.fill, self.thick, self.xor = 15, (PATTERNS[1], 15), 1, False
        self.font, self.style, self.rip_on, self.where = (0, 0, 1), DEFAULT_STYLE, True, ""
        self.reset()

    def warn(self, msg):
        print("%s: %s" % (self.where, msg), file=sys.stderr)

    def reset(self):  # drawing colour and styles survive a reset
        self.img.paste(0, (0, 0, WIDTH, HEIGHT))
        self.palette, self.mouse = list(DEFAULT_PALETTE), []
        self.vp, self.pos = (0, 0, WIDTH - 1, HEIGHT - 1), (0, 0)
        self.set_window(0, 0, 79, 42, 1, 0)

    # --- the text window: non-RIP text and ANSI ------------------------------------------
    def set_window(self, x0, y0, x1, y1, wrap, size):
        self.cw, self.ch = CELL_SIZES.get(size, (8, 8))
        self.win = None if x0 == y0 == x1 == y1 == 0 else (x0, y0, x1, y1)  # None: hidden
        self.wrap, self.col, self.row, self.fg, self.bg = wrap, 0, 0, 7, 0

    def win_rect(self):
        x0, y0, x1, y1 = self.win
        return (x0 * self.cw, y0 * self.ch, min((x1 + 1) * self.cw, WIDTH),
                min((y1 + 1) * self.ch, HEIGHT))

    def cells(self):
        return self.win[2] - self.win[0] + 1, self.win[3] - self.win[1] + 1

    def newline(self):
        self.col, self.row = 0, self.row + 1
        if self.row >= self.cells()[1]:  # scrolling moves the graphics under the window too
            l, t, r, b = self.win_rect()
            self.img.paste(self.img.crop((l, t + self.ch, r, b)), (l, t))
            self.img.paste(0, (l, b - self.ch, r, b))
            self.row -= 1

    def put_char(self, c):
        if self.col >= self.cells()[0]:
            if not self.wrap:
                return
            self.newline()
        l, t = self.win_rect()[:2]
        x, y = l + self.col * self.cw, t + self.row * self.ch
        self.img.paste(self.bg, (x, y, x + self.cw, y + self.ch))  # cells are opaque
        self.img.paste(self.fg, (x, y), glyph(c, self.cw, self.ch))
        self.col += 1

    def put_text(self, s):
        i = 0
        while i < len(s):
            c, i = s[i], i + 1
            if c == "\x1b" and s[i:i + 1] == "[":
                j = i + 1
                while j < len(s) and s[j] in "0123456789;?=":
                    j += 1
                self.ansi(s[i + 1:j], s[j:j + 1])
                i = j + 1
            elif self.win is None:
                pass  # a hidden text window discards text
            elif c == "\r":
                self.col = 0
            elif c == "\n":
                self.newline()
            elif c == "\b":
                self.col = max(0, self.col - 1)
            elif c >= " ":
                self.put_char(c)

    def ansi(self, params, final):
        nums = [int(p or 0) for p in params.split(";")] if params.replace(";", "").isdigit() \
            else []
        first = (nums + [0])[0]
        if final == "!":  # ESC[1! and ESC[2! switch RIP off and on
            self.rip_on = {1: False, 2: True}.get(first, self.rip_on)
        elif self.win is None:
            return
        elif final in ("H", "f"):  # 1-based within the text window
            cols, rows = self.cells()
            row, col = (nums + [1, 1])[:2]
            self.row, self.col = min(max(row, 1), rows) - 1, min(max(col, 1), cols) - 1
        elif final in ("A", "B", "C", "D"):
            n, (cols, rows) = max(first, 1), self.cells()
            self.row = max(0, min(rows - 1, self.row + {"A": -n, "B": n}.get(final, 0)))
            self.col = max(0, min(cols - 1, self.col + {"D": -n, "C": n}.get(final, 0)))
        elif final == "m":
            for n in nums or [0]:
                if n == 0:
                    self.fg, self.bg = 7, 0
                elif n == 1:
                    self.fg |= 8
                elif 30 <= n <= 37:
                    self.fg = ANSI_TO_SLOT[n - 30] | (self.fg & 8)
                elif 40 <= n <= 47:
                    self.bg = ANSI_TO_SLOT[n - 40]
        elif final == "J" and first == 2:
            self.img.paste(0, self.win_rect())  # wipes the graphics under the window
            self.col = self.row = 0
        elif final == "K" and first == 0:
            l, t, r, _ = self.win_rect()
            self.img.paste(self.bg, (l + self.col * self.cw, t + self.row * self.ch, r,
                                     t + (self.row + 1) * self.ch))
        else:
            self.warn("ANSI sequence ESC[%s%s ignored" % (params, final))

    # --- graphics, relative to and clipped by the viewport -------------------------------
    def vp_size(self):
        return self.vp[2] - self.vp[0] + 1, self.vp[3] - self.vp[1] + 1

    def paint(self, mask, colour, rows=None):
        """Put colour, or a fill pattern whose "off" pixels are colour 0, through a
        viewport-sized mask, in copy or XOR mode."""
        box = (self.vp[0], self.vp[1], self.vp[2] + 1, self.vp[3] + 1)
        region = self.img.crop(box)
        src = Image.new("L", region.size, colour if rows is None else 0)
        if rows is not None:
            src.paste(colour, mask=pattern_screen(tuple(rows)).crop(box))
        if self.xor:
            src = Image.frombytes("L", src.size, bytes(
                a ^ b for a, b in zip(src.tobytes(), region.tobytes())))
        region.paste(src, mask=mask)
        self.img.paste(region, box[:2])

    def shape(self, draw, outline=True, filled=False, pts=()):
        """draw(d, filling) draws one primitive into a mask in viewport coordinates; the
        fill goes first, in the fill style, then the outline in the drawing colour."""
        if self.vp is None:
            return
        for want, colour, rows in ((filled, self.fill[1], self.fill[0]),
                                   (outline, self.colour, None)):
            if want:
                mask = Image.new("1", self.vp_size(), 0)
                draw(ImageDraw.Draw(mask), rows is not None)
                self.paint(mask, colour, rows)
        for x, y in pts:
            if self.vp[0] + x >= WIDTH or self.vp[1] + y >= HEIGHT:
                self.warn("point (%d,%d) is off the screen" % (x, y))

    def text_mask(self, s):
        font, direction, size = self.font[0], self.font[1], max(self.font[2], 1)
        if not s:
            return Image.new("1", (1, 1), 0)
        if font == 0:  # the 8x8 bitmap font, each pixel size x size
            im = Image.new("1", (8 * len(s), 8), 0)
            for i, c in enumerate(s):
                im.paste(glyph(c, 8, 8), (8 * i, 0))
            im = im.resize((8 * size * len(s), 8 * size))
        else:
            scale = size * FONT_SCALE.get(font, 1.0)
            f = truetype(VECTOR_FONTS.get(font, "DejaVuSans"), max(4, round(7.2 * scale)))
            base = 7.75 * scale  # triplex size 4: glyph top near y+10, baseline near y+31
            im = Image.new("L", (int(f.getlength(s)) + 2, int(base * 1.35) + 2), 0)
            ImageDraw.Draw(im).text((0, base), s, font=f, fill=255, anchor="ls")
            im = im.point(lambda v: 255 if v > 127 else 0).convert("1")
        return im.transpose(Image.ROTATE_90) if direction else im

    def text(self, x, y, s, colour=None):
        """Transparent text with its cell's top-left at (x, y); returns its width."""
        if self.vp is None:
            return 0
        im, mask = self.text_mask(s), Image.new("1", self.vp_size(), 0)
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
        st = self.style
        if self.vp is None:
            return
        if st["wid"] or st["hgt"]:
            x1, y1 = x0 + st["wid"], y0 + st["hgt"]
        b = st["bevel"] if st["flags"] & 512 else 0  # the bevel grows the button outward
        hi, lo = (st["dark"], st["bright"]) if st["flags"] & 32768 else (st["bright"],
                                                                          st["dark"])
        outer = [(x0 - b, y0 - b), (x1 + b, y0 - b), (x1 + b, y1 + b), (x0 - b, y1 + b)]
        inner = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
        saved = self.colour
        for self.colour, poly in ((hi, outer[:2] + inner[1::-1] + inner[3:] + outer[3:]),
                                  (lo, outer[1:4] + inner[3:0:-1]), (st["surface"], inner)):
            self.shape(lambda d, _f: d.polygon(poly, fill=1, outline=1))
        self.colour = saved
        label = (text.split("<>") + [""])[1] if "<>" in text else text  # icon<>label<>cmd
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
            ux = lx + (self.text_mask(label[:key]).size[0] if key else 0)
            ux1 = ux + self.text_mask(label[key]).size[0] - 1
            self.colour = st["uline"]
            self.shape(lambda d, _f: d.line([(ux, ly + th), (ux1, ly + th)], fill=1))
            self.colour = saved
        self.mouse.append((self.vp[0] + x0 - b, self.vp[1] + y0 - b,
                           self.vp[0] + x1 + b, self.vp[1] + y1 + b))

    def command(self, name, a):
        w = self.thick
        if name in STATE:
            attr, value = STATE[name]
            setattr(self, attr, value(a))
        elif name == "*":
            self.reset()
        elif name == "v":  # all zero turns graphics off
            self.vp = (a[0], a[1], min(a[2], WIDTH - 1), min(a[3], HEIGHT - 1)) \
                if any(a) else None
        elif name == "w":
            self.set_window(*a)
        elif name in ("g", "H"):
            self.col, self.row = a or (0, 0)
        elif name == "L":
            self.shape(lambda d, _f: d.line(a, fill=1, width=w), pts=[a[:2], a[2:]])
        elif name in ("R", "B"):  # corners may come in any order
            box = [min(a[0], a[2]), min(a[1], a[3]), max(a[0], a[2]), max(a[1], a[3])]
            self.shape(lambda d, f: d.rectangle(box, fill=1) if f else
                       d.rectangle(box, outline=1, width=w), name == "R", name == "B",
                       [box[2:]])
        elif name in ("C", "A", "O", "V", "o", "I", "i"):
            s, e = (0, 360) if name in ("C", "o") else a[2:4]
            rx, ry = a[-2:] if name in ("O", "V", "o", "i") else (a[-1], round(a[-1] * ASPECT))
            box = [a[0] - rx, a[1] - ry, a[0] + rx, a[1] + ry]

            def figure(d, filling):  # angles go counter-clockwise, Pillow's clockwise
                kw = dict(fill=1) if filling else dict(outline=1, width=w)
                if name == "o":
                    d.ellipse(box, **kw)
                elif name in ("I", "i"):
                    d.pieslice(box, -e, -s, **kw)
                else:
                    d.arc(box, -e, -s, fill=1, width=w)
            self.shape(figure, True, name in ("o", "I", "i"), [box[2:]])
        elif name in ("P", "p", "l"):
            pts = list(zip(a[0::2], a[1::2]))
            path = pts if name == "l" else pts + pts[:1]
            self.shape(lambda d, f: d.polygon(pts, fill=1) if f else
                       d.line(path, fill=1, width=w, joint="curve"), True, name == "p", pts)
        elif name == "Z":  # cubic Bezier through four control points, in n segments
            xs, ys, n = a[0:8:2], a[1:8:2], max(a[8], 1)

            def bez(p, u):
                return ((1 - u) ** 3 * p[0] + 3 * u * (1 - u) ** 2 * p[1] +
                        3 * u * u * (1 - u) * p[2] + u ** 3 * p[3])
            pts = [(bez(xs, i / n), bez(ys, i / n)) for i in range(n + 1)]
            self.shape(lambda d, _f: d.line(pts, fill=1, width=w), pts=[pts[0], pts[-1]])
        elif name == "X":
            self.shape(lambda d, _f: d.point(tuple(a), fill=1), pts=[a])
        elif name == "F" and self.vp:
            x0, y0, x1, y1 = self.vp
            if self.img.getpixel((x0 + a[0], y0 + a[1])) != a[2] & 15:
                scratch = self.img.crop((x0, y0, x1 + 1, y1 + 1))
                ImageDraw.floodfill(scratch, (a[0], a[1]), 255, border=a[2] & 15)
                self.paint(scratch.point(lambda v: 255 if v == 255 else 0).convert("1"),
                           self.fill[1], self.fill[0])
        elif name == "@":
            self.text(a[0], a[1], a[2])
        elif name == "T":  # like @ at the graphics position, which it advances
            self.pos = (self.pos[0] + self.text(self.pos[0], self.pos[1], a[0]), self.pos[1])
        elif name == "E" and self.vp:
            self.img.paste(0, (self.vp[0], self.vp[1], self.vp[2] + 1, self.vp[3] + 1))
        elif name == "e" and self.win:
            self.img.paste(0, self.win_rect())
        elif name == "a":
            self.palette[a[0] & 15] = a[1] & 63
        elif name == "1U":
            self.button(a[0], a[1], a[2], a[3], a[4], a[7])
        elif name == "1M":
            self.mouse.append(tuple(a[1:5]))
        elif name == "1K":
            self.mouse = []

    def rip_line(self, body):
        for raw in split_commands(body):
            level = ""
            while raw[:1].isdigit() and len(level) < 2:  # "1" level 1, "15" sub-level 5
                level, raw = level + raw[0], raw[1:]
            name, label = level[:1] + raw[:1], level + raw[:1]
            if name not in ARGS:
                self.warn("unknown command %r ignored" % label)
                continue
            fmt = ARGS[name]
            if fmt is None:  # a point count, then the points
                fmt = "2" * (1 + 2 * (int(raw[1:3], 36) if raw[1:3].isalnum() else 0))
            try:
                args = parse_args(fmt, raw[1:])
            except ValueError as err:
                self.warn("%s: %s" % (label, err))
                continue
            self.command(name, args[1:] if ARGS[name] is None else args)

    def feed(self, path):
        """Run one file; each line is RIP if it starts with "!|" (or ^A| / ^B|)."""
        with open(path, "rb") as f:
            data = f.read().decode("latin-1")
        lines, pending = data.split("\n"), ""
        if data.endswith("\n"):
            lines.pop()
        for n, line in enumerate(lines, 1):
            self.where = "%s:%d" % (path, n)
            ended = n < len(lines) or data.endswith("\n")
            if not (pending or (self.rip_on and line[:2] in ("!|", "\x01|", "\x02|"))):
                self.put_text(line + ("\n" if ended else ""))
                continue
            if not line.endswith("\r"):
                self.warn("RIP line does not end with CR LF")
            line = pending + line.rstrip("\r")
            if (len(line) - len(line.rstrip("\\"))) % 2 and ended:  # odd: it continues
                pending = line[:-1]
                continue
            pending = ""
            if any(not " " <= c <= "~" for c in line[1:]):
                self.warn("RIP line has non-printable or non-ASCII characters")
            if not ended:
                self.warn("last RIP line has no line end: a terminal would not run it")
            self.rip_line(line[1:])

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
    screen.where = "--blank"
    for area in opts.blank:
        x0, y0, x1, y1 = (int(v) for v in area.split(","))
        ink = screen.img.crop((x0, y0, x1 + 1, y1 + 1)).getbbox()
        if ink:
            screen.warn("area %s is not blank: drawing at x %d-%d, y %d-%d" % (
                area, x0 + ink[0], x0 + ink[2] - 1, y0 + ink[1], y0 + ink[3] - 1))
    screen.where = "--ansi-text"
    for item in opts.ansi_text:
        row, col, text = item.split(",", 2)
        screen.put_text("\x1b[%d;%dH" % (int(row), int(col)) + text.replace("\\e", "\x1b"))
    out = screen.to_rgb(opts.debug)
    if opts.stretch:
        out = out.resize((WIDTH, 480), Image.NEAREST)
    out.save(opts.output)


if __name__ == "__main__":
    main()
