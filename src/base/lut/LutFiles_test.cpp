#include "base/lut/LutFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

#include "OddFiles.h"
#include "TestEnvironment.h"

namespace qc {
namespace {

std::string Write(const std::string& name, const std::string& content) {
    auto path = test::TestRoot() / name;
    test::WriteFileBytes(path, content);
    return path.string();
}

// A ".cube" body of edge n whose k-th line is (k, 2k, 3k) / 1000.
std::string CubeLines(int n, int from = 0, int to = -1) {
    std::ostringstream out;
    if (to < 0)
        to = n * n * n;
    for (int k = from; k < to; ++k)
        out << k / 1000.0 << ' ' << 2 * k / 1000.0 << ' ' << 3 * k / 1000.0 << '\n';
    return out.str();
}

struct Loaded {
    LutLoadResult result;
    LUT3DContext lut3d;
    std::unique_ptr<LUT1DContext> lut1d = std::make_unique<LUT1DContext>();
};

std::unique_ptr<Loaded> Load(const std::string& path) {
    auto loaded = std::make_unique<Loaded>();
    loaded->result = LoadLutFile(path, loaded->lut3d, *loaded->lut1d);
    return loaded;
}

const LUT3DEntry& At(const LUT3DContext& c, int r, int g, int b) {
    return c.table[b + c.size * (g + c.size * r)];
}

TEST(LutFiles, Cube3DOrderTitleAndDomain) {
    auto l =
        Load(Write("look.cube", "# comment\nTITLE \"My Look\"\nLUT_3D_SIZE 2\n" + CubeLines(2)));
    ASSERT_TRUE(l->result.ok);
    EXPECT_EQ(l->result.info.kind, kLutKindCube);
    EXPECT_EQ(l->result.info.name, "My Look");
    ASSERT_EQ(l->lut3d.size, 2);
    // Lines run red fastest: line 1 is (r 1, g 0, b 0), line 4 is (r 0, g 0, b 1).
    EXPECT_FLOAT_EQ(At(l->lut3d, 1, 0, 0).x, 0.001f);
    EXPECT_FLOAT_EQ(At(l->lut3d, 0, 0, 1).z, 0.012f);
    EXPECT_FLOAT_EQ(At(l->lut3d, 0, 1, 0).y, 0.004f);

    // A domain maximum of 2 doubles the lines after it only; one before the size line has no
    // effect.
    l = Load(Write("dom.cube", "DOMAIN_MAX 5 5 5\nLUT_3D_SIZE 2\n" + CubeLines(2, 0, 4) +
                                   "DOMAIN_MAX 2 2 2\n" + CubeLines(2, 4, 8)));
    ASSERT_TRUE(l->result.ok);
    EXPECT_EQ(l->result.info.name, "dom"); // no title: the base name
    EXPECT_FLOAT_EQ(At(l->lut3d, 1, 1, 0).x, 0.003f);
    EXPECT_FLOAT_EQ(At(l->lut3d, 1, 1, 1).x, 0.014f);

    // Capital extension; sizes written in hexadecimal and octal.
    l = Load(Write("HEX.CUBE", "LUT_3D_SIZE 0x3\n" + CubeLines(3)));
    EXPECT_TRUE(l->result.ok);
    EXPECT_EQ(l->lut3d.size, 3);
    l = Load(Write("oct.cube", "LUT_3D_SIZE 03\r\n" + CubeLines(3)));
    EXPECT_TRUE(l->result.ok);
    EXPECT_EQ(l->lut3d.size, 3);
}

TEST(LutFiles, CubeRejectsBadTables) {
    const std::string bad[] = {
        "LUT_3D_SIZE 1\n0 0 0\n",
        "LUT_3D_SIZE 129\n",
        "LUT_3D_SIZE 2\n" + CubeLines(2, 0, 7), // short table
        "LUT_3D_SIZE 2\n" + CubeLines(2, 0, 3) + "0.5 abc 1\n" +
            CubeLines(2, 4, 8),                                   // non-numeric line
        "LUT_3D_SIZE 2\nDOMAIN_MAX\t2 2 2\n" + CubeLines(2),      // tab after MAX
        "LUT_3D_SIZE 2\nLUT_3D_INPUT_RANGE 0 1\n" + CubeLines(2), // unknown keyword after the size
        "LUT_3D_SIZE",
    };
    for (const auto& content : bad)
        EXPECT_FALSE(Load(Write("bad.cube", content))->result.ok) << content;
    // The same keyword before the size line is ignored.
    EXPECT_TRUE(Load(Write("ok.cube", "LUT_3D_INPUT_RANGE 0 1\nLUT_3D_SIZE 2\n" + CubeLines(2)))
                    ->result.ok);
}

// A refused file says what is wrong and where.
TEST(LutFiles, RefusalsSayWhatAndWhere) {
    struct {
        std::string name, content, error;
    } cases[] = {
        {"look.txt", "LUT_3D_SIZE 2\n", "the extension \".txt\" is none of"},
        {"cut.cube", "LUT_3D_SIZE 2\n" + CubeLines(2, 0, 3) + "0.5 abc 1\n" + CubeLines(2, 4, 8),
         "line 5 of the .cube table cannot be read"},
        {"bad.3dl", "0 512 1023\n0 0 x\n", "of the .3dl table cannot be read"},
    };
    for (const auto& c : cases) {
        auto l = Load(Write(c.name, c.content));
        EXPECT_FALSE(l->result.ok) << c.name;
        EXPECT_NE(l->result.error.find(c.error), std::string::npos)
            << c.name << ": " << l->result.error;
    }
    EXPECT_TRUE(Load(Write("ok.cube", "LUT_3D_SIZE 2\n" + CubeLines(2)))->result.error.empty());
}

TEST(LutFiles, CubeFallsBackTo1D) {
    auto l = Load(Write("curve.cube",
                        "TITLE  \"Warm\"  \nLUT_1D_SIZE 3\nLUT_1D_INPUT_RANGE 0 4095\n0 0 0\n"
                        "0.5 0.25 0.125\n1 1 1\n"));
    ASSERT_TRUE(l->result.ok);
    EXPECT_EQ(l->result.info.kind, kLutKind1D);
    EXPECT_EQ(l->result.info.name, "Warm");
    ASSERT_EQ(l->lut1d->size, 3);
    EXPECT_FLOAT_EQ(l->lut1d->red[1], 0.5f * 4095);
    EXPECT_FLOAT_EQ(l->lut1d->blue[1], 0.125f * 4095);

    // A record filled by an earlier load must not make a file without any 3-D table pass as 3-D.
    Loaded reused;
    InitIdentityLUT3D(reused.lut3d, 4);
    reused.result =
        LoadLutFile(Write("c2.cube", "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n"), reused.lut3d, *reused.lut1d);
    EXPECT_TRUE(reused.result.ok);
    EXPECT_EQ(reused.result.info.kind, kLutKind1D);

    EXPECT_FALSE(Load(Write("n.cube", "# nothing\n"))->result.ok);
    EXPECT_FALSE(Load(Write("n.1dlut", "LUT_1D_SIZE 65537\n"))->result.ok);
    EXPECT_FALSE(Load(Write("n.1dlut", "LUT_1D_SIZE 4\n0 0 0\n"))->result.ok);
    EXPECT_FALSE(Load(Write("x.png", "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n"))->result.ok);
    EXPECT_FALSE(Load((test::TestRoot() / "missing.cube").string())->result.ok);
}

TEST(LutFiles, LongTitleIsDropped) {
    auto l = Load(Write("long.cube",
                        "TITLE \"" + std::string(300, 'a') + "\"\nLUT_3D_SIZE 2\n" + CubeLines(2)));
    ASSERT_TRUE(l->result.ok);
    EXPECT_EQ(l->result.info.name, "long");
}

TEST(LutFiles, DatReader) {
    auto l = Load(Write("small.dat", "# x\n\n3DLUTSIZE 2\n" + CubeLines(2)));
    ASSERT_TRUE(l->result.ok);
    EXPECT_EQ(l->result.info.kind, kLutKindDat);
    EXPECT_EQ(l->lut3d.size, 2);
    EXPECT_FLOAT_EQ(l->lut3d.table[1].z, 0.003f); // stored in the table's own order
    // Without the size line the table has 33 points per edge.
    l = Load(Write("big.dat", CubeLines(33)));
    ASSERT_TRUE(l->result.ok);
    EXPECT_EQ(l->lut3d.size, 33);
    EXPECT_FALSE(Load(Write("short.dat", CubeLines(33, 0, 35936)))->result.ok);
    EXPECT_FALSE(Load(Write("empty.dat", ""))->result.ok);
    EXPECT_FALSE(Load(Write("s1.dat", "3DLUTSIZE 1\n0 0 0\n"))->result.ok);
}

std::string Header3dl(int count) {
    std::string header;
    for (int i = 0; i < count; ++i)
        header += std::to_string(i * 64) + " ";
    return header + "\n";
}

std::string Entries3dl(int n) {
    std::string body;
    for (int k = 0; k < n * n * n; ++k)
        body += "4095 " + std::to_string(k % 4096) + " 0\n";
    return body;
}

TEST(LutFiles, ThreeDlReader) {
    struct {
        int headerCount;
        int size;
    } cases[] = {{17, 17}, {18, 18}, {33, 33}, {63, 63}, {64, 17}, {65, 17}, {5, 17}};
    for (const auto& c : cases) {
        auto l = Load(Write("t.3dl", "# c\n" + Header3dl(c.headerCount) + Entries3dl(c.size)));
        ASSERT_TRUE(l->result.ok) << c.headerCount;
        EXPECT_EQ(l->result.info.kind, kLutKind3dl);
        EXPECT_EQ(l->lut3d.size, c.size) << c.headerCount;
        EXPECT_EQ(l->lut3d.table[0].x, 0.999755859375f);
    }
    EXPECT_FALSE(Load(Write("t.3dl", Header3dl(17) + "1 2\n"))->result.ok);
}

std::string M3d(long in, long out, const std::string& values, int lines) {
    std::string text =
        "in " + std::to_string(in) + "\nout " + std::to_string(out) + "\n" + values + "\n";
    for (int k = 0; k < lines; ++k)
        text += "1 2 3\n";
    return text;
}

TEST(LutFiles, M3dReader) {
    auto l = Load(Write("a.m3d", M3d(35937, 4096, "values red green blue", 35937)));
    ASSERT_TRUE(l->result.ok);
    EXPECT_EQ(l->result.info.kind, kLutKindM3d);
    EXPECT_EQ(l->lut3d.size, 33);
    EXPECT_FLOAT_EQ(l->lut3d.table[5].x, 1.0f / 4095);
    EXPECT_FLOAT_EQ(l->lut3d.table[5].z, 3.0f / 4095);
    l = Load(Write("b.m3d", M3d(35936, 4096, "values b g r", 35937)));
    ASSERT_TRUE(l->result.ok);
    EXPECT_EQ(l->lut3d.size, 33);
    EXPECT_FLOAT_EQ(l->lut3d.table[0].x, 3.0f / 4095); // red fed from the third column
    EXPECT_FLOAT_EQ(l->lut3d.table[0].z, 1.0f / 4095);

    EXPECT_FALSE(Load(Write("c.m3d", M3d(1, 4096, "values r g b", 8)))->result.ok);
    // A huge input count is refused before anything is allocated.
    EXPECT_FALSE(Load(Write("d.m3d", M3d(100000000, 4096, "values r g b", 8)))->result.ok);
    EXPECT_FALSE(Load(Write("e.m3d", M3d(8, 4096, "values r g b", 3) + "\n" +
                                         "1 2 3\n1 2 3\n1 2 3\n1 2 3\n"))
                     ->result.ok); // a blank line among the entries
    EXPECT_FALSE(Load(Write("f.m3d", "in 8\nout 4096\n"))->result.ok); // no values line
}

TEST(LutFiles, ImportKeepsOneEntryPerContent) {
    const std::string cube = "LUT_3D_SIZE 2\n" + CubeLines(2);
    Loaded work;
    std::vector<LutFileInfo> list;
    EXPECT_TRUE(ImportLutFile(Write("one.cube", cube), list, work.lut3d, *work.lut1d));
    EXPECT_FALSE(ImportLutFile(Write("one.cube", cube), list, work.lut3d, *work.lut1d));
    EXPECT_FALSE(ImportLutFile(Write("renamed.cube", cube), list, work.lut3d, *work.lut1d));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].fileMD5.size(), 32u);
    EXPECT_EQ(list[0].dataMD5, LutFileMD5(list[0].path));
    EXPECT_FALSE(
        ImportLutFile(Write("bad.cube", "LUT_3D_SIZE 9\n"), list, work.lut3d, *work.lut1d));
    EXPECT_TRUE(ImportLutFile(Write("c.1dlut", "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n"), list, work.lut3d,
                              *work.lut1d));
    ASSERT_EQ(list.size(), 2u);
    // The 1-D digest covers 12 × size bytes from the red curve: here red points 0 and 1 and four
    // more floats.
    EXPECT_EQ(list[1].kind, kLutKind1D);
    EXPECT_EQ(list[1].dataMD5, LutFileMD5(list[1].path));
    EXPECT_EQ(LutFileMD5((test::TestRoot() / "missing.cube").string()), "");
}

TEST(LutFiles, ReloadsStartFromIdentity) {
    auto lut1d = std::make_unique<LUT1DContext>();
    ASSERT_TRUE(Load1DLutFile(Write("none.1dlut", "# nothing\n"), *lut1d));
    EXPECT_EQ(lut1d->size, 32);
    EXPECT_FLOAT_EQ(lut1d->green[31], 1.0f);
    LUT3DContext lut3d;
    LutFileInfo info{Write("r.3dl", Header3dl(17) + Entries3dl(17)), "r", "", "", kLutKind3dl, 0};
    ASSERT_TRUE(Load3DLutFile(info, lut3d));
    EXPECT_EQ(lut3d.size, 17);
    info.kind = 9;
    EXPECT_FALSE(Load3DLutFile(info, lut3d));
    InitIdentityLUT3D(lut3d, 3);
    EXPECT_FLOAT_EQ(At(lut3d, 2, 1, 0).x, 1.0f);
    EXPECT_FLOAT_EQ(At(lut3d, 2, 1, 0).y, 0.5f);
    EXPECT_FLOAT_EQ(At(lut3d, 2, 1, 0).z, 0.0f);
}

std::string Acv(std::initializer_list<unsigned> words) {
    std::string bytes;
    for (unsigned w : words) {
        bytes.push_back(static_cast<char>(w >> 8));
        bytes.push_back(static_cast<char>(w & 0xFF));
    }
    return bytes;
}

TEST(LutFiles, AcvCurves) {
    CurvePointLists curves;
    ASSERT_TRUE(LoadAcvCurves(
        curves, Write("a.acv", Acv({4, 5, 2, 0, 0, 255, 255, 0, 1, 10, 20, 0, 0, 9, 9}))));
    ASSERT_EQ(curves[0].size(), 2u);
    EXPECT_EQ(curves[0][1].input, 1.0);
    EXPECT_EQ(curves[0][1].output, 255);
    EXPECT_TRUE(curves[1].empty()); // a zero-point curve leaves its list unchanged
    ASSERT_EQ(curves[2].size(), 1u);
    EXPECT_EQ(curves[2][0].output, 10);
    EXPECT_DOUBLE_EQ(curves[2][0].input, 20 / 255.0);

    const std::string bad[] = {
        Acv({4, 5, 0, 0, 0, 0}) + "x", // odd length
        Acv({3, 5, 0, 0, 0, 0}),
        Acv({4, 4, 0, 0, 0, 0}),
        Acv({4, 5, 0, 0, 0}), // only three curves
        Acv({4, 5, 3, 0, 0}), // short point list
        "",
    };
    for (const auto& bytes : bad) {
        CurvePointLists c;
        EXPECT_FALSE(LoadAcvCurves(c, Write("b.acv", bytes)));
    }
    CurvePointLists partial;
    EXPECT_FALSE(LoadAcvCurves(partial, Write("p.acv", Acv({4, 5, 1, 7, 8, 2, 1}))));
    EXPECT_EQ(partial[0].size(), 1u); // points read before the failure stay
    EXPECT_FALSE(LoadAcvCurves(partial, (test::TestRoot() / "missing.acv").string()));
}

// Four identity curves: 4 bytes of header, four curves of two points and the fifth identity
// curve (54 bytes); what is written reads back as the same points, inputs and outputs clamped.
TEST(LutFiles, AcvCurvesWrittenReadBack) {
    CurvePointLists identity;
    for (auto& list : identity)
        list = {{0.0, 0}, {1.0, 255}};
    const std::string bytes = AcvCurvesBytes(identity);
    EXPECT_EQ(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 4), Acv({4, 5}));
    EXPECT_EQ(bytes.substr(44), Acv({2, 0, 0, 255, 255}));

    CurvePointLists curves = identity;
    curves[0] = {{0.0, 0}, {64 / 255.0, 128}, {1.0, 255}};
    curves[2] = {{-0.5, -3}, {2.0, 300}}; // clamped to 0..255
    curves[3].clear();                    // an empty curve is written as such
    const std::string path = (test::TestRoot() / "w.acv").string();
    ASSERT_TRUE(SaveAcvCurves(curves, path));
    CurvePointLists back;
    ASSERT_TRUE(LoadAcvCurves(back, path));
    ASSERT_EQ(back[0].size(), 3u);
    EXPECT_DOUBLE_EQ(back[0][1].input, 64 / 255.0);
    EXPECT_EQ(back[0][1].output, 128);
    ASSERT_EQ(back[2].size(), 2u);
    EXPECT_EQ(back[2][0].input, 0.0);
    EXPECT_EQ(back[2][0].output, 0);
    EXPECT_EQ(back[2][1].input, 1.0);
    EXPECT_EQ(back[2][1].output, 255);
    EXPECT_TRUE(back[3].empty());
    // A folder that does not exist: nothing written, false.
    EXPECT_FALSE(SaveAcvCurves(curves, (test::TestRoot() / "no/such/dir/x.acv").string()));
}

// Every LUT and curve entry point refuses a folder, a FIFO (which would block), /dev/zero and a
// file past the cap without reading it, and the LUT load says which file and why.
TEST(LutFiles, RefusesSpecialAndOversizedFiles) {
    for (const char* ext : {".cube", ".1dlut", ".dat", ".3dl", ".m3d"}) {
        for (const auto& f : test::MakeOddFiles(kLutFileCap.maxBytes + 1, ext)) {
            SCOPED_TRACE(f.path);
            auto loaded = Load(f.path);
            EXPECT_FALSE(loaded->result.ok);
            EXPECT_EQ(loaded->result.error.rfind(f.path + ": ", 0), 0u) << loaded->result.error;
            std::vector<LutFileInfo> list;
            EXPECT_FALSE(ImportLutFile(f.path, list, loaded->lut3d, *loaded->lut1d));
            EXPECT_FALSE(Load1DLutFile(f.path, *loaded->lut1d));
            EXPECT_FALSE(Load3DLutFile({f.path, "", "", "", kLutKindCube, 0}, loaded->lut3d));
            EXPECT_TRUE(LutFileMD5(f.path).empty());
        }
        std::filesystem::remove_all(test::TestRoot() / "special");
    }
    for (const auto& f : test::MakeOddFiles(kAcvFileCap.maxBytes + 2, ".acv")) {
        CurvePointLists curves;
        EXPECT_FALSE(LoadAcvCurves(curves, f.path)) << f.path;
    }
}

} // namespace
} // namespace qc
