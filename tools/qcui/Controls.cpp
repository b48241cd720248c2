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

#include <cstdio>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "platform/window/core/App.h"
#include "platform/window/headless/Harness.h"
#include "platform/window/wx/WxBackend.h"
#include "ui/controls/GradientColorsEditor.h"
#include "ui/controls/SplineView.h"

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

} // namespace

std::vector<DialogEntry> ControlEntries() {
    return {{"EqualizerView", EqualizerView}, {"GradientEditor", GradientEditor}};
}

} // namespace qcui
