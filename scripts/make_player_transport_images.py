#!/usr/bin/env python3
"""Draws the pictures of the player's transport bar into resources/PNG.

Buttons (24 x 24 RGBA, four states: normal, highlighted, pressed, disabled) on the bar's light
ground: play, pause, stop, previous and next frame, repeat, shuffle, volume, mute, full screen
and back from full screen; "reply_active_" and "shuffle_active_" in the accent colour. The
position slider's track (background, played part, masks, range) and thumb, and the volume and
level bars.
"""
import math
import os
import sys

from pngfile import png

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "PNG")

PLAIN = {"normal": (70, 84, 100), "highlighted": (20, 110, 200),
         "pressed": (10, 60, 120), "disabled": (190, 196, 204)}
ACTIVE = {"normal": (0, 120, 215), "highlighted": (40, 150, 240),
          "pressed": (0, 80, 160), "disabled": (150, 180, 210)}

RECORD = {"normal": (215, 40, 40), "highlighted": (240, 70, 60),
          "pressed": (160, 20, 20), "disabled": (210, 180, 180)}


def tri_right(x, y, x0=7, x1=18):
    return x0 <= x <= x1 and abs(y - 11.5) <= (x1 - x) * 0.55 + 0.5


def tri_left(x, y, x0=6, x1=17):
    return x0 <= x <= x1 and abs(y - 11.5) <= (x - x0) * 0.55 + 0.5


def play(x, y):
    return tri_right(x, y, 7, 19)


def pause(x, y):
    return 5 <= y <= 18 and (6 <= x <= 9 or 14 <= x <= 17)


def record(x, y):
    return math.hypot(x - 11.5, y - 11.5) <= 6.5


def stop(x, y):
    return 6 <= x <= 17 and 6 <= y <= 17


def prev(x, y):
    return (5 <= x <= 7 and 6 <= y <= 17) or tri_left(x, y, 8, 18)


def nxt(x, y):
    return (16 <= x <= 18 and 6 <= y <= 17) or tri_right(x, y, 5, 15)


def repeat(x, y):
    r = math.hypot(x - 11.5, y - 11.5)
    ring = 5.5 <= r <= 8 and not (x > 13 and y < 10)
    arrow = 13 <= x <= 19 and 2 <= y <= 9 and (y - 2) >= (x - 13) * 0.9
    return ring or arrow


def shuffle(x, y):
    a = abs((y - 6) - (x - 4) * 12 / 14) <= 1.2 and 4 <= x <= 18
    b = abs((y - 18) + (x - 4) * 12 / 14) <= 1.2 and 4 <= x <= 18
    heads = 17 <= x <= 20 and (4 <= y <= 8 or 16 <= y <= 20)
    return a or b or heads


def speaker(x, y):
    box = 4 <= x <= 8 and 9 <= y <= 14
    cone = 8 <= x <= 13 and abs(y - 11.5) <= (x - 8) * 1.1 + 2.5
    return box or cone


def volume(x, y):
    r = math.hypot(x - 12, y - 11.5)
    waves = x >= 15 and (5.5 <= r <= 6.8 or 8.5 <= r <= 9.8)
    return speaker(x, y) or waves


def mute(x, y):
    cross = 15 <= x <= 21 and 8 <= y <= 15 and (abs((x - 15) - (y - 8)) <= 1 or
                                                 abs((x - 15) - (15 - y)) <= 1)
    return speaker(x, y) or cross


def corners(x, y, outward):
    def corner(cx, cy, dx, dy):
        ax, ay = (x - cx) * dx, (y - cy) * dy
        return (0 <= ax <= 6 and 0 <= ay <= 1) or (0 <= ay <= 6 and 0 <= ax <= 1)
    if outward:
        return (corner(4, 4, 1, 1) or corner(19, 4, -1, 1) or corner(4, 19, 1, -1) or
                corner(19, 19, -1, -1))
    return (corner(9, 9, -1, -1) or corner(14, 9, 1, -1) or corner(9, 14, -1, 1) or
            corner(14, 14, 1, 1))


def fullscreen(x, y):
    return corners(x, y, True)


def screen(x, y):
    return corners(x, y, False)


def write(name, data):
    with open(os.path.join(ROOT, name), "wb") as f:
        f.write(data)


def button(name, shape, colours):
    for state, rgb in colours.items():
        write(f"{name}{state}",
              png(24, 24, lambda x, y, rgb=rgb: rgb + (255,) if shape(x, y) else (0, 0, 0, 0)))


def bar(name, width, height, rgb, alpha=255):
    write(name, png(width, height, lambda x, y: rgb + (alpha,)))


def mask(name, side):
    """An alpha mask that rounds one end of the track: opaque inside the half circle."""
    h = 12

    def pixel(x, y):
        if side == "left":
            inside = x >= h / 2 or math.hypot(x + 0.5 - h / 2, y + 0.5 - h / 2) <= h / 2
        else:
            inside = math.hypot(x + 0.5, y + 0.5 - h / 2) <= h / 2
        return (255, 255, 255, 255 if inside else 0)
    write(name, png(h if side == "left" else h // 2, h, pixel))


def thumb(name, rgb):
    def pixel(x, y):
        r = math.hypot(x - 5.5, y - 5.5)
        if r <= 4.2:
            return rgb + (255,)
        if r <= 5.5:
            return (255, 255, 255, 255)
        return (0, 0, 0, 0)
    write(name, png(12, 12, pixel))


def main():
    os.makedirs(ROOT, exist_ok=True)
    for name, shape in (("play_", play), ("pause_", pause), ("stop_", stop),
                        ("prevtrack_", prev), ("nexttrack_", nxt), ("reply_", repeat),
                        ("shuffle_", shuffle), ("volume_", volume), ("mute_", mute),
                        ("fullscreen_", fullscreen), ("screen_", screen)):
        button(name, shape, PLAIN)
    button("reply_active_", repeat, ACTIVE)
    button("shuffle_active_", shuffle, ACTIVE)
    # The recorder bar: record (a red dot), pause while recording, input volume and mute.
    button("record_play_", record, RECORD)
    button("record_pause_", pause, RECORD)
    button("rec_volume_", volume, PLAIN)
    button("rec_mute_", mute, PLAIN)
    # The position slider: a 12-pixel track, its played part, the ends' masks, the thumb.
    bar("SLIDER_BACKGROUND", 8, 12, (200, 208, 218))
    bar("SLIDER_BACKGROUND_DISBALED", 8, 12, (225, 229, 234))
    bar("SLIDER_BACKGROUND_PLAY", 8, 12, (0, 120, 215))
    bar("SLIDER_BACKGROUND_MASK", 8, 12, (255, 255, 255))
    bar("BACKGROUND_RANGE", 8, 12, (230, 60, 60), 160)
    mask("SLIDER_BACKGROUND_MASK_LEFT", "left")
    mask("SLIDER_BACKGROUND_MASK_RIGHT", "right")
    thumb("pointer_normal", (0, 120, 215))
    thumb("pointer_selnormal", (0, 120, 215))
    thumb("pointer_highlighted", (40, 150, 240))
    thumb("pointer_pressed", (0, 80, 160))
    thumb("pointer_disabled", (190, 196, 204))
    # The volume bar, the recorder's volume bar and the level meters.
    bar("VSLIDER_BACKGROUND", 8, 8, (200, 208, 218))
    bar("VSLIDER_BACKGROUND_PLAY", 8, 8, (0, 120, 215))
    bar("RVSLIDER_BACKGROUND", 8, 8, (200, 208, 218))
    bar("RVSLIDER_BACKGROUND_PLAY", 8, 8, (215, 60, 40))
    bar("SVSLIDER_BACKGROUND", 8, 8, (40, 44, 52))
    bar("SVSLIDER_BACKGROUND_PLAY", 8, 8, (60, 190, 80))
    return 0


if __name__ == "__main__":
    sys.exit(main())
