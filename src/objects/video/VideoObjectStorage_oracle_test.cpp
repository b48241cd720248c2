// A clone of a video object saves the same video object section as the object itself, and reads
// back into an object that saves it once more, as the property-set decoder written from the
// format's layout prints the sections.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "objects/video/VideoObject.h"
#include "objects/video/VideoObjectHost.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

// Saves an object, its clone and a reloaded object to separate files and compares the text that a
// Python script prints for their sections. The third object is read from the clone's file, so a
// value lost by Copy shows in the first comparison and one lost by Load in the second.
const char* const kPython = "/usr/bin/python3";

// The commit and the end of the writer's lifetime both come before the caller hands the path to
// another process.
std::string SaveAtRoot(CVideoObject& o, const char* name) {
    const std::string path = (qc::test::TestRoot() / name).string();
    CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
    EXPECT_TRUE(o.Save(root, nullptr));
    EXPECT_TRUE(root.Commit());
    return path;
}

std::string DumpSection(const std::string& path) {
    auto dump = qc::test::RunCommand(
        {kPython, (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(), path,
         GuidToString(FMTID_VideoObject)});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    return dump.out;
}

// The project's look-ups: every stored id names the one resource.
class LookUps : public IObjectLoadContext {
public:
    ResourceRef Answer;
    ResourceRef FindResourceByStoredID(int, int) override { return Answer; }
};

TEST(VideoObjectStorageOracle, CloneSavesAndReloadsTheSameSection) {
    QC_REQUIRE_TOOL(kPython);
    auto resource = VideoResourceRef::Attach(new CResourceVideo(nullptr));
    resource->m_nObjectID = 7;
    resource->m_nObjectType = IResource::kAnimation; // written as "PrefRes" 3
    // Declared after the resource and so destroyed before it, releasing the three objects added
    // below.
    CVideoObjectHost host;
    auto* original = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
    auto& s = original->GetSettings();
    // A new object starts at version 1, so 0 shows that Copy carries it and that Save writes it
    // despite being the default.
    s.Version = 0;
    s.LoopMode = 3;
    s.FillBackground = 5;
    s.Blur.Angle = 30;
    s.HDRUseTMPeak = true;
    s.HDRToneMappingPeak = 400;
    s.OpticalFlowBlur = 7;
    s.CuttedBorders = {2, 0, 0, 6};
    original->SetAudioTrackValue(-1);
    original->SetCuttedOffsets(1200.5, 8000.0);
    original->GetDeleteZones() = {{100, 50, 9}};
    original->GetAllDeleteZones() = {{100, 50, 9}, {300, 25, 9}};
    ASSERT_TRUE(original->SetResource(0, ResourceRef(resource.Get())));

    const std::string expected = DumpSection(SaveAtRoot(*original, "original.obj"));
    // Guards against dumps that match only because they are empty. Types 0x0003 and 0x0005 are a
    // 32-bit integer and a double; zone keys count from 0, so the second zone's start 300 is under
    // "-1".
    for (const char* key : {"Version 0x0003 0", "BlurBGAngle 0x0005 30.0", "PrefRes 0x0003 3",
                            "ObjectID 0x0003 7", "AllDeleteZoneStartTime-1 0x0005 300.0"})
        EXPECT_NE(expected.find(key), std::string::npos) << key << "\n" << expected;

    auto* clone = static_cast<CVideoObject*>(host.AddTop(original->Clone(0)));
    const std::string clonePath = SaveAtRoot(*clone, "clone.obj");
    EXPECT_EQ(DumpSection(clonePath), expected);

    // Added to the host before Load, because stored ids are resolved only for an object in a
    // container.
    auto* reloaded = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
    LookUps lookUps;
    lookUps.Answer = ResourceRef(resource.Get());
    CLoadContext context;
    context.Resources = &lookUps;
    {
        CStorageReader root = CStorageReader::OpenFileStorage(clonePath, false);
        ASSERT_TRUE(reloaded->Load(root, &context));
    }
    EXPECT_EQ(DumpSection(SaveAtRoot(*reloaded, "reloaded.obj")), expected);
}

} // namespace
