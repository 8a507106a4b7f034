#!/usr/bin/env python3
"""Draws the map control's own pictures into mapctrl/res: the node icons, the alarm and door marks,
the two cursors, the navigation panel's button faces, the zoom slider's channel and thumb, the
placeholder picture shown when a map picture is missing, and the popups' pictures (the frames' border
bitmaps and caption-button states of both skins, the overview's icon, the tree's camera icon). Standard library only; the output is
committed (the build embeds it in the control's library), so the build needs nothing of this script.

Every node icon has a body of its own colour (BODY below), so a picture of the map shows which icon
was drawn where. File names carry the resource kind and id: icon-285.ico, cursor-207.cur,
bitmap-215.bmp.

    scripts/make-mapctrl-pictures.py            (rewrites the files)
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "mapctrl", "res")

CLEAR = (0, 0, 0, 0)
KEY = (255, 0, 255, 255)       # the top-left colour the slider draws transparent
INK = (20, 24, 30, 255)
WHITE = (250, 250, 250, 255)
PANEL = (48, 56, 68, 255)
PANEL_HI = (92, 106, 124, 255)
GLYPH = (236, 240, 246, 255)

# The body colour of each node icon (red, green, blue): one colour per icon id.
BODY = {
    1: (150, 96, 40),      # door
    201: (40, 150, 200),   # speed dome
    236: (200, 60, 60),    # camera right-up
    237: (200, 120, 40),   # camera right-down
    238: (60, 170, 80),    # camera up
    239: (40, 90, 200),    # camera down
    240: (150, 60, 190),   # camera right
    241: (200, 190, 40),   # camera left
    242: (40, 180, 170),   # camera left-up
    243: (210, 80, 150),   # camera left-down
    276: (30, 110, 90),    # domain link
    283: (110, 110, 120),  # IP camera
    284: (70, 130, 60),    # sub-map link
    285: (220, 50, 30),    # alarm device, alarm inputs and outputs, spot inputs and outputs, doors
    288: (90, 60, 150),    # hemisphere camera
    295: (230, 30, 30),    # alarm mark
    297: (250, 170, 0),    # blink mark
}


def rgba(c):
    return c if len(c) == 4 else (c[0], c[1], c[2], 255)


class Image:
    def __init__(self, w, h, color=CLEAR):
        self.w, self.h = w, h
        self.px = [[rgba(color)] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = rgba(c)

    def fill(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y][x] = rgba(c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1):
            self.set(x, y0, c)
            self.set(x, y1 - 1, c)
        for y in range(y0, y1):
            self.set(x0, y, c)
            self.set(x1 - 1, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.px[y][x] = rgba(c)

    def ring(self, cx, cy, r, c, width=1.0):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r - width <= d <= r:
                    self.px[y][x] = rgba(c)

    def polygon(self, points, c):
        """Fills a convex or concave polygon by the even-odd rule at pixel centres."""
        n = len(points)
        for y in range(self.h):
            py = y + 0.5
            xs = []
            for i in range(n):
                (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
                if (y0 <= py < y1) or (y1 <= py < y0):
                    xs.append(x0 + (py - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(self.w):
                    if a <= x + 0.5 < b:
                        self.px[y][x] = rgba(c)

    def line(self, x0, y0, x1, y1, c, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps * 2 + 1):
            x = x0 + (x1 - x0) * i / (steps * 2)
            y = y0 + (y1 - y0) * i / (steps * 2)
            for dx in range(width):
                for dy in range(width):
                    self.set(int(round(x)) + dx, int(round(y)) + dy, c)

    def scaled(self, w, h):
        """Box filter down to w x h (alpha-weighted colours)."""
        out = Image(w, h)
        for y in range(h):
            for x in range(w):
                ys = range(y * self.h // h, (y + 1) * self.h // h)
                xs = range(x * self.w // w, (x + 1) * self.w // w)
                acc, n = [0, 0, 0, 0], 0
                for sy in ys:
                    for sx in xs:
                        r, g, b, a = self.px[sy][sx]
                        acc[0] += r * a
                        acc[1] += g * a
                        acc[2] += b * a
                        acc[3] += a
                        n += 1
                a = acc[3] // n
                if acc[3]:
                    out.px[y][x] = (acc[0] // acc[3], acc[1] // acc[3], acc[2] // acc[3], a)
        return out

    def bmp24(self):
        row_size = (self.w * 3 + 3) & ~3
        data = bytearray()
        for y in range(self.h - 1, -1, -1):
            row = bytearray()
            for r, g, b, _ in self.px[y]:
                row += bytes((b, g, r))
            row += b"\0" * (row_size - len(row))
            data += row
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        return header + info + bytes(data)

    def icon_entry(self):
        """The image data of one icon or cursor entry: 32-bit colour with alpha, then the AND mask."""
        xor = bytearray()
        for y in range(self.h - 1, -1, -1):
            for r, g, b, a in self.px[y]:
                xor += bytes((b, g, r, a))
        mask_row = ((self.w + 31) // 32) * 4
        mask = bytearray()
        for y in range(self.h - 1, -1, -1):
            row = bytearray(mask_row)
            for x, (_, _, _, a) in enumerate(self.px[y]):
                if a == 0:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask += row
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        return info + bytes(xor) + bytes(mask)


def icon_file(images, kind=1, hotspot=(0, 0)):
    """An icon (kind 1) or cursor (kind 2) file with one entry per image."""
    head = struct.pack("<HHH", 0, kind, len(images))
    entries, blobs = b"", b""
    offset = 6 + 16 * len(images)
    for img in images:
        blob = img.icon_entry()
        planes, bits = (1, 32) if kind == 1 else hotspot
        entries += struct.pack("<BBBBHHII", img.w % 256, img.h % 256, 0, 0, planes, bits, len(blob), offset)
        blobs += blob
        offset += len(blob)
    return head + entries + blobs


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def save_icon(ident, img):
    write("icon-%d.ico" % ident, icon_file([img, img.scaled(16, 16)]))


# --- node icons (32 x 32) ---------------------------------------------------------------------

def badge(ident):
    """A rounded square of the icon's body colour with a dark outline: the common ground."""
    img = Image(32, 32)
    body = BODY[ident]
    img.fill(2, 2, 30, 30, INK)
    img.fill(3, 3, 29, 29, body)
    for x, y in ((2, 2), (29, 2), (2, 29), (29, 29)):
        img.set(x, y, CLEAR)
    return img


# Unit vectors of the eight camera directions, as the map document numbers them from up clockwise.
DIRECTIONS = {238: (0, -1), 236: (1, -1), 240: (1, 0), 237: (1, 1), 239: (0, 1), 243: (-1, 1), 241: (-1, 0),
              242: (-1, -1)}


def camera_icon(ident):
    dx, dy = DIRECTIONS[ident]
    norm = math.hypot(dx, dy)
    ux, uy = dx / norm, dy / norm
    img = badge(ident)
    # A lens in the middle and a wedge of view toward the direction.
    cx, cy = 16, 16
    px, py = -uy, ux
    tip = (cx + ux * 13, cy + uy * 13)
    img.polygon([(cx + ux * 4 + px * 3, cy + uy * 4 + py * 3), (tip[0] + px * 7, tip[1] + py * 7),
                 (tip[0] - px * 7, tip[1] - py * 7), (cx + ux * 4 - px * 3, cy + uy * 4 - py * 3)], WHITE)
    img.disc(cx, cy, 6, INK)
    img.disc(cx, cy, 3.5, GLYPH)
    return img


def speed_dome_icon():
    img = badge(201)
    img.fill(7, 8, 25, 12, INK)
    img.polygon([(8, 12), (24, 12), (22, 20), (10, 20)], INK)
    img.disc(16, 18, 6, INK)
    img.disc(16, 18, 3, GLYPH)
    return img


def hemisphere_icon():
    img = badge(288)
    img.ring(16, 16, 11, WHITE, 2)
    img.line(6, 16, 26, 16, WHITE)
    img.disc(16, 16, 3, GLYPH)
    return img


def ipc_icon():
    img = badge(283)
    img.fill(6, 11, 22, 21, INK)
    img.polygon([(22, 13), (27, 10), (27, 22), (22, 19)], INK)
    img.disc(12, 16, 3, GLYPH)
    img.fill(14, 21, 17, 26, INK)
    return img


def emap_icon():
    img = badge(284)
    img.polygon([(6, 8), (12, 6), (20, 9), (26, 7), (26, 24), (20, 26), (12, 23), (6, 25)], WHITE)
    img.line(12, 6, 12, 23, INK)
    img.line(20, 9, 20, 26, INK)
    img.disc(16, 14, 2.5, (220, 40, 40))
    return img


def alarm_icon():
    img = badge(285)
    # A bell.
    img.disc(16, 13, 7, WHITE)
    img.fill(9, 13, 24, 21, WHITE)
    img.fill(7, 21, 26, 23, WHITE)
    img.disc(16, 25, 2, WHITE)
    return img


def domain_icon():
    img = badge(276)
    img.ring(16, 16, 11, WHITE, 2)
    img.line(5, 16, 27, 16, WHITE)
    img.line(16, 5, 16, 27, WHITE)
    img.ring(16, 16, 6, WHITE, 1.2)
    return img


def door_icon():
    img = badge(1)
    img.fill(9, 5, 23, 28, INK)
    img.fill(11, 7, 21, 28, WHITE)
    img.disc(18.5, 17.5, 1.6, INK)
    return img


def alarm_mark():
    img = Image(32, 32)
    img.disc(16, 16, 15, INK)
    img.disc(16, 16, 13, BODY[295])
    img.fill(14, 6, 18, 19, WHITE)
    img.fill(14, 22, 18, 26, WHITE)
    return img


def blink_mark():
    img = Image(32, 32)
    points = []
    for i in range(16):
        r = 15 if i % 2 == 0 else 7
        a = math.pi * i / 8 - math.pi / 2
        points.append((16 + r * math.cos(a), 16 + r * math.sin(a)))
    img.polygon(points, INK)
    inner = [(16 + (x - 16) * 0.8, 16 + (y - 16) * 0.8) for x, y in points]
    img.polygon(inner, BODY[297])
    return img


# --- cursors ----------------------------------------------------------------------------------

def pointer_cursor():
    """207: a hand-like pointer over a node, hot spot at the finger tip."""
    img = Image(32, 32)
    arrow = [(4, 1), (4, 23), (9, 18), (13, 27), (17, 25), (13, 17), (20, 17)]
    img.polygon(arrow, INK)
    inner = [(5.5, 4.5), (5.5, 19.5), (9.5, 15.5), (13.5, 24.5), (15.2, 23.8), (11.2, 15.2), (16.5, 15.2)]
    img.polygon(inner, (255, 220, 60))
    return img, (4, 1)


def band_cursor():
    """299: a cross with a dotted box, for the rubber band; hot spot at the cross."""
    img = Image(32, 32)
    img.fill(15, 2, 17, 30, INK)
    img.fill(2, 15, 30, 17, INK)
    img.fill(15, 15, 17, 17, WHITE)
    for i in range(20, 31, 2):
        img.set(i, 20, INK)
        img.set(i, 30, INK)
        img.set(20, i, INK)
        img.set(30, i, INK)
    return img, (16, 16)


# --- panel buttons, slider, thumbnail, placeholder --------------------------------------------

def button_face(w, h):
    img = Image(w, h, PANEL)
    img.frame(0, 0, w, h, PANEL_HI)
    return img


def arrow(img, cx, cy, dx, dy, size=4):
    px, py = -dy, dx
    tip = (cx + dx * size + 0.5, cy + dy * size + 0.5)
    base = (cx - dx * size + 0.5, cy - dy * size + 0.5)
    img.polygon([tip, (base[0] + px * size, base[1] + py * size), (base[0] - px * size, base[1] - py * size)], GLYPH)


def panel_bitmaps():
    faces = {}
    for ident, (dx, dy) in {233: (0, -1), 227: (0, 1), 228: (-1, 0), 230: (1, 0)}.items():
        img = button_face(15, 15)
        arrow(img, 7, 7, dx, dy)
        faces[ident] = img
    centre = button_face(15, 15)  # pan centre and the device-tree toggle
    centre.disc(7.5, 7.5, 3.5, GLYPH)
    faces[226] = centre
    zoom_in = button_face(15, 15)  # 235: above the slider, a larger picture
    zoom_in.fill(3, 6, 12, 9, GLYPH)
    zoom_in.fill(6, 3, 9, 12, GLYPH)
    faces[235] = zoom_in
    zoom_out = button_face(15, 15)  # 234: below the slider, a smaller picture
    zoom_out.fill(3, 6, 12, 9, GLYPH)
    faces[234] = zoom_out
    home = button_face(15, 15)  # 231: the first map
    home.polygon([(7.5, 2.5), (13, 8), (2, 8)], GLYPH)
    home.fill(4, 8, 11, 13, GLYPH)
    home.fill(6, 10, 9, 13, PANEL)
    faces[231] = home
    back = button_face(27, 15)  # 229: the former map
    arrow(back, 8, 7, -1, 0)
    back.fill(9, 6, 22, 9, GLYPH)
    faces[229] = back
    forward = button_face(27, 15)  # 232: the after map
    arrow(forward, 18, 7, 1, 0)
    forward.fill(4, 6, 18, 9, GLYPH)
    faces[232] = forward
    thumbnail = Image(10, 47, PANEL)  # 272: the overview toggle along the right edge
    thumbnail.frame(0, 0, 10, 47, PANEL_HI)
    arrow(thumbnail, 5, 23, -1, 0, 3)
    faces[272] = thumbnail
    for ident, img in faces.items():
        write("bitmap-%d.bmp" % ident, img.bmp24())


def slider_bitmaps():
    # 215: the channel, 15 x 108, with the key colour around a groove and tick marks.
    channel = Image(15, 108, KEY)
    channel.fill(6, 2, 9, 106, INK)
    channel.fill(7, 3, 8, 105, PANEL_HI)
    for i in range(11):
        y = 6 + i * 96 // 10
        channel.fill(2, y, 5, y + 1, PANEL_HI)
        channel.fill(10, y, 13, y + 1, PANEL_HI)
    write("bitmap-215.bmp", channel.bmp24())
    # 216: the thumb, 15 x 11, key-coloured corners.
    thumb = Image(15, 11, KEY)
    thumb.fill(1, 0, 14, 11, INK)
    thumb.fill(0, 1, 15, 10, INK)
    thumb.fill(2, 2, 13, 9, (45, 127, 210))
    thumb.fill(3, 5, 12, 6, GLYPH)
    write("bitmap-216.bmp", thumb.bmp24())


def placeholder():
    """269: shown when a map picture is missing or unreadable: a pale sheet with a crossed frame."""
    w, h = 320, 240
    img = Image(w, h, (226, 230, 236))
    for y in range(0, h, 16):
        img.fill(0, y, w, y + 1, (210, 215, 222))
    for x in range(0, w, 16):
        img.fill(x, 0, x + 1, h, (210, 215, 222))
    img.fill(100, 70, 220, 170, (250, 250, 250))
    img.frame(100, 70, 220, 170, (120, 128, 140))
    img.frame(101, 71, 219, 169, (120, 128, 140))
    img.polygon([(110, 160), (145, 115), (170, 140), (185, 125), (210, 160)], (150, 170, 190))
    img.disc(190, 95, 9, (200, 205, 212))
    img.line(104, 74, 215, 165, (192, 57, 43), 3)
    img.line(104, 165, 215, 74, (192, 57, 43), 3)
    write("bitmap-269.bmp", img.bmp24())


# --- popup frames, their caption buttons, the overview and tree icons --------------------------

# The popup frames' two skins (style 0, style 1): border, caption band, caption buttons.
FRAME_SKINS = {
    0: {"frame": 270, "band": (58, 64, 74), "edge": (30, 34, 40), "inner": (96, 104, 116),
        "buttons": {"normal": 304, "hover": 301, "pressed": 303, "disabled": 302}},
    1: {"frame": 309, "band": (52, 110, 170), "edge": (24, 60, 100), "inner": (120, 170, 220),
        "buttons": {"normal": 308, "hover": 305, "pressed": 307, "disabled": 306}},
}
# Extra body colours: the overview's icon and the tree's fixed camera.
BODY[268] = (50, 100, 160)
BODY[280] = (170, 130, 60)


def frame_bitmap(skin):
    """A 64 x 96 frame: 12-pixel sides, a 30-pixel caption band on top, a 25-pixel bottom; only the
    border is drawn into the window (the middle is the dialog's own)."""
    w, h = 64, 96
    img = Image(w, h, skin["band"])
    img.frame(0, 0, w, h, skin["edge"])
    img.fill(12, 30, w - 12, h - 25, (236, 238, 242))
    img.frame(11, 29, w - 11, h - 24, skin["inner"])
    for y in range(1, 14):
        shade = tuple(min(255, c + (14 - y) * 3) for c in skin["band"])
        img.fill(1, y, w - 1, y + 1, shade)
    return img


def frame_buttons(skin):
    """61 x 18 per state: columns 0-29 the maximise button, columns 30-60 the close button."""
    looks = {"normal": (skin["band"], GLYPH), "hover": (tuple(min(255, c + 40) for c in skin["band"]), WHITE),
             "pressed": (skin["edge"], GLYPH), "disabled": ((128, 128, 128), (190, 190, 190))}
    out = {}
    for state, ident in skin["buttons"].items():
        ground, glyph = looks[state]
        img = Image(61, 18, ground)
        img.frame(0, 0, 30, 18, skin["edge"])
        img.frame(30, 0, 61, 18, skin["edge"])
        img.frame(9, 4, 21, 14, glyph)  # maximise: a window
        img.fill(9, 5, 21, 6, glyph)
        img.line(40, 4, 50, 13, glyph, 2)  # close: a cross
        img.line(40, 13, 50, 4, glyph, 2)
        out[ident] = img
    return out


def overview_icon():
    img = badge(268)
    img.fill(6, 8, 26, 24, WHITE)
    img.frame(6, 8, 26, 24, INK)
    img.frame(12, 12, 21, 19, (0, 128, 128))
    img.fill(9, 20, 11, 22, (255, 0, 0))
    return img


def tree_camera_icon():
    img = badge(280)
    img.fill(6, 11, 21, 21, INK)
    img.polygon([(21, 12), (27, 9), (27, 23), (21, 20)], INK)
    img.disc(13, 16, 3, GLYPH)
    return img


def popup_pictures():
    for skin in FRAME_SKINS.values():
        write("bitmap-%d.bmp" % skin["frame"], frame_bitmap(skin).bmp24())
        for ident, img in frame_buttons(skin).items():
            write("bitmap-%d.bmp" % ident, img.bmp24())
    save_icon(268, overview_icon())
    save_icon(280, tree_camera_icon())


def main():
    os.makedirs(OUT, exist_ok=True)
    for ident in DIRECTIONS:
        save_icon(ident, camera_icon(ident))
    save_icon(201, speed_dome_icon())
    save_icon(288, hemisphere_icon())
    save_icon(283, ipc_icon())
    save_icon(284, emap_icon())
    save_icon(285, alarm_icon())
    save_icon(276, domain_icon())
    save_icon(1, door_icon())
    save_icon(295, alarm_mark())
    save_icon(297, blink_mark())
    for ident, (img, hotspot) in ((207, pointer_cursor()), (299, band_cursor())):
        write("cursor-%d.cur" % ident, icon_file([img], 2, hotspot))
    panel_bitmaps()
    slider_bitmaps()
    placeholder()
    popup_pictures()


if __name__ == "__main__":
    main()
