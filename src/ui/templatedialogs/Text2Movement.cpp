/*
 * Runs the dialog that sets how texts are converted to movement objects, in one of four modes.
 * Prepare stores the objects and settings before the dialog opens; OnInitDialog then builds the
 * settings page, the preview and, for modes 0 and 3, a templates pane, and BuildPanes docks or
 * floats them around the page. On request from the page, PreviewFromPage converts copies of the
 * objects in a separate scene and plays it. Two flags, m_bInitialised and m_bResizing, keep size
 * and docking messages from acting during setup and the window's own moves. EndDialog runs Closing
 * once to save the layout and shut the panes down.
 */
#include "ui/templatedialogs/Text2Movement.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/appbase/ApplicationBase.h"
#include "base/langstrings/LanguageManager.h"
#include "base/resources/ResourceStore.h"
#include "model/editorcontext/EditorContext.h"
#include "model/params/ParamTemplateSettings.h"
#include "model/project/Project.h"
#include "objects/text/AdvTextObject.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/WindowPlacement.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/appsettings/AppSignals.h"
#include "settings/appsettings/TemplateAction.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"
#include "ui/dialogs/ProgressDialog.h"
#include "ui/sourceviewer/SourceViewer.h"
#include "ui/templates/TemplatesPane.h"

namespace qc::ui {

namespace {

// The template has no controls of its own, since the page and the panes fill the window. The %s in
// the caption is replaced by the mode's name in OnInitDialog.
wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.id = IDD_TEXT_TO_MOVEMENT;
    t.caption = "Text conversion settings: %s mode";
    t.size = SIZE{300, 262};
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU | wk::WS_THICKFRAME |
              wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS;
    return t;
}

// One row per mode: the translation key and the English text. Prepare clamps the mode to 0 to 3,
// so it can be used as an index directly.
const char* const kKindKeys[4][2] = {{"TextConvert.Freeshape", "Free shape"},
                                     {"Objects.CurveLine", "CurveLine"},
                                     {"Objects.TrackingPoint", "TrackingPoint"},
                                     {"TextConvert.Text", "Text"}};

// Widths at 96 dpi; BuildPanes scales them to the current resolution.
constexpr int kTemplatesWidth = 200, kPreviewWidth = 400;

int LanguageId() {
    const base::CApplicationBase* app = base::CApplicationBase::GetInstance();
    return app ? app->GetCurrentLanguage() : 0;
}

} // namespace

// Gives an empty path when the install folder is unknown, which LoadPresets takes as having no
// presets.
std::string CText2Movement::PresetsPath() {
    const std::string folder = resources::ResourceStore::Program().InstallFolder();
    if (folder.empty())
        return {};
    return (std::filesystem::path(folder) / "Templates" / "text_presets.vproj").string();
}

// Reads presets from a project file in which each suitable scene holds one. The settings are
// stored in the scene's first object, which must be an advanced text. Scenes that don't fit are
// skipped, and a missing or unreadable file gives an empty list.
std::vector<TextConvertPreset> CText2Movement::LoadPresets(const std::string& path, int kind) {
    std::vector<TextConvertPreset> presets;
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return presets;
    // The file is opened in a temporary project of its own, so the user's project is not involved.
    project::ProjectRef project = project::CProject::CreateNew(nullptr, false);
    project::ProjectLoadContext context;
    int complete = 0;
    if (!project || !project->OpenProject(path, &complete, context))
        return presets;
    // A scene names the modes it serves by digits in its template group, so a group containing
    // both 0 and 3 offers its preset in both modes.
    const std::string digit = std::to_string(std::clamp(kind, 0, 3));
    for (int i = 0;; ++i) {
        const project::SceneRef ref = project->GetScene(i);
        auto* scene = dynamic_cast<project::CScene*>(ref.Get());
        // The number of scenes isn't asked for; the first index that gives no CScene ends the
        // loop.
        if (!scene)
            break;
        CObjectsContainer* container = scene->GetContainer();
        if (!container || scene->GetTemplateGroup().find(digit) == std::string::npos)
            continue;
        const auto& objects = container->GetLayersCollection()->GetObjects();
        auto* text = objects.empty() ? nullptr : dynamic_cast<CAdvTextObject*>(objects.front());
        if (!text)
            continue;
        const std::optional<TextConvertSettings>& stored = text->ConvertSettings(kind);
        if (!stored)
            continue;
        TextConvertPreset preset;
        preset.Name =
            scene->GetTitleTranslation().empty() ? scene->GetTitle() : scene->GetTitleTranslation();
        preset.Settings = FromStoredTextRecord(*stored);
        presets.push_back(std::move(preset));
    }
    return presets;
}

WK_BEGIN_MESSAGE_MAP(CText2Movement, wk::Dialog)
WK_ON_WM_SIZE()
WK_ON_MESSAGE(wk::WM_DOCKINGPANE_NOTIFY, OnDockingPaneNotify)
WK_ON_MESSAGE(CText2Movement::kMsgFocusPage, OnFocusPage)
WK_ON_MESSAGE(wk::WM_ACTIVATE, OnActivateWindow)
WK_ON_MESSAGE(wk::WM_KICKIDLE, OnKickIdle)
WK_END_MESSAGE_MAP()

CText2Movement::CText2Movement(wk::Wnd* parent) : wk::Dialog(IDD_TEXT_TO_MOVEMENT, parent) {
    dlg::EnsureTemplate(IDD_TEXT_TO_MOVEMENT, MakeTemplate);
}

CText2Movement::~CText2Movement() = default;

LRESULT CText2Movement::OnKickIdle(WPARAM, LPARAM) {
    // The sync button is refreshed in idle time, and left alone once the pane's sync has been
    // stopped.
    if (m_pTemplates && m_pTemplates->GetSafeHwnd() && !m_pTemplates->IsSyncStopped())
        m_pTemplates->UpdateSyncButton(true);
    return 0;
}

// The mode comes first, then the language: mode 3 with language 0 gives "CText2MovementDlg_30".
// The docking layout's key below has no language part, so all languages share one layout per mode.
std::string CText2Movement::PlacementKey(int kind) {
    return "CText2MovementDlg_" + std::to_string(kind) + std::to_string(LanguageId());
}

std::string CText2Movement::LayoutKey(int kind) {
    return "TextConversionLayout_" + std::to_string(kind);
}

// Has to run before the dialog opens, because OnInitDialog works from these members. The object
// pointers are kept without ownership, so the objects must outlive the dialog's use of them. The
// mode argument overrides the mode inside the given settings, so the two can't disagree.
void CText2Movement::Prepare(const std::vector<CBaseObject*>& objects, int mode, int durationFrames,
                             std::int64_t durationMs, const CText2MovementSettings* settings) {
    m_Objects = objects;
    m_nMode = std::clamp(mode, 0, 3);
    m_nDurationFrames = durationFrames;
    m_nDurationMs = durationMs;
    if (settings)
        m_Settings = *settings;
    m_Settings.Mode = std::uint8_t(m_nMode);
    m_Page.Setup(this, m_nMode, m_Settings, durationMs);
}

// Takes the transition length from the application settings, but at most a third of the whole
// duration and at least 1 ms. With 6000 ms in total and a setting of 3000, the result is 2000. A
// total of 0 is first raised to 1, whose third is 0, so the outer limit gives 1.
std::int64_t CText2Movement::DefaultDuration() const {
    const std::int64_t total = std::max<std::int64_t>(1, m_nDurationMs);
    const std::int64_t setting = settings::GetAppParams().DefTransitionDuration;
    return std::max<std::int64_t>(1, std::min(setting, total / 3));
}

BOOL CText2Movement::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    const auto& kind = kKindKeys[m_nMode];
    // The template's caption (translated or not) holds the kind's place.
    const std::string format = base::CheckedTranslatedFormat(
        GetWindowText(), std::string("Text conversion settings: %s mode"));
    // The caption is used as a format string with one %s. Untranslated, mode 3 gives "Text
    // conversion settings: Text mode".
    SetWindowText(text::Format(format.c_str(), dlg::Key(kind[0], kind[1]).c_str()));
    m_Page.Setup(this, m_nMode, m_Settings, m_nDurationMs);
    // Presets that the page already has are kept; the file is read only when there are none.
    if (m_Page.GetPresetCount() == 0) {
        m_Page.SetPresets(LoadPresets(PresetsPath(), m_nMode));
    }
    // Templates handed over earlier are kept. Otherwise they are collected from the catalogue for
    // modes 0 and 3, the same modes that get a templates pane.
    if (!m_bTemplatesGiven)
        if (settings::CAppSettings* app = settings::GetAppSettingsPointer();
            app && app->m_TemplateCatalogue && m_nMode != 1 && m_nMode != 2)
            m_Page.SetEffectTemplates(
                CText2MovementParams::CollectEffectTemplates(*app->m_TemplateCatalogue));
    // Free shapes and text blocks take effect templates from a templates pane at the left.
    if (m_nMode == 0 || m_nMode == 3) {
        m_pTemplates = std::make_unique<CTemplatesPane>();
        m_pTemplates->m_nMode = 2;
        // A template chosen in the pane plays in the preview pane until the next preview.
        m_pTemplates->m_OnSelection = [this](const std::vector<catalogue::TemplateRef>& chosen) {
            // Selections made while the window is still being built are ignored, and so is an
            // emptied selection, which leaves the preview as it is.
            if (!m_bInitialised || chosen.empty() || !m_pPreview || !m_pPreview->m_hWnd)
                return;
            // An empty text also tells IsPreviewMessageShown that the message is gone, so it is
            // cleared together with hiding the control.
            m_PreviewMessage.clear();
            m_pPreview->HideMessage();
            m_pPreview->ShowTemplate(chosen.back());
        };
        if (!m_pTemplates->CreatePane(this))
            m_pTemplates.reset();
    }
    m_Page.Create(CText2MovementParams::TemplateIdOf(m_nMode), this);
    m_pPreview = std::make_unique<CSourceViewerPane>();
    if (!m_pPreview->CreatePane(this, 2))
        m_pPreview.reset();
    // The window holds exactly the page (its base size), keeping its centre.
    RECT page{}, wr{}, cr{};
    m_Page.GetWindowRect(&page);
    GetWindowRect(&wr);
    GetClientRect(&cr);
    // The difference between window and client area is the border and caption. A page of 600 by
    // 400 with 16 by 39 of frame gives a base size of 616 by 439, to which the window returns when
    // no pane is shown.
    const int frameW = (wr.right - wr.left) - (cr.right - cr.left);
    const int frameH = (wr.bottom - wr.top) - (cr.bottom - cr.top);
    m_BaseSize = SIZE{(page.right - page.left) + frameW, (page.bottom - page.top) + frameH};
    const POINT centre{(wr.left + wr.right) / 2, (wr.top + wr.bottom) / 2};
    m_bResizing = true;
    MoveWindow(centre.x - m_BaseSize.cx / 2, centre.y - m_BaseSize.cy / 2, m_BaseSize.cx,
               m_BaseSize.cy, FALSE);
    // The manager must be attached to the window, and the frames must exist, before BuildPanes
    // creates or restores any pane.
    m_Manager.InstallDockingPanes(this);
    m_pFrames = std::make_unique<wk::DockingFrames>(m_Manager, this);
    m_pFrames->SetRelayout([this] { PlacePanes(); });
    const bool placed = dlg::RestorePlacement(*this, PlacementKey(m_nMode), SIZE{0, 0});
    if (!placed)
        dlg::CenterOnOwner(*this);
    m_bResizing = false;
    m_Page.SetLastPreviewed(m_Page.ReadControls());
    m_Page.ShowWindow(wk::SW_SHOW);
    // The signal serves the whole application, so the connection is kept in order to cut it in
    // Closing, because the callback captures this dialog. Without a templates pane there is
    // nothing to listen for.
    if (settings::CAppSettings* app = settings::GetAppSettingsPointer(); app && m_pTemplates)
        m_TemplateActions = app->Signals().m_TemplateAction.connect(
            [this](void* sender, const settings::structSignalTemplateAction& a) {
                if (!a.bFromGallery)
                    OnTemplateAction(sender, a.nAction, a.pTemplate);
            });
    // Set before BuildPanes, which holds off docking actions with a flag of its own. From here on,
    // a size message lays out the panes.
    m_bInitialised = true;
    BuildPanes();
    PreviewOutdated();
    // The keyboard goes to the page once the window is up (a floating pane's frame does not
    // keep it).
    PostMessage(kMsgFocusPage);
    return TRUE;
}

// Returns false when there is no application object, nothing was saved for this mode, or the text
// can't be parsed. BuildPanes then arranges the window as on a first opening.
bool CText2Movement::LoadLayout(wk::DockingLayout& layout) const {
    wk::App* app = wk::App::Get();
    const std::string xml = app ? app->GetProfileString(LayoutKey(m_nMode), "Layout") : "";
    return !xml.empty() && layout.FromXml(xml);
}

void CText2Movement::BuildPanes() {
    // While this flag is held, OnDockingPaneNotify ignores docking actions. Otherwise each pane
    // created here would count as a change by the user and resize the window again.
    dlg::Busy building(m_bBuildingPanes);
    const int dpi = wk::Dpi().x;
    wk::DockingLayout layout;
    const bool saved = LoadLayout(layout);
    if (saved) {
        // Panes the window does not know are left out of the layout.
        std::erase_if(layout.panes, [](const wk::DockingLayout::PaneEntry& e) {
            return e.id != kTemplatesPaneId && e.id != kPreviewPaneId;
        });
        // After the removal, the layout is written to XML and read back, so the manager gets one
        // that was parsed as a whole without the dropped panes.
        wk::DockingLayout checked;
        if (checked.FromXml(layout.ToXml()))
            m_Manager.SetLayout(checked);
    }
    RECT wr{};
    GetWindowRect(&wr);
    const int height = wr.bottom - wr.top;
    // Panes from the saved layout exist by now, so they are looked up first and created only when
    // the layout didn't have them.
    wk::DockingPane* templates = m_Manager.FindPane(kTemplatesPaneId);
    if (!m_pTemplates) {
        // Curve lines and tracking points take no templates.
        if (templates)
            m_Manager.DestroyPane(templates);
        templates = nullptr;
    } else if (!templates) {
        templates = m_Manager.CreatePane(kTemplatesPaneId,
                                         RECT{0, 0, wk::MulDiv(kTemplatesWidth, dpi, 96), height},
                                         wk::DockSide::Left);
    }
    if (templates) {
        // The option is added to those already set, for restored and new panes alike. The docking
        // pane supplies the frame and the title, while the window attached inside it belongs to
        // the dialog.
        templates->SetOptions(templates->GetOptions() | wk::DockingPaneNoAutoHide);
        templates->SetTitle(dlg::Key("Common.Templates", "Templates"));
        templates->Attach(m_pTemplates.get());
    }
    wk::DockingPane* preview = m_pPreview ? m_Manager.FindPane(kPreviewPaneId) : nullptr;
    if (m_pPreview && !preview)
        preview = m_Manager.CreatePane(kPreviewPaneId,
                                       RECT{0, 0, wk::MulDiv(kPreviewWidth, dpi, 96), height},
                                       wk::DockSide::Right);
    // A saved layout may hold a preview pane although the preview window could not be created; the
    // empty pane is removed.
    if (!m_pPreview && m_Manager.FindPane(kPreviewPaneId))
        m_Manager.DestroyPane(m_Manager.FindPane(kPreviewPaneId));
    if (preview) {
        preview->SetOptions(preview->GetOptions() | wk::DockingPaneNoAutoHide);
        preview->SetTitle(dlg::Key("Multicam.SourceName2", "Preview"));
        preview->Attach(m_pPreview.get());
    }
    if (!saved) {
        // The first opening: the window (widened for the templates pane) and the floating preview
        // beside its right edge, centred together on the work area.
        const int w = m_BaseSize.cx + (templates ? wk::MulDiv(kTemplatesWidth, dpi, 96) : 0);
        const int h = m_BaseSize.cy;
        RECT work = wk::GetWorkArea(POINT{(wr.left + wr.right) / 2, (wr.top + wr.bottom) / 2});
        if (work.right <= work.left || work.bottom <= work.top)
            work = RECT{0, 0, wk::GetSystemMetrics(wk::SM_CXSCREEN),
                        wk::GetSystemMetrics(wk::SM_CYSCREEN)};
        const int workW = work.right - work.left, workH = work.bottom - work.top;
        // The preview gets a 4:3 shape at the window's height, as far as the work area has room.
        // With h 500, w 800 and a work area 1920 wide, it is 666 wide; the window starts at 227
        // and the preview at 1027. If the window takes the whole width, previewW is 0 and the
        // preview stays docked at the right.
        const int previewW = preview ? std::max(0, std::min(h * 4 / 3, workW - w)) : 0;
        const int x = work.left + std::max(0, (workW - w - previewW) / 2);
        const int y = work.top + std::max(0, (workH - h) / 2);
        // m_bInitialised is already true, so without this flag the move would make OnSize lay out
        // the panes before they are all in place.
        m_bResizing = true;
        MoveWindow(x, y, w, h, FALSE);
        m_bResizing = false;
        if (preview && previewW > 0)
            m_Manager.FloatPane(preview, RECT{x + w, y, x + w + previewW, y + h});
    }
    // A pane that was closed in the saved layout is left closed.
    for (wk::DockingPane* pane : {templates, preview})
        if (pane && !pane->IsClosed())
            m_Manager.ShowPane(pane, false);
    // The border goes first, because changing it alters the client area that PlacePanes divides.
    UpdateSizingBorder();
    PlacePanes();
}

// A floating pane counts as shown too, since the test is only whether the pane exists and isn't
// closed.
bool CText2Movement::AnyPaneShown() const {
    for (UINT id : {kTemplatesPaneId, kPreviewPaneId})
        if (const wk::DockingPane* pane = m_Manager.FindPane(id); pane && !pane->IsClosed())
            return true;
    return false;
}

// The window can be sized by its border while a pane is shown. With the page alone it has a fixed
// size, so the border is taken away.
void CText2Movement::UpdateSizingBorder() {
    const bool shown = AnyPaneShown();
    if (shown)
        ModifyStyle(0, wk::WS_THICKFRAME);
    else
        ModifyStyle(wk::WS_THICKFRAME, 0);
}

// The docking frames take their share of the client area first and return what is left, which the
// page fills. Without frames the page gets the whole area. The flag keeps size messages raised by
// these moves from starting another layout.
void CText2Movement::PlacePanes() {
    if (!m_Page.m_hWnd)
        return;
    RECT c{};
    GetClientRect(&c);
    m_bResizing = true;
    const RECT free = m_pFrames ? m_pFrames->Layout(c) : c;
    m_Page.MoveWindow(free.left, free.top, free.right - free.left, free.bottom - free.top, TRUE);
    if (m_pPreview && m_pPreview->m_hWnd && m_pPreview->IsWindowVisible())
        m_pPreview->Layout(false);
    m_bResizing = false;
}

// What l points to depends on the code: the pane itself when a pane is shown or closed, and an
// action record for DPN_ACTION. It must not be cast before the code is checked.
LRESULT CText2Movement::OnDockingPaneNotify(WPARAM code, LPARAM l) {
    if (code == wk::DPN_SHOWWINDOW) {
        auto* pane = reinterpret_cast<wk::DockingPane*>(l);
        // A pane that has no window inside yet gets the matching one here, when the manager is
        // about to show it.
        if (pane && !pane->GetChild()) {
            if (pane->GetID() == kTemplatesPaneId && m_pTemplates)
                pane->Attach(m_pTemplates.get());
            else if (pane->GetID() == kPreviewPaneId && m_pPreview)
                pane->Attach(m_pPreview.get());
        }
        return 0;
    }
    if (code == wk::DPN_CLOSEPANE) {
        // The templates pane of free shapes and text blocks stays.
        auto* pane = reinterpret_cast<wk::DockingPane*>(l);
        return pane && pane->GetID() == kTemplatesPaneId && m_pTemplates
                   ? wk::DockingPaneManager::kCancelClose
                   : 0;
    }
    // Actions during setup, pane building and closing are caused by the dialog itself and must not
    // resize the window.
    if (code != wk::DPN_ACTION || !m_bInitialised || m_bBuildingPanes)
        return 0;
    auto* action = reinterpret_cast<wk::DockingPaneAction*>(l);
    if (!action || !action->pane)
        return 0;
    // Only these actions change how much room the panes take; any other leaves the window as it
    // is.
    switch (action->action) {
    case wk::DockingActionDocked:
    case wk::DockingActionFloated:
    case wk::DockingActionAttached:
    case wk::DockingActionClosed:
    case wk::DockingActionAutoHide:
        break;
    default:
        return 0;
    }
    OnPanesChanged(action->pane, action->action);
    return 0;
}

// Fits the window to the new arrangement, keeps it on the screen and lays out the panes. The last
// pane gone brings back the base size, and a newly docked pane enlarges the window. Any other
// action keeps the size while a pane is still shown, apart from the work area limit.
void CText2Movement::OnPanesChanged(wk::DockingPane* pane, int action) {
    RECT wr{};
    GetWindowRect(&wr);
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    if (!AnyPaneShown()) {
        // Only the page is left: its own size, without a sizing border.
        UpdateSizingBorder();
        w = m_BaseSize.cx;
        h = m_BaseSize.cy;
    } else if (action == wk::DockingActionDocked && pane) {
        const bool wasFixed = !(GetStyle() & wk::WS_THICKFRAME);
        UpdateSizingBorder();
        // The pane docked into the window gets room.
        const SIZE dock = pane->GetDockSize();
        // A pane docked at the left or right adds to the width, one at the top or bottom to the
        // height. A window 616 wide that takes in a pane of 200 becomes 816 wide, so the page
        // keeps its room.
        const std::optional<wk::DockSide> side = m_Manager.GetDockedSide(pane);
        if (side == wk::DockSide::Left || side == wk::DockSide::Right)
            w += dock.cx;
        else if (side)
            h += dock.cy;
        (void)wasFixed;
    }
    const RECT work = wk::GetWorkArea(POINT{(wr.left + wr.right) / 2, (wr.top + wr.bottom) / 2});
    if (work.right > work.left && work.bottom > work.top) {
        // The window grows to at most nine tenths of the work area, which is 1728 on a width of
        // 1920.
        w = std::min<int>(w, (work.right - work.left) * 9 / 10);
        h = std::min<int>(h, (work.bottom - work.top) * 9 / 10);
    }
    int x = wr.left, y = wr.top;
    if (work.right > work.left) {
        // Growing can push the window past the right or bottom edge, so it is moved back: x 1500
        // with a width of 800 becomes 1120 on a work area from 0 to 1920. The left and top limits
        // are applied last and win.
        x = std::max<int>(work.left, std::min<int>(x, work.right - w));
        y = std::max<int>(work.top, std::min<int>(y, work.bottom - h));
    }
    m_bResizing = true;
    MoveWindow(x, y, w, h, TRUE);
    m_bResizing = false;
    PlacePanes();
    if (pane && pane->GetID() == kPreviewPaneId && m_pPreview && m_pPreview->m_hWnd) {
        // Moving or closing the preview pane stops what it was playing, and the message asks for a
        // new preview.
        m_pPreview->GetSourcePage().StopPreview(true);
        PreviewOutdated();
    }
}

LRESULT CText2Movement::OnFocusPage(WPARAM, LPARAM) {
    if (!m_Page.m_hWnd)
        return 0;
    // The ids are tried in this order with OK last, and the first control that exists, is visible
    // and is enabled gets the keyboard.
    for (UINT id : {2260u, 2250u, 2251u, 2253u, UINT(wk::IDOK)})
        if (wk::Wnd* control = m_Page.GetDlgItem(id);
            control && control->IsWindowVisible() && control->IsWindowEnabled()) {
            control->SetFocus();
            break;
        }
    return 0;
}

// True for the window itself and for anything inside it. When no window of the application has the
// focus, the handle is null and the answer is false.
bool CText2Movement::HoldsFocus() const {
    const wk::HWND focus = wk::GetFocus();
    return focus && (focus == m_hWnd || IsChild(wk::Wnd::FromHandle(focus)));
}

LRESULT CText2Movement::OnActivateWindow(WPARAM state, LPARAM) {
    // The low word of the parameter holds the activation state, and 0 means that the window is
    // being deactivated.
    if ((state & 0xFFFF) == 0) {
        // The control that had the keyboard gets it back when the window is active again.
        if (HoldsFocus() && wk::GetFocus() != m_hWnd)
            m_hLastFocus = wk::GetFocus();
        return 0;
    }
    // Coming back from the floating preview (or from nowhere) the keyboard returns to the page,
    // so that Escape and Enter answer the window.
    if (HoldsFocus())
        return 0;
    // The remembered handle may belong to a control destroyed since, so it is checked with
    // IsWindow first. It must also lie inside the page and be usable; a control in one of the
    // panes doesn't get the keyboard back. Otherwise OnFocusPage picks a control.
    if (wk::Wnd* last = m_hLastFocus && wk::IsWindow(m_hLastFocus)
                            ? wk::Wnd::FromHandle(m_hLastFocus)
                            : nullptr;
        last && m_Page.IsChild(last) && last->IsWindowVisible() && last->IsWindowEnabled()) {
        last->SetFocus();
        return 0;
    }
    return OnFocusPage(0, 0);
}

// Has to run while the panes still exist, so Closing calls it before the manager destroys them.
void CText2Movement::SaveLayout() {
    wk::DockingLayout layout;
    m_Manager.GetLayout(layout);
    if (wk::App* app = wk::App::Get())
        app->WriteProfileString(LayoutKey(m_nMode), "Layout", layout.ToXml());
}

void CText2Movement::OnSize(UINT, int, int) {
    // Code that moves the window itself sets m_bResizing and lays out the panes afterwards, so
    // only size changes from outside are handled here.
    if (m_bInitialised && !m_bResizing)
        PlacePanes();
}

// Prefers the templates being dragged and falls back to the pane's selection. Of several, the
// first counts. The result is null without a pane or when both lists are empty.
catalogue::TemplateRef CText2Movement::DraggedTemplate() const {
    if (!m_pTemplates)
        return {};
    const auto& dragged = m_pTemplates->GetDraggedTemplates();
    if (!dragged.empty())
        return dragged.front();
    const auto& selected = m_pTemplates->GetSelection();
    return selected.empty() ? catalogue::TemplateRef() : selected.front();
}

catalogue::TemplateRef CText2Movement::ParentOf(const catalogue::TemplateRef& t) const {
    if (!m_pTemplates || !m_pTemplates->GetTemplates() || !t)
        return {};
    catalogue::TemplateRef parent = m_pTemplates->GetTemplates()->FindParent(t.Get());
    // The pane's root only holds the list together, so a template directly below it is reported as
    // having no parent.
    return parent == m_pTemplates->GetTemplates() ? catalogue::TemplateRef() : parent;
}

// Downloads the files of the given nodes behind a progress window and returns the ids whose files
// are there afterwards. Ids the pane doesn't know are dropped, so the result can be shorter than
// the request. The names serve only for the progress text.
std::vector<std::string> CText2Movement::FetchTemplates(const std::vector<std::string>& nodes,
                                                        const std::vector<std::string>& names) {
    std::vector<std::string> arrived;
    if (!m_pTemplates || !m_pTemplates->GetTemplates() || nodes.empty())
        return arrived;
    // Only catalogue nodes are fetched (never a path); the worker puts their files below the
    // template folders.
    std::vector<catalogue::TemplateRef> wanted;
    for (const std::string& node : nodes)
        if (catalogue::TemplateRef t = m_pTemplates->GetTemplates()->FindTemplate(node))
            wanted.push_back(t);
    if (wanted.empty())
        return arrived;
    const int count = int(wanted.size());
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ", ") + name;
    CProgressDialog progress(this, true);
    progress.SetWindowTitle(dlg::Key("ProgressDialog.ApplyPresetWindowName", "Apply preset"));
    progress.BeginStep(dlg::Key("ProgressDialog.WaitForDownload", "Download templates") + ": " +
                       joined);
    CProgressDialog::SetRange(&progress, 0, 2 * count, true);
    // Lets the progress window paint before the wait below begins.
    wk::PumpMessages(0);
    for (const catalogue::TemplateRef& t : wanted)
        m_pTemplates->QueueDownload(t->m_NodeUid);
    (void)m_pTemplates->WaitForTemplateFiles(wanted);
    // The bar stops one step before its end until the files are checked: three templates give a
    // range of 0 to 6 and a position of 5.
    CProgressDialog::SetPosRedraw(&progress, 2 * count - 1, true);
    // The outcome of the wait is not used. Each template counts as arrived only if it is marked
    // present and its file is really on disk.
    for (const catalogue::TemplateRef& t : wanted) {
        std::error_code ec;
        const std::string path = t->GetFullPath();
        if ((t->m_State & catalogue::kStatePresent) && !path.empty() &&
            std::filesystem::is_regular_file(path, ec))
            arrived.push_back(t->m_NodeUid);
    }
    progress.DestroyWindow();
    return arrived;
}

bool CText2Movement::IsPreviewMessageShown() const {
    return !m_PreviewMessage.empty();
}

void CText2Movement::PreviewOutdated() {
    // The text is stored before the pane is checked, so IsPreviewMessageShown reports an outdated
    // preview even when there is no pane to show it.
    m_PreviewMessage = dlg::Key("TextConvert.NeedUpdate", "Press Preview to update");
    if (!m_pPreview || !m_pPreview->m_hWnd)
        return;
    wk::Static& message = m_pPreview->GetMessage();
    if (!message.m_hWnd)
        return;
    message.SetWindowText(m_PreviewMessage);
    message.ShowWindow(wk::SW_SHOW);
    m_pPreview->Layout(false);
}

// Works out the rate from the two durations: 300 frames in 10000 ms give 30 per second. If either
// is missing, 25 is used.
double CText2Movement::SourceFrameRate() const {
    if (m_nDurationFrames > 0 && m_nDurationMs > 0)
        return double(m_nDurationFrames) * 1000.0 / double(m_nDurationMs);
    return 25.0;
}

// Builds the scene that the preview plays: copies of the objects, moved to the top left corner and
// to frame 0, then converted with the given settings. The user's objects are read and cloned but
// not changed. It uses m_pPreview without a check, so the caller must make sure that the pane
// exists. False means there is nothing to show.
bool CText2Movement::BuildPreviewScene(const CText2MovementSettings& settings) {
    std::vector<CBaseObject*> sources;
    for (CBaseObject* o : m_Objects)
        if (o)
            sources.push_back(o);
    if (sources.empty() || m_nDurationFrames <= 0)
        return false;
    // The copies' box is the frame; the earliest copy starts at frame 0 and no later copy starts
    // after the earliest one's end.
    CRectD box = sources.front()->GetRectF();
    // Grows the box to the smallest rectangle that holds every source.
    for (CBaseObject* o : sources) {
        const CRectD r = o->GetRectF();
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    // Sorting puts the earliest object at the front, which the time calculation below relies on.
    // The sort is stable, so objects with the same start keep their given order.
    std::stable_sort(sources.begin(), sources.end(), [](CBaseObject* a, CBaseObject* b) {
        return a->GetStartTime() < b->GetStartTime();
    });
    // At least one pixel each way, so that an empty text doesn't give a scene without size.
    const int width = std::max(1, int(std::lround(box.right - box.left)));
    const int height = std::max(1, int(std::lround(box.bottom - box.top)));
    // The preview pane's own project takes the scene (a project of the window's own without it).
    CSourcePane& page = m_pPreview->GetSourcePage();
    project::ProjectRef preview = project::ProjectRef::Assign(page.GetPreviewProject());
    if (!preview) {
        if (!m_PreviewProject)
            m_PreviewProject = project::CProject::CreateNew(nullptr, false);
        preview = m_PreviewProject;
    }
    if (!preview)
        return false;
    // With the user's project open and a project in the pane, the preview follows the user's
    // format. Otherwise the frame rate comes from the durations passed to Prepare.
    if (project::CProject* user = editor::GetEditorContext().CurrentProject;
        user && page.GetPreviewProject())
        page.ApplyProjectFormat(*user, SIZE{width, height});
    else {
        preview->SetFrameRate(SourceFrameRate());
        preview->ChangeResolution(nullptr, SIZE{width + 2, height + 2}, 0, 0, true);
    }
    // The previous run's scene leaves the project but lives on until the pane shows the new one.
    if (m_PreviewScene)
        preview->RemoveScene(m_PreviewScene.Get());
    // This second reference keeps the old scene alive after m_PreviewScene is replaced.
    // PreviewFromPage lets it go once the pane has switched over.
    m_RetiredScene = m_PreviewScene;
    project::SceneRef scene = preview->AddNewScene();
    auto* target = dynamic_cast<project::CScene*>(scene.Get());
    CObjectsContainer* container = target ? target->GetContainer() : nullptr;
    if (!container)
        return false;
    target->SetDuration(m_nDurationFrames, false, nullptr);
    // The user's scene's background, so that the parts show as they will.
    if (auto* user = dynamic_cast<project::CScene*>(editor::GetEditorContext().CurrentScene))
        if (const std::optional<SceneBackground> back = user->GetSceneBackground()) {
            // The preview scene sits in another project, whose colour may differ. The colour that
            // applies in the user's scene is therefore picked here and set directly, with the
            // parent's colour switched off.
            target->SetUseParentColor(0);
            target->SetBackgroundColor(back->UseParentColor ? back->ProjectColor
                                                            : back->SceneColor);
        }
    const int first = sources.front()->GetStartTime();
    const int firstEnd = first + sources.front()->GetDuration();
    const TextMovementFrames frames = ResolveTextMovementFrames(
        settings, DefaultDuration(), DefaultDuration(), SourceFrameRate());
    for (CBaseObject* source : sources) {
        ObjectRef copy;
        source->CloneInto(&copy, 0);
        // An object that can't be cloned or added is left out, and the preview goes on with the
        // others.
        if (!copy || !container->Add(copy.Get(), -1))
            continue;
        const CRectD r = source->GetRectF();
        // Positions become relative to the box: with its left edge at 300, an object from 320 to
        // 420 lands at 20 to 120.
        copy->SetRect(r.left - box.left, r.top - box.top, r.right - box.left, r.bottom - box.top);
        // Starts are counted from the earliest object and limited to its end. If that object runs
        // from frame 100 to 150, one starting at 120 begins at 20, and one starting at 400 begins
        // at 50 and not at 300.
        const int start = std::min(source->GetStartTime(), firstEnd) - first;
        copy->SetStartAndDuration(start, source->GetDuration());
        // The conversion works on a copy of the copy, as in the scene.
        ObjectRef work;
        copy->CloneInto(&work, 0);
        // If the second clone fails, the conversion reads from the copy itself.
        CBaseObject* engine = work ? work.Get() : copy.Get();
        if (auto* text = dynamic_cast<CAdvTextObject*>(engine)) {
            // The text's render context and layout are rebuilt for the clone before the conversion
            // works with it.
            text->RecreateRenderContext();
            text->RecalcLayout(richtext::LayoutRequest{});
        }
        ConvertTextToMovementObjects(copy.Get(), engine, frames, m_nMode, nullptr, settings,
                                     nullptr);
        // The copies themselves stay out of the picture (tracking points show their text).
        if (m_nMode != 2)
            copy->SetVisible(0);
    }
    // The pane plays its project's current scene: the new one.
    preview->SetCurrentScene(scene.Get());
    m_PreviewScene = scene;
    return true;
}

// Called for the page when a preview is wanted. The new scene is built first, so if that fails,
// the message asking for an update stays up.
void CText2Movement::PreviewFromPage(const CText2MovementSettings& settings) {
    if (!m_pPreview || !m_pPreview->m_hWnd)
        return;
    if (!BuildPreviewScene(settings))
        return;
    // The picture replaces the message text.
    m_PreviewMessage.clear();
    m_pPreview->ShowScene(m_PreviewScene, true);
    // The pane now shows the new scene, so the last reference kept to the previous one can go.
    m_RetiredScene = nullptr;
    CEditorView& view = m_pPreview->GetCanvasView();
    if (view.m_hWnd)
        view.ShowWindow(wk::SW_SHOW);
    m_pPreview->Layout(false);
    if (CSourceCanvas* canvas = m_pPreview->GetCanvas()) {
        // The factor is about 0.96, which leaves a narrow margin around the picture.
        canvas->ZoomToFit(25.0 / 26.0);
        canvas->Repaint();
    }
    // From the start, playing.
    m_pPreview->GetSourcePage().SeekTo(0);
    m_pPreview->GetSourcePage().PlayFromStart();
}

void CText2Movement::OnTemplateAction(void* sender, int action, const catalogue::TemplateRef& t) {
    // The signal reaches every listener in the application, so actions sent by another templates
    // pane are ignored.
    if (!m_bInitialised || !m_pTemplates || sender != m_pTemplates.get())
        return;
    if (action == settings::kTemplateActionDragStart) {
        // The boxes a dragged template does not fit look disabled until the drag ends.
        const bool fadeIn =
            !t || !((t->m_Transition && t->m_Type != catalogue::kTemplateTypeTransition) ||
                    t->m_FadeIn != 0);
        // True means that the box doesn't fit. A template with m_FadeIn set and m_FadeOut at 0
        // disables only the second box. One with both at 0 and no m_Transition disables only the
        // first. Without a template both are disabled.
        const bool fadeOut = !t || (t->m_FadeIn != 0 && t->m_FadeOut == 0);
        m_Page.SetUnfit(fadeIn, fadeOut);
    } else if (action == settings::kTemplateActionDragEnd) {
        m_Page.SetUnfit(false, false);
    } else if (action == settings::kTemplateActionSyncFinished && t && m_pPreview &&
               m_pPreview->m_hWnd && m_pPreview->GetSourcePage().GetTemplate() == t) {
        // Its file arrived: the preview shows it again.
        std::error_code ec;
        // The end of a sync doesn't prove that the file is there, so it is checked before the
        // preview loads the template again.
        const std::string path = t->GetFullPath();
        if (!path.empty() && std::filesystem::is_regular_file(path, ec))
            m_pPreview->ShowTemplate(t);
    }
}

// The order matters: the signal is cut first so that no template action reaches a half-closed
// window, and layout and placement are saved while the panes and the window still have them. Only
// then are the panes shut down and destroyed.
void CText2Movement::Closing() {
    m_TemplateActions.disconnect();
    SaveLayout();
    dlg::SavePlacement(*this, PlacementKey(m_nMode));
    m_Page.ClearInitialised();
    if (m_pPreview && m_pPreview->m_hWnd)
        m_pPreview->Done();
    if (m_pTemplates && m_pTemplates->m_hWnd) {
        m_pTemplates->m_OnSelection = nullptr;
        m_pTemplates->Done();
    }
    // Cleared before DestroyAll, so docking actions raised by the destruction are ignored and
    // don't resize the window. It also keeps EndDialog from running Closing twice.
    m_bInitialised = false;
    if (m_pFrames)
        m_pFrames->Clear();
    m_Manager.DestroyAll();
}

// The page ends the dialog through this method, so its buttons pass through the same saving step
// as the close box.
void CText2Movement::EndFromPage(int result) {
    EndDialog(result);
}

void CText2Movement::EndDialog(int result) {
    // Every way out (buttons, close box, answers) saves the placement first.
    if (m_bInitialised)
        Closing();
    wk::Dialog::EndDialog(result);
}

void CText2Movement::OnOK() {
    // Enter and answers go through the page's OK (its checks and the record).
    m_Page.OnOK();
}

void CText2Movement::OnCancel() {
    // Cancelling skips the page's OK, so its checks can't keep the window open.
    EndFromPage(wk::IDCANCEL);
}

void CText2Movement::OnAutomationAnswer(const std::string& json) {
    m_Page.ApplyAnswer(json);
}

} // namespace qc::ui
