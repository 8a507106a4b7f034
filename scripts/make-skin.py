#!/usr/bin/env python3
"""Draws the project's default interface set (a dark operator's skin) into
client/resources/Interface/Default: the shared skin, the message box and the pictures they name,
the TV-wall grid's state pictures (OcxBmp/) and the matrix status panel (MatrixBmp/Chinese/).
Standard library only; the output is committed, so the build needs nothing of this script.

    scripts/make-skin.py            (rewrites the files)
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "client", "resources", "Interface", "Default")

# The palette (red, green, blue).
KEY = (255, 0, 255)          # cut out of window shapes
BASE = (30, 35, 43)          # dialog background
TITLE = (22, 26, 33)         # title bands
FIELD = (18, 22, 28)         # edit and combo fields
LINE = (58, 68, 82)          # borders
LINE_HI = (90, 102, 118)
ACCENT = (45, 127, 210)
ACCENT_DARK = (30, 92, 158)
TEXT = (230, 234, 240)
MUTED = (150, 160, 172)
DIM = (80, 88, 98)
DANGER = (192, 57, 43)
PAPER = (240, 243, 247)       # light cards for dark texts
PAPER_TITLE = (222, 230, 241)


class Image:
    def __init__(self, w, h, color=BASE):
        self.w, self.h = w, h
        self.px = [[color] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            row = self.px[y]
            for x in range(max(0, x0), min(self.w, x1)):
                row[x] = c

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1):
            self.set(x, y0, c)
            self.set(x, y1 - 1, c)
        for y in range(y0, y1):
            self.set(x0, y, c)
            self.set(x1 - 1, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = x0 + (x1 - x0) * i / steps
            y = y0 + (y1 - y0) * i / steps
            for d in range(width):
                self.set(int(round(x)) + d, int(round(y)), c)

    def round_corners(self, radius, outside=KEY, x0=0, y0=0, x1=None, y1=None):
        """Paints the outside of rounded corners with the key colour."""
        x1 = self.w if x1 is None else x1
        y1 = self.h if y1 is None else y1
        for dy in range(radius):
            for dx in range(radius):
                ox, oy = radius - dx - 0.5, radius - dy - 0.5
                if ox * ox + oy * oy > radius * radius:
                    for x, y in ((x0 + dx, y0 + dy), (x1 - 1 - dx, y0 + dy), (x0 + dx, y1 - 1 - dy),
                                 (x1 - 1 - dx, y1 - 1 - dy)):
                        self.set(x, y, outside)

    def save(self, name):
        row_size = (self.w * 3 + 3) & ~3
        data = bytearray()
        for y in range(self.h - 1, -1, -1):
            row = bytearray()
            for r, g, b in self.px[y]:
                row += bytes((b, g, r))
            row += b"\0" * (row_size - len(row))
            data += row
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(header + info + data)


def glyph_close(img, ox, oy, size, c):
    m = size // 2 - 4
    cx, cy = ox + size // 2, oy + size // 2
    img.line(cx - m, cy - m, cx + m, cy + m, c, 2)
    img.line(cx - m, cy + m, cx + m, cy - m, c, 2)


def glyph_max(img, ox, oy, size, c):
    m = size // 2 - 5
    cx, cy = ox + size // 2, oy + size // 2
    img.frame(cx - m, cy - m, cx + m + 1, cy + m + 1, c)
    img.fill(cx - m, cy - m, cx + m + 1, cy - m + 2, c)


def glyph_arrow_down(img, cx, cy, c):
    for i in range(4):
        img.fill(cx - 4 + i, cy - 2 + i, cx + 5 - i, cy - 1 + i, c)


def frame_image():
    # The dialog frame: 6-pixel sides, a 30-pixel title band, a 1-pixel outline.
    img = Image(64, 64, BASE)
    img.fill(0, 0, 64, 30, TITLE)
    img.fill(0, 29, 64, 30, ACCENT)
    img.frame(0, 0, 64, 64, LINE)
    img.save("frame.bmp")


def caption_strips():
    # Close at (0, 0, 22, 22), maximise at (22, 0, 44, 22), in four states.
    states = {
        "caption_up.bmp": (TITLE, MUTED, TITLE, MUTED),
        "caption_over.bmp": (DANGER, TEXT, (42, 49, 60), TEXT),
        "caption_down.bmp": ((150, 40, 30), TEXT, (26, 30, 38), TEXT),
        "caption_disable.bmp": (TITLE, DIM, TITLE, DIM),
    }
    for name, (close_bg, close_fg, max_bg, max_fg) in states.items():
        img = Image(44, 22, TITLE)
        img.fill(0, 0, 22, 22, close_bg)
        glyph_close(img, 0, 0, 22, close_fg)
        img.fill(22, 0, 44, 22, max_bg)
        glyph_max(img, 22, 0, 22, max_fg)
        img.save(name)


def combo_images():
    looks = {
        "combo_up.bmp": (FIELD, LINE, MUTED),
        "combo_over.bmp": (FIELD, ACCENT, TEXT),
        "combo_down.bmp": ((14, 17, 22), ACCENT, TEXT),
        "combo_disable.bmp": ((26, 30, 37), (44, 50, 60), DIM),
    }
    for name, (bg, border, arrow) in looks.items():
        img = Image(120, 24, bg)
        img.frame(0, 0, 120, 24, border)
        img.fill(101, 4, 102, 20, border)
        glyph_arrow_down(img, 110, 12, arrow)
        img.save(name)


def edit_image():
    img = Image(40, 24, FIELD)
    img.frame(0, 0, 40, 24, LINE)
    img.save("edit.bmp")


def header_images():
    for name, edge in (("head_start.bmp", True), ("head_span.bmp", False), ("head_end.bmp", True)):
        # 16 pixels high: the header paints that much of each.
        img = Image(8 if edge else 4, 16, (38, 45, 55))
        img.fill(0, 15, img.w, 16, ACCENT)
        img.save(name)
    # scrollbar.bmp (ScrollbarImage below) is drawn by make-scroll-skins.py.
    for name, c in (("time_up.bmp", LINE), ("time_down.bmp", ACCENT)):
        img = Image(16, 16, c)
        img.save(name)


def xbutton_image():
    # The message box's buttons: normal in the first quarter, hover in the second.
    img = Image(340, 27, BASE)
    # Light faces: their captions are black.
    looks = ((0, (196, 204, 214), (120, 130, 142)), (85, (150, 196, 240), ACCENT), (170, (120, 170, 225), ACCENT_DARK),
             (255, (110, 116, 124), (80, 88, 98)))
    for x0, fill, border in looks:
        img.fill(x0, 0, x0 + 85, 27, fill)
        img.frame(x0, 0, x0 + 85, 27, border)
    img.save("xbutton.bmp")


def message_box():
    # 380 x 170: a title band, the text area, the button row; rounded corners cut out.
    w, h = 380, 170
    looks = {"msg_up.bmp": ACCENT, "msg_over.bmp": ACCENT, "msg_down.bmp": ACCENT_DARK, "msg_disable.bmp": DIM}
    for name, accent in looks.items():
        img = Image(w, h, BASE)
        img.fill(0, 0, w, 30, TITLE)
        img.fill(0, 29, w, 30, accent)
        img.fill(0, h - 44, w, h, (25, 29, 36))
        img.fill(0, h - 44, w, h - 43, LINE)
        img.frame(0, 0, w, h, LINE)
        img.round_corners(6)
        img.save(name)


def skin_buttons_and_slider():
    # A skinned button in its four states, and the slider's track and thumb.
    looks = {"button_up.bmp": ((42, 49, 60), LINE_HI), "button_over.bmp": (ACCENT, (110, 170, 230)),
             "button_down.bmp": (ACCENT_DARK, ACCENT), "button_disable.bmp": ((36, 41, 50), (50, 56, 66))}
    for name, (fill, border) in looks.items():
        img = Image(100, 28, fill)
        img.frame(0, 0, 100, 28, border)
        img.round_corners(3, BASE)
        img.save(name)
    track = Image(200, 18, BASE)
    track.fill(0, 7, 200, 11, LINE)
    track.save("slider_track.bmp")
    thumbs = {"slider_thumb.bmp": TEXT, "slider_thumb_over.bmp": (110, 170, 230),
              "slider_thumb_down.bmp": ACCENT, "slider_thumb_disable.bmp": DIM}
    for name, c in thumbs.items():
        img = Image(12, 18, c)
        img.round_corners(3)
        img.save(name)


def time_line_markers():
    # The playback time line's thumb and its start and end markers.
    thumb = Image(11, 20, ACCENT)
    thumb.frame(0, 0, 11, 20, (110, 170, 230))
    thumb.save("timeline_thumb.bmp")
    for name, c in (("timeline_start.bmp", (90, 190, 120)), ("timeline_end.bmp", (235, 90, 80))):
        img = Image(7, 20, BASE)
        img.fill(2, 0, 5, 20, c)
        img.fill(0, 0, 7, 4, c)
        img.save(name)


def notifier_image():
    # The taskbar notice card (235 x 159); black outside the rounded corners is cut away. A light
    # card: the notifier writes its caption and text in dark blue.
    img = Image(235, 159, PAPER)
    img.fill(0, 0, 235, 50, PAPER_TITLE)
    img.fill(0, 50, 235, 52, ACCENT)
    img.frame(0, 0, 235, 159, LINE)
    img.round_corners(8, (0, 0, 0))
    img.save("notifier.bmp")


def login_images():
    # The login window (420 x 270): a title band, fields, the save-password box and two buttons,
    # one picture per state; the buttons and the box are cut out of these at their positions.
    w, h = 420, 270
    fields = ((130, 66, 390, 90), (130, 98, 230, 122), (130, 130, 390, 154), (130, 162, 390, 186))
    looks = {
        "login_up.bmp": ((42, 49, 60), LINE_HI, False),
        "login_over.bmp": (ACCENT, (110, 170, 230), False),
        "login_down.bmp": (ACCENT_DARK, ACCENT, True),
        "login_disable.bmp": ((36, 41, 50), (50, 56, 66), False),
    }
    for name, (face, border, checked) in looks.items():
        img = Image(w, h, BASE)
        img.fill(0, 0, w, 44, TITLE)
        img.fill(0, 43, w, 45, ACCENT)
        img.fill(24, 14, 40, 30, ACCENT)
        img.fill(28, 18, 36, 26, TITLE)
        for x0, y0, x1, y1 in fields:
            img.fill(x0, y0, x1, y1, FIELD)
            img.frame(x0, y0, x1, y1, LINE)
        img.fill(130, 196, 148, 214, FIELD)
        img.frame(130, 196, 148, 214, border)
        if checked:
            img.fill(134, 200, 144, 210, ACCENT)
        for x0 in (200, 300):
            img.fill(x0, 226, x0 + 90, 254, face)
            img.frame(x0, 226, x0 + 90, 254, border)
        img.frame(0, 0, w, h, LINE)
        img.round_corners(8)
        img.save(name)


def write_ini(name, text):
    with open(os.path.join(OUT, name), "w", newline="\r\n") as f:
        f.write(text)


PUBLIC = """; The shared skin of every window of the default interface set (generated by scripts/make-skin.py).
[MainSettings]
BackImage_Up=frame.bmp
Close_Up=caption_up.bmp
Close_Over=caption_over.bmp
Close_Down=caption_down.bmp
Close_Disable=caption_disable.bmp
ComboImage_Up=combo_up.bmp
ComboImage_Down=combo_down.bmp
ComboImage_Over=combo_over.bmp
ComboImage_Disable=combo_disable.bmp
EditImage_Normal=edit.bmp
ScrollbarImage=scrollbar.bmp
HeadImage_Start=head_start.bmp
HeadImage_Span=head_span.bmp
HeadImage_End=head_end.bmp
TimeImage_Up=time_up.bmp
TimeImage_Down=time_down.bmp
ButtonLook=xbutton.bmp
Notifier_Image=notifier.bmp
Font_Type=DejaVu Sans
Font_Size=90
Font_Color=230,234,240
Dialog_BkColor=30,35,43
Dialog_CtrlBkColor=30,35,43
Dialog_CtrlOverBkColor=42,49,60
TabCtrl_Border_BkColor=58,68,82
TabCtrl_Header_BkColor=22,26,33
TabCtrl_SelBkColor=45,127,210
TabCtrl_UnSelBkColor=38,45,55
DateTimeCtrl_SelBkColor=45,127,210
Edit_BkColor=18,22,28
Button_Border=58,68,82
Button_Focus_Border=45,127,210
Group_BK_Color=30,35,43
Menu_BK_Color=30,35,43
Menu_Left_Color=22,26,33
MyList_Alarm_Occur_Color=232,93,80
MyList_Normal_Color=230,234,240
ListCtrl_Header_Text_Color=230,234,240
MyTime_Text_Color=230,234,240
MyTime_Sel_Color=45,127,210
MyTime_Ctrl_Color=22,26,33
Drelmar_BK_Color=12,14,18
Drelmar_Play_Color=18,22,28

[DialogFrame]
Border=6,30,6,6
RoundSize=8,8
Title_Position=12,7,0,24
Close_Distance=4,4
Close_Position=0,0,22,22
Max_Position=22,0,44,22
"""

MSG = """; The message box (generated by scripts/make-skin.py).
[MainSettings]
BackImage_Up=msg_up.bmp
BackImage_Over=msg_over.bmp
BackImage_Down=msg_down.bmp
BackImage_Disable=msg_disable.bmp
MainWindow_Size=380,170
Text_Position=70,40,366,118

[DialogFrame]
Title_Position=12,7,0,24
Close_Distance=4,4
"""

# The time line's background and bars are drawn by scripts/make-playback-skins.py.
GRAPHICS = """; The playback time line (generated by scripts/make-playback-skins.py).
[MainSettings]
BackImage_Up=timeline_back.bmp
MainWindow_Size=760,92
Thumb_Up=timeline_thumb.bmp
StartLine_BackImage=timeline_start.bmp
EndLine_BackImage=timeline_end.bmp

[MainButtons]
DaySlider_Position=40,10,720,26
HourSlider_Position=40,50,720,66
Thumb_Size=11,20
"""

LOGIN = """; The login window (generated by scripts/make-skin.py).
[Info]
Name=Default

[MainSettings]
BackImage_Up=login_up.bmp
BackImage_Over=login_over.bmp
BackImage_Down=login_down.bmp
BackImage_Disable=login_disable.bmp
MainWindow_Size=420,270

[MainButtons]
Ok_Position=200,226,290,254
Ok_Text=OK
Ok_TextColor=230,234,240
Cancel_Position=300,226,390,254
Cancel_Text=Cancel
Cancel_TextColor=230,234,240
SavePassword_Position=130,196,148,214

[IPCombo]
ServerIp_IsVisible=1
ServerIp_Position=130,66,390,90

[StaticText]
StaticIp_IsVisible=1
StaticIp_Position=30,68,124,88
StaticIp_TextColor=230,234,240
StaticIp_BackColor=30,35,43
Port_IsVisible=1
Port_Position=30,100,124,120
Port_TextColor=230,234,240
Port_BackColor=30,35,43
UserName_IsVisible=1
UserName_Position=30,132,124,152
UserName_TextColor=230,234,240
UserName_BackColor=30,35,43
Password_IsVisible=1
Password_Position=30,164,124,184
Password_TextColor=230,234,240
Password_BackColor=30,35,43
SavePassword_IsVisible=1
SavePassword_Position=156,195,330,215
SavePassword_TextColor=230,234,240
SavePassword_BackColor=30,35,43

[Edit]
UserName_IsVisible=1
UserName_Position=133,133,387,153
Password_IsVisible=1
Password_Position=133,165,387,185
Port_IsVisible=1
Port_Position=133,101,227,121
"""


# Seven-segment digits: segments a b c d e f g lit per digit.
SEGMENTS = {"0": "abcdef", "1": "bc", "2": "abged", "3": "abgcd", "4": "fgbc", "5": "afgcd",
            "6": "afgedc", "7": "abc", "8": "abcdefg", "9": "abcdfg", "-": "g"}


def draw_digit(img, ox, oy, w, h, digit, c, t=None):
    t = t or max(2, w // 6)
    half = h // 2
    seg = {
        "a": (ox, oy, ox + w, oy + t), "g": (ox, oy + half - t // 2, ox + w, oy + half + (t + 1) // 2),
        "d": (ox, oy + h - t, ox + w, oy + h), "f": (ox, oy, ox + t, oy + half), "b": (ox + w - t, oy, ox + w, oy + half),
        "e": (ox, oy + half, ox + t, oy + h), "c": (ox + w - t, oy + half, ox + w, oy + h),
    }
    # A one stands in the middle of its place (its two segments centred), so that beside other
    # digits it is spaced as they are; on the right edge it reads as a gap before it.
    dx = -((w - t) // 2) if digit == "1" else 0
    for s in SEGMENTS.get(digit, ""):
        x0, y0, x1, y1 = seg[s]
        img.fill(x0 + dx, y0, x1 + dx, y1, c)


def state_pictures():
    # The TV-wall grid's state pictures: "-2" no decoder output, "-1" decoder unknown or not
    # permitted, "-4" decoder offline, "0".."6" counts (and "0" a decoder back online).
    os.makedirs(os.path.join(OUT, "OcxBmp"), exist_ok=True)
    w, h = 96, 72
    img = Image(w, h, FIELD)
    img.frame(0, 0, w, h, LINE)
    img.fill(30, 33, 66, 39, MUTED)           # a dash: no output
    img.frame(24, 20, 72, 52, MUTED)
    img.save("OcxBmp/-2.bmp")
    img = Image(w, h, FIELD)
    img.frame(0, 0, w, h, LINE)
    img.line(30, 18, 66, 54, DANGER, 5)       # a cross: not permitted
    img.line(30, 54, 66, 18, DANGER, 5)
    img.save("OcxBmp/-1.bmp")
    img = Image(w, h, FIELD)
    img.frame(0, 0, w, h, LINE)
    orange = (230, 140, 40)
    for y in range(h):                        # a ring: offline
        for x in range(w):
            d = ((x - 48) ** 2 + (y - 36) ** 2) ** 0.5
            if 14 <= d <= 20:
                img.set(x, y, orange)
    img.line(36, 24, 60, 48, orange, 4)
    img.save("OcxBmp/-4.bmp")
    for n in range(7):
        img = Image(w, h, FIELD)
        img.frame(0, 0, w, h, LINE)
        draw_digit(img, 36, 16, 24, 40, str(n), ACCENT if n else MUTED, 5)
        img.save("OcxBmp/%d.bmp" % n)


def matrix_panel():
    # The matrix status panel: the background with its clock band, the clock's digits and colons,
    # and the card, fan, power and temperature pictures of the status widgets.
    folder = os.path.join("MatrixBmp", "Chinese")
    os.makedirs(os.path.join(OUT, folder), exist_ok=True)
    w, h = 640, 400
    bg = Image(w, h, BASE)
    bg.fill(0, 0, w, 40, TITLE)
    bg.fill(0, 40, w, 42, ACCENT)
    bg.frame(0, 0, w, h, LINE)
    bg.fill(20, 60, 620, 260, FIELD)          # the card cage
    bg.frame(20, 60, 620, 260, LINE)
    bg.fill(20, 280, 620, 380, FIELD)         # fans, power and temperature
    bg.frame(20, 280, 620, 380, LINE)
    bg.save(os.path.join(folder, "background.bmp"))
    for d in "0123456789":
        img = Image(16, 24, TITLE)
        draw_digit(img, 2, 2, 12, 20, d, TEXT, 2)
        img.save(os.path.join(folder, "time%s.bmp" % d))
        img = Image(12, 18, TITLE)
        draw_digit(img, 2, 2, 8, 14, d, MUTED, 2)
        img.save(os.path.join(folder, "date%s.bmp" % d))
    colon = Image(8, 24, TITLE)
    colon.fill(3, 7, 5, 9, TEXT)
    colon.fill(3, 15, 5, 17, TEXT)
    colon.save(os.path.join(folder, "timecolon.bmp"))
    dash = Image(8, 18, TITLE)
    dash.fill(1, 8, 7, 10, MUTED)
    dash.save(os.path.join(folder, "datecolon.bmp"))
    cards = {"CardEncode": ACCENT, "CardDecode": (90, 190, 120), "CardCPU": (200, 160, 60)}
    states = {"CardConnect": (90, 190, 120), "CardDisConnect": DIM, "CardAbnormal": DANGER,
              "CardOffline": MUTED, "CardOnline": ACCENT}
    for name, c in list(cards.items()):
        img = Image(48, 180, FIELD)
        img.fill(4, 4, 44, 176, c)
        img.frame(0, 0, 48, 180, LINE)
        img.save(os.path.join(folder, name.lower() + ".bmp"))
    for name, c in states.items():
        img = Image(12, 12, c)
        img.save(os.path.join(folder, name.lower() + ".bmp"))
    fans = {"FastFan": (90, 190, 120), "NormalFan": ACCENT, "SlowFan": (230, 140, 40), "NullFan": DIM}
    temps = {"HighTemp": DANGER, "NormalTemp": (90, 190, 120), "LowTemp": ACCENT, "NullTemp": DIM}
    power = {"PowerOff": DIM, "PowerOn": (90, 190, 120)}
    for group in (fans, temps, power):
        for name, c in group.items():
            img = Image(48, 48, FIELD)
            for y in range(48):
                for x in range(48):
                    if (x - 24) ** 2 + (y - 24) ** 2 <= 400:
                        img.set(x, y, c)
            img.save(os.path.join(folder, name.lower() + ".bmp"))
    bitmaps = ["BackGround_IsVisible=1", "BackGround_BmpPath=background.bmp"]
    names = (["Time%d" % d for d in range(10)] + ["Date%d" % d for d in range(10)] +
             ["TimeColon", "DateColon"] + list(cards) + list(states) + list(fans) + list(temps) + list(power))
    for name in names:
        bitmaps += ["%s_IsVisible=1" % name, "%s_BmpPath=%s.bmp" % (name, name.lower())]
    pos = ["BackGround_Pos=0,0,640,400"]
    # The clock in the title band: hh:mm:ss at the right, yyyy-mm-dd before it.
    x = 500
    for k in range(1, 9):
        width = 8 if k in (3, 6) else 16
        pos.append("Time%d_Pos=%d,8,%d,32" % (k, x, x + width))
        x += width
    x = 340
    for k in range(1, 11):
        width = 8 if k in (5, 8) else 12
        pos.append("Date%d_Pos=%d,11,%d,29" % (k, x, x + width))
        x += width
    for k in range(1, 12):
        left = 26 + (k - 1) * 54
        pos += ["CardType%d_Pos=%d,70,%d,250" % (k, left, left + 48),
                "CardStatus%d_Pos=%d,236,%d,248" % (k, left + 6, left + 18),
                "CardStatusEx%d_Pos=%d,236,%d,248" % (k, left + 30, left + 42)]
    for k in range(1, 4):
        pos.append("Fan%d_Pos=%d,300,%d,348" % (k, 40 + (k - 1) * 60, 88 + (k - 1) * 60))
        pos.append("Temp%d_Pos=%d,300,%d,348" % (k, 420 + (k - 1) * 60, 468 + (k - 1) * 60))
    for k in range(1, 3):
        pos.append("Power%d_Pos=%d,300,%d,348" % (k, 240 + (k - 1) * 80, 288 + (k - 1) * 80))
    write_ini(os.path.join(folder, "matrix_config.ini"),
              "[Bitmaps]\n" + "\n".join(bitmaps) + "\n\n[Position]\n" + "\n".join(pos) + "\n")


def face_pictures():
    """The face windows' pictures in client/resources/res: 354, the face shown when a picture
    cannot be read (a grey head and shoulders), and 353, the collapse bar of the face recognition
    window (rows 76, 101 and 126: normal, pressed and hovered; each 24 high: a 1-pixel edge at x 1,
    fill at 2-4, the arrow of the expanded window at 5-19, fill at 20-22, an edge at 23 and the
    arrow of the collapsed window at 25-39)."""
    global OUT
    kept = OUT
    OUT = os.path.join(HERE, "..", "client", "resources", "res")
    os.makedirs(OUT, exist_ok=True)
    face = Image(110, 130, (96, 110, 130))
    head = (170, 178, 190)
    for y in range(130):
        for x in range(110):
            dx, dy = (x - 55) / 24.0, (y - 50) / 30.0
            if dx * dx + dy * dy <= 1.0:
                face.set(x, y, head)
            sx, sy = (x - 55) / 46.0, (y - 130) / 40.0
            if sx * sx + sy * sy <= 1.0:
                face.set(x, y, head)
    face.frame(0, 0, 110, 130, LINE)
    face.save("bitmap-354.bmp")
    bar = Image(40, 150, BASE)
    for top, fill in ((76, LINE), (101, ACCENT_DARK), (126, LINE_HI)):
        bar.fill(2, top, 23, top + 24, fill)
        bar.fill(25, top, 40, top + 24, fill)
        for x in (1, 23):
            bar.fill(x, top, x + 1, top + 24, ACCENT)
        for i in range(5):  # up: collapse; down: expand
            bar.fill(12 - i, top + 9 + i, 13 + i, top + 10 + i, TEXT)
            bar.fill(32 - i, top + 14 - i, 33 + i, top + 15 - i, TEXT)
    bar.save("bitmap-353.bmp")
    OUT = kept


def main():
    os.makedirs(OUT, exist_ok=True)
    face_pictures()
    frame_image()
    caption_strips()
    combo_images()
    edit_image()
    header_images()
    xbutton_image()
    message_box()
    skin_buttons_and_slider()
    time_line_markers()
    notifier_image()
    write_ini("playback_graphics_config.ini", GRAPHICS)
    write_ini("public_config.ini", PUBLIC)
    write_ini("Msg_config.ini", MSG)
    login_images()
    write_ini("Login_Config.ini", LOGIN)
    state_pictures()
    matrix_panel()


if __name__ == "__main__":
    main()
