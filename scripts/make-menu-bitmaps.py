#!/usr/bin/env python3
"""Draws the program's own menu bitmaps into client/resources/res ("bitmap-ID.bmp", the key colour
around the picture): 295 "Search By Channel" (a camera) and 293 "Search By Device" (a recorder).
Standard library only; the output is committed.

    scripts/make-menu-bitmaps.py    (rewrites the files)
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("make_skin", os.path.join(HERE, "make-skin.py"))
skin = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(skin)
skin.OUT = os.path.join(HERE, "..", "client", "resources", "res")
Image = skin.Image

SIZE = 16
BODY = (45, 127, 210)
EDGE = (30, 92, 158)
LIGHT = (230, 234, 240)


def by_channel():
    """A camera: its body, the lens at the front and the mount below."""
    img = Image(SIZE, SIZE, skin.KEY)
    img.fill(1, 4, 11, 10, BODY)
    img.frame(1, 4, 11, 10, EDGE)
    for i in range(4):  # the lens, opening to the right
        img.fill(11, 6 - i // 2, 12 + i, 8 + i // 2, EDGE)
    img.fill(3, 6, 5, 8, LIGHT)
    img.fill(5, 10, 7, 13, EDGE)
    img.fill(3, 13, 9, 14, EDGE)
    img.save("bitmap-295.bmp")


def by_device():
    """A recorder: a flat box with its lights and a disk slot, the channels' cables on its back."""
    img = Image(SIZE, SIZE, skin.KEY)
    img.fill(1, 5, 15, 12, BODY)
    img.frame(1, 5, 15, 12, EDGE)
    img.fill(3, 7, 5, 9, LIGHT)
    img.fill(6, 7, 8, 9, (120, 200, 120))
    img.fill(9, 9, 14, 10, EDGE)
    for x in (3, 7, 11):
        img.fill(x, 2, x + 1, 5, EDGE)
    img.save("bitmap-293.bmp")


def main():
    os.makedirs(skin.OUT, exist_ok=True)
    by_channel()
    by_device()


if __name__ == "__main__":
    main()
