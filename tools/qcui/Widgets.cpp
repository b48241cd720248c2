// qcui entries of the message boxes and the spline editor.
//
//   MessageBox    {"flags": "0x118E" | n, "text": "body\nheading" | "key": "Messages.X",
//                  "ids": [extra button ids]}
//                 result: the pressed id; headless, members.shown: the dialog's texts and buttons.
//   SplineEditor  {"case": "double" | "long" | "colour" | "bool", "mode": 0..4 (2),
//                  "theme": "light" | "dark", "markers": [frames], "select": n, "png": path,
//                  "dblclick": [x, y] (client point of the editor)}
//                 Shows the editor (400 x 200 plot) in a frame with a parameter of that kind and
//                 five keys, writes the picture to png, double-clicks at the point (empty space in
//                 mode 2 or more adds a key there, as the key editor does); members: keys
//                 [[position, value]], points [[x, y]] of the keys in the frame's client area,
//                 curve (the active curve's colour, "#RRGGBB"), doubleClick {index, position,
//                 value}.
//   KeyEditorPage {"mode": 0..4 (2), "cursor": frame (0), "commands": [command ids], "png": path}
//                 Shows the key editor page over a double parameter of five keys on an object of
//                 101 frames (key-frame span 100) in a frame, runs the commands in order as the
//                 keys bar sends them, and writes the frame's picture; members: keys
//                 [[position, value]], mode, cursor, view [start, end], zoom.

#include <cmath>
#include <cstdio>
#include <memory>

#include "Dialogs.h"
#include "model/params/KeyView.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/headless/Harness.h"
#include "platform/window/wx/WxBackend.h"
#include "ui/keyeditor/KeyEditorOps.h"
#include "ui/keyeditor/ParameterSettings.h"
#include "ui/splineeditor/SplineEditor.h"
#include "ui/taskmessage/MessageBoxes.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qcui {

// The backend's dynamic type decides the mode: null means no app exists or its backend is not the
// harness. The entries below read null as "on the real toolkit", so they pump pending events and
// capture the window instead of rendering it.
wk::test::Harness* HeadlessHarness() {
    wk::App* app = wk::App::Get();
    return app ? dynamic_cast<wk::test::Harness*>(app->GetBackend()) : nullptr;
}

// Routes the static controls' colour request to OnCtlColor, which writes the frame's background
// into the structure behind the first parameter and returns 1.
WK_BEGIN_MESSAGE_MAP(ThemeFrame, wk::Wnd)
WK_ON_MESSAGE(wk::WM_CTLCOLORSTATIC, OnCtlColor)
WK_END_MESSAGE_MAP()

namespace {

using web::json::value;

// Flags given as a string are parsed with base 0, so the prefix picks the base: "0x118E" is hex,
// "4494" is the same number in decimal, and a leading 0 means octal. Text that does not start with
// a number makes stoul throw. Flags in other forms, or none, go through Int with 0x301 as the
// fallback.
DWORD FlagsOf(const value& args) {
    if (args.has_field("flags") && args.at("flags").is_string())
        return DWORD(std::stoul(args.at("flags").as_string(), nullptr, 0));
    return DWORD(Int(args, "flags", 0x301));
}

// Picks one of three calls in a fixed order: a "key" wins over everything, then a non-empty "ids"
// list, then plain text. With a key present, "ids" and "text" have no effect.
RunResult MessageBox(const value& args) {
    const DWORD flags = FlagsOf(args);
    std::vector<std::int32_t> ids;
    if (args.has_field("ids") && args.at("ids").is_array())
        for (const auto& id : args.at("ids").as_array())
            if (id.is_number())
                ids.push_back(std::int32_t(id.as_number().to_int64()));
    RunResult r;
    if (args.has_field("key")) {
        r.result = qc::ui::MessageBoxKey(Text(args, "key").c_str(), flags);
    } else if (!ids.empty()) {
        // The extended call takes heading and body apart, so the text is split here first. An
        // empty part is passed as null rather than as an empty string. The pointers lead into
        // parts, which has to stay alive until the call returns.
        const auto parts = qc::ui::SplitMessageText(Text(args, "text"), true, true);
        r.result = qc::ui::MessageBoxEx(parts.heading.empty() ? nullptr : parts.heading.c_str(),
                                        parts.body.empty() ? nullptr : parts.body.c_str(), nullptr,
                                        &ids, flags, nullptr);
    } else {
        r.result = qc::ui::MessageBoxText(Text(args, "text"), flags);
    }
    // The last recorded task is the box that was just run. On the real toolkit, or when the
    // harness recorded no box, members stays without "shown".
    if (wk::test::Harness* h = HeadlessHarness(); h && !h->ShownTasks().empty()) {
        const auto& t = h->ShownTasks().back();
        value shown = value::object();
        shown["title"] = J(t.title);
        shown["instruction"] = J(t.instruction);
        shown["content"] = J(t.content);
        shown["icon"] = value::number(t.icon);
        shown["verification"] = J(t.verification);
        value buttons = value::array();
        for (size_t i = 0; i < t.buttons.size(); ++i) {
            value b = value::object();
            b["id"] = value::number(t.buttons[i].id);
            b["text"] = J(t.buttons[i].text);
            buttons[i] = b;
        }
        shown["buttons"] = buttons;
        r.members["shown"] = shown;
    }
    return r;
}

// A frame that gives its statics the theme's background.

// The key editor's part of a double click: a key where empty curve space was hit.
class Host : public qc::ui::CSplineEditorEventor, public qc::ui::IKeyEditorPage {
public:
    // Not owned. It must be set before the editor can raise an event, because the overrides below
    // use it without a null test.
    qc::ui::CSplineEditor* editor = nullptr;
    // The latest double click as the editor reported it, kept even when no key is added.
    // SplineEditor copies these into members.doubleClick after sending the mouse messages.
    int lastIndex = 0;
    double lastPosition = 0, lastValue = 0;
    bool clicked = false;

    // Records the click, then turns its position, a fraction of the whole length, into a frame and
    // adds a key there. With 100 steps, position 0.334 becomes frame 33; against keys on frames 0,
    // 25, 50, 75 and 100 the search stops at index 2, so the new key goes between 25 and 50.
    void OnDoubleClick(int index, double position, double value) override {
        clicked = true;
        lastIndex = index, lastPosition = position, lastValue = value;
        CBaseParameter* p = editor->m_pActiveParameter;
        // Only an index of -1 goes on to add a key; any other index, a missing active parameter,
        // or mode 0 or 1 ends here with the click recorded but the keys unchanged.
        if (index != -1 || !p || p->GetChangingMode() < 2)
            return;
        const int N = editor->m_nSteps;
        const int frame = int(std::lround(position * N));
        CKeyView k(p);
        int at = 0;
        // Relies on the keys being in ascending position order. Both sides are compared as rounded
        // frames, so a key stored at a slightly inexact fraction still counts as standing on its
        // frame.
        while (at < k.Count() && std::lround(k.Position(at) * N) < frame)
            ++at;
        if (at < k.Count() && std::lround(k.Position(at) * N) == frame)
            return; // a key stands there already
        // Passes this host as the page, so the insertion asks the overrides below for the
        // parameter, the editor and the rest of its context.
        qc::ui::InsertKeyAtPosition(*this, value, frame, at);
        editor->Redraw();
    }
    CBaseParameter* GetActiveParameter() override { return editor->m_pActiveParameter; }
    // The parameter stands alone in this entry, with no object behind it.
    CBaseObject* GetEditedObject() override { return nullptr; }
    // The same step count that OnDoubleClick uses to turn a position into a frame, so both work on
    // one scale.
    int GetObjectLength() override { return editor->m_nSteps; }
    std::vector<CBaseParameter*> GetListedParameters() override { return editor->m_Parameters; }
    qc::ui::ISplineEditor* GetSplineEditor() override { return editor; }
    // Records nothing; it answers true unless the caller says a step was already taken.
    bool TakeUndoStep(bool alreadyTaken) override { return !alreadyTaken; }
    void SetEditText(int, const std::string&) override {}
    wk::Wnd* GetPageWindow() override { return editor; }
};

// Builds a parameter with five evenly spaced keys, on frames 0, 25, 50, 75 and 100 when the length
// is 100 steps. An unknown kind gets the double parameter. Each branch clears the points before
// adding its own, so that these five are the only keys.
std::unique_ptr<CBaseParameter> MakeParameter(const std::string& kind, int mode) {
    const double positions[5] = {0, 0.25, 0.5, 0.75, 1};
    std::unique_ptr<CBaseParameter> p;
    if (kind == "long") {
        auto l =
            std::make_unique<CParameterComplexLong>(nullptr, std::pair{0, 0}, "Count", "Count");
        l->SetRange(0, 100);
        l->DeleteAllPoints();
        const int values[5] = {10, 80, 30, 90, 20};
        for (int i = 0; i < 5; ++i)
            l->AppendKeyPoint(positions[i], values[i], 0, 3, 0, 0);
        p = std::move(l);
    } else if (kind == "colour") {
        auto c = std::make_unique<CParameterComplexColor>(nullptr, 0u, "Tint", "Tint");
        c->DeleteAllPoints();
        const std::uint32_t colours[5] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0x808080};
        for (int i = 0; i < 5; ++i)
            c->AddKeyPoint(positions[i], colours[i]);
        p = std::move(c);
    } else if (kind == "bool") {
        auto b = std::make_unique<CParameterComplexBool>(nullptr, true, "On", "On");
        b->DeleteAllPoints();
        // Alternates on, off, on, off, on, so the value changes at every key.
        for (int i = 0; i < 5; ++i)
            b->AddKeyPoint(positions[i], i % 2 == 0);
        p = std::move(b);
    } else {
        auto d = std::make_unique<CParameterComplexDouble>(nullptr, std::pair{0.0, 0.0}, "Level",
                                                           "Level");
        d->SetRange(0.0, 100.0);
        d->DeleteAllPoints();
        const double values[5] = {10, 80, 30, 90, 20};
        for (int i = 0; i < 5; ++i)
            d->AppendKeyPoint(positions[i], values[i], 0, 3, 0, 0);
        p = std::move(d);
    }
    // The mode and the keys are both in place before the curves are recalculated; a change to
    // either after that would need another recalculation.
    p->SetChangingModeQuiet(mode);
    p->RecalcCurves();
    return p;
}

// The parameter is declared before the editor, which holds raw pointers to it, so it outlives the
// editor on every return path. A window that cannot be created gives result 1 with empty members.
RunResult SplineEditor(const value& args) {
    RunResult r;
    const bool dark = Text(args, "theme", "light") == "dark";
    std::unique_ptr<CBaseParameter> parameter =
        MakeParameter(Text(args, "case", "double"), int(Int(args, "mode", 2)));
    ThemeFrame frame;
    frame.background = dark ? RGB(0x20, 0x20, 0x20) : RGB(240, 240, 240);
    // The rectangle is 413 by 204 (453 - 40 and 244 - 40), the same size as the editor created
    // below, so the editor fills the frame.
    if (!frame.CreateEx(0, "Frame", "Spline editor", wk::WS_POPUP | wk::WS_VISIBLE,
                        RECT{40, 40, 453, 244}, nullptr, 0)) {
        r.result = 1;
        return r;
    }
    qc::ui::CSplineEditor editor;
    Host host;
    host.editor = &editor;
    if (!editor.Create("CSplineEditor", "", wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 413, 204},
                       &frame, 100)) {
        r.result = 1;
        return r;
    }
    editor.m_pEventor = &host;
    // Key positions are fractions, and this gives them their frame scale: 0.25 is frame 25.
    editor.m_nSteps = 100;
    editor.m_bCursorLine = false;
    // The list and the active pointer must name the same parameter; ownership stays with the local
    // unique_ptr.
    editor.m_Parameters = {parameter.get()};
    editor.m_pActiveParameter = parameter.get();
    if (args.has_field("markers") && args.at("markers").is_array())
        for (const auto& m : args.at("markers").as_array())
            if (m.is_number())
                editor.m_Markers.push_back(int(m.as_number().to_int64()));
    if (args.has_field("select"))
        editor.SelectPoint(int(Int(args, "select", -1)));
    editor.Redraw();
    wk::test::Harness* h = HeadlessHarness();
    // The toolkit needs its queued events handled before the window is measured or captured; the
    // headless backend is not pumped.
    if (!h)
        wk::wxb::ProcessPending();

    // Called before and after the double click. It makes a new key view and new arrays each time,
    // so the second call replaces the first result instead of adding to it.
    auto describe = [&] {
        CKeyView k(parameter.get());
        const qc::ui::SplineDrawArea a = editor.GetDrawArea();
        value keys = value::array(), points = value::array();
        for (int i = 0; i < k.Count(); ++i) {
            value key = value::array();
            key[0] = value::number(k.Position(i));
            key[1] = value::number(k.Value(i));
            keys[size_t(i)] = key;
            // ValueToPoint takes the value divided by the view's divider, while the "keys" list
            // reports it undivided.
            const POINT pt = editor.ValueToPoint(a, k.Position(i), k.Value(i) / k.Divider());
            value xy = value::array();
            xy[0] = value::number(pt.x);
            xy[1] = value::number(pt.y);
            points[size_t(i)] = xy;
        }
        r.members["keys"] = keys;
        r.members["points"] = points;
    };
    describe();
    r.members["curve"] = J(dark ? "#FFFFFF" : "#000000");
    const std::string png = Text(args, "png");
    // Taken before the double click, so this picture shows the keys as they were set up;
    // "pngAfter" below shows the state afterwards.
    if (!png.empty()) {
        bool ok = false;
        if (h) {
            editor.Invalidate(FALSE);
            ok = h->Render(frame.m_hWnd).SavePng(png);
        } else {
            ok = wk::wxb::CaptureWindowPng(frame.m_hWnd, png);
        }
        r.members["png"] = value::boolean(ok);
    }
    if (args.has_field("dblclick") && args.at("dblclick").is_array() &&
        args.at("dblclick").size() == 2) {
        const int x = int(args.at("dblclick").at(0).as_number().to_int64());
        const int y = int(args.at("dblclick").at(1).as_number().to_int64());
        // Windows delivers a double click as down, up, double-click, up. The whole sequence is
        // sent so that the editor sees the press and release that come before the real message.
        editor.SendMessage(wk::WM_LBUTTONDOWN, 0, wk::MAKELPARAM(x, y));
        editor.SendMessage(wk::WM_LBUTTONUP, 0, wk::MAKELPARAM(x, y));
        editor.SendMessage(wk::WM_LBUTTONDBLCLK, 0, wk::MAKELPARAM(x, y));
        editor.SendMessage(wk::WM_LBUTTONUP, 0, wk::MAKELPARAM(x, y));
        if (!h)
            wk::wxb::ProcessPending();
        value click = value::object();
        click["index"] = value::number(host.lastIndex);
        click["position"] = value::number(host.lastPosition);
        click["value"] = value::number(host.lastValue);
        r.members["doubleClick"] = click;
        // Refreshes keys and points, so a key added by the double click appears in the output:
        // five keys become six.
        describe();
        const std::string after = Text(args, "pngAfter");
        if (!after.empty())
            r.members["pngAfter"] =
                value::boolean(h ? h->Render(frame.m_hWnd).SavePng(after)
                                 : wk::wxb::CaptureWindowPng(frame.m_hWnd, after));
    }
    // The child window goes before its parent, while the host and the parameter it points to still
    // exist.
    editor.DestroyWindow();
    frame.DestroyWindow();
    return r;
}

RunResult KeyEditorPage(const value& args) {
    RunResult r;
    MyMem::TRefPtr<CBaseObject> object = MyMem::TRefPtr<CBaseObject>::Attach(new CBaseObject());
    object->SetDurationSimple(101);
    object->GetParameters().push_back(MakeParameter("double", int(Int(args, "mode", 2))));
    // A borrowed pointer: the object's parameter list owns the parameter, so the object must
    // outlive the page and the reads below.
    CBaseParameter* parameter = object->GetParameters().back().get();
    ThemeFrame frame;
    if (!frame.CreateEx(0, "Frame", "Key editor", wk::WS_POPUP | wk::WS_VISIBLE,
                        RECT{40, 40, 840, 240}, nullptr, 0)) {
        r.result = 1;
        return r;
    }
    qc::ui::CParameterSettings page;
    // The object, the parameter and the cursor are handed over before Create, so the page has them
    // when its window is made.
    page.SetObject(object.Get(), parameter);
    page.SetInitialCursor(int(Int(args, "cursor", 0)));
    if (!page.Create(&frame, POINT{0, 0}, 100)) {
        r.result = 1;
        return r;
    }
    wk::test::Harness* h = HeadlessHarness();
    if (!h)
        wk::wxb::ProcessPending();
    // SendMessage returns only after the command is handled, so each command works on the result
    // of the one before. Entries that are not numbers are skipped.
    if (args.has_field("commands") && args.at("commands").is_array())
        for (const auto& c : args.at("commands").as_array())
            if (c.is_number())
                page.SendMessage(wk::WM_COMMAND, WPARAM(c.as_number().to_int64()), 0);
    if (!h)
        wk::wxb::ProcessPending();
    // Read after the commands have run, so the keys, mode, cursor, view and zoom below describe
    // the final state.
    CKeyView k(parameter);
    value keys = value::array();
    for (int i = 0; i < k.Count(); ++i) {
        value key = value::array();
        key[0] = value::number(k.Position(i));
        key[1] = value::number(k.Value(i));
        keys[size_t(i)] = key;
    }
    r.members["keys"] = keys;
    r.members["mode"] = value::number(parameter->GetChangingMode());
    r.members["cursor"] = value::number(page.GetCursorFrame());
    value view = value::array();
    view[0] = value::number(page.GetViewRange().start);
    view[1] = value::number(page.GetViewRange().end);
    r.members["view"] = view;
    r.members["zoom"] = value::number(page.GetVerticalZoom());
    const std::string png = Text(args, "png");
    if (!png.empty())
        r.members["png"] = value::boolean(h ? h->Render(frame.m_hWnd).SavePng(png)
                                            : wk::wxb::CaptureWindowPng(frame.m_hWnd, png));
    page.DestroyWindow();
    frame.DestroyWindow();
    return r;
}

} // namespace

// Run compares these names exactly, including case, with the class name on the command line. They
// are string literals because DialogEntry keeps only the pointer.
std::vector<DialogEntry> WidgetEntries() {
    return {{"MessageBox", MessageBox},
            {"SplineEditor", SplineEditor},
            {"KeyEditorPage", KeyEditorPage}};
}

} // namespace qcui
