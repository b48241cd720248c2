// The LUT resource: empty and file LUTs, baking the colour web, digests, export and the record.
#include "formats/lut/ResourceLUT.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "model/library/LibraryTestSupport.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::formats;
using qc::colorweb::CColorWebData;
using qc::colorweb::MakePointId;
using qc::test::TestRoot;
using LutRef = MyMem::TRefPtr<CResourceLUT>;

// Parsed during static initialization, before the first test runs, for EditSection to open the
// section by.
const FMTID kSection = *GuidFromString("{5273A190-1DA3-4B97-BDD8-1C47D9E5D276}");

// A 5-point 3-D table that bends every channel.
std::string BentCube(const char* title = nullptr) {
    // Without a title the TITLE line is left out entirely, which lets a test see what name the
    // resource takes in that case.
    std::string text = title ? std::string("TITLE \"") + title + "\"\n" : std::string();
    text += "LUT_3D_SIZE 5\n";
    char line[96];
    // Red runs in the innermost loop because a ".cube" file lists its entries red fastest.
    for (int b = 0; b < 5; ++b)
        for (int g = 0; g < 5; ++g)
            for (int r = 0; r < 5; ++r) {
                // Grid indices 0 to 4 become 0, 0.25, 0.5, 0.75 and 1. Red 0.5, green 1, blue 0
                // gives 0.8 * 0.25 + 0.2 = 0.4, then 0.9, then 0. The top corner gives 1 in all
                // three channels, so the table stays within 0 to 1.
                const double R = r / 4.0, G = g / 4.0, B = b / 4.0;
                std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", R * R * 0.8 + 0.2 * G,
                              std::sqrt(G) * 0.9 + 0.1 * B, 0.5 * B + 0.5 * R * B);
                text += line;
            }
    return text;
}

// A web whose point on ray 0, circle 2 moved towards hue 0.05.
CColorWebData MovedWeb() {
    CColorWebData data;
    auto& stage = data.m_Stages[0];
    stage.m_ChangedPoints = {MakePointId(0, 2)};
    stage.m_ChangedHue = {0.05};
    stage.m_ChangedSaturation = {0.6};
    stage.m_ChangedLightness = {0.1};
    // The moved point is pinned as well, so a saved record carries both the changed and the pinned
    // list.
    stage.m_PinnedPoints = {MakePointId(0, 2)};
    return data;
}

class ResourceLUTTest : public ::testing::Test {
protected:
    void SetUp() override {
        qc::libtest::UseTestDataFolder();
        project.Path = (TestRoot() / "Film.vproj").string();
    }
    LutRef Make() { return LutRef::Adopt(new CResourceLUT(library)); }
    // The digest and the empty flag are set first, because AssignNeutralLUT runs AssignLUT, which
    // makes the identity for an empty LUT and otherwise reads a file. It loads only, so no table
    // is kept afterwards.
    LutRef Empty() {
        auto r = Make();
        r->m_strMD5 = kEmptyLutMD5;
        r->SetEmptyLUT(true);
        r->AssignNeutralLUT();
        return r;
    }
    std::string File(const std::string& name, const std::string& text) {
        const auto path = TestRoot() / name;
        qc::test::WriteFileBytes(path, text);
        return path.string();
    }
    // The result is returned for the test to assert; the commit happens either way.
    bool Save(CResourceObject& r) {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        const bool ok = r.SaveObject(root, {});
        root.Commit();
        return ok;
    }
    LutRef Reopen() {
        auto r = Make();
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        EXPECT_TRUE(r->OpenObject(root, {}));
        return r;
    }
    // Changes keys of the saved section in place and leaves the others as they were, so successive
    // edits add up. It is a template so that a lambda with an auto parameter can receive the
    // section. A failed ASSERT leaves only this helper, not the calling test.
    template <class Edit> void EditSection(const Edit& edit) {
        CStorageReader root = CStorageReader::OpenFileStorage(path, true);
        auto section = root.OpenPropertiesForUpdate(kSection);
        ASSERT_FALSE(section.IsPropertiesFailed());
        edit(section);
        root.Commit();
    }

    std::string path = (TestRoot() / "saved.vproj").string();
    qc::libtest::CTestProject project;
    // Runs while the fixture is constructed, before SetUp gives the project its path.
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
};

TEST_F(ResourceLUTTest, FreshEmptyLutAndItsBake) {
    auto r = Empty();
    EXPECT_EQ(r->m_strMD5, kEmptyLutMD5);
    EXPECT_EQ(r->GetLUTMD5(), kEmptyLutMD5);
    EXPECT_EQ(r->GetLUTSize(), 64u);
    EXPECT_EQ(r->GetLUTType(), 2);
    std::vector<float> grid;
    CResourceLUT::FillLUTGrid(grid);
    ASSERT_EQ(grid.size(), 64u);
    // The inner nodes lie 4/255 apart and the two end steps are wider: from 0 to 5.5/255, and from
    // 249.5/255 to 1, which is 5.5/255 again.
    EXPECT_EQ(grid[1], float(5.5 / 255));
    EXPECT_EQ(grid[62], float(249.5 / 255));
    EXPECT_EQ(grid[63], 1.0f);

    ASSERT_TRUE(r->AssignLUT(false, false)); // the identity, unbaked
    std::shared_ptr<qc::LUT3DContext> t3;
    std::shared_ptr<qc::LUT1DContext> t1;
    ASSERT_TRUE(r->GetTables(t3, t1));
    ASSERT_TRUE(t3 && !t1);
    EXPECT_EQ(t3->size, 64);
    // Blue is the fastest index in memory and red the slowest: entry 1 is one step along blue, and
    // entry 64 * 64 = 4096 is one step along red.
    EXPECT_EQ(t3->table[1].z, grid[1]);
    EXPECT_EQ(t3->table[64 * 64].x, grid[1]);
    EXPECT_EQ(r->GetLUTMD5(), kEmptyLutMD5);

    r->SetAdjustments(MovedWeb());
    // The web is baked when a table is prepared, so the plain identity is dropped to make the next
    // GetTables bake the new record.
    r->ReleaseCachedTables();
    ASSERT_TRUE(r->GetTables(t3, t1));
    EXPECT_NE(r->GetLUTMD5(), kEmptyLutMD5);
    // Baking moves only the LUT digest, which follows the floats of the effective table. The
    // resource digest stays on the constant that marks an empty LUT.
    EXPECT_EQ(r->GetLUTMD5(), qc::LutTableMD5(*t3));
    EXPECT_EQ(r->m_strMD5, kEmptyLutMD5);
    EXPECT_TRUE(r->HasColorWebPoints());
}

TEST_F(ResourceLUTTest, FileLutKeepsItsTableDigestUnadjusted) {
    const std::string cube = File("bent.cube", BentCube("Bent"));
    auto r = Make();
    ASSERT_TRUE(r->LoadFromFile(cube));
    // The name comes from the TITLE in the file plus the extension; the capital B tells it from
    // "bent.cube" on disk.
    EXPECT_EQ(r->m_strFileName, "Bent.cube");
    EXPECT_EQ(r->GetLUTType(), 2);
    EXPECT_EQ(r->GetLUTSize(), 5u);
    EXPECT_GE(r->GetFileHandle(), 0);
    std::shared_ptr<qc::LUT3DContext> t3;
    std::shared_ptr<qc::LUT1DContext> t1;
    ASSERT_TRUE(r->GetTables(t3, t1));
    // The file digest and the table digest agree, so both cover the parsed values and not the
    // bytes of the text.
    EXPECT_EQ(r->GetLUTMD5(), qc::LutFileMD5(cube));
    EXPECT_EQ(r->GetLUTMD5(), qc::LutTableMD5(*t3));
    EXPECT_FALSE(r->HasColorWebChanges(nullptr));

    auto untitled = Make();
    ASSERT_TRUE(untitled->LoadFromFile(File("plain.cube", BentCube())));
    // With no TITLE to use, the name on disk is taken.
    EXPECT_EQ(untitled->m_strFileName, "plain.cube");

    // A web with points changes the table and its digest.
    r->SetAdjustments(MovedWeb());
    r->ReleaseCachedTables();
    ASSERT_TRUE(r->GetTables(t3, t1));
    EXPECT_NE(r->GetLUTMD5(), qc::LutFileMD5(cube));
}

TEST_F(ResourceLUTTest, OneDimensionalCubeExportsOnlyUnchanged) {
    std::string text = "LUT_1D_SIZE 4\n";
    // Red and green rise with different slopes and blue stays at 0.5: entry 1 is 0.300000 0.333333
    // 0.5.
    for (int i = 0; i < 4; ++i)
        text += std::to_string(i / 3.0 * 0.9) + " " + std::to_string(i / 3.0) + " 0.5\n";
    const std::string cube = File("curve.cube", text);
    auto r = Make();
    ASSERT_TRUE(r->LoadFromFile(cube));
    EXPECT_EQ(r->GetLUTType(), 1);
    std::shared_ptr<qc::LUT3DContext> t3;
    std::shared_ptr<qc::LUT1DContext> t1;
    ASSERT_TRUE(r->GetTables(t3, t1));
    EXPECT_TRUE(t1 && !t3);
    EXPECT_EQ(r->GetLUTDimension(), 1);
    const std::string out = (TestRoot() / "copy.cube").string();
    ASSERT_TRUE(r->ExportLUT(out, "Curve"));
    // An unchanged file is copied byte for byte, so the title passed to ExportLUT does not appear
    // in the result.
    EXPECT_EQ(qc::test::ReadFileBytes(out), text);
    CColorWebData narrowed;
    // The bounds are three pairs of low and high. Lowering the first high from 1 to 0.5 counts as
    // a change without a single moved point. The export then needs a 3-D table to write, which a
    // 1-D LUT does not have, so it returns false.
    narrowed.m_Stages[0].m_Ranges = {0, 0.5, 0, 1, 0, 1};
    r->SetAdjustments(std::move(narrowed));
    EXPECT_TRUE(r->HasColorWebChanges(nullptr));
    EXPECT_FALSE(r->ExportLUT((TestRoot() / "baked.cube").string(), "Curve"));
}

TEST_F(ResourceLUTTest, UnreadableFilesFail) {
    auto r = Make();
    EXPECT_FALSE(r->LoadFromFile((TestRoot() / "missing.cube").string()));
    // The size asks for 3 * 3 * 3 = 27 entries of three numbers, and the file offers one line with
    // two.
    EXPECT_FALSE(r->LoadFromFile(File("bad.cube", "LUT_3D_SIZE 3\n1 2\n")));
    // Neither failed load touched the type, which still has its initial value.
    EXPECT_EQ(r->GetLUTType(), -1);
    std::shared_ptr<qc::LUT3DContext> t3;
    std::shared_ptr<qc::LUT1DContext> t1;
    // With nothing loaded, GetTables reports failure instead of succeeding with two empty handles.
    EXPECT_FALSE(r->GetTables(t3, t1));
    EXPECT_FALSE(r->LoadFromFile(TestRoot().string())); // a folder
    EXPECT_FALSE(r->ExportLUT((TestRoot() / "x.cube").string(), "x"));
}

TEST_F(ResourceLUTTest, ChangesNeedPointsInEveryStage) {
    auto r = Empty();
    CColorWebData two = MovedWeb();
    // The stage without points goes in front, so one stage has points and one has none. That is
    // not a change, because every stage must hold points.
    two.m_Stages.insert(two.m_Stages.begin(), qc::colorweb::CColorWebStage());
    // SetAdjustments takes an rvalue, so a copy is handed over; two is still needed for the
    // comparisons below.
    r->SetAdjustments(CColorWebData(two));
    EXPECT_FALSE(r->HasColorWebChanges(nullptr));
    EXPECT_TRUE(r->ColorWebEquals(two));
    CColorWebData other = two;
    // One differing coefficient is enough when a record is given to compare with, whatever the
    // points say.
    other.m_Coefficients[1] = 0.1;
    EXPECT_TRUE(r->HasColorWebChanges(&other));
    EXPECT_FALSE(r->HasColorWebChanges(&two));
    // Raising the low bound of the third pair narrows the range, and a single such stage counts
    // even though it holds no points.
    two.m_Stages[0].m_Ranges[4] = 0.2;
    r->SetAdjustments(std::move(two));
    EXPECT_TRUE(r->HasColorWebChanges(nullptr));
}

TEST_F(ResourceLUTTest, ExportWritesEntriesRedFastest) {
    qc::LUT3DContext t;
    ASSERT_TRUE(qc::ResizeLUT3DContext(t, 2));
    // In memory blue is fastest, in the file red is, so the writer has to reorder: the second line
    // of the file, red 1 with green and blue 0, is entry 4 of the table. The scales 1, 0.5 and
    // 0.25 make each channel recognizable in the output.
    for (int r = 0; r < 2; ++r)
        for (int g = 0; g < 2; ++g)
            for (int b = 0; b < 2; ++b)
                t.table[(r * 2 + g) * 2 + b] = {float(r), float(g) * 0.5f, float(b) * 0.25f};
    const std::string out = (TestRoot() / "two.cube").string();
    ASSERT_TRUE(CResourceLUT::WriteCubeFile(out, "Two", t, "%.6f %.6f %.6f"));
    const std::string text = qc::test::ReadFileBytes(out);
    // 17 is the length of the marker line including its line break, so data begins at the first
    // entry.
    const std::string data = text.substr(text.find("#LUT data points\n") + 17);
    EXPECT_EQ(data, "0.000000 0.000000 0.000000\n1.000000 0.000000 0.000000\n"
                    "0.000000 0.500000 0.000000\n1.000000 0.500000 0.000000\n"
                    "0.000000 0.000000 0.250000\n1.000000 0.000000 0.250000\n"
                    "0.000000 0.500000 0.250000\n1.000000 0.500000 0.250000\n");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(text.rfind("TITLE \"Two\"\n\n# Created by Zarnik\n", 0), 0u);
}

TEST_F(ResourceLUTTest, RecordRoundTrip) {
    auto r = Empty();
    CColorWebData data = MovedWeb();
    data.m_Stages.push_back(data.m_Stages[0]);
    data.m_Stages[1].m_Rays = 9;
    data.m_Stages[1].m_HueFadeWidth = 0.1;
    data.m_Stages[1].m_HueFadeBalance = 0.25;
    // The first two fades have to agree with the width and balance set above: 0.1 * 0.75 = 0.075
    // and 0.1 * 0.25 = 0.025, which add up to the width 0.1.
    data.m_Stages[1].m_Fades = {0.1 * (1 - 0.25), 0.1 * 0.25, 0.01, 0.02, 0, 0};
    data.m_Coefficients = {0.8, 0.1, 0, 0, 0, 0.3};
    r->SetAdjustments(CColorWebData(data));
    ASSERT_TRUE(Save(*r));
    auto back = Reopen();
    CColorWebData read;
    back->GetAdjustments(read);
    EXPECT_TRUE(read.IsEqual(data, true));
    // Width and balance are compared on their own, in addition to IsEqual, and must come back as
    // exactly the same doubles.
    EXPECT_EQ(read.m_Stages[1].m_HueFadeWidth, 0.1);
    EXPECT_EQ(read.m_Stages[1].m_HueFadeBalance, 0.25);
    // The digest is still that of the plain empty LUT although the web has points, because no
    // table was prepared before the save.
    EXPECT_EQ(back->GetLUTMD5(), kEmptyLutMD5);
    EXPECT_TRUE(back->IsEmptyLUT());
    EXPECT_EQ(back->GetLUTSize(), 64u);
}

TEST_F(ResourceLUTTest, DamagedRecordsStayUsable) {
    auto r = Empty();
    r->SetAdjustments(MovedWeb());
    ASSERT_TRUE(Save(*r));
    EditSection([](auto& s) {
        // Four of the six coefficients are stored; the missing two must read as 0.
        const double four[] = {0.5, 0.1, 0.2, 0.3};
        s.WriteDoubleArray("LUTAdjustments", four, 4);
    });
    CColorWebData read;
    Reopen()->GetAdjustments(read);
    EXPECT_EQ(read.m_Coefficients, (std::vector<double>{0.5, 0.1, 0.2, 0.3, 0, 0}));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    EditSection([&](auto& s) {
        // The stage count is capped at kMaxLutStages, so a billion in the record yields 16 stages
        // and not an attempt to build them all.
        s.WriteInt("LUTStages", 1000000000);
        s.WriteInt("LUT_rays", 1000000000);
        s.WriteInt("LUT_circles", -1);
        s.WriteInt("LUT_points", 3);
        // Three ids meet a hue list of one, so the lists can no longer be paired entry by entry.
        const std::int32_t ids[] = {MakePointId(90, 0), MakePointId(0, 70000), -1};
        s.WriteIntArray("LUT_ch_index", ids, 3);
        const double h[] = {0.2};
        s.WriteDoubleArray("LUT_ch_h", h, 1);
        const double coefficients[] = {nan, nan, 0, 0, 0, 0};
        s.WriteDoubleArray("LUTAdjustments", coefficients, 6);
        s.WriteInt("LUT_rays1", -1);
    });
    auto back = Reopen();
    EXPECT_EQ(back->GetStageCount(), kMaxLutStages);
    std::shared_ptr<qc::LUT3DContext> t3;
    std::shared_ptr<qc::LUT1DContext> t1;
    ASSERT_TRUE(back->GetTables(t3, t1));
    // A step of 997 over the 262144 nodes samples 263 of them. It shares no factor with 64, so the
    // samples spread over all three axes.
    for (int i = 0; i < 64 * 64 * 64; i += 997)
        EXPECT_TRUE(std::isfinite(t3->table[i].x) && std::isfinite(t3->table[i].z)) << i;

    // A usable web whose pinned and changed lists name points it does not have, with lists of
    // unequal lengths: the counts say 2 pins and 3 changes, the lists hold other numbers.
    EditSection([&](auto& s) {
        s.WriteInt("LUTStages", 1);
        // With 6 rays and 6 circles the point on ray 2, circle 2 exists, while rays 40 and 90 and
        // circle 70000 lie far outside the web.
        s.WriteInt("LUT_rays", 6);
        s.WriteInt("LUT_circles", 6);
        s.WriteInt("LUT_points", 3);
        s.WriteInt("LUT_pin", 2);
        const std::int32_t pinned[] = {MakePointId(40, 0), -2, 0x7FFFFFFF};
        s.WriteIntArray("LUT_pinned", pinned, 3);
        const std::int32_t ids[] = {MakePointId(2, 2), MakePointId(90, 0), MakePointId(0, 70000)};
        s.WriteIntArray("LUT_ch_index", ids, 3);
        // The lists hold one, two and three values. The NaN comes first and so belongs to the one
        // changed point that exists, which means skipping unknown ids is not enough to keep the
        // table finite.
        const double h[] = {0.2}, sat[] = {0.5, 0.5}, l[] = {nan, 0.5, 0.5};
        s.WriteDoubleArray("LUT_ch_h", h, 1);
        s.WriteDoubleArray("LUT_ch_s", sat, 2);
        s.WriteDoubleArray("LUT_ch_l", l, 3);
        const double coefficients[] = {1, 1, 1, 1, 1, 0};
        s.WriteDoubleArray("LUTAdjustments", coefficients, 6);
    });
    auto pinned = Reopen();
    ASSERT_EQ(pinned->GetStageCount(), 1);
    CColorWebData lists;
    pinned->GetAdjustments(lists);
    ASSERT_EQ(lists.m_Stages.size(), 1u);
    // The length of the stored list decides, not the count beside it, which says 2. Ids that name
    // no point are kept in the record, so the bake has to cope with them.
    EXPECT_EQ(lists.m_Stages[0].m_PinnedPoints.size(), 3u); // read as stored
    EXPECT_EQ(lists.m_Stages[0].m_ChangedPoints.size(), 3u);
    ASSERT_TRUE(pinned->GetTables(t3, t1));
    for (int i = 0; i < 64 * 64 * 64; i += 997)
        EXPECT_TRUE(std::isfinite(t3->table[i].x) && std::isfinite(t3->table[i].y) &&
                    std::isfinite(t3->table[i].z))
            << i;
}

// A renderer keeps its table while the resource drops and prepares tables on another thread.
TEST_F(ResourceLUTTest, TableHandlesOutliveRelease) {
    auto r = Make();
    ASSERT_TRUE(r->LoadFromFile(File("bent.cube", BentCube())));
    // Atomic because this thread sets it while the other one polls it.
    std::atomic<bool> stop{false};
    // Releases without a pause, so a drop can fall anywhere in the reading loop, including between
    // GetTables and the last read of the table.
    std::thread releaser([&] {
        while (!stop)
            r->ReleaseCachedTables();
    });
    double sum = 0;
    for (int i = 0; i < 300; ++i) {
        // The handles are new on each turn, and t3 is what keeps the table alive during the sum. A
        // plain pointer could be left dangling by the releaser.
        std::shared_ptr<qc::LUT3DContext> t3;
        std::shared_ptr<qc::LUT1DContext> t1;
        ASSERT_TRUE(r->GetTables(t3, t1));
        for (int k = 0; k < t3->size * t3->size * t3->size; ++k)
            sum += t3->table[k].y;
    }
    // Has to come before join, since the releaser ends only when it sees the flag.
    stop = true;
    releaser.join();
    EXPECT_GT(sum, 0);
}

TEST_F(ResourceLUTTest, RegisteredAsTheLutKind) {
    // The library can make LUT resources only once the kind is registered, so this precedes both
    // requests below.
    RegisterLutResourceKind();
    auto empty = library->CreateEmptyLUT();
    ASSERT_TRUE(empty);
    auto* lut = dynamic_cast<CResourceLUT*>(empty.Get());
    ASSERT_TRUE(lut);
    EXPECT_TRUE(lut->IsEmptyLUT());
    EXPECT_EQ(lut->GetLUTMD5(), kEmptyLutMD5);
    EXPECT_EQ(empty->m_strFileName, "Empty lut 1.cube");
    // A file LUT goes through the same registration as the empty one, so it must also turn out to
    // be a CResourceLUT.
    auto file = library->GetOrAddLUT(File("bent.cube", BentCube()));
    ASSERT_TRUE(dynamic_cast<CResourceLUT*>(file.Get()));
}

} // namespace
