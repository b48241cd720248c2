// The audio object's section as the independent property-set decoder reads it.
#include <gtest/gtest.h>

#include <sstream>

#include "TestEnvironment.h"
#include "objects/audio/AudioObject.h"
#include "storage/keyed/StorageWriter.h"

namespace {

// Saves an object and has a separate Python script list the names in its section, so the check
// does not lean on the project's own storage reader. The names are compared as an ordered list: a
// property moved, added or dropped fails the test.
TEST(AudioObjectSection, KeysInTableOrder) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    CAudioObject object;
    // A start trim this close to zero is not written: the list below has CuttedROffset for the
    // 9000 but no CuttedOffset.
    object.m_CuttedOffset = 0.00005;
    object.m_CuttedROffset = 9000;
    object.m_DeleteZones = {{1, 2, 0}, {3, 4, 0}, {5, 6, 0}};
    const std::string path = (qc::test::TestRoot() / "audio.obj").string();
    {
        // The writer lives in its own scope, so it is destroyed before the script opens the same
        // file.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(object.Save(root, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    auto dump = qc::test::RunCommand(
        {"/usr/bin/python3", (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(),
         path, "{557D3B48-8020-4F58-AA5A-851C0BAA0D64}"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    std::vector<std::string> names;
    std::istringstream in(dump.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, name;
        // Property lines start with two spaces and carry the id, then the name; other lines of the
        // dump are skipped.
        if (line.rfind("  ", 0) == 0 && fields >> id >> name)
            names.push_back(name);
    }
    const std::vector<std::string> expected{"ReSynchAudio",
                                            "AudioVolume",
                                            "AudioTrack",
                                            "CuttedROffset",
                                            "LoopMode",
                                            "PlayingBackwards",
                                            "Reframing",
                                            "UseAudioStretchMode",
                                            "AudioStretchingMode",
                                            "AudioStretchingAntialiasing",
                                            "DelZonesCount",
                                            "DeleteZoneStartTime-0",
                                            "DeleteZoneDuration-0",
                                            "DeleteZoneStartTime-1",
                                            "DeleteZoneDuration-1",
                                            "DeleteZoneStartTime-2",
                                            "DeleteZoneDuration-2",
                                            "AllDelZones",
                                            "ObjectID"};
    EXPECT_EQ(names, expected) << dump.out;
    // An object that was given no id stores -1 instead of leaving the property out.
    EXPECT_NE(dump.out.find("ObjectID 0x0003 -1"), std::string::npos) << dump.out;
}

} // namespace
