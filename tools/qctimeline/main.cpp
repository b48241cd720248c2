// qctimeline: prints the rows the timeline builds for a small scene description, and the tooltip
// card of a media file's block.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "SceneFixture.h"
#include "ToolArgs.h"
#include "base/xmp/XMPHelper.h"
#include "model/filedesc/FileDesc.h"
#include "model/filedesc/MediaInfoText.h"
#include "platform/win/Text.h"
#include "ui/timelinecore/MarkupText.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/MyTrackControlItem.h"

namespace {

const char kUsage[] =
    "usage: qctimeline rows SCENE.json [--layer-order 0|1]\n"
    "       qctimeline card --media FILE\n"
    "       qctimeline card SCENE.json --object ID\n"
    "       qctimeline make-project SCENE.json OUT.vproj\n"
    "       qctimeline place SCENE.json --object ID --to FRAME [--mode move|left|right]\n"
    "                  [--select ID,ID...] [--alt] [--overlap]\n"
    "  rows: one line per row, top first, then one line per block: kind (clip, key, cut,\n"
    "  marker), MarkerType, key flag, position, length, MinLength, colour (hex COLORREF) and\n"
    "  vertical alignment. Order 1 (the default) shows the last layer on top.\n"
    "  SCENE.json: {\"frameRate\": 25, \"width\": 320, \"height\": 240, \"frames\": 0,\n"
    "  \"layers\": [{\"title\": \"L\", \"objects\": [{\"id\": \"A\", \"class\": "
    "\"video\"|\"audio\",\n"
    "  \"clip\": \"a.mp4\", \"title\": \"A\", \"start\": 0, \"duration\": 100, \"mixIn\": 0,\n"
    "  \"mixOut\": 0, \"backwards\": 0, \"speed\": 100, \"zones\": [[2000, 400]], \"markers\":\n"
    "  [{\"time\": 20, \"colorIndex\": -1, \"name\": \"M\"}]}]}]} (times in frames, zones in\n"
    "  source ms, clips relative to the description's folder).\n"
    "  card --media: the markup card of a video block over FILE; card --object: the card of\n"
    "  the block of the object with that id.\n"
    "  make-project: saves the described scene as a project file.\n"
    "  place: drags the object's block (with the selection, the object alone by default) to\n"
    "  FRAME, or its left or right edge there, as the timeline does, with Alt held (--alt) or\n"
    "  the block raised to mix by overlap (--overlap), drops it, lets the objects take their\n"
    "  blocks' times and prints every clip's position, length and mixes, then how often a\n"
    "  block was reported changed during the drag.\n"
    "Exit status: 0 done, 1 the input could not be read or written, 2 bad arguments.\n";

const char* KindName(const CMyTrackBlock* b) {
    switch (b->MarkerType) {
    case kBlockKindCutFragment:
        return "cut";
    case kBlockKindMarker:
        return "marker";
    default:
        return b->BlockIsKey ? "key" : "clip";
    }
}

std::optional<qc::timeline::SceneFixture> Load(const std::string& path) {
    std::string error;
    auto fixture = qc::timeline::LoadSceneFixture(path, &error);
    if (!fixture)
        std::fprintf(stderr, "qctimeline: %s: %s\n", path.c_str(), error.c_str());
    return fixture;
}

int Rows(const std::string& path, int order) {
    auto fixture = Load(path);
    if (!fixture)
        return 1;
    qc::timeline::SceneMarkerPalette palette(fixture->scene);
    for (const auto& row : qc::timeline::BuildFixtureRows(*fixture, &palette, order)) {
        std::printf("row %s canReceiveBlocks=%d\n",
                    row->GetCell(kColumnName)->GetCaption(nullptr).c_str() + 1,
                    int(row->CanReceiveBlocks()));
        wk::TrackItem* track = row->GetTrackItem();
        for (int i = 0; i < track->GetBlockCount(); ++i) {
            auto* b = dynamic_cast<CMyTrackBlock*>(track->GetBlock(i));
            std::printf("  %s markerType=%d key=%d position=%d length=%d minLength=%d "
                        "color=%06X align=%d\n",
                        KindName(b), b->MarkerType, int(b->BlockIsKey), b->GetPosition(),
                        b->GetLength(), b->GetMinLength(), unsigned(b->GetColor()),
                        b->GetVerticalAlignment());
        }
    }
    return 0;
}

// The card of the clip block of the object named id in the description.
int ObjectCard(const std::string& path, const std::string& id) {
    auto fixture = Load(path);
    if (!fixture)
        return 1;
    auto found = fixture->objects.find(id);
    if (found == fixture->objects.end()) {
        std::fprintf(stderr, "qctimeline: %s has no object \"%s\"\n", path.c_str(), id.c_str());
        return 1;
    }
    qc::timeline::SceneMarkerPalette palette(fixture->scene);
    for (const auto& row : qc::timeline::BuildFixtureRows(*fixture, &palette, 1)) {
        wk::TrackItem* track = row->GetTrackItem();
        for (int i = 0; i < track->GetBlockCount(); ++i) {
            auto* b = dynamic_cast<CMyTrackBlock*>(track->GetBlock(i));
            if (b && b->MarkerType == kBlockKindObject && b->LinkedObject.Get() == found->second) {
                std::printf("%s\n", b->GetTooltipText().c_str());
                return 0;
            }
        }
    }
    std::fprintf(stderr, "qctimeline: object \"%s\" has no block\n", id.c_str());
    return 1;
}

// Saves the described scene as a project file.
int MakeProject(const std::string& path, const std::string& out) {
    auto fixture = Load(path);
    if (!fixture)
        return 1;
    qc::project::ProjectSaveContext context;
    context.withProjectData = true;
    context.noBackup = true;
    if (!fixture->project->SaveProject(out, context)) {
        std::fprintf(stderr, "qctimeline: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

int Card(const std::string& path) {
    CFileDesc* desc = nullptr;
    CreateFileDesc(&desc, nullptr);
    const LONG result = desc->OpenFile(nullptr, path, "", 0);
    if (result != 0) {
        std::fprintf(stderr, "qctimeline: cannot open %s: %s\n", path.c_str(),
                     DescribeHResult(result).c_str());
        desc->Release();
        return 1;
    }
    const std::string name = std::filesystem::path(path).filename().string();
    std::printf("%s\n",
                BuildMediaCard(MediaStreamsOf(*desc), timeline::EscapeMarkup(name)).c_str());
    desc->Release();
    return 0;
}

short PlaceKeys(int vk);
bool g_placeAlt = false;
short PlaceKeys(int vk) {
    return g_placeAlt && vk == timeline::kKeyAlt ? short(0x8000) : 0;
}

// Drags an object's block as the track control would and prints where every clip and mix ends up.
int Place(const std::vector<std::string>& args) {
    std::string scenePath, id, selection;
    std::optional<long long> to;
    int mode = wk::kTrackDragMove;
    bool overlap = false;
    scenePath = args[1];
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--object" && hasValue) {
            id = args[++i];
        } else if (a == "--to" && hasValue) {
            to = qctools::ParseInteger(args[++i], -1000000000, 1000000000);
            if (!to)
                return qctools::Refuse("qctimeline", "--to takes a frame number");
        } else if (a == "--mode" && hasValue) {
            const std::string m = args[++i];
            if (m == "move")
                mode = wk::kTrackDragMove;
            else if (m == "left")
                mode = wk::kTrackDragResizeLeft;
            else if (m == "right")
                mode = wk::kTrackDragResizeRight;
            else
                return qctools::Refuse("qctimeline", "--mode takes move, left or right");
        } else if (a == "--select" && hasValue) {
            selection = args[++i];
        } else if (a == "--alt") {
            g_placeAlt = true;
        } else if (a == "--overlap") {
            overlap = true;
        } else {
            return qctools::Refuse("qctimeline", "unknown option \"" + a + "\"");
        }
    }
    if (id.empty() || !to)
        return qctools::Refuse("qctimeline", "place needs --object ID and --to FRAME");
    auto fixture = Load(scenePath);
    if (!fixture)
        return 1;
    timeline::SetKeyStateReader(&PlaceKeys);
    qc::timeline::TrackSession session(*fixture);
    CMyTrackBlock* block = session.Block(id);
    if (!block) {
        std::fprintf(stderr, "qctimeline: %s has no object \"%s\"\n", scenePath.c_str(),
                     id.c_str());
        return 1;
    }
    std::vector<std::string> selected;
    std::stringstream list(selection.empty() ? id : selection);
    for (std::string s; std::getline(list, s, ',');)
        if (!s.empty())
            selected.push_back(s);
    session.Select(selected);
    block->MixByOverlap = overlap ? TRUE : FALSE;
    session.BeginDrag(id, mode, g_placeAlt);
    session.Step(int(*to));
    session.Drop(true);
    std::map<const CBaseObject*, std::string> names;
    for (const auto& [name, object] : fixture->objects)
        names[object] = name;
    for (const auto& row : session.Rows()) {
        std::printf("row %s\n", row->GetCell(kColumnName)->GetCaption(nullptr).c_str() + 1);
        wk::TrackItem* track = row->GetTrackItem();
        for (int i = 0; i < track->GetBlockCount(); ++i) {
            auto* b = dynamic_cast<CMyTrackBlock*>(track->GetBlock(i));
            if (!b || b->MarkerType != kBlockKindObject || !b->LinkedObject)
                continue;
            const CBaseObject* o = b->LinkedObject.Get();
            std::printf("  %s position=%d length=%d mixIn=%d mixOut=%d\n",
                        names.count(o) ? names[o].c_str() : "-", b->GetPosition(), b->GetLength(),
                        o->GetLeftMix(), o->GetRightMix());
        }
    }
    std::printf("changed=%d\n", session.CountSent(wk::TRVN_BLOCKCHANGED));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || qctools::IsHelp(args[0]))
        return args.empty() ? qctools::Refuse("qctimeline", "give a command")
                            : qctools::PrintHelp(kUsage);
    qc::xmp::InitXmpToolkit();
    if (args[0] == "rows") {
        if (args.size() != 2 && !(args.size() == 4 && args[2] == "--layer-order"))
            return qctools::Refuse("qctimeline", "rows SCENE.json [--layer-order 0|1]");
        int order = 1;
        if (args.size() == 4) {
            auto v = qctools::ParseInteger(args[3], 0, 1);
            if (!v)
                return qctools::Refuse("qctimeline", "--layer-order takes 0 or 1");
            order = int(*v);
        }
        return Rows(args[1], order);
    }
    if (args[0] == "card") {
        if (args.size() == 3 && args[1] == "--media")
            return Card(args[2]);
        if (args.size() == 4 && args[2] == "--object")
            return ObjectCard(args[1], args[3]);
        return qctools::Refuse("qctimeline", "card --media FILE | card SCENE.json --object ID");
    }
    if (args[0] == "place") {
        if (args.size() < 2)
            return qctools::Refuse("qctimeline", "place SCENE.json --object ID --to FRAME");
        return Place(args);
    }
    if (args[0] == "make-project") {
        if (args.size() != 3)
            return qctools::Refuse("qctimeline", "make-project SCENE.json OUT.vproj");
        return MakeProject(args[1], args[2]);
    }
    return qctools::Refuse("qctimeline", "unknown command \"" + args[0] + "\"");
}
