// LUT files made by OpenColorIO's ociobakelut and curve files packed by Python, read back and
// compared with what Python computes from the same files.
#include "base/lut/LutFiles.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "TestEnvironment.h"

namespace qc {
namespace {

// Python's print ends the digest with a newline, so the text is cut at the first space or newline.
// With neither present, find_first_of gives npos and substr returns the whole text.
std::string FirstWord(const std::string& text) {
    return text.substr(0, text.find_first_of(" \n"));
}

const char* kCubeDataDigest = R"PY(
import hashlib, struct, sys
lines = open(sys.argv[1]).read().splitlines()
n = 0
vals = []
for line in lines:
    if line.startswith('LUT_3D_SIZE'):
        n = int(line.split()[1]); continue
    if n and line.strip() and not line[0].isalpha() and not line.startswith('#'):
        vals.append([float(v) for v in line.split()[:3]])
out = b''.join(struct.pack('<3f', *vals[r + n * g + n * n * b]) for r in range(n) for g in range(n) for b in range(n))
print(hashlib.md5(out).hexdigest())
)PY";

TEST(LutFilesOracle, BakedCubeAnd3dl) {
    QC_REQUIRE_TOOL("ociobakelut");
    QC_REQUIRE_TOOL("/usr/bin/python3");
    const std::string cube = (test::TestRoot() / "off.cube").string();
    auto baked = test::RunCommand({"ociobakelut", "--offset", "0.1", "0", "0", "--format",
                                   "iridas_cube", "--cubesize", "5", cube});
    ASSERT_EQ(baked.exitCode, 0) << baked.err;
    LUT3DContext lut3d;
    auto lut1d = std::make_unique<LUT1DContext>();
    LutLoadResult result = LoadLutFile(cube, lut3d, *lut1d);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.info.kind, kLutKindCube);
    EXPECT_EQ(lut3d.size, 5);
    EXPECT_EQ(result.info.name, "off");
    auto digest = test::RunCommand({"/usr/bin/python3", "-c", kCubeDataDigest, cube});
    ASSERT_EQ(digest.exitCode, 0) << digest.err;
    EXPECT_EQ(LutTableMD5(lut3d), FirstWord(digest.out));
    // LutFileMD5 reads the file again into records of its own, so this also shows that the digest
    // depends on the file and not on the records passed in.
    EXPECT_EQ(LutFileMD5(cube), FirstWord(digest.out));

    const std::string flame = (test::TestRoot() / "off.3dl").string();
    baked = test::RunCommand({"ociobakelut", "--offset", "0.1", "0", "0", "--format", "flame",
                              "--cubesize", "17", flame});
    ASSERT_EQ(baked.exitCode, 0) << baked.err;
    // The records still hold the 5-point cube here, so the size check below also proves that the
    // load replaced it.
    result = LoadLutFile(flame, lut3d, *lut1d);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.info.kind, kLutKind3dl);
    EXPECT_EQ(lut3d.size, 17);
}

TEST(LutFilesOracle, AcvPackedByPython) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    const std::string path = (test::TestRoot() / "c.acv").string();
    // Each point is stored as output then input, and the four trailing zero words are the empty
    // curves that bring the count to the five named in the header.
    auto packed = test::RunCommand(
        {"/usr/bin/python3", "-c",
         "import struct,sys; open(sys.argv[1],'wb').write(struct.pack('>HH', 4, 5) + "
         "struct.pack('>H', 2) + struct.pack('>HHHH', 0, 0, 255, 255) + struct.pack('>H', 0) * 4)",
         path});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    CurvePointLists curves;
    ASSERT_TRUE(LoadAcvCurves(curves, path));
    ASSERT_EQ(curves[0].size(), 2u);
    EXPECT_EQ(curves[0][0].input, 0.0);
    EXPECT_EQ(curves[0][0].output, 0);
    EXPECT_EQ(curves[0][1].input, 1.0);
    EXPECT_EQ(curves[0][1].output, 255);
}

// Numbers read with a decimal point even while the process runs under a comma-decimal locale.
TEST(LutFilesOracle, CommaLocaleStillReadsPoints) {
    QC_REQUIRE_TOOL("localedef");
    const auto localeDir = test::TestRoot() / "locales";
    std::filesystem::create_directories(localeDir);
    // localedef may warn (non-zero exit) and still write a usable locale; setlocale below decides.
    test::RunCommand(
        {"localedef", "-i", "de_DE", "-f", "UTF-8", (localeDir / "de_DE.UTF-8").string()});
    // Set before setlocale, which looks for the locale in this folder when it loads it.
    setenv("LOCPATH", localeDir.c_str(), 1);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 not available";
    // Under a comma locale strtod stops at the point and returns 0. Without this check the test
    // could pass under a locale that reads points anyway.
    ASSERT_EQ(std::strtod("0.5", nullptr), 0.0); // the locale really reads commas
    const std::string path = (test::TestRoot() / "half.cube").string();
    test::WriteFileBytes(path, "LUT_1D_SIZE 2\n0.5 0.5 0.5\n1 1 1\n");
    LUT3DContext lut3d;
    auto lut1d = std::make_unique<LUT1DContext>();
    LutLoadResult result = LoadLutFile(path, lut3d, *lut1d);
    // Put back before the checks, because a failing ASSERT_TRUE returns at once and would leave
    // later tests under the comma locale.
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(lut1d->red[0], 0.5f);
}

// What the curves writer makes, read by Python's struct: five curves, the last the identity.
TEST(LutFilesOracle, WrittenCurvesReadByStruct) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    CurvePointLists curves;
    for (auto& list : curves)
        list = {{0.0, 0}, {1.0, 255}};
    curves[0] = {{0.0, 0}, {1.0, 200}};
    // Input 0.5 is 127.5 on the 0 to 255 scale and is rounded up, hence the 128,100 expected
    // below.
    curves[1] = {{0.0, 10}, {0.5, 100}, {1.0, 250}};
    const std::string path = (test::TestRoot() / "s.acv").string();
    ASSERT_TRUE(SaveAcvCurves(curves, path));
    // The script swaps each stored pair to print input,output, and ends with the number of bytes
    // left over, which must be 0.
    auto read = test::RunCommand({"/usr/bin/python3", "-c", R"PY(
import struct, sys
b = open(sys.argv[1], 'rb').read()
v, n = struct.unpack('>HH', b[:4])
o = 4
out = [v, n]
for i in range(n):
    k, = struct.unpack('>H', b[o:o + 2]); o += 2
    pts = struct.unpack('>%dH' % (2 * k), b[o:o + 4 * k]); o += 4 * k
    out.append(';'.join('%d,%d' % (pts[2 * j + 1], pts[2 * j]) for j in range(k)))
print(' '.join(map(str, out)), len(b) - o)
)PY",
                                  path});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, "4 5 0,0;255,200 0,10;128,100;255,250 0,0;255,255 0,0;255,255 "
                        "0,0;255,255 0\n");
}

// ffmpeg's curves filter reads a written set: the identity leaves a ramp unchanged, a master knot
// at 64 -> 128 lifts that level, and the second curve acts on green only.
TEST(LutFilesOracle, WrittenCurvesReadByFfmpeg) {
    QC_REQUIRE_TOOL("ffmpeg");
    // A failed ffmpeg run gives an empty string, which the callers catch by asserting 768 bytes,
    // 256 pixels of 3.
    auto levels = [](const std::string& acv) {
        // A 256 x 1 grey ramp through the curves, the output's RGB bytes.
        const std::string out = (test::TestRoot() / "ramp.rgb").string();
        // The source never ends, so one frame is asked for. The curve path is pasted into the
        // filter text and must hold no character that ffmpeg's filter syntax treats as special,
        // such as a colon.
        auto r = test::RunCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                   "nullsrc=s=256x1,geq=r='X':g='X':b='X',format=rgb24",
                                   "-frames:v", "1", "-vf", "curves=psfile=" + acv, "-f",
                                   "rawvideo", "-pix_fmt", "rgb24", out});
        std::string bytes;
        if (r.exitCode == 0) {
            std::ifstream in(out, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        return bytes;
    };
    CurvePointLists curves;
    for (auto& list : curves)
        list = {{0.0, 0}, {1.0, 255}};
    const std::string identity = (test::TestRoot() / "id.acv").string();
    ASSERT_TRUE(SaveAcvCurves(curves, identity));
    const std::string same = levels(identity);
    ASSERT_EQ(same.size(), 768u);
    for (int x = 0; x < 256; ++x)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(static_cast<unsigned char>(same[std::size_t(3 * x + c)]), x) << x;

    // 64 / 255 times 255 rounds back to 64, so the knot falls exactly on a level of the ramp.
    curves[0] = {{0.0, 0}, {64 / 255.0, 128}, {1.0, 255}};
    const std::string master = (test::TestRoot() / "m.acv").string();
    ASSERT_TRUE(SaveAcvCurves(curves, master));
    const std::string lifted = levels(master);
    ASSERT_EQ(lifted.size(), 768u);
    // Byte 3 × 64 is the red of pixel 64; one level of tolerance leaves room for ffmpeg's own
    // rounding.
    EXPECT_NEAR(static_cast<unsigned char>(lifted[3 * 64]), 128, 1);

    curves[0] = {{0.0, 0}, {1.0, 255}};
    // List 2 is green, as list 0 is the composite. Halving its top end must lower only the middle
    // byte of the last pixel.
    curves[2] = {{0.0, 0}, {1.0, 128}};
    const std::string green = (test::TestRoot() / "g.acv").string();
    ASSERT_TRUE(SaveAcvCurves(curves, green));
    const std::string g = levels(green);
    ASSERT_EQ(g.size(), 768u);
    EXPECT_EQ(static_cast<unsigned char>(g[3 * 255 + 0]), 255);
    EXPECT_NEAR(static_cast<unsigned char>(g[3 * 255 + 1]), 128, 1);
    EXPECT_EQ(static_cast<unsigned char>(g[3 * 255 + 2]), 255);

    CurvePointLists back;
    ASSERT_TRUE(LoadAcvCurves(back, green));
    ASSERT_EQ(back[2].size(), 2u);
    EXPECT_EQ(back[2][1].output, 128);
}

} // namespace
} // namespace qc
