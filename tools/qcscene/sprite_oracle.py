#!/usr/bin/python3
"""Checks the "sprite" fixture against numpy, ImageMagick and the property-set decoder.

Usage: sprite_oracle.py QCSCENE PROPSETDUMP WORKDIR
Frames from `qcscene render`: the composed sprite equals numpy's "over" of its two squares blended
at half opacity over black (inside the group frame's dashed lines); the image duplicate is solid
green on every pixel; the animation object shows each picture's colour (as ImageMagick reads the
PNGs) exactly at the frames of that picture. Storage: `qcscene resave` keeps every object's
storage as `qcscene dump` lists it; the decoder finds the sprite's and the duplicate's sections
with their keys in order, "DuplicatedObject" holding the source's title. Prints "ok" at the end.
"""
import os
import subprocess
import sys

import numpy as np

QCSCENE, PROPSETDUMP, WORK = sys.argv[1:4]
SPRITE = "{65978F8B-69D4-48AC-AC38-F00590503BE6}"
DUPLICATE = "{BFFCB54D-BC35-4604-BBE4-34C0D5D5A28E}"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def run(*args):
    return subprocess.run([QCSCENE, *args], check=True, capture_output=True, text=True).stdout


def frame(project, f):
    out = os.path.join(WORK, "f%d.bgra" % f)
    w, h = map(int, run("render", "--project", project, "--frame", str(f), "--out", out).split()[:2])
    return np.fromfile(out, dtype=np.uint8).reshape(h, w, 4).astype(int)


os.makedirs(WORK, exist_ok=True)
listed = [line.split() for line in run("make-fixture", "sprite", WORK).split("\n") if line]
classes = [int(fields[1]) for fields in listed]
check(classes == [1, 11, 2, 34], "objects: %s" % listed)
project = os.path.join(WORK, "sprite.vproj")

# The composed sprite: red (20, 20)-(120, 120) under blue (70, 70)-(170, 170), as one picture at
# half opacity over the black scene.
model = np.zeros((240, 320, 4), dtype=float)
model[20:120, 20:120] = [0, 0, 255, 255]
model[70:170, 70:170] = [255, 0, 0, 255]
expected = model[..., :3] * 0.5
f = frame(project, 12)
inside = (slice(21, 169), slice(21, 169))
delta = np.abs(f[inside][..., :3] - expected[inside])
print("sprite: max |d| %.2f" % delta.max())
check(delta.max() <= 2, "sprite differs from numpy by %.2f" % delta.max())
check((f[21:169, 21:169, :3][model[21:169, 21:169, 3] == 0] == 0).all(), "sprite gaps not black")

# The image duplicate: the 60 x 40 green source scaled by two.
check((f[120:200, 200:320] == [0, 255, 0, 255]).all(), "duplicate not solid green")
check((f[20:60, 200:260] == [0, 255, 0, 255]).all(), "source not solid green")

# The animation: each picture for 10 frames, as ImageMagick reads the pictures.
for k, name in enumerate(["red.png", "green.png", "blue.png"]):
    rgb = subprocess.run(["convert", os.path.join(WORK, name), "-format", "%[pixel:p{0,0}]",
                          "info:-"], check=True, capture_output=True, text=True).stdout
    text = rgb.strip()
    colour = None
    if text.startswith("srgb(") and text.endswith(")"):
        r, g, b = (int(v) for v in text[5:-1].split(",")[:3])
        colour = [b, g, r]
    check(colour is not None, "%s reads as %s" % (name, rgb))
    for at in (10 * k, 10 * k + 9):
        shown = frame(project, at)[180:228, 10:74, :3]
        check(colour is not None and (shown == colour).all(),
              "animation frame %d is not %s" % (at, name))

# Storage.
resaved = os.path.join(WORK, "B.vproj")
run("resave", project, resaved)


def objects(path):
    return [line for line in run("dump", path).split("\n") if line.startswith("Scene0/Object")]


check(objects(project) == objects(resaved), "resave changes the objects' storages")


def section(fmtid, storage):
    out = subprocess.run(["/usr/bin/python3", PROPSETDUMP, project, fmtid, storage],
                         capture_output=True, text=True)
    rows = []
    for line in out.stdout.split("\n"):
        if line.startswith("  "):
            fields = line.split(None, 3)
            rows.append((fields[1], fields[-1]))
    return rows


sprite = section(SPRITE, "Scene0/Object0")
check([k for k, _ in sprite] == ["FillBackground", "BackgroundColor", "BackgroundAlfa",
                                 "UseAsContainer", "ShowEffectsInEditMode"],
      "sprite keys %s" % sprite)
duplicate = section(DUPLICATE, "Scene0/Object2")
check([k for k, _ in duplicate] == [
    "SourceType", "UseAsContainer", "StretchImage", "FillBackground", "BackgroundColor", "Mode",
    "DuplicatedObject", "DuplicatedSceneID", "LoopMode", "Reframing", "PlayingBackwards",
    "UseAudioStretchMode", "AudioStretchingMode", "AudioStretchingAntialiasing", "AudioVolume",
    "AudioTrack"], "duplicate keys %s" % duplicate)
check(dict(duplicate).get("DuplicatedObject") == repr(listed[1][2] + " " + listed[1][3]),
      "DuplicatedObject %s for %s" % (dict(duplicate).get("DuplicatedObject"), listed[1]))
print("FAILED" if failures else "ok")
sys.exit(1 if failures else 0)
