// Rows of scenes built through the model from JSON descriptions.
#include "SceneFixture.h"

#include <gtest/gtest.h>

#include "model/objectbase/BaseObject.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace {

using qc::timeline::BuildFixtureRows;
using qc::timeline::BuildSceneFixture;
using qc::timeline::SceneFixture;

SceneFixture Build(const std::string& json) {
    std::string error;
    auto fixture = BuildSceneFixture(json, {}, &error);
    EXPECT_TRUE(fixture) << error;
    return fixture ? std::move(*fixture) : SceneFixture{};
}

struct Block {
    int kind, position, length, minLength;
    friend bool operator==(const Block&, const Block&) = default;
};

std::ostream& operator<<(std::ostream& os, const Block& b) {
    return os << "{" << b.kind << ", " << b.position << ", " << b.length << ", " << b.minLength
              << "}";
}

// Each row's blocks as (kind, position, length, minimum length), rows top first.
std::vector<std::vector<Block>> Rows(const SceneFixture& fixture, int order = 1) {
    qc::timeline::SceneMarkerPalette palette(fixture.scene);
    std::vector<std::vector<Block>> out;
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
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], c.blocks);
    }
}

TEST(SceneFixture, LayerOrderChoosesTheTopRow) {
    auto fixture = Build(R"({"layers": [{"title": "low", "objects": [{"start": 0}]},
                                         {"title": "high", "objects": [{"start": 7}]}]})");
    EXPECT_EQ(Rows(fixture, 1)[0][0].position, 7);
    EXPECT_EQ(Rows(fixture, 0)[0][0].position, 0);
}

// Zone marks: 25 fps, speed 1; a zone at 2,000 ms of an object at 100 lies at 150, and at 250
// when the 200-frame object plays backwards.
TEST(SceneFixture, DeleteZoneMarksFollowTheObjectsDirection) {
    for (int backwards : {0, 1}) {
        SCOPED_TRACE(backwards);
        auto fixture = Build(R"({"frameRate": 25, "layers": [{"objects": [{"start": 100,
            "duration": 200, "backwards": )" +
                             std::to_string(backwards) + R"(, "zones": [[2000, 400]]}]}]})");
        auto rows = Rows(fixture);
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
    ASSERT_EQ(track->GetBlockCount(), 3);
    auto* first = dynamic_cast<CMyTrackBlock*>(track->GetBlock(1));
    auto* second = dynamic_cast<CMyTrackBlock*>(track->GetBlock(2));
    EXPECT_EQ(first->GetPosition(), 15);
    EXPECT_EQ(first->GetColor(), fixture.scene->GetMarkerColor(3));
    // An index outside the palette falls back to the marker's own colour.
    auto marker = second->LinkedMarker.lock();
    ASSERT_TRUE(marker);
    EXPECT_EQ(second->GetColor(), marker->m_Color);
}

TEST(SceneFixture, RefusesWhatItCannotBuild) {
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
