/*
 * Runs the settings page of the text conversion for four kinds, 0 to 3, which share one layout and
 * show or hide controls by kind. Setup stores the starting record, OnInitDialog fills the lists
 * and WriteControls puts the record into them; ReadControls builds a new record from the controls.
 * A change in the controls goes through UpdateEnabling and React, which asks the host for a
 * preview or tells it that the shown one is outdated. Presets, dropped templates and automation
 * answers end in the same controls, so the controls hold the working state until OnOK copies it
 * into m_Settings. Setup has to come before the window is created, because the lists depend on the
 * kind and the source's duration.
 */
#include "ui/templatedialogs/Text2MovementParams.h"
#include "platform/window/core/PaintCanvas.h"
#include "settings/catalogue/EffectTemplate.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <tuple>

#include "platform/window/core/Controls.h"
#include "platform/window/core/DataExchange.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"
#include "ui/taskmessage/MessageBoxes.h"

namespace qc::ui {

namespace {
constexpr UINT kPreset = 2260, kLineType = 2249, kSplit = 2250, kEffect = 2252, kFadeIn = 2253,
               kFadeOut = 2254, kFadeInTemplate = 2256, kFadeOutTemplate = 2257;
constexpr UINT kFadeInSpan = 2247, kFadeInOverlap = 2246, kFadeInEffect = 2258;
constexpr UINT kFadeOutSpan = 2248, kFadeOutOverlap = 2255, kFadeOutEffect = 2259;
constexpr UINT kFadeInBox = 2615, kFadeOutBox = 2616, kCopyFromOut = 2261, kCopyFromIn = 2262;
constexpr UINT kFadeInBoxText = 2617, kFadeOutBoxText = 2618;
constexpr UINT kPreview = 2614, kAutoPreview = 2620, kHideText = 2020, kMoveToSprite = 3,
               kAccept = 2453;
constexpr UINT kLineTypeLabel = 2371, kSplitLabel = 2370, kEffectLabel = 2375, kFadeInLabel = 2361,
               kFadeOutLabel = 2362, kFadeInSpanLabel = 2373, kFadeInOverlapLabel = 2372,
               kFadeInEffectLabel = 2380, kFadeOutSpanLabel = 2376, kFadeOutOverlapLabel = 2377,
               kFadeOutEffectLabel = 2381, kFadeInTemplateLabel = 2378,
               kFadeOutTemplateLabel = 2379, kPresetLabel = 2369;
// The unit text beside an edit box has the edit's id plus this.
constexpr UINT kUnitOffset = 1000;
constexpr int kLensFlare = 1700, kBokehGlare = 1701;

// Lays the page out on a grid of rows 15 units apart, starting at 7, so row 3 begins at 52. Kinds
// 0 and 3 end their lists at 214 instead of 293, which leaves the room from 220 on for the two
// drop boxes.
wk::DialogTemplate MakePage(UINT id, int kind) {
    wk::DialogTemplate t;
    t.id = id;
    t.style = wk::WS_CHILD;
    t.size = SIZE{300, 262};
    const bool boxes = kind == 0 || kind == 3;
    const int right = boxes ? 214 : 293;
    const auto row = [](int i) { return 7 + 15 * i; };
    const auto label = [&](UINT lid, const char* text, int i) {
        return dlg::Label(lid, text, RECT{7, row(i) + 2, 112, row(i) + 12});
    };
    const auto list = [&](UINT lid, int i) {
        return dlg::Item(lid, wk::kComboBoxClass, RECT{114, row(i), right, row(i) + 13},
                         wk::CBS_DROPDOWNLIST);
    };
    // The edit and its "ms" text are made as a pair; the text's id is derived (2247 gives 3247),
    // so OnInitDialog can hide both without a second set of constants.
    const auto edit = [&](UINT eid, int i, std::vector<wk::DialogItem>& items) {
        items.push_back(dlg::EditBox(eid, RECT{114, row(i), 170, row(i) + 13}));
        items.push_back(
            dlg::Label(eid + kUnitOffset, "ms", RECT{173, row(i) + 2, 190, row(i) + 12}));
    };
    auto& it = t.items;
    it.push_back(label(kPresetLabel, "Preset:", 0));
    it.push_back(list(kPreset, 0));
    // Split and mode lie on the same row on purpose: OnInitDialog shows just one of the two pairs,
    // depending on the kind.
    it.push_back(label(kSplitLabel, "Split by:", 1));
    it.push_back(list(kSplit, 1));
    it.push_back(label(kLineTypeLabel, "Mode:", 1));
    it.push_back(list(kLineType, 1));
    it.push_back(label(kEffectLabel, "Effect:", 2));
    it.push_back(list(kEffect, 2));
    it.push_back(label(kFadeInLabel, "Fade-in:", 3));
    it.push_back(list(kFadeIn, 3));
    it.push_back(label(kFadeInSpanLabel, "Fade-in duration:", 4));
    edit(kFadeInSpan, 4, it);
    it.push_back(label(kFadeInOverlapLabel, "Fade-in overlap:", 5));
    edit(kFadeInOverlap, 5, it);
    it.push_back(label(kFadeInTemplateLabel, "Fade-in effect:", 6));
    it.push_back(list(kFadeInTemplate, 6));
    it.push_back(label(kFadeInEffectLabel, "Fade-in effect duration:", 7));
    edit(kFadeInEffect, 7, it);
    it.push_back(label(kFadeOutLabel, "Fade-out:", 8));
    it.push_back(list(kFadeOut, 8));
    it.push_back(label(kFadeOutSpanLabel, "Fade-out duration:", 9));
    edit(kFadeOutSpan, 9, it);
    it.push_back(label(kFadeOutOverlapLabel, "Fade-out overlap:", 10));
    edit(kFadeOutOverlap, 10, it);
    it.push_back(label(kFadeOutTemplateLabel, "Fade-out effect:", 11));
    it.push_back(list(kFadeOutTemplate, 11));
    it.push_back(label(kFadeOutEffectLabel, "Fade-out effect duration:", 12));
    edit(kFadeOutEffect, 12, it);
    if (boxes) {
        it.push_back(dlg::Group(kFadeInBox, "Fade-in effect", RECT{220, row(3), 293, row(7) + 13}));
        // The rectangle of this text is also the place of the thumbnail: OnInitDialog creates the
        // thumbnail window over it, and UpdateBox shows one or the other.
        it.push_back(dlg::Label(kFadeInBoxText, "drag and drop effect here",
                                RECT{224, row(3) + 12, 289, row(7) - 4}, wk::SS_CENTER));
        it.push_back(dlg::Label(kFadeOutBoxText, "drag and drop effect here",
                                RECT{224, row(8) + 12, 289, row(12) - 4}, wk::SS_CENTER));
        it.push_back(dlg::Button(kCopyFromOut, "Copy from fade-out",
                                 RECT{224, row(7) - 2, 289, row(7) + 10}));
        it.push_back(
            dlg::Group(kFadeOutBox, "Fade-out effect", RECT{220, row(8), 293, row(12) + 13}));
        it.push_back(dlg::Button(kCopyFromIn, "Copy from fade-in",
                                 RECT{224, row(12) - 2, 289, row(12) + 10}));
    }
    it.push_back(dlg::Check(kAutoPreview, "Auto preview", RECT{7, row(13) + 4, 110, row(13) + 14}));
    it.push_back(dlg::Button(kPreview, "Preview", RECT{114, row(13) + 2, 170, row(13) + 16}));
    it.push_back(
        dlg::Check(kHideText, "Hide text afterwards", RECT{7, row(14) + 6, 160, row(14) + 16}));
    it.push_back(dlg::Button(kMoveToSprite, "Move to sprite", RECT{7, 241, 80, 255}));
    it.push_back(dlg::Button(kAccept, "OK", RECT{186, 241, 236, 255}, wk::BS_DEFPUSHBUTTON));
    it.push_back(dlg::Button(wk::IDCANCEL, "Cancel", RECT{243, 241, 293, 255}));
    return t;
}

LRESULT Send(const wk::Dialog& d, UINT id, UINT msg, WPARAM w = 0, LPARAM l = 0) {
    return wk::SendMessage(d.GetDlgItemHwnd(id), msg, w, l);
}
void AddChoice(wk::Dialog& d, UINT id, const std::string& text, LPARAM data) {
    const auto index = Send(d, id, wk::CB_ADDSTRING, 0, LPARAM(text.c_str()));
    Send(d, id, wk::CB_SETITEMDATA, WPARAM(index), data);
}
// Gives the position in the list, not the item's data, and -1 when nothing is selected. Callers
// therefore test for > 0 or wrap the result in std::max(0, ...).
int Choice(const wk::Dialog& d, UINT id) {
    return int(Send(d, id, wk::CB_GETCURSEL));
}
int Count(const wk::Dialog& d, UINT id) {
    return int(Send(d, id, wk::CB_GETCOUNT));
}
// The fade type an entry of a fade list stands for: none, (all at once,) one by one, one by one
// reversed, random.
int FadeTypeOf(int kind, int index) {
    // "All at once" has the same type 0 as "None"; only the stored time tells them apart, see
    // FadeIndexOf. With five entries position 3 gives type 1 and position 4 type 2; kind 2 lacks
    // "All at once", so there position 3 already gives type 2.
    static const int kWithAll[] = {0, 0, 1, 1, 2}, kWithoutAll[] = {0, 1, 1, 2};
    if (index < 0)
        return 0;
    return kind == 2 ? kWithoutAll[std::min(index, 3)] : kWithAll[std::min(index, 4)];
}
// A position outside the list is moved to its nearest end, so a stale or foreign value in a record
// still selects something. An empty list is sent 0.
void Choose(wk::Dialog& d, UINT id, int index) {
    const int count = Count(d, id);
    Send(d, id, wk::CB_SETCURSEL, WPARAM(std::clamp(index, 0, std::max(count - 1, 0))));
}
// A control that does not exist counts as disabled.
bool Enabled(const wk::Dialog& d, UINT id) {
    const wk::Wnd* w = const_cast<wk::Dialog&>(d).GetDlgItem(id);
    return w && w->IsWindowEnabled();
}
std::int32_t ToInt(double v) {
    return std::int32_t(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}
} // namespace

// The edits are bound to losing the focus and not to each keystroke, so a half-typed number starts
// no preview. The hide-text box shares the handler of the auto-preview box, as both need no more
// than a comparison with the last reported record.
WK_BEGIN_MESSAGE_MAP(CText2MovementParams, wk::Dialog)
WK_ON_BN_CLICKED(kAccept, OnAccept)
WK_ON_BN_CLICKED(kMoveToSprite, OnMoveToSprite)
WK_ON_BN_CLICKED(kPreview, OnPreview)
WK_ON_BN_CLICKED(kAutoPreview, OnAutoPreview)
WK_ON_BN_CLICKED(kHideText, OnAutoPreview)
WK_ON_BN_CLICKED(kCopyFromOut, OnCopyFromFadeOut)
WK_ON_BN_CLICKED(kCopyFromIn, OnCopyFromFadeIn)
WK_ON_CBN_SELCHANGE(kLineType, OnListChanged)
WK_ON_CBN_SELCHANGE(kSplit, OnListChanged)
WK_ON_CBN_SELCHANGE(kEffect, OnListChanged)
WK_ON_CBN_SELCHANGE(kFadeIn, OnFadeChanged)
WK_ON_CBN_SELCHANGE(kFadeOut, OnFadeChanged)
WK_ON_CBN_SELCHANGE(kFadeInTemplate, OnEffectChanged)
WK_ON_CBN_SELCHANGE(kFadeOutTemplate, OnEffectChanged)
WK_ON_CBN_SELCHANGE(kPreset, OnPresetChanged)
WK_ON_EN_KILLFOCUS(kFadeInSpan, OnEditLeft)
WK_ON_EN_KILLFOCUS(kFadeInOverlap, OnEditLeft)
WK_ON_EN_KILLFOCUS(kFadeInEffect, OnEditLeft)
WK_ON_EN_KILLFOCUS(kFadeOutSpan, OnEditLeft)
WK_ON_EN_KILLFOCUS(kFadeOutOverlap, OnEditLeft)
WK_ON_EN_KILLFOCUS(kFadeOutEffect, OnEditLeft)
WK_END_MESSAGE_MAP()

std::string CText2MovementParams::TemplateIdOf(const catalogue::CEffectTemplate& t) {
    // This id is the key under which records, presets and the page's lists refer to a template.
    // The same test on m_PathType sets ByNode, so ByNode tells which of the two ids Uid holds.
    return t.m_PathType != 0 ? t.m_NodeUid : t.m_SourceUid;
}

namespace {
// Walks the tree depth first and appends the usable templates in tree order. A node that is not
// listed itself is still searched for children.
void CollectInto(const catalogue::CEffectTemplate& node, const std::string& prefix,
                 std::vector<CText2MovementParams::EffectTemplate>& out) {
    for (const catalogue::TemplateRef& child : node.m_Children) {
        if (!child)
            continue;
        const std::string name = child->GetName();
        const bool present = (child->m_State & 1) != 0 && !child->m_TextOff;
        const bool effect = child->m_Type == catalogue::kTemplateTypeTransition,
                   transition = child->m_Transition;
        if (present && (effect || transition)) {
            // Only templates of the transition type get their two list flags computed below; one
            // accepted through m_Transition alone keeps the flags the struct starts with.
            CText2MovementParams::EffectTemplate t;
            t.Name = prefix + name;
            t.Uid = CText2MovementParams::TemplateIdOf(*child);
            t.FadeIn = child->m_FadeIn != 0;
            t.ByNode = child->m_PathType != 0;
            t.SourceUid = child->m_SourceUid;
            std::error_code ec;
            const std::string path = child->GetFullPath();
            // The error_code overload reports a failing file query as false instead of throwing,
            // so an unreachable path simply counts as not present.
            t.Present = !path.empty() && std::filesystem::is_regular_file(path, ec);
            if (effect) {
                t.InList = child->m_FadeIn != 0;
                // Only a template that fades in and does not fade out is kept from the fade-out
                // list. In/out flags 1/0 give the fade-in list, 1/1 both, and 0/1 as well as 0/0
                // the fade-out list.
                t.OutList = !(child->m_FadeIn != 0 && child->m_FadeOut == 0);
            }
            if (t.InList || t.OutList)
                out.push_back(std::move(t));
        }
        // The prefix passed down is this child's name alone, not the whole path: a template two
        // levels below "A" in group "B" is shown as "B::name".
        CollectInto(*child, name + "::", out);
    }
}
} // namespace

std::vector<CText2MovementParams::EffectTemplate>
CText2MovementParams::CollectEffectTemplates(const catalogue::CEffectTemplate& root) {
    std::vector<EffectTemplate> out;
    // The lock is held for the whole walk, file checks included, and the entries are filled while
    // it lasts.
    catalogue::CatalogueLock lock(catalogue::CatalogueMutex());
    CollectInto(root, "", out);
    return out;
}

UINT CText2MovementParams::TemplateIdOf(int kind) {
    // The order of this table is the meaning of the kind number: 0 free shape, 1 curve, 2
    // tracking, 3 text. Other numbers are clamped to the nearest end.
    static const UINT ids[] = {IDD_TEXT_CONVERT_FREESHAPE, IDD_TEXT_CONVERT_CURVE,
                               IDD_TEXT_CONVERT_TRACKING, IDD_TEXT_CONVERT_TEXT};
    return ids[std::clamp(kind, 0, 3)];
}

// Templates dragged from the window's templates pane onto the two boxes.
class CText2MovementParams::CDropTarget : public wk::DropTarget {
public:
    explicit CDropTarget(CText2MovementParams& page) : m_Page(page) {}
    HRESULT DragEnter(wk::DataObject*, DWORD, POINT screen, DWORD* effect) override {
        // The key state is passed as 0 because DragOver does not look at it: the answer depends on
        // the template and the position alone.
        return DragOver(0, screen, effect);
    }
    HRESULT DragOver(DWORD, POINT screen, DWORD* effect) override {
        // The last argument false makes DropTemplate only judge the position, so hovering changes
        // no control.
        if (effect)
            *effect = m_Page.DropTemplate(Dragged(), screen, false);
        return S_OK;
    }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(wk::DataObject*, DWORD, POINT screen, DWORD* effect) override {
        const DWORD done = m_Page.DropTemplate(Dragged(), screen, true);
        if (effect)
            *effect = done;
        return S_OK;
    }

private:
    catalogue::TemplateRef Dragged() const {
        // The dragged template comes from the host, not from the data object. Without a host the
        // reference is empty, and DropTemplate refuses that.
        return m_Page.m_pHost ? m_Page.m_pHost->DraggedTemplate() : catalogue::TemplateRef();
    }
    CText2MovementParams& m_Page;
};

// The window's registration refers to the object in m_pDropTarget, so it has to be withdrawn
// before the members are destroyed.
CText2MovementParams::~CText2MovementParams() {
    if (m_pDropTarget && m_hWnd)
        wk::RevokeDragDrop(m_hWnd);
}

// Puts the page back into the state in which drops, previews and React do nothing. The
// registration is withdrawn only while it is still this page's own target.
void CText2MovementParams::ClearInitialised() {
    m_bInitialised = false;
    if (m_pDropTarget && m_hWnd && wk::GetDropTarget(m_hWnd) == m_pDropTarget.get())
        wk::RevokeDragDrop(m_hWnd);
}

// Applies the rule by which CollectInto sorts transition templates into the two lists, so a drop
// is accepted on the sides where such a template would be listed. Other types fit both sides or
// none, by m_Transition.
bool CText2MovementParams::FitsSide(const catalogue::CEffectTemplate& t, bool fadeIn) {
    if (t.m_Type == catalogue::kTemplateTypeTransition)
        return fadeIn ? t.m_FadeIn != 0 : !(t.m_FadeIn != 0 && t.m_FadeOut == 0);
    return t.m_Transition;
}

// Translates a screen position into the id of the template list belonging to the box under it, or
// 0 for neither. Right and bottom edges are outside the box, and a hidden or absent box never
// matches.
UINT CText2MovementParams::BoxAt(POINT screen) const {
    for (const auto& [box, list] :
         {std::pair{kFadeInBox, kFadeInTemplate}, std::pair{kFadeOutBox, kFadeOutTemplate}}) {
        const wk::Wnd* w = const_cast<CText2MovementParams*>(this)->GetDlgItem(box);
        RECT r{};
        if (w && w->IsWindowVisible()) {
            w->GetWindowRect(&r);
            if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top &&
                screen.y < r.bottom)
                return list;
        }
    }
    return 0;
}

// Builds a list entry for a template that came by dragging, with the same "parent::name" form as
// CollectInto. The reference must not be empty; DropTemplate checks that first.
CText2MovementParams::EffectTemplate
CText2MovementParams::EntryOf(const catalogue::TemplateRef& t) const {
    EffectTemplate e;
    const catalogue::TemplateRef parent = m_pHost ? m_pHost->ParentOf(t) : catalogue::TemplateRef();
    e.Name = (parent && !parent->GetName().empty() ? parent->GetName() + "::" : "") + t->GetName();
    e.Uid = TemplateIdOf(*t);
    e.FadeIn = t->m_FadeIn != 0;
    e.ByNode = t->m_PathType != 0;
    e.SourceUid = t->m_SourceUid;
    return e;
}

// Serves both hovering and dropping, so the cursor's answer and the drop follow the same tests.
// With drop false it returns before the first change to a control.
DWORD CText2MovementParams::DropTemplate(const catalogue::TemplateRef& t, POINT screen, bool drop) {
    if (!t || !m_bInitialised || (m_nKind != 0 && m_nKind != 3))
        return wk::DROPEFFECT_NONE;
    const UINT list = BoxAt(screen);
    if (!list || !FitsSide(*t, list == kFadeInTemplate))
        return wk::DROPEFFECT_NONE;
    if (!drop)
        return wk::DROPEFFECT_COPY;
    // A drop turns splitting and the side's fade on when they are off.
    if (std::max(0, Choice(*this, kSplit)) + GetSplitOffset() == 0)
        Choose(*this, kSplit, 1);
    const UINT fade = list == kFadeInTemplate ? kFadeIn : kFadeOut;
    // Position 1 is "All at once" in the kinds that accept drops. A fade that is already chosen
    // stays as it is.
    if (Choice(*this, fade) <= 0)
        Choose(*this, fade, 1);
    const EffectTemplate entry = EntryOf(t);
    // A template already known by its uid keeps its existing entry, so m_Templates gets no
    // duplicate.
    if (!FindTemplate(entry.Uid))
        m_Templates.push_back(entry);
    // Enabling runs twice: this pass enables the side's list, whose state UpdateBox reads for
    // dimming, and the pass after SelectTemplate enables the duration edit, which depends on a
    // template being chosen.
    UpdateEnabling();
    SelectTemplate(list, entry.Uid);
    UpdateEnabling();
    Invalidate(TRUE);
    React();
    return wk::DROPEFFECT_COPY;
}

// Makes the templates of all four kinds available, as the kind is known only at Setup. The builder
// captures the kind by value and so does not depend on the loop variable.
CText2MovementParams::CText2MovementParams() {
    for (int kind = 0; kind < 4; ++kind)
        dlg::EnsureTemplate(TemplateIdOf(kind),
                            [kind] { return MakePage(TemplateIdOf(kind), kind); });
}

// Only stores values and touches no control. The kind overrides the Mode in the given record, and
// m_LastPreviewed starts equal to it, so that Compare reports departures from the starting state.
void CText2MovementParams::Setup(IText2MovementHost* host, int kind,
                                 const CText2MovementSettings& settings, std::int64_t durationMs) {
    m_pHost = host;
    m_nKind = std::clamp(kind, 0, 3);
    m_Settings = settings;
    m_Settings.Mode = std::uint8_t(m_nKind);
    m_LastPreviewed = m_Settings;
    m_nDurationMs = durationMs;
}

// Upper limit of the durations in milliseconds. An unset duration such as -1 gives 1, so a range
// from 1 to this value is never empty, which std::clamp in WriteControls requires.
int CText2MovementParams::SourceRange() const {
    return int(std::clamp<std::int64_t>(m_nDurationMs, 1, INT32_MAX));
}

// With a setting of 5000 a source of 9000 ms gives min(5000, 3000) = 3000. For a source of 2 ms
// the third is 0 and the result is raised to 1.
std::int64_t CText2MovementParams::DefaultDuration() const {
    const std::int64_t total = SourceRange();
    const std::int64_t setting = settings::GetAppParams().DefTransitionDuration;
    return std::max<std::int64_t>(1, std::min(setting, total / 3));
}

// The order matters: lists are filled before WriteControls, because Choose clamps to the entries
// present, and m_bInitialised is set last, so nothing reacts to the filling.
BOOL CText2MovementParams::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    // "None" takes position 0, so preset number i of the vector sits at i + 1, the number
    // ApplyPreset expects.
    AddChoice(*this, kPreset, dlg::Str(20329, "None"), 0);
    for (std::size_t i = 0; i < m_Presets.size(); ++i)
        AddChoice(*this, kPreset, m_Presets[i].Name, LPARAM(i + 1));
    Choose(*this, kPreset, 0);
    dlg::Enable(*this, kPreset, !m_Presets.empty());
    // The four lengths range over the source; the overlaps are free.
    for (UINT id : {kFadeInSpan, kFadeInEffect, kFadeOutSpan, kFadeOutEffect})
        SetDlgItemInt(id, int(DefaultDuration()));
    for (UINT id : {kFadeInOverlap, kFadeOutOverlap})
        SetDlgItemInt(id, 0);
    // Without "None" the positions of kind 3 shift by one against the other kinds. GetSplitOffset
    // bridges list position and stored TextBlocks wherever the split is read or written.
    if (m_nKind != 3)
        AddChoice(*this, kSplit, dlg::Key("GLFlareRadial.ModeNone", "None"), 0);
    AddChoice(*this, kSplit, dlg::Key("TextConvert.Char", "Characters"), 1);
    AddChoice(*this, kSplit, dlg::Key("TextConvert.Word", "Words"), 2);
    AddChoice(*this, kSplit, dlg::Key("TextConvert.Sent", "Sentences"), 3);
    AddChoice(*this, kLineType, dlg::Key("TextConvert.Both", "Both"), 0);
    AddChoice(*this, kLineType, dlg::Key("TextConvert.Even", "Even"), 1);
    AddChoice(*this, kLineType, dlg::Key("TextConvert.Odd", "Odd"), 2);
    // The order of these entries is fixed by FadeTypeOf and FadeIndexOf: the three divided modes
    // must stay last, in this order, and "All at once" must be second where it exists.
    for (UINT list : {kFadeIn, kFadeOut}) {
        AddChoice(*this, list, dlg::Key("TextConvert.None", "None"), 0);
        if (m_nKind != 2)
            AddChoice(*this, list, dlg::Key("TextConvert.All", "All at once"), 0);
        AddChoice(*this, list, dlg::Key("TextConvert.Divide", "One by one"), 1);
        AddChoice(*this, list, dlg::Key("TextConvert.DivideReversed", "One by one reversed"), 1);
        AddChoice(*this, list, dlg::Key("TextEffectAlpha.MoveRandom", "Random"), 2);
        Choose(*this, list, 0);
    }
    Choose(*this, kSplit, 0);
    Choose(*this, kLineType, 0);
    AddChoice(*this, kEffect, dlg::Key("GLFlareRadial.ModeNone", "None"), 0);
    AddChoice(*this, kEffect, dlg::Key("Objects.LensFlare", "LensFlare"), kLensFlare);
    AddChoice(*this, kEffect, dlg::Key("Objects.BokehGlare", "BokehGlare"), kBokehGlare);
    Choose(*this, kEffect, 0);
    for (UINT list : {kFadeInTemplate, kFadeOutTemplate}) {
        AddChoice(*this, list, dlg::Key("GLFlareRadial.ModeNone", "None"), 0);
        // Curves have no templates to choose: their single entry only switches the effect duration
        // on, and ChosenTemplate gives an empty id for this kind.
        if (m_nKind == 1)
            AddChoice(*this, list, dlg::Key("TextConvert.PolylineEffect", "Duration"), 1);
        else
            for (std::size_t i = 0; i < m_Templates.size(); ++i)
                if (list == kFadeInTemplate ? m_Templates[i].InList : m_Templates[i].OutList) {
                    AddChoice(*this, list, m_Templates[i].Name, LPARAM(i + 1));
                    // The list holds only the templates that fit its side, so a position is no
                    // index into m_Templates. If templates 0 and 2 fit, position 2 leads to entry
                    // 1, which holds index 2.
                    Entries(list).push_back(i);
                }
        Choose(*this, list, 0);
    }
    const bool pieces = m_nKind == 0 || m_nKind == 3;
    for (UINT id : {kSplit, kSplitLabel})
        dlg::Show(*this, id, pieces);
    for (UINT id : {kLineType, kLineTypeLabel})
        dlg::Show(*this, id, !pieces);
    for (UINT id : {kEffect, kEffectLabel})
        dlg::Show(*this, id, m_nKind == 2);
    for (UINT id : {kFadeInTemplate, kFadeInTemplateLabel, kFadeOutTemplate, kFadeOutTemplateLabel,
                    kFadeInEffect, kFadeInEffectLabel, kFadeOutEffect, kFadeOutEffectLabel,
                    kFadeInEffect + kUnitOffset, kFadeOutEffect + kUnitOffset})
        dlg::Show(*this, id, m_nKind != 2);
    // Only these kinds have the placeholder texts whose place the thumbnails take. The boxes must
    // exist before WriteControls, which calls UpdateBox for both sides.
    if (m_nKind == 0 || m_nKind == 3)
        for (int i = 0; i < 2; ++i)
            if (wk::Wnd* label = GetDlgItem(i == 0 ? kFadeInBoxText : kFadeOutBoxText))
                m_Thumbnails[i].Create(CTemplateThumbnailBox::kClassName, "", wk::WS_CHILD,
                                       label->GetRectInParent(), this, 0);
    WriteControls(m_Settings, true);
    dlg::SetChecked(*this, kHideText, m_Settings.Switch1 != 0);
    if (m_nKind == 0 || m_nKind == 3) {
        m_pDropTarget = std::make_unique<CDropTarget>(*this);
        wk::RegisterDragDrop(m_hWnd, m_pDropTarget.get());
    }
    // From here on React, OnPreview and DropTemplate do their work; until now they return at once.
    m_bInitialised = true;
    return TRUE;
}

// The inverse of FadeTypeOf. It counts from the end of the list, so it needs no case for kind 2:
// forward one by one is 5 - 2 - 1 = 2 in the long list and 4 - 2 - 1 = 1 in the short one,
// reversed is one further and random is the last.
int CText2MovementParams::FadeIndexOf(UINT list, int type, bool forward,
                                      std::int32_t duration) const {
    const int count = Count(*this, list);
    if (type == 1)
        return count - 2 - (forward ? 1 : 0);
    if (type == 2)
        return count - 1;
    // Type 0 with a time of at least 1 ms means "All at once", without one it means "None". The
    // tracking kind has no such entry and falls back to "None".
    return duration >= 1 && m_nKind != 2 ? 1 : 0;
}

// The pointer leads into m_Templates and is void as soon as an entry is added there, as
// SelectTemplate and DropTemplate may do.
const CText2MovementParams::EffectTemplate*
CText2MovementParams::FindTemplate(const std::string& uid) const {
    for (const auto& t : m_Templates)
        if (t.Uid == uid)
            return &t;
    return nullptr;
}

std::vector<std::size_t>& CText2MovementParams::Entries(UINT list) {
    return list == kFadeInTemplate ? m_InEntries : m_OutEntries;
}

const std::vector<std::size_t>& CText2MovementParams::Entries(UINT list) const {
    return list == kFadeInTemplate ? m_InEntries : m_OutEntries;
}

// Selects a template by its uid and adds it to the side's list if it is not there yet, so a
// record's choice can be shown even when the list was built without it.
void CText2MovementParams::SelectTemplate(UINT list, const std::string& uid) {
    std::vector<std::size_t>& entries = Entries(list);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (m_Templates[entries[i]].Uid == uid) {
            // Position 0 is "None", hence the shift by one.
            Choose(*this, list, int(i + 1));
            UpdateBox(list);
            return;
        }
    // Not listed on this side yet: appended under its own name (its parent's before it when the
    // catalogue has it).
    std::size_t index = m_Templates.size();
    // The template may be known but listed only on the other side; then its existing entry is
    // reused with its proper name.
    for (std::size_t i = 0; i < m_Templates.size(); ++i)
        if (m_Templates[i].Uid == uid)
            index = i;
    // A uid that is not known at all gets an entry with the uid as its name, so the choice is
    // shown and comes back unchanged from ReadControls.
    if (index == m_Templates.size())
        m_Templates.push_back({uid, uid, true});
    AddChoice(*this, list, m_Templates[index].Name, LPARAM(index + 1));
    // The combo box and the entries vector must grow together. With three templates listed, the
    // new one is the fourth entry and sits at position 4, which is entries.size() after the
    // append.
    entries.push_back(index);
    Choose(*this, list, int(entries.size()));
    UpdateBox(list);
}

// Gives an empty id for "None", for no selection and for curves. The bounds check keeps a position
// without a matching entry from being looked up.
std::string CText2MovementParams::ChosenTemplate(UINT list) const {
    const int data = Choice(*this, list);
    const std::vector<std::size_t>& entries = Entries(list);
    if (m_nKind == 1 || data <= 0 || std::size_t(data) > entries.size())
        return {};
    return m_Templates[entries[std::size_t(data - 1)]].Uid;
}

// Null for the kinds without drop boxes, and until OnInitDialog has created the window.
CTemplateThumbnailBox* CText2MovementParams::GetThumbnailBox(UINT list) {
    CTemplateThumbnailBox& box = m_Thumbnails[list == kFadeInTemplate ? 0 : 1];
    return box.GetSafeHwnd() ? &box : nullptr;
}

// Brings text, picture, dimming and visibility of one side's box in line with its list. It reads
// the list's enabled state, so it has to run after that state changes.
void CText2MovementParams::UpdateBox(UINT list) {
    if (!m_hWnd || (m_nKind != 0 && m_nKind != 3))
        return;
    // The box shows the side's template's thumbnail (its cached one, else the built-in picture),
    // or asks for a template.
    const UINT text = list == kFadeInTemplate ? kFadeInBoxText : kFadeOutBoxText;
    const EffectTemplate* t = FindTemplate(ChosenTemplate(list));
    SetDlgItemText(text,
                   t ? t->Name : dlg::Key("TextConvert.DragDrop", "drag and drop effect here"));
    CTemplateThumbnailBox* box = GetThumbnailBox(list);
    wk::Wnd* label = GetDlgItem(text);
    if (!box || !label)
        return;
    if (!t) {
        box->SetPicture({});
    } else if (box->GetPicture().IsNull() ||
               m_ThumbnailUids[list == kFadeInTemplate ? 0 : 1] != t->Uid) {
        // The catalogue caches thumbnails under the template's uid (a node name identifies
        // templates of other path types).
        box->SetPicture(LoadTemplateThumbnail(
            catalogue::GetThumbnailCachePath(t->SourceUid.empty() ? t->Uid : t->SourceUid)));
    }
    // Remembering the uid lets the next call keep the loaded picture. It is read from the cache
    // again only when the template changes or the box has no picture.
    m_ThumbnailUids[list == kFadeInTemplate ? 0 : 1] = t ? t->Uid : std::string();
    wk::Wnd* side = GetDlgItem(list);
    const bool dimmed = !side || !side->IsWindowEnabled() || IsUnfit(list);
    box->SetDimmed(dimmed, wk::GetSysColor(wk::COLOR_BTNFACE));
    label->EnableWindow(!dimmed);
    // Thumbnail and text share one place, so just one of them is visible; the text with the
    // template's name stands in when no picture could be loaded.
    box->ShowWindow(box->HasPicture() ? wk::SW_SHOW : wk::SW_HIDE);
    label->ShowWindow(box->HasPicture() ? wk::SW_HIDE : wk::SW_SHOW);
}

// Puts a record into the controls without starting a preview; callers that want one call React
// afterwards. Without a window it does nothing.
void CText2MovementParams::WriteControls(const CText2MovementSettings& s, bool withEffects) {
    if (!m_hWnd)
        return;
    dlg::SetChecked(*this, kHideText, s.Switch1 != 0);
    dlg::SetChecked(*this, kAutoPreview, s.Switch2 != 0);
    Choose(*this, kLineType, s.FirstValue);
    // ReadControls adds the same offset again, so the stored value survives the round trip. A
    // value below the offset selects the first entry.
    Choose(*this, kSplit, std::max(0, s.TextBlocks - GetSplitOffset()));
    Choose(*this, kFadeIn, FadeIndexOf(kFadeIn, s.OwnFirstTime, s.Value1 != 0, s.FirstTime));
    // Tracking points fade one way only: a fade-in leaves no fade-out.
    const int outType = m_nKind == 2 && s.OwnFirstTime != 0 ? 0 : s.OwnSecondTime;
    Choose(*this, kFadeOut, FadeIndexOf(kFadeOut, outType, s.Value2 != 0, s.SecondTime));
    SetDlgItemInt(kFadeOutOverlap, s.StartOffset2);
    SetDlgItemInt(kFadeInOverlap, s.StartOffset1);
    const int range = SourceRange();
    // A zero leaves the edit as it is, so the default length stays visible for a fade that is off.
    // Other values are held within the source: 9000 in a source of 4000 ms is shown as 4000, a
    // negative one as 1.
    const auto duration = [&](UINT id, std::int32_t v) {
        if (v != 0)
            SetDlgItemInt(id, std::clamp(v, 1, range));
    };
    duration(kFadeInSpan, s.FirstTime);
    duration(kFadeOutSpan, s.SecondTime);
    duration(kFadeInEffect, s.FadeInDuration);
    duration(kFadeOutEffect, s.FadeOutDuration);
    Choose(*this, kEffect, s.Value3 == kLensFlare ? 1 : s.Value3 == kBokehGlare ? 2 : 0);
    // Both lists go back to "None" first, so a template from the previous record does not stay
    // chosen when the new one names none.
    if (withEffects) {
        Choose(*this, kFadeInTemplate, 0);
        Choose(*this, kFadeOutTemplate, 0);
        // For curves the stored duration is the switch: above zero selects the "Duration" entry.
        if (m_nKind == 1) {
            if (s.FadeInDuration > 0)
                Choose(*this, kFadeInTemplate, 1);
            if (s.FadeOutDuration > 0)
                Choose(*this, kFadeOutTemplate, 1);
        } else {
            if (!s.FadeInTemplate.empty())
                SelectTemplate(kFadeInTemplate, s.FadeInTemplate);
            if (!s.FadeOutTemplate.empty())
                SelectTemplate(kFadeOutTemplate, s.FadeOutTemplate);
        }
        UpdateBox(kFadeInTemplate);
        UpdateBox(kFadeOutTemplate);
    }
    // Comes last because the enabling is worked out from the selections made above.
    UpdateEnabling();
}

// Starts from m_Settings so that fields without a control pass through, then resets what must not
// be carried over. For example, kind 0 with fade-in position 3 gives type 1 and Value1 = 0, the
// reversed order.
CText2MovementSettings CText2MovementParams::ReadControls() const {
    CText2MovementSettings s = m_Settings;
    s.Mode = std::uint8_t(m_nKind);
    s.AddSprite = 0;
    s.Value3 = -1;
    s.FadeInTemplate.clear();
    s.FadeOutTemplate.clear();
    if (!m_hWnd)
        return s;
    const int in = Choice(*this, kFadeIn), out = Choice(*this, kFadeOut);
    const auto edit = [&](UINT id) { return std::int32_t(GetDlgItemInt(id)); };
    s.FirstValue = std::max(0, Choice(*this, kLineType));
    s.OwnFirstTime = FadeTypeOf(m_nKind, in);
    s.OwnSecondTime = FadeTypeOf(m_nKind, out);
    // The same one-way rule as in WriteControls: when both sides are set, the fade-in wins.
    if (m_nKind == 2 && s.OwnFirstTime != 0)
        s.OwnSecondTime = 0;
    // The time is kept for position 1 although its type is 0, as it is what tells "All at once"
    // from "None" when the record is shown again.
    s.FirstTime = Enabled(*this, kFadeIn) && in > 0 ? edit(kFadeInSpan) : 0;
    s.SecondTime = Enabled(*this, kFadeOut) && out > 0 ? edit(kFadeOutSpan) : 0;
    if (m_nKind == 2) {
        // Only the reversed entry clears the forward flag. It sits at position 2 in the short list
        // of kind 2 and at position 3 in the others.
        s.Value1 = in != 2;
        s.Value2 = out != 2;
        s.TextBlocks = 1;
        s.FadeInDuration = s.FadeOutDuration = 0;
        if (const int effect = Choice(*this, kEffect); effect > 0)
            s.Value3 = effect == 1 ? kLensFlare : kBokehGlare;
    } else {
        s.Value1 = in != 3;
        s.Value2 = out != 3;
    }
    if (m_nKind == 0 || m_nKind == 3) {
        // The effect duration is taken whenever the side fades, even without a template; whether a
        // template uid is stored is decided separately below.
        s.FadeInDuration = in > 0 ? edit(kFadeInEffect) : 0;
        if (in <= 0)
            s.FirstTime = 0;
        s.FadeOutDuration = out > 0 ? edit(kFadeOutEffect) : 0;
        if (out <= 0)
            s.SecondTime = 0;
        s.FirstValue = 0;
        s.TextBlocks = std::max(0, Choice(*this, kSplit)) + GetSplitOffset();
        // A template is stored only if the text is split, the side fades and its effect duration
        // is above zero. Otherwise the uid stays empty, whatever the list shows.
        if (s.TextBlocks != 0) {
            if (Choice(*this, kFadeInTemplate) > 0 && in > 0 && s.FadeInDuration > 0)
                s.FadeInTemplate = ChosenTemplate(kFadeInTemplate);
            if (Choice(*this, kFadeOutTemplate) > 0 && out > 0 && s.FadeOutDuration > 0)
                s.FadeOutTemplate = ChosenTemplate(kFadeOutTemplate);
        }
    } else if (m_nKind == 1) {
        s.TextBlocks = 1;
        // For curves the duration counts only with the "Duration" entry chosen; 0 is what
        // WriteControls later reads as "None".
        s.FadeInDuration = in > 0 && Choice(*this, kFadeInTemplate) > 0 ? edit(kFadeInEffect) : 0;
        s.FadeOutDuration =
            out > 0 && Choice(*this, kFadeOutTemplate) > 0 ? edit(kFadeOutEffect) : 0;
    }
    // An overlap needs pieces that follow one another, so "All at once", being type 0, stores 0
    // even when the edit holds a number.
    s.StartOffset1 = s.OwnFirstTime != 0 ? edit(kFadeInOverlap) : 0;
    s.StartOffset2 = s.OwnSecondTime != 0 ? edit(kFadeOutOverlap) : 0;
    const bool light = Enabled(*this, kEffect) && Choice(*this, kEffect) > 0;
    // A light effect excludes hiding the text, so the check mark is ignored then, even if it is
    // still set.
    s.Switch1 = Enabled(*this, kHideText) && dlg::IsChecked(*this, kHideText) && !light ? 1 : 0;
    s.Switch2 = dlg::IsChecked(*this, kAutoPreview) ? 1 : 0;
    return s;
}

// Works out every state afresh from the current selections, so it can be called after any change
// and any number of times.
void CText2MovementParams::UpdateEnabling() {
    if (!m_hWnd)
        return;
    const bool pieces = m_nKind == 0 || m_nKind == 3;
    const int split = std::max(0, Choice(*this, kSplit)) + GetSplitOffset();
    // In the kinds that split the text, the fades are open only once a split is chosen; curves and
    // tracking points need none.
    const bool lists = !pieces || split != 0;
    const int inType = FadeTypeOf(m_nKind, Choice(*this, kFadeIn));
    const int outType = FadeTypeOf(m_nKind, Choice(*this, kFadeOut));
    const int in = Choice(*this, kFadeIn), out = Choice(*this, kFadeOut);
    dlg::Enable(*this, kEffect, m_nKind == 2);
    dlg::Enable(*this, kLineType, m_nKind == 1 || m_nKind == 2);
    dlg::Enable(*this, kSplit, pieces);
    // For tracking points a chosen fade on one side locks the other side's list. The list in use
    // stays open, so it can be set back to "None" to release the other.
    dlg::Enable(*this, kFadeIn, lists && !(m_nKind == 2 && outType != 0));
    dlg::Enable(*this, kFadeOut, lists && !(m_nKind == 2 && inType != 0));
    // Span and overlap depend on the type and not on the position, so they stay grey for "All at
    // once".
    dlg::Enable(*this, kFadeInSpan, lists && inType != 0);
    dlg::Enable(*this, kFadeInOverlap, lists && inType != 0);
    dlg::Enable(*this, kFadeOutSpan, lists && outType != 0);
    dlg::Enable(*this, kFadeOutOverlap, lists && outType != 0);
    // Here the position counts: "All at once" may carry a template or effect duration although its
    // type is 0.
    const auto effectList = [&](int choice) {
        return pieces ? split != 0 && choice > 0 : m_nKind == 1 && choice > 0;
    };
    const bool inList = effectList(in), outList = effectList(out);
    dlg::Enable(*this, kFadeInTemplate, inList);
    dlg::Enable(*this, kFadeOutTemplate, outList);
    dlg::Enable(*this, kFadeInEffect, m_nKind != 2 && inList && Choice(*this, kFadeInTemplate) > 0);
    dlg::Enable(*this, kFadeOutEffect,
                m_nKind != 2 && outList && Choice(*this, kFadeOutTemplate) > 0);
    // A lens flare or bokeh glare rules out both hiding the text and moving to a sprite;
    // ReadControls drops the hide switch by the same condition.
    const bool light = m_nKind == 2 && Choice(*this, kEffect) > 0;
    dlg::Enable(*this, kHideText, !light);
    dlg::Enable(*this, kMoveToSprite, !light);
    dlg::Enable(*this, kAccept, !(m_nKind == 3 && split == 0));
    const EffectTemplate* fadeOut = FindTemplate(ChosenTemplate(kFadeOutTemplate));
    // Copying towards the fade-in side needs a template that can fade in, the condition CopySide
    // checks too. The opposite direction has no such demand.
    dlg::Enable(*this, kCopyFromOut,
                inList && outList && m_nKind != 1 && fadeOut && fadeOut->FadeIn);
    dlg::Enable(*this, kCopyFromIn, inList && outList && m_nKind != 1);
    // The thumbnails dim with their sides.
    UpdateBox(kFadeInTemplate);
    UpdateBox(kFadeOutTemplate);
}

// AddSprite is left out, since it is decided only by the button that ends the page. A new field of
// the record must be added here, or its changes will not mark the preview as outdated.
bool CText2MovementParams::SameRecord(const CText2MovementSettings& a,
                                      const CText2MovementSettings& b) {
    return a.FirstValue == b.FirstValue && a.Mode == b.Mode && a.TextBlocks == b.TextBlocks &&
           a.OwnFirstTime == b.OwnFirstTime && a.OwnSecondTime == b.OwnSecondTime &&
           a.Switch1 == b.Switch1 && a.Switch2 == b.Switch2 && a.StartOffset1 == b.StartOffset1 &&
           a.StartOffset2 == b.StartOffset2 && a.FirstTime == b.FirstTime && a.Value1 == b.Value1 &&
           a.SecondTime == b.SecondTime && a.Value2 == b.Value2 &&
           a.FadeInDuration == b.FadeInDuration && a.FadeOutDuration == b.FadeOutDuration &&
           a.Value3 == b.Value3 && a.FadeInTemplate == b.FadeInTemplate &&
           a.FadeOutTemplate == b.FadeOutTemplate;
}

// Tells the host once per change that the shown preview no longer matches. While the host already
// shows its message nothing is compared, and the remembered record stays as it was.
void CText2MovementParams::Compare() {
    if (!m_pHost || m_pHost->IsPreviewMessageShown())
        return;
    const CText2MovementSettings now = ReadControls();
    if (SameRecord(now, m_LastPreviewed))
        return;
    // Stored before the host is told, so a second call with unchanged controls stays silent.
    m_LastPreviewed = now;
    m_pHost->PreviewOutdated();
}

void CText2MovementParams::OnPreview() {
    if (!m_bInitialised || !m_pHost)
        return;
    CText2MovementSettings s = ReadControls();
    // The preview of tracking points leaves the text visible; only the copy is changed, so the
    // user's switch still goes into the final record.
    if (m_nKind == 2)
        s.Switch1 = 0;
    m_pHost->PreviewFromPage(s);
}

// The common end of changes made on the page: a new preview when auto preview is on, else a check
// whether the shown one is out of date. During the filling of the page it does nothing.
void CText2MovementParams::React() {
    if (!m_bInitialised)
        return;
    if (dlg::IsChecked(*this, kAutoPreview))
        OnPreview();
    else
        Compare();
}

void CText2MovementParams::OnListChanged() {
    UpdateEnabling();
    React();
}

void CText2MovementParams::OnEffectChanged() {
    UpdateBox(kFadeInTemplate);
    UpdateBox(kFadeOutTemplate);
    UpdateEnabling();
    React();
}

void CText2MovementParams::OnFadeChanged() {
    UpdateEnabling();
    React();
}

// Switching auto preview on starts no preview by itself; the next change in another control does,
// through React.
void CText2MovementParams::OnAutoPreview() {
    Compare();
}

void CText2MovementParams::OnEditLeft() {
    // Leaving an edit box re-runs the preview (or marks it out of date).
    if (m_bInitialised)
        React();
}

// Returns true for 0, "None", which changes nothing, and false for a number outside the list or a
// template that cannot be used. In the false cases the controls keep their values.
bool CText2MovementParams::ApplyPreset(int index) {
    if (index <= 0 || std::size_t(index) > m_Presets.size())
        return index == 0;
    // A copy, because a failed download clears fields below and the stored preset has to stay
    // complete for the next try.
    CText2MovementSettings s = m_Presets[std::size_t(index - 1)].Settings;
    // Its templates must be in the catalogue; one found by uid must be there already, one found
    // by node name is downloaded first, and still without its file it is left out.
    struct Wanted {
        // uid and duration point into the local record and entry points into m_Templates, so no
        // template may be added while these are held.
        std::string* uid;
        std::int32_t* duration;
        const EffectTemplate* entry;
    };
    std::vector<Wanted> fetch;
    for (const auto& [uid, key, fallback, duration] :
         {std::tuple{&s.FadeInTemplate, "Errors.ErrorFindFadein", "Error when open fadein template",
                     &s.FadeInDuration},
          std::tuple{&s.FadeOutTemplate, "Errors.ErrorFindFadeout",
                     "Error when open fadeout template", &s.FadeOutDuration}}) {
        if (uid->empty())
            continue;
        const EffectTemplate* t = FindTemplate(*uid);
        if (!t || (!t->Present && !t->ByNode)) {
            ShowMessage(key, fallback);
            return false;
        }
        // Present templates need no step. What is collected here was found by node name and lacks
        // only its file.
        if (!t->Present)
            fetch.push_back({uid, duration, t});
    }
    if (!fetch.empty()) {
        // Fade-out first, then fade-in.
        std::vector<std::string> nodes, names;
        // A template used on both sides is requested once, yet both sides are judged by the same
        // answer below.
        for (auto it = fetch.rbegin(); it != fetch.rend(); ++it)
            if (std::find(nodes.begin(), nodes.end(), it->entry->Uid) == nodes.end()) {
                nodes.push_back(it->entry->Uid);
                names.push_back(it->entry->Name);
            }
        // The answer is compared with the requested uids. Without a host nothing arrives, and each
        // wanted template counts as failed.
        const std::vector<std::string> arrived =
            m_pHost ? m_pHost->FetchTemplates(nodes, names) : std::vector<std::string>{};
        bool failed = false;
        for (const Wanted& w : fetch) {
            if (std::find(arrived.begin(), arrived.end(), w.entry->Uid) != arrived.end()) {
                // Marks the template as present, so applying the preset again does not download it
                // a second time.
                for (EffectTemplate& t : m_Templates)
                    if (t.Uid == w.entry->Uid)
                        t.Present = true;
                continue;
            }
            // A missing template costs only its own side's effect: uid and effect duration are
            // cleared, and the rest of the preset is still applied. One message covers both sides.
            failed = true;
            w.uid->clear();
            *w.duration = 0;
        }
        if (failed)
            ShowMessage("Errors.ErrorWhenDownload", "Error when download templates");
    }
    // A preset sets the conversion, never the page's own switches.
    s.Mode = std::uint8_t(m_nKind);
    s.Switch1 = dlg::IsChecked(*this, kHideText) ? 1 : 0;
    s.Switch2 = dlg::IsChecked(*this, kAutoPreview) ? 1 : 0;
    WriteControls(s, true);
    // Needed when the call did not come from the list itself, as with the "preset" number of
    // ApplyAnswer.
    if (m_hWnd)
        Choose(*this, kPreset, index);
    return true;
}

// Changes only how the two boxes are dimmed; the chosen templates stay. Unchanged flags return
// early and spare the redraw.
void CText2MovementParams::SetUnfit(bool fadeIn, bool fadeOut) {
    if (m_bUnfit[0] == fadeIn && m_bUnfit[1] == fadeOut)
        return;
    m_bUnfit[0] = fadeIn;
    m_bUnfit[1] = fadeOut;
    UpdateBox(kFadeInTemplate);
    UpdateBox(kFadeOutTemplate);
}

// When m_ShowMessage is set it receives the key alone, and no message box opens.
void CText2MovementParams::ShowMessage(const char* key, const char* fallback) {
    if (m_ShowMessage)
        m_ShowMessage(key);
    else
        MessageBoxText(dlg::Key(key, fallback), 0x30, this);
}

void CText2MovementParams::OnPresetChanged() {
    ApplyPreset(Choice(*this, kPreset));
    React();
}

// Copies the template only, not the fade mode or the times. With nothing chosen on the source side
// the target goes to "None"; a template that cannot fade in leaves the fade-in side as it was. The
// uid is held as a copy because SelectTemplate may add to m_Templates and void t.
void CText2MovementParams::CopySide(UINT from, UINT to) {
    const std::string uid = ChosenTemplate(from);
    const EffectTemplate* t = FindTemplate(uid);
    if (t && (to == kFadeOutTemplate || t->FadeIn))
        SelectTemplate(to, uid);
    else if (!t)
        Choose(*this, to, 0);
    UpdateBox(to);
    UpdateEnabling();
    React();
}

void CText2MovementParams::OnCopyFromFadeOut() {
    CopySide(kFadeOutTemplate, kFadeInTemplate);
}

void CText2MovementParams::OnCopyFromFadeIn() {
    CopySide(kFadeInTemplate, kFadeOutTemplate);
}

// The flag is set before OnOK, which reads it, so an earlier choice of the sprite button cannot
// linger.
void CText2MovementParams::OnAccept() {
    m_bSprite = false;
    OnOK();
}

void CText2MovementParams::OnMoveToSprite() {
    m_bSprite = true;
    OnOK();
}

void CText2MovementParams::OnOK() {
    // The call can arrive without a click on the button, for instance by the Enter key, so the
    // button's state is tested here too. The sprite button has its own enabling and passes.
    if (!Enabled(*this, kAccept) && !m_bSprite)
        return;
    // The record is taken before the host ends the window, as the controls are gone afterwards.
    // AddSprite follows because ReadControls resets it.
    m_Settings = ReadControls();
    m_Settings.AddSprite = m_bSprite ? 1 : 0;
    if (m_pHost)
        m_pHost->EndFromPage(wk::IDOK);
}

// m_Settings is not written here, so changes made in the controls are dropped.
void CText2MovementParams::OnCancel() {
    if (m_pHost)
        m_pHost->EndFromPage(wk::IDCANCEL);
}

// A preset is applied first and the single fields after it, so an answer can name a preset and
// override parts of it.
void CText2MovementParams::ApplyAnswer(const std::string& json) {
    double v = 0;
    if (dlg::JsonNumber(json, "preset", v))
        ApplyPreset(ToInt(v));
    // Starting from the controls, a key that is absent keeps the value shown on the page,
    // including what the preset has just set.
    CText2MovementSettings s = ReadControls();
    // Ties each stored name to its field in the local record. The values are the record's own, not
    // list positions: the split mode, for instance, still has the offset in it.
    const struct {
        const char* key;
        std::int32_t* value;
    } numbers[] = {
        {"TextConvertLineType", &s.FirstValue},
        {"TextConvertSplitMode", &s.TextBlocks},
        {"TextConvertFadeinType", &s.OwnFirstTime},
        {"TextConvertFadeoutType", &s.OwnSecondTime},
        {"TextConvertOverlapFadein", &s.StartOffset1},
        {"TextConvertOverlapFadeout", &s.StartOffset2},
        {"TextConvertFadeinSplit", &s.FirstTime},
        {"TextConvertFadeinSplitFw", &s.Value1},
        {"TextConvertFadeoutSplit", &s.SecondTime},
        {"TextConvertFadeoutSplitFw", &s.Value2},
        {"TextConvertFadeinEffectDur", &s.FadeInDuration},
        {"TextConvertFadeoutEffectDur", &s.FadeOutDuration},
        {"TextConvertEffectID", &s.Value3},
    };
    for (const auto& n : numbers)
        if (dlg::JsonNumber(json, n.key, v))
            *n.value = ToInt(v);
    if (dlg::JsonNumber(json, "TextConvertHideText", v))
        s.Switch1 = v != 0;
    if (dlg::JsonNumber(json, "TextConvertAutopreview", v))
        s.Switch2 = v != 0;
    // Not part of the controls: the flag waits in the page until OnOK turns it into AddSprite.
    if (dlg::JsonNumber(json, "MoveToSprite", v))
        m_bSprite = v != 0;
    std::string uid;
    if (dlg::JsonString(json, "TextConvertFadeinUID", uid))
        s.FadeInTemplate = uid;
    if (dlg::JsonString(json, "TextConvertFadeoutUID", uid))
        s.FadeOutTemplate = uid;
    // The answer goes through the controls and not straight into m_Settings, so the page's limits
    // and enabling apply: a span of 999999 for a source of 4000 ms is entered as 4000.
    WriteControls(s, true);
}

} // namespace qc::ui
