#!/usr/bin/env python3
"""Draws the pictures of the frame line into resources/SVG and resources/PNG.

Cell pictures (SVG at the cell sizes of 96 dpi): the empty, full and text frame (116 x 72) and
the empty, ready and full effect (32 x 32), each for the light theme (plain name and "_LIGHT"),
"_WHITE" and "_BLACK". The remove buttons (16 x 16 PNG): red and grey squares with a white cross.
"""
import os

from pngfile import png

HERE = os.path.dirname(os.path.abspath(__file__))
SVG = os.path.join(HERE, "..", "resources", "SVG")
PNG = os.path.join(HERE, "..", "resources", "PNG")

THEMES = {
    "": {"line": "#9aa3ad", "fill": "#ffffff", "empty": "#e6e9ec", "ink": "#6a737d",
         "accent": "#3b7dd8"},
    "_LIGHT": {"line": "#9aa3ad", "fill": "#ffffff", "empty": "#e6e9ec", "ink": "#6a737d",
               "accent": "#3b7dd8"},
    "_WHITE": {"line": "#a8b0b8", "fill": "#ffffff", "empty": "#eef0f2", "ink": "#707880",
               "accent": "#3b7dd8"},
    "_BLACK": {"line": "#5c6670", "fill": "#2a2f35", "empty": "#363c43", "ink": "#aab4be",
               "accent": "#5aa0ff"},
}


def frame(c, kind):
    w, h = 116, 72
    body = ""
    if kind == "EMPTY":
        body = (f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="3" fill="{c["empty"]}" '
                f'stroke="{c["line"]}" stroke-dasharray="3 2"/>')
    elif kind == "FULL":
        body = (f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="3" fill="{c["fill"]}" '
                f'stroke="{c["line"]}"/>')
    else:  # TEXT: the add cell
        body = (f'<rect x="1" y="1" width="{w - 2}" height="{h - 2}" rx="4" fill="{c["fill"]}" '
                f'stroke="{c["accent"]}" stroke-width="2" stroke-dasharray="6 3"/>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">\n  {body}\n</svg>\n')


def effect(c, kind):
    parts = []
    if kind == "EMPTY":
        parts.append(f'<rect x="0.5" y="0.5" width="31" height="31" rx="3" fill="{c["empty"]}" '
                     f'stroke="{c["line"]}" stroke-dasharray="3 2"/>')
    else:
        parts.append(f'<rect x="0.5" y="0.5" width="31" height="31" rx="3" fill="{c["fill"]}" '
                     f'stroke="{c["line"]}"/>')
        if kind == "READY":  # no transition: an outlined plus
            parts.append(f'<path d="M16 9v14M9 16h14" stroke="{c["ink"]}" stroke-width="2"/>')
        else:  # a transition: two overlapping squares
            parts.append(f'<rect x="6" y="8" width="13" height="13" fill="{c["accent"]}" '
                         f'opacity="0.6"/>')
            parts.append(f'<rect x="13" y="12" width="13" height="13" fill="{c["accent"]}"/>')
    body = "\n  ".join(parts)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">'
            f'\n  {body}\n</svg>\n')


def remove_button(colour):
    def pixel(x, y):
        if x in (0, 15) and y in (0, 15):
            return (0, 0, 0, 0)
        d1, d2 = abs(x - y), abs(x + y - 15)
        if 4 <= x <= 11 and 4 <= y <= 11 and (d1 <= 1 or d2 <= 1):
            return (255, 255, 255, 255)
        return colour + (255,)
    return png(16, 16, pixel)


def main():
    for suffix, colours in THEMES.items():
        for kind in ("EMPTY", "FULL", "TEXT"):
            with open(os.path.join(SVG, f"FL_{kind}FRAME{suffix}"), "w") as f:
                f.write(frame(colours, kind))
        for kind in ("EMPTY", "READY", "FULL"):
            with open(os.path.join(SVG, f"FL_{kind}EFFECT{suffix}"), "w") as f:
                f.write(effect(colours, kind))
    with open(os.path.join(PNG, "FL_REMOVEBLOCK"), "wb") as f:
        f.write(remove_button((214, 48, 49)))
    with open(os.path.join(PNG, "FL_GREMOVEBLOCK"), "wb") as f:
        f.write(remove_button((160, 166, 172)))


if __name__ == "__main__":
    main()
