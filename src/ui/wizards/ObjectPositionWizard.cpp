/*
 * Asks where on the timeline a new object, trajectory point or movement map goes and returns the
 * answer as a start and a duration in frames. Each wizard registers a template built in code,
 * turns the chosen radio button into time text, and on OK reads the choice back, fills m_Result
 * and writes related properties straight into the object it was given. CSceneAddDialogsUi runs the
 * wizards modally and returns an empty result on cancel. Transitions and the video offer go
 * through callbacks that do nothing until they are installed.
 */
#include "ui/wizards/ObjectPositionWizard.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>

#include "base/appparams/AppParameters.h"
#include "base/messages/Message.h"
#include "base/timecode/TimeCode.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceMoveMap.h"
#include "model/objectbase/LayerObject.h"
#include "model/project/Project.h"
#include "model/project/SceneCopies.h"
#include "model/project/SceneSettings.h"
#include "platform/registry/Registry.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"
#include "ui/templatedialogs/TelemetrySelect.h"
#include "ui/wizards/FileWizardBG.h"
#include "ui/wizards/WizardProjectSettingsDlg.h"

namespace qc::ui {

namespace {

// Ties a rule to its radio button and caption. The caption is also the key by which an automation
// answer names the rule.
struct RuleEntry {
    PositionRule rule;
    UINT radio;
    const char* caption;
};
// The order is the layout: the first four entries fill the left column, the last four the right.
// The ids must stay within 2229 to 2232 and 2299 to 2302, the ranges the message map sends to
// OnRule.
constexpr RuleEntry kRules[] = {
    {PositionRule::ByWorkArea, 2229, "By work area"},
    {PositionRule::FromCursor, 2230, "From cursor position"},
    {PositionRule::ToCursor, 2231, "To cursor position"},
    {PositionRule::WholeParent, 2232, "Whole parent duration"},
    {PositionRule::FromSceneStart, 2299, "From start of the scene"},
    {PositionRule::ToSceneEnd, 2302, "To the end of scene"},
    {PositionRule::FromManual, 2300, "From manual position"},
    {PositionRule::ToManual, 2301, "To manual position"},
};
constexpr const char* kPressOk =
    "Press \"Ok\" to apply settings or \"Cancel\" for operation canceling.";

// Builds the dialog from the rule table plus a fixed part, so captions and ids of the rules have
// one source.
wk::DialogTemplate PositionTemplate() {
    using namespace dlg;
    wk::DialogTemplate t;
    t.caption = "Object position settings";
    t.size = SIZE{300, 236};
    t.items = {Group(2358, "Object position in the timeline", RECT{7, 7, 293, 70})};
    for (int i = 0; i < 8; ++i) {
        // Four rows to a column: entry 5 gets column 1, row 1, so its left edge is 14 + 142 = 156
        // and its top 19 + 12 = 31.
        const int col = i / 4, row = i % 4;
        t.items.push_back(Radio(kRules[i].radio, kRules[i].caption,
                                RECT{14 + col * 142, 19 + row * 12, 146 + col * 142, 29 + row * 12},
                                i == 0));
    }
    // The last argument of Radio is true for the first button of a group. Labels share the id
    // 0xFFFF, so they cannot be told apart by id.
    const std::vector<wk::DialogItem> rest = {
        Group(2359, "Position locking to parent duration", RECT{7, 74, 293, 124}),
        Check(CObjectPositionWizard::kLockStart, "Lock start position", RECT{14, 86, 146, 96}),
        Check(CObjectPositionWizard::kLockEnd, "Lock end position", RECT{156, 86, 288, 96}),
        Label(0xFFFF, "Position:", RECT{14, 106, 54, 116}),
        EditBox(CObjectPositionWizard::kPosition, RECT{56, 104, 140, 116}),
        Label(0xFFFF, "Duration:", RECT{156, 106, 196, 116}),
        EditBox(CObjectPositionWizard::kDuration, RECT{198, 104, 288, 116}),
        Group(2360, "Layer position", RECT{7, 128, 293, 160}),
        Radio(CObjectPositionWizard::kAddLayer, "Add new layer", RECT{14, 142, 100, 152}, true),
        Radio(CObjectPositionWizard::kInsertLayer, "Insert new layer", RECT{104, 142, 194, 152},
              false),
        Radio(CObjectPositionWizard::kIntoLayer, "Insert to layer", RECT{198, 142, 288, 152},
              false),
        Label(0xFFFF, kPressOk, RECT{7, 166, 293, 176}),
        Label(0xFFFF,
              "If the object is not displayed, set its position on the scene using the mouse "
              "cursor.",
              RECT{7, 180, 293, 200}),
        Button(wk::IDOK, "OK", RECT{188, 215, 238, 229}, wk::BS_DEFPUSHBUTTON),
        Button(wk::IDCANCEL, "Cancel", RECT{243, 215, 293, 229}),
    };
    t.items.insert(t.items.end(), rest.begin(), rest.end());
    return t;
}

// Holds two independent radio groups, 2307 to 2309 for the time and 2310 to 2311 for the
// trajectory. The first three ids must stay consecutive, because OnRule computes the rule as id -
// 2307.
wk::DialogTemplate MovePointTemplate() {
    using namespace dlg;
    wk::DialogTemplate t;
    t.caption = "Object position settings";
    t.size = SIZE{260, 170};
    t.items = {
        Group(2358, "Point position in the timeline", RECT{7, 7, 253, 70}),
        Radio(2307, "To cursor position", RECT{14, 19, 130, 29}, true),
        Radio(2308, "To the end of object", RECT{14, 33, 130, 43}, false),
        Radio(2309, "To manual position", RECT{14, 47, 130, 57}, false),
        EditBox(2246, RECT{140, 45, 246, 57}),
        Radio(2310, "Continue trajectory", RECT{14, 76, 246, 86}, true),
        Radio(2311, "Last point of trajectory /\nStart new trajectory", RECT{14, 90, 246, 108},
              false),
        Label(0xFFFF, kPressOk, RECT{7, 114, 253, 124}),
        Label(0xFFFF,
              "After applying settings to the object (not to effect) set it position on the "
              "scene's editor!!!",
              RECT{7, 126, 253, 144}),
        Button(wk::IDOK, "OK", RECT{148, 149, 198, 163}, wk::BS_DEFPUSHBUTTON),
        Button(wk::IDCANCEL, "Cancel", RECT{203, 149, 253, 163}),
    };
    return t;
}

// Reuses the ids 2229 to 2231 of the object wizard with other meanings: 2229 is the scene start
// here and the work area there. The rule table therefore does not apply to this dialog.
wk::DialogTemplate MoveMapTemplate() {
    using namespace dlg;
    wk::DialogTemplate t;
    t.caption = "Object position settings";
    t.size = SIZE{260, 170};
    t.items = {
        Group(2358, "Object position in the timeline", RECT{7, 7, 253, 70}),
        Radio(2229, "From start of the scene", RECT{14, 19, 130, 29}, true),
        Radio(2230, "From cursor position", RECT{14, 33, 130, 43}, false),
        Radio(2231, "From manual position", RECT{14, 47, 130, 57}, false),
        EditBox(2246, RECT{140, 45, 246, 57}),
        Label(0xFFFF, "Movement map resources", RECT{7, 76, 253, 86}),
        Item(1266, wk::kListBoxClass, RECT{7, 88, 253, 140}, wk::WS_BORDER | wk::WS_VSCROLL),
        Button(wk::IDOK, "OK", RECT{148, 149, 198, 163}, wk::BS_DEFPUSHBUTTON),
        Button(wk::IDCANCEL, "Cancel", RECT{203, 149, 253, 163}),
    };
    return t;
}

// Converts time text to frames by way of milliseconds; 2000 ms at 25 frames per second is 50
// frames.
int FramesOf(const TimeCodeFormat& format, const std::string& text, double rate) {
    const double ms = ParseTimeString(format, text, false);
    // Written as a negation so that a NaN is turned into 0 as well as zero and negative times.
    if (!(ms > 0))
        return 0;
    // Limited while still a 64-bit number, since a long time at a high rate could exceed an int.
    return int(std::min<std::int64_t>(INT_MAX, MsToFrames(ms, rate)));
}

// Falls back to 30 frames per second when there is no project or its rate is not positive.
TimeCodeFormat FormatOf(const PositionWizardArgs& args) {
    return MakeTimeCodeFormatForRate(
        args.project && args.project->GetFrameRate() > 0 ? args.project->GetFrameRate() : 30.0);
}

// Reports the refusal only; the caller has to return without EndDialog so that the wizard stays
// open.
void ShowZeroDuration(wk::Wnd* window) {
    INT_PTR answer = 0;
    msg::CMessage(std::uint32_t(24000), msg::kOk | 0x200, 0).Show(answer, window);
}

} // namespace

// Gives 0 for a rule that is not in the table.
UINT PositionRuleRadio(PositionRule rule) {
    for (const RuleEntry& e : kRules)
        if (e.rule == rule)
            return e.radio;
    return 0;
}

const char* PositionRuleCaption(PositionRule rule) {
    for (const RuleEntry& e : kRules)
        if (e.rule == rule)
            return e.caption;
    return "";
}

// The caption must match exactly, including case. On failure rule is left as it was.
bool PositionRuleByCaption(const std::string& caption, PositionRule& rule) {
    for (const RuleEntry& e : kRules)
        if (caption == e.caption) {
            rule = e.rule;
            return true;
        }
    return false;
}

// Fits a wanted span into the free room between its siblings. With s0 = 10, d0 = 100, siblings (0,
// 50) and (90, 20) and P = 200, the start moves to 50, the next sibling begins at 90, and the
// result is (50, 40). A length below 1 means there is no room, which OnOK refuses.
MovementRoom FitMovementRoom(int s0, int d0, const std::vector<std::pair<int, int>>& siblings,
                             int P) {
    // Moves the start to the end of a sibling that covers it. Adjoining siblings listed in time
    // order carry it on: with (0, 50) and (50, 30) a start of 10 becomes 80.
    int e = s0;
    for (const auto& [start, duration] : siblings)
        if (e >= start && start + duration > e)
            e = start + duration;
    // Finds the end of the gap: the nearest sibling start after e, or P when there is none.
    int f = P;
    for (const auto& [start, duration] : siblings)
        if (start > e && start < P)
            f = std::min(f, start);
    int length = f - e;
    // Keeps what is left of the wanted span, cut to the gap. If the wanted end lies before e,
    // nothing is left of it and the whole gap is offered: with s0 = 10 and d0 = 20 in the example
    // above, the length is 40.
    if (s0 + d0 >= e) {
        length = s0 + d0 - e;
        if (f >= e)
            length = std::min(length, f - e);
    }
    return {e, length};
}

// ---- the object position wizard

WK_BEGIN_MESSAGE_MAP(CObjectPositionWizard, wk::Dialog)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 2229, 2232, OnRule)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 2299, 2302, OnRule)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 2233, 2235, OnLayerRadio)
WK_END_MESSAGE_MAP()

CObjectPositionWizard::CObjectPositionWizard(const PositionWizardArgs& args, wk::Wnd* parent)
    : wk::Dialog(IDD_OBJECT_POSITION_WIZARD, parent), m_Args(args), m_In(PositionInputsOf(args)) {
    // The template has to be registered under its id before the dialog is created from it.
    dlg::EnsureTemplate(IDD_OBJECT_POSITION_WIZARD, PositionTemplate);
    m_Format = FormatOf(args);
}

// Reads the text afresh at each call, so the edit field is the only place where the position is
// kept.
int CObjectPositionWizard::PositionFrames() const {
    return FramesOf(m_Format, m_Position.GetWindowText(), m_In.frameRate);
}

int CObjectPositionWizard::DurationFrames() const {
    return FramesOf(m_Format, m_Duration.GetWindowText(), m_In.frameRate);
}

// An id other than kPosition sets the duration.
void CObjectPositionWizard::SetFieldMs(UINT id, double ms) {
    CTimeEdit& edit = id == kPosition ? m_Position : m_Duration;
    edit.SetTextSilently(FormatTimeCodeMs(m_Format, ms, false));
}

// The time fields are attached and given their format before a rule is chosen, because ChooseRule
// reaches Fill, which reads and writes them.
BOOL CObjectPositionWizard::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, kPosition, m_Position);
    wk::DDX_Control(&dx, kDuration, m_Duration);
    m_Position.SetFormat(m_Format, 0, INT_MAX, 0);
    m_Duration.SetFormat(m_Format, 0, INT_MAX, 0);
    // The layer radios.
    if (!m_Args.layer) {
        // Without a current layer there is nothing to insert before or into, so a new layer is the
        // one choice left.
        CheckDlgButton(kAddLayer, 1);
        dlg::Enable(*this, kInsertLayer, false);
        dlg::Enable(*this, kIntoLayer, false);
    } else {
        CheckDlgButton(kInsertLayer, 1);
    }
    m_Rule = InitialPositionRule(m_In);
    ChooseRule(m_Rule);
    // Comes after ChooseRule and takes away the rules that the inputs make impossible.
    Enabling();
    // Overrides what Fill enabled: both fields start disabled and follow the rule from the next
    // choice on.
    dlg::Enable(*this, kPosition, false);
    dlg::Enable(*this, kDuration, false);
    dlg::CenterOnOwner(*this);
    return TRUE;
}

// Switches everything on first and then takes away what cannot work, so it can also undo the
// disabling done by OnLayerRadio.
void CObjectPositionWizard::Enabling() {
    for (const RuleEntry& e : kRules)
        dlg::Enable(*this, e.radio, true);
    dlg::Enable(*this, kLockStart, true);
    dlg::Enable(*this, kLockEnd, true);
    // A negative fixed duration means the length is free. A fixed one rules out the work area and
    // the whole parent, which would dictate a length of their own.
    const bool fixed = m_In.fixedDuration >= 0;
    if (m_In.workStart == m_In.workEnd || fixed)
        dlg::Enable(*this, PositionRuleRadio(PositionRule::ByWorkArea), false);
    // With the cursor at 0 there is no time before it to end in.
    if (m_In.cursor == 0)
        dlg::Enable(*this, PositionRuleRadio(PositionRule::ToCursor), false);
    // With the cursor at or past the parent's end there is no time after it to start in.
    if (m_In.cursor >= m_In.parentDuration)
        dlg::Enable(*this, PositionRuleRadio(PositionRule::FromCursor), false);
    if (fixed)
        dlg::Enable(*this, PositionRuleRadio(PositionRule::WholeParent), false);
}

// Also used by the initialisation and the automation answer, where no click has set the buttons,
// so it checks and unchecks them itself. Choosing a rule leaves the into-layer mode.
void CObjectPositionWizard::ChooseRule(PositionRule rule) {
    m_Rule = rule;
    m_bIntoLayer = false;
    for (const RuleEntry& e : kRules)
        CheckDlgButton(e.radio, e.rule == rule ? 1 : 0);
    Fill();
}

void CObjectPositionWizard::Fill() {
    // The current duration is read before the fields are overwritten, so FieldsForRule can take a
    // typed length into account.
    const PositionFields f = FieldsForRule(m_In, m_Rule, DurationFrames());
    dlg::SetChecked(*this, kLockStart, f.lockStart);
    dlg::SetChecked(*this, kLockEnd, f.lockEnd);
    m_Position.SetTextSilently(FormatTimeCode(m_Format, f.position, false));
    m_Duration.SetTextSilently(FormatTimeCode(m_Format, f.duration, false));
    const bool fixed = m_In.fixedDuration >= 0;
    // The position can be typed under the two manual rules only; under the others it follows from
    // the rule.
    const bool manual = m_Rule == PositionRule::FromManual || m_Rule == PositionRule::ToManual;
    const bool durationEditable =
        !fixed && m_Rule != PositionRule::ByWorkArea && m_Rule != PositionRule::WholeParent;
    dlg::Enable(*this, kPosition, manual);
    dlg::Enable(*this, kDuration, durationEditable);
}

// Both id ranges of the message map arrive here; an id outside the table changes nothing.
void CObjectPositionWizard::OnRule(UINT id) {
    for (const RuleEntry& e : kRules)
        if (e.radio == id)
            ChooseRule(e.rule);
}

// Insert to layer appends the object at the end of the layer, so the rules, locks and position are
// switched off and only the duration can be typed. The other two buttons bring the rules and locks
// back through Enabling.
void CObjectPositionWizard::OnLayerRadio(UINT id) {
    if (id != kIntoLayer) {
        m_bIntoLayer = false;
        Enabling();
        return;
    }
    m_bIntoLayer = true;
    dlg::SetChecked(*this, kLockStart, false);
    dlg::SetChecked(*this, kLockEnd, false);
    dlg::Enable(*this, kLockStart, false);
    dlg::Enable(*this, kLockEnd, false);
    dlg::Enable(*this, kPosition, false);
    for (const RuleEntry& e : kRules)
        dlg::Enable(*this, e.radio, false);
    dlg::Enable(*this, kDuration, true);
    // The layer's present length is the frame at which the object will be appended.
    const int L = m_Args.layer ? m_Args.layer->GetDuration() : 0;
    m_Position.SetTextSilently(FormatTimeCode(m_Format, L, false));
    // A fixed duration wins. Otherwise the object fills the parent behind the layer: a parent of
    // 250 frames, a layer of 100 and a rate of 25 give 150 * 1000 / 25 = 6000 ms.
    int d = m_In.fixedDuration;
    if (d < 0) {
        const double rate = m_In.frameRate > 0 ? m_In.frameRate : 30.0;
        double ms = (m_In.parentDuration - L) * 1000.0 / rate;
        // The layer already reaches the parent's end, so no remainder can be used and a default
        // length takes its place.
        if (ms <= 0)
            ms = m_In.transitionLike ? m_In.transitionMs
                                     : settings::GetAppParams().DefObjectDuration;
        // A transition takes at most its default length, even where more room is left.
        if (m_In.transitionLike)
            ms = std::min<double>(ms, m_In.transitionMs);
        d = int(MsToFrames(ms, rate));
    }
    m_Duration.SetTextSilently(FormatTimeCode(m_Format, d, false));
}

// Works out the placement, refuses an empty one, fits a movement between its siblings, and only
// then changes the object, the settings and the result. Both refusals return before that, so the
// dialog stays open with nothing altered.
void CObjectPositionWizard::OnOK() {
    PositionFields fields;
    fields.lockStart = dlg::IsChecked(*this, kLockStart);
    fields.lockEnd = dlg::IsChecked(*this, kLockEnd);
    fields.position = PositionFrames();
    fields.duration = DurationFrames();
    PositionPlacement placed;
    // False for the work area and the whole parent, which bring their own length, so an empty
    // duration field does not block them.
    const bool fieldRead =
        m_bIntoLayer || (m_Rule != PositionRule::ByWorkArea && m_Rule != PositionRule::WholeParent);
    if (m_bIntoLayer) {
        // Taken from the layer again and not from the position text, which is there for display.
        placed.start = m_Args.layer ? m_Args.layer->GetDuration() : 0;
        placed.duration = fields.duration;
    } else {
        placed = PlaceByRule(m_In, m_Rule, fields);
    }
    // A typed length of 0 is refused even if the rule would still yield a span. With a fixed
    // duration only the placed length counts.
    if (placed.duration <= 0 || (fieldRead && m_In.fixedDuration < 0 && fields.duration == 0)) {
        ShowZeroDuration(this);
        return;
    }
    CBaseObject* object = m_Args.object;
    // A missing scene or container leaves opened null, and the fitting below is skipped.
    CObjectsContainer* container = m_Args.scene ? m_Args.scene->GetContainer() : nullptr;
    CBaseObject* opened = container ? container->GetActiveObject() : nullptr;
    // Fitting applies to an object with kind flag 0x4000 that goes into the active object. Only
    // children with the same flag count as siblings, and the object itself is left out in case it
    // is already among them.
    if (object && opened && object->HasKindFlag(0x4000)) {
        std::vector<std::pair<int, int>> siblings;
        for (CBaseObject* child : opened->GetChildren().GetObjects())
            if (child != object && child->HasKindFlag(0x4000))
                siblings.emplace_back(child->GetStartTime(), child->GetDuration());
        const MovementRoom room =
            FitMovementRoom(placed.start, placed.duration, siblings, m_In.parentDuration);
        if (room.duration < 1) {
            ShowZeroDuration(this);
            return;
        }
        // The fitted span replaces the requested one, so the result can differ from the times
        // shown in the dialog.
        placed.start = room.start;
        placed.duration = room.duration;
    }
    if (object) {
        object->SetCreationLinks(fields.lockStart ? 1 : 0, fields.lockEnd ? 1 : 0);
        // Needs the final start, so it follows the fitting: the property is 1 only when the object
        // begins at frame 0.
        if (object->HasKindFlag(0x8000)) {
            PropertyValue directly = std::int32_t(placed.start == 0 ? 1 : 0);
            object->SetProperty("m_bDirectly", directly);
        }
    }
    // A transition's typed length becomes the default of the next one.
    if (m_In.transitionLike && !m_bIntoLayer &&
        (m_Rule == PositionRule::FromSceneStart || m_Rule == PositionRule::ToSceneEnd)) {
        // Parsed from the text again instead of converted from frames, so the stored default is
        // not rounded to whole frames.
        const double ms = ParseTimeString(m_Format, m_Duration.GetWindowText(), false);
        if (ms > 0) {
            // Classes 2001 and 2002 update the audio default; another class, or no object, updates
            // the general one.
            const int id = object ? object->GetClassId() : 0;
            auto& params = settings::GetAppParams();
            std::int32_t& length = id == 2001 || id == 2002 ? params.DefAudioTransitionDuration
                                                            : params.DefTransitionDuration;
            // length refers to the settings field itself, so this changes the running program's
            // default at once.
            length = int(std::lround(ms));
            // That one parameter goes to the registry at once.
            HKEY key = nullptr;
            if (RegCreateKeyEx(HKEY_CURRENT_USER, base::kAppRegistryKey, 0, KEY_WRITE, &key,
                               nullptr) == ERROR_SUCCESS) {
                // Gets the address of the settings field, not of a copy. If the key cannot be
                // opened, the new value stays in memory only.
                base::SaveAppParameter(key, &length, -1);
                RegCloseKey(key);
            }
        }
    }
    m_Result.ok = true;
    m_Result.start = placed.start;
    m_Result.duration = placed.duration;
    // Add new layer sets layerOff and Insert new layer sets newLayer; when both are false the
    // object goes into the existing layer.
    m_Result.layerOff = IsDlgButtonChecked(kAddLayer) != 0;
    m_Result.newLayer = IsDlgButtonChecked(kInsertLayer) != 0;
    EndDialog(wk::IDOK);
}

// The rule is applied first, because ChooseRule refills both time fields and would overwrite given
// values. Times are in milliseconds, the rule is named by its caption, and an unknown caption
// keeps the current rule. The dialog is not closed here.
void CObjectPositionWizard::OnAutomationAnswer(const std::string& json) {
    std::string caption;
    PositionRule rule{};
    if (dlg::JsonString(json, "rule", caption) && PositionRuleByCaption(caption, rule))
        ChooseRule(rule);
    double ms = 0;
    if (dlg::JsonNumber(json, "position", ms))
        SetFieldMs(kPosition, ms);
    if (dlg::JsonNumber(json, "duration", ms))
        SetFieldMs(kDuration, ms);
}

// ---- movement point

WK_BEGIN_MESSAGE_MAP(CMoveObjectPositionWizard, wk::Dialog)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 2307, 2309, OnRule)
WK_END_MESSAGE_MAP()

CMoveObjectPositionWizard::CMoveObjectPositionWizard(const PositionWizardArgs& args, int end,
                                                     wk::Wnd* parent)
    : wk::Dialog(IDD_MOVE_POINT_POSITION_WIZARD, parent), m_Args(args), m_nEnd(end) {
    dlg::EnsureTemplate(IDD_MOVE_POINT_POSITION_WIZARD, MovePointTemplate);
    m_Format = FormatOf(args);
    // m_Args is the wizard's own copy, so the caller's cursor is not changed. A negative cursor
    // becomes frame 0.
    m_Args.cursor = std::max(0, m_Args.cursor);
}

BOOL CMoveObjectPositionWizard::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, 2246, m_Position);
    m_Position.SetFormat(m_Format, 0, INT_MAX, 0);
    CheckDlgButton(2308, 1);
    CheckDlgButton(2310, 1);
    // The cursor can be chosen only while it lies before the end of the object.
    dlg::Enable(*this, 2307, m_Args.cursor < m_nEnd);
    // Checking a button by code does not run the click handler, so it is called directly to set
    // the rule number and fill the field.
    OnRule(2308);
    dlg::CenterOnOwner(*this);
    return TRUE;
}

void CMoveObjectPositionWizard::OnRule(UINT id) {
    // Gives 0 for the cursor, 1 for the end of the object and 2 for a manual position.
    m_nRuleUsed = int(id - 2307);
    for (UINT r = 2307; r <= 2309; ++r)
        CheckDlgButton(r, r == id ? 1 : 0);
    // The manual rule starts from the cursor time, which the user can then edit.
    m_Position.SetTextSilently(
        FormatTimeCode(m_Format, m_nRuleUsed == 1 ? m_nEnd : m_Args.cursor, false));
    dlg::Enable(*this, 2246, m_nRuleUsed == 2);
}

// Unlike the object wizard it refuses nothing: a manual text that gives no time becomes frame 0.
void CMoveObjectPositionWizard::OnOK() {
    const double rate = m_Args.project && m_Args.project->GetFrameRate() > 0
                            ? m_Args.project->GetFrameRate()
                            : 30.0;
    m_Result.ok = true;
    // Cursor and end are used as frame numbers directly; only the manual position is read from its
    // text.
    m_Result.start = m_nRuleUsed == 0   ? m_Args.cursor
                     : m_nRuleUsed == 1 ? m_nEnd
                                        : FramesOf(m_Format, m_Position.GetWindowText(), rate);
    // A point has a place in time but no length.
    m_Result.duration = 0;
    m_bNewTrajectory = IsDlgButtonChecked(2311) != 0;
    if (m_Args.object) {
        m_Args.object->SetCreationLinks(0, 0);
        PropertyValue start = std::int32_t(m_bNewTrajectory ? 1 : 0);
        // Written in both cases, so an earlier 1 is cleared when the trajectory continues.
        m_Args.object->SetProperty("TrackStartPoint", start);
    }
    EndDialog(wk::IDOK);
}

// ---- movement map

WK_BEGIN_MESSAGE_MAP(CMoveMapPositionWizard, wk::Dialog)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 2229, 2231, OnRule)
WK_END_MESSAGE_MAP()

CMoveMapPositionWizard::CMoveMapPositionWizard(const PositionWizardArgs& args,
                                               std::vector<ResourceObjectRef> maps, wk::Wnd* parent)
    : wk::Dialog(IDD_MOVE_MAP_POSITION_WIZARD, parent), m_Args(args), m_Maps(std::move(maps)) {
    dlg::EnsureTemplate(IDD_MOVE_MAP_POSITION_WIZARD, MoveMapTemplate);
    m_Format = FormatOf(args);
    m_Args.cursor = std::max(0, m_Args.cursor);
}

// Converts a number of map points to project frames: 100 points at 50 per second last 50 frames in
// a project of 25.
int CMoveMapPositionWizard::MapLength(int points, double mapRate, double projectRate) {
    // A rate below 0.1 counts as not given, and each point then lasts one project frame.
    if (mapRate < 0.1)
        mapRate = projectRate;
    // Neither rate can be used; returning here avoids the division by zero.
    if (!(mapRate > 0))
        return 0;
    // The cast cuts off the fraction, so 10 points at 30 in a project of 25 give 8. The small
    // addend keeps a result just under a whole number from losing a frame.
    return int(double(points) * projectRate / mapRate + 1e-9);
}

// Gives 0 when no row is selected or the entry is not a movement map.
int CMoveMapPositionWizard::CurrentLength() const {
    const auto* list = static_cast<const wk::ListBox*>(GetDlgItem(1266));
    const int sel = list ? list->GetCurSel() : -1;
    if (sel < 0 || sel >= int(m_Maps.size()))
        return 0;
    const auto* map = dynamic_cast<const CResourceMoveMap*>(m_Maps[std::size_t(sel)].Get());
    const double rate = m_Args.project ? m_Args.project->GetFrameRate() : 30.0;
    return map ? MapLength(int(map->GetPointCount()), map->GetSrcFrameRate(), rate) : 0;
}

BOOL CMoveMapPositionWizard::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, 2246, m_Position);
    m_Position.SetFormat(m_Format, 0, INT_MAX, 0);
    auto* list = static_cast<wk::ListBox*>(GetDlgItem(1266));
    // Row i must stand for m_Maps[i], so a null entry still adds an empty row, and the list box
    // must keep the order of insertion.
    for (const ResourceObjectRef& map : m_Maps)
        list->AddString(map ? map->GetNameWithID() : std::string());
    if (!m_Maps.empty())
        list->SetCurSel(0);
    // Without a map there is nothing to confirm, so only cancelling is left.
    dlg::Enable(*this, wk::IDOK, !m_Maps.empty());
    // Starts on the cursor rule, though 2229 is the first button of the group.
    OnRule(2230);
    dlg::CenterOnOwner(*this);
    return TRUE;
}

void CMoveMapPositionWizard::OnRule(UINT id) {
    for (UINT r = 2229; r <= 2231; ++r)
        CheckDlgButton(r, r == id ? 1 : 0);
    // The scene start shows 0; the manual rule begins with the cursor time like the cursor rule.
    m_Position.SetTextSilently(FormatTimeCode(m_Format, id == 2229 ? 0 : m_Args.cursor, false));
    dlg::Enable(*this, 2246, id == 2231);
}

void CMoveMapPositionWizard::OnOK() {
    const auto* list = static_cast<const wk::ListBox*>(GetDlgItem(1266));
    const int sel = list ? list->GetCurSel() : -1;
    // Returns without EndDialog, so the wizard stays open when no row is selected.
    if (sel < 0 || sel >= int(m_Maps.size()))
        return;
    const double rate = m_Args.project ? m_Args.project->GetFrameRate() : 30.0;
    m_Result.ok = true;
    // The radio buttons themselves hold the choice here; the text counts only when neither of the
    // first two is checked.
    m_Result.start = IsDlgButtonChecked(2229) ? 0
                     : IsDlgButtonChecked(2230)
                         ? m_Args.cursor
                         : FramesOf(m_Format, m_Position.GetWindowText(), rate);
    // The length comes from the chosen map and cannot be typed.
    m_Result.duration = CurrentLength();
    // Keeps a reference, so the choice stays available after the list is gone.
    m_Chosen = m_Maps[std::size_t(sel)];
    if (m_Args.object) {
        // The map becomes the object's resource 0. The mapped object is set only when the map
        // carries a tracked id above 0; otherwise that property is left alone.
        m_Args.object->SetResource(0, ResourceRef(m_Chosen.Get()));
        if (const auto* map = dynamic_cast<const CResourceMoveMap*>(m_Chosen.Get());
            map && map->GetTrackedObjectID() > 0) {
            PropertyValue mapped = std::int32_t(map->GetTrackedObjectID());
            m_Args.object->SetProperty("MappedObject", mapped);
        }
    }
    EndDialog(wk::IDOK);
}

// ---- the program's scene dialogs

PositionWizardResult CSceneAddDialogsUi::RunPositionWizard(const PositionWizardArgs& args) {
    CObjectPositionWizard wizard(args);
    if (wizard.DoModal() != wk::IDOK)
        return {};
    return wizard.m_Result;
}

// The active object's duration serves as the end position. Without an active object it is 0, which
// also disables the cursor choice.
MovementWizardResult CSceneAddDialogsUi::RunMovePointWizard(const PositionWizardArgs& args) {
    CObjectsContainer* container = args.scene ? args.scene->GetContainer() : nullptr;
    const CBaseObject* owner = container ? container->GetActiveObject() : nullptr;
    CMoveObjectPositionWizard wizard(args, owner ? owner->GetDuration() : 0);
    if (wizard.DoModal() != wk::IDOK)
        return {};
    return wizard.m_Result;
}

MovementWizardResult CSceneAddDialogsUi::RunMoveMapWizard(const PositionWizardArgs& args) {
    std::vector<ResourceObjectRef> maps;
    // A missing project, library or store leaves the list empty, and the wizard then opens with OK
    // disabled.
    CResourceLibrary* store = args.project && args.project->GetLibrary()
                                  ? args.project->GetLibrary()->GetResourceStore()
                                  : nullptr;
    if (store)
        for (std::uint64_t i = 0; i < store->GetResourceCount(kResourceMoveMap); ++i)
            if (ResourceObjectRef map = store->GetResourceAt(i, kResourceMoveMap))
                maps.push_back(map);
    CMoveMapPositionWizard wizard(args, std::move(maps));
    if (wizard.DoModal() != wk::IDOK)
        return {};
    return wizard.m_Result;
}

namespace {
// Built at its first use, so it can be set before other static objects exist. It is returned by
// reference because the setter assigns through it.
std::function<bool(CBaseObject*, CBaseObject*, int)>& TransitionApplier() {
    static std::function<bool(CBaseObject*, CBaseObject*, int)> applier;
    return applier;
}
} // namespace

// Gives false while no applier is installed, the same as an applier that declines.
bool CSceneAddDialogsUi::ApplyTransition(CBaseObject* previous, CBaseObject* next, int mode) {
    return TransitionApplier() && TransitionApplier()(previous, next, mode);
}

void CSceneAddDialogsUi::SetTransitionApplier(
    std::function<bool(CBaseObject*, CBaseObject*, int)> applier) {
    TransitionApplier() = std::move(applier);
}

namespace {
std::function<void(const std::vector<ResourceObjectRef>&)>& GoProOffer() {
    static std::function<void(const std::vector<ResourceObjectRef>&)> offer;
    return offer;
}
} // namespace

void CSceneAddDialogsUi::OfferGoPro(const std::vector<ResourceObjectRef>& videos) {
    // Without an installed callback the offer is dropped silently.
    if (GoProOffer())
        GoProOffer()(videos);
}

void CSceneAddDialogsUi::SetGoProOffer(
    std::function<void(const std::vector<ResourceObjectRef>&)> offer) {
    GoProOffer() = std::move(offer);
}

// The dialog leaves its choice in the settings, so after OK the two indices are read from there.
// Cancel gives no choice.
std::optional<TemplateChoice> CSceneAddDialogsUi::RunTemplateWizard() {
    if (!RunBackgroundTemplateDialog(nullptr))
        return std::nullopt;
    // An import inside the dialog may have changed the loaded projects; the list is taken again so
    // that the returned category index fits it.
    TemplateProjects() = LoadedTemplateProjects();
    const auto& params = settings::GetAppParams();
    return TemplateChoice{params.UsedBackgroundCat, params.UsedBackground};
}

std::vector<std::string> CSceneAddDialogsUi::RunTelemetrySelect(IResource* /*telemetry*/) {
    CTelemetrySelect dialog(nullptr);
    if (dialog.DoModal() != wk::IDOK)
        return {};
    return dialog.GetResult();
}

// Fills the project list and installs the function that puts a template into a scene. It has to
// run before template insertion is used.
void InstallTemplateInsertion() {
    TemplateProjects() = LoadedTemplateProjects();
    // The new scene receives the template's objects; the current scene shows it through a
    // duplicate object over the whole frame.
    TemplateSceneApplier() = [](MyMem::IBaseUnknown* added, MyMem::IBaseUnknown* source) {
        // A null or foreign object becomes a null pointer through the casts.
        auto* receiver = dynamic_cast<project::CScene*>(added);
        auto* from = dynamic_cast<project::CScene*>(source);
        auto* shown = dynamic_cast<project::CScene*>(editor::GetEditorContext().CurrentScene);
        // With no current scene, or when the new scene is the current one, the template goes
        // straight into the new scene. The order matters: shown takes the pointer before receiver
        // is cleared.
        if (!shown || shown == receiver)
            shown = receiver, receiver = nullptr;
        // A failure is reported with the template's title, or an empty name when there was no
        // source scene.
        if (!project::ApplySceneTemplate(shown, receiver, from, false)) {
            INT_PTR answer = 0;
            msg::CMessage(std::uint32_t(24007), msg::kOk | 0x200, 0)
                .ShowFormat(answer, nullptr, from ? from->GetTitle().c_str() : "");
        }
    };
}

} // namespace qc::ui
