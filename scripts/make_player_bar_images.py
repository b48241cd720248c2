#!/usr/bin/env python3
"""Draws the pictures of the player's add-on bar buttons into resources/PNG.

Two buttons, each in four states (normal, highlighted, pressed, disabled) and two looks (plain and
active): "ontop_*" is a pin, "playlist_*" three lines with a play mark. 24 x 24 RGBA on a
transparent ground; the bar behind them is black.
"""
import os
import sys

from pngfile import png

SIDE = 24

# State colours of the plain and the active look.
PLAIN = {"normal": (170, 170, 170), "highlighted": (255, 255, 255),
         "pressed": (120, 120, 120), "disabled": (70, 70, 70)}
ACTIVE = {"normal": (224, 160, 0), "highlighted": (255, 200, 64),
          "pressed": (176, 112, 0), "disabled": (96, 72, 24)}


def pin(x, y):
    head = (x - 11.5) ** 2 + (y - 7.5) ** 2 <= 5.2 ** 2
    bar = 6 <= x <= 17 and 12 <= y <= 13
    needle = 11 <= x <= 12 and 14 <= y <= 21
    return head or bar or needle


def play_list(x, y):
    lines = 3 <= x <= 14 and y in (5, 6, 11, 12, 17, 18)
    mark = 16 <= x <= 21 and abs(y - 11.5) <= (21 - x) * 0.9 + 0.5 and 6 <= y <= 17
    return lines or mark


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "PNG")
    os.makedirs(root, exist_ok=True)
    for name, shape in (("ontop", pin), ("playlist", play_list)):
        for look, colours in (("", PLAIN), ("active_", ACTIVE)):
            for state, rgb in colours.items():
                def pixel(x, y, rgb=rgb):
                    return rgb + (255,) if shape(x, y) else (0, 0, 0, 0)
                path = os.path.join(root, f"{name}_{look}{state}")
                with open(path, "wb") as f:
                    f.write(png(SIDE, SIDE, pixel))
    return 0


if __name__ == "__main__":
    sys.exit(main())
