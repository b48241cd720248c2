// LUT resources over files made by OpenColorIO's ociobakelut, their exported tables read back by
// ociobakelut, and their stored section decoded by the independent property-set reader.
#include "formats/lut/ResourceLUT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "TestEnvironment.h"
#include "model/library/LibraryTestSupport.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::formats;
using qc::colorweb::CColorWebData;
using qc::colorweb::MakePointId;
using qc::test::RunCommand;
using qc::test::TestRoot;
using LutRef = MyMem::TRefPtr<CResourceLUT>;

// Kept as text because the sections are found in two ways: GuidFromString parses it for the
// storage classes, and StoredKeys passes it unchanged to the Python decoder.
const char* kSectionText = "{5273A190-1DA3-4B97-BDD8-1C47D9E5D276}";

// Save, Reopen and StoredKeys all work on the one project file at path, so each sees whatever the
// last save or in-place edit committed there.
class ResourceLUTOracle : public ::testing::Test {
protected:
    void SetUp() override {
        qc::libtest::UseTestDataFolder();
        project.Path = (TestRoot() / "Film.vproj").string();
    }
    LutRef Make() { return LutRef::Adopt(new CResourceLUT(library)); }
    // The offset differs per channel, so a swapped channel cannot go unnoticed. A failed run is
    // only recorded by EXPECT and the path is still returned, so the caller's load has to be
    // asserted as well.
    std::string Bake(const std::string& format, int size, const std::string& name) {
        const std::string out = (TestRoot() / name).string();
        const auto baked =
            RunCommand({"ociobakelut", "--offset", "0.05", "-0.02", "0.1", "--format", format,
                        "--cubesize", std::to_string(size), out});
        EXPECT_EQ(baked.exitCode, 0) << baked.err;
        return out;
    }
    void Save(CResourceObject& r) {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        EXPECT_TRUE(r.SaveObject(root, {}));
        root.Commit();
    }
    // A new resource is opened, so what it reports comes from the stored record and not from state
    // left in the saved object.
    LutRef Reopen() {
        auto r = Make();
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        EXPECT_TRUE(r->OpenObject(root, {}));
        return r;
    }
    // The key names of the section as the independent decoder prints them.
    std::vector<std::string> StoredKeys() {
        const auto dump = RunCommand(
            {"/usr/bin/python3", (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(),
             path, kSectionText});
        EXPECT_EQ(dump.exitCode, 0) << dump.err;
        std::vector<std::string> keys;
        std::istringstream lines(dump.out);
        // Key lines are those indented by two spaces, with an id as first word and the key name as
        // second. Lines without the indent, or with fewer than two words, are skipped.
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string id, name;
            if (line.rfind("  ", 0) == 0 && words >> id >> name)
                keys.push_back(name);
        }
        return keys;
    }
    bool Has(const std::vector<std::string>& keys, const std::string& key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }

    std::string path = (TestRoot() / "saved.vproj").string();
    // Declared before library, whose initializer takes its address: members are built in this
    // order and destroyed in reverse.
    qc::libtest::CTestProject project;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
};

// The type follows the content as well as the extension: two of the files end in ".cube", yet the
// 3-D one is type 2 and the 1-D one is type 1.
TEST_F(ResourceLUTOracle, BakedFilesLoadWithTheirTypes) {
    QC_REQUIRE_TOOL("ociobakelut");
    // clang-format off
    const struct { const char* format; int size; const char* name; int type; int dimension; } cases[] = {
        {"iridas_cube",  9, "offset.cube",  2, 3},
        {"flame",       17, "offset.3dl",   4, 3},
        {"resolve_cube", 9, "offset1d.cube", 1, 1},
    };
    // clang-format on
    for (const auto& c : cases) {
        auto r = Make();
        ASSERT_TRUE(r->LoadFromFile(Bake(c.format, c.size, c.name))) << c.format;
        EXPECT_EQ(r->GetLUTType(), c.type) << c.format;
        std::shared_ptr<qc::LUT3DContext> t3;
        std::shared_ptr<qc::LUT1DContext> t1;
        ASSERT_TRUE(r->GetTables(t3, t1)) << c.format;
        // Together with the next check this demands exactly one filled handle, the one that
        // matches the file's dimension.
        EXPECT_EQ(bool(t3), c.dimension == 3) << c.format;
        EXPECT_EQ(bool(t1), c.dimension == 1) << c.format;
        EXPECT_EQ(r->m_strFileName, c.name);
    }
}

// The tool resamples our export at the same 9 nodes per axis, so each of its nodes falls on one of
// ours and interpolation adds no difference of its own.
TEST_F(ResourceLUTOracle, ExportedTableReadsBackThroughOcio) {
    QC_REQUIRE_TOOL("ociobakelut");
    auto r = Make();
    ASSERT_TRUE(r->LoadFromFile(Bake("iridas_cube", 9, "source.cube")));
    CColorWebData web;
    auto& stage = web.m_Stages[0];
    // The four lists run in parallel: entry i of hue, saturation and lightness belongs to point i.
    // MakePointId(4, 1) therefore gets 0.7, 0.3 and -0.2.
    stage.m_ChangedPoints = {MakePointId(1, 2), MakePointId(4, 1)};
    stage.m_ChangedHue = {0.2, 0.7};
    stage.m_ChangedSaturation = {0.55, 0.3};
    stage.m_ChangedLightness = {0.1, -0.2};
    web.m_Coefficients = {0.9, 0.1, 0, 0.05, 0, 0};
    r->SetAdjustments(std::move(web));
    const std::string exported = (TestRoot() / "exported.cube").string();
    ASSERT_TRUE(r->ExportLUT(exported, "Graded"));
    const std::string back = (TestRoot() / "back.cube").string();
    const auto rebaked = RunCommand(
        {"ociobakelut", "--lut", exported, "--format", "iridas_cube", "--cubesize", "9", back});
    ASSERT_EQ(rebaked.exitCode, 0) << rebaked.err;
    std::shared_ptr<qc::LUT3DContext> ours;
    std::shared_ptr<qc::LUT1DContext> none;
    ASSERT_TRUE(r->GetTables(ours, none));
    qc::LUT3DContext theirs;
    auto curves = std::make_unique<qc::LUT1DContext>();
    ASSERT_TRUE(qc::LoadLutFile(back, theirs, *curves).ok);
    // Must hold before the loop, which reads 9 * 9 * 9 = 729 entries of both tables. Both use the
    // same memory order, so one index names the same node in each.
    ASSERT_EQ(theirs.size, 9);
    double worst = 0;
    for (int i = 0; i < 9 * 9 * 9; ++i) {
        worst = std::max({worst, std::fabs(double(theirs.table[i].x) - ours->table[i].x),
                          std::fabs(double(theirs.table[i].y) - ours->table[i].y),
                          std::fabs(double(theirs.table[i].z) - ours->table[i].z)});
    }
    // The values pass through two text files on the way, so rounding is allowed for instead of
    // asking for equal floats.
    EXPECT_LE(worst, 1e-6);
}

// Values equal to the record's defaults are left out when saving and filled in when opening. The
// resource alone cannot show this, so the raw key names are checked too.
TEST_F(ResourceLUTOracle, SectionKeysAndDefaults) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    QC_REQUIRE_TOOL("ociobakelut");
    auto file = Make();
    ASSERT_TRUE(file->LoadFromFile(Bake("iridas_cube", 9, "nine.cube")));
    Save(*file);
    {
        // A record of a 128-node table of type 2.
        CStorageReader root = CStorageReader::OpenFileStorage(path, true);
        auto section = root.OpenPropertiesForUpdate(*GuidFromString(kSectionText));
        ASSERT_FALSE(section.IsPropertiesFailed());
        section.WriteInt("LUTSize", 128);
        root.Commit();
    }
    auto plain = Reopen();
    EXPECT_EQ(plain->GetLUTType(), 2);
    EXPECT_EQ(plain->GetLUTSize(), 128u);
    // This save leaves the size key out, as the key checks below confirm, so the next Reopen gets
    // its 128 from the default.
    Save(*plain);
    EXPECT_EQ(Reopen()->GetLUTSize(), 128u);
    std::vector<std::string> keys = StoredKeys();
    EXPECT_FALSE(Has(keys, "LUTType"));
    EXPECT_FALSE(Has(keys, "LUTSize"));
    EXPECT_FALSE(Has(keys, "LUTStages"));
    EXPECT_FALSE(Has(keys, "LUT_rays"));
    // The coefficients and the bounds are written even for a web nobody has touched.
    EXPECT_TRUE(Has(keys, "LUTAdjustments"));
    EXPECT_TRUE(Has(keys, "LUT_hsl_bounds"));

    CColorWebData two;
    two.m_Stages.resize(2);
    two.m_Stages[0].m_Rays = 8;
    two.m_Stages[1].m_Rays = 9;
    two.m_Stages[1].m_ChangedPoints = {MakePointId(0, 0)};
    two.m_Stages[1].m_ChangedHue = {0.01};
    two.m_Stages[1].m_ChangedSaturation = {0.2};
    two.m_Stages[1].m_ChangedLightness = {0};
    plain->SetAdjustments(std::move(two));
    Save(*plain);
    keys = StoredKeys();
    // Stage 0 uses the bare key names and stage 1 appends its index, so the 9 rays are stored
    // under LUT_rays1.
    for (const char* key : {"LUTStages", "LUT_rays", "LUT_rays1", "LUT_points1", "LUT_ch_index1",
                            "LUT_ch_h1", "LUT_hsl_boundsC1"})
        EXPECT_TRUE(Has(keys, key)) << key;
    // Empty lists leave no keys: stage 0 has no changed points and stage 1 has no pinned ones.
    for (const char* key : {"LUT_points", "LUT_ch_index", "LUT_pin1", "LUT_pinned1"})
        EXPECT_FALSE(Has(keys, key)) << key;
}

} // namespace
