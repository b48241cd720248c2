// qcui entries of the equalizer curve and the gradient stops editor.
//
//   EqualizerView  {"values": [11 numbers: preamp, then bands 0..9], "text": "#RRGGBB",
//                   "hot": band (−1), "png": path}
//                  Shows the curve (300 x 150) in a frame, makes a band hot as the pointer would
//                  and writes the picture; members: values, points [[x, y]] of the bands,
//                  events [[band, gain]].
//   GradientEditor {"colors": [[position, 0xAABBGGRR, source]], "alphas": [...],
//                   "sources": [start, end, middle colours], "sourceAlphas": [3 numbers],
//                   "selected": index, "background": "#RRGGBB", "png": path}
//                  Shows the editor (300 x 80) in a frame and writes the picture; members: the
//                  strip rectangle, colors, alphas, events.
//   FrameLine      {"items": [{"kind": "image" | "video" | "plain", "title": text, "path": file,
//                   "start": frames, "duration": frames}], "width", "height", "framesOnly",
//                   "editable", "multi", "captions", "thumbnails" (switches), "selected": [index],
//                   "dropIndex": index, "marker": time, "drag": [from, to], "click": index,
//                   "png": path}
//                  Shows the strip in a frame, selects, sets the marker, drags one frame onto
//                  another as the pointer would and writes the picture; members: cells
//                  [[left, top, right, bottom]] of the frames, the add cell, selected, marker,
//                  thumbnails [index], tips [text], events [name or [name, index]].

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "app/kinds/ProgramKinds.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Project.h"
#include "platform/window/core/App.h"
#include "platform/window/headless/Harness.h"
#include "platform/window/wx/WxBackend.h"
#include "ui/controls/GradientColorsEditor.h"
#include "ui/controls/SplineView.h"
#include "ui/frameline/FrameLine.h"
#include "ui/icons/ProgramImages.h"

namespace qcui {
namespace {

using web::json::value;

COLORREF ColourOf(const value& args, const char* name, COLORREF fallback) {
    const std::string t = Text(args, name);
    if (t.size() != 7 || t[0] != '#')
        return fallback;
    const unsigned long v = std::stoul(t.substr(1), nullptr, 16);
    return RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
}

bool Capture(wk::Wnd& frame, wk::Wnd& control, const std::string& png) {
    if (wk::test::Harness* h = HeadlessHarness()) {
        control.Invalidate(FALSE);
        return h->Render(frame.m_hWnd).SavePng(png);
    }
    control.Invalidate(FALSE);
    wk::wxb::ProcessPending();
    return wk::wxb::CaptureWindowPng(frame.m_hWnd, png);
}

struct EqualizerHost : qc::ui::CSplineViewEvents {
    value events = value::array();
    void OnBandGainChanged(int band, double gain) override {
        value e = value::array();
        e[0] = value::number(band);
        e[1] = value::number(gain);
        events[events.size()] = e;
    }
};

RunResult EqualizerView(const value& args) {
    RunResult r;
    ThemeFrame frame;
    if (!frame.CreateEx(0, "Frame", "Equalizer", wk::WS_POPUP | wk::WS_VISIBLE,
                        RECT{40, 40, 340, 190}, nullptr, 0)) {
        r.result = 1;
        return r;
    }
    qc::ui::CSplineView view;
    EqualizerHost host;
    if (!view.Create("CSplineView", "", wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 300, 150}, &frame,
                     2315)) {
        r.result = 1;
        return r;
    }
    if (args.has_field("values") && args.at("values").is_array()) {
        const auto& a = args.at("values").as_array();
        for (size_t i = 0; i < a.size() && i < 11; ++i)
            if (a.at(i).is_number())
                view.m_dValues[i] = a.at(i).as_double();
    }
    view.m_pEvents = &host;
    view.m_clrText = ColourOf(args, "text", RGB(0, 0, 0));
    wk::test::Harness* h = HeadlessHarness();
    // A first paint lays the view out; then the pointer may make a band hot.
    if (h)
        h->Render(frame.m_hWnd);
    else
        wk::wxb::ProcessPending();
    value points = value::array();
    for (int i = 0; i < 10; ++i) {
        double x = 0, y = 0;
        view.GetBandPoint(i, view.GetLeftMargin(), x, y);
        value xy = value::array();
        xy[0] = value::number(x);
        xy[1] = value::number(y);
        points[size_t(i)] = xy;
    }
    const int hot = int(Int(args, "hot", -1));
    if (hot >= 0 && hot <= 9) {
        const value& p = points.at(size_t(hot));
        view.SendMessage(wk::WM_MOUSEMOVE, 0,
                         wk::MAKELPARAM(int(p.at(0).as_double()), int(p.at(1).as_double())));
    }
    const std::string png = Text(args, "png");
    if (!png.empty())
        r.members["png"] = value::boolean(Capture(frame, view, png));
    value values = value::array();
    for (int i = 0; i < 11; ++i)
        values[size_t(i)] = value::number(view.m_dValues[i]);
    r.members["values"] = values;
    r.members["points"] = points;
    r.members["hot"] = value::number(view.GetHotBand());
    r.members["events"] = host.events;
    view.DestroyWindow();
    frame.DestroyWindow();
    return r;
}

using Stops = std::vector<qc::pixel::agg_ext::GradientStop>;

Stops StopsOf(const value& args, const char* name, Stops fallback) {
    if (!args.has_field(name) || !args.at(name).is_array())
        return fallback;
    Stops stops;
    for (const auto& s : args.at(name).as_array()) {
        if (!s.is_array() || s.size() < 2)
            continue;
        qc::pixel::agg_ext::GradientStop stop;
        stop.position = int(s.at(0).as_number().to_int64());
        stop.value = uint32_t(s.at(1).as_number().to_int64());
        stop.source = s.size() > 2 ? int(s.at(2).as_number().to_int64()) : 0;
        stops.push_back(stop);
    }
    return stops;
}

value StopsValue(const Stops& stops) {
    value out = value::array();
    for (size_t i = 0; i < stops.size(); ++i) {
        value s = value::array();
        s[0] = value::number(stops[i].position);
        s[1] = value::number(double(stops[i].value));
        s[2] = value::number(stops[i].source);
        out[i] = s;
    }
    return out;
}

struct GradientHost : qc::ui::CGradientColorsEditorEventor {
    value events = value::array();
    void Add(const char* what, int index) {
        value e = value::array();
        e[0] = J(what);
        e[1] = value::number(index);
        events[events.size()] = e;
    }
    void OnStopSelected(qc::ui::CGradientColorsEditor*, int i) override { Add("selected", i); }
    void OnStopsChanged(qc::ui::CGradientColorsEditor*, int i) override { Add("changed", i); }
    void OnStopsChanging(qc::ui::CGradientColorsEditor*, int i) override { Add("changing", i); }
};

RunResult GradientEditor(const value& args) {
    RunResult r;
    ThemeFrame frame;
    frame.background = ColourOf(args, "background", RGB(240, 240, 240));
    if (!frame.CreateEx(0, "Frame", "Gradient", wk::WS_POPUP | wk::WS_VISIBLE,
                        RECT{40, 40, 340, 120}, nullptr, 0)) {
        r.result = 1;
        return r;
    }
    Stops colours = StopsOf(args, "colors", {{0, 0xFF0000FF, 0}, {10000, 0xFFFF0000, 0}});
    Stops alphas = StopsOf(args, "alphas", {{0, 0xFFFFFFFF, 0}, {10000, 0xFFFFFFFF, 0}});
    int32_t sources[3] = {int32_t(RGB(255, 255, 255)), 0, int32_t(RGB(128, 128, 128))};
    int32_t sourceAlphas[3] = {255, 255, 255};
    for (int k = 0; k < 2; ++k) {
        const char* name = k == 0 ? "sources" : "sourceAlphas";
        int32_t* into = k == 0 ? sources : sourceAlphas;
        if (args.has_field(name) && args.at(name).is_array())
            for (size_t i = 0; i < args.at(name).size() && i < 3; ++i)
                into[i] = int32_t(args.at(name).at(i).as_number().to_int64());
    }
    qc::ui::CGradientColorsEditor editor;
    GradientHost host;
    if (!editor.Create("CGradientColorsEditor", "", wk::WS_CHILD | wk::WS_VISIBLE,
                       RECT{0, 0, 300, 80}, &frame, 2324)) {
        r.result = 1;
        return r;
    }
    editor.m_pColorStops = &colours;
    editor.m_pAlphaStops = &alphas;
    editor.m_pStartColor = &sources[0];
    editor.m_pEndColor = &sources[1];
    editor.m_pMiddleColor = &sources[2];
    editor.m_pStartAlpha = &sourceAlphas[0];
    editor.m_pEndAlpha = &sourceAlphas[1];
    editor.m_pMiddleAlpha = &sourceAlphas[2];
    editor.m_pEventor = &host;
    editor.m_nSelectedStop = int(Int(args, "selected", 0));
    const std::string png = Text(args, "png");
    if (!png.empty())
        r.members["png"] = value::boolean(Capture(frame, editor, png));
    const RECT g = editor.GetStripRect();
    value strip = value::array();
    strip[0] = value::number(g.left);
    strip[1] = value::number(g.top);
    strip[2] = value::number(g.right);
    strip[3] = value::number(g.bottom);
    r.members["strip"] = strip;
    r.members["colors"] = StopsValue(colours);
    r.members["alphas"] = StopsValue(alphas);
    r.members["events"] = host.events;
    editor.DestroyWindow();
    frame.DestroyWindow();
    return r;
}

// An item of a class the strip tells apart by its id.
struct ItemObject : CBaseObject {
    explicit ItemObject(int classId) { SetClassId(classId); }
};

struct FrameLineHost : qc::ui::CFrameLineEvents {
    qc::ui::CFrameLine* line = nullptr;
    value events = value::array();
    void Add(const char* what, int index = -2) {
        if (index == -2) {
            events[events.size()] = J(what);
            return;
        }
        value e = value::array();
        e[0] = J(what);
        e[1] = value::number(index);
        events[events.size()] = e;
    }
    int Last() const { return line->IndexOf(line->GetLastSelectedFrame()); }
    void OnFramesSelectionChanged() override { Add("framesSelectionChanged", Last()); }
    void OnEffectsSelectionChanged() override {
        Add("effectsSelectionChanged", line->IndexOf(line->GetLastSelectedEffect()));
    }
    void OnFrameClicked() override { Add("frameClicked", Last()); }
    void OnEffectClicked() override { Add("effectClicked"); }
    void OnFrameDoubleClicked() override { Add("frameDoubleClicked", Last()); }
    void OnEffectDoubleClicked() override { Add("effectDoubleClicked"); }
    void OnFrameRightClicked() override { Add("frameRightClicked"); }
    void OnEffectRightClicked() override { Add("effectRightClicked"); }
    void OnRemoveFrame() override { Add("removeFrame"); }
    void OnRemoveEffect() override { Add("removeEffect"); }
    void OnSelectAll() override { Add("selectAll"); }
    void OnDeleteFrames() override { Add("deleteFrames"); }
    void OnDeleteEffects() override { Add("deleteEffects"); }
    void OnInsert() override { Add("insert"); }
    void OnInsertFrames() override { Add("insertFrames"); }
    void OnInsertEffects() override { Add("insertEffects"); }
    void OnAddClicked() override { Add("addClicked"); }
    void OnFilesDropped(const std::vector<std::string>& f) override {
        Add("filesDropped", int(f.size()));
    }
    void OnDropFilesAtIndex(const std::vector<std::string>& f) override {
        Add("dropFilesAtIndex", int(f.size()));
    }
    void OnMoveFrames(CBaseObject* target) override { Add("moveFrames", line->IndexOf(target)); }
};

value RectValue(const RECT& r) {
    value v = value::array();
    v[0] = value::number(r.left);
    v[1] = value::number(r.top);
    v[2] = value::number(r.right);
    v[3] = value::number(r.bottom);
    return v;
}

POINT CentreOf(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Pointer(qc::ui::CFrameLine& line, UINT message, POINT pt) {
    line.SendMessage(message, message == wk::WM_MOUSEMOVE ? 0 : wk::MK_LBUTTON,
                     wk::MAKELPARAM(pt.x, pt.y));
}

RunResult FrameLine(const value& args) {
    RunResult r;
    const int width = int(Int(args, "width", 560));
    const int height = int(Int(args, "height", 420));
    ThemeFrame frame;
    if (!frame.CreateEx(0, "Frame", "Frame line", wk::WS_POPUP | wk::WS_VISIBLE,
                        RECT{40, 40, 40 + width, 40 + height}, nullptr, 0)) {
        r.result = 1;
        return r;
    }
    // Items with a picture file are image objects on that picture in a project of their own.
    qc::app::RegisterProgramKinds();
    qc::project::ProjectRef owner = qc::project::CProject::CreateNew(nullptr, false);
    CResourceLibrary* library =
        owner && owner->GetLibrary() ? owner->GetLibrary()->GetResourceStore() : nullptr;
    std::vector<ObjectRef> objects;
    if (args.has_field("items") && args.at("items").is_array()) {
        for (const auto& item : args.at("items").as_array()) {
            const std::string kind = Text(item, "kind", "plain");
            const std::string path = Text(item, "path");
            ObjectRef object;
            if ((kind == "image" || kind == "video") && !path.empty() && library != nullptr) {
                const bool image = kind == "image";
                ResourceObjectRef resource =
                    image ? library->GetOrAddImage(path) : library->GetOrAddVideo(path);
                CBaseObject* media = CObjectFactory::Instance().Create(image ? 31 : 33);
                if (media != nullptr) {
                    object = ObjectRef::Attach(media);
                    if (resource)
                        media->SetResource(0, ResourceRef(resource.Get()));
                }
            }
            if (!object)
                object = ObjectRef::Attach(new ItemObject(kind == "image" ? 31 : 0));
            if (kind == "video" && !object->HasKindFlag(0x20000))
                object->AddKindFlags(0x20000);
            object->SetTitle(Text(item, "title", path));
            object->SetStartAndDurationQuiet(int(Int(item, "start", 0)),
                                             int(Int(item, "duration", 100)));
            objects.push_back(object);
        }
    }
    if (HeadlessHarness() != nullptr)
        qc::ui::InstallProgramSvgRasterizer(); // the cell pictures are SVG
    qc::ui::CFrameLine line;
    FrameLineHost host;
    host.line = &line;
    if (!line.CreateControl(RECT{0, 0, width, height}, &frame, 3001)) {
        r.result = 1;
        return r;
    }
    for (auto& object : objects)
        line.m_Items.push_back(object.Get());
    line.SetFramesOnly(Bool(args, "framesOnly", false));
    line.m_bEditable = Bool(args, "editable", true);
    line.m_bMultiSelection = Bool(args, "multi", false);
    line.m_bShowCaptions = Bool(args, "captions", true);
    line.m_bMakeThumbnails = Bool(args, "thumbnails", true);
    line.m_nDropIndex = int(Int(args, "dropIndex", -1));
    line.m_pEvents = &host;
    line.UpdateLayout();
    if (args.has_field("selected") && args.at("selected").is_array())
        for (const auto& i : args.at("selected").as_array())
            if (CBaseObject* o = line.GetItem(int(i.as_number().to_int64())))
                line.m_SelectedFrames.push_back(o);
    if (args.has_field("marker"))
        line.SendMessage(wk::WM_USER, WPARAM(Int(args, "marker", -1)), LPARAM(line.m_hWnd));
    if (args.has_field("click")) {
        const POINT at = CentreOf(line.GetItemRect(int(Int(args, "click", 0)), false, true));
        Pointer(line, wk::WM_LBUTTONDOWN, at);
        Pointer(line, wk::WM_LBUTTONUP, at);
    }
    if (args.has_field("drag") && args.at("drag").is_array() && args.at("drag").size() == 2) {
        const int from = int(args.at("drag").at(0).as_number().to_int64());
        const int to = int(args.at("drag").at(1).as_number().to_int64());
        const POINT a = CentreOf(line.GetItemRect(from, false, true));
        const POINT b = CentreOf(line.GetItemRect(to, false, true));
        Pointer(line, wk::WM_LBUTTONDOWN, a);
        for (int k = 1; k <= 4; ++k)
            Pointer(line, wk::WM_MOUSEMOVE,
                    POINT{a.x + (b.x - a.x) * k / 4, a.y + (b.y - a.y) * k / 4});
        Pointer(line, wk::WM_LBUTTONUP, b);
    }
    const std::string png = Text(args, "png");
    if (!png.empty())
        r.members["png"] = value::boolean(Capture(frame, line, png));
    value cells = value::array(), tips = value::array(), thumbnails = value::array();
    for (int i = 0; i < int(line.m_Items.size()); ++i) {
        const RECT cell = line.GetItemRect(i, false, true);
        cells[size_t(i)] = RectValue(cell);
        tips[size_t(i)] = J(line.TipText(CentreOf(cell)));
        if (line.HasThumbnail(line.GetItem(i)))
            thumbnails[thumbnails.size()] = value::number(i);
    }
    r.members["cells"] = cells;
    r.members["add"] = RectValue(line.GetItemRect(int(line.m_Items.size()), false, true));
    value selected = value::array();
    for (CBaseObject* o : line.m_SelectedFrames)
        selected[selected.size()] = value::number(line.IndexOf(o));
    r.members["selected"] = selected;
    r.members["marker"] = value::number(line.m_nInsertionMarker);
    r.members["thumbnails"] = thumbnails;
    r.members["tips"] = tips;
    r.members["events"] = host.events;
    line.DestroyWindow();
    frame.DestroyWindow();
    return r;
}

} // namespace

std::vector<DialogEntry> ControlEntries() {
    return {{"EqualizerView", EqualizerView},
            {"GradientEditor", GradientEditor},
            {"FrameLine", FrameLine}};
}

} // namespace qcui
