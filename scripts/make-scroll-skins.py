#!/usr/bin/env python3
"""Draws the shared skin's scroll-bar picture ("scrollbar.bmp", key ScrollbarImage of
public_config.ini) into the default interface set (client/resources/Interface/Default), in the
grid the skinned scroll frame reads: four state columns (normal, hover, pressed, disabled) of
16-pixel cells, nine rows (up, down, left and right arrows, vertical and horizontal thumbs,
vertical and horizontal tracks, the corner between two bars). Standard library only; the output
is committed.

    scripts/make-scroll-skins.py    (rewrites the file)
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("make_skin", os.path.join(HERE, "make-skin.py"))
skin = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(skin)
Image = skin.Image

CELL = 16
# (face, border, glyph) per state column.
STATES = [((42, 49, 60), skin.LINE_HI, skin.TEXT), ((58, 70, 86), (110, 170, 230), skin.TEXT),
          (skin.ACCENT_DARK, skin.ACCENT, skin.TEXT), ((36, 41, 50), (50, 56, 66), skin.DIM)]
THUMBS = [(skin.LINE_HI, (120, 132, 148)), ((110, 150, 196), (150, 190, 235)), (skin.ACCENT, (110, 170, 230)),
          ((50, 56, 66), (60, 66, 76))]


def arrow(img, x0, y0, direction, c):
    # A filled triangle of 4 rows pointing in direction, centred in the cell.
    cx, cy = x0 + CELL // 2, y0 + CELL // 2
    for i in range(4):
        if direction == "up":
            img.fill(cx - 1 - i, cy - 2 + i, cx + 1 + i, cy - 1 + i, c)
        elif direction == "down":
            img.fill(cx - 4 + i, cy - 1 + i, cx + 4 - i, cy + i, c)
        elif direction == "left":
            img.fill(cx - 2 + i, cy - 1 - i, cx - 1 + i, cy + 1 + i, c)
        else:
            img.fill(cx - 1 + i, cy - 4 + i, cx + i, cy + 4 - i, c)


def scrollbar():
    img = Image(CELL * 4, CELL * 9, skin.FIELD)
    for col, (face, border, glyph) in enumerate(STATES):
        x0 = col * CELL
        for row, direction in enumerate(("up", "down", "left", "right")):
            y0 = row * CELL
            img.fill(x0, y0, x0 + CELL, y0 + CELL, face)
            img.frame(x0, y0, x0 + CELL, y0 + CELL, border)
            arrow(img, x0, y0, direction, glyph)
        fill, edge = THUMBS[col]
        # Thumbs: a rounded bar 2 pixels in from the long sides; the 4-pixel caps stay unstretched.
        y0 = 4 * CELL
        img.fill(x0 + 3, y0 + 1, x0 + CELL - 3, y0 + CELL - 1, fill)
        img.fill(x0 + 4, y0, x0 + CELL - 4, y0 + 1, edge)
        img.fill(x0 + 4, y0 + CELL - 1, x0 + CELL - 4, y0 + CELL, edge)
        img.fill(x0 + 2, y0 + 2, x0 + 3, y0 + CELL - 2, edge)
        img.fill(x0 + CELL - 3, y0 + 2, x0 + CELL - 2, y0 + CELL - 2, edge)
        y0 = 5 * CELL
        img.fill(x0 + 1, y0 + 3, x0 + CELL - 1, y0 + CELL - 3, fill)
        img.fill(x0, y0 + 4, x0 + 1, y0 + CELL - 4, edge)
        img.fill(x0 + CELL - 1, y0 + 4, x0 + CELL, y0 + CELL - 4, edge)
        img.fill(x0 + 2, y0 + 2, x0 + CELL - 2, y0 + 3, edge)
        img.fill(x0 + 2, y0 + CELL - 3, x0 + CELL - 2, y0 + CELL - 2, edge)
        # Tracks: the field with a line along the inner edge.
        track = skin.FIELD if col != 3 else skin.BASE
        img.fill(x0, 6 * CELL, x0 + CELL, 7 * CELL, track)
        img.fill(x0, 6 * CELL, x0 + 1, 7 * CELL, skin.LINE)
        img.fill(x0, 7 * CELL, x0 + CELL, 8 * CELL, track)
        img.fill(x0, 7 * CELL, x0 + CELL, 7 * CELL + 1, skin.LINE)
        img.fill(x0, 8 * CELL, x0 + CELL, 9 * CELL, skin.FIELD)
    img.save("scrollbar.bmp")


if __name__ == "__main__":
    os.makedirs(skin.OUT, exist_ok=True)
    os.chdir(skin.OUT)
    scrollbar()
