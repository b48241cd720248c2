// Rows of scenes built through the model from JSON descriptions.
#include "SceneFixture.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "model/objectbase/BaseObject.h"
#include "model/project/TransitionProject.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace {

using qc::timeline::BuildFixtureRows;
using qc::timeline::BuildSceneFixture;
using qc::timeline::SceneFixture;

// A failed build is recorded as a non-fatal failure with its reason, and the caller gets an empty
// fixture with a null scene and no objects. The test body still runs on, so whatever it reads from
// the result must allow for that.
SceneFixture Build(const std::string& json) {
    std::string error;
    auto fixture = BuildSceneFixture(json, {}, &error);
    EXPECT_TRUE(fixture) << error;
    return fixture ? std::move(*fixture) : SceneFixture{};
}

// Plain values copied out of a track block, so that a whole row can be compared with a literal
// list in one expectation.
struct Block {
    int kind, position, length, minLength;
    friend bool operator==(const Block&, const Block&) = default;
};

// Found by gtest through the argument's namespace, so a mismatch prints the four fields instead of
// raw bytes.
std::ostream& operator<<(std::ostream& os, const Block& b) {
    return os << "{" << b.kind << ", " << b.position << ", " << b.length << ", " << b.minLength
              << "}";
}

// Each row's blocks as (kind, position, length, minimum length), rows top first.
std::vector<std::vector<Block>> Rows(const SceneFixture& fixture, int order = 1) {
    qc::timeline::SceneMarkerPalette palette(fixture.scene);
    std::vector<std::vector<Block>> out;
    // The rows live in a temporary that is released when the loop ends. That is why values are
    // copied out here and no block pointer is kept.
    for (const auto& row : BuildFixtureRows(fixture, &palette, order)) {
        out.emplace_back();
        wk::TrackItem* track = row->GetTrackItem();
        for (int i = 0; i < track->GetBlockCount(); ++i) {
            auto* b = dynamic_cast<CMyTrackBlock*>(track->GetBlock(i));
            out.back().push_back(
                {b->MarkerType, b->GetPosition(), b->GetLength(), b->GetMinLength()});
        }
    }
    return out;
}

} // namespace

TEST(SceneFixture, ClipBlocksOfALayerFollowTheRunningEnd) {
    struct Case {
        const char* name;
        const char* objects;
        std::vector<Block> blocks;
    };
    // The running end starts each later block. In the first case [50,150) begins at 100 and keeps
    // the 50 frames beyond it. In the second, [20,60) ends before 100, so nothing is left and both
    // its length and minimum length are 0. A mix of 50 lets the third case's second clip keep its
    // own start and all 100 frames. A negative start is kept as it is.
    const Case cases[] = {
        {"gap-free overlap",
         R"({"start": 0, "duration": 100}, {"start": 50, "duration": 100})",
         {{0, 0, 100, 1}, {0, 100, 50, 1}}},
        {"hidden under the first",
         R"({"start": 0, "duration": 100}, {"start": 20, "duration": 40})",
         {{0, 0, 100, 1}, {0, 100, 0, 0}}},
        {"mixed into the first",
         R"({"start": 0, "duration": 100, "mixOut": 50}, {"start": 50, "duration": 100,
            "mixIn": 50})",
         {{0, 0, 100, 1}, {0, 50, 100, 1}}},
        {"before the scene", R"({"start": -10, "duration": 30})", {{0, -10, 30, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fixture = Build(std::string(R"({"layers": [{"objects": [)") + c.objects + "]}]}");
        auto rows = Rows(fixture);
        // Fatal, because the next line indexes the first row.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], c.blocks);
    }
}

TEST(SceneFixture, LayerOrderChoosesTheTopRow) {
    auto fixture = Build(R"({"layers": [{"title": "low", "objects": [{"start": 0}]},
                                         {"title": "high", "objects": [{"start": 7}]}]})");
    // The start frame tells the layers apart here: 7 is the last layer, 0 the first.
    EXPECT_EQ(Rows(fixture, 1)[0][0].position, 7);
    EXPECT_EQ(Rows(fixture, 0)[0][0].position, 0);
}

// Zone marks: 25 fps, speed 1; a zone at 2,000 ms of an object at 100 lies at 150, and at 250
// when the 200-frame object plays backwards.
TEST(SceneFixture, DeleteZoneMarksFollowTheObjectsDirection) {
    // The zone starts 2000 ms * 25 / 1000 = 50 frames into the object. Forwards that is 100 + 50 =
    // 150; backwards it is counted from the object's end, 100 + 200 - 50 = 250.
    for (int backwards : {0, 1}) {
        SCOPED_TRACE(backwards);
        auto fixture = Build(R"({"frameRate": 25, "layers": [{"objects": [{"start": 100,
            "duration": 200, "backwards": )" +
                             std::to_string(backwards) + R"(, "zones": [[2000, 400]]}]}]})");
        auto rows = Rows(fixture);
        // Block 0 is the clip itself and block 1 the mark of its zone, so the size must hold
        // before the second is read.
        ASSERT_EQ(rows[0].size(), 2u);
        EXPECT_EQ(rows[0][1].kind, kBlockKindCutFragment);
        EXPECT_EQ(rows[0][1].position, backwards ? 250 : 150);
    }
}

TEST(SceneFixture, MarkerMarksTakeTheScenePaletteOrTheirOwnColour) {
    auto fixture = Build(R"({"layers": [{"objects": [{"id": "A", "start": 10, "markers": [
        {"time": 5, "colorIndex": 3}, {"time": 6, "colorIndex": 9}]}]}]})");
    qc::timeline::SceneMarkerPalette palette(fixture.scene);
    auto rows = BuildFixtureRows(fixture, &palette, 1);
    wk::TrackItem* track = rows[0]->GetTrackItem();
    // The clip comes first, then a mark for each of the two markers in the order of the
    // description.
    ASSERT_EQ(track->GetBlockCount(), 3);
    auto* first = dynamic_cast<CMyTrackBlock*>(track->GetBlock(1));
    auto* second = dynamic_cast<CMyTrackBlock*>(track->GetBlock(2));
    // Marker times count from the object's start: 10 + 5 = 15.
    EXPECT_EQ(first->GetPosition(), 15);
    EXPECT_EQ(first->GetColor(), fixture.scene->GetMarkerColor(3));
    // An index outside the palette falls back to the marker's own colour.
    auto marker = second->LinkedMarker.lock();
    ASSERT_TRUE(marker);
    EXPECT_EQ(second->GetColor(), marker->m_Color);
}

TEST(SceneFixture, RefusesWhatItCannotBuild) {
    // The texts fail for different reasons: no JSON at all, JSON whose top level is not an object,
    // a class name the description does not know, and a clip file that does not exist.
    const char* bad[] = {
        "not json",
        "[1, 2]",
        R"({"layers": [{"objects": [{"class": "shape"}]}]})",
        R"({"layers": [{"objects": [{"clip": "no-such-clip.mp4"}]}]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(BuildSceneFixture(text, {}, &error));
        EXPECT_FALSE(error.empty());
    }
}

namespace {

// A transition project whose first scene is titled name.
TransitionRef NamedTransition(const std::string& name) {
    auto project = qc::project::CProject::CreateNew(nullptr, false);
    auto scene = project->AddNewScene();
    dynamic_cast<qc::project::CScene*>(scene.Get())->SetTitle(name);
    return qc::project::CTransitionProject::Wrap(project);
}

// Answers the same id whichever project is asked about, so a test decides the picture by the id
// and folder it passes in.
class FixedThumbnails : public ITransitionThumbnails {
public:
    FixedThumbnails(std::string folder, std::string id)
        : m_Folder(std::move(folder)), m_Id(std::move(id)) {}
    std::string GetTemplateId(ITransitionProject*) const override { return m_Id; }
    std::string GetDataFolder() const override { return m_Folder; }

private:
    std::string m_Folder, m_Id;
};

// A [0,100) mixing out into B [90,190) over 10 frames; the transitions given by name ("" none).
struct Joint {
    // Declared before the blocks and so destroyed after them, since the blocks link to objects of
    // this fixture.
    SceneFixture fixture;
    CMyTrackBlock a, b;
    Joint(const std::string& out, const std::string& in) {
        fixture = Build(R"({"frameRate": 25, "layers": [{"objects": [
            {"id": "A", "start": 0, "duration": 100, "mixOut": 10},
            {"id": "B", "start": 90, "duration": 100, "mixIn": 10}]}]})");
        CBaseObject* left = fixture.objects["A"];
        CBaseObject* right = fixture.objects["B"];
        // An empty name sets no transition on that side, but the 10-frame mix from the description
        // stays, so there is still a joint to describe.
        if (!out.empty())
            left->SetMixTransitions(std::nullopt, NamedTransition(out), "", out);
        if (!in.empty())
            right->SetMixTransitions(NamedTransition(in), std::nullopt, in, "");
        // These blocks stand in no row. The card has to reach the neighbour through the linked
        // object.
        a.LinkedObject = ObjectRef(left);
        b.LinkedObject = ObjectRef(right);
    }
};

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(TransitionCard, NamesTheTransitionsOfAJoint) {
    struct Case {
        const char* out;
        const char* in;
        bool start;
        std::vector<std::string> names;
    };
    // Cases with start set ask B about its mix-in, the others ask A about its mix-out. A missing
    // outgoing transition reads "Fade out" on both sides. At the start, equal names appear once
    // and a missing incoming one is left out; at the end, equal names appear twice and a missing
    // incoming one reads "No transition" if the outgoing one is named.
    const Case cases[] = {
        {"Wipe", "Wipe", true, {"Wipe"}},
        {"Wipe", "Slide", true, {"Wipe", "Slide"}},
        {"", "", true, {"Fade out"}},
        {"", "Slide", true, {"Fade out", "Slide"}},
        {"Wipe", "", true, {"Wipe"}},
        {"", "", false, {"Fade out"}},
        {"Wipe", "", false, {"Wipe", "No transition"}},
        {"Wipe", "Wipe", false, {"Wipe", "Wipe"}},
        {"", "Slide", false, {"Fade out", "Slide"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.out) + "|" + c.in + (c.start ? " start" : " end"));
        Joint joint(c.out, c.in);
        CMyTrackBlock& block = c.start ? joint.b : joint.a;
        block.BuildTransitionTooltip(c.start);
        const std::string card = block.GetTooltipText();
        EXPECT_TRUE(block.TransitionCardShown);
        // Each name follows one line break, so the count catches surplus names that the search
        // below would pass over.
        EXPECT_EQ(Count(card, "<LineBreak></LineBreak>"), int(c.names.size())) << card;
        // The search resumes behind the previous hit, which checks the order and makes "Wipe",
        // "Wipe" need two separate places. After a miss it restarts at 0, so the next name is
        // still looked for.
        std::size_t at = 0;
        for (const std::string& name : c.names) {
            at = card.find("<LineBreak></LineBreak>" + name + "</TextBlock>", at);
            EXPECT_NE(at, std::string::npos) << name << "\n" << card;
            at = at == std::string::npos ? 0 : at + 1;
        }
        EXPECT_NE(card.find(" / 10</TextBlock>"), std::string::npos) << card;
        // Refreshing the ordinary texts must also end the card state.
        block.UpdateTexts();
        EXPECT_FALSE(block.TransitionCardShown);
    }
}

// A is the first clip and has no left neighbour, so its existing tooltip must survive the call. A
// block without a linked object is left alone in the same way.
TEST(TransitionCard, NothingWithoutANeighbourAtThatSide) {
    Joint joint("Wipe", "Wipe");
    joint.a.SetTooltip("plain");
    joint.a.BuildTransitionTooltip(true);
    EXPECT_EQ(joint.a.GetTooltipText(), "plain");
    EXPECT_FALSE(joint.a.TransitionCardShown);
    CMyTrackBlock empty;
    empty.BuildTransitionTooltip(true);
    EXPECT_FALSE(empty.TransitionCardShown);
}

// Only catalogue ids name a thumbnail file, and only an existing regular file is shown.
TEST(TransitionCard, TemplatePicturesStayInTheirFolder) {
    const auto data = qc::test::TestRoot() / "data";
    const auto thumbs = data / "FileCache" / "Templates" / "Thumbnails";
    std::filesystem::create_directories(thumbs / "0A1B-00FF");
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // card looks for it.
    std::ofstream(thumbs / "0A1B-2C3D.jpg") << "jpeg";
    // The folder carries its trailing slash because the thumbnail path is appended to it directly,
    // as the "/d/" expectations below show.
    const std::string folder = data.string() + "/";
    struct Case {
        const char* id;
        std::string picture;
    };
    const Case cases[] = {
        {"0A1B-2C3D", "file://" + (thumbs / "0A1B-2C3D.jpg").string()},
        {"0A1B-FFFF", "res://IDR_PNG_DEF_TRANSITION"},
        {"0A1B-00FF", "res://IDR_PNG_DEF_TRANSITION"},
        {"../../../etc/passwd", "res://IDR_PNG_DEF_TRANSITION"},
        {"", "res://IDR_PNG_DEF_TRANSITION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The provider is shared by the whole process. It has to be set before the card is built
        // and reset after the loop, or later tests would get their pictures from it.
        SetTransitionThumbnails(std::make_shared<FixedThumbnails>(folder, c.id));
        Joint joint("Wipe", "Wipe");
        joint.b.BuildTransitionTooltip(true);
        EXPECT_NE(joint.b.GetTooltipText().find("Source='" + c.picture + "'"), std::string::npos)
            << joint.b.GetTooltipText();
    }
    SetTransitionThumbnails(nullptr);
    // The path is formed without the file having to exist. Braces are accepted in an id, while a
    // slash yields an empty path.
    EXPECT_EQ(TemplateThumbnailPath("/d/", "{AB-12}"),
              "/d/FileCache/Templates/Thumbnails/{AB-12}.jpg");
    EXPECT_EQ(TemplateThumbnailPath("/d/", "a/b"), "");
}
