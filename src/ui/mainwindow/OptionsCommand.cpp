// The options command: the options dialog over the option pages, and after OK the running
// program brought in line with what changed.

#include <algorithm>

#include "base/messages/Message.h"
#include "media/profiles/PirrotProfileManager.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/MediaEditAccess.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/BaseObject.h"
#include "model/project/ProjectsManager.h"
#include "model/project/SceneSettings.h"
#include "platform/win/Log.h"
#include "platform/window/core/RibbonBar.h"
#include "platform/window/core/Theme.h"
#include "platform/window/core/WindowData.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/mainwindow/OpenedObjectRefresh.h"
#include "ui/mainwindow/OptionsCommand.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/mainwindow/SceneWindowLink.h"
#include "ui/objectspane/ObjectsPane.h"
#include "ui/options/AppSettingsDlg.h"
#include "ui/options/HotkeysPage.h"
#include "ui/options/OptionPages.h"
#include "ui/options/ThumbnailCache.h"
#include "ui/panehosts/ObjectsPaneHost.h"
#include "ui/panehosts/SourceViewerHost.h"
#include "ui/profiles/PirrotProfiles.h"
#include "ui/scene/SceneDlg.h"
#include "ui/shortcuts/KeyboardShortcuts.h"
#include "ui/sourceviewer/SourceViewer.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/uihelpers/ReportHelpers.h"

namespace qc::ui {

namespace {

// Runs the options dialog and carries its result into the running program. The pages reach the
// program through a struct of callbacks, some of which act while the dialog is still open, such as
// the skin and ribbon style ones. After OK, a copy of the parameters taken beforehand is compared
// with the live ones, and the costlier work, such as rebuilding video joiners, is done only where
// a relevant value differs. Skin and style changes share one path: RefreshTheme reloads the look,
// broadcasts the change and then has the command bars of the panes restyled.
profiles::CPirrotProfileManager* RecorderProfiles() {
    settings::CAppSettings* app = settings::GetAppSettingsPointer();
    if (!app)
        return nullptr;
    app->GetRecorderProfiles(0);
    // A missing store and a store of another class both come out as null, which
    // EditRecorderProfiles checks before it opens the editor.
    return dynamic_cast<profiles::CPirrotProfileManager*>(app->GetRecorderProfileStore());
}

// The recorder's profile editor on the format the page chose.
void EditRecorderProfiles(wk::Wnd* parent) {
    profiles::CPirrotProfileManager* manager = RecorderProfiles();
    if (!manager || manager->GetFormat() < 0)
        return;
    CThemedDialog<CPirrotProfilesEditor> editor(parent);
    editor.m_pManager = manager;
    editor.DoModal();
}

} // namespace

// Builds the services and pages, shows the dialog, and after OK applies the differences in a fixed
// order that ends with the command bars. Returns the dialog's result; page is an index into the
// page list, or negative for the paper page.
INT_PTR COptionsCommand::ShowOptions(int page) {
    settings::AppParams& p = settings::GetAppParams();
    // This is a copy while p is a reference to the live parameters, so once the dialog closes the
    // two hold the old and the new values.
    const settings::AppParams before = p;

    OptionServices services;
    services.setSkin = [this](int id) { OnSkin(UINT(id)); };
    services.setRibbonStyle = [this](int id) {
        settings::AppParams& params = settings::GetAppParams();
        // The running theme is compared as well as the parameter: if the stored style already
        // equals id but the theme shows another, the refresh still goes ahead.
        if (params.RibbonStyle == id && wk::Theme::Get().GetStyle() == id)
            return;
        params.RibbonStyle = id;
        RefreshTheme();
    };
    services.updateTrayIcon = [this] { m_Tray.UpdateTrayIcon(); };
    // The converter's window and panel may not exist yet, in which case there is no output name to
    // update.
    services.videoFolderChanged = [this] {
        if (m_Converter.m_hWnd)
            if (CTessalonPanel* panel = m_Converter.GetPanel())
                panel->UpdateOutputFileName();
    };
    services.findToolbar = [this](UINT bar) { return m_View.FindToolbarOfCommand(bar); };
    services.toggleToolbar = [this](UINT bar) {
        // The scene's toolbars are recognised by their id range, so ids from
        // ID_VIEW_VIEWOBJECTSTOOL to ID_VIEW_VIEWZOOM must belong to scene toolbars only.
        if (bar >= ID_VIEW_VIEWOBJECTSTOOL && bar <= ID_VIEW_VIEWZOOM)
            m_View.OnSceneToolbarCommand(bar);
        else
            m_View.OnBarToggleCommand(bar);
    };
    services.applyTimelineOptions = [](bool restyle) {
        auto* timeline = dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager());
        if (!timeline)
            return;
        timeline->ApplyTimelineOptions(restyle);
        // The key editor's layer list renames the same way.
        if (timeline::CTimeLineManager* keys = timeline->GetKeyEditorManager())
            keys->GetTrackControl().EditOnClick(settings::GetAppParams().LayerNameEditOnClick != 0);
    };
    services.panes = &m_EditorPage.GetDockingPaneManager();
    services.clearThumbnailCache = [] {
        ClearThumbnailCache(settings::GetAppParams().AppDataPath);
    };
    services.saveTimelineColors = [] {
        if (settings::CAppSettings* app = settings::GetAppSettingsPointer())
            app->SaveTimelineColors();
    };
    services.graphicsAdapters = [] {
        std::vector<GraphicsAdapter> adapters;
        settings::CAppSettings* app = settings::GetAppSettingsPointer();
        // Without application settings or an adapter list the loop is skipped and the page gets an
        // empty list.
        if (const opengl::AdapterList* list = app ? app->GetOpenGL().GetAdapters() : nullptr)
            for (const opengl::AdapterEntry& adapter : *list)
                adapters.push_back({adapter.description, adapter.usable});
        return adapters;
    };
    services.recorderProfiles = &RecorderProfiles;
    services.editRecorderProfiles = &EditRecorderProfiles;
    // Without a cloud service both members stay as OptionServices sets them up. The lambda
    // captures the pointer by value, so it does not depend on this block's local variable.
    if (ICloudService* cloud = m_Services.project.cloud) {
        services.cloudSignIn = [cloud](const std::string& login, const std::string& password,
                                       const http::ProxySettings* proxy) {
            return cloud->SignIn(login, password, proxy);
        };
        services.keptCloudPassword = &cloud->keptPassword;
    }
    if (m_Frame.GetCommandBars()) {
        services.shortcuts.mainShortcuts = &m_Frame.GetCommandBars()->GetShortcutManager();
        // The ribbon is looked up when the list is asked for, not when the callback is made. A
        // missing ribbon gives an empty list.
        services.shortcuts.ribbonSections = [this] {
            std::vector<ShortcutSection> sections;
            wk::RibbonBar* ribbon =
                m_Frame.GetCommandBars() ? m_Frame.GetCommandBars()->GetRibbonBar() : nullptr;
            for (int t = 0; ribbon && t < ribbon->GetTabCount(); ++t) {
                wk::RibbonTab* tab = ribbon->GetTab(t);
                if (!tab)
                    continue;
                // One section is made per ribbon tab, with the rows of all its groups together.
                // The number 221 is the one the main window's shortcuts are loaded with further
                // down.
                ShortcutSection section{tab->GetCaption(), 221, {}};
                for (int g = 0; g < tab->GetGroupCount(); ++g)
                    if (wk::RibbonGroup* group = tab->GetGroup(g))
                        AppendBarCommands(*group, section.rows);
                sections.push_back(std::move(section));
            }
            return sections;
        };
    }
    // The pages are declared before the dialog and so outlive it. The dialog gets plain pointers
    // to them, and the code after DoModal still reads what they recorded.
    auto pages = MakeOptionPages(services);

    CAppSettingsDlg options(&m_Frame.Window());
    for (auto& pg : pages)
        options.AddPage(pg.get());
    int index = page;
    // -1: the paper page, found by its class wherever it stands in the list.
    for (size_t i = 0; index < 0 && i < pages.size(); ++i)
        if (dynamic_cast<CPaperPageDlg*>(pages[i].get()))
            index = int(i);
    // Out of range indexes go to the nearest page: with 8 pages, 12 becomes 7, and a -1 that found
    // no paper page becomes 0. The inner max keeps the upper bound from falling below 0 when the
    // list is empty.
    options.SetActivePage(std::clamp(index, 0, std::max(0, int(pages.size()) - 1)), true);
    options.m_bShowFileButtons = true;
    options.m_SaveSettings = [this] { m_Frame.SaveSettings(); };
    const INT_PTR result = options.DoModal();
    // Any result but OK leaves here, so none of the comparisons and refreshes below run.
    if (result != wk::IDOK)
        return result;

    settings::CAppSettings* app = settings::GetAppSettingsPointer();
    // The OpenGL device: another adapter takes a restart; a switched-on device starts now (a
    // failed start is not tried again).
    if (before.OpenGLDeviceName != p.OpenGLDeviceName && app && app->GetOpenGL().GetGLDevice()) {
        INT_PTR answer = 0;
        msg::CMessage("Messages.NeedToRestartApplication", 0x100 | msg::kOk, 0)
            .Show(answer, &m_Frame.Window());
    } else if (p.UseHWProcessing && app && !app->GetOpenGL().GetGLDevice()) {
        // A changed adapter also leads here when no device is running, because the branch above
        // asks for a restart only if one is.
        app->InitOpenGL();
    }
    // Proxies and decoders chosen anew: every video of every open project rebuilds its joiner.
    if (before.PreviewProxy != p.PreviewProxy || before.ExportProxy != p.ExportProxy ||
        before.ProxyResizeMode != p.ProxyResizeMode || before.UseHWInDecoder != p.UseHWInDecoder ||
        before.HWDecoderType != p.HWDecoderType || before.HWMinResolution != p.HWMinResolution) {
        auto* manager = project::GetProjectsManager();
        // The manager is tested in the loop condition, so without one no project is visited.
        for (int i = 0; manager && i < manager->GetProjectCount(); ++i) {
            project::ProjectRef project = manager->GetProjectAt(i);
            if (!project)
                continue;
            for (const project::SceneRef& scene : project->GetScenes()) {
                // Scenes whose settings are of another class, or that have no container, are
                // passed over.
                auto* settings = dynamic_cast<project::CSceneSettings*>(scene.Get());
                CObjectsContainer* container = settings ? settings->GetContainer() : nullptr;
                std::vector<CBaseObject*> videos;
                if (container && container->CollectObjectsOfClassRaw(&videos, kClassVideo))
                    for (CBaseObject* video : videos)
                        if (editor::IMediaEditAccess* media = editor::MediaEditOf(video))
                            media->RebuildFileJoiner();
            }
        }
        // The embedded converter reads its current source anew as well.
        if (m_Export.IsExportMode() && m_Converter.m_hWnd)
            m_Converter.ReloadExportSource();
    }
    // The thumbnails follow a new data folder.
    if (before.AppDataPath != p.AppDataPath)
        MoveThumbnailCache(before.AppDataPath, p.AppDataPath);
    // Storyboard thumbnails off, or their cache cleared on the general page: every video of every
    // open project forgets its thumbnail entries (and, with the storyboard off, its pictures).
    bool cacheCleared = false;
    // The flag is read from the page object after the dialog has closed, as clearing the cache
    // leaves no trace in the parameters to compare.
    for (const auto& pg : pages)
        if (const auto* general = dynamic_cast<const CGeneralPageDlg*>(pg.get()))
            cacheCleared = general->m_bCacheCleared;
    // This tests the present setting and not a change, so with the storyboard off it runs after
    // each OK. With the storyboard on and the cache cleared, the first argument is false and the
    // pictures stay.
    if (!p.UseStoryBoard || cacheCleared)
        if (auto* manager = project::GetProjectsManager())
            for (int i = 0; i < manager->GetProjectCount(); ++i)
                if (project::ProjectRef project = manager->GetProjectAt(i))
                    if (auto library = project->GetResourceLibrary())
                        if (CResourceLibrary* store = library->GetResourceStore())
                            store->ClearVideoThumbnailCaches(!p.UseStoryBoard, true);
    // The properties window speaks the new language, or shows a GPS path with the new map.
    if (m_EditorPage.m_hWnd) {
        const CBaseObject* shown = m_EditorPage.GetPropertiesObject();
        // A new language refreshes the window whatever it shows, while a new map provider matters
        // only if the shown object has class id 42.
        if (before.LangID != p.LangID ||
            (before.GPXMapProvider != p.GPXMapProvider && shown && shown->GetClassId() == 42))
            m_EditorPage.UpdatePropertiesWindow(-2);
    }
    // The canvas editor takes the paper, grid, margins and snapping.
    CSceneDlg* scene = GetSceneDlg();
    // The scene window may be absent or not created, so it is tested here and again at each later
    // use.
    if (scene && scene->IsWindow()) {
        scene->ApplyCanvasSettings();
        if (p.DetectGridColor)
            scene->UpdateCanvasColors();
    }
    // Shortcuts changed on the hotkeys page work at once: the main window's, the timeline's (or
    // the key editor's in its place) and the source viewer's.
    bool shortcutsChanged = false;
    // Tells whether the general page was opened at all; if not, the tip and animation options of
    // the command bars are left alone below.
    bool generalShown = false;
    for (const auto& pg : pages) {
        if (const auto* hotkeys = dynamic_cast<const CHotkeysPageDlg*>(pg.get()))
            shortcutsChanged = shortcutsChanged || hotkeys->ShortcutsChanged();
        if (dynamic_cast<const CGeneralPageDlg*>(pg.get()))
            generalShown = generalShown || pg->IsVisited();
    }
    auto* timelineManager =
        dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager());
    if (shortcutsChanged) {
        if (m_Frame.GetCommandBars())
            LoadKeyboardShortcuts(&m_Frame.GetCommandBars()->GetShortcutManager(), 221, "Main");
        // The same bars serve the timeline or the key editor, and their kind decides which one of
        // the two shortcut sets is loaded.
        if (wk::CommandBars* bars = timelineManager ? timelineManager->GetCommandBars() : nullptr) {
            if (timelineManager->GetTimelineBarsKind() == 1)
                LoadKeyboardShortcuts(&bars->GetShortcutManager(), 274, "Curve");
            else
                LoadKeyboardShortcuts(&bars->GetShortcutManager(), 223, "Timeline");
        }
        if (CSourceViewerPane* viewer = GetSourceViewer())
            viewer->ReloadShortcuts();
    }
    // An object the playing scene put away is opened again for the refresh below.
    COpenedObjectRefresh opened(editor::GetEditorContext().GetContainer());
    // The properties window's help area as the editor page says; the objects list again, for the
    // revealing rule of other selections.
    if (m_EditorPage.m_hWnd) {
        CCustomPropertyGrid& grid = m_EditorPage.GetPropertyGrid();
        // ShowHelp is called only when the visible state differs from the parameter, which is an
        // integer and is therefore compared with 0 first.
        if (grid.m_hWnd && grid.IsHelpVisible() != (p.ShowPropertiesHelp != 0))
            grid.ShowHelp(p.ShowPropertiesHelp != 0);
        if (CObjectsPane* objects = GetObjectsPane(); objects && objects->m_hWnd)
            objects->RebuildList(p.EnsureVisibleOnOthers != 0);
    }
    // The timeline: the rulers' time format, then the whole timeline again.
    if (timelineManager) {
        // The time format goes in before the rebuild, so that the rebuilt timeline already works
        // with it. The rebuild itself follows each OK, changed or not.
        if (before.TimeFormat != p.TimeFormat)
            timelineManager->ApplyTimeMode(false);
        timelineManager->RebuildTimeline();
    }
    if (scene && scene->IsWindow() && scene->GetCanvasView().IsWindow())
        scene->GetCanvasView().Invalidate();
    // Closed by hand so that the object is put away before the command bars are updated. The
    // destructor then finds no container and does nothing more.
    opened.Close();
    // After the general page: every window's command bars show shortcuts in their tips as it
    // says.
    if (generalShown) {
        const auto tips = [&p](wk::CommandBars* bars) {
            if (!bars)
                return;
            auto& options = bars->GetCommandBarsOptions();
            // One parameter drives both options, so tips from the keyboard and shortcuts in tips
            // are switched together.
            options.keyboardTips = options.shortcutsInTips = p.ShowToolBarAccelTips != 0;
        };
        tips(m_Frame.GetCommandBars());
        if (m_Frame.GetCommandBars())
            m_Frame.GetCommandBars()->GetCommandBarsOptions().animation =
                p.EnableCommandbarAnimation != 0;
        if (scene && scene->IsWindow())
            tips(scene->GetCommandBars());
        if (timelineManager) {
            tips(timelineManager->GetCommandBars());
            // The key editor's manager can be the timeline manager itself, whose bars were handled
            // on the line before.
            if (timeline::CTimeLineManager* keys = timelineManager->GetKeyEditorManager();
                keys && keys != timelineManager)
                tips(keys->GetCommandBars());
        }
    }
    // Comes last, so that the bars' items are updated against the settings and shortcuts applied
    // above.
    m_Frame.UpdateCommandBars();
    return result;
}

// Shows the recorder page alone, in a dialog without the file buttons, and returns true only for
// OK. None of the refreshes of ShowOptions follow. The page is declared before the dialog, which
// holds a pointer to it.
bool COptionsCommand::ShowRecorderOptions() {
    CPirrotPageDlg page(&RecorderProfiles, &EditRecorderProfiles);
    CAppSettingsDlg options(&m_Frame.Window());
    options.AddPage(&page);
    options.SetActivePage(0, false);
    options.m_bShowFileButtons = false;
    options.m_SaveSettings = [this] { m_Frame.SaveSettings(); };
    return options.DoModal() == wk::IDOK;
}

// Loads the skin and then the theme through the application's windows. Where those are not
// available, only the ribbon style from the parameters is set, so the caller must have stored the
// new style first.
void COptionsCommand::ReloadLook() {
    settings::CAppSettings* app = settings::GetAppSettingsPointer();
    if (settings::IAppWindows* windows = app ? app->GetAppWindows() : nullptr) {
        windows->InitSkin();
        windows->InitTheme();
    } else {
        wk::Theme::Get().SetStyle(settings::GetAppParams().RibbonStyle);
    }
}

// The look is reloaded first, because the steps after it restyle and redraw with whatever is then
// in force. The broadcast goes to the main window and its descendants, and only afterwards are the
// command bars restyled and repositioned.
void COptionsCommand::RefreshTheme() {
    ReloadLook();
    // These style functions concern the editor page's panes and controls, so they wait until the
    // page has a window.
    if (m_EditorPage.m_hWnd) {
        ApplyDockingPaneStyle(&m_EditorPage);
        ApplyTreeCtrlStyle();
        ApplyPropertyGridStyle();
        ApplyTaskPanelStyle();
        ApplyTabControlStyle();
    }
    ++m_ThemeBroadcasts;
    // The message to the main window is sent separately, since the call after it covers only the
    // windows below it. Both are sent, not posted, so the windows have handled the change before
    // the redraw.
    m_Frame.Window().SendMessage(WM_THEME_CHANGED, 0, 0);
    SendToDescendants(m_Frame.Window().m_hWnd, WM_THEME_CHANGED, 0, 0);
    m_Frame.Window().RedrawWindow(
        nullptr, nullptr, wk::RDW_INVALIDATE | wk::RDW_ERASE | wk::RDW_ALLCHILDREN | wk::RDW_FRAME);
    RefreshPaneStyles();
    m_Frame.RepositionCommandBars();
    // Top-level windows get a posted message, which they handle after this method has moved on.
    // Handles that no longer name a window are skipped.
    for (HWND top : wk::WindowRegistry::Get().TopLevel())
        if (wk::IsWindow(top))
            wk::PostMessage(top, wk::WM_SYSCOLORCHANGE, 0, 0);
}

// Restyles the bars of the main window, the scene, the timeline and the key editor, each with a
// redraw. Missing bars may be passed on, as RefershStyle accepts null.
void COptionsCommand::RefreshPaneStyles() {
    RefershStyle(m_Frame.GetCommandBars(), true);
    if (CSceneDlg* scene = GetSceneDlg(); scene && scene->IsWindow())
        RefershStyle(scene->GetCommandBars(), true);
    if (auto* timeline =
            dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager())) {
        RefershStyle(timeline->GetCommandBars(), true);
        // Without the second test, a key editor that shares the timeline's manager would have the
        // same bars restyled twice.
        if (timeline::CTimeLineManager* keys = timeline->GetKeyEditorManager();
            keys && keys != timeline)
            RefershStyle(keys->GetCommandBars(), true);
    }
}

// Updates the bars and, if redraw is set, recalculates the layout and repaints the frame of the
// window they sit on. With null bars only the two log lines are written.
void COptionsCommand::RefershStyle(wk::CommandBars* bars, bool redraw) {
    static constexpr const char* kFunction = "void CAppSettings::RefershStyle()";
    log::Write(log::Info, __FILE__, __LINE__, kFunction, "Refresh style: start");
    if (bars) {
        bars->UpdateCommandBars();
        if (redraw) {
            bars->RecalcFrameLayout();
            if (wk::Wnd* frame = bars->GetSite(); frame && frame->m_hWnd) {
                // The non-client area is painted at once, and the redraw then invalidates the
                // window together with its frame.
                frame->SendMessage(wk::WM_NCPAINT, 0, 0);
                frame->RedrawWindow(nullptr, nullptr, wk::RDW_INVALIDATE | wk::RDW_FRAME);
            }
        }
    }
    log::Write(log::Info, __FILE__, __LINE__, kFunction, "Refresh style: done");
}

// Passes the scene's request on to the options command; the dialog's result is dropped.
void CMainWindowSceneLink::ShowOptions(int page) {
    m_Parts.options.ShowOptions(page);
}

void COptionsCommand::OnSkin(UINT id) {
    auto& params = settings::GetAppParams();
    // Choosing the current skin again stops here, which spares the broadcast and the full redraw.
    if (params.AppSkin == int(id))
        return;
    // The parameter is stored before the refresh because RefreshTheme takes no argument and works
    // from the stored state.
    params.AppSkin = int(id);
    // The skin and the theme, then every window hears of it and redraws.
    RefreshTheme();
    m_Frame.SaveSettings();
}

} // namespace qc::ui
