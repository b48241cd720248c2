#!/usr/bin/python3
"""Digests of what picture effects build, store and draw, for comparing two builds of the tools.

    effect_digests.py --build BUILD_DIR [--suffix S] --work DIR CLASS... > digests.txt

For every effect class (id or name) a project is made by qcfx on a 320 x 180 clip (opaque, and
with an alpha ramp; the millisecond clock fixed, so that effects seeded by it draw alike), first
with the class's defaults, then once per varied row: every choice of a choice row (at most
eight), a value inside the range of every ranged row, and key frames from its low to its high
end. For each project one line "CLASS VARIANT WHAT DIGEST":
  make      qcfx's answer (a refused value shows as its message),
  describe  qcfx params --describe of the effect,
  params@F  the values at frames 0, 20 and 40,
  cpu@F     the frame drawn at 0, 20 and 40 on the CPU,
  gl@F      the same on a GL device (absent where none starts),
  store     qcstore dump of the project resaved by qcscene (ids, dates, folders aside).
Give both runs the same --clips folder (the clips' paths are stored in the projects).
With --text the classes are text effects: each goes on the text object of qcscene's "text-abc"
fixture (480 x 120, 101 frames; made once in the clips folder), without the alpha variant, drawn
at frames 0, 50 and 100.
Run it with the tools of the build before a change and again after it: diff the two lists; any
line that differs names the class, the variant and what changed. Running the "before" build twice
shows the draws that differ between two runs of the same binary.
"""
import argparse
import hashlib
import os
import re
import subprocess
import sys


def run(argv):
    r = subprocess.run(argv, capture_output=True)
    return r.returncode, r.stdout, r.stderr


def digest(data):
    return hashlib.sha1(data).hexdigest()[:16]


def stored_form(dump, work):
    """A qcstore dump without what differs between two saves of the same project: the summary
    information, unique ids, dates and the working folder; a property set's stream is compared by
    the values listed under it, other streams by their digest."""
    lines = dump.replace(work.encode(), b"WORK").split(b"\n")
    kept = []
    for i, line in enumerate(lines):
        if b"SummaryInformation" in line:
            continue
        if re.search(rb"(UID|Date) \(0x", line):
            line = re.sub(rb"= .*", b"= X", line)
        elif not line.startswith(b" ") and b"\t" in line and i + 1 < len(lines) and \
                lines[i + 1].startswith(b" "):
            line = line.rsplit(b"\t", 1)[0]
        kept.append(line)
    return b"\n".join(kept)


DESCRIBE = re.compile(r"^(\d+) (\S+) ")


def variants(describe):
    """The --set/--keys variants of the rows an effect describes."""
    out = []
    for line in describe.splitlines():
        m = DESCRIBE.match(line)
        if not m:
            continue
        key = m.group(2)
        if key in ("ProcessingMode",):
            for v in ("0", "1", "2"):
                out.append(("set:%s=%s" % (key, v), ["--set", "%s=%s" % (key, v)]))
            continue
        choices = re.findall(r" \[(-?\d+) \"", line)
        ints = re.search(r" int=(-?\d+)\.\.(-?\d+)", line)
        doubles = re.search(r" double=(\S+)\.\.(\S+)", line)
        if choices:
            for v in choices[:8]:
                out.append(("set:%s=%s" % (key, v), ["--set", "%s=%s" % (key, v)]))
        elif ints:
            lo, hi = int(ints.group(1)), int(ints.group(2))
            if hi > lo:
                lo, hi = max(lo, -100000), min(hi, 100000)
                mid = lo + (hi - lo) * 3 // 10
                out.append(("set:%s=%d" % (key, mid), ["--set", "%s=%d" % (key, mid)]))
                out.append(("keys:%s" % key, ["--keys", "%s=0:%d,40:%d" % (key, lo, hi)]))
        elif doubles:
            try:
                lo, hi = float(doubles.group(1)), float(doubles.group(2))
            except ValueError:
                continue
            if hi > lo:
                lo, hi = max(lo, -1e5), min(hi, 1e5)
                mid = round(lo + (hi - lo) * 0.3, 3)
                out.append(("set:%s=%g" % (key, mid), ["--set", "%s=%g" % (key, mid)]))
                out.append(("keys:%s" % key, ["--keys", "%s=0:%g,40:%g" % (key, lo, hi)]))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--suffix", default="", help="the tools' names end so (copies kept beside them)")
    ap.add_argument("--no-gl", action="store_true")
    ap.add_argument("--transition", action="store_true",
                    help="the classes are transitions: each mixes a second object in over the "
                         "last 20 frames (its rows varied through --transition CLASS:KEY=V), "
                         "drawn at frames 32, 40 and 48")
    ap.add_argument("--text", action="store_true",
                    help="the classes are text effects, put on the text fixture's text object")
    ap.add_argument("--frames", default="0,20,40")
    ap.add_argument("--clips", help="the folder of the two clips (shared by the runs compared)")
    ap.add_argument("--what", default="make,describe,params,cpu,gl,store",
                    help="the digests to print")
    ap.add_argument("classes", nargs="+")
    a = ap.parse_args()
    tool = lambda name: os.path.join(a.build, "tools", name, name + a.suffix)
    qcfx, qcscene, qcstore = tool("qcfx"), tool("qcscene"), tool("qcstore")
    os.makedirs(a.work, exist_ok=True)
    clipDir = a.clips or a.work
    os.makedirs(clipDir, exist_ok=True)
    what = set(a.what.split(","))
    clips = {}
    for kind in ("opaque", "alpha"):
        path = os.path.join(clipDir, kind + ".mkv")
        if not os.path.exists(path):
            argv = ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc2=size=320x180:rate=25:duration=2"]
            if kind == "alpha":
                argv += ["-vf", "format=bgra,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='255*X/W'",
                         "-pix_fmt", "bgra"]
            else:
                argv += ["-pix_fmt", "bgr0"]
            subprocess.run(argv + ["-c:v", "ffv1", path], check=True)
        clips[kind] = path
    frames = [int(f) for f in a.frames.split(",")]
    if a.transition and a.frames == "0,20,40":
        frames = [32, 40, 48]
    host = lambda clip: ["--clip", clips[clip], "--size", "320x180", "--frames", "50"]
    if a.text:
        fixture = os.path.join(clipDir, "text-abc.vproj")
        if not os.path.exists(fixture):
            subprocess.run([qcscene, "make-fixture", "text-abc", clipDir + os.sep], check=True,
                           capture_output=True)
        host = lambda clip: ["--in", fixture, "--object", "1"]
        if a.frames == "0,20,40":
            frames = [0, 50, 100]
    project = os.path.join(a.work, "p.vproj")
    again = os.path.join(a.work, "p2.vproj")
    picture = os.path.join(a.work, "p.bgra")
    gl = not a.no_gl

    def emit(cls, variant, kind, data):
        if kind.split("@")[0] in what:
            print("%s %s %s %s" % (cls, variant, kind, digest(data)), flush=True)

    for cls in a.classes:
        base = [qcfx, "make"] + host("opaque") + ["--tick-clock", "4242", "--out", project,
                                                  "--effect", cls]
        rc, out, err = run(base)
        if rc != 0:
            emit(cls, "default", "make", b"%d" % rc + out + err)
            continue
        ids = re.findall(rb"effect (\d+)", out) or re.findall(rb"(\d+)", out)
        effect = ids[-1].decode() if ids else "0"
        rc, describe, err = run([qcfx, "params", project, "--object", effect, "--at", "0",
                                 "--describe"])
        todo = [("default", [], "opaque")] + ([] if a.text else [("alpha", [], "alpha")])
        todo += [(name, args, "opaque") for name, args in variants(describe.decode("utf-8", "replace"))]
        for name, extra, clip in todo:
            argv = [qcfx, "make"] + host(clip) + ["--tick-clock", "4242", "--out", project]
            if a.transition:
                # The rows as the transition's settings ("--keys" variants have no such form).
                if extra and extra[0] != "--set":
                    continue
                spec = cls + (":" + extra[1] if extra else "")
                argv += ["--mix", "20", "--transition", spec]
            else:
                argv += ["--effect", cls] + extra
            rc, out, err = run(argv)
            emit(cls, name, "make", b"%d " % rc + re.sub(rb"\d+", b"N", out) + err)
            if rc != 0:
                continue
            ids = re.findall(rb"effect (\d+)", out) or re.findall(rb"(\d+)", out)
            effect = ids[-1].decode() if ids else "0"
            if not a.transition:
                rc, d, err = run([qcfx, "params", project, "--object", effect, "--at", "0",
                                  "--describe"])
                emit(cls, name, "describe", b"%d " % rc + d + err)
            for f in frames if "params" in what and not a.transition else []:
                rc, d, err = run([qcfx, "params", project, "--object", effect, "--at", str(f)])
                emit(cls, name, "params@%d" % f, b"%d " % rc + d + err)
            for mode in [m for m in (["cpu", "gl"] if gl else ["cpu"]) if m in what]:
                for f in frames:
                    if os.path.exists(picture):
                        os.remove(picture)
                    argv = [qcscene, "render", "--project", project, "--frame", str(f), "--out",
                            picture] + (["--gl"] if mode == "gl" else [])
                    rc, d, err = run(argv)
                    if mode == "gl" and rc == 3:
                        gl = False
                        break
                    data = open(picture, "rb").read() if os.path.exists(picture) else b""
                    emit(cls, name, "%s@%d" % (mode, f), b"%d " % rc + d + data)
            if "store" not in what:
                continue
            rc, d, err = run([qcscene, "resave", project, again])
            if rc == 0:
                rc, d, err = run([qcstore, "dump", again])
                d = stored_form(d, os.path.abspath(a.work))
            emit(cls, name, "store", b"%d " % rc + d)


if __name__ == "__main__":
    sys.exit(main())
