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
//   GradientSlider {"case": "hue" | "saturation" | "lightness", "theme": "light" | "dark",
//   BandSlider      "min", "max", "pos", "deferred", "vertical" (band only), "disabled",
//                   "drag": [moves in pixels from where the drag began, along the axis],
//                   "png": path}
//                  Shows the slider (200 x 20, the vertical band 24 x 160) over a ramp in a frame,
//                  drags its thumb with the moves given (as the pinned cursor reports them) and
//                  writes the picture; members: pos, delta (the drag delta), thumb rectangle and
//                  events [[message, pos]].
//   RangeSlider    {"cyclic", "vertical" (true), "min" (0), "max" (1000), "low", "high",
//                   "softness": [a, b], "suffix" ("%"), "caption", "theme", "case" (the ramp),
//                   "hover": "low" | "high" (the pointer rests on that thumb),
//                   "drag": {"part": "low" | "high" | "band", "moves": [pixels along the axis]},
//                   "png": path, "tipPng": path}
//                  Shows the range slider (24 x 200, horizontal 200 x 24) with its value tip;
//                  members: low, high, tip (its text when shown), events [[message, low, high]].
//   ColourWheel    {"case": "lift" | "gamma" | "gain" | "offset", "theme", "size" (200),
//                   "puck": [x, y], "arcs": [left, right], "disabled",
//                   "drag": {"part": "puck" | "left" | "right", "moves": [[dx, dy]...]}, "png"}
//                  Shows a colour wheel; the offset case links its arcs. Members: puck, arcs,
//                   wheel rectangle, radius and the signal log (event codes).
//   JogWheel       {"theme", "disabled", "moves": [pixels from the press point], "png"}
//                  A 160 x 20 jog wheel dragged with the moves; members: offset (stripes), sum of
//                  the reported deltas, signal log.
//   GradientLine   {"colors": ["#RRGGBB"...], "disabled", "png"}
//                  A 100 x 6 gradient strip; members: count.
//   SliderScrollBar {"min", "max", "page" (-1), "pos", "disabled", "png"}
//                  A 200 x 22 slider scroll bar; members: pos, page, thumb rectangle.
//   LGGWheelsPage  {"lift": [r, g, b], "gamma": [...], "gain": [gain units], "offset": [...],
//                   "keepLuma", "pivots" (bit 31 of the wheels setting), "png"}
//                  The lift/gamma/gain page in a frame; members: lift, gamma, gain, offset,
//                  masters as the page gives them back.
//   ColorTwistPage {"matrix": [12 integers], "disabled", "png"}
//   Spiderweb      {"web": rays and rings (6), "drag": {"ray", "point", "dx", "dy"}, "png"}: the
//                  colour web; a point dragged by pixels, then the web baked; "red" is pure red
//                  mapped through the baked web
//                  The colour twist page over an object with that matrix; members: matrix.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Dialogs.h"
#include "app/kinds/ProgramKinds.h"
#include "formats/lut/ResourceLUT.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Project.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/headless/Harness.h"
#include "platform/window/wx/WxBackend.h"
#include "settings/params/AppParams.h"
#include "ui/colorgrading/LUTAdjustments.h"
#include "ui/colorpages/ColorTwistEffectDialog.h"
#include "ui/colorpages/LGGWheelsAdjustments.h"
#include "ui/colorpages/SpiderwebControl.h"
#include "ui/controls/CircleEditControl.h"
#include "ui/controls/GradientColorsEditor.h"
#include "ui/controls/GradientSlider.h"
#include "ui/controls/JogWheel.h"
#include "ui/controls/SliderScrollBar.h"
#include "ui/controls/SplineView.h"
#include "ui/frameline/FrameLine.h"
#include "ui/icons/ProgramImages.h"

namespace qcui {
namespace {

using web::json::value;

// Expects seven characters, a # and six hex digits; a missing name, another length or another
// first character gives the fallback. The text runs red, green, blue while a COLORREF keeps red in
// its low byte, so the bytes are taken apart and put together again by RGB. For "#FF8000", v is
// 0xFF8000, which gives 255, 128, 0 and a stored value of 0x000080FF.
COLORREF ColourOf(const value& args, const char* name, COLORREF fallback) {
    const std::string t = Text(args, name);
    if (t.size() != 7 || t[0] != '#')
        return fallback;
    const unsigned long v = std::stoul(t.substr(1), nullptr, 16);
    return RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
}

// Writes the whole frame, not the control alone, to a PNG and returns whether that worked; callers
// put the result in the "png" member. The control is invalidated first, so the picture shows its
// present state and not an earlier paint. A running headless harness renders the frame itself;
// otherwise the window is captured from the display.
bool Capture(wk::Wnd& frame, wk::Wnd& control, const std::string& png) {
    if (wk::test::Harness* h = HeadlessHarness()) {
        control.Invalidate(FALSE);
        return h->Render(frame.m_hWnd).SavePng(png);
    }
    control.Invalidate(FALSE);
    // Handling pending events lets the invalidated control paint before the window is captured;
    // without it the picture could show the state before the last change.
    wk::wxb::ProcessPending();
    return wk::wxb::CaptureWindowPng(frame.m_hWnd, png);
}

// Collects the view's gain notifications as [band, gain] pairs. Writing at index events.size()
// appends to the JSON array, a pattern used for the logs throughout this code.
struct EqualizerHost : qc::ui::CSplineViewEvents {
    value events = value::array();
    void OnBandGainChanged(int band, double gain) override {
        value e = value::array();
        e[0] = value::number(band);
        e[1] = value::number(gain);
        events[events.size()] = e;
    }
};

// Runs in a fixed order: values into the view, a first paint, the points read, the pointer move,
// then the picture. If either window can't be created it returns result 1 before any member is
// set, as the other entries here do too.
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
    // The array maps straight onto m_dValues. Entries past the eleventh are ignored, and one that
    // is not a number leaves its slot as the view had it, so [3, null, 5] sets slots 0 and 2 and
    // keeps slot 1.
    if (args.has_field("values") && args.at("values").is_array()) {
        const auto& a = args.at("values").as_array();
        for (size_t i = 0; i < a.size() && i < 11; ++i)
            if (a.at(i).is_number())
                view.m_dValues[i] = a.at(i).as_double();
    }
    // The view gets the address of a local. host is declared after view and so is destroyed before
    // it, which is why the window is closed explicitly at the end, while both still exist.
    view.m_pEvents = &host;
    view.m_clrText = ColourOf(args, "text", RGB(0, 0, 0));
    wk::test::Harness* h = HeadlessHarness();
    // A first paint lays the view out; then the pointer may make a band hot.
    if (h)
        h->Render(frame.m_hWnd);
    else
        wk::wxb::ProcessPending();
    // Ten points against eleven values: the loop asks for the points of bands 0 to 9, so the
    // preamp has none. The coordinates stay doubles here and lose their fraction only when they go
    // into a mouse message.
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
    // Without "hot", or with a number outside 0 to 9, no pointer move is sent. The move goes to
    // the point measured above, cut to whole pixels, so (41.7, 60.2) becomes (41, 60).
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
    // Read back from the view and not copied from the arguments, so it tells whether the pointer
    // move really made the band hot.
    r.members["hot"] = value::number(view.GetHotBand());
    r.members["events"] = host.events;
    view.DestroyWindow();
    frame.DestroyWindow();
    return r;
}

using Stops = std::vector<qc::pixel::agg_ext::GradientStop>;

// Missing or non-array input gives the fallback, but an empty array gives an empty list. Entries
// that are not arrays or have fewer than two numbers are left out, so the result can be shorter
// than the input. The stops keep the order they came in; nothing is sorted here.
Stops StopsOf(const value& args, const char* name, Stops fallback) {
    if (!args.has_field(name) || !args.at(name).is_array())
        return fallback;
    Stops stops;
    for (const auto& s : args.at(name).as_array()) {
        if (!s.is_array() || s.size() < 2)
            continue;
        qc::pixel::agg_ext::GradientStop stop;
        stop.position = int(s.at(0).as_number().to_int64());
        // Goes through 64 bits because an opaque colour doesn't fit a signed 32-bit integer:
        // 0xFF0000FF is 4278190335, above the limit of 2147483647.
        stop.value = uint32_t(s.at(1).as_number().to_int64());
        stop.source = s.size() > 2 ? int(s.at(2).as_number().to_int64()) : 0;
        stops.push_back(stop);
    }
    return stops;
}

// The reverse of StopsOf, except that the source is written even when the input left it out. A
// double holds each 32-bit value exactly, so colours come back unchanged.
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

// Logs the editor's three notifications as [name, stop index] through Add. The editor pointer that
// comes with them is ignored, as a run has a single editor.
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
    // Positions run from 0 to 10000 in these defaults. With the colour bytes in the order
    // 0xAABBGGRR, the default ramp goes from opaque red at 0 to opaque blue at 10000, with both
    // alpha stops fully opaque.
    Stops colours = StopsOf(args, "colors", {{0, 0xFF0000FF, 0}, {10000, 0xFFFF0000, 0}});
    Stops alphas = StopsOf(args, "alphas", {{0, 0xFFFFFFFF, 0}, {10000, 0xFFFFFFFF, 0}});
    // The order is start, end, middle, and the pointer assignments below rely on it. The defaults
    // are white, black and mid grey, each with alpha 255.
    int32_t sources[3] = {int32_t(RGB(255, 255, 255)), 0, int32_t(RGB(128, 128, 128))};
    int32_t sourceAlphas[3] = {255, 255, 255};
    // The first pass fills the colours and the second the alphas. A short array replaces just the
    // leading entries: "sources": [255] changes the start colour and keeps the default end and
    // middle.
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
    // The editor works on these locals through pointers, so they have to outlive its window. It
    // also means that edits land in colours and alphas themselves, which is where the members are
    // read from further down.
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

// Logs the strip's notifications, either as a bare name or as [name, index]. The line pointer has
// to be set before the strip can report anything, because several handlers ask it to turn an
// object into an index.
struct FrameLineHost : qc::ui::CFrameLineEvents {
    qc::ui::CFrameLine* line = nullptr;
    value events = value::array();
    // −2 stands for "no index", which leaves −1 free to be logged as an index. Such an entry is
    // the plain name, the others are two-element arrays, so a reader of the log must expect both
    // forms.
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
    // Reports the frame selected last, not the whole selection. The "selected" member built at the
    // end of FrameLine holds the full list.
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
    // Only the number of files goes into the log, in the place where other events carry an item
    // index; the paths are dropped. OnDropFilesAtIndex does the same.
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

// Whole-pixel centre, cut toward zero: left 10 and right 21 give 15. Clicks, drags and tip lookups
// aim here so that they land well inside a cell.
POINT CentreOf(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Moves are sent with no button flag, even in the middle of a drag, while the button messages
// carry MK_LBUTTON. A drag is therefore expressed by the order of down, moves and up, not by the
// flags of the moves.
void Pointer(qc::ui::CFrameLine& line, UINT message, POINT pt) {
    line.SendMessage(message, message == wk::WM_MOUSEMOVE ? 0 : wk::MK_LBUTTON,
                     wk::MAKELPARAM(pt.x, pt.y));
}

// Builds the objects first, then the strip over them, then plays marker, click and drag in that
// order, whatever their order in the arguments. All results are read from the strip afterwards, so
// they show the combined effect.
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
    // The owner reference stays in scope for the whole run because the library pointer below comes
    // from this project. Without a project or library the pointer is null, and the items fall back
    // to plain objects.
    qc::project::ProjectRef owner = qc::project::CProject::CreateNew(nullptr, false);
    CResourceLibrary* library =
        owner && owner->GetLibrary() ? owner->GetLibrary()->GetResourceStore() : nullptr;
    // Holds the references that keep the items alive. The strip is handed raw pointers to them
    // later, and since this vector is declared before the strip it is destroyed after it.
    std::vector<ObjectRef> objects;
    if (args.has_field("items") && args.at("items").is_array()) {
        for (const auto& item : args.at("items").as_array()) {
            const std::string kind = Text(item, "kind", "plain");
            const std::string path = Text(item, "path");
            ObjectRef object;
            // A media object needs all three: a media kind, a path and a library. The factory is
            // asked for class id 31 for an image and 33 for a video, and the picture or clip is
            // attached as resource 0 only if the library returned one.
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
            // Catches every item that got no media object: plain ones, those without a path and
            // those the factory didn't create. An image keeps class id 31 here, while a video gets
            // 0 like a plain item and is told apart by the flag set next.
            if (!object)
                object = ObjectRef::Attach(new ItemObject(kind == "image" ? 31 : 0));
            // Ensures that a video item carries the flag whichever way its object was made,
            // including the fallback object with class id 0.
            if (kind == "video" && !object->HasKindFlag(0x20000))
                object->AddKindFlags(0x20000);
            // The path stands in for a missing title; an item with neither gets an empty one.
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
    // Set before the strip gets its event pointer, since Last and other handlers use it without a
    // check.
    host.line = &line;
    if (!line.CreateControl(RECT{0, 0, width, height}, &frame, 3001)) {
        r.result = 1;
        return r;
    }
    // Raw pointers go into the strip in the order of the "items" array, so an index in the
    // arguments, the log and the members refers to the same item as long as the order is not
    // changed.
    for (auto& object : objects)
        line.m_Items.push_back(object.Get());
    line.SetFramesOnly(Bool(args, "framesOnly", false));
    // These switches are plain fields, and writing them updates nothing by itself. UpdateLayout is
    // called after the last of them, ahead of the GetItemRect calls that place the click and the
    // drag.
    line.m_bEditable = Bool(args, "editable", true);
    line.m_bMultiSelection = Bool(args, "multi", false);
    line.m_bShowCaptions = Bool(args, "captions", true);
    line.m_bMakeThumbnails = Bool(args, "thumbnails", true);
    line.m_nDropIndex = int(Int(args, "dropIndex", -1));
    line.m_pEvents = &host;
    line.UpdateLayout();
    // Fills the selection list directly, so the selection made here adds no event to the log and
    // is not held to m_bMultiSelection. An index for which GetItem returns null is skipped.
    if (args.has_field("selected") && args.at("selected").is_array())
        for (const auto& i : args.at("selected").as_array())
            if (CBaseObject* o = line.GetItem(int(i.as_number().to_int64())))
                line.m_SelectedFrames.push_back(o);
    // The strip takes its marker by message: the time in wParam and its own window handle in
    // lParam. The "marker" member is read from the strip's field later, which shows what it did
    // with the message.
    if (args.has_field("marker"))
        line.SendMessage(wk::WM_USER, WPARAM(Int(args, "marker", -1)), LPARAM(line.m_hWnd));
    if (args.has_field("click")) {
        const POINT at = CentreOf(line.GetItemRect(int(Int(args, "click", 0)), false, true));
        Pointer(line, wk::WM_LBUTTONDOWN, at);
        Pointer(line, wk::WM_LBUTTONUP, at);
    }
    // Needs exactly two indices, from and to. Both centres are measured before the button goes
    // down, so they belong to the layout as it was before the drag.
    if (args.has_field("drag") && args.at("drag").is_array() && args.at("drag").size() == 2) {
        const int from = int(args.at("drag").at(0).as_number().to_int64());
        const int to = int(args.at("drag").at(1).as_number().to_int64());
        const POINT a = CentreOf(line.GetItemRect(from, false, true));
        const POINT b = CentreOf(line.GetItemRect(to, false, true));
        Pointer(line, wk::WM_LBUTTONDOWN, a);
        // Four moves at a quarter, half, three quarters and the whole way. From x = 50 to x = 250
        // they go to 100, 150, 200 and 250. Multiplying before dividing makes the last step land
        // exactly on the target, where the button is then released.
        for (int k = 1; k <= 4; ++k)
            Pointer(line, wk::WM_MOUSEMOVE,
                    POINT{a.x + (b.x - a.x) * k / 4, a.y + (b.y - a.y) * k / 4});
        Pointer(line, wk::WM_LBUTTONUP, b);
    }
    const std::string png = Text(args, "png");
    if (!png.empty())
        r.members["png"] = value::boolean(Capture(frame, line, png));
    value cells = value::array(), tips = value::array(), thumbnails = value::array();
    // The lists differ in form: cells and tips have one entry per item, while thumbnails lists
    // only the indices of items that have one. With three items of which the last alone has a
    // thumbnail, it is [2].
    for (int i = 0; i < int(line.m_Items.size()); ++i) {
        const RECT cell = line.GetItemRect(i, false, true);
        cells[size_t(i)] = RectValue(cell);
        tips[size_t(i)] = J(line.TipText(CentreOf(cell)));
        if (line.HasThumbnail(line.GetItem(i)))
            thumbnails[thumbnails.size()] = value::number(i);
    }
    r.members["cells"] = cells;
    // The index one past the last item asks the strip for its add cell.
    r.members["add"] = RectValue(line.GetItemRect(int(line.m_Items.size()), false, true));
    value selected = value::array();
    for (CBaseObject* o : line.m_SelectedFrames)
        selected[selected.size()] = value::number(line.IndexOf(o));
    r.members["selected"] = selected;
    r.members["marker"] = value::number(line.m_nInsertionMarker);
    r.members["thumbnails"] = thumbnails;
    r.members["tips"] = tips;
    r.members["events"] = host.events;
    // The strip's window goes first, while its host, the items and the parent frame still exist.
    line.DestroyWindow();
    frame.DestroyWindow();
    return r;
}

// A frame that logs what its sliders tell it.
class SliderFrame : public ThemeFrame {
public:
    value events = value::array();
    // Switches the log on. It is null until the slider exists, so messages sent during creation
    // are passed on and not logged, and it is set back to null before the windows are destroyed.
    qc::ui::CSliderBackgroundCtrl* slider = nullptr;

protected:
    // Turns the four slider messages into [name, position] entries and answers them with 0. The
    // position is asked from the slider at that moment, so a series of "changed" entries shows how
    // the value moved. Other messages, and these four while no slider is set, go to ThemeFrame.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        const char* name = msg == qc::ui::WM_SLIDER_CHANGED      ? "changed"
                           : msg == qc::ui::WM_SLIDER_DRAGEND    ? "dragend"
                           : msg == qc::ui::WM_SLIDER_DRAGBEGIN  ? "dragbegin"
                           : msg == qc::ui::WM_SLIDER_RANGERESET ? "rangereset"
                                                                 : nullptr;
        if (name && slider) {
            value e = value::array();
            e[0] = J(name);
            e[1] = value::number(slider->GetPos());
            events[events.size()] = e;
            return 0;
        }
        return ThemeFrame::WindowProc(msg, w, l);
    }
};

// One of the colour pages' ramps, c in 0..1 along the slider.
std::uint32_t RampColour(const std::string& kind, double c) {
    // Builds an opaque 0xAARRGGBB value. Each part is limited to 0..1 first, because a part above
    // 1 would spill into the next byte, and then rounded: 0.5 becomes lround(127.5) = 128.
    auto pack = [](double r, double g, double b) {
        auto b8 = [](double v) {
            return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255));
        };
        return 0xFF000000u | (b8(r) << 16) | (b8(g) << 8) | b8(b);
    };
    // Runs from mid grey at c = 0 to pure red at c = 1, as red climbs from 0.5 to 1 while green
    // and blue fall to 0.
    if (kind == "saturation")
        return pack(0.5 + 0.5 * c, 0.5 - 0.5 * c, 0.5 - 0.5 * c);
    if (kind == "lightness")
        return pack(c, c, c);
    // Any other kind gets the hue ramp. The circle is cut into six parts; within each, one channel
    // is full, one is 0 and x rises or falls between them. For c = 0.25, h is 1.5 and x is 1 −
    // |1.5 − 1| = 0.5, so part 1 gives (0.5, 1, 0), a yellow green.
    const double h = c * 6.0;
    const double x = 1.0 - std::fabs(std::fmod(h, 2.0) - 1.0);
    // At c = 1, h is 6 and would name a seventh part. Held to 5, with x = 0, it gives pure red
    // again, so the ramp ends on the colour it began with.
    switch (std::min(5, int(h))) {
    case 0:
        return pack(1, x, 0);
    case 1:
        return pack(x, 1, 0);
    case 2:
        return pack(0, 1, x);
    case 3:
        return pack(0, x, 1);
    case 4:
        return pack(x, 0, 1);
    default:
        return pack(1, 0, x);
    }
}

// Shared body of GradientSlider and BandSlider. The order is theme, frame, slider, range and
// position, ramp, disabled state, drag, then picture and members, so a disabled slider is still
// offered the drag.
RunResult RunSlider(const value& args, bool band) {
    RunResult r;
    const bool dark = Text(args, "theme") == "dark";
    qc::ui::SetGradientSliderTheme(dark ? qc::ui::DarkGradientSliderTheme()
                                        : qc::ui::GradientSliderTheme{});
    // Only the band slider can stand upright; for the gradient slider the switch is ignored.
    const bool vertical = band && Bool(args, "vertical", false);
    const int width = vertical ? 24 : 200, height = vertical ? 160 : 20;
    SliderFrame frame;
    frame.background = dark ? RGB(45, 45, 48) : RGB(240, 240, 240);
    if (!frame.CreateEx(0, "Frame", band ? "Band slider" : "Gradient slider",
                        wk::WS_POPUP | wk::WS_VISIBLE,
                        RECT{40, 40, 40 + width + 20, 40 + height + 20}, nullptr, 0)) {
        r.result = 1;
        return r;
    }
    // Held through the base class so that the rest of the function serves both sliders. The
    // orientation is a matter of the band class, so it is set before the pointer is turned into
    // the base type.
    std::unique_ptr<qc::ui::CSliderBackgroundCtrl> slider;
    if (band) {
        auto b = std::make_unique<qc::ui::CSliderBackgroundCtrlVertTop>();
        b->SetVertical(vertical);
        slider = std::move(b);
    } else {
        slider = std::make_unique<qc::ui::CSliderBackgroundCtrl>();
    }
    if (!slider->Create("CSliderBackgroundCtrl", "", wk::WS_CHILD | wk::WS_VISIBLE,
                        RECT{10, 10, 10 + width, 10 + height}, &frame, 1100)) {
        r.result = 1;
        return r;
    }
    frame.slider = slider.get();
    // The range comes before the position, so that the position is set against the final limits
    // and not the ones the slider started with.
    slider->SetRange(int(Int(args, "min", 0)), int(Int(args, "max", 100)));
    slider->SetPos(int(Int(args, "pos", 50)));
    slider->SetDeferredDrag(Bool(args, "deferred", false));
    const std::string kind = Text(args, "case", "hue");
    gfx::Image& picture = slider->GetBackgroundImage();
    // Paints the ramp pixel by pixel at the slider's own size. Dividing by size − 1 makes both
    // ends exact: horizontally x = 0 gives 0 and x = 199 gives 1. Upright, the value is turned
    // round, so the top row has c = 1 and the bottom row c = 0.
    if (picture.Create(width, height))
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.SetPixel(x, y,
                                 RampColour(kind, vertical ? 1.0 - double(y) / (height - 1)
                                                           : double(x) / (width - 1)));
    if (Bool(args, "disabled", false)) {
        int rebuild = 0;
        slider->EnableSlider(false, rebuild);
    }
    if (args.has_field("drag") && args.at("drag").is_array()) {
        // The band slider reports its thumb through a method of its own, so the drag has to take
        // hold of that rectangle and not the base class's one. The same choice is made again for
        // the "thumb" member.
        RECT t = slider->GetThumbRect();
        if (auto* b = dynamic_cast<qc::ui::CSliderBackgroundCtrlVertTop*>(slider.get()))
            t = b->GetBandThumbRect();
        const POINT anchor{(t.left + t.right) / 2, (t.top + t.bottom) / 2};
        slider->SendMessage(wk::WM_LBUTTONDOWN, wk::MK_LBUTTON, wk::MAKELPARAM(anchor.x, anchor.y));
        // Each move counts from the press point, not from the move before: [10, 25] puts the
        // pointer 10 and then 25 pixels away, not 35. On an upright slider positive moves go up,
        // which means a smaller y.
        for (const value& m : args.at("drag").as_array()) {
            const int d = int(m.as_number().to_int64());
            const POINT p =
                vertical ? POINT{anchor.x, anchor.y - d} : POINT{anchor.x + d, anchor.y};
            slider->SendMessage(wk::WM_MOUSEMOVE, wk::MK_LBUTTON, wk::MAKELPARAM(p.x, p.y));
        }
        // Has to be read before the button is released, while the drag is still going on. The
        // member is missing when no drag was asked for.
        r.members["delta"] = value::number(slider->GetDragDelta());
        // The release is reported at the press point and not at the last move, so the position in
        // this message differs from where the drag ended.
        slider->SendMessage(wk::WM_LBUTTONUP, 0, wk::MAKELPARAM(anchor.x, anchor.y));
    }
    const std::string png = Text(args, "png");
    if (!png.empty())
        r.members["png"] = value::boolean(Capture(frame, *slider, png));
    r.members["pos"] = value::number(slider->GetPos());
    RECT t = slider->GetThumbRect();
    if (auto* b = dynamic_cast<qc::ui::CSliderBackgroundCtrlVertTop*>(slider.get()))
        t = b->GetBandThumbRect();
    value thumb = value::array();
    thumb[0] = value::number(t.left);
    thumb[1] = value::number(t.top);
    thumb[2] = value::number(t.right);
    thumb[3] = value::number(t.bottom);
    r.members["thumb"] = thumb;
    r.members["events"] = frame.events;
    // Stops the log before the windows go, so nothing sent during destruction makes the frame ask
    // the slider for its position.
    frame.slider = nullptr;
    slider->DestroyWindow();
    frame.DestroyWindow();
    // The theme is set through a free function and not on one slider, so it would carry over to
    // the next entry run in this process. This puts the default back.
    qc::ui::SetGradientSliderTheme({});
    return r;
}

// Works like SliderFrame but for a slider with two values: each logged message carries both ends,
// as [name, low, high]. Logging again depends on the slider pointer, which is set after creation
// and cleared before destruction.
class RangeFrame : public ThemeFrame {
public:
    value events = value::array();
    qc::ui::CSliderBackgroundCtrlVert* slider = nullptr;

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        const char* name = msg == qc::ui::WM_SLIDER_CHANGED      ? "changed"
                           : msg == qc::ui::WM_SLIDER_DRAGEND    ? "dragend"
                           : msg == qc::ui::WM_SLIDER_DRAGBEGIN  ? "dragbegin"
                           : msg == qc::ui::WM_SLIDER_RANGERESET ? "rangereset"
                                                                 : nullptr;
        if (name && slider) {
            int lo = 0, hi = 0;
            slider->GetValues(lo, hi);
            value e = value::array();
            e[0] = J(name);
            e[1] = value::number(lo);
            e[2] = value::number(hi);
            events[events.size()] = e;
            return 0;
        }
        return ThemeFrame::WindowProc(msg, w, l);
    }
};

// Drives the two-thumb slider: values first, then the drag, then the pointer rest that brings up
// the tip. Because of that order, the tip and the members describe the values after the drag.
RunResult RangeSlider(const value& args) {
    RunResult r;
    const bool dark = Text(args, "theme") == "dark";
    qc::ui::SetGradientSliderTheme(dark ? qc::ui::DarkGradientSliderTheme()
                                        : qc::ui::GradientSliderTheme{});
    const bool vertical = Bool(args, "vertical", true);
    const int width = vertical ? 24 : 200, height = vertical ? 200 : 24;
    RangeFrame frame;
    frame.background = dark ? RGB(45, 45, 48) : RGB(240, 240, 240);
    // Room on the left of the slider for the tip.
    if (!frame.CreateEx(0, "Frame", "Range slider", wk::WS_POPUP | wk::WS_VISIBLE,
                        RECT{200, 40, 200 + width + 120, 40 + height + 20}, nullptr, 0)) {
        r.result = 1;
        return r;
    }
    qc::ui::CSliderBackgroundCtrlVert slider;
    slider.SetVertical(vertical);
    if (!slider.Create("CSliderBackgroundCtrlVert", "", wk::WS_CHILD | wk::WS_VISIBLE,
                       RECT{110, 10, 110 + width, 10 + height}, &frame, 1101)) {
        r.result = 1;
        return r;
    }
    frame.slider = &slider;
    // Cyclic comes before the range and the values because it decides what the values may mean: on
    // a cyclic slider the low end may lie above the high end.
    slider.SetCyclic(Bool(args, "cyclic", false));
    slider.SetRange(int(Int(args, "min", 0)), int(Int(args, "max", 1000)));
    if (args.has_field("softness") && args.at("softness").is_array() &&
        args.at("softness").size() == 2)
        slider.SetSoftness(args.at("softness").at(0).as_double(),
                           args.at("softness").at(1).as_double());
    const bool cyclic = Bool(args, "cyclic", false);
    // The defaults differ by mode. A plain slider gets 250 to 750, a cyclic one 800 to 300, which
    // with the default range runs from 800 up to 1000 and on from 0 to 300.
    slider.SetValues(int(Int(args, "low", cyclic ? 800 : 250)),
                     int(Int(args, "high", cyclic ? 300 : 750)));
    slider.SetValueSuffix(Text(args, "suffix", "%"));
    r.members["tipCreated"] = value::boolean(slider.CreateValueTip());
    slider.SetTipCaption(Text(args, "caption", "Hue"));
    const std::string kind = Text(args, "case", "hue");
    gfx::Image& picture = slider.GetBackgroundImage();
    if (picture.Create(width, height))
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.SetPixel(x, y,
                                 RampColour(kind, vertical ? 1.0 - double(y) / (height - 1)
                                                           : double(x) / (width - 1)));
    auto centre = [](const RECT& t) {
        return POINT{(t.left + t.right) / 2, (t.top + t.bottom) / 2};
    };
    if (args.has_field("drag") && args.at("drag").is_object()) {
        const value& d = args.at("drag");
        const std::string part = Text(d, "part", "high");
        // "low" takes the low thumb and any other name the high one; "band" then replaces that
        // point with one between the thumbs.
        POINT a = centre(part == "low" ? slider.GetLowThumbRect() : slider.GetHighThumbRect());
        if (part == "band") {
            // The band is held in the middle of the gap between the thumbs. Upright, the high
            // thumb is the upper one, so the gap runs from its bottom to the top of the low thumb:
            // 60 and 140 give y = 100, with x = 12 in the middle of the 24 pixel width.
            const RECT lo = slider.GetLowThumbRect(), hi = slider.GetHighThumbRect();
            a = vertical ? POINT{width / 2, (hi.bottom + lo.top) / 2}
                         : POINT{(lo.right + hi.left) / 2, height / 2};
        }
        slider.SendMessage(wk::WM_LBUTTONDOWN, wk::MK_LBUTTON, wk::MAKELPARAM(a.x, a.y));
        if (d.has_field("moves") && d.at("moves").is_array())
            for (const value& m : d.at("moves").as_array()) {
                // As in RunSlider, moves count from the press point, and upward is positive on an
                // upright slider.
                const int v = int(m.as_number().to_int64());
                const POINT p = vertical ? POINT{a.x, a.y - v} : POINT{a.x + v, a.y};
                slider.SendMessage(wk::WM_MOUSEMOVE, wk::MK_LBUTTON, wk::MAKELPARAM(p.x, p.y));
            }
        slider.SendMessage(wk::WM_LBUTTONUP, 0, wk::MAKELPARAM(a.x, a.y));
    }
    // Comes after the drag, so the rectangles are those of the final thumb positions.
    const std::string hover = Text(args, "hover");
    if (!hover.empty()) {
        const POINT p =
            centre(hover == "low" ? slider.GetLowThumbRect() : slider.GetHighThumbRect());
        // The pointer is both really moved, which needs screen coordinates, and reported to the
        // slider, which takes client coordinates. That way code that asks for the cursor position
        // and code that reads the message see the same place.
        POINT s = p;
        slider.ClientToScreen(&s);
        wk::SetCursorPos(s.x, s.y);
        slider.SendMessage(wk::WM_MOUSEMOVE, 0, wk::MAKELPARAM(p.x, p.y));
    }
    int lo = 0, hi = 0;
    slider.GetValues(lo, hi);
    r.members["low"] = value::number(lo);
    r.members["high"] = value::number(hi);
    // An empty text means that the tip wasn't shown.
    r.members["tip"] = J(slider.IsTipShown() ? slider.GetValueTip().GetText() : std::string());
    const std::string png = Text(args, "png");
    if (!png.empty())
        r.members["png"] = value::boolean(Capture(frame, slider, png));
    const std::string tipPng = Text(args, "tipPng");
    // The tip is a window of its own and so gets its own picture. When it isn't shown no file is
    // written and the "tipPng" member is absent, which differs from false for a picture that
    // couldn't be saved.
    if (!tipPng.empty() && slider.IsTipShown()) {
        bool ok = false;
        if (wk::test::Harness* h = HeadlessHarness())
            ok = h->Render(slider.GetValueTip().GetHwnd()).SavePng(tipPng);
        else {
            wk::wxb::ProcessPending();
            ok = wk::wxb::CaptureWindowPng(slider.GetValueTip().GetHwnd(), tipPng);
        }
        r.members["tipPng"] = value::boolean(ok);
    }
    r.members["events"] = frame.events;
    frame.slider = nullptr;
    slider.DestroyWindow();
    frame.DestroyWindow();
    qc::ui::SetGradientSliderTheme({});
    return r;
}

RunResult ColourWheel(const value& args) {
    RunResult r;
    const bool dark = Text(args, "theme") == "dark";
    qc::ui::SetGradientSliderTheme(dark ? qc::ui::DarkGradientSliderTheme()
                                        : qc::ui::GradientSliderTheme{});
    // Limits the side to 0..800, so 1000 becomes 800. The frame is 20 pixels larger than the
    // wheel, which leaves a margin of 10 on each side.
    const int side = int(std::clamp<long long>(Int(args, "size", 200), 0, 800));
    ThemeFrame frame;
    if (!frame.CreateEx(0, "Frame", "Colour wheel", wk::WS_POPUP | wk::WS_VISIBLE,
                        RECT{40, 40, 40 + side + 20, 40 + side + 20}, nullptr, 0)) {
        r.result = 1;
        return r;
    }
    qc::ui::CCircleEditControl wheel;
    // The wheel doesn't create a window but takes over an existing one, as a dialog does with its
    // controls. The static child supplies the window and its place; from SubclassWindow on, its
    // messages go to the wheel.
    wk::Static placeholder;
    if (!placeholder.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 10 + side, 10 + side},
                            &frame, 1102) ||
        !wheel.SubclassWindow(placeholder.m_hWnd)) {
        r.result = 1;
        return r;
    }
    const std::string kind = Text(args, "case", "lift");
    wheel.SetArcs(kind == "offset", true, true);
    qc::ui::ColorPageSignal signal;
    value log = value::array();
    // The log keeps the event codes in the order they arrive and drops the argument. Since the hub
    // is connected before the puck and arcs are set, signals raised by those calls would be logged
    // as well.
    signal.connect([&log](double*, int code) { log[log.size()] = value::number(code); });
    wheel.SetEventHub(&signal);
    if (args.has_field("puck") && args.at("puck").is_array() && args.at("puck").size() == 2)
        wheel.SetPuckPosition(args.at("puck").at(0).as_double(), args.at("puck").at(1).as_double(),
                              false);
    if (args.has_field("arcs") && args.at("arcs").is_array() && args.at("arcs").size() == 2)
        wheel.SetArcValues(args.at("arcs").at(0).as_double(), args.at("arcs").at(1).as_double());
    if (Bool(args, "disabled", false))
        wheel.EnableWindow(FALSE);
    if (args.has_field("drag") && args.at("drag").is_object()) {
        const value& d = args.at("drag");
        const std::string part = Text(d, "part", "puck");
        // "left" is arc 0, and any name other than "puck" and "left" is treated as arc 1. The
        // point is asked from the wheel after the puck and arcs were set, so the press lands on
        // their present place.
        POINT a =
            part == "puck" ? wheel.GetPuckPoint() : wheel.GetArcKnobPoint(part == "left" ? 0 : 1);
        wheel.SendMessage(wk::WM_LBUTTONDOWN, wk::MK_LBUTTON, wk::MAKELPARAM(a.x, a.y));
        POINT last = a;
        if (d.has_field("moves") && d.at("moves").is_array())
            for (const value& m : d.at("moves").as_array()) {
                const int dx = int(m.at(0).as_number().to_int64()),
                          dy = int(m.at(1).as_number().to_int64());
                POINT p;
                if (part == "puck") { // from where the drag keeps the cursor
                    // Puck moves are each counted from the screen centre and don't add up, while
                    // knob moves are counted from the move before. With [[5, 0], [5, 0]] the puck
                    // is sent to centre + 5 twice, but a knob goes to + 5 and then + 10.
                    p = POINT{wk::GetSystemMetrics(wk::SM_CXSCREEN) / 2 + dx,
                              wk::GetSystemMetrics(wk::SM_CYSCREEN) / 2 + dy};
                    wheel.ScreenToClient(&p);
                } else {
                    p = POINT{last.x + dx, last.y + dy};
                    last = p;
                }
                wheel.SendMessage(wk::WM_MOUSEMOVE, wk::MK_LBUTTON, wk::MAKELPARAM(p.x, p.y));
            }
        wheel.SendMessage(wk::WM_LBUTTONUP, 0, wk::MAKELPARAM(a.x, a.y));
    }
    const std::string png = Text(args, "png");
    if (!png.empty())
        r.members["png"] = value::boolean(Capture(frame, wheel, png));
    double x = 0, y = 0, left = 0, right = 0;
    wheel.GetPuckPosition(x, y);
    wheel.GetArcValues(left, right);
    value puck = value::array();
    puck[0] = value::number(x);
    puck[1] = value::number(y);
    r.members["puck"] = puck;
    value arcs = value::array();
    arcs[0] = value::number(left);
    arcs[1] = value::number(right);
    r.members["arcs"] = arcs;
    // The rectangle and the radius let a reader relate the puck's position to pixels in the
    // picture.
    const RECT w = wheel.GetWheelRect();
    value rect = value::array();
    rect[0] = value::number(w.left);
    rect[1] = value::number(w.top);
    rect[2] = value::number(w.right);
    rect[3] = value::number(w.bottom);
    r.members["wheel"] = rect;
    r.members["radius"] = value::number(wheel.GetPuckRadius());
    r.members["arcsShown"] = value::boolean(wheel.AreArcsShown());
    r.members["signal"] = log;
    wheel.DestroyWindow();
    frame.DestroyWindow();
    qc::ui::SetGradientSliderTheme({});
    return r;
}

// Drags a jog wheel that has no end position, so the result is told in two ways: the stripe offset
// the wheel holds and the sum of the deltas it signalled.
RunResult JogWheel(const value& args) {
    RunResult r;
    const bool dark = Text(args, "theme") == "dark";
    qc::ui::SetGradientSliderTheme(dark ? qc::ui::DarkGradientSliderTheme()
                                        : qc::ui::GradientSliderTheme{});
    ThemeFrame frame;
    if (!frame.CreateEx(0, "Frame", "Jog wheel", wk::WS_POPUP | wk::WS_VISIBLE,
                        RECT{40, 40, 220, 80}, nullptr, 0)) {
        r.result = 1;
        return r;
    }
    qc::ui::CWheelControl jog;
    wk::Static placeholder;
    if (!placeholder.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 170, 30}, &frame,
                            1103) ||
        !jog.SubclassWindow(placeholder.m_hWnd)) {
        r.result = 1;
        return r;
    }
    qc::ui::ColorPageSignal signal;
    value log = value::array();
    double sum = 0;
    // The signal passes a double pointer whatever the event is. For kJogWheelDelta it really
    // points to a JogWheelDelta, so the cast is valid for this code alone; for others only the
    // code is logged.
    signal.connect([&](double* arg, int code) {
        log[log.size()] = value::number(code);
        if (code == qc::ui::kJogWheelDelta)
            sum += reinterpret_cast<qc::ui::JogWheelDelta*>(arg)->delta;
    });
    jog.SetEventHub(&signal);
    // Done before the moves, so that the drag is tried on a wheel that is already disabled.
    if (Bool(args, "disabled", false))
        jog.EnableWindow(FALSE);
    if (args.has_field("moves") && args.at("moves").is_array()) {
        // The centre of the 160 x 20 wheel. The moves count from here, so [10, 30] puts the
        // pointer at x = 90 and then 110, a travel of 30 and not 40.
        const POINT a{80, 10};
        jog.SendMessage(wk::WM_LBUTTONDOWN, wk::MK_LBUTTON, wk::MAKELPARAM(a.x, a.y));
        for (const value& m : args.at("moves").as_array())
            jog.SendMessage(wk::WM_MOUSEMOVE, wk::MK_LBUTTON,
                            wk::MAKELPARAM(a.x + int(m.as_number().to_int64()), a.y));
        jog.SendMessage(wk::WM_LBUTTONUP, 0, wk::MAKELPARAM(a.x, a.y));
    }
    const std::string png = Text(args, "png");
    if (!png.empty())
        r.members["png"] = value::boolean(Capture(frame, jog, png));
    r.members["offset"] = value::number(jog.GetStripeOffset());
    r.members["sum"] = value::number(sum);
    r.members["signal"] = log;
    jog.DestroyWindow();
    frame.DestroyWindow();
    qc::ui::SetGradientSliderTheme({});
    return r;
}

RunResult GradientLine(const value& args) {
    RunResult r;
    ThemeFrame frame;
    if (!frame.CreateEx(0, "Frame", "Gradient line", wk::WS_POPUP | wk::WS_VISIBLE,
                        RECT{40, 40, 160, 66}, nullptr, 0)) {
        r.result = 1;
        return r;
    }
    qc::ui::CGradientLine strip;
    wk::Static placeholder;
    if (!placeholder.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 110, 16}, &frame,
                            1104) ||
        !strip.SubclassWindow(placeholder.m_hWnd)) {
        r.result = 1;
        return r;
    }
    bool first = true;
    // ColourOf looks a colour up by name in an object, so each array entry is wrapped in a small
    // object under "c". Text that doesn't have the #RRGGBB form is added as black and still counts
    // as a colour.
    if (args.has_field("colors") && args.at("colors").is_array())
        for (const value& c : args.at("colors").as_array()) {
            value holder = value::object();
            holder["c"] = c;
            const COLORREF colour = ColourOf(holder, "c", 0);
            // The last argument is true for the first colour alone, which tells the strip where a
            // new list begins.
            strip.AddColor(GetRValue(colour), GetGValue(colour), GetBValue(colour), first);
            first = false;
        }
    if (Bool(args, "disabled", false))
        strip.EnableWindow(FALSE);
    const std::string png = Text(args, "png");
    if (!png.empty())
        r.members["png"] = value::boolean(Capture(frame, strip, png));
    r.members["count"] = value::number(strip.GetColorCount());
    strip.DestroyWindow();
    frame.DestroyWindow();
    return r;
}

RunResult GradientSlider(const value& args) {
    return RunSlider(args, false);
}

RunResult BandSlider(const value& args) {
    return RunSlider(args, true);
}

// Range and page are set before the position, so the position is applied to the final range. A
// missing "page" is passed on as −1, and the member shows what the bar made of it.
RunResult SliderScrollBar(const value& args) {
    RunResult r;
    ThemeFrame frame;
    if (!frame.CreateEx(0, "Frame", "Slider scroll bar", wk::WS_POPUP | wk::WS_VISIBLE,
                        RECT{40, 40, 260, 82}, nullptr, 0)) {
        r.result = 1;
        return r;
    }
    qc::ui::CSliderScrollBarCtrl bar;
    if (!bar.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 210, 32}, &frame, 2316)) {
        r.result = 1;
        return r;
    }
    qc::ui::SetScrollBarRange(&bar, int(Int(args, "min", 0)), int(Int(args, "max", 100)),
                              int(Int(args, "page", -1)));
    qc::ui::SetScrollBarPos(&bar, int(Int(args, "pos", 0)));
    if (Bool(args, "disabled", false))
        bar.EnableWindow(FALSE);
    const std::string png = Text(args, "png");
    if (!png.empty())
        r.members["png"] = value::boolean(Capture(frame, bar, png));
    // Position and page are read from the bar's scroll information and not taken from the
    // arguments, so any limiting by the bar shows up in the members.
    wk::SCROLLINFO si;
    bar.GetScrollInfo(&si, wk::SIF_ALL);
    r.members["pos"] = value::number(si.nPos);
    r.members["page"] = value::number(int(si.nPage));
    const RECT t = bar.GetThumbRect();
    value thumb = value::array();
    for (int v : {int(t.left), int(t.top), int(t.right), int(t.bottom)})
        thumb[thumb.size()] = value::number(v);
    r.members["thumb"] = thumb;
    bar.DestroyWindow();
    frame.DestroyWindow();
    return r;
}

// Takes an array of exactly three numbers; any other shape gives the fallback. The parts are
// passed on as they are, with no limit to 0..1, since gains and offsets may lie outside it.
qc::ui::Rgb RgbOf(const value& args, const char* key, qc::ui::Rgb fallback) {
    if (!args.has_field(key) || !args.at(key).is_array() || args.at(key).size() != 3)
        return fallback;
    const auto& a = args.at(key).as_array();
    return qc::ui::Rgb{a.at(0).as_double(), a.at(1).as_double(), a.at(2).as_double()};
}

value RgbValue(const qc::ui::Rgb& c) {
    value v = value::array();
    v[0] = value::number(c.r), v[1] = value::number(c.g), v[2] = value::number(c.b);
    return v;
}

// Sets four colours on the page and reads them back from it, so the members show whether they
// survive the trip through the wheels.
RunResult LGGWheelsPage(const value& args) {
    RunResult r;
    // A reference into the process-wide settings, so writing to it changes them for all code. The
    // old value is saved here and put back at the end. The new one is written before the page is
    // created, so the page starts with it.
    auto& setting = qc::settings::GetAppParams().LGGTabAndWheel;
    const std::int32_t saved = setting;
    setting = Bool(args, "pivots", false) ? std::int32_t(0x80000000u) : 0;
    ThemeFrame frame;
    if (!frame.CreateEx(0, "Frame", "Lift / Gamma / Gain", wk::WS_POPUP | wk::WS_VISIBLE,
                        RECT{20, 20, 720, 380}, nullptr, 0)) {
        r.result = 1;
        return r;
    }
    // Nothing is connected to this signal; it only gives the page a hub to raise its events on.
    qc::ui::ColorPageSignal signal;
    qc::ui::CLGGWheelsAdjustments page;
    page.SetEventHub(&signal);
    if (!page.Create(qc::ui::IDD_LGG_WHEELS, &frame)) {
        r.result = 1;
        return r;
    }
    RECT client{};
    frame.GetClientRect(&client);
    page.MoveWindow(client);
    page.ShowWindow(wk::SW_SHOW);
    // Updates stay off until all four colours, the wheels and the rings are set, so the page
    // handles them as one change. The colours have to come before the Update calls, which bring
    // the wheels and rings into line with them.
    page.EnableUpdates(false);
    page.SetLiftColor(RgbOf(args, "lift", {}));
    page.SetGammaColor(RgbOf(args, "gamma", {}));
    page.SetGainColor(RgbOf(args, "gain", {}));
    page.SetOffsetColor(RgbOf(args, "offset", {}));
    page.SetKeepLuma(Bool(args, "keepLuma", false), false);
    page.UpdateLiftWheel(false);
    page.UpdateGammaWheel();
    page.UpdateGainWheel(false);
    page.UpdateOffsetWheel(-1, false);
    page.UpdateRings(-1, true);
    page.EnableUpdates(true);
    const std::string png = Text(args, "png");
    if (!png.empty())
        r.members["png"] = value::boolean(Capture(frame, page, png));
    r.members["lift"] = RgbValue(page.GetLiftColor());
    r.members["gamma"] = RgbValue(page.GetGammaColor());
    r.members["gain"] = RgbValue(page.GetGainColor());
    r.members["offset"] = RgbValue(page.GetOffsetColor());
    r.members["masters"] = RgbValue(page.GetMasters());
    page.DestroyWindow();
    frame.DestroyWindow();
    // Puts the saved setting back for the entries that run after this one.
    setting = saved;
    return r;
}

RunResult ColorTwistPage(const value& args) {
    RunResult r;
    ThemeFrame frame;
    if (!frame.CreateEx(0, "Frame", "Color twist", wk::WS_POPUP | wk::WS_VISIBLE,
                        RECT{20, 20, 720, 380}, nullptr, 0)) {
        r.result = 1;
        return r;
    }
    // The kinds have to be registered before the factory is asked for class id 31.
    qc::app::RegisterProgramKinds();
    ObjectRef object = ObjectRef::Attach(CObjectFactory::Instance().Create(31));
    // Null when the object couldn't be made. The page is still shown then, the matrix is skipped
    // and the "object" member is false.
    CBaseEffectsParams* params = object ? object->GetBaseEffectsParams() : nullptr;
    // The matrix is taken only when it has exactly 12 numbers; otherwise the object keeps its own
    // coefficients. It is written to the object and not to the page, which then has to load it by
    // itself.
    if (params && args.has_field("matrix") && args.at("matrix").is_array() &&
        args.at("matrix").size() == 12) {
        CBaseEffectsParams::Coeffs c{};
        for (std::size_t i = 0; i < 12; ++i)
            c[i] = std::int32_t(args.at("matrix").at(i).as_number().to_int64());
        params->SetColorCoeffs(c);
    }
    qc::ui::ColorPageSignal signal;
    CBaseObject* selected = object.Get();
    // This is how the page learns which object it edits: it signals kPaneGetObject with the
    // address of an object pointer, passed as a double pointer, and the handler writes the object
    // there. Other codes are ignored.
    signal.connect([&](double* a, int code) {
        if (code == qc::ui::kPaneGetObject)
            *reinterpret_cast<CBaseObject**>(a) = selected;
    });
    qc::ui::CColorTwistEffectDialog page;
    qc::ui::CColorTwistEffectDialog::Templates templates;
    page.SetTemplates(&templates, [] { return true; });
    // Set before the page is created and before LoadTwistFromObject, as the page reaches the
    // object through this hub.
    page.SetEventHub(&signal);
    if (!page.Create(qc::ui::IDD_COLOR_TWIST, &frame)) {
        r.result = 1;
        return r;
    }
    RECT client{};
    frame.GetClientRect(&client);
    page.MoveWindow(client);
    page.ShowWindow(wk::SW_SHOW);
    page.LoadTwistFromObject();
    if (Bool(args, "disabled", false))
        page.EnableTwistControls(false, true);
    const std::string png = Text(args, "png");
    if (!png.empty())
        r.members["png"] = value::boolean(Capture(frame, page, png));
    value matrix = value::array();
    // Read from the page's twelve edit fields and not from the object, so it shows what the page
    // made of the coefficients.
    for (int i = 0; i < 12; ++i)
        matrix[std::size_t(i)] = value::number(page.GetEdit(i).GetPos());
    r.members["matrix"] = matrix;
    r.members["object"] = value::boolean(params != nullptr);
    page.DestroyWindow();
    frame.DestroyWindow();
    return r;
}

// "drag": {"ray", "point", "dx", "dy"}: that web point dragged by the offset in six moves.
void DragWebPoint(qc::ui::CSpiderwebControl& web, const value& args) {
    if (!args.has_field("drag") || !args.at("drag").is_object())
        return;
    const value& d = args.at("drag");
    // A negative index turns into a huge unsigned number here, so the range check below rejects it
    // along with those that are too large. In that case no drag takes place.
    const std::size_t ray = std::size_t(Int(d, "ray", 0)), point = std::size_t(Int(d, "point", 0));
    if (ray >= web.Web().RayCount() || point >= web.Web().PointsPerRay())
        return;
    const auto& p = web.Web().Point(ray, point);
    // Turned into pixels before the first message, because the drag moves the very point that p
    // refers to.
    const POINT a = web.WebToClient(p.x, p.y);
    const int dx = int(Int(d, "dx", 0)), dy = int(Int(d, "dy", 0));
    web.SendMessage(wk::WM_LBUTTONDOWN, wk::MK_LBUTTON, wk::MAKELPARAM(a.x, a.y));
    // Steps by sixths, multiplied before dividing so that the last one is exact: dx = 20 gives 3,
    // 6, 10, 13, 16 and 20. The release then comes at the same place as the last move.
    for (int i = 1; i <= 6; ++i)
        web.SendMessage(wk::WM_MOUSEMOVE, wk::MK_LBUTTON,
                        wk::MAKELPARAM(a.x + dx * i / 6, a.y + dy * i / 6));
    web.SendMessage(wk::WM_LBUTTONUP, 0, wk::MAKELPARAM(a.x + dx, a.y + dy));
}

// Drags a point on the bare control, without the page around it, and bakes by a direct call. The
// colour mapped afterwards shows what the drag did to pure red.
RunResult Spiderweb(const value& args) {
    RunResult r;
    ThemeFrame frame;
    if (!frame.CreateEx(0, "Frame", "Colour web", wk::WS_POPUP | wk::WS_VISIBLE,
                        RECT{20, 20, 340, 340}, nullptr, 0)) {
        r.result = 1;
        return r;
    }
    qc::ui::CSpiderwebControl web;
    if (!web.Create("CSpiderwebControl", "", wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 320, 320},
                    &frame, 2436)) {
        r.result = 1;
        return r;
    }
    web.Resize(320, 320);
    const int n = int(Int(args, "web", 6));
    // One number serves for both the rays and the rings. The size is set before the signal is
    // attached, so this change isn't counted in "rebuilds".
    web.SetWebSize(n, n);
    qc::ui::ColorPageSignal signal;
    int rebuilds = 0;
    // Counts code 10009 alone, the one with which LutPageRun receives a baked web. Other codes
    // pass without effect.
    signal.connect([&](double*, int code) { rebuilds += code == 10009 ? 1 : 0; });
    web.SetNotifySignal(&signal);
    DragWebPoint(web, args);
    // Has to come after the drag and before the mapper is built, so that the mapper works on the
    // web's data as baked with the moved point.
    web.RebuildLut(false);
    const qc::colorweb::ColorWebDataMapper mapper(web.GetData());
    const std::array<float, 3> red = mapper.Map({1.0f, 0.0f, 0.0f});
    r.members["red"] =
        value::array({value::number(red[0]), value::number(red[1]), value::number(red[2])});
    r.members["points"] = value::number(web.GetPointCount());
    r.members["selected"] = value::number(web.SelectedCount());
    r.members["rebuilds"] = value::number(rebuilds);
    // Adds up the changed points over all stages of the web's data, so a point listed in two
    // stages counts twice.
    std::size_t changed = 0;
    for (const auto& stage : web.GetData().m_Stages)
        changed += stage.m_ChangedPoints.size();
    r.members["changed"] = value::number(double(changed));
    r.members["radius"] = value::number(web.Radius());
    const std::string png = Text(args, "png");
    if (!png.empty())
        r.members["png"] = value::boolean(Capture(frame, web, png));
    web.DestroyWindow();
    frame.DestroyWindow();
    return r;
}

// Lets ms of time pass with the windows' timers running: the virtual clock headless, the event
// loop on a real display.
void WaitFor(int ms) {
    if (wk::test::Harness* h = HeadlessHarness()) {
        // A negative time is raised to 0 before the cast; as an unsigned number it would otherwise
        // become an enormous wait.
        h->Advance(std::uint64_t(std::max(ms, 0)));
        return;
    }
    // The steady clock isn't moved by changes of the system time, so the wait can't shrink or
    // stretch with them. Events are handled about every 10 ms, which is how exactly a timer can be
    // met here.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        wk::wxb::ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A timer may come due during the last sleep; this final round still handles it before the
    // caller reads its results.
    wk::wxb::ProcessPending();
}

// Six sample colours (red, yellow, green, cyan, blue, magenta) drawn through a LUT's table.
class LutSwatch : public wk::Wnd {
public:
    // Not owned. While it is null, Sample returns the sample colours unchanged.
    qc::formats::CResourceLUT* lut = nullptr;
    static constexpr float kSamples[6][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                             {0, 1, 1}, {0, 0, 1}, {1, 0, 1}};
    // Looks up the nearest table entry, with no interpolation. The samples have only 0 and 1 as
    // channels, so they fall exactly on corners of the table. Without a usable 3D table the colour
    // comes back as it went in, even if there is a 1D table.
    std::array<float, 3> Sample(int i) const {
        std::array<float, 3> c{kSamples[i][0], kSamples[i][1], kSamples[i][2]};
        std::shared_ptr<qc::LUT3DContext> t3;
        std::shared_ptr<qc::LUT1DContext> t1;
        if (!lut || !lut->GetTables(t3, t1) || !t3 || t3->size < 2)
            return c;
        const int n = t3->size;
        // Turns a channel into an index from 0 to n − 1: with n = 33, 0 gives 0 and 1 gives 32.
        auto at = [&](float v) { return std::clamp(int(std::lround(v * float(n - 1))), 0, n - 1); };
        // Red changes slowest and blue fastest in the table. For yellow (1, 1, 0) with n = 33 the
        // index is (32 · 33 + 32) · 33 + 0 = 35904.
        const qc::LUT3DEntry& e = t3->table[(at(c[0]) * n + at(c[1])) * n + at(c[2])];
        return {e.x, e.y, e.z};
    }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint() {
        wk::PaintCanvas dc(this);
        RECT client{};
        GetClientRect(&client);
        // Whole-number division can leave up to five pixels on the right that the loop doesn't
        // fill: a width of 740 gives six fields of 123 and a rest of 2.
        const int w = (client.right - client.left) / 6;
        for (int i = 0; i < 6; ++i) {
            const std::array<float, 3> c = Sample(i);
            // A LUT may hold values outside 0..1, so the result is limited before it becomes a
            // byte; otherwise 1.1 would wrap round to a dark value.
            auto byte = [](float v) { return BYTE(std::clamp(int(std::lround(v * 255)), 0, 255)); };
            dc.FillSolidRect(
                RECT{client.left + i * w, client.top, client.left + (i + 1) * w, client.bottom},
                RGB(byte(c[0]), byte(c[1]), byte(c[2])));
        }
    }
};

WK_BEGIN_MESSAGE_MAP(LutSwatch, wk::Wnd)
WK_ON_WM_PAINT()
WK_END_MESSAGE_MAP()

// The LUT page over a stand-in pane: a real image object with an empty LUT, the pane's answers to
// the page (the object, an empty LUT to bake into, the web record baked into the LUT) and a swatch
// of six colours drawn through the LUT under the page.
struct LutPageRun {
    // The signal handler captures this struct and the page is given pointers into it, so it must
    // stay where it is once Create has run. The callers keep it as a local for the whole run.
    ThemeFrame frame;
    ObjectRef object;
    MyMem::TRefPtr<qc::formats::CResourceLUT> lut;
    qc::ui::ColorPageSignal signal;
    qc::ui::CLUTAdjustments page;
    LutSwatch swatch;
    int rebuilds = 0, undoSteps = 0;

    // Builds everything in the order it is needed: frame, object, LUT, signal, page, swatch. It
    // returns false at the first step that fails, and the destructor then clears up whichever
    // windows exist.
    bool Create(const char* caption) {
        if (!frame.CreateEx(0, "Frame", caption, wk::WS_POPUP | wk::WS_VISIBLE,
                            RECT{20, 20, 760, 460}, nullptr, 0))
            return false;
        qc::app::RegisterProgramKinds();
        object = ObjectRef::Attach(CObjectFactory::Instance().Create(31));
        CBaseEffectsParams* params = object ? object->GetBaseEffectsParams() : nullptr;
        if (!params)
            return false;
        lut = MyMem::TRefPtr<qc::formats::CResourceLUT>::Adopt(
            new qc::formats::CResourceLUT(nullptr));
        // The LUT is marked empty and its tables are made before it is given to the object, so
        // both the object and the swatch start with a LUT that changes nothing until a web is
        // baked.
        lut->SetEmptyLUT(true);
        if (!lut->AssignLUT(false, true))
            return false;
        params->SetLut(ResourceRef(lut.Get()));
        // Plays the part of the pane that normally holds the page. The argument's real type
        // depends on the code, so each case casts it in its own way, and those that use it do
        // nothing when it is null.
        signal.connect([this](double* a, int code) {
            switch (code) {
            case 5101:
                if (a)
                    *reinterpret_cast<CBaseObject**>(a) = object.Get();
                break;
            case 10010:
                ++undoSteps;
                break;
            case 10011:
                if (a)
                    a[0] = -1; // an empty LUT: bake into it
                break;
            case 10009:
                if (a) {
                    // Copied because SetAdjustments is handed the record by move; moving from the
                    // page's own record would empty the web it is still showing.
                    qc::colorweb::CColorWebData copy =
                        *reinterpret_cast<qc::colorweb::CColorWebData*>(a);
                    // The order matters: the new web goes in first, the old tables are dropped,
                    // and only then are new ones made from it. The object's effects keep tables of
                    // their own, which are released last so that they don't go on showing the
                    // earlier bake.
                    lut->SetAdjustments(std::move(copy));
                    lut->SetLUTMD5({});
                    lut->ReleaseCachedTables();
                    lut->AssignLUT(false, true);
                    object->GetBaseEffectsParams()->ReleaseLUTTables();
                    ++rebuilds;
                }
                break;
            case 10002:
                // The swatch doesn't notice by itself that the LUT's tables changed, so it is
                // repainted when the page asks for a redraw.
                swatch.Invalidate(FALSE);
                break;
            default:
                break;
            }
        });
        // Attached before the page is created, so the handler can already answer what the page
        // asks while it sets itself up.
        page.SetSignal(&signal);
        if (!page.Create(qc::ui::IDD_LUT_ADJUSTMENTS, &frame))
            return false;
        RECT client{};
        frame.GetClientRect(&client);
        // The page gets all of the client area except the bottom 40 pixels, where the swatch is
        // placed below.
        page.MoveWindow(RECT{0, 0, client.right, client.bottom - 40});
        page.ShowWindow(wk::SW_SHOW);
        // Set before the window exists, so that its first paint already goes through the LUT.
        swatch.lut = lut.Get();
        if (!swatch.Create("LutSwatch", "", wk::WS_CHILD | wk::WS_VISIBLE,
                           RECT{0, client.bottom - 40, client.right, client.bottom}, &frame, 1))
            return false;
        page.GetWeb().SetPaneLink(true);
        page.RefreshLutList(true, object.Get());
        page.OnWebReplaced();
        page.EnablePage(true, true);
        return true;
    }
    // Samples the table directly and doesn't read pixels, so the swatch values are exact and don't
    // depend on a picture being taken. The rest shows the chooser's entries, the signal counts and
    // the size of the web.
    void Report(RunResult& r) {
        value sw = value::array();
        for (int i = 0; i < 6; ++i) {
            const std::array<float, 3> c = swatch.Sample(i);
            sw[std::size_t(i)] =
                value::array({value::number(c[0]), value::number(c[1]), value::number(c[2])});
        }
        r.members["swatch"] = sw;
        value entries = value::array();
        for (int i = 0; i < page.GetLutCombo().GetCount(); ++i)
            entries[std::size_t(i)] = value::string(page.GetLutCombo().GetLBText(i));
        r.members["choices"] = entries;
        r.members["choice"] = value::number(page.GetLutCombo().GetCurSel());
        r.members["rebuilds"] = value::number(rebuilds);
        r.members["undoSteps"] = value::number(undoSteps);
        r.members["points"] = value::number(page.GetWeb().GetPointCount());
    }
    // Closes the children before their frame. Each handle is checked because Create may have
    // stopped halfway; closing them here also makes sure the signal, the LUT and the object still
    // exist while the windows go.
    ~LutPageRun() {
        if (swatch.GetSafeHwnd())
            swatch.DestroyWindow();
        if (page.GetSafeHwnd())
            page.DestroyWindow();
        if (frame.GetSafeHwnd())
            frame.DestroyWindow();
    }
};

// "LutPage" {"web": rays and rings (6), "drag": {"ray", "point", "dx", "dy"}, "wait": ms (300),
// "png"}: the page with a point dragged on its web; the bake follows the page's own timer.
RunResult LutPage(const value& args) {
    RunResult r;
    LutPageRun run;
    if (!run.Create("LUT page")) {
        r.result = 1;
        return r;
    }
    qc::ui::CSpiderwebControl& web = run.page.GetWeb();
    const int n = int(Int(args, "web", 6));
    // The position in this list is the index in the page's size box, so the order must match it:
    // 12 selects entry 2. A size that isn't listed leaves the page's web as it is.
    static constexpr int kSizes[5] = {6, 8, 12, 16, 24};
    for (int i = 0; i < 5; ++i)
        if (kSizes[i] == n) {
            // Selecting an entry from code raises no change notification, so CBN_SELCHANGE is sent
            // by hand; without it the box would show the new size while the web kept the old one.
            run.page.GetWebSizeCombo().SetCurSel(i);
            run.page.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2449, wk::CBN_SELCHANGE),
                                 LPARAM(run.page.GetWebSizeCombo().m_hWnd));
        }
    DragWebPoint(web, args);
    // The page bakes 250 ms after the last change, on its own timer.
    WaitFor(int(Int(args, "wait", 300)));
    // Has to come after the wait, as the rebuild count and the swatch only change once the page
    // has baked. A "wait" shorter than the page's delay shows the state before the bake.
    run.Report(r);
    const std::string png = Text(args, "png");
    if (!png.empty())
        r.members["png"] = value::boolean(Capture(run.frame, run.page, png));
    return r;
}

// "LutChooser" {"png", "menu": true}: the LUT page's chooser with its entries, and its
// interpolation menu's items.
RunResult LutChooser(const value& args) {
    RunResult r;
    LutPageRun run;
    if (!run.Create("LUT chooser")) {
        r.result = 1;
        return r;
    }
    run.Report(r);
    // Builds the menu without opening it, so its items can be read without any user input.
    wk::Menu menu = run.page.BuildInterpolationMenu();
    value items = value::array();
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        // Separators report id 0 and submenus report −1; neither is a command, so both are left
        // out.
        const UINT id = menu.GetMenuItemID(i);
        if (id == 0 || id == UINT(-1))
            continue;
        value item = value::object();
        item["id"] = value::number(id);
        // The 0 means that the item is looked up by its command id and not by its position; the
        // state calls below do the same.
        item["text"] = value::string(menu.GetMenuString(id, 0));
        item["checked"] = value::boolean((menu.GetMenuState(id, 0) & wk::MF_CHECKED) != 0);
        item["greyed"] = value::boolean((menu.GetMenuState(id, 0) & wk::MF_GRAYED) != 0);
        // Appended at the end and not at index i, so the skipped items leave no gaps in the list.
        items[items.size()] = item;
    }
    r.members["menu"] = items;
    const std::string png = Text(args, "png");
    if (!png.empty())
        r.members["png"] = value::boolean(Capture(run.frame, run.page, png));
    return r;
}

} // namespace

// The table that ties the names a caller can ask for to the functions above. A new control needs a
// function that takes the arguments and returns a RunResult, and an entry here; without the entry
// it can't be reached from outside, as the functions are local to this source.
std::vector<DialogEntry> ControlEntries() {
    return {{"EqualizerView", EqualizerView}, {"GradientEditor", GradientEditor},
            {"FrameLine", FrameLine},         {"GradientSlider", GradientSlider},
            {"BandSlider", BandSlider},       {"RangeSlider", RangeSlider},
            {"ColourWheel", ColourWheel},     {"JogWheel", JogWheel},
            {"GradientLine", GradientLine},   {"SliderScrollBar", SliderScrollBar},
            {"LGGWheelsPage", LGGWheelsPage}, {"ColorTwistPage", ColorTwistPage},
            {"Spiderweb", Spiderweb},         {"LutPage", LutPage},
            {"LutChooser", LutChooser}};
}

} // namespace qcui
