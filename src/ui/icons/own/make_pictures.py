#!/usr/bin/env python3
"""Writes the program's own line pictures into resources/SVG: simple 16-unit drawings in the
icon themes' style (one ink, the theme's ".ColorScheme-Text" colour, so that the program draws
them in the look's ink), for the pictures no installed theme has a fitting icon for.

usage: make_pictures.py RESOURCES_SVG_FOLDER"""
import math
import os
import sys

HEAD = ('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">\n'
        '  <style type="text/css" id="current-color-scheme">.ColorScheme-Text { color:#232629; }'
        '</style>\n')
INK = 'class="ColorScheme-Text"'


def svg(body):
    return HEAD + body + '</svg>\n'


def stroke(d, width=1, extra=''):
    return f'  <path {INK} fill="none" stroke="currentColor" stroke-width="{width}" {extra}d="{d}"/>\n'


def fill(d, opacity=1):
    o = f' fill-opacity="{opacity}"' if opacity != 1 else ''
    return f'  <path {INK} fill="currentColor"{o} d="{d}"/>\n'


def rect_path(x, y, w, h):
    return f'M{x} {y}h{w}v{h}h{-w}z'


def circle_path(cx, cy, r):
    return f'M{cx - r} {cy}a{r} {r} 0 1 0 {2 * r} 0a{r} {r} 0 1 0 {-2 * r} 0z'


pictures = {}

# --- shape styles: fill, stroke, both
for shape, path in (('RECTANGLE', rect_path(2.5, 3.5, 11, 9)),
                    ('RECTANGLE_ROUNDED', 'M5 3.5h6a2.5 2.5 0 0 1 2.5 2.5v4a2.5 2.5 0 0 1 -2.5 2.5h-6'
                                          'a2.5 2.5 0 0 1 -2.5 -2.5v-4a2.5 2.5 0 0 1 2.5 -2.5z'),
                    ('ELLIPSE', 'M1.5 8a6.5 4.5 0 1 0 13 0a6.5 4.5 0 1 0 -13 0z')):
    pictures[shape + '_STROKE'] = svg(stroke(path))
    pictures[shape + '_FILL'] = svg(fill(path, 0.45))
    pictures[shape + '_FILL_STROKE'] = svg(fill(path, 0.45) + stroke(path))

# --- tooltip positions: a balloon with its tail on a side
def balloon(tail):
    body = rect_path(3.5, 3.5, 9, 7)
    tails = {
        'BOTTOM_LEFT': 'M4.5 10.5l-1 4l4 -4', 'BOTTOM_CENTER': 'M6.5 10.5l1.5 4l1.5 -4',
        'BOTTOM_RIGHT': 'M8.5 10.5l4 4l-1 -4', 'TOP_LEFT': 'M4.5 3.5l-1 -3l4 3',
        'TOP_CENTER': 'M6.5 3.5l1.5 -3l1.5 3', 'TOP_RIGHT': 'M8.5 3.5l4 -3l-1 3',
        'LEFT_TOP': 'M3.5 4.5l-3 -1l3 3', 'LEFT_CENTER': 'M3.5 5.5l-3 1.5l3 1.5',
        'LEFT_BOTTOM': 'M3.5 7.5l-3 3l3 -1', 'RIGHT_TOP': 'M12.5 4.5l3 -1l-3 3',
        'RIGHT_CENTER': 'M12.5 5.5l3 1.5l-3 1.5', 'RIGHT_BOTTOM': 'M12.5 7.5l3 3l-3 -1',
        'CENTER': ''}
    out = stroke(body)
    if tails[tail]:
        out += stroke(tails[tail], 1, 'stroke-linejoin="round" ')
    else:
        out += fill(circle_path(8, 7, 1.5))
    return svg(out)


for t in ('BOTTOM_LEFT', 'BOTTOM_CENTER', 'BOTTOM_RIGHT', 'TOP_LEFT', 'TOP_CENTER', 'TOP_RIGHT',
          'LEFT_TOP', 'LEFT_CENTER', 'LEFT_BOTTOM', 'RIGHT_TOP', 'RIGHT_CENTER', 'RIGHT_BOTTOM',
          'CENTER'):
    pictures['TOOLTIP_' + t] = balloon(t)

# --- crop alignment to a corner: a frame with a block in the corner
for name, (x, y) in (('CROP_ALIGNLEFTTOP', (3, 3)), ('CROP_ALIGNRIGHTTOP', (9, 3)),
                     ('CROP_ALIGNLEFTBOTTOM', (3, 9)), ('CROP_ALIGNRIGHTBOTTOM', (9, 9))):
    pictures[name] = svg(stroke(rect_path(1.5, 1.5, 13, 13)) + fill(rect_path(x, y, 4, 4)))

# --- Porter-Duff operators: the source (circle, upper left) over the destination (square)
SRC = circle_path(6, 6, 4.5)
DST = rect_path(6.5, 6.5, 8, 8)
LENS = 'M6.5 10.5V6.5h4a4.5 4.5 0 0 1 -4 4z'  # where the two overlap (approximately)
def porter(show):
    parts = ''
    # the outlines of both, always
    outl = stroke(SRC, 0.8, 'stroke-dasharray="1.5 1" ') + stroke(DST, 0.8, 'stroke-dasharray="1.5 1" ')
    src_only = f'{SRC}{LENS}'
    dst_only = f'{DST}{LENS}'
    for part in show:
        if part == 'src':
            parts += f'  <path {INK} fill="currentColor" fill-rule="evenodd" fill-opacity="0.75" d="{src_only}"/>\n'
        elif part == 'dst':
            parts += f'  <path {INK} fill="currentColor" fill-rule="evenodd" fill-opacity="0.35" d="{dst_only}"/>\n'
        elif part == 'both-src':
            parts += fill(LENS, 0.75)
        elif part == 'both-dst':
            parts += fill(LENS, 0.35)
    return svg(outl + parts)


for name, show in (('CLEAR', []), ('SOURCE', ['src', 'both-src']), ('DESTINATION', ['dst', 'both-dst']),
                   ('SOURCE_OVER', ['src', 'dst', 'both-src']), ('DESTINATION_OVER', ['src', 'dst', 'both-dst']),
                   ('SOURCE_IN', ['both-src']), ('DESTINATION_IN', ['both-dst']),
                   ('SOURCE_OUT', ['src']), ('DESTINATION_OUT', ['dst']),
                   ('SOURCE_ATOP', ['dst', 'both-src']), ('DESTINATION_ATOP', ['src', 'both-dst'])):
    pictures['BLENDING_' + name] = porter(show)
pictures['COMPOSITION_XOR'] = porter(['src', 'dst'])

# --- blend modes: two overlapping circles, the overlap marked with the mode's sign
def blend(mark, shade):
    a, b = circle_path(5.5, 8, 4.5), circle_path(10.5, 8, 4.5)
    out = stroke(a) + stroke(b)
    out += fill('M8 4.3a4.5 4.5 0 0 1 0 7.4a4.5 4.5 0 0 1 0 -7.4z', shade)
    if mark:
        out += stroke(mark, 1, 'stroke-linecap="round" ')
    return svg(out)


SIGNS = {'PLUS': 'M3.5 8h3M5 6.5v3', 'MINUS': 'M3.5 8h3', 'MULTIPLY': 'M3.8 6.8l2.4 2.4M6.2 6.8l-2.4 2.4',
         'DIVIDE': 'M3.5 8h3M5 6.2v0.1M5 9.7v0.1', 'SCREEN': 'M12.5 6.5v3M11 8h3'}
for name, shade, sign in (('PLUS', 0.9, 'PLUS'), ('MINUS', 0.2, 'MINUS'), ('MULTIPLY', 0.8, 'MULTIPLY'),
                          ('SCREEN', 0.15, 'SCREEN'), ('OVERLAY', 0.55, None), ('DARKEN', 0.95, None),
                          ('LIGHTEN', 0.05, None), ('COLOR_DODGE', 0.1, None), ('COLOR_BURN', 0.85, None),
                          ('HARD_LIGHT', 0.65, None), ('SOFT_LIGHT', 0.4, None), ('DIFFERENCE', 0.5, 'MINUS'),
                          ('EXCLUSION', 0.3, 'MINUS'), ('CONTRAST', 0.7, None), ('INVERT', 1, None),
                          ('INVERT_RGB', 1, None), ('GRAIN_MERGE', 0.6, 'PLUS'), ('GRAIN_EXTRACT', 0.45, 'MINUS'),
                          ('LINEAR_DODGE', 0.1, 'PLUS'), ('LINEAR_BURN', 0.9, 'MINUS'), ('DIVIDE', 0.25, 'DIVIDE')):
    pictures['COMPOSITION_' + name] = blend(SIGNS.get(sign) if sign else None, shade)

# --- parameter presets: the curve each preset draws
def curve(points):
    d = 'M' + ' L'.join(f'{x:.2f} {y:.2f}' for x, y in points)
    return svg(stroke(rect_path(0.5, 0.5, 15, 15), 0.6, 'stroke-opacity="0.5" ') +
               stroke(d, 1.2, 'stroke-linejoin="round" '))


def zigzag(n):
    pts = []
    for i in range(2 * n + 1):
        pts.append((2 + 12 * i / (2 * n), 12 if i % 2 == 0 else 4))
    return pts


for i in range(1, 5):
    pictures[f'PARAM_PRESETS_ZIGZAG{i}'] = curve(zigzag(i))
pictures['PARAM_PRESETS_RECTANGLE'] = curve([(2, 12), (2, 4), (6, 4), (6, 12), (10, 12), (10, 4), (14, 4), (14, 12)])
pictures['PARAM_PRESETS_SINUSOID'] = curve([(2 + 12 * t / 40, 8 - 4 * math.sin(2 * math.pi * 2 * t / 40)) for t in range(41)])
pictures['PARAM_PRESETS_FADESINUSOID'] = curve(
    [(2 + 12 * t / 40, 8 - 5 * (1 - t / 40) * math.sin(2 * math.pi * 2 * t / 40)) for t in range(41)])

# --- audio waveform display modes of the timeline's layers: none, then growing detail
def wave(amplitude, off=False):
    out = ''
    xs = [2, 4, 6, 8, 10, 12, 14]
    hs = [0.3, 0.7, 1.0, 0.5, 0.85, 0.4, 0.2]
    for x, h in zip(xs, hs):
        half = max(0.5, 6 * h * amplitude)
        out += fill(rect_path(x - 0.5, 8 - half, 1, 2 * half))
    if off:
        out += stroke('M2 14L14 2', 1.2, 'stroke-linecap="round" ')
    return svg(out)


pictures['WAVEFORM0'] = wave(0.15)
pictures['WAVEFORM1'] = wave(0.45)
pictures['WAVEFORM2'] = wave(0.75)
pictures['WAVEFORM3'] = wave(1.0)
pictures['WAVEFORM0_OFF'] = wave(0.15, True)

# --- hue buttons of the HSL curves: a swatch of the hue in a ring
for name, colour in (('RED', '#e0302b'), ('YELLOW', '#e8c21a'), ('GREEN', '#35a845'),
                     ('CYAN', '#1fb3c8'), ('BLUE', '#2f66d6'), ('PINK', '#d23fb6')):
    pictures[f'{name}_STANDBY'] = svg(f'  <circle cx="8" cy="8" r="5" fill="{colour}"/>\n' +
                                      stroke(circle_path(8, 8, 6.5), 1))

# --- the curves pages' channel buttons: a curve over the channel's colour, filled when chosen
for name, colours in (('YCURVE', ['#9a9a9a']), ('UCURVE', ['#2f66d6']), ('VCURVE', ['#e0302b']),
                      ('YUVCURVE', ['#9a9a9a', '#2f66d6', '#e0302b'])):
    def channel(selected):
        out = ''
        for i, c in enumerate(colours):
            off = i * 1.5
            out += (f'  <path fill="none" stroke="{c}" stroke-width="1.4" '
                    f'd="M2 {13 - off}C6 {13 - off} 8 {3 + off} 14 {3 + off}"/>\n')
        frame = rect_path(0.5, 0.5, 15, 15)
        return svg((fill(frame, 0.25) if selected else '') + stroke(frame, 0.8) + out)
    pictures[name] = channel(False)
    pictures[name + '_SEL'] = channel(True)

# --- the style menu's looks: a swatch of each interface look (80 x 16: five pictures)
SWATCHES = ['#2b2b2b', '#3d6fb4', '#111111', '#c0c4c8', '#d8dadc']
body = ''.join(f'  <rect x="{i * 16 + 1.5}" y="1.5" width="13" height="13" rx="2" fill="{c}" '
               f'stroke="#808080"/>\n' for i, c in enumerate(SWATCHES))
pictures['144'] = ('<svg xmlns="http://www.w3.org/2000/svg" width="80" height="16" '
                   'viewBox="0 0 80 16">\n' + body + '</svg>\n')

if __name__ == '__main__':
    folder = sys.argv[1]
    for name, text in sorted(pictures.items()):
        with open(os.path.join(folder, name), 'w') as f:
            f.write(text)
    print(len(pictures), 'pictures')
