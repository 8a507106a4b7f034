#!/usr/bin/env python3
"""Draws the PTZ panel's skin into the default interface set (client/resources/Interface/Default):
"PTZ_config.ini" with every control of the panel, and its four state backgrounds (165 x 630, the
short panel being the top 330 pixels; the rounded corners in the magenta key the panel's shape is
cut from). Standard library only; the output is committed.

    scripts/make-ptz-skins.py       (rewrites the files)
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("make_skin", os.path.join(HERE, "make-skin.py"))
skin = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(skin)
Image, BASE, TITLE, LINE, LINE_HI, ACCENT, ACCENT_DARK, TEXT, DIM, FIELD = (
    skin.Image, skin.BASE, skin.TITLE, skin.LINE, skin.LINE_HI, skin.ACCENT, skin.ACCENT_DARK, skin.TEXT,
    skin.DIM, skin.FIELD)

W, H = 165, 630
STATES = {"Up": ((42, 49, 60), LINE_HI), "Over": (ACCENT, (110, 170, 230)), "Down": (ACCENT_DARK, ACCENT),
          "Disable": ((36, 41, 50), (50, 56, 66))}


def arrow(dx, dy):
    """A glyph: a short shaft with a head pointing along (dx, dy)."""
    def draw(img, x0, y0, w, h, c):
        cx, cy = x0 + w // 2, y0 + h // 2
        n = 7
        tx, ty = cx + dx * n, cy + dy * n
        img.line(cx - dx * n, cy - dy * n, tx, ty, c, 2)
        # The head: two strokes back from the tip.
        for sx, sy in ((-dy, dx), (dy, -dx)):
            img.line(tx, ty, tx - dx * 5 + sx * 4, ty - dy * 5 + sy * 4, c, 2)
    return draw


def plus(img, x0, y0, w, h, c):
    cx, cy = x0 + w // 2, y0 + h // 2
    img.fill(cx - 6, cy - 1, cx + 6, cy + 1, c)
    img.fill(cx - 1, cy - 6, cx + 1, cy + 6, c)


def minus(img, x0, y0, w, h, c):
    cx, cy = x0 + w // 2, y0 + h // 2
    img.fill(cx - 6, cy - 1, cx + 6, cy + 1, c)


def padlock(img, x0, y0, w, h, c):
    cx, cy = x0 + w // 2, y0 + h // 2
    img.fill(cx - 6, cy - 1, cx + 7, cy + 8, c)
    img.frame(cx - 4, cy - 8, cx + 5, cy, c)
    img.frame(cx - 3, cy - 7, cx + 4, cy, c)


# Buttons: key, rectangle, text (None: none), glyph.
COL = (12, 62, 112)
ROW = (58, 90, 122)
PAD = 42, 28
DIRECTIONS = [("Leftup", 0, 0, (-1, -1)), ("Up", 1, 0, (0, -1)), ("Rightup", 2, 0, (1, -1)),
              ("Left", 0, 1, (-1, 0)), ("Right", 2, 1, (1, 0)),
              ("Leftdown", 0, 2, (-1, 1)), ("Down", 1, 2, (0, 1)), ("Rightdown", 2, 2, (1, 1))]
BUTTONS = [("Simulate", (8, 28, 80, 50), "Simulate", None), ("Sit", (85, 28, 157, 50), "Sit", None)]
for key, col, row, (dx, dy) in DIRECTIONS:
    x, y = COL[col], ROW[row]
    BUTTONS.append((key, (x, y, x + PAD[0], y + PAD[1]), None, arrow(dx, dy)))
BUTTONS.append(("Lock", (COL[1], ROW[1], COL[1] + PAD[0], ROW[1] + PAD[1]), None, padlock))
LENS = [("zoom", "Addzoom", "Reducezoom", 184), ("focus", "Addfocus", "Reducefocus", 212),
        ("iris", "Addaperture", "Reduceaperture", 240)]
for _, add, reduce, y in LENS:
    BUTTONS.append((add, (74, y, 113, y + 24), None, plus))
    BUTTONS.append((reduce, (118, y, 157, y + 24), None, minus))
BUTTONS += [
    ("Switch", (8, 298, 80, 322), "Close", None),
    ("Advanced", (85, 298, 157, 322), "More", None),
    ("Confirmpoint", (8, 386, 80, 410), None, None),
    ("Setpoint", (85, 386, 157, 410), None, None),
    ("Onloop", (8, 466, 80, 490), None, None),
    ("Setloop", (85, 466, 157, 490), None, None),
    ("Onlight", (8, 520, 80, 544), None, None),
    ("Onrainbrush", (85, 520, 157, 544), None, None),
    ("Onptzmenu", (8, 550, 80, 574), None, None),
    ("Onautoround", (85, 550, 157, 574), None, None),
    ("Otherone", (8, 580, 80, 604), None, None),
    ("Othertwo", (85, 580, 157, 604), None, None),
]
TIPS = {"Sit": "Box zoom", "Up": "Up", "Left": "Left", "Down": "Down", "Right": "Right", "Leftup": "Left up",
        "Leftdown": "Left down", "Rightdown": "Right down", "Rightup": "Right up"}
# The labels left of the lens buttons are as wide as the longest of their texts ("Focus").
LABELS = [("PtzName", (10, 6, 155, 24)), ("Step", (10, 155, 60, 177)), ("Zoom", (10, 186, 72, 206)),
          ("Focus", (10, 214, 72, 234)), ("Aperture", (10, 242, 72, 262)), ("SetPoint", (10, 336, 155, 354)),
          ("LoopPoint", (10, 416, 155, 434)), ("Other", (10, 498, 155, 516))]
COMBOS = [("Point", (8, 356, 157, 380)), ("Loop", (8, 436, 157, 460))]
SLIDER = (62, 156, 157, 176)


def paint_base(img):
    img.fill(0, 0, W, 26, TITLE)
    img.line(8, 278, W - 8, 278, LINE)
    img.fill(0, 330, W, 332, LINE)  # where the short panel ends
    for _, (x0, y0, x1, y1) in COMBOS:
        img.fill(x0, y0, x1, y1, FIELD)
        img.frame(x0, y0, x1, y1, LINE)
        skin.glyph_arrow_down(img, x1 - 10, (y0 + y1) // 2, TEXT)
    x0, y0, x1, y1 = SLIDER
    img.fill(x0, (y0 + y1) // 2 - 2, x1, (y0 + y1) // 2 + 2, LINE)
    img.frame(0, 0, W, H, LINE_HI)


def backgrounds():
    names = {}
    for state, (fill, border) in STATES.items():
        img = Image(W, H, BASE)
        paint_base(img)
        for key, (x0, y0, x1, y1), _, glyph in BUTTONS:
            img.fill(x0, y0, x1, y1, fill)
            img.frame(x0, y0, x1, y1, border)
            if glyph:
                glyph(img, x0, y0, x1 - x0, y1 - y0, TEXT if state != "Disable" else DIM)
        img.round_corners(8)
        name = "ptz_%s.bmp" % state.lower()
        img.save(name)
        names[state] = name
    return names


def main():
    names = backgrounds()
    text = "; The PTZ panel (generated by scripts/make-ptz-skins.py).\n[MainSettings]\n"
    text += "".join("BackImage_%s=%s\n" % (s, names[s]) for s in ("Up", "Over", "Down", "Disable"))
    text += "MainWindow_Size=%d,%d\n\n[MainButtons]\n" % (W, H)
    for key, rect, caption, _ in BUTTONS:
        text += "%s_IsVisible=1\n%s_Position=%d,%d,%d,%d\n" % ((key, key) + tuple(rect))
        if caption:
            text += "%s_Text=%s\n%s_TextColor=230,234,240\n" % (key, caption, key)
        if key in TIPS:
            text += "%s_TipText=%s\n" % (key, TIPS[key])
    text += "\n[InfoBox]\n"
    for key, rect in LABELS:
        text += "%s_IsVisible=1\n%s_Position=%d,%d,%d,%d\n%s_TextColor=230,234,240\n" % ((key, key) + rect + (key,))
    text += "\n[EditBox]\n"
    for key, rect in COMBOS:
        text += "%s_IsVisible=1\n%s_Position=%d,%d,%d,%d\n" % ((key, key) + rect)
    text += "\n[Slider]\nStepLength_IsVisible=1\nStepLength_Position=%d,%d,%d,%d\n" % SLIDER
    text += ("BackImage_Normal=slider_thumb.bmp\nBackImage_Over=slider_thumb_over.bmp\n"
             "BackImage_Down=slider_thumb_down.bmp\nBackImage_Disable=slider_thumb_disable.bmp\n")
    with open(os.path.join(skin.OUT, "PTZ_config.ini"), "w", newline="\r\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
