// The spectrum object's stored sections as an independent property-set decoder reads them.
#include <gtest/gtest.h>

#include <string>

#include "TestEnvironment.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "objects/visualization/AudioBandsObject.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using qc::test::RunCommand;

// Decodes one section of the storage "O" with a separate script, which shares no code with the
// writer. A failing run returns its error text, so the searches below fail and print the reason.
std::string Dump(const std::string& path, const char* fmtid) {
    auto dump = RunCommand({"/usr/bin/python3",
                            (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(), path,
                            fmtid, "O"});
    return dump.exitCode == 0 ? dump.out : "failed: " + dump.err;
}

// The object is written below "O", the name Dump asks for, and the root is committed so that the
// file is complete before the script opens it.
void Save(CBaseObject& o, const std::string& path) {
    CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
    CStorageWriter sub = root.CreateStorage("O");
    EXPECT_TRUE(o.Save(sub, nullptr));
    EXPECT_TRUE(root.Commit());
}

// The section ids are spelled out here instead of being taken from the constants in the code, so a
// changed id makes the test fail.
constexpr const char* kSpectrum = "{F3D1AAC1-013D-4173-9D86-7CABADF05EC5}";
constexpr const char* kVisualization = "{1C10151E-6CC8-41C4-8A7E-8F3A71B735D6}";

TEST(VisualizationStorageOracle, SectionsDecodeAndRoundTrip) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    qc::objtest::CTestContainer container;
    auto* object = new CAudioSpectrumObject();
    container.AddTop(object);
    object->m_LoopMode = 3;
    object->m_CuttedOffset = 250.5;
    object->ColorStops().push_back({2500, 0xFF00FF00, 0});
    const std::string path = (qc::test::TestRoot() / "spectrum.qcs").string();
    Save(*object, path);
    const std::string spectrum = Dump(path, kSpectrum);
    // Each line is key, stored type and value. Index 3 is the stop pushed above, after the three
    // default ones; its colour 0xFF00FF00 reads as 4278255360 only when stored unsigned.
    for (const char* line : {"GradientColorsCount 0x0003 4", "GradientColor3 0x0013 4278255360",
                             "GradientColorPos3 0x0003 2500", "GradientColorSrc0 0x0003 1",
                             "GradientAlfasCount 0x0003 3", "VersionNum 0x0011 1"})
        EXPECT_NE(spectrum.find(line), std::string::npos) << line << "\n" << spectrum;
    const std::string base = Dump(path, kVisualization);
    // The object was given no id and follows nothing, hence the two -1 values.
    for (const char* line : {"LoopMode 0x0003 3", "CuttedOffset 0x0005 250.5", "ObjectID 0x0003 -1",
                             "SourceObjectID 0x0003 -1", "DelZonesCount 0x0003 0"})
        EXPECT_NE(base.find(line), std::string::npos) << line << "\n" << base;
    // This offset was left at its default, for which no key is written.
    EXPECT_EQ(base.find("CuttedROffset"), std::string::npos) << base;

    // Loaded and cloned, the object writes the same sections again.
    auto* loaded = new CAudioSpectrumObject();
    container.AddTop(loaded);
    {
        // The inner block closes both readers before the next file is written.
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CStorageReader sub = root.OpenStorage("O");
        EXPECT_TRUE(loaded->Load(sub, nullptr));
    }
    // The clone of the loaded object is saved, so one comparison covers loading and cloning
    // together.
    CBaseObject* clone = loaded->Clone(0);
    const std::string again = (qc::test::TestRoot() / "again.qcs").string();
    Save(*clone, again);
    clone->Release();
    // Whole dumps are compared, so an added, missing or retyped key is found even if it is not
    // among the lines searched above.
    EXPECT_EQ(Dump(again, kSpectrum), spectrum);
    EXPECT_EQ(Dump(again, kVisualization), base);
}

} // namespace
