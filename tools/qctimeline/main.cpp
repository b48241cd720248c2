// qctimeline: prints the rows the timeline builds for a small scene description, and the tooltip
// card of a media file's block.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <cpprest/json.h>

#include "ToolArgs.h"
#include "base/xmp/XMPHelper.h"
#include "model/filedesc/FileDesc.h"
#include "model/filedesc/MediaInfoText.h"
#include "objects/video/VideoObject.h"
#include "objects/video/VideoObjectHost.h"
#include "platform/win/Text.h"
#include "ui/timelinecore/MarkupText.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace {

const char kUsage[] =
    "usage: qctimeline rows SCENE.json [--layer-order 0|1]\n"
    "       qctimeline card --media FILE\n"
    "  rows: one line per row, top first, then one line per block: kind (clip, key, cut,\n"
    "  marker), MarkerType, key flag, position, length, MinLength, colour (hex COLORREF) and\n"
    "  vertical alignment. Order 1 (the default) shows the last layer on top.\n"
    "  SCENE.json: {\"frameRate\": 25, \"layers\": [{\"objects\": [{\"start\": 0,\n"
    "  \"duration\": 100, \"mixIn\": 0, \"mixOut\": 0, \"backwards\": 0, \"speed\": 100,\n"
    "  \"zones\": [[2000, 400]], \"markers\": [{\"time\": 20, \"colorIndex\": -1}]}]}]}\n"
    "  (objects are video objects without a source; times in frames, zones in source ms).\n"
    "  card: the markup card of a video block over FILE.\n"
    "Exit status: 0 done, 1 the input could not be read, 2 bad arguments.\n";

int Int(const web::json::value& v, const char* key, int def) {
    if (!v.has_field(key) || !v.at(key).is_number())
        return def;
    const double d = v.at(key).as_double();
    return std::isfinite(d) ? int(std::clamp(d, -2147483648.0, 2147483647.0)) : def;
}

double Number(const web::json::value& v, double def) {
    return v.is_number() ? v.as_double() : def;
}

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

class CPalette : public IMarkerPalette {
public:
    std::uint32_t GetMarkerColor(int index) const override {
        static const std::uint32_t colors[8] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF,
                                                0xFF00FF, 0xFFFF00, 0x808080, 0xFFFFFF};
        return colors[index & 7];
    }
};

int Rows(const std::string& path, int order) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qctimeline: cannot read %s\n", path.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    web::json::value scene;
    try {
        scene = web::json::value::parse(text.str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qctimeline: %s is not JSON: %s\n", path.c_str(), e.what());
        return 1;
    }
    CVideoObjectHost host;
    host.FrameRate = scene.has_field("frameRate") ? Number(scene.at("frameRate"), 25) : 25;
    CPalette palette;
    std::vector<qc::TRef<CMyReportRecord>> rows;
    std::vector<qc::TRef<CLayerObject>> layers;
    const auto& layerList = scene.has_field("layers") && scene.at("layers").is_array()
                                ? scene.at("layers").as_array()
                                : web::json::value::array().as_array();
    int layerNumber = 0;
    for (const auto& l : layerList) {
        auto layer = qc::TRef<CLayerObject>::Adopt(new CLayerObject());
        layer->SetTitle("Layer " + std::to_string(++layerNumber));
        std::vector<CBaseObject*> objects;
        if (l.has_field("objects") && l.at("objects").is_array())
            for (const auto& o : l.at("objects").as_array()) {
                auto* v = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
                v->SetStartTime(Int(o, "start", 0));
                v->SetDurationSimple(std::max(0, Int(o, "duration", 100)), false);
                v->SetMix(Int(o, "mixIn", 0), Int(o, "mixOut", 0));
                v->GetSettings().PlayingBackwards = Int(o, "backwards", 0);
                v->GetSettings().Reframing = Int(o, "speed", 100);
                if (o.has_field("zones") && o.at("zones").is_array())
                    for (const auto& z : o.at("zones").as_array())
                        if (z.is_array() && z.size() == 2)
                            v->GetDeleteZones().push_back(
                                {Number(z.at(0), 0), Number(z.at(1), 0), 0});
                if (o.has_field("markers") && o.at("markers").is_array())
                    for (const auto& m : o.at("markers").as_array()) {
                        auto marker = std::make_shared<CMarkerObject>();
                        marker->m_StartTime = Int(m, "time", 0);
                        marker->m_ColorIndex = Int(m, "colorIndex", 0);
                        v->AddMarker(marker);
                    }
                objects.push_back(v);
            }
        std::stable_sort(objects.begin(), objects.end(), [](CBaseObject* a, CBaseObject* b) {
            return a->GetStartTime() < b->GetStartTime();
        });
        auto row = qc::TRef<CMyReportRecord>::Adopt(
            new CMyReportRecord(&palette, layer.Get(), layer.Get()));
        int previous = kNoPreviousEnd;
        for (CBaseObject* o : objects) {
            row->AddObjectBlocks(o, previous);
            previous = int(std::max<std::int64_t>(previous, std::int64_t(o->GetStartTime()) +
                                                                o->GetDuration()));
        }
        rows.push_back(row);
        layers.push_back(layer);
    }
    if (order == 1)
        std::reverse(rows.begin(), rows.end());
    for (const auto& row : rows) {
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

int Card(const std::string& path) {
    qc::xmp::InitXmpToolkit();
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

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || qctools::IsHelp(args[0]))
        return args.empty() ? qctools::Refuse("qctimeline", "give a command")
                            : qctools::PrintHelp(kUsage);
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
        if (args.size() != 3 || args[1] != "--media")
            return qctools::Refuse("qctimeline", "card --media FILE");
        return Card(args[2]);
    }
    return qctools::Refuse("qctimeline", "unknown command \"" + args[0] + "\"");
}
