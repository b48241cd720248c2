// Camera GPS streams muxed into a QuickTime file as a "gpmd" data track, read by
// "qcutil gpmf-read" and by exiftool: the same device name, GPS times, fixes, precisions and
// samples.
#include <gtest/gtest.h>

#include <string>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

std::string Qcutil() {
    return (qc::test::BinaryDir() / "tools" / "qcutil" / "qcutil").string();
}

// Writes GPMF: argv[1] the file, argv[2] the device name, argv[3] the packets as
// "GPSU,fix,precision,samples,lat0,lon0" separated by ";". Samples step 1e-4° north and 7e-5° east,
// 1 cm up and 1 mm/s faster each.
const char* kWriter = R"PY(
import struct, sys
def el(key, typ, size, repeat, payload):
    payload += b"\0" * ((4 - len(payload) % 4) % 4)
    return key + typ + bytes([size]) + struct.pack(">H", repeat) + payload
def nest(key, body):
    return key + b"\0\x01" + struct.pack(">H", len(body)) + body
out = b""
name = sys.argv[2].encode()
for spec in sys.argv[3].split(";"):
    gpsu, fix, prec, n, lat, lon = spec.split(",")
    rows = [(int(float(lat) * 1e7) + 1000 * i, int(float(lon) * 1e7) + 700 * i, 12000 + 10 * i,
             2000 + i, 300 + 7 * i) for i in range(int(n))]
    strm = (el(b"GPSU", b"U", 16, 1, gpsu.encode())
            + el(b"GPSF", b"L", 4, 1, struct.pack(">L", int(fix)))
            + el(b"GPSP", b"S", 2, 1, struct.pack(">H", int(prec)))
            + el(b"SCAL", b"l", 4, 5, struct.pack(">5l", 10000000, 10000000, 1000, 1000, 100))
            + el(b"GPS5", b"l", 20, len(rows), b"".join(struct.pack(">5l", *r) for r in rows)))
    out += nest(b"DEVC", el(b"DVID", b"L", 4, 1, struct.pack(">L", 1))
                + el(b"DVNM", b"c", len(name), 1, name) + nest(b"STRM", strm))
open(sys.argv[1], "wb").write(out)
)PY";

// Compares the JSON on stdin with exiftool's reading of argv[1]; prints "same" or the difference.
const char* kCompare = R"PY(
import calendar, json, subprocess, sys
ours = json.load(sys.stdin)
text = subprocess.run(["exiftool", "-ee3", "-a", "-n", "-G3", "-s", sys.argv[1]],
                      capture_output=True, text=True, check=True).stdout
tags = {}
for line in text.splitlines():
    group, rest = line.split("]", 1)
    if group.strip("[ ") == "Main":
        continue
    key, value = rest.split(":", 1)
    tags.setdefault(key.strip(), []).append(value.strip())
def ms(t):
    day, time = t.split(" ")
    y, mo, d = map(int, day.split(":"))
    h, mi, s = time.split(":")
    sec, frac = (s.split(".") + ["0"])[:2]
    return calendar.timegm((y, mo, d, int(h), int(mi), int(sec))) * 1000 + int(frac.ljust(3, "0")[:3])
def check(what, a, b):
    if a != b:
        sys.exit(f"{what}: ours {a}, exiftool {b}")
check("device", ours["deviceName"], tags.get("DeviceName", [""])[0])
check("times", ours["gpsu"], [ms(t) for t in tags["GPSDateTime"]])
check("fixes", ours["gpsf"], [int(v) for v in tags["GPSMeasureMode"]])
check("precisions", [p / 100 for p in ours["gpsp"]], [float(v) for v in tags["GPSHPositioningError"]])
check("samples", len(ours["points"]), len(tags["GPSLatitude"]))
for key, tag in (("lat", "GPSLatitude"), ("lon", "GPSLongitude"), ("ele", "GPSAltitude"),
                 ("speed", "GPSSpeed"), ("speed3d", "GPSSpeed3D")):
    for i, (p, v) in enumerate(zip(ours["points"], tags[tag])):
        if abs(p[key] - float(v)) > 1e-9:
            sys.exit(f"sample {i} {key}: ours {p[key]}, exiftool {v}")
print("same")
)PY";

// Each case goes through the same chain: kWriter makes a bare GPMF file, ffmpeg muxes it beside a
// video track, qcutil reads the result, and kCompare sets that JSON against exiftool's reading of
// the same movie.
TEST(GpmfReadOracle, MuxedStreamsReadAsExiftoolReadsThem) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL("exiftool");
    const auto root = qc::test::TestRoot();
    const std::string clip = (root / "clip.mp4").string();
    // The clip is made once and serves twice: as the video track of each muxed file and, at the
    // end, as the movie without a GPS track.
    ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc=size=160x120:rate=10:duration=2", "-c:v", "libx264", "-preset",
                          "ultrafast", clip})
                  .exitCode,
              0);
    // Each file stays within one muxed packet (1 KiB).
    // clang-format off
    const struct { const char* device; const char* packets; } cases[] = {
        {"Hero7 Black", "190101123456.000,3,150,12,51.5,-0.1;190101123456.100,3,151,12,51.5012,-0.0916"},
        {"Hero5", "200229235959.789,2,900,9,-33.8688,151.2093"},
        {"", "190101000000.000,0,9999,3,0,0;190101000001.000,3,200,3,45,7"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Both files are overwritten by each case. The first case has two packets, whose latitudes
        // run on: twelve samples from 51.5 end at 51.5011 and the next packet starts at 51.5012.
        // The second has southern coordinates and the last second of a leap day, the third an
        // empty device name and a packet without a fix.
        const std::string gpmf = (root / "x.gpmf").string(), mov = (root / "out.mov").string();
        // Values are stored as integers beside their divisors: latitude 51.5 becomes 515000000
        // with the scale 10000000, and an altitude of 12 m becomes 12000 with 1000. Payloads are
        // padded to four bytes while the repeat count keeps the true length, so the 11 bytes of
        // "Hero7 Black" get one zero byte that is not part of the name.
        ASSERT_EQ(
            RunCommand({"/usr/bin/python3", "-c", kWriter, gpmf, c.device, c.packets}).exitCode, 0);
        // The option order matters to ffmpeg: "-f data" applies to the input that follows it, the
        // later "-f mov" to the output. Stream copy leaves the GPMF bytes as written, and the tag
        // marks the track as gpmd.
        ASSERT_EQ(RunCommand({"ffmpeg", "-v",   "error",    "-y",   "-i",  clip,   "-f",
                              "data",   "-i",   gpmf,       "-map", "0:v", "-map", "1:0",
                              "-c",     "copy", "-tag:d:0", "gpmd", "-f",  "mov",  mov})
                      .exitCode,
                  0)
            << c.device;
        const auto read = RunCommand({Qcutil(), "gpmf-read", mov});
        ASSERT_EQ(read.exitCode, 0) << c.device << read.err;
        // Reading the bare file must give the same JSON, so a difference here points to the way
        // the track is taken out of the movie and not to the parsing of the packets.
        EXPECT_EQ(read.out, RunCommand({Qcutil(), "gpmf-read", gpmf}).out) << c.device;
        // The script stops at the first difference and writes it to stderr, which is why err goes
        // into the failure message. It divides our precisions by 100 before comparing (150 against
        // 1.5), and it pads fractions of a second to three digits, so that .1 counts as 100 ms.
        const auto compared = RunCommand({"/usr/bin/python3", "-c", kCompare, mov}, read.out);
        EXPECT_EQ(compared.out, "same\n") << c.device << ": " << compared.err;
    }
    // A media file without a gpmd track.
    const auto none = RunCommand({Qcutil(), "gpmf-read", clip});
    EXPECT_EQ(none.exitCode, 1);
    // The message is checked along with the exit code, so that a failure for some other reason
    // does not pass for a missing track.
    EXPECT_NE(none.err.find("no gpmd data stream"), std::string::npos) << none.err;
}

} // namespace
