/*
 * Runs dialogs from JSON arguments and reports their state back as JSON, so that each can be
 * driven by its class name. The usual path through a runner is to fill the dialog's fields from
 * the arguments, with a default for what is absent, call DoModal, then copy the fields into the
 * members of a RunResult; params takes values such as shared settings. Fields must be set before
 * DoModal and read after it, since it blocks until the dialog ends. Runners that close or
 * photograph their own window therefore set up a callback first and let it post the closing
 * message. RegisteredDialogs ties the runners to their names and adds the widget and control
 * entries from elsewhere.
 */
#include "Dialogs.h"

#include <map>
#include <thread>

#include "effects/color/ToneEffects.h"
#include "model/library/ResourceAudio.h"
#include "model/library/ResourceImage.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceVideo.h"
#include "model/project/Project.h"
#include "model/project/ProjectPassword.h"
#include "model/project/ProjectResourceLibrary.h"
#include "objects/shapes/RectangleObject.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "settings/params/AppParams.h"
#include "ui/dialogs/AudioEqualizerSettingsDlg.h"
#include "ui/dialogs/CroppingEditorDlg.h"
#include "ui/dialogs/CuttingSplittingSettings.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/dialogs/FontRecovering.h"
#include "ui/dialogs/GradientSettings.h"
#include "ui/dialogs/HelpDialog.h"
#include "ui/dialogs/MarkerSettingsDlg.h"
#include "ui/dialogs/NormalizeSettings.h"
#include "ui/dialogs/OrderSettings.h"
#include "ui/dialogs/PointArgumentsSettings.h"
#include "ui/dialogs/ProgressDialog.h"
#include "ui/dialogs/TemplateSettings.h"
#include "ui/dialogs/TemplatesOptionsDialog.h"
#include "ui/dialogs/TextEditor.h"
#include "ui/dialogs/TimelineCursorPositionDlg.h"
#include "ui/dialogs/TwistSettings.h"
#include "ui/dialogs/UserCredentialsDlg.h"
#include "ui/player/PlayerWindow.h"
#include "ui/profiles/WMInstaller.h"
#include "ui/resdialogs/ResourceSettingsDlg.h"
#include "ui/uihelpers/RegistryProfile.h"

namespace qcui {

using web::json::value;

// A field of another type counts as absent: {"text": 5} gives the fallback, not "5". The runners
// rely on this to take loosely written arguments without checking them first.
std::string Text(const value& args, const char* name, const std::string& fallback) {
    return args.has_field(name) && args.at(name).is_string() ? args.at(name).as_string() : fallback;
}
// Only a JSON number is taken; the string "5" gives the fallback. The result is 64 bits wide, and
// many callers narrow it to int, so larger values do not survive there.
long long Int(const value& args, const char* name, long long fallback) {
    return args.has_field(name) && args.at(name).is_number() ? args.at(name).as_number().to_int64()
                                                             : fallback;
}
// Numbers do not stand in for booleans: {"save": 1} gives the fallback, whatever that is.
bool Bool(const value& args, const char* name, bool fallback) {
    return args.has_field(name) && args.at(name).is_boolean() ? args.at(name).as_bool() : fallback;
}
// Text that fails the UTF-8 check, such as a file name in odd bytes, is decoded to UTF-32 and
// encoded again before it goes into the JSON string. Text that passes is stored as it is.
value J(const std::string& s) {
    return value::string(
        qc::text::IsValidUtf8(s) ? s : qc::text::Utf32ToUtf8(qc::text::Utf8ToUtf32(s)));
}

namespace {

// Every number goes out as a double, which holds whole numbers exactly only up to 2^53; wider
// values need to be written as text.
value N(double v) {
    return value::number(v);
}
value B(bool v) {
    return value::boolean(v);
}
// Keeps three states apart: true, false and not set. An absent field, a null and a value of
// another type all give nullopt, and OptJson writes nullopt back as null, so a result can be fed
// in again as arguments.
std::optional<bool> OptBool(const value& args, const char* name) {
    if (args.has_field(name) && args.at(name).is_boolean())
        return args.at(name).as_bool();
    return std::nullopt;
}
value OptJson(const std::optional<bool>& v) {
    return v ? B(*v) : value::null();
}
value OptJson(const std::optional<std::string>& v) {
    return v ? J(*v) : value::null();
}
// The time code settings shared by the Order, CursorPosition and Marker runners. Without arguments
// they are mode 1 at 30 fps; fps is read as a double here, because Int would drop the fraction of
// a rate such as 29.97.
qc::TimeCodeFormat Format(const value& args) {
    return qc::TimeCodeFormat{
        int(Int(args, "mode", 1)),
        args.has_field("fps") && args.at("fps").is_number() ? args.at("fps").as_double() : 30.0};
}

// Defaults to a single "All" filter and to flags that demand an existing file and hide the
// read-only box. A "flags" argument replaces both default flags; it is not added to them.
RunResult OpenFile(const value& args) {
    using namespace qc::ui;
    COpenFileDialog d(Text(args, "defExt"), Text(args, "fileName"),
                      DWORD(Int(args, "flags", wk::OFN_FILEMUSTEXIST | wk::OFN_HIDEREADONLY)),
                      Text(args, "filter", "All (*.*)|*.*||"));
    RunResult r;
    r.result = d.DoModal();
    // Starts as false so that the report has a defined value even if GetCheckState leaves it
    // untouched.
    bool checked = false;
    d.GetCheckState(kRememberFilterCheckId, checked);
    r.members["filterIndex"] = N(d.m_nFilterIndex);
    r.members["check"] = B(checked);
    value paths = value::array();
    // Assigning one past the end of a JSON array grows it by one, so the running index appends.
    // The same pattern builds the lists of the other runners.
    size_t n = 0;
    for (const auto& p : d.GetPathNames())
        paths[n++] = J(p);
    r.members["paths"] = paths;
    // Sent as hex text because the hash is 64 bits wide and would lose its low digits as a double
    // in N().
    r.params["filterHash"] = J(qc::text::Format("%llX", (unsigned long long)d.GetFilterHash()));
    return r;
}

// This one has no DoModal: the runner plays the part of the working code, stepping the dialog
// itself and asking after each step whether it was canceled. The result code is then made up from
// the canceled state to match what a modal dialog would return.
RunResult Progress(const value& args) {
    using namespace qc::ui;
    CProgressDialog d(nullptr, Bool(args, "bar", true));
    d.EnableDetails(Bool(args, "details", false));
    d.BeginStep(Text(args, "text", "Working..."));
    CProgressDialog::SetRange(&d, int(Int(args, "lower", 0)), int(Int(args, "upper", 100)), false);
    // A negative count becomes 0, which skips the loop and ends with IDOK unless the dialog is
    // already canceled; the upper bound keeps a mistyped count from running on for ever.
    const long long steps = std::clamp<long long>(Int(args, "steps", 10), 0, 1000000);
    // The cancel test comes before each step, so no step is taken after a cancel has been seen.
    // The text counts from 1: the first pass, with i = 0, shows "Step 1".
    for (long long i = 0; i < steps && !CProgressDialog::IsCanceled(&d); ++i) {
        CProgressDialog::StepIt(&d, false);
        CProgressDialog::SetTextThrottled(&d, "Step " + std::to_string(i + 1));
    }
    RunResult r;
    r.result = CProgressDialog::IsCanceled(&d) ? wk::IDCANCEL : wk::IDOK;
    r.members["pos"] = N(d.GetPos());
    r.members["canceled"] = B(CProgressDialog::IsCanceled(&d));
    // The repaint and pump counts show how far the dialog thins out its work: with many steps they
    // can be compared with the number of StepIt calls.
    r.members["repaints"] = N(d.GetRepaintCount());
    r.members["pumps"] = N(d.GetPumpCount());
    // Comes after the position and counters are read, while the window still exists. No modal loop
    // ends this window, so it is taken down here.
    d.DestroyWindow();
    return r;
}

// The product info is not a field of the dialog. A copy is changed and handed back through
// SetProductInfo before the dialog is made, so the new version is not limited to this one run of
// it.
RunResult Help(const value& args) {
    using namespace qc::ui;
    ProductInfo info = GetProductInfo();
    if (args.has_field("version"))
        info.version = Text(args, "version");
    SetProductInfo(info);
    CHelpDialog d;
    d.m_bStartWithPrivacy = Bool(args, "privacy", false);
    RunResult r;
    r.result = d.DoModal();
    r.params["version"] = J(info.version);
    return r;
}

// Reports what became of the password through comparisons alone, so a run can be checked without
// its text.
RunResult Credentials(const value& args) {
    using namespace qc::ui;
    CUserCredentialsDlg d;
    d.m_strLogin = Text(args, "login");
    // Kept apart from the dialog's field, which the dialog may change, so that the two can be
    // compared afterwards.
    const std::string given = Text(args, "password");
    d.m_strPassword = given;
    // Without a "save" argument the box follows the password: set when one was given, clear when
    // it is empty.
    d.m_bSavePassword = Bool(args, "save", !given.empty());
    RunResult r;
    r.result = d.DoModal();
    // The password itself is never printed.
    r.members["login"] = J(d.m_strLogin);
    r.members["savePassword"] = B(d.m_bSavePassword);
    r.members["passwordEdited"] = B(d.m_bPasswordEdited);
    // Compares the text, not whether it was touched: a password retyped the same counts as kept,
    // and so does one that was empty and stayed empty.
    r.members["passwordKept"] = B(d.m_strPassword == given);
    r.members["passwordIsPlaceholder"] = B(d.m_strPassword == CUserCredentialsDlg::kPlaceholder);
    return r;
}

// The five options are three-state, so a field left out reaches the dialog as "not set" and not as
// false. The defaultDuration and publisher fields are plain booleans with false as default.
RunResult TemplateOptions(const value& args) {
    using namespace qc::ui;
    CTemplatesOptionsDialog d;
    d.m_IncludedInPresets = OptBool(args, "preset");
    d.m_UseDefaultProperties = OptBool(args, "default");
    d.m_UseAsTransition = OptBool(args, "transition");
    d.m_UseTemplateDuration = OptBool(args, "duration");
    d.m_SyncWithServer = OptBool(args, "sync");
    d.m_bDefaultUseTemplateDuration = Bool(args, "defaultDuration", false);
    d.m_bPublisherMode = Bool(args, "publisher", false);
    // Set only when the argument is there: an empty text would otherwise turn "no path" into a
    // path that is empty, and the report would show "" instead of null.
    if (args.has_field("thumbnail"))
        d.m_ThumbnailPath = Text(args, "thumbnail");
    if (args.has_field("preview"))
        d.m_PreviewVideoPath = Text(args, "preview");
    RunResult r;
    r.result = d.DoModal();
    r.members["preset"] = OptJson(d.m_IncludedInPresets);
    r.members["default"] = OptJson(d.m_UseDefaultProperties);
    r.members["transition"] = OptJson(d.m_UseAsTransition);
    r.members["duration"] = OptJson(d.m_UseTemplateDuration);
    r.members["sync"] = OptJson(d.m_SyncWithServer);
    r.members["defaultDuration"] = B(d.m_bDefaultUseTemplateDuration);
    r.members["thumbnail"] = OptJson(d.m_ThumbnailPath);
    r.members["preview"] = OptJson(d.m_PreviewVideoPath);
    return r;
}

// The report has the four choices one by one and also the value GetFlags gives for them after the
// dialog has ended.
RunResult Cutting(const value& args) {
    qc::ui::CCuttingSplittingSettings d;
    d.m_bSplitByMarkers = Bool(args, "splitByMarkers", true);
    d.m_bPartsIntoSprite = Bool(args, "partsIntoSprite", false);
    d.m_bRemoveSource = Bool(args, "removeSource", true);
    d.m_bDurationToContent = Bool(args, "durationToContent", true);
    RunResult r;
    r.result = d.DoModal();
    r.members["splitByMarkers"] = B(d.m_bSplitByMarkers);
    r.members["partsIntoSprite"] = B(d.m_bPartsIntoSprite);
    r.members["removeSource"] = B(d.m_bRemoveSource);
    r.members["durationToContent"] = B(d.m_bDurationToContent);
    r.members["flags"] = N(d.GetFlags());
    return r;
}

// Only the level can be given. The three booleans are the dialog's own, so the report shows how it
// set them.
RunResult Normalize(const value& args) {
    qc::ui::CNormalizeSettings d;
    d.m_nLevel = int(Int(args, "level", 80));
    RunResult r;
    r.result = d.DoModal();
    r.members["level"] = N(d.m_nLevel);
    r.members["withFilters"] = B(d.m_bWithFilters);
    r.members["changeVolumeProperty"] = B(d.m_bChangeVolumeProperty);
    r.members["applyVolumeEffect"] = B(d.m_bApplyVolumeEffect);
    return r;
}

// Lists entries made from names and times alone: the two leading pointers of each are null, as
// there are no objects behind them.
RunResult Order(const value& args) {
    qc::ui::COrderSettings d;
    d.m_Format = Format(args);
    if (args.has_field("entries") && args.at("entries").is_array())
        for (const auto& e : args.at("entries").as_array())
            d.m_Entries.push_back({nullptr, nullptr, Text(e, "name"), int(Int(e, "duration", 0)),
                                   int(Int(e, "start", 0)), 0});
    RunResult r;
    r.result = d.DoModal();
    // Follows the order the vector has after the dialog, which need not be that of the arguments.
    value list = value::array();
    size_t n = 0;
    for (const auto& e : d.m_Entries) {
        value o = value::object();
        o["name"] = J(e.name);
        o["start"] = N(e.start);
        o["offset"] = N(e.offset);
        list[n++] = o;
    }
    r.members["entries"] = list;
    r.members["commonStart"] = N(d.m_nCommonStart);
    return r;
}

// A series of points named "P<i>Argument" and "P<i>Value".
struct Series : qc::ui::IChartSeries {
    // Holds the order of the points, which the map cannot: it sorts by text, so "P10Argument"
    // comes before "P2Argument" there.
    std::vector<std::string> names;
    std::map<std::string, double> values;
    void RecordUndo() override {}
    std::vector<std::string> GetPointParameterNames() const override { return names; }
    // An unknown name is refused before the assignment, because operator[] of the map would
    // otherwise add it and the map would no longer match names.
    bool SetConstantValue(const std::string& name, double v) override {
        if (!values.count(name))
            return false;
        values[name] = v;
        return true;
    }
    // Nothing to rebuild: the runner reads the values straight from the map.
    void Rebuild() override {}
};

RunResult PointArguments(const value& args) {
    Series series;
    // Each point adds two names, so the default of 4 gives eight, from "P1Argument" to "P4Value".
    // All start at 0. The clamp allows 0 points, which leaves the series empty.
    for (long long i = 1; i <= std::clamp<long long>(Int(args, "points", 4), 0, 1000); ++i)
        for (const char* kind : {"Argument", "Value"}) {
            const std::string name = "P" + std::to_string(i) + kind;
            series.names.push_back(name);
            series.values[name] = 0;
        }
    qc::ui::CPointArgumentsSettings d;
    // The dialog works on this local series through a pointer, so the series is declared first and
    // outlives it.
    d.m_pSeries = &series;
    RunResult r;
    r.result = d.DoModal();
    value list = value::array();
    size_t n = 0;
    // Walks names, not the map, so the arguments come out in point order; the "Value" entries are
    // left out of the report.
    for (const auto& name : series.names)
        if (name.find("Argument") != std::string::npos)
            list[n++] = N(series.values[name]);
    r.members["arguments"] = list;
    // Read after the dialog has ended, so the report shows the application parameters as they
    // stand then, next to the arguments in the series.
    const auto& p = qc::settings::GetAppParams();
    r.params["PointArgumentInitial"] = N(p.PointArgumentInitial);
    r.params["PointArgumentStep"] = N(p.PointArgumentStep);
    return r;
}

RunResult TextEditor(const value& args) {
    qc::ui::CTextEditor d;
    d.m_strText = Text(args, "text");
    d.m_nMode = int(Int(args, "mode", 0));
    d.m_bHideMode = Bool(args, "hideMode", false);
    RunResult r;
    r.result = d.DoModal();
    r.members["text"] = J(d.m_strText);
    r.members["mode"] = N(d.m_nMode);
    // The code page choice and the loaded path have no argument; they tell what was done inside
    // the dialog.
    r.members["codePageChoice"] = N(d.m_nCodePageChoice);
    r.members["loadedPath"] = J(d.m_strLoadedPath);
    return r;
}

// Position, minimum and maximum are whole numbers with 0 as default; the format is handed over
// separately.
RunResult CursorPosition(const value& args) {
    qc::ui::CTimelineCursorPositionDlg d;
    d.m_Format = Format(args);
    d.m_nPosition = int(Int(args, "position", 0));
    d.m_nMinimum = int(Int(args, "minimum", 0));
    d.m_nMaximum = int(Int(args, "maximum", 0));
    RunResult r;
    r.result = d.DoModal();
    r.members["position"] = N(d.m_nPosition);
    return r;
}

// Gives an empty array for an absent field, so callers can loop or test size() without a check of
// their own. The elements are not checked: a caller that takes them directly needs them to be
// numbers.
value Numbers(const value& args, const char* name) {
    return args.has_field(name) && args.at(name).is_array() ? args.at(name) : value::array();
}

// {"preamp": dB, "type": n, "bands": [10 dB]}
RunResult Equalizer(const value& args) {
    qc::ui::CAudioEqualizerSettingsDlg d;
    d.m_dPreamp = args.has_field("preamp") && args.at("preamp").is_number()
                      ? args.at("preamp").as_double()
                      : 0.0;
    d.m_nType = int(Int(args, "type", 0));
    const value bands = Numbers(args, "bands");
    // Bands beyond the tenth are ignored. A short list, or an element that is not a number, leaves
    // that band at the dialog's initial value, so [3, null, 5] sets bands 0 and 2 only.
    for (size_t i = 0; i < bands.size() && i < 10; ++i)
        if (bands.at(i).is_number())
            d.m_Bands[i] = bands.at(i).as_double();
    RunResult r;
    r.result = d.DoModal();
    // The report has ten bands however many were given, so it can be passed back as "bands".
    value out = value::array();
    for (size_t i = 0; i < 10; ++i)
        out[i] = N(d.m_Bands[i]);
    r.members["bands"] = out;
    r.members["preamp"] = N(d.m_dPreamp);
    r.members["type"] = N(d.m_nType);
    return r;
}

// {"matrix": [12 thousandths]}: a colour twist effect with that matrix; the templates are the
// program's (none in a bare run).
RunResult Twist(const value& args) {
    CColorTwistEffect effect;
    const value m = Numbers(args, "matrix");
    // Row by row, four to a row: index 5 is row 1, column 1, hence "t11". Both the order of the
    // "matrix" argument and the lookup of the effect's parameters depend on this table.
    static constexpr const char* kNames[12] = {"t00", "t01", "t02", "t03", "t10", "t11",
                                               "t12", "t13", "t20", "t21", "t22", "t23"};
    // Elements that are not numbers are skipped and leave the effect's own value, so a partial
    // matrix changes only the places it fills.
    for (size_t i = 0; i < m.size() && i < 12; ++i)
        if (CBaseParameter* p = effect.FindParameter(kNames[i]); p && m.at(i).is_number())
            p->SetKeyValue(0, std::int32_t(m.at(i).as_integer()));
    qc::ui::CTwistSettings d;
    d.m_pEffect = &effect;
    std::vector<qc::settings::structTwistTemplate> none;
    d.m_pTemplates = &none;
    RunResult r;
    r.result = d.DoModal();
    value out = value::array();
    // Taken from the dialog, not from the effect's parameters, in the same count of twelve as the
    // argument.
    const auto values = d.EffectValues();
    for (size_t i = 0; i < 12; ++i)
        out[i] = N(values[i]);
    r.members["matrix"] = out;
    return r;
}

// {"stops": [[position, 0xBBGGRR]], "alphas": [[position, alpha]], "userFolder": dir}: the stops
// of a rectangle with a gradient fill.
RunResult Gradient(const value& args) {
    CRectangleObject shape;
    shape.SetRect(0, 0, 200, 100);
    // Fills one of the rectangle's stop lists in place. An absent or empty argument keeps the
    // stops the rectangle came with; a list with elements replaces them all. Elements that are not
    // arrays of at least two are passed over, and the two items of the rest must be numbers.
    auto list = [&](const char* name, std::vector<qc::pixel::agg_ext::GradientStop>& out,
                    bool colour) {
        const value a = Numbers(args, name);
        if (a.size() > 0)
            out.clear();
        for (size_t i = 0; i < a.size(); ++i)
            if (a.at(i).is_array() && a.at(i).size() >= 2) {
                // For colours the top byte is forced to FF, so 0x0000FF is stored as 0xFF0000FF.
                // For alphas the low byte is repeated in all four: 128 is 0x80 and becomes
                // 0x80808080.
                const std::uint32_t v = std::uint32_t(a.at(i).at(1).as_number().to_int64());
                out.push_back({int(a.at(i).at(0).as_number().to_int64()),
                               colour ? 0xFF000000u | (v & 0xFFFFFF) : (v & 255) * 0x01010101u, 0});
            }
    };
    list("stops", shape.GetColorStops(), true);
    list("alphas", shape.GetAlphaStops(), false);
    qc::ui::CGradientSettings d;
    // The dialog gets the rectangle and pointers to its two lists, not copies, which is why the
    // stops are read back from the rectangle below.
    d.m_pObject = &shape;
    d.m_pColorStops = &shape.GetColorStops();
    d.m_pAlphaStops = &shape.GetAlphaStops();
    if (args.has_field("userFolder"))
        d.m_strUserFolder = Text(args, "userFolder");
    RunResult r;
    r.result = d.DoModal();
    value stops = value::array();
    size_t n = 0;
    for (const auto& s : shape.GetColorStops()) {
        value o = value::array();
        o[0] = N(s.position);
        // Drops the top byte that was set on the way in, so a colour comes out in the 0xBBGGRR
        // form of the argument.
        o[1] = N(s.value & 0xFFFFFF);
        stops[n++] = o;
    }
    r.members["stops"] = stops;
    r.members["presets"] = N(double(d.GetPresets().size()));
    return r;
}

// {"width": w, "height": h, "crop": [l, t, r, b], "mode": 0 | 1}: crop mode (or object mode)
// over a rectangle of that size; object mode lists the copy's rows.
RunResult Cropping(const value& args) {
    CRectangleObject source;
    const int w = int(Int(args, "width", 320)), h = int(Int(args, "height", 180));
    source.SetRect(0, 0, w, h);
    source.SetStartAndDuration(0, 25, false);
    qc::ui::CCroppingEditor d;
    // Any mode other than 1 falls back to 0, so the dialog is given no other value.
    d.m_nMode = int(Int(args, "mode", 0)) == 1 ? 1 : 0;
    d.m_pSourceObject = &source;
    d.m_SourceSize = SIZE{w, h};
    // The crop needs at least four numbers; with fewer the whole source is taken, which is 0, 0,
    // 320, 180 for the default size.
    const value c = Numbers(args, "crop");
    d.m_CropRect = c.size() >= 4 ? RECT{LONG(c.at(0).as_integer()), LONG(c.at(1).as_integer()),
                                        LONG(c.at(2).as_integer()), LONG(c.at(3).as_integer())}
                                 : RECT{0, 0, w, h};
    RunResult r;
    r.result = d.DoModal();
    value out = value::array();
    out[0] = N(d.m_CropRect.left);
    out[1] = N(d.m_CropRect.top);
    out[2] = N(d.m_CropRect.right);
    out[3] = N(d.m_CropRect.bottom);
    r.members["crop"] = out;
    return r;
}

// The marker's time is set from "start" but not reported; the other fields come back as the dialog
// left them.
RunResult Marker(const value& args) {
    qc::ui::CMarkerSettingsDlg d;
    d.m_Format = Format(args);
    d.m_pMarker = MakeSharedMarker();
    // A reference into the marker the dialog holds: filling it before DoModal and reading it
    // afterwards both go through the same object, with no copying back.
    CMarkerObject& m = *d.m_pMarker;
    m.m_Name = Text(args, "name");
    m.m_Comment = Text(args, "comment");
    m.m_StartTime = int(Int(args, "start", 0));
    m.m_ColorIndex = int(Int(args, "colorIndex", 0));
    m.m_Type = int(Int(args, "type", 0));
    m.m_VisibleArea = int(Int(args, "visibleArea", 0));
    // The marker keeps these two as numbers, so they are turned into 1 or 0 here and tested
    // against 0 in the report.
    m.m_ChapterMarker = Bool(args, "chapter", false) ? 1 : 0;
    m.m_ShowName = Bool(args, "showName", false) ? 1 : 0;
    RunResult r;
    r.result = d.DoModal();
    r.members["name"] = J(m.m_Name);
    r.members["comment"] = J(m.m_Comment);
    r.members["colorIndex"] = N(m.m_ColorIndex);
    r.members["type"] = N(m.m_Type);
    r.members["visibleArea"] = N(m.m_VisibleArea);
    r.members["chapter"] = B(m.m_ChapterMarker != 0);
    r.members["showName"] = B(m.m_ShowName != 0);
    value colors = value::array();
    // Padded to six hex digits, so 255 reads 0000FF.
    for (size_t i = 0; i < d.m_Colors.size(); ++i)
        colors[i] = J(qc::text::Format("%06X", unsigned(d.m_Colors[i])));
    r.members["colors"] = colors;
    // Kept outside the dialog and so reported with the params; it is read after the dialog has
    // ended.
    r.params["lastMarkerColorIndex"] = N(qc::ui::GetLastMarkerColorIndex());
    return r;
}

// Builds by hand the context that loading a project would leave: "missing" holds objects with an
// id and a name, "packed" a plain list of font ids. Ids that are not numbers are dropped from the
// packed list, while a missing font without an id gets 0.
RunResult FontRecovery(const value& args) {
    qc::project::ProjectLoadContext context;
    if (args.has_field("missing") && args.at("missing").is_array())
        for (const auto& f : args.at("missing").as_array())
            context.missingFonts.push_back({Int(f, "id", 0), Text(f, "name")});
    if (args.has_field("packed") && args.at("packed").is_array())
        for (const auto& id : args.at("packed").as_array())
            if (id.is_number())
                context.fontIds.push_back(id.as_number().to_int64());
    qc::ui::CFontRecovering d;
    d.m_strProjectUid = Text(args, "uid");
    d.m_pContext = &context;
    RunResult r;
    r.result = d.DoModal();
    value missing = value::array();
    // Lists what the context holds once the dialog is over, so a font taken off the list by then
    // does not appear.
    for (size_t i = 0; i < context.missingFonts.size(); ++i)
        missing[i] = J(context.missingFonts[i].name);
    r.members["missing"] = missing;
    return r;
}

// Without a scene: the tree shows the scene's root alone.
RunResult TemplateObjects(const value&) {
    qc::ui::CTemplateSettings d;
    RunResult r;
    r.result = d.DoModal();
    r.members["records"] = N(double(d.GetRecords().size()));
    return r;
}

// The resource dialogs: a project with its library around the file ("file"); "password" locks
// the project's metadata; the video dialog with "capture" writes the view as the screen shows it
// once the first frame is drawn, then ends.
template <class Dialog, class Resource> RunResult ResourceDialog(const value& args) {
    // Comes before the project is created, because the cast below looks for a
    // CProjectResourceLibrary inside that project.
    qc::project::InstallProjectResourceLibrary();
    // The layout and the placement go to the program's settings store, as in the program.
    if (wk::App* app = wk::App::Get())
        qc::ui::UseRegistryProfile(*app);
    qc::project::ProjectRef project = qc::project::CProject::CreateNew(nullptr, false);
    // The argument is only a switch; the password itself is fixed, as the dialog needs a locked
    // project and not a particular text.
    if (Bool(args, "password", false))
        project->SetPassword(qc::project::HashProjectPassword("locked"));
    auto* holder = dynamic_cast<qc::project::CProjectResourceLibrary*>(project->GetLibrary().get());
    // If the project's library is of another type, the resource gets a library of its own, so the
    // dialog can still run.
    std::shared_ptr<CResourceLibrary> library =
        holder ? holder->GetLibrary() : CResourceLibrary::Create(nullptr, nullptr, nullptr);
    auto resource = ResourceObjectRef::Adopt(new Resource(library));
    const std::string file = Text(args, "file");
    // No file and a file that fails to load end the same way: the dialog is shown with an empty
    // resource, and "loaded" is false.
    const bool loaded = !file.empty() && resource->LoadFromFile(file);
    Dialog d;
    d.SetResource(loaded ? resource : ResourceObjectRef(), project);
    const std::string capture = Text(args, "capture");
    RunResult r;
    bool captured = false;
    // Decided at compile time, so the painted-frame hook and GetVideoView are asked of the video
    // dialog alone and the other dialog types need not have them.
    if constexpr (std::is_same_v<Dialog, qc::ui::CVideoSettingsDlg>) {
        // The hook refers to locals of this function. That holds because they stay alive
        // throughout DoModal below, while the frames are drawn.
        if (!capture.empty())
            d.m_OnFramePainted = [&] {
                if (captured)
                    return;
                // Set before the capture, not after it, so a further frame painted during the
                // capture, or before the posted Cancel is handled, returns at once.
                captured = true;
                gfx::Image shot;
                wk::App* app = wk::App::Get();
                wk::Wnd& view = d.GetVideoView();
                if (app && app->GetBackend() &&
                    app->GetBackend()->CaptureWindow(view.GetSafeHwnd(), shot))
                    r.members["captured"] = B(shot.SavePng(capture));
                // The whole dialog beside it, for a look.
                gfx::Image whole;
                if (app && app->GetBackend() && app->GetBackend()->CaptureWindow(d.m_hWnd, whole))
                    (void)whole.SavePng(capture + ".dialog.png");
                RECT rect{};
                view.GetWindowRect(&rect);
                // Left, top, width and height in screen coordinates: a view from 100, 50 to 420,
                // 230 gives "100 50 320 180".
                r.members["view"] =
                    J(qc::text::Format("%d %d %d %d", int(rect.left), int(rect.top),
                                       int(rect.right - rect.left), int(rect.bottom - rect.top)));
                // Cancel: the player stops, the layout and the placement are saved.
                d.PostMessage(wk::WM_COMMAND, wk::IDCANCEL, 0);
            };
    }
    if constexpr (!std::is_same_v<Dialog, qc::ui::CVideoSettingsDlg>) {
        // The other dialogs: the dialog as the screen shows it once it is idle, then Cancel.
        if (!capture.empty())
            if (wk::App* app = wk::App::Get())
                app->CallWhenIdle([&d, &r, capture, app] {
                    gfx::Image whole;
                    if (app->GetBackend() && app->GetBackend()->CaptureWindow(d.m_hWnd, whole))
                        r.members["captured"] = B(whole.SavePng(capture));
                    // Posted, not called, so this callback returns before the dialog begins to
                    // close.
                    d.PostMessage(wk::WM_COMMAND, wk::IDCANCEL, 0);
                });
    }
    r.result = d.DoModal();
    r.members["loaded"] = B(loaded);
    r.members["modified"] = B(d.IsModified());
    r.members["replaced"] = B(d.IsReplaced());
    // Belongs to the resource loaded at the start, whereas the file name below is that of the
    // resource the dialog holds at its end. The two can differ after a replacement.
    r.members["duration"] = N(loaded ? resource->GetDuration() : 0.0);
    if (d.GetResource())
        r.members["fileName"] = J(d.GetResource()->m_strFileName);
    return r;
}

// The player window over a media file: {"file": path, "play": bool, "fullscreen": bool,
// "start": ms, "until": ms, "capture": png}. With "until" the window closes once the position
// passes it (after writing its picture to "capture"); else, as every other entry, once it is idle.
// Without a file that opens there is nothing to play and the window is not shown (result 2).
// CWMInstaller {"online": bool (true), "url": text, "destination": path, "install": bool (press
// "Install WM" once shown), "wait": bool (after the press, Close only once it has come to its end:
// the size asked and the file fetched, or the failure shown), "capture": png (the dialog as the
// screen shows it)}; then Close. Members: "error", the last failure's message.
struct FixedOnlineState : qc::http::IOnlineState {
    // The answer is fixed when the object is made, so the dialog can be run as online or offline
    // whatever the state of the machine's connection.
    explicit FixedOnlineState(bool on) : online(on) {}
    bool IsOnline() override { return online; }
    bool online;
};

RunResult WMInstaller(const value& args) {
    using namespace qc::ui;
    CWMInstaller d;
    d.m_Online = std::make_shared<FixedOnlineState>(Bool(args, "online", true));
    if (args.has_field("url"))
        d.m_pDownloader->m_Url = Text(args, "url");
    // An empty destination is ignored and keeps the dialog's own, unlike "url", which is taken
    // whenever the field is present.
    if (const std::string destination = Text(args, "destination"); !destination.empty())
        d.m_strDestination = destination;
    const std::string capture = Text(args, "capture");
    const bool install = Bool(args, "install", false);
    // Waiting has a meaning only after the press, so "wait" without "install" is ignored.
    const bool wait = install && Bool(args, "wait", false);
    RunResult r;
    // Queued before DoModal and run inside it, once the window is up and idle. It ends by posting
    // Cancel, so the dialog closes without a user.
    if (wk::App* app = wk::App::Get())
        app->CallWhenIdle([&d, &r, capture, install, wait, app] {
            // The picture is taken before the press, so it shows the dialog as it opens.
            if (!capture.empty()) {
                gfx::Image whole;
                if (app->GetBackend() && app->GetBackend()->CaptureWindow(d.m_hWnd, whole))
                    r.members["captured"] = B(whole.SavePng(capture));
            }
            if (install)
                d.OnInstall();
            // The worker's reports arrive as messages: they are taken until the press has ended.
            while (wait && d.IsInstalling())
                if (!app->PumpOne())
                    std::this_thread::yield();
            // With "wait" this is the button's state after the installation has ended; without it,
            // the state right after the press.
            if (wk::Wnd* button = d.GetDlgItem(IDC_WMI_INSTALL))
                r.members["installEnabled"] = B(button->IsWindowEnabled() != FALSE);
            d.PostMessage(wk::WM_COMMAND, wk::IDCANCEL, 0);
        });
    r.result = d.DoModal();
    r.members["error"] = J(d.m_strLastError);
    r.members["destination"] = J(d.m_strDestination);
    r.members["url"] = J(d.m_pDownloader->m_Url);
    r.members["progress"] = N(d.m_Progress.GetPos());
    return r;
}

RunResult MediaPlayer(const web::json::value& args) {
    qc::ui::CMediaPlayerDlg d(nullptr);
    d.m_bFullScreenAtStart = Bool(args, "fullscreen", false);
    // Leaving full screen ends the player only if it was started that way; in a window it stays
    // open.
    d.m_bCloseOnLeavingFullScreen = d.m_bFullScreenAtStart;
    d.m_bPlayAtStart = Bool(args, "play", true);
    d.m_StartPosition = double(Int(args, "start", 0));
    const std::string path = Text(args, "file");
    if (!path.empty()) {
        qc::ui::FileRef file = qc::ui::FileRef::Adopt(new qc::ui::CFileDesc2());
        // OpenFile returns 0 on success. On failure the start file stays empty, which is what the
        // test for "nothing to play" looks at.
        if (file->OpenFile(path) == 0)
            d.m_StartFile = file;
    }
    RunResult r;
    // Negative means not given. It decides between two ways of closing: at a position, or as soon
    // as the window is idle.
    const long long until = Int(args, "until", -1);
    const std::string capture = Text(args, "capture");
    bool reached = false;
    if (until >= 0)
        if (wk::App* app = wk::App::Get())
            app->CallWhenIdle([&d, &reached, until, capture] {
                // Set up from the idle callback, as the window exists by then. The inner callback
                // closes the window whether or not the position was passed; "reached" tells which
                // it was.
                d.WhenPositionPasses(double(until), 20000, [&d, &reached, capture](bool passed) {
                    reached = passed;
                    gfx::Image whole;
                    wk::App* a = wk::App::Get();
                    if (!capture.empty() && a && a->GetBackend() &&
                        a->GetBackend()->CaptureWindow(d.m_hWnd, whole))
                        (void)whole.SavePng(capture);
                    d.PostMessage(qc::ui::WM_PLAYER_CLOSE, 0, 0);
                });
            });
    // Applies only without "until", when no callback has been queued yet. The return must stay
    // ahead of the one queued below, which holds a reference to d and would outlive it.
    if (until < 0 && !d.m_StartFile) {
        // Nothing to play: the window is not shown.
        r.result = 2;
        r.members["opened"] = B(false);
        r.members["reached"] = B(false);
        return r;
    }
    if (until < 0)
        if (wk::App* app = wk::App::Get())
            app->CallWhenIdle([&d] { d.PostMessage(qc::ui::WM_PLAYER_CLOSE, 0, 0); });
    r.result = d.DoModal();
    r.members["opened"] = B(d.m_StartFile != nullptr);
    r.members["reached"] = B(reached);
    return r;
}

} // namespace

// Builds the table on the first call and returns the same one after that. The key of each entry is
// the dialog's class name; the resource dialogs share one template, given the dialog and resource
// types.
const std::vector<DialogEntry>& RegisteredDialogs() {
    static std::vector<DialogEntry> entries = {
        {"COpenFileDialog", OpenFile},
        {"CMediaPlayerDlg", MediaPlayer},
        {"CProgressDialog", Progress},
        {"CHelpDialog", Help},
        {"CUserCredentialsDlg", Credentials},
        {"CTemplatesOptionsDialog", TemplateOptions},
        {"CCuttingSplittingSettings", Cutting},
        {"CNormalizeSettings", Normalize},
        {"COrderSettings", Order},
        {"CPointArgumentsSettings", PointArguments},
        {"CTextEditor", TextEditor},
        {"CTimelineCursorPositionDlg", CursorPosition},
        {"CMarkerSettingsDlg", Marker},
        {"CAudioEqualizerSettingsDlg", Equalizer},
        {"CTwistSettings", Twist},
        {"CGradientSettings", Gradient},
        {"CCroppingEditor", Cropping},
        {"CFontRecovering", FontRecovery},
        {"CTemplateSettings", TemplateObjects},
        {"CImageSettingsDlg", ResourceDialog<qc::ui::CImageSettingsDlg, CResourceImage>},
        {"CSoundSettingsDlg", ResourceDialog<qc::ui::CSoundSettingsDlg, CResourceAudio>},
        {"CVideoSettingsDlg", ResourceDialog<qc::ui::CVideoSettingsDlg, CResourceVideo>},
        {"CWMInstaller", WMInstaller},
    };
    // A static initializer runs once, so later calls do not append the widget and control entries
    // a second time. The lambda needs no capture, because entries is static too. The bool is there
    // only to carry the initializer.
    static const bool widgets = [] {
        for (auto& e : WidgetEntries())
            entries.push_back(std::move(e));
        for (auto& e : ControlEntries())
            entries.push_back(std::move(e));
        return true;
    }();
    (void)widgets;
    return entries;
}

} // namespace qcui
