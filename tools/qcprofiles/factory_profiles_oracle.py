#!/usr/bin/env python3
"""Every factory output profile the program ships, converted and judged by ffprobe and ffmpeg.

usage: factory_profiles_oracle.py PROGRAM_FOLDER QCCONVERT QCPROFILES PART

PART is "lists" (the lists themselves, the user's list and Restore defaults), "recorder" (the voice
recorder's audio profiles), a device group number (that group's profiles) or "G/N/K" (every K-th
profile of group G from the N-th on, N counted from 1: a large group judged in K parts).

For every profile of the converter's factory files (and of the voice recorder's audio profiles) a
2 s 25 fps clip (320x180 testsrc2 with a 440 Hz tone, FFV1/PCM) is converted through the profile
manager; the output must be what the profile's name says (video codec, frame size or the source's
"original size", frame rate or the source's, audio codec), decode to the end without an error and
match the source scaled the same way (PSNR >= 30 dB). Profiles whose
comment gives the reason they cannot be written here (an encoder this build lacks) may fail to
convert, but never silently: their conversion must report the error.

Profiles that write frames larger than 640x360 convert the first 0.4 s (10 frames) of the clip
only (the judging is the same), so that a part stays within its time on a loaded machine.

Profiles whose rate differs from the source's are compared on their first frame only: the
retiming's own checks judge which source frame each later one shows.
"""
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

PROGRAM, QCCONVERT, QCPROFILES, PART = sys.argv[1:5]
SRC_W, SRC_H, SRC_FPS = 320, 180, 25

# Device groups the converter offers: file prefix and output format types in list order.
GROUPS = {
    0: ("PC_", [27, 0, 16, 26, 4, 5, 3, 6, 13, 7, 28]),
    15: ("Web_", [20, 23, 21, 24, 25, 8, 19, 13, 7, 17, 18]),
    3: ("iPOD_", [10]),
    16: ("Android_", [8]),
    1: ("DVD_", [1, 2, 0, 3]),
    7: ("PS_", [9, 1]),
    10: ("Xbox_", [8, 5, 0, 1]),
    5: ("MD_", [8, 11, 12, 6]),
}
# Output format type: profile file, extension (empty: a DVD folder).
TYPES = {
    0: ("AVIProfile.prop", ".avi"), 1: ("DVDProfile.prop", ""), 2: ("VCDProfile.prop", ".dat"),
    3: ("MPEGProfile.prop", ".mpg"), 4: ("QTProfile.prop", ".mov"), 5: ("WMVProfile.prop", ".wmv"),
    6: ("RMProfile.prop", ".rm"), 7: ("SWFProfile.prop", ".swf"), 8: ("MP4Profile.prop", ".mp4"),
    9: ("MP4Profile.prop", ".mp4"), 10: ("MP4Profile.prop", ".m4v"),
    11: ("3GPProfile.prop", ".3gp"), 12: ("3GPPProfile.prop", ".3gpp"),
    13: ("FLVProfile.prop", ".flv"), 16: ("MKVProfile.prop", ".mkv"),
    17: ("GIFProfile.prop", ".gif"), 18: ("APNGProfile.prop", ".apng"),
    19: ("WEBMProfile.prop", ".webm"), 20: ("YTProfile.prop", ".mp4"),
    21: ("FBProfile.prop", ".mp4"), 23: ("InstagramProfile.prop", ".mp4"),
    24: ("TwitterProfile.prop", ".mp4"), 25: ("VimeoProfile.prop", ".mp4"),
    26: ("MXFProfile.prop", ".mxf"), 27: ("MP4Profile.prop", ".mp4"),
    28: ("MTSProfile.prop", ".mts"),
}
# The recorder's formats: profile file, extension, container code.
RECORDER = [("MP3Profiles.prop", ".mp3", 2), ("WMAProfiles.prop", ".wma", 130),
            ("AACProfiles.prop", ".aac", 8), ("MP4Profiles.prop", ".m4a", 125),
            ("WAVProfiles.prop", ".wav", 1), ("AIFFProfiles.prop", ".aif", 3),
            ("OGGProfiles.prop", ".ogg", 101), ("AMRProfiles.prop", ".amr", 7),
            ("AUProfiles.prop", ".au", 11)]

VIDEO_CODECS = {"H.264": "h264", "HEVC": "hevc", "MPEG-4": "mpeg4", "MPEG-2": "mpeg2video",
                "MPEG-1": "mpeg1video", "MJPEG": "mjpeg", "VP9": "vp9", "VP8": "vp8",
                "ProRes": "prores", "DNxHR": "dnxhd", "Sorenson Spark": "flv1", "GIF": "gif",
                "APNG": "apng", "H.263": "h263", "WMV 8": "wmv2", "WMV 7": "wmv1",
                "RealVideo 1": "rv10", "RealVideo 2": "rv20", "RealVideo 8": "rv30",
                "RealVideo 9": "rv40", "RealVideo 10": "rv40"}
AUDIO_CODECS = {"AAC": "aac", "MP3": "mp3", "MP2": "mp2", "AC-3": "ac3", "Opus": "opus",
                "Vorbis": "vorbis", "FLAC": "flac", "PCM 24-bit": "pcm_s24", "PCM": "pcm_s16",
                "WMA 2": "wmav2", "u-Law": "pcm_mulaw", "AMR": "amr_nb", "AMR-WB": "amr_wb",
                "RealAudio": "ra_144"}
# GIF keeps its frame times in hundredths of a second.
PALETTE = {"gif"}

failures = []


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=240, **kw)


def profiles_of(path):
    """[(name, comment, profile element)] of a profile list file."""
    root = ET.parse(path).getroot()
    out = []
    for bag in root.findall("bag"):
        values = {v.get("n"): (v.text or "") for v in bag.findall("v")}
        out.append((values.get("ProfileName", ""), values.get("ProfileComment", ""), bag))
    return out


def expected(name):
    """What the name promises: video codec, size (None = original), fps (None = original),
    audio codec (None = no audio)."""
    parts = name.split(" - ")
    exp = {"vcodec": None, "size": None, "fps": None, "acodec": None}
    audio = parts[-1]
    if len(parts) >= 3 or audio == "no audio":
        label = parts[0]
        exp["vcodec"] = next((c for l, c in sorted(VIDEO_CODECS.items(), key=lambda x: -len(x[0]))
                              if label.startswith(l)), "?" + label)
        m = re.match(r"(\d+)x(\d+)", parts[1])
        if m:
            exp["size"] = (int(m.group(1)), int(m.group(2)))
        m = re.search(r", ([\d.]+) fps", parts[1])
        if m:
            exp["fps"] = float(m.group(1))
    if audio != "no audio":
        exp["acodec"] = next((c for l, c in sorted(AUDIO_CODECS.items(), key=lambda x: -len(x[0]))
                              if audio.startswith(l)), "?" + audio)
    return exp


def probe(path):
    r = run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", path])
    if r.returncode:
        return None
    return json.loads(r.stdout).get("streams", [])


def rate(stream):
    num, den = stream.get("avg_frame_rate", "0/1").split("/")
    if float(den) == 0 or float(num) == 0:
        num, den = stream.get("r_frame_rate", "0/1").split("/")
    return float(num) / float(den) if float(den) else 0


# ffprobe's colour matrix names as the scale filter takes them.
MATRICES = {"bt709": "bt709", "bt470bg": "bt470", "smpte170m": "smpte170m", "fcc": "fcc",
            "smpte240m": "smpte240m", "bt2020nc": "bt2020", "bt2020c": "bt2020"}


def matrix_of(stream):
    """The matrix the output's YUV is read with: its tag, else what players assume for an
    untagged stream of its height (BT.709 above 576 lines, BT.601 below), which is what the
    writers encode an untagged stream with."""
    tagged = MATRICES.get(stream.get("color_space", ""))
    if tagged:
        return tagged
    return "bt709" if stream.get("height", 0) > 576 else "bt601"


def psnr(out, src, w, h, fps, first_only, matrix):
    """PSNR of the output against the source scaled the same way, frame k against frame k (a
    writer may start the picture a little late to keep it in step with the sound encoder's delay,
    so time stamps do not pair the frames), in the source's own YUV (BT.601, limited range, 4:2:0):
    the output is read with its own matrix (BT.709 for HD) and range. The average over the frames,
    or the first frame's alone."""
    ref = f"[1:v]scale={w}:{h}:flags=bicubic"
    if fps and abs(fps - SRC_FPS) > 0.01:
        ref += f",fps={fps}"
    stats = out + ".psnr"
    graph = (f"[0:v]setpts=N/({SRC_FPS}*TB),scale=in_color_matrix={matrix}:"
             f"out_color_matrix=bt601:out_range=tv,format=yuv420p[o];"
             f"{ref},setpts=N/({SRC_FPS}*TB),format=yuv420p[r];[o][r]psnr=stats_file={stats}")
    r = run(["ffmpeg", "-v", "info", "-nostats", "-i", out, "-i", src, "-lavfi", graph, "-f",
             "null", "-"])
    if first_only and os.path.isfile(stats):
        with open(stats) as f:
            m = re.search(r"psnr_avg:([\d.]+|inf)", f.readline())
    else:
        m = re.search(r"PSNR .* average:([\d.]+|inf)", r.stderr)
    return float(m.group(1)) if m else -1.0


def media_file(out):
    """The file to judge: the output, or the largest VOB of a DVD folder."""
    if os.path.isdir(out):
        vobs = []
        for base, _, names in os.walk(out):
            vobs += [os.path.join(base, n) for n in names if n.upper().endswith(".VOB")]
        return max(vobs, key=os.path.getsize) if vobs else None
    return out


def judge(label, name, comment, out, converted, stderr, audio_only=False, src=None):
    fail = lambda why: failures.append(f"{label} '{name}': {why}")
    if not converted:
        if comment:
            # A profile with a reason may fail, but must say so.
            if not stderr.strip():
                fail("failed without a message")
            return
        fail(f"conversion failed: {stderr.strip()[-300:]}")
        return
    path = media_file(out)
    streams = probe(path) if path else None
    if not streams:
        fail("ffprobe cannot read the output")
        return
    exp = expected(name)
    video = [s for s in streams if s["codec_type"] == "video"]
    audio = [s for s in streams if s["codec_type"] == "audio"]
    if audio_only:
        exp["vcodec"] = None
    if exp["vcodec"]:
        if not video:
            fail("no video stream")
            return
        v = video[0]
        if v["codec_name"] != exp["vcodec"]:
            fail(f"video codec {v['codec_name']}, name says {exp['vcodec']}")
        size = exp["size"] or (SRC_W, SRC_H)
        if (v["width"], v["height"]) != size:
            fail(f"frame {v['width']}x{v['height']}, name says {size[0]}x{size[1]}")
        fps = exp["fps"] or SRC_FPS
        got = rate(v)
        if abs(got - fps) > 0.02 and exp["vcodec"] not in PALETTE:
            fail(f"rate {got:.3f}, name says {fps}")
    elif video:
        fail("a video stream the name does not promise")
    if exp["acodec"]:
        if not audio:
            fail("no audio stream")
        elif not audio[0]["codec_name"].startswith(exp["acodec"]):
            fail(f"audio codec {audio[0]['codec_name']}, name says {exp['acodec']}")
    elif audio:
        fail("an audio stream the name does not promise")
    r = run(["ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"])
    if r.returncode or r.stderr.strip():
        fail(f"does not decode cleanly: {r.stderr.strip()[:200]}")
    if exp["vcodec"] and video:
        size = exp["size"] or (SRC_W, SRC_H)
        fps = exp["fps"]
        first_only = fps is not None and abs(fps - SRC_FPS) > 0.01
        value = psnr(path, src or SRC, size[0], size[1], fps, first_only, matrix_of(video[0]))
        if value < 30:
            fail(f"PSNR {value:.1f} dB against the source scaled to {size[0]}x{size[1]}")


def check_lists():
    mp4 = profiles_of(os.path.join(PROGRAM, "TessalonProfiles", "PC_MP4Profile.prop"))
    if len(mp4) < 8 or not mp4[0][0].startswith("H.264 - original size"):
        failures.append(f"the PC MP4 list: {len(mp4)} profiles, first '{mp4[0][0]}'")
    # The factory folders of the three products hold the same lists.
    for folder in ("Profiles", "OrmbrelProfiles"):
        for group, (prefix, types) in GROUPS.items():
            for type_ in types:
                name = prefix + TYPES[type_][0]
                a = os.path.join(PROGRAM, folder, name)
                b = os.path.join(PROGRAM, "TessalonProfiles", name)
                if not os.path.isfile(a) or open(a, "rb").read() != open(b, "rb").read():
                    failures.append(f"{folder}/{name} differs from the converter's")
    # Every name says what the profile writes: it parses into a codec the checks know.
    for group, (prefix, types) in GROUPS.items():
        for type_ in types:
            for name, _, _ in profiles_of(os.path.join(PROGRAM, "TessalonProfiles",
                                                       prefix + TYPES[type_][0])):
                exp = expected(name)
                if (exp["vcodec"] or "").startswith("?") or (exp["acodec"] or "").startswith("?"):
                    failures.append(f"group {group} type {type_}: '{name}' names no known codec")
    # A user's edited list wins over the factory's; "Restore defaults" brings the factory's back.
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(WORK, "data"))
    manager = [QCPROFILES, "--group", "0", "--type", "27", "--product", "Tessalon", "--install",
               PROGRAM]
    listed = lambda: json.loads(run([manager[0], "list"] + manager[1:], env=env).stdout or "[]")
    factory = listed()
    if [p["name"] for p in factory] != [p[0] for p in mp4]:
        failures.append("the manager does not list the factory file's profiles")
    user = os.path.join(WORK, "data", "Tolvane", "Tessalon", "Profiles", "PC_MP4Profile.prop")
    os.makedirs(os.path.dirname(user))
    tree = ET.parse(os.path.join(PROGRAM, "TessalonProfiles", "PC_MP4Profile.prop"))
    for bag in tree.getroot().findall("bag")[:-1]:
        tree.getroot().remove(bag)
    tree.write(user, encoding="UTF-8", xml_declaration=True)
    edited = listed()
    if len(edited) != 1 or edited[0]["name"] != mp4[-1][0]:
        failures.append(f"the user's list does not win: {edited}")
    r = run([manager[0], "restore-defaults"] + manager[1:], env=env)
    if (r.stdout.strip() != str(len(factory)) or os.path.exists(user) or
            len(listed()) != len(factory)):
        failures.append(f"restore defaults gave {r.stdout.strip()} of {len(factory)}")
    check_recorder_lists()


def files_below(folder):
    return sorted(os.path.relpath(os.path.join(d, n), folder)
                  for d, dirs, names in os.walk(folder) for n in dirs + names)


def check_recorder_lists():
    """The recorder's listing, run as a user would (no --install), in a home of its own: it lists
    the factory set, the same each time, and writes nothing; a listing that finds no factory file
    shows the default without keeping it, so later listings still find the factory set."""
    home = os.path.join(WORK, "recorder_home")
    os.makedirs(home)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home}
    lister = [QCPROFILES, "recorder", "list"]
    for fmt, (file, _, _) in enumerate(RECORDER):
        factory = [p[0] for p in profiles_of(os.path.join(PROGRAM, "PirrotProfiles", file))]
        for attempt in (1, 2):
            r = run(lister + ["--format", str(fmt)], env=env)
            names = [p["name"] for p in json.loads(r.stdout or "[]")]
            if names != factory:
                failures.append(f"recorder format {fmt}, listing {attempt}: {names} "
                                f"where the factory file holds {factory}")
    empty = os.path.join(WORK, "no_profiles")
    os.makedirs(empty)
    r = run(lister + ["--format", "0", "--install", empty], env=env)
    names = [p["name"] for p in json.loads(r.stdout or "[]")]
    if names != ["MP3 - 44100 Hz, Stereo"]:
        failures.append(f"the recorder's list without factory files: {names}")
    mp3 = [p[0] for p in profiles_of(os.path.join(PROGRAM, "PirrotProfiles", "MP3Profiles.prop"))]
    r = run(lister + ["--format", "0", "--install", PROGRAM], env=env)
    if [p["name"] for p in json.loads(r.stdout or "[]")] != mp3:
        failures.append("a listing without factory files hid the factory set from later ones")
    written = files_below(home) + files_below(empty)
    if written:
        failures.append(f"the recorder's listings wrote {written}")


def convert_stored(job):
    started = time.monotonic()
    group, type_, index, name, comment = job
    ext = TYPES[type_][1]
    out = os.path.join(WORK, f"g{group}_t{type_}_{index}{ext or '_dvd'}")
    size = expected(name)["size"]
    src = SHORT if size and size[0] * size[1] > 640 * 360 else SRC
    r = run([QCCONVERT, "--product", "Tessalon", "--install", PROGRAM, "--group", str(group),
             "--type", str(type_), "--index", str(index), src, out])
    judge(f"group {group} type {type_} #{index}", name, comment, out, r.returncode == 0,
          r.stderr, src=src)
    if os.environ.get("ORACLE_TIMES"):
        print(f"{time.monotonic() - started:6.2f} s  group {group} type {type_} #{index} {name}")


def convert_recorder(job):
    fmt, index, name, comment, bag = job
    file, ext, container = RECORDER[fmt]
    doc = ET.Element("Properties")
    for child in bag:
        if child.get("n") == "ContainerType":
            continue
        doc.append(child)
    ct = ET.SubElement(doc, "v", {"n": "ContainerType", "t": "i32"})
    ct.text = str(container)
    xml = os.path.join(WORK, f"rec{fmt}_{index}.xml")
    ET.ElementTree(doc).write(xml, encoding="UTF-8", xml_declaration=True)
    out = os.path.join(WORK, f"rec{fmt}_{index}{ext}")
    r = run([QCCONVERT, "--profile", xml, SRC, out])
    judge(f"recorder format {fmt} #{index}", name, comment, out, r.returncode == 0, r.stderr,
          audio_only=True)


if not shutil.which("ffmpeg") or not shutil.which("ffprobe"):
    print("ffmpeg and ffprobe are not installed: skipped")
    sys.exit(77)

with tempfile.TemporaryDirectory() as WORK:
    # The tools run with a home and data folders of their own (the recorder's manager saves a
    # default list it makes).
    for name in ("HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
        os.environ[name] = os.path.join(WORK, name.lower())
        os.makedirs(os.environ[name])
    SRC = os.path.join(WORK, "src.mkv")
    r = run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
             f"testsrc2=size={SRC_W}x{SRC_H}:rate={SRC_FPS}:duration=2", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=48000:duration=2", "-ac", "2", "-c:v", "ffv1",
             "-c:a", "pcm_s16le", SRC])
    assert r.returncode == 0, r.stderr
    SHORT = os.path.join(WORK, "short.mkv")
    r = run(["ffmpeg", "-v", "error", "-i", SRC, "-t", "0.4", "-c", "copy", SHORT])
    assert r.returncode == 0, r.stderr
    stored, recorder = [], []
    for group, (prefix, types) in GROUPS.items():
        for type_ in types:
            path = os.path.join(PROGRAM, "TessalonProfiles", prefix + TYPES[type_][0])
            if not os.path.isfile(path):
                failures.append(f"no factory file {path}")
                continue
            listed = profiles_of(path)
            if len(listed) < 2 and PART == "lists":
                failures.append(f"{path}: {len(listed)} profile(s)")
            for index, (name, comment, _) in enumerate(listed):
                stored.append((group, type_, index, name, comment))
    for fmt, (file, _, _) in enumerate(RECORDER):
        path = os.path.join(PROGRAM, "PirrotProfiles", file)
        listed = profiles_of(path) if os.path.isfile(path) else []
        if len(listed) < 3 and PART == "lists":
            failures.append(f"{path}: {len(listed)} profile(s)")
        if PART == "recorder":
            for index, (name, comment, bag) in enumerate(listed):
                recorder.append((fmt, index, name, comment, bag))
    # The profiles of this part: a whole group, or a slice of one.
    part = PART.split("/")
    if part[0].isdigit():
        first, step = (int(part[1]) - 1, int(part[2])) if len(part) == 3 else (0, 1)
        stored = [job for job in stored if job[0] == int(part[0])][first::step]
    else:
        stored = []
    if PART == "lists":
        check_lists()
    workers = min(2, os.cpu_count() or 1)
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        list(pool.map(convert_stored, stored))
        list(pool.map(convert_recorder, recorder))
    print(f"{len(stored)} converter profiles, {len(recorder)} recorder profiles judged")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
