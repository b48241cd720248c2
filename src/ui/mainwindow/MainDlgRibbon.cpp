// The main window's command bars: building the ribbon, laying it out, minimising it, the rule of
// its tab changes, the keyboard filter and the commands the window only hands on.

#include <algorithm>
#include <cstdio>

#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "base/resources/ResourceStore.h"
#include "model/project/ProjectsManager.h"
#include "platform/win/Log.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/PopupBar.h"
#include "platform/window/core/WindowData.h"
#include "settings/params/AppParams.h"
#include "ui/commandbars/CommandRouting.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/RibbonRecentFiles.h"
#include "ui/converter/ConverterPanel.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/panehosts/ResourcesPaneHost.h"
#include "ui/panehosts/SourceViewerHost.h"
#include "ui/resourcespane/ResourcesPane.h"
#include "ui/scene/SceneDlg.h"
#include "ui/shortcuts/KeyboardShortcuts.h"
#include "ui/sourceviewer/SourceViewer.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {
namespace {

// The application object can be missing. BuildRibbon tests the result at both uses and then falls
// back to a left-to-right layout and language number 1.
base::CApplicationBase* App() {
    return base::CApplicationBase::GetInstance();
}

} // namespace

// Builds in a fixed order: shortcuts and menu loader first, then the galleries and the hook for
// creating controls, then the layout, and last the ribbon window. If the layout or the window
// fails, m_bRibbonReady is not set here, so RepositionCommandBars leaves the half-built ribbon
// alone. Without command bars nothing is built.
void CQuillcutMainDlg::BuildRibbon() {
    if (!m_Ribbon.m_pCommandBars)
        return;
    auto& options = m_Ribbon.m_pCommandBars->GetCommandBarsOptions();
    (void)options; // keyboard cues follow the desktop's setting
    LoadKeyboardShortcuts(&m_Ribbon.m_pCommandBars->GetShortcutManager(), 221, "Main");
    // A menu that cannot be loaded comes back as a null pointer, not as an empty menu. A loaded
    // one is moved into a heap object that the caller then owns.
    m_Ribbon.m_pCommandBars->SetMenuLoader([](UINT id) -> std::unique_ptr<wk::Menu> {
        auto menu = LoadMenuResource(id);
        return menu ? std::make_unique<wk::Menu>(std::move(*menu)) : nullptr;
    });

    RibbonGalleryInput galleries;
    // The optional service fills the input first. The assignments below come after it, so the
    // fields they set win over whatever the service put there.
    if (m_Services.galleryInput)
        m_Services.galleryInput(galleries);
    galleries.text = [](unsigned id) { return resources::ResourceStore::Current().LoadString(id); };
    galleries.animation = settings::GetAppParams().EnableRibbonAnimation != 0;
    galleries.dpi = wk::Dpi().x;
    galleries.colorContext = &m_Colors.ColorContext();
    // These are addresses, not values: the galleries here and the layout builder further down get
    // the same two flags of m_Ribbon, so a change made through one pointer is seen through the
    // other.
    galleries.loadingAppMenu = &m_Ribbon.m_bLoadingAppMenu;
    galleries.loadingAddObjectMenu = &m_Ribbon.m_bLoadingAddObjectMenu;
    // The raw pointer has to be taken before the move, because list is empty afterwards. Ownership
    // leaves with the returned pointer; m_pRecentFileList merely refers to the control and is
    // valid as long as the control lives.
    galleries.recentFileList = [this](wk::CommandBar* bar, UINT id, std::string caption) {
        auto list = std::make_unique<RecentFileListControl>(bar, id, std::move(caption), true);
        m_Ribbon.m_pRecentFileList = list.get();
        return std::unique_ptr<wk::BarControl>(std::move(list));
    };
    // The galleries come before the hook and the layout because both the hook and controlAdded
    // call into m_Galleries.
    m_Ribbon.m_Galleries.Create(*m_Ribbon.m_pCommandBars, galleries);
    m_Ribbon.m_pCommandBars->SetCreateControlHook(
        [this](wk::CreateControlRequest& request) { OnRibbonCreateControl(request); });

    RibbonFrameInput in;
    in.controlAdded = [this](wk::CommandBar* bar, wk::BarControl* control) {
        m_Ribbon.m_Galleries.OnControlAdded(bar, control);
    };
    in.text = [](UINT id) { return resources::ResourceStore::Current().LoadString(id); };
    in.rightToLeft = App() && App()->IsRightToLeftLanguage();
    in.animation = settings::GetAppParams().EnableRibbonAnimation != 0;
    in.loadingAppMenu = &m_Ribbon.m_bLoadingAppMenu;
    in.loadingAddObjectMenu = &m_Ribbon.m_bLoadingAddObjectMenu;
    in.colorContext = &m_Colors.ColorContext();
    in.languageText = [](const char* key, std::string& text) {
        return base::CLanguageManager::Instance().TryGetStringByKey(key, text);
    };
    // A width given by the services wins, which lets a headless run lay the ribbon out for a known
    // screen. Zero or a negative width means none was given, and the system's screen width is
    // taken.
    SIZE screen = m_Services.screen;
    if (screen.cx <= 0)
        screen.cx = wk::GetSystemMetrics(wk::SM_CXSCREEN);
    in.screenWidth = screen.cx;
    in.dpi = wk::Dpi().x;
    in.languageNumber = App() ? App()->GetCurrentLanguage() : 1;

    RibbonLayout layout;
    // The builder hands everything back in layout: the ribbon, its tabs and groups and the export
    // tab's texts. A null ribbon means failure, and then none of the other members is read.
    BuildRibbonLayout(*m_Ribbon.m_pCommandBars, in, layout);
    m_Ribbon.m_pRibbonBar = layout.ribbon;
    if (!m_Ribbon.m_pRibbonBar) {
        QC_LOG_ERROR("The ribbon could not be created");
        return;
    }
    // layout is a local, so the pointers are copied into m_Ribbon before it goes away.
    // OnRibbonTabChanging later compares tabs with these pointers by address, so a tab left out
    // here would not be recognised by its rules.
    const RibbonTabs& t = layout.tabs;
    m_Ribbon.m_pTabProjects = t.projects, m_Ribbon.m_pTabScenes = t.scenes,
    m_Ribbon.m_pTabEdit = t.edit, m_Ribbon.m_pTabView = t.view, m_Ribbon.m_pTabEditor = t.editor,
    m_Ribbon.m_pTabMulticam = t.multicam, m_Ribbon.m_pTabFreeShape = t.freeShape,
    m_Ribbon.m_pTabCurveLine = t.curveLine, m_Ribbon.m_pTabTracking = t.tracking,
    m_Ribbon.m_pTabExport = t.exportTab, m_Ribbon.m_pTabConversion = t.conversion,
    m_Ribbon.m_pTabTools = t.tools, m_Ribbon.m_pTabInformation = t.extra;
    const RibbonGroups& g = layout.groups;
    m_Ribbon.m_pGroupTools = g.tools, m_Ribbon.m_pGroupLineStyle = g.lineStyle,
    m_Ribbon.m_pGroupRectangleStyle = g.rectangleStyle,
    m_Ribbon.m_pGroupEllipseStyle = g.ellipseStyle, m_Ribbon.m_pGroupTooltipStyle = g.tooltipStyle,
    m_Ribbon.m_pGroupQuickStyle = g.quickStyle, m_Ribbon.m_pGroupFont = g.font,
    m_Ribbon.m_pGroupParagraph = g.paragraph;
    m_Ribbon.m_pExportFormatGroups = g.exportFormats;
    // The export tab has two sets of texts, one for a project and one for a scene. Both are kept
    // now, since layout is gone by the time they are needed.
    m_Export.SetTabTexts({layout.exportTabCaption, layout.exportTabTooltip,
                          layout.exportSceneCaption, layout.exportSceneTooltip});

    // Set after the layout is built, so tab selections made while building do not run through
    // OnRibbonTabChanging.
    m_Ribbon.m_pRibbonBar->SetSelChangingHook(
        [this](wk::RibbonTab* next) { return OnRibbonTabChanging(next); });
    if (!m_Ribbon.m_wndRibbon.Create(m_Ribbon.m_pRibbonBar, this)) {
        QC_LOG_ERROR("The ribbon window could not be created");
        return;
    }
    // The flag must be set before the call below: RepositionCommandBars returns at once while it
    // is false, and the ribbon window would not get its first size.
    m_Ribbon.m_bRibbonReady = true;
    RepositionCommandBars();
}

// Returns true once request.control holds a finished control. The duration slider is made here;
// other requests go to the galleries, whose answer is passed on.
bool CQuillcutMainDlg::OnRibbonCreateControl(wk::CreateControlRequest& request) {
    if (request.id == ID_THUMBNAILS_DURATION2) {
        // The multicam waveform's duration: a slider of 20..100 captioned "%s: %i%%".
        const int d = std::clamp(settings::GetAppParams().MulticamWaveDuration, 20, 100);
        // A translated text too long for the buffer is cut to 63 characters and a terminator. The
        // doubled percent sign prints one, so a duration of 64 ends in ": 64%".
        char caption[64];
        std::snprintf(
            caption, sizeof caption, "%s: %i%%",
            base::CLanguageManager::Instance().GetStringByKey("Multicam.WaveDuration").c_str(), d);
        auto c =
            std::make_unique<wk::BarControl>(request.bar, wk::ControlSlider, request.id, caption);
        // The range matches the limits of the clamp above, so the position fits it: a stored 150
        // shows as 100 and a stored 5 as 20. The setting itself is not changed here.
        c->SetRange(20, 100);
        c->SetPos(d);
        request.type = wk::ControlSlider;
        request.control = std::move(c);
        return true;
    }
    return m_Ribbon.m_Galleries.OnCreateControl(request);
}

// Puts the ribbon window across the top of the client area, as high as the ribbon is at the
// moment. It moves no other child window. It does nothing before the ribbon is ready, while the
// window is minimised, or when it is called again during its own move.
void CQuillcutMainDlg::RepositionCommandBars() {
    if (m_Ribbon.m_bRepositioning || !m_Ribbon.m_bRibbonReady || !m_hWnd || IsIconic())
        return;
    RECT client{};
    GetClientRect(&client);
    // This return comes before the re-entry flag is set. Leaving after that point without clearing
    // the flag would block later calls for good.
    if (client.right <= client.left || client.bottom <= client.top)
        return;
    m_Ribbon.m_bRepositioning = true;
    if (m_Ribbon.m_wndRibbon.m_hWnd && m_Ribbon.m_pRibbonBar) {
        // A hidden ribbon gives a height of 0, so its window keeps the full width but takes no
        // room.
        const int height =
            m_Ribbon.m_pRibbonBar->IsVisible() ? m_Ribbon.m_pRibbonBar->GetThickness() : 0;
        m_Ribbon.m_wndRibbon.MoveWindow(0, 0, client.right - client.left, height, TRUE);
    }
    m_Ribbon.m_bRepositioning = false;
}

// Toggles the state, so it can serve both the minimise and the expand command. The new state is
// read back from the ribbon rather than assumed, then kept in m_Ribbon and in the settings, and
// saved once the window has been laid out again.
void CQuillcutMainDlg::OnRibbonMinimize() {
    if (!m_Ribbon.m_pRibbonBar)
        return;
    // Drawing is off while the ribbon changes, so the states in between do not show. There must be
    // no return before SetRedraw(TRUE), or the window would stay without drawing.
    SetRedraw(FALSE);
    m_Ribbon.m_pRibbonBar->SetRibbonMinimized(!m_Ribbon.m_pRibbonBar->IsRibbonMinimized());
    m_Ribbon.m_MinimizedRibbon = m_Ribbon.m_pRibbonBar->IsRibbonMinimized();
    // This has to be a reference. A copy would leave the live settings unchanged and give
    // SaveAppSetting the address of a local.
    auto& params = settings::GetAppParams();
    params.MinimizedRibbon = m_Ribbon.m_MinimizedRibbon ? 1 : 0;
    SetRedraw(TRUE);
    RECT client{};
    GetClientRect(&client);
    // The window's own size has not changed, so no size message can be expected and the layout is
    // run by hand. A client rectangle starts at 0,0, so right and bottom are the width and height.
    OnSize(wk::SIZE_RESTORED, client.right, client.bottom);
    m_Ribbon.m_wndRibbon.Refresh();
    // Turning drawing on again does not repaint what changed meanwhile, so the window, its frame
    // and its children are invalidated here.
    RedrawWindow(nullptr, nullptr,
                 wk::RDW_INVALIDATE | wk::RDW_ERASE | wk::RDW_ALLCHILDREN | wk::RDW_FRAME);
    base::SaveAppSetting(nullptr, &params.MinimizedRibbon, sizeof params.MinimizedRibbon);
}

// The counterpart of OnUpdateRibbonExpand: with a ribbon exactly one of the two buttons shows, and
// without one both are hidden.
void CQuillcutMainDlg::OnUpdateRibbonMinimize(wk::CmdUI* ui) {
    ui->Show(m_Ribbon.m_pRibbonBar && !m_Ribbon.m_pRibbonBar->IsRibbonMinimized());
}

void CQuillcutMainDlg::OnUpdateRibbonExpand(wk::CmdUI* ui) {
    ui->Show(m_Ribbon.m_pRibbonBar && m_Ribbon.m_pRibbonBar->IsRibbonMinimized());
}

// Runs before the selection changes; returning false keeps the old tab. The refusals for running
// work come first, before anything is touched. Then the previous tab is recorded, export mode is
// entered or left, the movement-map project is closed and, at the very end, the page is switched.
bool CQuillcutMainDlg::OnRibbonTabChanging(wk::RibbonTab* next) {
    // During start-up, without a target tab, or while m_Ribbon does not react to tab changes, the
    // change is allowed with no side effects.
    if (!m_InitDialogDone || !next || !m_Ribbon.ReactsToTabChange())
        return true;
    if (editor::GetEditorContext().TrackingRunning.load())
        return false;
    // A conversion keeps the Export and Conversion tabs.
    if ((m_nTaskFlags.load() & 1) && next != m_Ribbon.m_pTabExport &&
        next != m_Ribbon.m_pTabConversion)
        return false;
    // Kept for the refusal further down, which has to put it back. The selected tab read next is
    // still the one being left, and it becomes the new previous tab.
    wk::RibbonTab* const oldPrevious = m_Ribbon.PreviousTab();
    wk::RibbonTab* const current =
        m_Ribbon.m_pRibbonBar ? m_Ribbon.m_pRibbonBar->GetSelectedTab() : nullptr;
    m_Ribbon.SetPreviousTab(current);
    // Going to the Tools tab merely records the previous tab. Export mode, the shown page and an
    // open movement-map project stay as they are.
    if (next == m_Ribbon.m_pTabTools)
        return true;
    auto* manager = project::GetProjectsManager();
    const bool projectOpen = manager && manager->GetProject();
    bool projectsEntered = false, projectsLeft = false;
    if (projectOpen) {
        if (next == m_Ribbon.m_pTabExport || next == m_Ribbon.m_pTabConversion)
            PostMessage(wk::WM_COMMAND, wk::MAKEWPARAM(kTabExport, 0), 0);
        else if (m_Export.IsExportMode())
            m_Export.LeaveExportMode();
        // With a project open, going from Projects to the editor tab gives entered false and left
        // true; the way back gives entered true and left false. A change between two other tabs
        // sets neither.
        projectsEntered = next == m_Ribbon.m_pTabProjects;
        projectsLeft = current == m_Ribbon.m_pTabProjects && next != m_Ribbon.m_pTabProjects;
    } else if (m_Export.IsExportMode()) {
        // Without a project the two flags stay false, so export mode ends but the page is not
        // switched.
        m_Export.LeaveExportMode();
    }
    // Leaving the tracking tab closes the movement-map project, asking to save it as closing it
    // always does; declining keeps the tab.
    if (m_MoveMaps.IsTrackingMode() && next != m_Ribbon.m_pTabTracking &&
        !m_Files.CloseCurrentProject(false, 1)) {
        // The tab does not change after all, so the record made above is taken back.
        m_Ribbon.SetPreviousTab(oldPrevious);
        return false;
    }
    // The two flags are never both true, so projectsEntered alone tells which way to switch. This
    // waits until the closing question is settled; a declined change keeps the page too.
    if (projectsEntered || projectsLeft)
        ShowStartPage(projectsEntered);
    return true;
}

// TRUE means the message is used up, FALSE leaves it to normal dispatch, and what is not decided
// here goes to the base dialog. The order matters: open drop-down, then edit box, then the lists'
// Delete key, and shortcuts last.
BOOL CQuillcutMainDlg::PreTranslateMessage(wk::MSG* msg) {
    // An analysis run ends at its next check after an Escape key-down.
    if (m_MoveMaps.GetRunningTrackingCommand() && msg->message == wk::WM_KEYDOWN &&
        msg->wParam == wk::VK_ESCAPE)
        m_MoveMaps.NoteTrackingEscape();
    // An open drop-down of the ribbon takes the keys meant for it: Escape closes it.
    if (wk::PopupBar* open = wk::PopupBar::GetOpen(); open && msg->message == wk::WM_KEYDOWN) {
        if (msg->wParam == wk::VK_ESCAPE) {
            // The drop-down gets the key itself, and TRUE keeps the same Escape from the shortcut
            // lookup and the base dialog. Other keys go on below even while it is open.
            open->SendMessage(wk::WM_KEYDOWN, msg->wParam, msg->lParam);
            return TRUE;
        }
    }
    // The range also holds key-up and character messages, so the edit box test sees those too. The
    // shortcut lookup further down takes the two key-down messages alone.
    if (msg->message >= wk::WM_KEYDOWN && msg->message <= 0x0109) {
        wk::App* app = wk::App::Get();
        const HWND focus = app ? app->GetFocus() : 0;
        // An edit box of the ribbon, or any plain edit box of the window.
        bool barEdit = false;
        if (wk::WindowData* d = wk::FindWindowData(focus))
            barEdit = d->className == wk::kEditClass;
        if (KeyStaysInEditBox(msg->message, msg->wParam, msg->lParam, barEdit))
            return FALSE;
        // The resources list takes its Delete key (it removes the selected resources), and so
        // does the projects explorer (it removes the selected scene or closes the project): the
        // canvas's Delete bound to the same key is not theirs.
        if (msg->wParam == 46 && focus) {
            if (CResourcesPane* pane = GetResourcesPane();
                pane && pane->GetList() && pane->GetList()->m_hWnd == focus)
                return FALSE;
            // The test for a non-zero focus above matters here: without it, a tree that has no
            // window yet would match a focus of 0.
            if (m_EditorPage.GetProjectsTree().m_hWnd == focus)
                return FALSE;
        }
        const auto& context = editor::GetEditorContext();
        const bool pageShown = m_EditorPage.m_hWnd && (m_EditorPage.GetStyle() & wk::WS_VISIBLE);
        const bool plays = context.SceneWindow && context.SceneWindow->IsPlaying();
        const bool editing = m_Services.textEditing && m_Services.textEditing();
        // The lookup below uses m_pCommandBars without a test of its own and relies on a false
        // first argument being refused here.
        if (MayTranslateShortcut(m_Ribbon.m_pCommandBars != nullptr, m_EditorPage.m_hWnd != 0,
                                 pageShown, plays, editing) &&
            (msg->message == wk::WM_KEYDOWN || msg->message == wk::WM_SYSKEYDOWN)) {
            // The modifiers are built in the form of an accelerator entry: FVIRTKEY is always set,
            // and the high bit of a key state means the key is down. Ctrl+O becomes the key 'O'
            // with FVIRTKEY and FCONTROL.
            BYTE modifiers = wk::FVIRTKEY;
            if (app && (app->KeyState(wk::VK_CONTROL) & 0x8000))
                modifiers |= wk::FCONTROL;
            if (app && (app->KeyState(wk::VK_SHIFT) & 0x8000))
                modifiers |= wk::FSHIFT;
            if (app && (app->KeyState(wk::VK_MENU) & 0x8000))
                modifiers |= wk::FALT;
            const UINT command = m_Ribbon.m_pCommandBars->GetShortcutManager().TranslateKey(
                UINT(msg->wParam), modifiers);
            // 0 means no shortcut, and the key goes on to the base dialog. A command is posted, so
            // it runs after this message has been dealt with.
            if (command) {
                PostMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(command), 0), 0);
                return TRUE;
            }
        }
    }
    return wk::Dialog::PreTranslateMessage(msg);
}

namespace {

// The last tool bar (not the ribbon) of the bars with the id, searching from the last bar.
wk::CommandBar* FindToolBar(const wk::CommandBars* bars, UINT barId) {
    if (!bars)
        return nullptr;
    for (int i = bars->GetCount() - 1; i >= 0; --i) {
        wk::CommandBar* bar = bars->GetAt(i);
        if (bar && !bar->AsRibbon() && bar->GetBarID() == barId)
            return bar;
    }
    return nullptr;
}

} // namespace

wk::CommandBar* CQuillcutMainDlg::FindEditorPageBarControl(UINT) {
    return nullptr; // the editor page keeps no command bars: its panes carry their own
}

// dynamic_cast gives null for a missing object as well as for one of another type, and FindToolBar
// accepts null bars. Both cases therefore end in a null result.
wk::CommandBar* CQuillcutMainDlg::FindTimelineBarControl(UINT barId) {
    auto* timeline =
        dynamic_cast<timeline::CTimeLineManager*>(editor::GetEditorContext().TimeLineManager);
    return FindToolBar(timeline ? timeline->GetCommandBars() : nullptr, barId);
}

wk::CommandBar* CQuillcutMainDlg::FindSceneBarControl(UINT barId) {
    auto* scene = dynamic_cast<CSceneDlg*>(editor::GetEditorContext().SceneWindow);
    return FindToolBar(scene ? scene->GetCommandBars() : nullptr, barId);
}

wk::BarControl* CQuillcutMainDlg::FindRibbonControl(UINT id) const {
    return m_Ribbon.m_pCommandBars ? m_Ribbon.m_pCommandBars->FindControl(id) : nullptr;
}

void CQuillcutMainDlg::RememberObjectDefaults(::CBaseObject* object) {
    if (project::CProject* p = editor::GetEditorContext().CurrentProject)
        p->RememberObjectDefaults(object);
}

// RouteCommand sorts the id into a target. A case that returns has finished the command or dropped
// it; a case that breaks goes on to the forwarder at the end. Several cases do the work here when
// no forwarder is set and hand it on otherwise.
void CQuillcutMainDlg::OnForwardedCommand(UINT id) {
    const CommandTarget target = RouteCommand(id);
    switch (target) {
    case CommandTarget::None:
        return;
    case CommandTarget::Close:
        OnClose();
        return;
    case CommandTarget::Options:
        m_Options.ShowOptions(settings::GetAppParams().DefaultOptionsPage);
        return;
    case CommandTarget::ExportProject:
        m_Export.ExportProject(true);
        return;
    case CommandTarget::ConverterExport:
        // Refused while the converter converts, and while the export view still lists another
        // project than the current one (it is built again for the current one instead).
        if ((m_nTaskFlags.load() & 1) || !m_Export.FollowCurrentProject())
            return;
        if (m_Converter.m_hWnd)
            m_Converter.PostMessage(wk::WM_COMMAND, wk::MAKEWPARAM(1013, 0), 0);
        return;
    case CommandTarget::ConverterMarkers:
        // The editor panel over the export window's source, unless the converter converts.
        if (!(m_nTaskFlags.load() & 1) && m_Converter.m_hWnd && m_Converter.GetPanel())
            m_Converter.GetPanel()->OnEditVideo();
        return;
    case CommandTarget::ConverterFormat:
    case CommandTarget::ConverterDevice:
        // The export window selects; it shows only the device's format group.
        if (m_Converter.m_hWnd)
            m_Converter.OnExportRibbonCommand(id);
        return;
    case CommandTarget::MulticamMode: {
        auto& params = settings::GetAppParams();
        // The mode is the distance from the first split command: 22453 stores 1. The case ends in
        // a break, so the forwarder hears of the change as well.
        params.MulticamSplittingMode = int(id) - ID_MULTICAM_SPLIT_VIDEOAUDIO;
        base::SaveAppSetting(nullptr, &params.MulticamSplittingMode,
                             sizeof params.MulticamSplittingMode);
        if (CSourceViewerPane* viewer = GetSourceViewer())
            viewer->UpdateSplitButtons();
        break;
    }
    case CommandTarget::MulticamPane:
        if (CSourceViewerPane* viewer = GetSourceViewer())
            if (ISourceMulticamPage* page = viewer->GetMulticamPage())
                page->OnSettingsCommand(id);
        return;
    case CommandTarget::MulticamAngle:
        if (!editor::GetEditorContext().CurrentScene)
            return;
        // The camera chosen last shows checked.
        m_Multicam.SetLastCamera(int(id) - ID_MULTICAM_ANGLE_FIRST);
        if (!m_Services.forward) {
            auto switchCamera = [id] {
                editor::GetEditorContext().SwitchMulticamCamera(
                    int(id) - ID_MULTICAM_ANGLE_FIRST,
                    settings::GetAppParams().MulticamSplittingMode);
            };
            // A playing preview pauses, is built again with the new camera and plays on from
            // where it was.
            CSceneDlg* scene = GetSceneDlg();
            if (scene && scene->IsWindow() && scene->IsPlaying())
                scene->ReplayAfterChange([&] {
                    // The camera has to change before the preview is built again, or the old one
                    // would be shown. The lambda refers to locals of this case, so it must have
                    // run by the time ReplayAfterChange returns.
                    switchCamera();
                    return scene->RebuildPreview();
                });
            else
                switchCamera();
            return;
        }
        break;
    case CommandTarget::CutObjects:
        if (!m_Services.forward) {
            editor::GetEditorContext().RunCuttingCommand(int(id));
            return;
        }
        break;
    case CommandTarget::ConvertToSprite:
        if (!m_Services.forward) {
            editor::CEditorContext& ctx = editor::GetEditorContext();
            // The selection is a local vector, so dropping null entries and service points from it
            // does not change what is selected on the canvas. If nothing is left, the command ends
            // without a redraw.
            std::vector<CBaseObject*> selection = ctx.GetSelectedObjectsVector();
            std::erase_if(selection,
                          [](CBaseObject* o) { return !o || o->HasKindFlag(kObjServicePoint); });
            CObjectsContainer* c = ctx.GetContainer();
            if (selection.empty() || !c)
                return;
            // Two ways of converting share this case; the last argument is true for
            // ID_CONVERTTOSPRITE itself and false for another id routed here.
            ctx.ConvertToSprite(true, selection, id == ID_CONVERTTOSPRITE);
            editor::CEditorContext::RedrawCanvas(&ctx);
            if (c->IsNotifying())
                if (CObjectsContainerEventor* sink = c->GetEventor())
                    sink->OnContainerEvent(17, nullptr, -1);
            UpdateCommandBars();
            return;
        }
        break;
    case CommandTarget::Screenshot:
        if (!m_Services.forward) {
            editor::GetEditorContext().CreateScreenshot({false, false});
            return;
        }
        break;
    case CommandTarget::SplitObjects:
        if (!m_Services.forward) {
            editor::GetEditorContext().SplitIntoParts();
            return;
        }
        break;
    case CommandTarget::CanvasCutting:
    case CommandTarget::ConvertToText:
    case CommandTarget::ConvertObjects:
    case CommandTarget::ConvertToMovementPath:
    case CommandTarget::CreateMovementMap:
    case CommandTarget::TelemetryImport:
        // The canvas's conversion commands work on its own selection.
        if (!m_Services.forward) {
            // The command runs only if the canvas has a window, but the command bars are updated
            // either way.
            if (CSceneDlg* scene = GetSceneDlg(); scene && scene->GetCanvasView().IsWindow())
                scene->GetCanvasView().RunCommand(id);
            UpdateCommandBars();
            return;
        }
        break;
    case CommandTarget::SceneArrange:
    case CommandTarget::CanvasCut:
    case CommandTarget::CanvasCopy:
    case CommandTarget::CanvasDelete:
        // Without a forwarder of its own the program hands these to the scene window.
        if (!m_Services.forward) {
            // Sent and not posted, so the scene window has handled the command when this returns.
            if (CSceneDlg* scene = GetSceneDlg(); scene && scene->IsWindow())
                scene->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(id), 0), 0);
            return;
        }
        break;
    default:
        break;
    }
    if (m_Services.forward)
        m_Services.forward(target, id);
}

} // namespace qc::ui
