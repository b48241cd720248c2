// qctimeline over scene descriptions with real clips: the cards of object blocks read by xmllint,
// and the project it writes read back by the project loader.
#include <gtest/gtest.h>

#include <algorithm>

#include "SceneFixture.h"
#include "TestEnvironment.h"
#include "model/container/ObjectsContainer.h"
#include "model/filedesc/DstFileDesc.h"
#include "model/filedesc/FileDesc.h"
#include "model/library/ResourceObject.h"
#include "model/objectbase/BaseObject.h"
#include "objects/video/VideoObject.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace {

namespace fs = std::filesystem;
using qc::test::RunCommand;

std::string Qctimeline() {
    return (qc::test::BinaryDir() / "tools" / "qctimeline" / "qctimeline").string();
}

// Each test gets a short clip made by ffmpeg and a scene file that uses it. The tests name the
// clip relative to the folder, so the clip and the scene must lie side by side.
class QctimelineScenes : public ::testing::Test {
protected:
    void SetUp() override {
        QC_REQUIRE_TOOL("ffmpeg");
        QC_REQUIRE_TOOL("xmllint");
        folder = qc::test::TestRoot();
        // Two seconds at 25 frames give 50 frames of picture with a tone beside them, which covers
        // the 40 frames of V and the 30 of S. One file serves as the source of both the video and
        // the audio object.
        auto r = RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
                             "sine=frequency=440:duration=2", "-c:v", "mpeg4", "-c:a", "aac",
                             "-shortest", (folder / "clip.mp4").string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        scene = folder / "scene.json";
        // The title of V holds the characters that XML has to escape. X has no clip, which gives
        // the tests an object without a source.
        qc::test::WriteFileBytes(scene, R"({"frameRate": 25, "layers": [
            {"objects": [{"id": "V", "title": "A & B <x> 'q'", "clip": "clip.mp4", "start": 0,
                          "duration": 40, "zones": [[400, 200]]},
                         {"id": "S", "class": "audio", "clip": "clip.mp4", "start": 40,
                          "duration": 30, "markers": [{"time": 3, "colorIndex": 2}]}]},
            {"objects": [{"id": "X", "start": 5, "duration": 10}]}]})");
    }
    fs::path folder, scene;
};

// The cards are checked twice: xmllint says whether they are well-formed, and text searches say
// whether they hold the path of the clip, its codec and its width.
TEST_F(QctimelineScenes, ObjectCardsAreWellFormedAndNameTheirStreams) {
    for (const char* id : {"V", "S"}) {
        SCOPED_TRACE(id);
        auto r = RunCommand({Qctimeline(), "card", scene.string(), "--object", id});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const fs::path card = folder / (std::string(id) + ".xml");
        // xmllint is given a file to read, so the printed card is stored first, under a name made
        // from the object's id.
        qc::test::WriteFileBytes(card, r.out);
        auto lint = RunCommand({qc::test::FindTool("xmllint"), "--noout", card.string()});
        EXPECT_EQ(lint.exitCode, 0) << lint.err << "\n" << r.out;
        EXPECT_NE(r.out.find((folder / "clip.mp4").string()), std::string::npos) << r.out;
    }
    auto v = RunCommand({Qctimeline(), "card", scene.string(), "--object", "V"});
    // The card writes the special characters as decimal character references, so & is expected as
    // &#38; and not as a named entity.
    EXPECT_NE(v.out.find("A &#38; B &#60;x&#62; &#39;q&#39;"), std::string::npos) << v.out;
    EXPECT_NE(v.out.find("mpeg4"), std::string::npos);
    EXPECT_NE(v.out.find("320"), std::string::npos);
    // A video without a source has the plain type-and-name text as its tooltip.
    auto x = RunCommand({Qctimeline(), "card", scene.string(), "--object", "X"});
    EXPECT_EQ(x.exitCode, 0);
    EXPECT_EQ(x.out.find('<'), std::string::npos) << x.out;
    // An id that the scene does not have fails with exit code 1.
    auto missing = RunCommand({Qctimeline(), "card", scene.string(), "--object", "nobody"});
    EXPECT_EQ(missing.exitCode, 1);
}

// The tool writes the project in its own process and this test opens it in another, so what is
// compared has gone through the stored file.
TEST_F(QctimelineScenes, MadeProjectOpensWithTheDescribedObjects) {
    const fs::path out = folder / "made.vproj";
    auto r = RunCommand({Qctimeline(), "make-project", scene.string(), out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The tool's registration does not reach this process; the object classes have to be known
    // here before OpenProject makes objects of them.
    qc::timeline::RegisterFixtureKinds();
    auto project = qc::project::CProject::CreateNew(nullptr, false);
    qc::project::ProjectLoadContext context;
    int complete = 0;
    ASSERT_TRUE(project->OpenProject(out.string(), &complete, context));
    EXPECT_EQ(complete, 1);
    // Kept in a variable of its own because opened is a plain pointer taken from it.
    auto scene0 = project->GetScene(0);
    auto* opened = dynamic_cast<qc::project::CScene*>(scene0.Get());
    ASSERT_TRUE(opened);
    CLayersCollection* layers = opened->GetContainer()->GetLayersCollection();
    ASSERT_EQ(layers->GetLayers().size(), 2u);
    // Class, start and duration identify each object; sorting makes the comparison independent of
    // the order in which the layers list them. Class 32 is audio, so the expected list is S, then
    // V, then X.
    std::vector<std::tuple<int, int, int>> objects;
    for (CBaseObject* o : layers->GetObjects())
        objects.emplace_back(o->GetClassId(), o->GetStartTime(), o->GetDuration());
    std::sort(objects.begin(), objects.end());
    const std::vector<std::tuple<int, int, int>> want = {{32, 40, 30}, {33, 0, 40}, {33, 5, 10}};
    EXPECT_EQ(objects, want);
    // A scene file that does not exist gives exit code 1.
    EXPECT_EQ(
        RunCommand({Qctimeline(), "make-project", (folder / "none.json").string(), out.string()})
            .exitCode,
        1);
}

// A video object that took over the zones an editor left gets its zone marks made again on its
// row; another object's marks stay as they were.
TEST_F(QctimelineScenes, TakenOverZonesRebuildThatObjectsMarks) {
    std::string error;
    auto fixture = qc::timeline::BuildSceneFixture(
        R"({"frameRate": 25, "layers": [{"objects": [
            {"id": "V", "clip": "clip.mp4", "start": 0, "duration": 40, "zones": [[400, 200]]},
            {"id": "W", "clip": "clip.mp4", "start": 100, "duration": 40,
             "zones": [[400, 200]]}]}]})",
        folder, &error);
    ASSERT_TRUE(fixture) << error;
    auto rows = qc::timeline::BuildFixtureRows(*fixture, nullptr, 1);
    ASSERT_EQ(rows.size(), 1u);
    // Collects the owner and the position of every cut mark on the single row. It is run before
    // and after the change, and sorting gives both lists the same order of owners.
    auto cuts = [&] {
        std::vector<std::pair<CBaseObject*, int>> out;
        wk::TrackItem* track = rows[0]->GetTrackItem();
        for (int i = 0; i < track->GetBlockCount(); ++i)
            if (auto* b = dynamic_cast<CMyTrackBlock*>(track->GetBlock(i));
                b && b->MarkerType == kBlockKindCutFragment)
                out.emplace_back(b->OwnerObject.Get(), b->GetPosition());
        std::sort(out.begin(), out.end());
        return out;
    };
    CBaseObject* v = fixture->objects.at("V");
    CBaseObject* w = fixture->objects.at("W");
    const auto before = cuts();
    // V and W have one zone each, hence two marks.
    ASSERT_EQ(before.size(), 2u);
    // Both objects lie on the same layer, so the lookup may return the one row whatever object it
    // is asked for.
    CZoneMarksRefresher refresher([&](CBaseObject*) { return rows[0].Get(); });
    // The listener is set for the whole process while the refresher is a local object, so it has
    // to be taken off again before the test ends.
    SetEditedZonesListener(&refresher);
    auto* owner = dynamic_cast<IMediaFileOwner*>(v);
    ASSERT_TRUE(owner && owner->GetMediaFileDesc() && owner->GetMediaFileDesc()->m_pDstFileDesc);
    // These two zones replace the single one V was described with, as an editor would leave them
    // in the file description.
    owner->GetMediaFileDesc()->m_pDstFileDesc->SetZones({{1000, 200, 0}, {1400, 100, 0}},
                                                        {{1000, 200, 0}, {1400, 100, 0}});
    dynamic_cast<CVideoObject*>(v)->TakeOverEditedZones();
    SetEditedZonesListener(nullptr);
    const auto after = cuts();
    int ofV = 0;
    // A mark that is not V's must be the very mark W had before, at the same position.
    for (const auto& [object, position] : after) {
        if (object == v)
            ++ofV;
        else
            EXPECT_EQ(std::make_pair(object, position),
                      *std::find_if(before.begin(), before.end(),
                                    [&](const auto& c) { return c.first == w; }));
    }
    EXPECT_EQ(ofV, 2);
    // Two new marks of V and the one of W make three; a mark of V's old zone left behind would
    // make four.
    EXPECT_EQ(after.size(), 3u);
}

} // namespace
