#!/usr/bin/python3
"""Edit sessions on the running program through its automation channel, judged by the saved file.

The program (quillcut --automation) edits a project of three short clips made by ffmpeg; after a
step the project is saved and the saved file is the judge: qcscene renders its frames and qcexport
exports it, and the canvas's frame, the player's frame and the Export tab's output must show the
same pictures (within the encoder's loss).

  random SEED... --steps N [--check-every K]
      Seeded scripts of commands of every kind (drop, move, trim of each edge, split, delete, copy
      and paste, transition and effect templates, effect parameters and key points, layers added,
      hidden and locked, text, undo, redo, save and reopen, proxies on and off). After every step
      the canvas is compared at sampled frames; every K steps and at the end the player and an
      export from the Export tab too. On a failure: the seed, the step, and the shortest failing
      script found by delta debugging (each trial from a fresh copy of the project).
  replay SCRIPT
      One script, as a failure prints it (JSON), checked after every step.
  long-session
      Over forty edits of every kind, undo to the start, redo to the end and a save, the canvas,
      the player and the Export tab against qcexport at five frames after each of the three; then
      splits, undo and redo, and an export whose transition frames equal those before the splits;
      then a sound dragged with Ctrl onto a row with no room: its new row is drawn and the next
      export plays it.

Environment (set by the shell scenario through lib.sh): QUILLCUT, QCDRIVE's socket SOCK, QCSCENE,
QCEXPORT, QCTIMELINE, WORK.
"""
import json
import math
import os
import random
import shutil
import socket
import subprocess
import sys
import time

import numpy as np
from PIL import Image

ENV = os.environ
WORK = ENV["WORK"]
SOCK = ENV["SOCK"]
W, H, RATE = 320, 180, 25
CLIPS = [("a", "testsrc2"), ("b", "smptebars"), ("c", "rgbtestsrc")]
# PSNR (dB) a frame drawn from the originals keeps against the saved file's: the canvas and the
# player draw what qcscene renders; the exports went through H.264 at CRF 21.
DRAWN_DB, ENCODED_DB = 30.0, 28.0
# A canvas drawing from the half-size proxies keeps at least this much against the originals.
PROXY_DB = 15.0
# The rows of the frame the player's time code covers.
TIME_CODE_ROWS = 45


class Failure(Exception):
    pass


# ---- the automation channel ---------------------------------------------------------------------


def request(line, timeout=60.0, connect_wait=None):
    """One request line, one JSON reply line; the channel waited for up to connect_wait seconds
    (the timeout when None; 0: one try, for a program that may be closing)."""
    deadline = time.time() + (timeout if connect_wait is None else connect_wait)
    while True:
        try:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.settimeout(timeout)
            s.connect(SOCK)
            break
        except OSError:
            s.close()
            if time.time() >= deadline:
                raise Failure("no automation channel for: " + line)
            time.sleep(0.05)
    with s:
        s.sendall(line.encode() + b"\n")
        data = b""
        while not data.endswith(b"\n"):
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    if not data:
        raise Failure("no reply to: " + line)
    return json.loads(data)


def drive(line, must=True):
    reply = request(line)
    if must and not reply.get("ok"):
        raise Failure("%s: %s" % (line, reply.get("error")))
    return reply


def settle():
    drive("settle")


def run(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)
    if r.returncode != 0:
        raise Failure("%s: %s" % (" ".join(cmd[:3]), (r.stderr or r.stdout)[-400:]))
    return r.stdout


# ---- the program --------------------------------------------------------------------------------


class Program:
    def __init__(self, project):
        self.project = project
        self.proc = None

    def start(self):
        log = open(os.path.join(WORK, "out.log"), "a")
        self.proc = subprocess.Popen([ENV["QUILLCUT"], "--automation", self.project],
                                     stdout=log, stderr=subprocess.STDOUT)
        deadline = time.time() + 60
        while True:
            try:
                if request("ready", timeout=5).get("ready"):
                    break
            except (Failure, OSError, ValueError):
                pass
            if time.time() > deadline or self.proc.poll() is not None:
                raise Failure("the program did not start")
            time.sleep(0.1)
        for wizard in ("CObjectPositionWizard", "CMoveObjectPositionWizard",
                       "CMoveMapPositionWizard"):
            drive("answer modal %s 1 --standing" % wizard)
        settle()
        # The canvas at 100 %: its paper is the frame pixel for pixel.
        drive("control 22112 set-pos 500")
        settle()

    def stop(self):
        if not self.proc:
            return
        try:
            # Nothing is saved at the close: the saved file is the step's own. (An answer queued
            # before the quit for a question that does not come holds the close back.)
            drive("quit", must=False)
            deadline = time.time() + 10
            while time.time() < deadline:
                try:
                    self.proc.wait(timeout=0.5)
                    break
                except subprocess.TimeoutExpired:
                    pass
                # Still up: a question holds the close back (a channel already closed is the
                # program on its way out, not waited for).
                try:
                    if request("dump ui", timeout=5, connect_wait=0).get("modals"):
                        drive("answer task 7", must=False)
                except (Failure, OSError, ValueError):
                    pass
            self.proc.wait(timeout=10)
        except (Failure, OSError, subprocess.TimeoutExpired, ValueError):
            self.proc.kill()
            self.proc.wait()
        self.proc = None


# ---- pictures -----------------------------------------------------------------------------------


def load(path):
    return np.asarray(Image.open(path).convert("RGB"), dtype=np.float64)


def psnr(a, b):
    """PSNR of two frames, without the two pixels round them (the canvas's paper line)."""
    if a.shape != b.shape:
        b = np.asarray(Image.fromarray(b.astype(np.uint8)).resize((a.shape[1], a.shape[0])),
                       dtype=np.float64)
    mse = np.mean((a[2:-2, 2:-2] - b[2:-2, 2:-2]) ** 2)
    return 100.0 if mse == 0 else 10 * math.log10(255.0 ** 2 / mse)


def screenshot(name):
    """The screen as the user sees it, kept with the scenario's pictures."""
    subprocess.run(["import", "-window", "root", os.path.join(WORK, name + ".png")])


def keep(tag, got, wanted):
    """A failed comparison's two pictures, for SCENARIO_KEEP's folder."""
    folder = ENV.get("SCENARIO_KEEP")
    if folder:
        for name, a in (("got", got), ("wanted", wanted)):
            Image.fromarray(a.astype(np.uint8)).save(os.path.join(folder, "%s-%s.png" % (tag, name)))


def video_frames(path, frames, tag):
    """The decoded frames of a video file as arrays, by frame number (one decode for all)."""
    wanted = sorted(set(frames))
    if not wanted:
        return {}
    pattern = os.path.join(WORK, tag + "-%03d.png")
    select = "+".join("eq(n\\,%d)" % n for n in wanted)
    run(["ffmpeg", "-v", "error", "-y", "-i", path, "-vf", "select=" + select, "-vsync", "0",
         "-start_number", "0", pattern])
    out = {}
    for k, n in enumerate(wanted):
        png = pattern % k
        if os.path.exists(png):
            out[n] = load(png)
            os.remove(png)
    return out


# ---- the session --------------------------------------------------------------------------------


class Session:
    """The program on the project, with what the checks need of its windows."""

    def __init__(self, project):
        self.project = project
        self.program = Program(project)
        self.proxies = False
        self.step_name = ""
        # The frames a delta-debugging trial checks: those of the failure it reproduces.
        self.fixed_frames = None
        self.checked_frames = []

    # -- windows and model
    def timeline(self):
        return drive("dump timeline")["timeline"]

    def model(self):
        return drive("dump model")

    def top_objects(self):
        return [o for o in self.model()["objects"] if o.get("parent") is None]

    def x_of(self, tl, frame):
        return int(tl["trackRect"][0] + (frame - tl["view"][0]) * tl["pixelsPerFrame"] + 0.5)

    def blocks(self, tl):
        out = []
        for row in tl["rows"]:
            for b in row.get("blocks") or []:
                out.append((row, b))
        return out

    def ruler(self, frame):
        tl = self.timeline()
        y = (tl["rulerRect"][1] + tl["rulerRect"][3]) // 2
        drive("click %d %d %d" % (tl["track"], self.x_of(tl, frame), y))
        drive("idle-timers %d" % tl["window"])
        settle()

    def click_block(self, row, block):
        tl = self.timeline()
        r = block["rect"]
        drive("click %d %d %d" % (tl["track"], (r[0] + r[2]) // 2, (r[1] + r[3]) // 2))
        settle()

    def scene_level(self):
        """Back to the scene's own rows when an effect opened a clip's tab."""
        tl = self.timeline()
        tabs = tl.get("tabs") or []
        if not tabs or tabs[0].get("selected"):
            return
        control = find_window(drive("dump ui")["windows"], tl["window"], "QcTabControl")
        if control:
            drive("tab %d 0" % control, must=False)
            settle()

    def undo_count(self):
        return self.model()["container"]["undoCount"]

    def save(self):
        drive("command 22016")
        settle()

    # -- judges
    def mix_frames(self):
        """Frames under a mix of two clips or a clip's own opening or closing."""
        under = set()
        for o in self.top_objects():
            mix = o.get("mix") or [0, 0]
            s, d = o["start"], o["duration"]
            under.update(range(s, s + mix[0] + 1))
            under.update(range(s + d - mix[1] - 1, s + d))
        return under

    def sample_frames(self, rnd, count):
        objs = self.top_objects()
        end = max([o["start"] + o["duration"] for o in objs] + [1])
        mixes = self.mix_frames()
        # Frames where some clip starts or ends are left out too: the canvas and the export may
        # round a frame's time either way there.
        edges = set()
        for o in objs:
            for e in (o["start"], o["start"] + o["duration"]):
                edges.update((e - 1, e, e + 1))
        choices = [f for f in range(0, end) if f not in mixes and f not in edges]
        rnd.shuffle(choices)
        return sorted(choices[:count])

    def reference(self, frames):
        out = {}
        for f in frames:
            png = os.path.join(WORK, "ref-%d.png" % f)
            run([ENV["QCSCENE"], "render", "--project", self.project, "--frame", str(f),
                 "--out", png])
            out[f] = load(png)
        return out

    def canvas_frame(self, frame):
        self.ruler(frame)
        canvas = drive("dump canvas")["canvas"]
        if canvas.get("selection"):
            # Nothing selected (a click beside the paper): no handles over the drawing.
            drive("click %d 3 3" % canvas["window"])
            settle()
        png = os.path.join(WORK, "canvas.png")
        drive("render %d %s" % (canvas["window"], png))
        ox, oy = canvas["paper_origin"]
        img = Image.open(png).convert("RGB").crop((ox, oy, ox + W, oy + H))
        return np.asarray(img, dtype=np.float64)

    def check_canvas(self, frames, ref):
        least = PROXY_DB if self.proxies else DRAWN_DB
        for f in frames:
            drawn = self.canvas_frame(f)
            got = psnr(ref[f], drawn)
            if got < least:
                keep("canvas-%d" % f, drawn, ref[f])
                raise Failure("the canvas at frame %d against the saved file: %.1f dB" % (f, got))

    def export_tab(self, path):
        if os.path.exists(path):
            os.remove(path)
        drive("tab 22019")
        settle()
        drive("control 1021 set-text %s" % path)
        # The project was saved: the export asks nothing (an answer queued for a question that
        # does not come would hold the program's close back).
        drive("command 25036")
        modals = drive("dump ui").get("modals")
        if modals:
            raise Failure("the export asks: %s" % json.dumps(modals)[:300])
        reply = drive("converter wait idle 120000")
        drive("tab 22050")
        settle()
        if reply["converter"]["run"].get("result") != 0 or not os.path.exists(path):
            raise Failure("the Export tab's run failed: %s" % reply["converter"]["run"])
        return path

    def qcexport(self, tag):
        folder = os.path.join(WORK, "qcexport-" + tag)
        shutil.rmtree(folder, ignore_errors=True)
        out = run([ENV["QCEXPORT"], "--project", self.project, "--out-folder", folder, "--force"])
        return out.strip().splitlines()[0]

    def check_export(self, frames, ref, tag="export"):
        """The Export tab's output and qcexport's of the saved file against the saved frames."""
        exported = video_frames(self.export_tab(os.path.join(WORK, tag + ".mp4")), frames, tag)
        judged = video_frames(self.qcexport(tag), frames, tag + "-q")
        for f in frames:
            if f not in exported or f not in judged:
                raise Failure("frame %d missing from an export" % f)
            a, b = psnr(judged[f], exported[f]), psnr(ref[f], judged[f])
            if a < ENCODED_DB or b < ENCODED_DB:
                keep("%s-%d" % (tag, f), exported[f], judged[f])
                raise Failure("the export at frame %d: %.1f dB against qcexport's, qcexport's "
                              "%.1f dB against the saved frame" % (f, a, b))
        return exported

    def check_player(self, frames, ref):
        """The player window paused near each sampled frame shows the saved file's frame."""
        opener = subprocess.Popen([ENV["QCDRIVE"], "--socket", SOCK, "command", "22023"],
                                  stdout=subprocess.DEVNULL)
        try:
            player = None
            for _ in range(200):
                player = drive("dump ui").get("player_window")
                if player and player.get("id"):
                    break
            if not player:
                raise Failure("the player window did not open")
            for f in frames:
                ms = int(f * 1000 / RATE)
                reached = False
                for _ in range(4):
                    if request("player wait %d" % ms).get("ok"):
                        reached = True
                        break
                    if drive("player state").get("state") != 1:
                        break
                drive("player pause")
                settle()
                state = drive("player state")
                shown = int(state["presentedMs"] * RATE / 1000 + 0.5)
                page = drive("dump ui")["player_window"]["video_page"]
                png = os.path.join(WORK, "player.png")
                drive("render %d %s" % (page, png))
                img = Image.open(png).convert("RGB")
                s = min(img.width / W, img.height / H)
                w, h = int(W * s + 0.5), int(H * s + 0.5)
                x, y = (img.width - w) // 2, (img.height - h) // 2
                frame = np.asarray(img.crop((x, y, x + w, y + h)).resize((W, H)),
                                   dtype=np.float64)
                # The player previews the proxies while they are on, as the canvas does.
                least = PROXY_DB if self.proxies else DRAWN_DB
                # The frame shown, else one of the two each side of it; the neighbours are
                # rendered only when the frame shown is not the one drawn.
                near = sorted(range(max(0, shown - 2), shown + 3), key=lambda n: abs(n - shown))
                best = -1.0
                for tried in (near[:1], near):
                    ref.update(self.reference([n for n in tried if n not in ref]))
                    # The player's time code lies over the frame's top rows.
                    best = max(psnr(ref[n][TIME_CODE_ROWS:], frame[TIME_CODE_ROWS:])
                               for n in tried)
                    if best >= least:
                        break
                if best < least:
                    keep("player-%d" % shown, frame, ref[shown])
                    raise Failure("the player at %d ms (frame %d) against the saved file: %.1f dB"
                                  % (ms, shown, best))
                if reached:
                    drive("key 32 to %d" % player["id"])
        finally:
            ui = drive("dump ui").get("player_window")
            if ui and ui.get("id"):
                drive("command 34829 to %d" % ui["id"], must=False)
            opener.wait(timeout=30)


# ---- the commands -------------------------------------------------------------------------------
# Each takes the session and a few numbers in [0, 1) drawn when the script was made, and reads
# them against the project as it is at that step, so that any part of a script can be run again.


def pick(items, u):
    return items[min(int(u * len(items)), len(items) - 1)] if items else None


def in_view(tl, rect):
    """Whether a rectangle of the track window lies in the drawn track area."""
    t = tl["trackRect"]
    return rect[1] >= t[1] and rect[3] <= t[3] and rect[3] > rect[1] and rect[0] >= t[0] - 2 \
        and rect[2] <= t[2]


def clip_blocks(s):
    """The clip blocks drawn in the track area (the rows scrolled out of it are left out)."""
    tl = s.timeline()
    return tl, [(row, b) for row, b in s.blocks(tl)
                if b["rect"][2] - b["rect"][0] > 12 and in_view(tl, b["rect"])]


def cmd_move(s, u):
    tl, blocks = clip_blocks(s)
    hit = pick(blocks, u[0])
    if not hit:
        return False
    row, b = hit
    r = b["rect"]
    x, y = (r[0] + r[2]) // 2, (r[1] + r[3]) // 2
    dx = int((u[1] - 0.5) * 40 * tl["pixelsPerFrame"])
    drive("drag %d %d %d %d %d steps 6" % (tl["track"], x, y, max(tl["trackRect"][0] + 2, x + dx), y))
    return True


def trim(s, u, edge):
    tl, blocks = clip_blocks(s)
    hit = pick(blocks, u[0])
    if not hit:
        return False
    row, b = hit
    r = b["rect"]
    x = r[0] + 2 if edge == 0 else r[2] - 3
    y = (r[1] + r[3]) // 2
    dx = int((u[1] * 16 + 2) * tl["pixelsPerFrame"]) * (1 if edge == 0 else -1)
    drive("drag %d %d %d %d %d steps 4" % (tl["track"], x, y, x + dx, y))
    return True


def cmd_trim_start(s, u):
    return trim(s, u, 0)


def cmd_trim_end(s, u):
    return trim(s, u, 1)


def cmd_split(s, u):
    objs = [o for o in s.top_objects() if o["class"] in (33, 32) and o["duration"] > 10]
    o = pick(objs, u[0])
    if not o:
        return False
    tl = s.timeline()
    hit = [(r, b) for r, b in s.blocks(tl) if b["object"] == o["id"]]
    if not hit:
        return False
    s.click_block(*hit[0])
    s.ruler(o["start"] + o["mix"][0] + 2 + int(u[1] * (o["duration"] - o["mix"][0] - o["mix"][1] - 4)))
    drive("command 24605")
    return True


def cmd_delete(s, u):
    tl, blocks = clip_blocks(s)
    if len(blocks) < 3:
        return False
    hit = pick(blocks, u[0])
    s.click_block(*hit)
    drive("key 0x2E to %d" % tl["track"])
    return True


def cmd_copy_paste(s, u):
    tl, blocks = clip_blocks(s)
    hit = pick(blocks, u[0])
    if not hit:
        return False
    s.click_block(*hit)
    drive("key 0x43 ctrl to %d" % tl["track"])
    s.ruler(int(u[1] * 200))
    drive("key 0x56 ctrl to %d" % tl["track"])
    return True


TRANSITIONS = ["QC-STARTER-CROSS-FADE", "QC-STARTER-DISSOLVE", "QC-STARTER-WIPE",
               "QC-STARTER-CROSS-PUSH", "QC-STARTER-SLIDE"]
EFFECTS = ["QC-STARTER-SEPIA", "QC-STARTER-GRAYSCALE", "QC-STARTER-WARM", "QC-STARTER-MOSAIC"]


def cmd_transition(s, u):
    tl, blocks = clip_blocks(s)
    hit = pick(blocks, u[0])
    if not hit:
        return False
    row, b = hit
    r = b["rect"]
    # On the clip's start (a junction when a clip ends there) or on an overlap.
    x = r[0] + 3 + int(u[2] * 3 * tl["pixelsPerFrame"])
    drive("templates drag %s to %d %d %d" % (pick(TRANSITIONS, u[1]), tl["track"], x,
                                             (r[1] + r[3]) // 2))
    return True


def cmd_effect(s, u):
    tl, blocks = clip_blocks(s)
    hit = pick(blocks, u[0])
    if not hit:
        return False
    row, b = hit
    r = b["rect"]
    drive("templates drag %s to %d %d %d" % (pick(EFFECTS, u[1]), tl["track"], (r[0] + r[2]) // 2,
                                             (r[1] + r[3]) // 2))
    return True


def basic_page():
    ui = drive("dump ui")

    def walk(w):
        if isinstance(w, dict):
            if w.get("class") == "QcTaskPanel" and w.get("ctrl") == 115:
                for c in w.get("children") or []:
                    if c.get("ctrl") == 308 and c.get("visible"):
                        return c["id"]
            for v in w.values():
                found = walk(v)
                if found:
                    return found
        elif isinstance(w, list):
            for v in w:
                found = walk(v)
                if found:
                    return found
        return None

    return walk(ui)


def cmd_brightness(s, u):
    """An effect parameter: the selected clip's brightness typed on the basic corrections page."""
    tl, blocks = clip_blocks(s)
    hit = pick(blocks, u[0])
    page = basic_page()
    if not hit or not page:
        return False
    s.click_block(*hit)
    drive("control 2358 set-text %d to %d" % (int(u[1] * 120) - 60, page), must=False)
    return True


def cmd_key_point(s, u):
    """A key point on an effect's parameter that takes one (the effect selected opens its
    clip's level)."""
    effects = [o for o in s.model()["objects"] if o.get("parent") is not None]
    effect = pick(effects, u[0])
    if not effect:
        return False
    drive("select %d" % effect["id"])
    settle()
    grid = drive("dump grid", must=False).get("grid") or {}
    captions = []

    def walk(rows):
        for r in rows or []:
            if any(b.get("id") == 6 for b in r.get("buttons") or []):
                captions.append(r["caption"])
            walk(r.get("children"))

    walk(grid.get("rows"))
    if captions:
        drive('grid button ".../%s" 6' % pick(captions, u[1]), must=False)
    return bool(captions)


def cmd_add_layer(s, u):
    drive("command 22001")
    return True


def switch(s, u, column):
    tl = s.timeline()
    t = tl["trackRect"]
    row = pick([r for r in tl["rows"] if r.get("blocks") and r["rect"][1] >= t[1] and
                r["rect"][3] <= t[3] and r["rect"][3] > r["rect"][1]], u[0])
    if not row:
        return False
    col = tl["columns"][column]
    drive("click %d %d %d" % (tl["track"], (col[0] + col[1]) // 2, (row["rect"][1] + row["rect"][3]) // 2))
    return True


def cmd_hide_layer(s, u):
    return switch(s, u, "visibility")


def cmd_lock_layer(s, u):
    return switch(s, u, "lock")


def cmd_title(s, u):
    """A title from its template dropped at a frame of a row."""
    tl = s.timeline()
    t = tl["trackRect"]
    row = pick([r for r in tl["rows"] if r["rect"][1] >= t[1] and r["rect"][3] <= t[3] and
                r["rect"][3] > r["rect"][1]], u[0])
    if not row:
        return False
    drive("templates drag QC-STARTER-TITLE to %d %d %d" % (
        tl["track"], s.x_of(tl, int(u[1] * 200)), (row["rect"][1] + row["rect"][3]) // 2))
    return True


def cmd_undo(s, u):
    drive("key 0x5A ctrl")
    return True


def cmd_redo(s, u):
    drive("key 0x59 ctrl")
    return True


def cmd_save_reopen(s, u):
    s.save()
    s.program.stop()
    s.program.start()
    # The proxies' switch is the program's own setting: it outlives the run.
    s.proxies = proxies_on(s)
    return True


def cmd_proxies(s, u):
    set_proxies(s, not proxies_on(s))
    return True


COMMANDS = {
    "move": cmd_move, "trim_start": cmd_trim_start, "trim_end": cmd_trim_end,
    "split": cmd_split, "delete": cmd_delete, "copy_paste": cmd_copy_paste,
    "transition": cmd_transition, "effect": cmd_effect, "brightness": cmd_brightness,
    "key_point": cmd_key_point, "add_layer": cmd_add_layer, "hide_layer": cmd_hide_layer,
    "lock_layer": cmd_lock_layer, "title": cmd_title, "undo": cmd_undo, "redo": cmd_redo,
    "save_reopen": cmd_save_reopen, "proxies": cmd_proxies,
}
# How often each is drawn: undo and redo as often as the edits they take back.
WEIGHTS = {"move": 3, "trim_start": 2, "trim_end": 2, "split": 3, "delete": 1, "copy_paste": 1,
           "transition": 2, "effect": 2, "brightness": 1, "key_point": 1, "add_layer": 1,
           "hide_layer": 1, "lock_layer": 1, "title": 1, "undo": 4, "redo": 3,
           "save_reopen": 0.3, "proxies": 0.5}


def make_script(seed, steps):
    rnd = random.Random(seed)
    names = list(WEIGHTS)
    weights = [WEIGHTS[n] for n in names]
    return [(rnd.choices(names, weights)[0], [rnd.random() for _ in range(3)])
            for _ in range(steps)]


# ---- the project --------------------------------------------------------------------------------


def make_media():
    """Three clips (4 s of 320 x 180 at 25 fps) and their half-size proxies, a 1 kHz tone (the
    ffmpeg runs of each stage side by side)."""
    data = os.path.join(WORK, "media")
    os.makedirs(data, exist_ok=True)
    tone = os.path.join(data, "tone.wav")
    clips = [(os.path.join(data, name + ".mkv"), source) for name, source in CLIPS]
    made = [["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
             "%s=size=%dx%d:rate=%d:duration=4" % (source, W, H, RATE), "-c:v", "ffv1",
             "-pix_fmt", "yuv420p", clip] for clip, source in clips if not os.path.exists(clip)]
    if not os.path.exists(tone):
        made.append(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                     "sine=frequency=1000:duration=2:sample_rate=48000", tone])
    run_all(made)
    run_all([["ffmpeg", "-v", "error", "-y", "-i", clip, "-vf", "scale=%d:%d" % (W // 2, H // 2),
              "-c:v", "mjpeg", "-q:v", "3", clip[:-len(".mkv")] + "-proxy.mov"]
             for clip, _ in clips if not os.path.exists(clip[:-len(".mkv")] + "-proxy.mov")])
    return data


def run_all(cmds):
    """Commands run side by side; a failure as run's."""
    procs = [(cmd, subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    text=True)) for cmd in cmds]
    failed = None
    for cmd, proc in procs:
        text = proc.communicate()[0]
        if proc.returncode != 0:
            failed = failed or "%s: %s" % (" ".join(cmd[:3]), text[-400:])
    if failed:
        raise Failure(failed)


def make_project(path):
    """Row K: the three clips end to end (0-79, 80-159, 160-239); row M: b again (40-119)."""
    data = make_media()
    scene = {"frameRate": RATE, "width": W, "height": H, "frames": 0, "layers": [
        {"title": "M", "objects": [{"id": "D", "title": "D", "clip": "b.mkv", "start": 40,
                                    "duration": 80}]},
        {"title": "K", "objects": [
            {"id": n.upper(), "title": n.upper(), "clip": n + ".mkv", "start": 80 * i,
             "duration": 80} for i, (n, _) in enumerate(CLIPS)]}]}
    desc = os.path.join(data, "scene.json")
    with open(desc, "w") as f:
        json.dump(scene, f)
    run([ENV["QCTIMELINE"], "make-project", desc, path])
    return data


def link_proxies(data):
    """Each clip's proxy linked from the resources pane (the proxy switch then off)."""
    drive("pane 113 show")
    settle()
    for name, _ in CLIPS:
        ui = drive("dump ui")
        pane = ui["resources_pane"]
        ox, oy = pane["columns"][0]["rect"][:2]
        rows = [r for g in pane["groups"] for r in g["rows"]
                if r["cells"].get("Title", "").startswith(name)]
        if not rows:
            raise Failure("no resource row of %s" % name)
        r = rows[0]["rect"]
        drive("click %d %d %d" % (pane["list"], (r[0] + r[2]) // 2 - ox, (r[1] + r[3]) // 2 - oy))
        drive("answer file %s" % os.path.join(data, name + "-proxy.mov"))
        drive("command 35688 to %d" % pane["window"])
        settle()
    linked = [r for r in drive("dump model")["resources"] if r.get("proxy")]
    if len(linked) != len(CLIPS):
        raise Failure("proxies linked: %d" % len(linked))


def proxies_on(s):
    return bool(drive("update 7044 to %d" % s.timeline()["window"]).get("checked"))


def set_proxies(s, on):
    if proxies_on(s) != on:
        drive("command 7044 to %d" % s.timeline()["window"])
        settle()
    s.proxies = on


# ---- random scripts -----------------------------------------------------------------------------


def run_steps(s, script, check_every, rnd, log=None):
    """Runs the steps, the canvas checked after each (check_every 0: after the last only), the
    export and the player every check_every steps and after the last; returns None, or (step
    index, failure text, "check")."""
    for i, (name, u) in enumerate(script):
        s.step_name = "%d %s" % (i, name)
        try:
            timed("commands", COMMANDS[name], s, u)
            timed("settle", settle)
            # A modal box a command left open (a refusal, a question) is answered as a user would.
            for _ in range(3):
                modals = drive("dump ui").get("modals") or []
                if not modals:
                    break
                drive("answer task 1", must=False)
                drive("answer modal %s 2" % modals[-1].get("class", "x"), must=False)
                settle()
            s.scene_level()
        except Failure as e:
            # A request the program refused (a drag that found nothing to take, say) leaves the
            # project as it was: the step's checks still run.
            print("  seed step %d %s: %s" % (i, name, e))
        if log:
            log("step %d %s" % (i, name))
        last = i + 1 == len(script)
        if check_every <= 0 and not last:
            continue
        try:
            check_step(s, rnd, full=last or (check_every > 0 and (i + 1) % check_every == 0))
        except Failure as e:
            return i, str(e), "check"
    return None


TIMES = {}
STARTED = time.time()


def timed(name, fn, *args):
    started = time.time()
    try:
        return fn(*args)
    finally:
        TIMES[name] = TIMES.get(name, 0.0) + time.time() - started


def check_step(s, rnd, full):
    timed("save", s.save)
    frames = s.fixed_frames or s.sample_frames(rnd, 3)
    s.checked_frames = frames
    ref = timed("reference", s.reference, frames)
    timed("canvas", s.check_canvas, frames, ref)
    if full:
        timed("export", s.check_export, frames, ref)
        timed("player", s.check_player, [f for f in frames if f < 100][:2], ref)


def trial(base, script, seed, frames, tag):
    """The script on a fresh copy of the project, checked at its end only (at the failure's
    frames): whether a check fails."""
    project = os.path.join(WORK, "trial-%s.vproj" % tag)
    shutil.copy(base, project)
    s = Session(project)
    s.fixed_frames = frames
    s.program.start()
    try:
        set_proxies(s, False)
        failed = run_steps(s, script, 0, random.Random(seed))
        return bool(failed) and failed[2] == "check"
    except Failure:
        return False
    finally:
        s.program.stop()


def shortest_failing(base, script, seed, frames, budget=40):
    """Delta debugging (ddmin) of a failing script, at most budget trials."""
    n, trials = 2, 0
    while len(script) >= 2 and trials < budget:
        chunk = int(math.ceil(len(script) / n))
        parts = [script[i:i + chunk] for i in range(0, len(script), chunk)]
        reduced = False
        for k in range(len(parts)):
            rest = [step for j, p in enumerate(parts) if j != k for step in p]
            trials += 1
            if rest and trial(base, rest, seed, frames, "dd%d" % trials):
                script, n, reduced = rest, max(n - 1, 2), True
                break
            if trials >= budget:
                break
        if not reduced:
            if n >= len(script):
                break
            n = min(len(script), n * 2)
    return script


def prepare_base():
    """The project every script starts from: its proxies linked, the proxy switch off."""
    base = os.path.join(WORK, "base.vproj")
    data = make_project(base)
    s = Session(base)
    s.program.start()
    link_proxies(data)
    set_proxies(s, False)
    s.save()
    s.program.stop()
    return base


def replay_mode(script):
    """One script (as a failure prints it), checked after every step."""
    base = prepare_base()
    s = Session(base)
    s.program.start()
    try:
        set_proxies(s, False)
        failed = run_steps(s, [(n, u) for n, u in script], 1, random.Random(0),
                           log=lambda t: print(t, flush=True))
    finally:
        s.program.stop()
    if failed:
        print("FAIL: step %d (%s): %s" % (failed[0], script[failed[0]][0], failed[1]))
        return 1
    return 0


def random_mode(seeds, steps, check_every):
    base = prepare_base()
    failures = 0
    for seed in seeds:
        started = time.time()
        script = make_script(seed, steps)
        project = os.path.join(WORK, "seed-%d.vproj" % seed)
        shutil.copy(base, project)
        s = Session(project)
        timed("start", s.program.start)
        try:
            set_proxies(s, False)
            failed = run_steps(s, script, check_every, random.Random(seed))
        finally:
            timed("stop", s.program.stop)
        took = time.time() - started
        if not failed:
            print("seed %d: %d steps passed in %.1f s (%s)" % (
                seed, steps, took, ", ".join("%s %.1f" % kv for kv in sorted(TIMES.items()))))
            TIMES.clear()
            continue
        failures += 1
        at, why, kind = failed
        print("FAIL: seed %d, step %d (%s): %s" % (seed, at, script[at][0], why))
        sys.stdout.flush()
        if kind != "check":
            continue
        short = shortest_failing(base, script[:at + 1], seed, s.checked_frames)
        print("  shortest failing script (%d steps): %s" % (
            len(short), json.dumps([[n, [round(x, 4) for x in u]] for n, u in short])))
    return failures


# ---- the long session ---------------------------------------------------------------------------

# The edits of the long session, of every kind, with their numbers; layers are hidden and locked
# late, and shown and unlocked again, so that the edits after them still reach their rows.
LONG_EDITS = (["transition", "move", "trim_start", "trim_end", "split", "effect", "brightness",
               "key_point", "copy_paste", "title", "add_layer", "delete", "move", "transition",
               "split", "trim_end"] * 3
              + ["hide_layer", "hide_layer", "lock_layer", "lock_layer"])


def model_state(m):
    """What the model holds of the top-level objects, by layer, for a field-for-field comparison."""
    keys = ("class", "title", "start", "duration", "mix", "mixNames", "in_point", "out_point",
            "baseEffects", "visible", "rect")
    objs = {o["id"]: o for o in m["objects"]}
    layers = []
    for layer in m["container"]["layers"]:
        items = sorted(([objs[i].get(k) for k in keys] for i in layer["objects"] if i in objs),
                       key=json.dumps)
        layers.append([layer["title"], layer["visible"], layer["locked"], items])
    return layers


def judge(s, tag, frames):
    """The canvas, the player and the Export tab against the saved file at the frames."""
    s.save()
    ref = s.reference(frames)
    s.check_canvas(frames, ref)
    s.check_export(frames, ref, tag)
    s.check_player(frames, ref)
    screenshot("long_session_" + tag)
    print("%s: canvas, player and Export tab equal the saved file at frames %s (%.0f s)" % (
        tag, frames, time.time() - STARTED), flush=True)


def five_frames(s, seed):
    rnd = random.Random(seed)
    objs = s.top_objects()
    end = min(100, max(o["start"] + o["duration"] for o in objs))
    picks = [f for f in s.sample_frames(rnd, 40) if f < end]
    return sorted(picks[:5]) if len(picks) >= 5 else sorted(rnd.sample(range(end), 5))


def press_until(key, want, limit):
    """Ctrl and the key until the undo count is want (each reply comes once the program is
    idle again)."""
    for _ in range(limit):
        if drive("dump model")["container"]["undoCount"] == want:
            return True
        drive("key %s ctrl" % key)
    return drive("dump model")["container"]["undoCount"] == want


def rows_state(s):
    return [(r["name"], [b["object"] for b in r.get("blocks") or []]) for r in s.timeline()["rows"]]


def has_tone(path, seconds):
    """Whether the file's sound holds a 1 kHz tone over about that long."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-ac", "1", "-ar",
                          "8000", "-f", "s16le", "-"], stdout=subprocess.PIPE).stdout
    x = np.frombuffer(raw, dtype="<i2").astype(np.float64)
    if len(x) < 800:
        return 0.0
    loud = 0
    for k in range(0, len(x) - 800, 800):
        w = x[k:k + 800] * np.hanning(800)
        spec = np.abs(np.fft.rfft(w))
        band = spec[95:106].sum()  # 950 to 1050 Hz in 10 Hz bins
        if band > 0.5 * spec.sum() and band > 1e4:
            loud += 1
    return loud / 10.0


def long_session():
    base = os.path.join(WORK, "long.vproj")
    data = make_project(base)
    s = Session(base)
    s.program.start()
    failures = []

    def check(what, fn, *args):
        try:
            fn(*args)
        except Failure as e:
            failures.append("%s: %s" % (what, e))
            print("FAIL: %s: %s" % (what, e), flush=True)

    try:
        link_proxies(data)
        check("a split clip with its proxy", proxy_split_export, s)
        set_proxies(s, False)
        s.save()
        u0 = s.undo_count()
        rnd = random.Random(260)
        made, missed = {}, {}
        previous = None
        for name in LONG_EDITS:
            before = s.undo_count()
            # A layer's switch pressed twice in a row is its own row's both times.
            if previous and previous[0] == name:
                u = previous[1]
            else:
                u = [rnd.random() for _ in range(3)]
            previous = (name, u)
            try:
                COMMANDS[name](s, u)
                settle()
                s.scene_level()
            except Failure as e:
                print("  %s: %s" % (name, e))
            if s.undo_count() > before:
                made[name] = made.get(name, 0) + 1
            else:
                missed[name] = missed.get(name, 0) + 1
        edits = s.undo_count() - u0
        print("%d edits made %d undo steps (%s; no step: %s)" % (
            len(LONG_EDITS), edits, made, missed), flush=True)
        if edits < 40:
            failures.append("only %d undo steps from %d edits" % (edits, len(LONG_EDITS)))
        end_state = model_state(s.model())
        frames = five_frames(s, 1)
        check("after the edits", judge, s, "edited", frames)

        check("Ctrl+Z to the start", lambda: press_until("0x5A", u0, edits + 5) or
              fail_with("the undo count stays at %d" % s.undo_count()))
        check("after the undos", judge, s, "undone", five_frames(s, 2))
        check("Ctrl+Y to the end", lambda: press_until("0x59", u0 + edits, edits + 5) or
              fail_with("the undo count stays at %d" % s.undo_count()))
        if model_state(s.model()) != end_state:
            failures.append("the model after the redos is not the one after the edits")
            print("FAIL: the model after the redos differs", flush=True)
        check("after the redos", judge, s, "redone", frames)

        check("splits beside a transition", splits_keep_transition, s)
        check("a sound on a new layer", sound_on_new_layer, s, data)
    finally:
        s.program.stop()
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


def fail_with(text):
    raise Failure(text)


def splits_keep_transition(s):
    """A cross push on a clip's opening; the clip before it split twice, undone and redone: the
    export's frames of the push as before the splits."""
    tl = s.timeline()
    # A clip with another before it on its row (a junction or an overlap), else any clip.
    best = None
    for row in tl["rows"]:
        blocks = sorted(row.get("blocks") or [], key=lambda b: b["rect"][0])
        for a, b in zip(blocks, blocks[1:]):
            if b["rect"][2] - b["rect"][0] > 40 and a["rect"][2] - a["rect"][0] > 40:
                best = best or (row, a, b)
    if not best:
        raise Failure("no two clips side by side")
    row, first, second = best
    r = second["rect"]
    drive("templates drag QC-STARTER-CROSS-PUSH to %d %d %d" % (tl["track"], r[0] + 4,
                                                               (r[1] + r[3]) // 2))
    settle()
    s.scene_level()
    objs = {o["id"]: o for o in s.top_objects()}
    clip = objs[second["object"]]
    if clip["mix"][0] <= 0:
        raise Failure("the cross push made no opening (%s)" % clip["mix"])
    mix = list(range(clip["start"], clip["start"] + clip["mix"][0]))
    s.save()
    before = video_frames(s.export_tab(os.path.join(WORK, "push-before.mp4")), mix, "pb")
    left = objs[first["object"]]
    u = s.undo_count()
    for k in (1, 2):
        tl = s.timeline()
        hit = [(rw, b) for rw, b in s.blocks(tl) if b["object"] == left["id"]]
        if not hit:
            break
        s.click_block(*hit[0])
        o = {x["id"]: x for x in s.top_objects()}[left["id"]]
        s.ruler(o["start"] + o["mix"][0] + max(2, (o["duration"] - o["mix"][0] - o["mix"][1]) * k // 3))
        drive("command 24605")
        settle()
    splits = s.undo_count() - u
    if splits < 1:
        raise Failure("no split made")
    press_until("0x5A", u, splits + 2)
    press_until("0x59", u + splits, splits + 2)
    after = video_frames(s.export_tab(os.path.join(WORK, "push-after.mp4")), mix, "pa")
    for f in mix:
        if f not in after or f not in before:
            raise Failure("frame %d of the push missing" % f)
        d = psnr(before[f], after[f])
        if d < 35:
            keep("push-%d" % f, after[f], before[f])
            raise Failure("the push's frame %d after %d splits, undone and redone: %.1f dB "
                          "against the export before them" % (f, splits, d))
    print("splits: %d, undone and redone; the push's %d frames as before" % (splits, len(mix)),
          flush=True)


def sound_on_new_layer(s, data):
    """The tone dragged with Ctrl from the resources pane onto a clip on a row: a new row drawn
    with its block, and the next export plays the tone."""
    pane = drive("dump ui")["resources_pane"]
    drive("answer file %s" % os.path.join(data, "tone.wav"))
    drive("command 35015 to %d" % pane["window"])
    settle()
    rows = []
    for _ in range(50):
        pane = drive("dump ui")["resources_pane"]
        rows = [r for g in pane["groups"] for r in g["rows"]
                if "tone" in r["cells"].get("Title", "")]
        if rows:
            break
        settle()
    if not rows:
        raise Failure("the tone is not listed")
    tl = s.timeline()
    target = None
    for row in tl["rows"]:
        for b in row.get("blocks") or []:
            if b["rect"][2] - b["rect"][0] > 30:
                target = target or (row, b)
    if not target:
        raise Failure("no clip to drop on")
    row, b = target
    ox, oy = pane["columns"][0]["rect"][:2]
    r = rows[0]["rect"]
    layers = len(s.model()["container"]["layers"])
    reply = drive("drag-drop %d %d %d %d %d %d ctrl" % (
        pane["list"], (r[0] + r[2]) // 2 - ox + 60, (r[1] + r[3]) // 2 - oy, tl["track"],
        b["rect"][0] + 8, (b["rect"][1] + b["rect"][3]) // 2))
    settle()
    m = s.model()
    sounds = [o for o in m["objects"] if o["class"] == 32 and "tone" in (o.get("resource") or "")]
    if reply.get("effect") == 0 or not sounds:
        raise Failure("the tone was not dropped (%s)" % reply)
    sound = sounds[0]
    if len(m["container"]["layers"]) != layers + 1:
        raise Failure("no new layer for the tone")
    layer = [l for l in m["container"]["layers"] if sound["id"] in l["objects"]][0]
    drawn = [r for r in s.timeline()["rows"] if r.get("layer") == layer["id"]]
    if not drawn or sound["id"] not in [bb["object"] for bb in drawn[0].get("blocks") or []]:
        raise Failure("the timeline does not draw the tone's row %s: %s" % (layer["title"],
                                                                             rows_state(s)))
    screenshot("long_session_tone_row")
    out = s.export_tab(os.path.join(WORK, "tone.mp4"))
    heard = has_tone(out, 2)
    if heard < 1.5:
        raise Failure("the export plays the tone for %.1f s of its 2 s" % heard)
    print("the tone on %s: drawn, and heard for %.1f s in the export" % (layer["title"], heard),
          flush=True)


def proxy_split_export(s):
    """With the proxies on, a clip split: the canvas draws the proxy, the export's frames beside
    the cut are qcexport's of the saved file and the saved file's (the originals)."""
    set_proxies(s, True)
    u = s.undo_count()
    tl = s.timeline()
    mixes = s.mix_frames()
    chosen = None
    for o in sorted(s.top_objects(), key=lambda o: (o["start"], o["id"])):
        cut = o["start"] + o["duration"] // 2
        hit = [(r, b) for r, b in s.blocks(tl) if b["object"] == o["id"] and in_view(tl, b["rect"])]
        if o["class"] == 33 and o["duration"] >= 24 and hit and \
                not mixes.intersection(range(cut - 7, cut + 7)):
            chosen = (o, cut, hit[0])
            break
    if not chosen:
        raise Failure("no clip drawn with fourteen frames under no mix")
    o, cut, hit = chosen
    s.click_block(*hit)
    s.ruler(cut)
    drive("command 24605")
    if s.undo_count() != u + 1:
        raise Failure("the split at %d made no undo step" % cut)
    s.save()
    frames = [cut - 6, cut - 3, cut + 2, cut + 5]
    ref = s.reference(frames)
    drawn = s.canvas_frame(cut + 5)
    if psnr(ref[cut + 5], drawn) > 45:
        raise Failure("the canvas does not draw the proxy while proxies are on")
    s.check_export(frames, ref, "proxied")
    print("a split clip with its proxy on exports its originals at frames %s" % frames, flush=True)


def main():
    args = sys.argv[1:]
    if args and args[0] == "random":
        steps, every, seeds = 20, 10, []
        i = 1
        while i < len(args):
            if args[i] == "--steps":
                steps, i = int(args[i + 1]), i + 2
            elif args[i] == "--check-every":
                every, i = int(args[i + 1]), i + 2
            else:
                seeds.append(int(args[i]))
                i += 1
        return 1 if random_mode(seeds, steps, every) else 0
    if len(args) == 2 and args[0] == "replay":
        return replay_mode(json.loads(args[1]))
    if args and args[0] == "long-session":
        return long_session()
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
