#!/usr/bin/env python3
"""Writes the door directory we ship (door/): the RIPscrip screens vote*.rip, three
sample pictures, the picture list sysop.cfg, the empty tallies and voter list, the
local-display setting and a sample tallymo.cfg.

Run from anywhere: python3 tools/make_screens.py [output directory]
Every file is 7-bit ASCII with CR LF line ends. Screens are shown line by line and the
door pages after 21 lines, so a screen file keeps to 20 lines; pictures are sent whole.
"""

import math
import os
import sys

from rip_draw import (
    WIDTH,
    LAST_Y,
    BLACK,
    BLUE,
    GREEN,
    RED,
    MAGENTA,
    BROWN,
    LIGHT_GREY,
    DARK_GREY,
    LIGHT_BLUE,
    LIGHT_GREEN,
    LIGHT_CYAN,
    LIGHT_RED,
    LIGHT_MAGENTA,
    YELLOW,
    WHITE,
    CROSS_HATCH,
    colour,
    fill,
    line_style,
    text_style,
    box,
    rect,
    line,
    ellipse,
    arc,
    polygon_fill,
    polyline,
    text_at,
    no_mouse_regions,
    button_style,
    button,
    mouse_field,
    end_scene,
    styles,
    full_screen_start,
    panel,
    label,
    centred,
    rip_file,
)

SCREEN_LINE_LIMIT = 20


# --- small pieces of art shared by screens and pictures --------------------------------


def pine_tree(x, base, h):
    out = fill(BROWN) + box(x - 3, base - 12, x + 3, base) + fill(GREEN) + colour(GREEN)
    for apex, bottom, half in ((0.0, 0.45, 0.22), (0.25, 0.72, 0.30), (0.5, 1.0, 0.38)):
        top_y = int(base - h + apex * h)
        bottom_y = int(base - h + bottom * (h - 12))
        hw = int(half * h)
        out += polygon_fill([(x, top_y), (x + hw, bottom_y), (x - hw, bottom_y)])
    return out


def petal_ring(cx, cy, count, inner, outer, width):
    """Petals around a centre as kites; y is squeezed so they look round on a monitor."""
    out = ""
    for i in range(count):
        a = 2 * math.pi * i / count
        pts = []
        for angle, radius in ((a - width, inner), (a, outer), (a + width, inner), (a, inner * 0.6)):
            pts.append((int(round(cx + radius * math.cos(angle))),
                        int(round(cy - radius * math.sin(angle) * 0.73))))
        out += polygon_fill(pts)
    return out


def ballot_box(cx, top):
    """A ballot box with its slot, a paper half way in."""
    return (panel(cx - 60, top + 30, cx + 60, top + 100, LIGHT_GREY) + fill(BLACK) +
            box(cx - 30, top + 38, cx + 30, top + 42) + colour(DARK_GREY) +
            label(cx - 20, top + 62, "VOTES", BLUE, 1) + fill(WHITE) + colour(DARK_GREY) +
            polygon_fill([(cx - 22, top + 40), (cx - 16, top), (cx + 22, top + 6),
                          (cx + 18, top + 40)]) + colour(GREEN) + line_style(True) +
            polyline([(cx - 8, top + 18), (cx - 2, top + 26), (cx + 10, top + 10)]) +
            line_style())


def star(cx, cy, r):
    pts = []
    for i in range(10):
        a = math.pi / 2 + i * math.pi / 5
        radius = r if i % 2 == 0 else r * 0.42
        pts.append((int(round(cx + radius * math.cos(a))), int(round(cy - radius * math.sin(a) * 0.75))))
    return fill(YELLOW) + colour(YELLOW) + polygon_fill(pts)


# --- the screens ----------------------------------------------------------------------


def title_screen():
    mini_frames = [(95, 225), (255, 385), (415, 545)]
    frames = ""
    for x0, x1 in mini_frames:
        frames += panel(x0, 116, x1, 222, BROWN) + colour(YELLOW) + rect(x0 + 6, 122, x1 - 6, 216)
    landscape = (fill(LIGHT_BLUE) + box(102, 123, 218, 175) + fill(YELLOW) + colour(YELLOW) +
                 ellipse(185, 145, 12, 9) + fill(LIGHT_GREY) + colour(LIGHT_GREY) +
                 polygon_fill([(102, 180), (135, 138), (160, 165), (180, 148), (218, 185),
                               (218, 195), (102, 195)]) + fill(WHITE) + colour(WHITE) +
                 polygon_fill([(135, 138), (128, 147), (136, 144), (142, 148)]) +
                 fill(GREEN) + box(102, 190, 218, 215))
    ship = (fill(LIGHT_CYAN) + box(262, 123, 378, 180) + fill(BLUE) + box(262, 181, 378, 215) +
            fill(BROWN) + colour(BROWN) + polygon_fill([(282, 182), (360, 182), (350, 196),
                                                       (292, 196)]) + line(320, 182, 320, 132) +
            fill(WHITE) + colour(LIGHT_GREY) + polygon_fill([(318, 136), (318, 178), (288, 178)]) +
            polygon_fill([(322, 140), (322, 178), (352, 178)]) + colour(LIGHT_BLUE) +
            line(268, 205, 290, 205) + line(330, 208, 370, 208))
    flower = (fill(LIGHT_CYAN) + box(422, 123, 538, 215) + colour(GREEN) + line_style(True) +
              line(480, 215, 480, 170) + line_style() + fill(GREEN) +
              polygon_fill([(480, 195), (455, 182), (462, 198)]) + fill(YELLOW) + colour(BROWN) +
              petal_ring(480, 152, 10, 10, 26, 0.3) + fill(BROWN, CROSS_HATCH) + colour(BROWN) +
              ellipse(480, 152, 11, 8))
    return [
        full_screen_start(BLUE) + colour(WHITE) + rect(6, 6, 633, 329) + colour(LIGHT_CYAN) +
        rect(10, 10, 629, 325),
        centred(30, "TALLYMO!", YELLOW, 5, shadow=BLACK),
        centred(82, "PICTURE POLL", LIGHT_CYAN, 2, shadow=BLACK),
        frames,
        landscape,
        ship,
        flower,
        centred(240, "Look at the pictures, then vote for your favourite.", WHITE) +
        centred(256, "Each caller name has one vote.", WHITE) +
        centred(274, "Press any key to go on", YELLOW),
        button_style() + button(274, 292, 366, 312, "C", "Continue"),
        end_scene(),
    ]


MENU_WELL = (0, 24, 487, 201)  # black: the door prints rows 3-14, columns 1-60 here
PICTURE_KEYS = "ABCDEFGKIJ"


def menu_screen():
    x0, y0, x1, y1 = MENU_WELL
    well = (fill(BLACK) + box(x0, y0, x1, y1) + colour(DARK_GREY) + line(x0, y0 - 1, x1 + 1, y0 - 1) +
            colour(WHITE) + line(x1 + 1, y0 - 1, x1 + 1, y1 + 1) + line(x0, y1 + 1, x1 + 1, y1 + 1))
    side = (panel(496, 24, 635, 201, DARK_GREY) + centred_label_in(496, 635, 30, "KEYS", YELLOW) +
            button_style() + button(514, 48, 618, 70, "V", "Vote") +
            button(514, 84, 618, 106, "H", "Help") + button(514, 120, 618, 142, "R", "Redraw") +
            button(514, 156, 618, 178, "Q", "Quit"))
    picture_buttons = ""
    numbers = ""
    for i, key in enumerate(PICTURE_KEYS):
        bx = 24 + i * 46
        picture_buttons += button(bx, 234, bx + 34, 254, key, key)
        number = str(i + 1)
        numbers += text_at(bx + 17 - 4 * len(number), 262, number)
    rows = ""
    for n in range(1, 11):
        top = (n + 3) * 14  # menu row n + 4
        rows += mouse_field(0, top, 479, top + 13, PICTURE_KEYS[n - 1])
    return [
        full_screen_start(BLUE),
        label(76, 4, "TALLYMO! PICTURE POLL", YELLOW, 2, shadow=BLACK),
        well,
        side,
        panel(0, 210, 635, 300, DARK_GREY) +
        label(16, 218, "View a picture: press its letter, or click it or its menu line.", WHITE),
        button_style() + picture_buttons,
        text_style(1) + colour(LIGHT_CYAN) + numbers,
        label(16, 280, "V vote   H help   R redraw   Q quit", YELLOW),
        rows,
        end_scene(),
    ]


def centred_label_in(x0, x1, y, text, c, size=1):
    return label((x0 + x1 + 1 - 8 * size * len(text)) // 2, y, text, c, size)


def return_prompt():
    """Drawn over the picture just shown (or the already-voted screen): no reset, so the
    picture stays; only a bar along the bottom. The viewport is set again in case the
    picture narrowed it."""
    return [
        no_mouse_regions() + "|v0000HR9B" + styles(),
        fill(DARK_GREY) + box(0, 308, 639, LAST_Y) + colour(WHITE) + line(0, 308, 639, 308),
        label(16, 318, "Press any key to return to the menu", YELLOW),
        button_style() + button(544, 314, 616, 330, "R", "Menu"),
        end_scene(),
    ]


def ballot_screen():
    buttons = ""
    for i in range(10):
        bx = 95 + i * 46
        key = str((i + 1) % 10)
        buttons += button(bx, 150, bx + 34, 180, key, str(i + 1))
    return [
        full_screen_start(BLUE),
        panel(60, 14, 579, 300, WHITE) + colour(LIGHT_GREY) + rect(66, 20, 573, 294),
        centred(28, "BALLOT", BLUE, 3, shadow=LIGHT_GREY),
        centred(70, "Press the number of the picture you like best.", BLACK) +
        centred(86, "Key 0 votes for picture 10.", BLACK) +
        centred(102, "Q returns to the menu without a vote.", BLACK) +
        centred(118, "Only pictures listed on the menu count.", BLACK),
        button_style() + buttons,
        centred(200, "Your vote counts once and is final.", RED),
        button(250, 230, 390, 254, "Q", "Quit to menu"),
        end_scene(),
    ]


def panel_screen(title, title_size, lines, art):
    out = [
        full_screen_start(BLUE),
        panel(60, 16, 579, 290, DARK_GREY),
        centred(34, title, YELLOW, title_size, shadow=BLACK),
    ]
    body = ""
    for i, text in enumerate(lines):
        body += centred(90 + 16 * i, text, WHITE)
    return out + [body] + art


def already_voted_screen():
    return panel_screen("ALREADY VOTED", 3, [
        "Our list shows that this name has voted already.",
        "Each name has one vote until the sysop starts a new poll.",
        "You can still look at every picture.",
    ], [ballot_box(320, 160), end_scene()])


def thank_you_screen():
    return panel_screen("THANK YOU!", 4, [
        "Your vote has been counted.",
        "The menu shows the new total.",
    ], [
        ballot_box(320, 140) + star(200, 180, 18) + star(440, 180, 18) + star(160, 240, 10) +
        star(480, 240, 10),
        centred(244, "Press any key to return to the menu.", LIGHT_CYAN),
        button_style() + button(284, 258, 356, 274, "R", "Menu"),
        end_scene(),
    ])


HELP_SECTIONS = [
    ("At the menu", [
        ("A B C D E F G", "show picture 1 to 7"),
        ("K I J", "show picture 8, 9 and 10 (H is help)"),
        ("V", "vote for a picture, one vote per name"),
        ("H", "this help"),
        ("R", "draw the menu again"),
        ("Q", "leave the poll"),
    ]),
    ("On the ballot", [
        ("1 to 9", "vote for that picture"),
        ("0", "vote for picture 10"),
        ("Q", "back to the menu without a vote"),
    ]),
    ("After a picture", [("any key", "back to the menu")]),
]


def help_screen():
    out = [
        full_screen_start(BLUE),
        panel(20, 8, 619, 327, BLACK, raised=False),
        centred(16, "HELP", YELLOW, 3, shadow=DARK_GREY),
    ]
    y = 50
    for heading, rows in HELP_SECTIONS:
        section = label(48, y, heading, LIGHT_CYAN)
        y += 16
        for keys, meaning in rows:
            section += label(72, y, keys, YELLOW) + label(208, y, meaning, WHITE)
            y += 14
        y += 8
        out.append(section)
    out.append(
        centred(y + 4, "You can click the buttons and the lines of the menu, too.", LIGHT_GREY) +
        centred(y + 22, "Press any key to return to the menu.", LIGHT_CYAN))
    out.append(button_style() + button(284, y + 40, 356, y + 56, "R", "Menu"))
    out.append(end_scene())
    return out


# --- the sample pictures --------------------------------------------------------------


def picture_start(background):
    return [full_screen_start(background)]


def landscape_picture():
    sky = (fill(BLUE) + box(0, 0, 639, 69) + fill(LIGHT_BLUE) + box(0, 70, 639, 129) +
           fill(LIGHT_CYAN) + box(0, 130, 639, 200))
    sun = fill(YELLOW) + colour(YELLOW) + ellipse(455, 118, 32, 24)
    clouds = fill(WHITE) + colour(WHITE)
    for cx, cy, rx, ry in ((120, 50, 40, 12), (150, 42, 30, 12), (178, 52, 36, 10),
                           (330, 88, 34, 9), (356, 82, 26, 9), (560, 40, 30, 8),
                           (585, 46, 28, 8)):
        clouds += ellipse(cx, cy, rx, ry)
    far = [(0, 175), (60, 120), (110, 150), (170, 95), (240, 160), (300, 110), (360, 150),
           (420, 100), (500, 165), (560, 115), (639, 150), (639, 215), (0, 215)]
    snow = [
        [(170, 95), (154, 110), (162, 106), (170, 113), (178, 106), (186, 110)],
        [(300, 110), (288, 122), (295, 119), (301, 125), (308, 119), (315, 123)],
        [(420, 100), (405, 114), (413, 110), (420, 117), (428, 110), (436, 113)],
        [(60, 120), (49, 133), (56, 130), (61, 135), (67, 130), (73, 132)],
        [(560, 115), (547, 129), (554, 125), (560, 131), (566, 125), (574, 128)],
    ]
    mountains = fill(LIGHT_GREY) + colour(DARK_GREY) + polygon_fill(far) + fill(WHITE) + colour(WHITE)
    for cap in snow:
        mountains += polygon_fill(cap)
    near = [(0, 215), (80, 165), (140, 195), (210, 150), (290, 205), (380, 170), (450, 208),
            (530, 160), (639, 205), (639, 232), (0, 232)]
    hills = (fill(DARK_GREY) + colour(DARK_GREY) + polygon_fill(near) + fill(GREEN) +
             colour(GREEN) + box(0, 222, 639, 236) + ellipse(130, 228, 128, 12) +
             ellipse(510, 230, 128, 12))
    lake = fill(BLUE) + box(0, 237, 639, 292) + colour(LIGHT_BLUE)
    for y, x0, x1 in ((244, 40, 160), (252, 210, 330), (262, 90, 240), (270, 300, 380),
                      (280, 30, 130), (284, 520, 610), (248, 520, 600)):
        lake += line(x0, y, x1, y)
    lake += colour(YELLOW)
    for i, half in enumerate((28, 22, 16, 10, 6)):
        lake += line(455 - half, 242 + i * 9, 455 + half, 242 + i * 9)
    shore = (fill(GREEN) + box(0, 293, 639, LAST_Y) + colour(LIGHT_GREEN) +
             line(0, 293, 639, 293))
    for x in range(12, 630, 37):
        shore += line(x, 306, x + 3, 300) + line(x + 6, 306, x + 7, 299)
    trees = (pine_tree(46, 312, 110) + pine_tree(92, 318, 80) + pine_tree(580, 314, 120) +
             pine_tree(612, 320, 70) + pine_tree(528, 318, 72))
    birds = colour(BLUE)
    for bx, by in ((250, 60), (272, 52), (292, 64)):
        birds += polyline([(bx - 7, by - 3), (bx, by + 2), (bx + 7, by - 3)])
    return picture_start(BLUE) + [
        sky, sun, clouds, mountains, hills, lake, shore, trees, birds,
        label(10, 6, "Mountain lake at dawn", WHITE, 1, shadow=BLACK),
        end_scene(),
    ]


def ship_picture():
    sky = fill(LIGHT_BLUE) + box(0, 0, 639, 120) + fill(LIGHT_CYAN) + box(0, 121, 639, 189)
    sun = fill(YELLOW) + colour(YELLOW) + ellipse(565, 50, 26, 19)
    clouds = fill(WHITE) + colour(WHITE)
    for cx, cy, rx, ry in ((90, 40, 44, 12), (125, 32, 30, 11), (150, 44, 34, 10),
                           (430, 96, 36, 9), (460, 90, 26, 9)):
        clouds += ellipse(cx, cy, rx, ry)
    sea = fill(BLUE) + box(0, 190, 639, LAST_Y) + colour(LIGHT_BLUE)
    for row, (y, r) in enumerate(((204, 6), (226, 8), (252, 10), (282, 12), (318, 14))):
        step = 4 * r
        for x in range(r + (row % 2) * 2 * r, WIDTH - r, step):
            sea += arc(x, y, 20, 160, r)
    hull = [(160, 204), (450, 212), (425, 252), (195, 252)]
    ship = (fill(BROWN) + colour(BLACK) + polygon_fill(hull) + colour(YELLOW) +
            line(176, 222, 440, 226) + fill(BLACK))
    for x in range(206, 410, 28):
        ship += box(x, 230, x + 7, 235)
    masts = colour(BROWN) + line_style(True)
    for x, top in ((240, 62), (320, 40), (395, 74)):
        masts += line(x, 208, x, top)
    masts += line(448, 212, 522, 182) + line_style()
    sails = fill(WHITE) + colour(LIGHT_GREY)
    for x, top, scale in ((240, 66, 0.85), (320, 46, 1.0), (395, 80, 0.8)):
        y = top
        for height, half in ((44, 32), (52, 42), (34, 46)):
            h = int(height * scale)
            w = int(half * scale)
            sails += polygon_fill([(x - w, y), (x + w, y), (x + w + 5, y + h), (x - w - 5, y + h)])
            y += h + 6
        sails += colour(BROWN) + line(x - int(34 * scale), top, x + int(34 * scale), top) + colour(
            LIGHT_GREY)
    jib = (colour(BROWN) + line(395, 74, 522, 182) + fill(WHITE) + colour(LIGHT_GREY) +
           polygon_fill([(402, 96), (508, 180), (410, 198)]))
    flags = fill(LIGHT_RED) + colour(RED)
    for x, top in ((240, 62), (320, 40), (395, 74)):
        flags += polygon_fill([(x, top), (x + 20, top + 5), (x, top + 10)])
    foam = colour(WHITE) + polyline([(430, 250), (446, 244), (456, 236), (462, 228)]) + line(
        190, 254, 430, 254)
    gulls = colour(DARK_GREY)
    for gx, gy in ((120, 96), (148, 84), (540, 136)):
        gulls += polyline([(gx - 8, gy - 3), (gx - 3, gy), (gx, gy + 2), (gx + 3, gy),
                           (gx + 8, gy - 3)])
    return picture_start(LIGHT_BLUE) + [
        sky, sun, clouds, sea, ship, masts, sails, jib, flags, foam, gulls,
        label(10, 6, "Tall ship under full sail", WHITE, 1, shadow=BLUE),
        end_scene(),
    ]


def daisy(cx, cy, stem_to):
    return (colour(GREEN) + line_style(True) + line(cx, cy, cx, stem_to) + line_style() +
            fill(WHITE) + colour(LIGHT_GREY) + petal_ring(cx, cy, 8, 6, 21, 0.42) +
            fill(YELLOW) + colour(BROWN) + ellipse(cx, cy, 8, 6))


def flower_picture():
    sky = fill(LIGHT_BLUE) + box(0, 0, 639, 180) + fill(LIGHT_CYAN) + box(0, 181, 639, 261)
    sun = fill(YELLOW) + colour(YELLOW) + ellipse(70, 54, 30, 22)
    clouds = fill(WHITE) + colour(WHITE)
    for cx, cy, rx, ry in ((250, 40, 38, 11), (280, 32, 28, 10), (520, 70, 40, 11),
                           (548, 62, 26, 9)):
        clouds += ellipse(cx, cy, rx, ry)
    fence = fill(BROWN) + colour(BLACK) + box(0, 200, 639, 208) + box(0, 236, 639, 244)
    for x in range(8, 620, 40):
        fence += polygon_fill([(x, 262), (x, 184), (x + 14, 172), (x + 28, 184), (x + 28, 262)])
    lawn = fill(GREEN) + colour(GREEN) + box(0, 262, 639, LAST_Y) + colour(LIGHT_GREEN)
    for x in range(6, 630, 23):
        lawn += line(x, 300 + (x % 3) * 8, x + 4, 290 + (x % 3) * 8)
    stem = (fill(GREEN) + colour(GREEN) + box(316, 130, 324, 306) + colour(LIGHT_GREEN) +
            polygon_fill([(318, 222), (296, 200), (266, 192), (238, 200), (258, 214), (290, 226)]) +
            polygon_fill([(322, 254), (346, 232), (376, 224), (404, 230), (384, 246), (352, 256)]) +
            colour(GREEN) +
            line(318, 220, 250, 206) + line(322, 252, 392, 233))
    head = (fill(YELLOW) + colour(BROWN) + petal_ring(320, 110, 16, 30, 74, 0.24) +
            fill(BROWN, CROSS_HATCH) + colour(BROWN) + ellipse(320, 110, 34, 25))
    small = daisy(150, 214, 300) + daisy(200, 240, 310) + daisy(470, 222, 304) + daisy(540, 246, 312)
    butterfly = (fill(LIGHT_MAGENTA) + colour(MAGENTA) + ellipse(492, 96, 10, 8) +
                 ellipse(512, 96, 10, 8) + ellipse(495, 108, 7, 5) + ellipse(509, 108, 7, 5) +
                 colour(BLACK) + line(502, 92, 502, 112) + line(502, 92, 497, 84) +
                 line(502, 92, 507, 84))
    return picture_start(LIGHT_BLUE) + [
        sky, sun, clouds, fence, lawn, stem, head, small, butterfly,
        label(10, 6, "Sunflower by the garden fence", WHITE, 1, shadow=BLUE),
        end_scene(),
    ]


# --- the door's data files ------------------------------------------------------------

SCREENS = {
    "vote1.rip": title_screen,
    "vote2.rip": menu_screen,
    "vote4.rip": return_prompt,
    "vote5.rip": ballot_screen,
    "vote6.rip": already_voted_screen,
    "vote7.rip": thank_you_screen,
    "vote9.rip": help_screen,
}

PICTURES = [
    ("landscap.rip", "Mountain lake at dawn", landscape_picture),
    ("ship.rip", "Tall ship under full sail", ship_picture),
    ("flower.rip", "Sunflower by the garden fence", flower_picture),
]


def text_file(lines):
    return "".join(text + "\r\n" for text in lines)


def door_files():
    files = {}
    for name, make in SCREENS.items():
        lines = make()
        if len(lines) + 1 > SCREEN_LINE_LIMIT:
            raise ValueError("%s has %d lines; the door pages after 21" % (name, len(lines) + 1))
        files[name] = rip_file(lines)
    for name, _, make in PICTURES:
        files[name] = rip_file(make())
    descriptions = [d for _, d, _ in PICTURES] + [""] * (10 - len(PICTURES))
    names = [n for n, _, _ in PICTURES] + [""] * (10 - len(PICTURES))
    files["sysop.cfg"] = text_file([str(len(PICTURES))] + [d[:40].ljust(40) for d in descriptions] +
                                   names)
    files["votes.dat"] = text_file(["0"] * 10)
    files["voters.dat"] = text_file(["NOBODY"])
    files["ldisplay.dat"] = text_file(["-1"])
    files["tallymo.cfg"] = text_file(["/bbs/node1/DOOR.SYS", "Harbour Light BBS", "Dana", "Reyes"])
    return files


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "door")
    os.makedirs(out_dir, exist_ok=True)
    for name, content in sorted(door_files().items()):
        with open(os.path.join(out_dir, name), "wb") as out:
            out.write(content.encode("ascii"))
        print("wrote", os.path.join(out_dir, name), len(content), "bytes")


if __name__ == "__main__":
    main()
