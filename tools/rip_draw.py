"""A small RIPscrip 1.54 writer for the door's screens and pictures: MegaNums, the commands
the door's files use, and a few composites. Every coordinate is checked against the
640x350 screen, keeping to y <= 335 where a terminal's status bar may sit."""

import math

DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
WIDTH, HEIGHT = 640, 350
LAST_Y = 335  # a terminal's status bar may cover the rows below

BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHT_GREY = range(8)
DARK_GREY, LIGHT_BLUE, LIGHT_GREEN, LIGHT_CYAN, LIGHT_RED, LIGHT_MAGENTA, YELLOW, WHITE = range(
    8, 16)
SOLID, HATCH, CROSS_HATCH = 0x01, 0x07, 0x08


def mega(value, width=2):
    """A MegaNum: base 36, upper-case digits, fixed width."""
    value = int(round(value))
    if value < 0 or value >= 36 ** width:
        raise ValueError("MegaNum %d does not fit %d digits" % (value, width))
    digits = ""
    for _ in range(width):
        digits = DIGITS[value % 36] + digits
        value //= 36
    return digits


def text_arg(text):
    """A text argument with RIP's escapes."""
    if any(ord(c) < 32 or ord(c) > 126 for c in text):
        raise ValueError("not printable ASCII: %r" % text)
    return text.replace("\\", "\\\\").replace("|", "\\|").replace("!", "\\!")


def x_of(x):
    if not 0 <= x < WIDTH:
        raise ValueError("x %d off the screen" % x)
    return mega(x)


def y_of(y):
    if not 0 <= y <= LAST_Y:
        raise ValueError("y %d below the safe area" % y)
    return mega(y)


def xy(x, y):
    return x_of(x) + y_of(y)


# --- commands -------------------------------------------------------------------------


def reset():
    return "|*"


def text_window_80x25():
    return "|w0000270O02"


def colour(c):
    return "|c" + mega(c)


def fill(c, pattern=SOLID):
    return "|S" + mega(pattern) + mega(c)


def line_style(thick=False):
    return "|=00" + mega(0, 4) + mega(3 if thick else 1)


def write_copy():
    return "|W00"


def text_style(size=1, font=0):
    return "|Y" + mega(font) + "00" + mega(size) + "00"


def box(x0, y0, x1, y1):
    return "|B" + xy(x0, y0) + xy(x1, y1)


def rect(x0, y0, x1, y1):
    return "|R" + xy(x0, y0) + xy(x1, y1)


def line(x0, y0, x1, y1):
    return "|L" + xy(x0, y0) + xy(x1, y1)


def circle(x, y, r):
    xy(x - r, y - math.ceil(r * 0.78))
    xy(x + r, y + math.ceil(r * 0.78))
    return "|C" + xy(x, y) + mega(r)


def ellipse(x, y, rx, ry):
    """A filled ellipse in the fill style; its rim in the drawing colour."""
    xy(x - rx, y - ry)
    xy(x + rx, y + ry)
    return "|o" + xy(x, y) + mega(rx) + mega(ry)


def arc(x, y, start, end, r):
    xy(x - r, y - math.ceil(r * 0.78))
    xy(x + r, y + math.ceil(r * 0.78))
    return "|A" + xy(x, y) + mega(start) + mega(end) + mega(r)


def points(pts):
    return mega(len(pts)) + "".join(xy(x, y) for x, y in pts)


def polygon_fill(pts):
    return "|p" + points(pts)


def polygon(pts):
    return "|P" + points(pts)


def polyline(pts):
    return "|l" + points(pts)


def text_at(x, y, text):
    return "|@" + xy(x, y) + text_arg(text)


def no_mouse_regions():
    return "|1K"


def button_style():
    # Plain clickable bevelled button: invert on click, plain, bevel, clickable,
    # underlined hotkey, label centred vertically; black label on light grey. The dark
    # bevel is black so the buttons keep their edge on the dark grey panels too.
    flags = 2 + 256 + 512 + 1024 + 2048 + 8192
    return ("|1B" + "00" + "00" + "02" + mega(flags, 4) + "02" + mega(BLACK) + mega(DARK_GREY) +
            mega(WHITE) + mega(BLACK) + mega(LIGHT_GREY) + "00" + "00" + mega(RED) +
            mega(LIGHT_GREY) + "000000")


def button(x0, y0, x1, y1, key, label):
    """A button that sends `key`; the bevel (2) grows it outward."""
    xy(x0 - 2, y0 - 2)
    xy(x1 + 2, y1 + 2)
    return "|1U" + xy(x0, y0) + xy(x1, y1) + mega(ord(key)) + "00<>" + text_arg(
        label) + "<>" + text_arg(key)


def mouse_field(x0, y0, x1, y1, key):
    return "|1M00" + xy(x0, y0) + xy(x1, y1) + "10" + mega(0, 5) + text_arg(key)


def end_scene():
    return "|#|#|#"


# --- composites -----------------------------------------------------------------------


def styles():
    """Every state a screen relies on, set explicitly: state survives earlier screens."""
    return line_style() + write_copy() + text_style() + colour(WHITE) + fill(BLACK)


def full_screen_start(background):
    return reset() + text_window_80x25() + styles() + fill(background) + box(0, 0, 639, LAST_Y)


def panel(x0, y0, x1, y1, surface, raised=True):
    light, dark = (WHITE, DARK_GREY) if raised else (DARK_GREY, WHITE)
    return (fill(surface) + box(x0, y0, x1, y1) + colour(light) + line(x0, y0, x1, y0) +
            line(x0, y0, x0, y1) + colour(dark) + line(x0, y1, x1, y1) + line(x1, y0, x1, y1))


def centred_x(text, size=1):
    return (WIDTH - 8 * size * len(text)) // 2


def label(x, y, text, c, size=1, shadow=None):
    """Bitmap-font text, optionally with a drop shadow offset by (+2, +2)."""
    out = text_style(size)
    if shadow is not None:
        out += colour(shadow) + text_at(x + 2, y + 2, text)
    return out + colour(c) + text_at(x, y, text)


def centred(y, text, c, size=1, shadow=None):
    return label(centred_x(text, size), y, text, c, size, shadow)


def scaled(pts, dx, dy, s=1.0):
    return [(int(round(dx + x * s)), int(round(dy + y * s))) for x, y in pts]


def rip_file(lines):
    # The empty first line puts the terminal at a line start, where a RIP line counts.
    for text in lines:
        if not text.startswith("|"):
            raise ValueError("a RIP line must begin with a command: %r" % text[:20])
    return "\r\n" + "".join("!" + text + "\r\n" for text in lines)
