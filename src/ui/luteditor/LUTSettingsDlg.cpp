/*
 * Runs a modal editor for a colour LUT resource, holding the edits in m_Working until the user
 * accepts or cancels. Panes report changes over the shared m_Bus to OnPaneEvent, which updates the
 * current stage and calls RebuildPreview to bake the record into the resource's tables and redraw
 * the scene objects that use it. The resource keeps its own record during previews, so OnCancel
 * can make the old tables again, while OnOK stores m_Working for good. Undo and redo are stacks of
 * whole records. Scene access goes through the callbacks of GetLutDialogServices, and closing
 * saves the layout and puts the time cursor back before EndDialog.
 */
#include "ui/luteditor/LUTSettingsDlg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/langstrings/LanguageManager.h"
#include "formats/lut/ResourceLUT.h"
#include "model/container/ObjectsContainer.h"
#include "model/entities/UndoItem.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/BaseObject.h"
#include "platform/win/Log.h"
#include "platform/window/core/Messages.h"
#include "platform/window/core/WindowPlacement.h"
#include "settings/appregistry/RegistrySettings.h"
#include "settings/params/AppParams.h"
#include "ui/colorpages/CurvePagesCommon.h"
#include "ui/controls/DialogKit.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/luteditor/ColorAdjustmentsPane.h"
#include "ui/luteditor/ColorCorrectionCoeffsPane.h"
#include "ui/luteditor/ColorCorrectionPane.h"
#include "ui/luteditor/PaneManager.h"
#include "ui/luteditor/SpiderwebHistogram.h"
#include "ui/resdialogs/DialogSupport.h"
#include "ui/resdialogs/ResourceSettingsDlg.h"
#include "ui/taskmessage/MessageBoxes.h"
#include "ui/uihelpers/MenuResource.h"
#include "ui/uihelpers/ThemedWindows.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

namespace {

// Control and command identifiers, which the template, the message map and the resize rules must
// agree on. kExportSource has no control in the template; it arrives as a choice from the export
// button's menu.
enum : UINT {
    kTitleLabel = 2245,
    kTitle = 2246,
    kStageCombo = 2507,
    kAddStage = 2505,
    kRemoveStage = 2506,
    kUndo = 2467,
    kRedo = 2468,
    kResetAll = 2454,
    kPlaceholder = 2469,
    kImport = 2262,
    kExport = 2253,
    kExportSource = 2261,
    kResetLayout = 2509,
    kTimeSlider = 1089,
    kOK = 2453,
};

// Gives null both for an empty reference and for a resource of another type, so one test by the
// caller covers the two cases.
formats::CResourceLUT* LutOf(const ResourceObjectRef& r) {
    return dynamic_cast<formats::CResourceLUT*>(r.Get());
}

// Builds the dialog layout in code; the constructor registers it under IDD_LUT_SETTINGS. The frame
// is sizable, which is why OnInitDialog gives the controls resize rules.
wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.id = IDD_LUT_SETTINGS;
    t.size = SIZE{580, 268};
    t.caption = dlg::Key("Histogram.LUTSettings", "LUT settings");
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU | wk::WS_THICKFRAME;
    t.items.push_back(dlg::Label(kTitleLabel, ColorPageText("Title:"), RECT{7, 9, 30, 19}));
    t.items.push_back(dlg::EditBox(kTitle, RECT{32, 7, 200, 19}));
    t.items.push_back(dlg::Item(kStageCombo, "ComboBox", RECT{210, 7, 290, 19},
                                wk::CBS_DROPDOWNLIST | wk::WS_VSCROLL | wk::WS_TABSTOP));
    t.items.push_back(dlg::Button(kAddStage, "+", RECT{294, 6, 308, 20}));
    t.items.push_back(dlg::Button(kRemoveStage, "-", RECT{310, 6, 324, 20}));
    t.items.push_back(dlg::Button(kUndo, ColorPageText("Undo"), RECT{504, 6, 518, 20}));
    t.items.push_back(dlg::Button(kRedo, ColorPageText("Redo"), RECT{520, 6, 534, 20}));
    t.items.push_back(dlg::Button(kResetAll, ColorPageText("Reset all"), RECT{536, 6, 550, 20}));
    t.items.push_back(dlg::Button(kResetLayout, "", RECT{558, 6, 572, 20}));
    t.items.push_back(dlg::Label(kPlaceholder, "", RECT{7, 26, 573, 240}));
    // The placeholder only reserves the rectangle for the pane manager. It is never shown;
    // OnInitDialog measures it and then destroys it.
    t.items.back().style &= ~DWORD(wk::WS_VISIBLE);
    t.items.push_back(dlg::Button(kImport, ColorPageText("Import..."), RECT{7, 247, 67, 261}));
    t.items.push_back(dlg::Button(kExport, ColorPageText("Export..."), RECT{71, 247, 141, 261}));
    t.items.push_back(
        dlg::Item(kTimeSlider, wk::kTrackBarClass, RECT{150, 247, 450, 261}, wk::WS_TABSTOP));
    t.items.push_back(
        dlg::Button(kOK, ColorPageText("OK"), RECT{459, 247, 514, 261}, wk::BS_DEFPUSHBUTTON));
    t.items.push_back(dlg::Button(wk::IDCANCEL, ColorPageText("Cancel"), RECT{518, 247, 573, 261}));
    return t;
}

// The objects that use the resource, depth first through the children.
void CollectUsers(CBaseObject* object, const IResource* lut, std::vector<int>& out) {
    if (!object)
        return;
    // An object is listed before its children, and a match does not stop the descent, so a parent
    // and its child can both be in the list.
    if (object->HasResource(lut, false))
        out.push_back(object->GetObjectId());
    for (CBaseObject* child : object->GetChildren().GetObjects())
        CollectUsers(child, lut, out);
}

// Negative ids stand for no object. Callers keep ids rather than pointers and look them up again
// at each use, so an object that has left the container comes back as null.
CBaseObject* FindObject(CObjectsContainer* c, int id) {
    return c && id >= 0 ? c->GetObjectByID(id) : nullptr;
}

constexpr UINT kPreviewTimer = 125;

} // namespace

// One shared instance, built on the first call and handed out by reference. Its callbacks may be
// empty, so test each one before calling it, as the methods here do.
LutDialogServices& GetLutDialogServices() {
    static LutDialogServices services;
    return services;
}

// OK uses its own identifier kOK, so the button reaches OnOK through this map. The undo, redo and
// stage buttons are bound here too, while events from the panes come over m_Bus instead.
WK_BEGIN_MESSAGE_MAP(CLUTSettingsDlg, wk::Dialog)
WK_ON_BN_CLICKED(kOK, OnOK)
WK_ON_BN_CLICKED(kExport, OnExport)
WK_ON_COMMAND(kExportSource, OnExportSource)
WK_ON_NOTIFY(wk::kSplitButtonDropDown, kExport, OnExportDropDown)
WK_ON_BN_CLICKED(kResetLayout, OnResetLayout)
WK_ON_MESSAGE(wk::WM_KICKIDLE, OnKickIdle)
WK_ON_WM_HSCROLL()
WK_ON_WM_TIMER()
WK_ON_BN_CLICKED(kImport, OnImport)
WK_ON_BN_CLICKED(kUndo, OnUndo)
WK_ON_BN_CLICKED(kRedo, OnRedo)
WK_ON_BN_CLICKED(kResetAll, OnResetAll)
WK_ON_BN_CLICKED(kAddStage, OnAddStage)
WK_ON_BN_CLICKED(kRemoveStage, OnRemoveStage)
WK_ON_CONTROL(wk::CBN_SELCHANGE, kStageCombo, OnStageChange)
WK_END_MESSAGE_MAP()

CLUTSettingsDlg::CLUTSettingsDlg(wk::Wnd* parent) : wk::Dialog(IDD_LUT_SETTINGS, parent) {
    // The template has to be registered before the dialog is created from its identifier.
    dlg::EnsureTemplate(IDD_LUT_SETTINGS, MakeTemplate);
    m_pCoeffs = std::make_unique<CThemedFrame<CColorCorrectionCoeffsPane>>();
    m_pAdjustments = std::make_unique<CThemedFrame<CColorAdjustmentsPane>>();
    m_pWeb = std::make_unique<CThemedFrame<CColorCorrectionPane>>();
    m_pHistogram = std::make_unique<CThemedFrame<CColorHistogramPane>>();
    m_pManager = std::make_unique<CThemedFrame<CPaneManager>>();
    // The handler captures this, so the connection is kept in a member and must be cut before the
    // dialog's members go.
    m_BusConnection = m_Bus.connect([this](double* p, int code) { OnPaneEvent(p, code); });
}

CLUTSettingsDlg::~CLUTSettingsDlg() {
    // Disconnecting comes first, so that nothing sent while the panes are torn down can call back
    // into a half destroyed dialog.
    m_BusConnection.disconnect();
    if (m_pHistogram)
        m_pHistogram->LeaveService();
}

// Binds the controls, wires the panes to the bus and the scene, creates the pane manager and loads
// the resource's record into m_Working. The preview stays off until m_bInitialised is set at the
// end, so filling the controls does not rebake the tables.
BOOL CLUTSettingsDlg::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    const std::string suffix = settings::GetThemeSuffix(settings::GetAppParams().IconSet);
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, kStageCombo, m_Stages);
    // Binds one icon button. The plus and minus buttons lose their captions; the others have
    // theirs moved to a tooltip, so the text of the template still serves as the hint.
    auto icon = [&](CXTPButtonEx& b, UINT id, const char* name, bool clearCaption) {
        wk::DDX_Control(&dx, id, b);
        if (clearCaption)
            b.SetWindowText("");
        else
            MoveCaptionToTooltip(&b);
        b.SetFlatStyle(TRUE);
        b.SetSvgIcon(SIZE{0, 0}, name + suffix);
    };
    icon(m_Add, kAddStage, "PLUS_SVG", true);
    icon(m_Remove, kRemoveStage, "MINUS_SVG", true);
    icon(m_UndoButton, kUndo, "STANDARD_UNDO", false);
    icon(m_RedoButton, kRedo, "STANDARD_REDO", false);
    icon(m_ResetAll, kResetAll, "IDR_SVG_RESETALL", false);
    wk::DDX_Control(&dx, kResetLayout, m_ResetLayout);
    m_ResetLayout.SetFlatStyle(TRUE);
    m_ResetLayout.SetSvgIcon(SIZE{0, 0}, "APP_PANES_POSITIONS" + suffix);
    m_ResetLayout.SetTooltip(dlg::Key("Histogram.ResetLayout", "Reset panes layout"));
    wk::DDX_Control(&dx, kExport, m_Export);
    wk::DDX_Control(&dx, kTimeSlider, m_Time);
    // The slider counts thousandths of the sample object's duration, whatever its length:
    // UpdateTimeSlider and OnTimeSliderMoved both rely on the 0 to 1000 range. It stays hidden
    // until a sample object is found.
    m_Time.SetRange(0, 1000);
    m_Time.SetPos(0);
    m_Time.ShowWindow(wk::SW_HIDE);
    m_pCoeffs->SetPageBus(&m_Bus);
    RECT area{};
    if (wk::Wnd* placeholder = GetDlgItem(kPlaceholder)) {
        // The area must be read before the placeholder is destroyed, and converted to client
        // coordinates because the pane manager is moved there as a child of the dialog.
        placeholder->GetWindowRect(&area);
        ScreenToClient(&area);
        placeholder->DestroyWindow();
    }
    m_pAdjustments->SetPageBus(&m_Bus);
    m_pWeb->SetPageBus(&m_Bus);
    // The scopes in the centre of the pane manager, with the dialog as their host; the three
    // panes docked, tabbed or floated around them.
    const LutDialogServices& services = GetLutDialogServices();
    m_pHistogram->AttachHost(this, true);
    if (services.histogramService)
        m_pHistogram->SetService(services.histogramService());
    m_pHistogram->GetServices().container = services.container;
    m_pHistogram->GetServices().redrawCanvas = services.redrawCanvas;
    // The web pane's histogram shares the service of the scopes pane, so this has to follow the
    // SetService call on m_pHistogram.
    m_pWeb->Histogram().SetService(m_pHistogram->GetService());
    // The sample objects: the scene's objects that use the LUT, by type and name.
    m_pWeb->SetObjectLister([this] {
        std::vector<std::pair<int, std::string>> list;
        const LutDialogServices& s = GetLutDialogServices();
        CObjectsContainer* c = s.container ? s.container() : nullptr;
        for (int id : CollectObjectsUsingLut())
            if (CBaseObject* o = FindObject(c, id))
                list.emplace_back(id, o->GetTypeAndName());
        return list;
    });
    m_pWeb->SetObjectFinder([](int id) {
        const LutDialogServices& s = GetLutDialogServices();
        return FindObject(s.container ? s.container() : nullptr, id);
    });
    // The manager gets plain pointers while the dialog keeps ownership. They are set before Create
    // and CreatePanes, which come next.
    m_pManager->m_pCentral = m_pHistogram.get();
    m_pManager->m_pControl = m_pWeb.get();
    m_pManager->m_pCoefficients = m_pCoeffs.get();
    m_pManager->m_pAdjustments = m_pAdjustments.get();
    if (m_pManager->Create(IDD_LUT_PANE_MANAGER, this)) {
        // The manager takes over the identifier of the destroyed placeholder, so the resize rule
        // for kPlaceholder applies to it.
        m_pManager->SetDlgCtrlID(kPlaceholder);
        m_pManager->MoveWindow(area, FALSE);
        m_pManager->ShowWindow(wk::SW_SHOW);
        m_pManager->CreatePanes();
        SetResize(kPlaceholder, 0, 0, 1, 1);
    }
    SetResize(kTitle, 0, 0, 0, 0);
    for (UINT id : {UINT(kUndo), UINT(kRedo), UINT(kResetAll), UINT(kResetLayout)})
        SetResize(id, 1, 0, 1, 0);
    SetResize(kImport, 0, 1, 0, 1);
    SetResize(kTimeSlider, 0, 1, 1, 1);
    // The cursor time is remembered here, before a slider update from the open dialog can move it.
    // RestoreCursorTime brings it back on closing.
    if (services.cursorTime)
        m_nSavedCursor = services.cursorTime();
    SetResize(kExport, 0, 1, 0, 1);
    SetResize(kOK, 1, 1, 1, 1);
    SetResize(wk::IDCANCEL, 1, 1, 1, 1);
    SetDlgItemText(kTitle, DefaultTitle());
    if (formats::CResourceLUT* lut = LutOf(m_Resource))
        lut->GetAdjustments(m_Working);
    // At least one stage must exist from here on: Stage() indexes the vector without a check, and
    // OnRemoveStage refuses to take the last one.
    if (m_Working.m_Stages.empty())
        m_Working.m_Stages.resize(1);
    // A stored stage index may be out of range for the stages present. With two stages, an index
    // of 5 becomes 1 and an index of -1 becomes 0.
    m_Working.m_CurrentStage =
        std::clamp(m_Working.m_CurrentStage, 0, int(m_Working.m_Stages.size()) - 1);
    if (wk::WindowPlacement placement; wk::LoadWindowPlacement(PlacementKey(), placement))
        MoveWindow(placement.normal);
    else
        dlg::CenterOnOwner(*this);
    UpdateStageControls();
    UpdateUndoButtons();
    m_pWeb->RefreshObjectList();
    if (m_nSampleObject >= 0)
        m_pWeb->Histogram().RegisterHistogramRequest(); // the web's size is final now
    m_bInitialised = true;
    return TRUE;
}

// ---- panes and preview --------------------------------------------------------------------------

std::vector<int> CLUTSettingsDlg::CollectObjectsUsingLut() const {
    std::vector<int> ids;
    const LutDialogServices& services = GetLutDialogServices();
    CObjectsContainer* c = services.container ? services.container() : nullptr;
    if (!c || !m_Resource)
        return ids;
    // Container entries that are not a CBaseObject become null in the cast, and CollectUsers skips
    // them.
    for (int i = 0; i < c->GetSize(); ++i)
        CollectUsers(dynamic_cast<CBaseObject*>(c->GetAt(i)), m_Resource.Get(), ids);
    return ids;
}

// Switches the sample object in a fixed order: take our mark off the old one, note the state of
// the new one, then let the scopes, the web histogram and the slider follow. A negative id clears
// the sample and hides the slider.
void CLUTSettingsDlg::SetSampleObject(int id) {
    const LutDialogServices& services = GetLutDialogServices();
    CObjectsContainer* c = services.container ? services.container() : nullptr;
    // The mark is removed only if this dialog caused it; an object that was already a scope source
    // before stays one.
    if (CBaseObject* old = FindObject(c, m_nSampleObject); old && m_bMarkedSample)
        old->SetScopeSource(false);
    // The member must change before UpdateTimeSlider runs, because OnTimeSliderMoved reads the
    // object from m_nSampleObject and not from an argument.
    m_nSampleObject = id;
    CBaseObject* sample = FindObject(c, id);
    // The scopes pane marks the object it watches; the mark goes again when it was ours.
    m_bMarkedSample = sample && !sample->IsScopeSource();
    if (m_pHistogram->GetSafeHwnd() && id >= 0) {
        m_pHistogram->SetWatchedObject(id, true);
        m_pHistogram->RegisterScopeRequest();
    }
    m_pWeb->Histogram().SetObjectId(id);
    if (id >= 0)
        m_pWeb->Histogram().RegisterHistogramRequest();
    UpdateTimeSlider(id);
}

// Shows the slider at the position of the scene's cursor within the object, or stops the pending
// redraw and hides the slider if there is no such object.
void CLUTSettingsDlg::UpdateTimeSlider(int objectId) {
    if (!m_Time.GetSafeHwnd())
        return;
    const LutDialogServices& services = GetLutDialogServices();
    CObjectsContainer* c = services.container ? services.container() : nullptr;
    CBaseObject* o = FindObject(c, objectId);
    if (!o) {
        if (m_nTimer)
            KillTimer(m_nTimer);
        m_nTimer = 0;
        m_Time.ShowWindow(wk::SW_HIDE);
        return;
    }
    m_Time.ShowWindow(wk::SW_SHOW);
    const std::int64_t start = o->GetAbsoluteStartTime();
    const int duration = o->GetDuration();
    const std::int64_t now = services.cursorTime ? services.cursorTime() : 0;
    // A cursor outside the object leaves the position at 0, and the call below then moves the
    // cursor to the object's start. For a start of 2000, a duration of 5000 and a cursor at 3250
    // the position is 1250 / 5000 * 1000 = 250.
    int pos = 0;
    if (duration > 0 && now >= start && now <= start + duration)
        pos = int(std::lround(double(now - start) / duration * 1000.0));
    m_Time.SetPos(pos);
    OnTimeSliderMoved(true);
}

// Moves the scene's cursor to the slider's place in the sample object. Position 250 in an object
// that starts at 2000 and lasts 5000 gives 2000 + 1250 = 3250. With fromUpdate set no redraw is
// scheduled, as the slider was only following the cursor.
void CLUTSettingsDlg::OnTimeSliderMoved(bool fromUpdate) {
    const LutDialogServices& services = GetLutDialogServices();
    CObjectsContainer* c = services.container ? services.container() : nullptr;
    CBaseObject* o = FindObject(c, m_nSampleObject);
    if (!o || !services.moveCursor)
        return;
    services.moveCursor(int(o->GetAbsoluteStartTime() +
                            std::lround(m_Time.GetPos() * double(o->GetDuration()) * 0.001)));
    // Setting a timer again under the same identifier restarts it, so while the user drags, the
    // redraw waits until the slider has rested for 100 ms.
    if (!fromUpdate)
        m_nTimer = SetTimer(kPreviewTimer, 100);
}

void CLUTSettingsDlg::OnHScroll(UINT, UINT, wk::Wnd* bar) {
    if (bar && bar->m_hWnd == m_Time.m_hWnd)
        OnTimeSliderMoved(false);
}

void CLUTSettingsDlg::OnTimer(UINT_PTR id) {
    if (id != kPreviewTimer)
        return;
    // Windows timers repeat, so this one is killed on its first tick to act once per move.
    // Clearing m_nTimer tells the closing code that none is pending.
    KillTimer(id);
    m_nTimer = 0;
    const LutDialogServices& services = GetLutDialogServices();
    CObjectsContainer* c = services.container ? services.container() : nullptr;
    if (CBaseObject* o = FindObject(c, m_nSampleObject))
        o->InvalidateFromHere();
    else if (c || m_nSampleObject < 0)
        return;
    if (services.redrawCanvas)
        services.redrawCanvas();
}

// Both closing paths call this. The saved time is dropped afterwards, so a second call does
// nothing.
void CLUTSettingsDlg::RestoreCursorTime() {
    const LutDialogServices& services = GetLutDialogServices();
    if (m_nSavedCursor >= 0 && services.moveCursor && (services.container && services.container()))
        services.moveCursor(m_nSavedCursor);
    m_nSavedCursor = -1;
}

void CLUTSettingsDlg::OnScopesEvent(int code) {
    if (code == kScopesFrameRequest)
        RefreshEditedObjects(true);
}

// Idle time drives the histograms: requests registered elsewhere in the dialog are worked off
// here, which keeps the slow part out of the edit handlers.
LRESULT CLUTSettingsDlg::OnKickIdle(WPARAM, LPARAM) {
    if (m_pHistogram->GetSafeHwnd())
        m_pHistogram->StartTimer();
    m_pWeb->Histogram().ProcessHistogram();
    return 0;
}

// Makes every scene object that uses the LUT draw again and returns how many there were. The
// canvas is redrawn once after the loop rather than once per object.
int CLUTSettingsDlg::RefreshEditedObjects(bool redraw) {
    const LutDialogServices& services = GetLutDialogServices();
    CObjectsContainer* c = services.container ? services.container() : nullptr;
    if (!c)
        return 0;
    int count = 0;
    for (int id : CollectObjectsUsingLut())
        if (CBaseObject* o = FindObject(c, id)) {
            // The object's copy of the tables and its drawn picture go (as a new LUT in its
            // grid does), so it draws with the new tables.
            o->InvalidateCache(true);
            o->GetBufferedImage().Release();
            o->InvalidateFromHere();
            ++count;
        }
    if (redraw && services.redrawCanvas)
        services.redrawCanvas();
    return count;
}

// Shows m_Working in the scene without committing it. A resource that is not a LUT, or one of type
// 1, which OnImport also turns away with its 1D message, gets no preview.
void CLUTSettingsDlg::RebuildPreview(bool refreshObjects) {
    formats::CResourceLUT* lut = LutOf(m_Resource);
    if (!lut || lut->GetLUTType() == 1)
        return;
    // The working record is baked into the resource's tables; its own record and name come back.
    colorweb::CColorWebData own;
    lut->GetAdjustments(own);
    const std::string name = lut->m_strFileName;
    // SetAdjustments takes its argument by move, so a copy is handed over and m_Working stays
    // intact for further edits.
    colorweb::CColorWebData working = m_Working;
    lut->SetAdjustments(std::move(working));
    lut->SetLUTMD5({});
    // The cached tables must go before AssignLUT, and the working record must already be in place,
    // since the new tables are made from the record the resource holds at that moment.
    lut->ReleaseCachedTables();
    lut->AssignLUT(false, true);
    lut->SetAdjustments(std::move(own));
    lut->m_strFileName = name;
    // OnCancel reads this count to know that the tables were touched, even if the working record
    // has since returned to the resource's own.
    ++m_nPreviews;
    if (m_nSampleObject >= 0)
        m_pWeb->Histogram().RegisterHistogramRequest();
    if (refreshObjects)
        RefreshEditedObjects(true);
    NotifyPreview();
}

// Announces a new preview on the bus, but not twice in a row for equal records. A redraw with
// unchanged settings therefore stays silent.
void CLUTSettingsDlg::NotifyPreview() {
    if (!m_Resource)
        return;
    if (m_LastNotified && m_LastNotified->IsEqual(m_Working, true))
        return;
    m_LastNotified = m_Working;
    // The payload is the resource's address passed as a double pointer. A receiver must go by the
    // event code before touching it and must not read numbers through it.
    m_Bus(reinterpret_cast<double*>(m_Resource.Get()), kLutPreviewEvent);
}

void CLUTSettingsDlg::OnResetLayout() {
    m_pManager->ResetLayout();
}

// Shared by OnOK and OnCancel, and run while the windows still exist, because the layout is read
// from the live pane manager. It also stops sampling and removes the marks that the dialog left on
// scene objects.
void CLUTSettingsDlg::CloseLayout() {
    if (m_nTimer && GetSafeHwnd())
        KillTimer(m_nTimer);
    m_nTimer = 0;
    if (m_pManager->GetSafeHwnd() && m_pManager->IsReady())
        m_pManager->SaveLayout();
    const LutDialogServices& services = GetLutDialogServices();
    CObjectsContainer* c = services.container ? services.container() : nullptr;
    if (CBaseObject* sample = FindObject(c, m_nSampleObject); sample && m_bMarkedSample)
        sample->SetScopeSource(false);
    m_bMarkedSample = false;
    m_pWeb->StopSampling();
    m_pWeb->UnmarkSampleObjects();
    m_pHistogram->LeaveService();
}

// Placement is kept per index, for example CLUTSettingsDlg_2. Without an index callback the key
// ends in 0.
std::string CLUTSettingsDlg::PlacementKey() const {
    const auto& index = GetResourceDialogServices().placementIndex;
    return "CLUTSettingsDlg_" + std::to_string(index ? index() : 0);
}

void CLUTSettingsDlg::SavePlacement() {
    if (!GetSafeHwnd())
        return;
    wk::WindowPlacement placement;
    GetWindowRect(&placement.normal);
    wk::SaveWindowPlacement(PlacementKey(), placement);
}

// The file name without its folder and last extension: Warm.v2.cube gives Warm.v2. It is empty
// without a resource.
std::string CLUTSettingsDlg::DefaultTitle() const {
    if (!m_Resource)
        return {};
    return std::filesystem::path(m_Resource->m_strFileName).stem().string();
}

std::string CLUTSettingsDlg::EditedTitle() const {
    return GetDlgItemText(kTitle);
}

// Unchecked access to the stage being edited. It relies on m_Stages never being empty and on
// m_CurrentStage being in range, which each change of the stage list has to restore before
// anything calls this.
colorweb::CColorWebStage& CLUTSettingsDlg::Stage() {
    return m_Working.m_Stages[std::size_t(m_Working.m_CurrentStage)];
}

// ---- stages -------------------------------------------------------------------------------------

void CLUTSettingsDlg::UpdateStageControls() {
    const int count = int(m_Working.m_Stages.size());
    m_Add.EnableWindow(count < kMaxLutStages);
    m_Remove.EnableWindow(count > 1);
    m_Stages.ResetContent();
    const std::string word = dlg::Key("Histogram.Stage", "Stage");
    for (int i = 0; i < count; ++i) {
        char text[96];
        std::snprintf(text, sizeof text, "%s %i", word.c_str(), i + 1);
        m_Stages.AddString(text);
    }
    // Selecting an entry from code sends no CBN_SELCHANGE on Windows, so this does not come back
    // through OnStageChange.
    m_Stages.SetCurSel(m_Working.m_CurrentStage);
    RefreshCoefficients();
    if (m_pWeb->GetSafeHwnd())
        m_pWeb->LoadStage(m_Working);
    if (m_bInitialised)
        RebuildPreview(true);
}

void CLUTSettingsDlg::OnStageChange() {
    if (!m_bInitialised)
        return;
    const int i = m_Stages.GetCurSel();
    if (i < 0 || i >= int(m_Working.m_Stages.size()))
        return;
    m_Working.m_CurrentStage = i;
    UpdateStageControls();
    UpdateUndoButtons();
}

void CLUTSettingsDlg::OnAddStage() {
    if (int(m_Working.m_Stages.size()) >= kMaxLutStages) {
        UpdateStageControls();
        return;
    }
    // The step is taken before the stage is added, and without the equality test, so adding a
    // stage puts a step on the stack even if the top one is equal.
    PushUndo(false);
    m_Working.m_Stages.emplace_back();
    m_Working.m_CurrentStage = int(m_Working.m_Stages.size()) - 1;
    UpdateStageControls();
    UpdateUndoButtons();
}

void CLUTSettingsDlg::OnRemoveStage() {
    if (m_Working.m_Stages.size() < 2) {
        UpdateStageControls();
        return;
    }
    // The question is asked only while its message is enabled; otherwise the stage goes at once
    // and undo is the way back.
    if (base::CLanguageManager::Instance().IsMessageEnabled("Messages.RemoveLUTStage") &&
        MessageBoxKey("Messages.RemoveLUTStage", 1286, this) != wk::IDYES)
        return;
    PushUndo(true);
    const int index = m_Working.m_CurrentStage;
    m_Working.m_Stages.erase(m_Working.m_Stages.begin() + index);
    // The index stays put, so the following stage moves into view, unless the last one was
    // removed. With three stages and index 2 removed, the result is min(2, 1) = 1.
    m_Working.m_CurrentStage = std::min(index, int(m_Working.m_Stages.size()) - 1);
    UpdateStageControls();
    UpdateUndoButtons();
}

// ---- the coefficients pane ----------------------------------------------------------------------

void CLUTSettingsDlg::RefreshCoefficients() {
    if (!m_pCoeffs->GetSafeHwnd())
        return;
    const colorweb::CColorWebStage& s = Stage();
    ColorCoefficients c;
    for (int i = 0; i < 6 && i < int(s.m_Ranges.size()); ++i)
        c.ranges[std::size_t(i)] = s.m_Ranges[std::size_t(i)];
    // The first two fade slots carry the hue's width and balance, not m_Fades[0] and m_Fades[1].
    // WriteCoefficients turns them back into the two separate fades.
    c.fades[0] = s.m_HueFadeWidth;
    c.fades[1] = s.m_HueFadeBalance;
    for (int i = 2; i < 6 && i < int(s.m_Fades.size()); ++i)
        c.fades[std::size_t(i)] = s.m_Fades[std::size_t(i)];
    m_pCoeffs->SetCoefficients(c);
    // These defaults are used where the record holds fewer than six coefficients: 1 for the first
    // and 0 for the rest.
    std::array<double, 6> k{1, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < 6 && i < m_Working.m_Coefficients.size(); ++i)
        k[i] = m_Working.m_Coefficients[i];
    m_pAdjustments->SetCoefficients(k);
}

// Copies range rows from the web pane into the current stage. The value v picks the row: a
// negative one takes all three, 0 up to 90 the first, 90 up to 900 the second, above 900 the
// third. A v of 100, for example, copies entries 2 and 3 only.
void CLUTSettingsDlg::TakeRangesFromWeb(double v) {
    if (!m_pWeb || !m_pWeb->GetSafeHwnd())
        return;
    const colorweb::CColorWeb& web = m_pWeb->GetWeb().Web();
    if (web.m_Ranges.size() < 6 || web.m_Fades.size() < 6)
        return;
    colorweb::CColorWebStage& s = Stage();
    // Both lists must have six entries before the indexed writes below; a stage may arrive with
    // fewer.
    s.m_Ranges.resize(6);
    s.m_Fades.resize(6);
    if (v < 90) {
        s.m_Ranges[0] = web.m_Ranges[0], s.m_Ranges[1] = web.m_Ranges[1];
        s.m_HueFadeWidth = web.m_HueFadeWidth, s.m_HueFadeBalance = web.m_HueFadeBalance;
        s.m_Fades[0] = web.m_Fades[0], s.m_Fades[1] = web.m_Fades[1];
    }
    for (std::size_t row = 1; row < 3; ++row)
        if (v < 0 || (row == 1 ? v >= 90 && v < 900 : v > 900))
            for (std::size_t k = 2 * row; k < 2 * row + 2; ++k) {
                s.m_Ranges[k] = web.m_Ranges[k];
                s.m_Fades[k] = web.m_Fades[k];
            }
    RefreshCoefficients();
}

// The opposite direction of RefreshCoefficients: takes the pane's values into the current stage,
// with rows picked by v as in TakeRangesFromWeb.
void CLUTSettingsDlg::WriteCoefficients(double v) {
    const ColorCoefficients c = m_pCoeffs->GetCoefficients();
    colorweb::CColorWebStage& s = Stage();
    s.m_Ranges.resize(6);
    s.m_Fades.resize(6);
    if (v < 90) {
        s.m_Ranges[0] = c.ranges[0], s.m_Ranges[1] = c.ranges[1];
        s.m_HueFadeWidth = c.fades[0], s.m_HueFadeBalance = c.fades[1];
        // The balance splits the total width between the two sides of the hue range. A width of 40
        // with a balance of 0.25 gives fades of 30 and 10, which add up to the width again.
        s.m_Fades[0] = (1 - c.fades[1]) * c.fades[0];
        s.m_Fades[1] = c.fades[1] * c.fades[0];
    }
    if (v < 0 || (v >= 90 && v < 900)) {
        s.m_Ranges[2] = c.ranges[2], s.m_Ranges[3] = c.ranges[3];
        s.m_Fades[2] = c.fades[2], s.m_Fades[3] = c.fades[3];
    }
    if (v < 0 || v > 900) {
        s.m_Ranges[4] = c.ranges[4], s.m_Ranges[5] = c.ranges[5];
        s.m_Fades[4] = c.fades[4], s.m_Fades[5] = c.fades[5];
    }
}

// Receives what the panes send over the bus. The meaning of the payload depends on the code: an
// array of doubles, a value to be answered in place, a record behind a cast pointer, or null. Each
// case must check it before reading.
void CLUTSettingsDlg::OnPaneEvent(double* payload, int code) {
    switch (code) {
    case -1:
        UpdateUndoButtons();
        return;
    // The sender asks for an undo step before its edit. A negative first value forces the step
    // even if it equals the last one, and the answer goes back in the same slot: 1 if a step was
    // stored, -1 if not.
    case kCoeffsUndo: {
        const bool test = !(payload && payload[0] < 0);
        const std::size_t before = m_Undo.size();
        PushUndo(test);
        if (payload)
            payload[0] = m_Undo.size() > before ? 1 : -1;
        return;
    }
    // Takes the newest step off again. PushUndo has already emptied the redo stack by then, and
    // dropping the step does not bring it back.
    case kCoeffsDropUndo:
        if (!m_Undo.empty())
            m_Undo.pop_back();
        UpdateUndoButtons();
        return;
    case kAdjustmentsChanged: {
        if (!payload)
            return;
        // The payload must hold six doubles. Unchanged values are ignored, which saves rebaking
        // the tables.
        std::vector<double> c(payload, payload + 6);
        if (c != m_Working.m_Coefficients) {
            m_Working.m_Coefficients = std::move(c);
            RebuildPreview(true);
        }
        return;
    }
    case kCoeffsRowChanged:
        if (payload) {
            WriteCoefficients(payload[0]);
            // Ordinary row edits only update the record, and the preview follows with event 101. A
            // value below -100 counts as all rows and asks for the preview at once.
            if (payload[0] < -100)
                RebuildPreview(true);
        }
        return;
    case kScopesFrameRequest:
        RefreshEditedObjects(true);
        return;
    case kWebRangesChanged:
        // A range strip of the web pane moved: the stage and the coefficients pane take it.
        if (payload)
            TakeRangesFromWeb(payload[0]);
        return;
    case kSampleObjectChosen:
        if (payload)
            SetSampleObject(int(payload[0]));
        return;
    case 101:
        // The coefficients pane's edits have rested.
        RebuildPreview(true);
        return;
    case 10010:
        // The colour web changes next: the working record as it is now is the step.
        PushUndo(true);
        return;
    case 10009: {
        // The web's points into the working record's current stage (ranges and fades stay the
        // coefficients pane's).
        const auto* web = reinterpret_cast<const colorweb::CColorWebData*>(payload);
        if (!web || web->m_Stages.empty())
            return;
        CopyWebPoints(web->m_Stages[std::size_t(
                          std::clamp(web->m_CurrentStage, 0, int(web->m_Stages.size()) - 1))],
                      Stage());
        UpdateUndoButtons();
        RebuildPreview(true);
        return;
    }
    default:
        return;
    }
}

// ---- undo ---------------------------------------------------------------------------------------

void CLUTSettingsDlg::CopyWebPoints(const colorweb::CColorWebStage& from,
                                    colorweb::CColorWebStage& to) {
    to.m_Rays = from.m_Rays;
    to.m_Circles = from.m_Circles;
    to.m_ExtraRays = from.m_ExtraRays;
    to.m_ExtraCircles = from.m_ExtraCircles;
    to.m_PinnedPoints = from.m_PinnedPoints;
    to.m_ChangedPoints = from.m_ChangedPoints;
    to.m_ChangedHue = from.m_ChangedHue;
    to.m_ChangedSaturation = from.m_ChangedSaturation;
    to.m_ChangedLightness = from.m_ChangedLightness;
    to.m_SelectedPoints = from.m_SelectedPoints;
}

colorweb::CColorWebData CLUTSettingsDlg::LiveRecord() const {
    // The web's points change before they rest and reach the record: a step keeps them.
    colorweb::CColorWebData live = m_Working;
    // Before the web pane has a window there are no live points to fetch, and the working record
    // alone is the state.
    if (m_pWeb && m_pWeb->GetSafeHwnd() && !live.m_Stages.empty()) {
        colorweb::CColorWebStage points;
        m_pWeb->GetWeb().Web().StoreToStage(points);
        CopyWebPoints(points, live.m_Stages[std::size_t(std::clamp(
                                  live.m_CurrentStage, 0, int(live.m_Stages.size()) - 1))]);
    }
    return live;
}

// Stores the state before an edit, so call it before m_Working changes. With equalityTest set, a
// state equal to the newest step is not stored and the redo stack survives; otherwise the new step
// ends the redo branch.
void CLUTSettingsDlg::PushUndo(bool equalityTest) {
    colorweb::CColorWebData state = LiveRecord();
    if (equalityTest && !m_Undo.empty() && m_Undo.back().IsEqual(state, true))
        return;
    m_Undo.push_back(std::move(state));
    m_Redo.clear();
    UpdateUndoButtons();
}

void CLUTSettingsDlg::UpdateUndoButtons() {
    if (m_UndoButton.GetSafeHwnd())
        m_UndoButton.EnableWindow(CanUndo());
    if (m_RedoButton.GetSafeHwnd())
        m_RedoButton.EnableWindow(CanRedo());
}

// Swaps the whole record, stage list and current stage included, so the controls and the preview
// are rebuilt from it. The record it replaces goes to the redo stack.
void CLUTSettingsDlg::OnUndo() {
    if (m_Undo.empty())
        return;
    m_Redo.push_back(m_Working);
    m_Working = m_Undo.back();
    m_Undo.pop_back();
    UpdateStageControls();
    UpdateUndoButtons();
}

void CLUTSettingsDlg::OnRedo() {
    if (m_Redo.empty())
        return;
    m_Undo.push_back(m_Working);
    m_Working = m_Redo.back();
    m_Redo.pop_back();
    UpdateStageControls();
    UpdateUndoButtons();
}

// The step comes first, so a reset can be undone like any other edit.
void CLUTSettingsDlg::OnResetAll() {
    PushUndo(true);
    m_Working.Clear();
    UpdateStageControls();
    UpdateUndoButtons();
}

// ---- files --------------------------------------------------------------------------------------

void CLUTSettingsDlg::OnExport() {
    formats::CResourceLUT* lut = LutOf(m_Resource);
    if (!lut)
        return;
    std::string title = TrimText(EditedTitle());
    if (title.empty())
        title = DefaultTitle();
    CFileDialogEx dialog(false, "*.cube", title + ".cube",
                         wk::OFN_OVERWRITEPROMPT | wk::OFN_PATHMUSTEXIST,
                         "LUT files (*.cube)|*.cube|All Files (*.*)|*.*||", GetMainWindowOr(this));
    if (dialog.DoModal() != wk::IDOK)
        return;
    const std::string path = dialog.GetPathName();
    bool ok = false;
    // If the resource's own record matches the working one, the resource can be exported directly
    // and no copy is needed.
    if (lut->ColorWebEquals(m_Working)) {
        ok = lut->ExportLUT(path, title, &m_Working);
    } else {
        // The working record baked into a copy, so the resource itself stays as it is.
        ResourceObjectRef copy = lut->CreateCopy();
        if (auto* c = dynamic_cast<formats::CResourceLUT*>(copy.Get())) {
            colorweb::CColorWebData record = m_Working;
            c->SetAdjustments(std::move(record));
            // The copy may carry tables made from the old record; they are released so that the
            // export does not use them.
            c->ReleaseCachedTables();
            ok = c->ExportLUT(path, title, &m_Working);
        }
    }
    if (!ok)
        ShowDialogError(24119);
}

void CLUTSettingsDlg::OnExportSource() {
    if (m_Resource && GetResourceDialogServices().exportResource)
        GetResourceDialogServices().exportResource(m_Resource.Get());
}

void CLUTSettingsDlg::OnExportDropDown(wk::NMHDR*, LRESULT* result) {
    if (result)
        *result = 0;
    // The popup belongs to the loaded menu, so menu must stay alive until TrackPopupMenu has
    // returned.
    std::optional<wk::Menu> menu = LoadMenuResource(IDR_LUT_EXPORT_MENU);
    wk::Menu* popup = menu ? menu->GetSubMenu(0) : nullptr;
    if (!popup)
        return;
    const POINT pt = m_Export.GetSafeHwnd() ? m_Export.GetMenuPoint() : POINT{};
    // With TPM_RETURNCMD the choice comes back as the return value, or 0 if the menu was
    // dismissed, so the two handlers are called directly here.
    const UINT choice =
        UINT(popup->TrackPopupMenu(wk::TPM_LEFTALIGN | wk::TPM_RETURNCMD, pt.x, pt.y, this));
    if (choice == kExport)
        OnExport();
    else if (choice == kExportSource)
        OnExportSource();
}

// Loads a LUT file into a new resource, puts it in place of the edited one and closes through
// OnOK. Until the file has loaded and passed the type check, m_Resource is untouched and the
// dialog stays open.
void CLUTSettingsDlg::OnImport() {
    formats::CResourceLUT* lut = LutOf(m_Resource);
    if (!lut)
        return;
    const std::string extension = lut->GetFileExtension(-1);
    // Notes whether the title is still the resource's own or blank. A title of Warm with extension
    // .cube matches the file name Warm.cube, and only then does the imported file's name replace
    // it; a title typed by the user is kept.
    const std::string edited = EditedTitle();
    const bool wasDefault =
        edited + extension == m_Resource->m_strFileName || TrimText(edited).empty();
    COpenFileDialog dialog({}, {}, wk::OFN_FILEMUSTEXIST | wk::OFN_HIDEREADONLY,
                           "LUTs (*.cube;*.3dl;*.m3d;*.dat;*.1dlut)|*.cube;*.3dl;*.m3d;*.dat;"
                           "*.1dlut|Any files (*.*) |*.*||",
                           this);
    if (dialog.DoModal() != wk::IDOK)
        return;
    const std::string path = dialog.GetPathName();
    std::shared_ptr<CResourceLibrary> library = lut->GetLibrary();
    auto fresh = MyMem::TRefPtr<formats::CResourceLUT>::Attach(new formats::CResourceLUT(library));
    std::error_code ec;
    // The error code overload keeps a bad path from throwing; it simply counts as not a regular
    // file. The library is tested first, so loading is not tried without one.
    if (!library || !std::filesystem::is_regular_file(path, ec) || !fresh->LoadFromFile(path)) {
        QC_LOG_WARNING("Import of a LUT failed: %s", path.c_str());
        ShowDialogError(24122);
        return;
    }
    if (fresh->GetLUTType() == 1) {
        MessageBoxKeyFormat("Errors.OnImportLUT1D", 257, this);
        return;
    }
    if (wasDefault)
        SetDlgItemText(kTitle, std::filesystem::path(fresh->m_strFileName).stem().string());
    // From here on LutOf gives the imported resource, so OnOK writes the working record and the
    // title into it.
    m_Resource = ResourceObjectRef(fresh.Get());
    fresh->SetEmptyLUT(false);
    m_bModified = true;
    m_bReplaced = true;
    OnOK();
    MessageBoxKeyFormat("Messages.OnImportLUT", 769, GetMainWindowOr(nullptr));
}

// ---- closing ------------------------------------------------------------------------------------

void CLUTSettingsDlg::OnOK() {
    const std::string title = TrimText(EditedTitle());
    if (title.empty()) {
        ShowDialogError(24009);
        return;
    }
    formats::CResourceLUT* lut = LutOf(m_Resource);
    if (!IsUsableFileTitle(title, lut ? lut->GetFileExtension(-1) : std::string())) {
        ShowDialogError(24033);
        return;
    }
    if (m_nTimer)
        KillTimer(m_nTimer);
    m_nTimer = 0;
    // One step of the scene's history: its undo gives the LUT its record as it was.
    const LutDialogServices& services = GetLutDialogServices();
    if (CObjectsContainer* c = services.container ? services.container() : nullptr) {
        // The snapshot has to precede SetAdjustments; taken later, it would already contain the
        // new record.
        c->Snapshot(CUndoInfo("Undo color correction changes", UNDO_GENERAL));
        c->SetModified(1);
    }
    if (lut) {
        m_bModified = true;
        colorweb::CColorWebData record = m_Working;
        lut->SetAdjustments(std::move(record));
        lut->SetLUTMD5({});
        lut->ReleaseCachedTables();
        lut->AssignLUT(false, true);
        // After the preparation, which names the resource after its file.
        lut->m_strFileName = title + lut->GetFileExtension(-1);
        RefreshEditedObjects(true);
    }
    // The order matters: placement and layout are read from live windows, so both come before
    // EndDialog, and the cursor goes back once sampling has stopped.
    SavePlacement();
    CloseLayout();
    RestoreCursorTime();
    EndDialog(wk::IDOK);
}

// Restores the tables only if a preview was made or the records differ; otherwise the costly
// rebuild and scene refresh are skipped. RebuildPreview always puts the resource's own record
// back, so baking again yields the original look.
void CLUTSettingsDlg::OnCancel() {
    if (formats::CResourceLUT* lut = LutOf(m_Resource);
        lut && (m_nPreviews > 0 || !lut->ColorWebEquals(m_Working))) {
        // The preview goes: the tables are made again from the resource's own record.
        const std::string name = lut->m_strFileName;
        lut->SetLUTMD5({});
        lut->ReleaseCachedTables();
        lut->AssignLUT(false, true);
        lut->m_strFileName = name;
        RefreshEditedObjects(true);
        // Listeners that were told of a preview hear once more, now that the resource has its
        // original tables. The call goes to the bus directly because NotifyPreview would compare
        // m_Working and could stay silent.
        if (m_LastNotified)
            m_Bus(reinterpret_cast<double*>(m_Resource.Get()), kLutPreviewEvent);
    }
    SavePlacement();
    CloseLayout();
    RestoreCursorTime();
    EndDialog(wk::IDCANCEL);
}

} // namespace qc::ui
