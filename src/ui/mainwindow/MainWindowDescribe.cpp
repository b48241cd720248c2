// What the main window tells the automation channel about itself: the members it adds to "dump
// ui" (the working page, the editor's panes and explorer, the tray, the status panes, the shown
// pieces and the scene window) and the parts of "dump model" that its windows hold.

#include "platform/window/core/Theme.h"
#include "platform/window/core/WindowData.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/automation/ModelDescribe.h"
#include "ui/automation/WindowDescribe.h"
#include "ui/colorgrading/ColorGradingPane.h"
#include "ui/commands/CommandIds.h"
#include "ui/converter/AudioExport.h"
#include "ui/converter/EditorPanel.h"
#include "ui/mainwindow/MainWindowAutomation.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/multicam/MulticamSettingsDlg.h"
#include "ui/objectspane/ObjectsPane.h"
#include "ui/panehosts/GradingPaneHost.h"
#include "ui/panehosts/ObjectsPaneHost.h"
#include "ui/panehosts/ResourcesPaneHost.h"
#include "ui/panehosts/ScopesPaneHost.h"
#include "ui/panehosts/SourceViewerHost.h"
#include "ui/panehosts/TemplatesPaneHost.h"
#include "ui/player/PlayerWindow.h"
#include "ui/resourcespane/ResourcesPane.h"
#include "ui/scene/SceneDlg.h"
#include "ui/scopes/ColorHistogramPane.h"
#include "ui/sourceviewer/SourceViewer.h"
#include "ui/templates/TemplatesPane.h"
#include "ui/timeline/TimeLineManager.h"

namespace qc::ui {

// DescribeUi adds members to a JSON object the caller has already opened, reading the state of the
// pages, bars and panes at the moment of the call and keeping nothing. Windows that may not exist
// are looked up through their getters, and they are either written as null or left out, so a
// reader of the dump has to expect both. DescribeModel works the other way round: it fills a set
// of callbacks and leaves it to the free function of the same name to place their output.
void CMainWindowAutomation::DescribeUi(CJsonWriter& w) {
    const HWND working = m_Frame.GetWorkingChild();
    const std::pair<const char*, wk::Wnd*> pages[] = {{"start", &m_Parts.startPage},
                                                      {"editor", &m_Parts.editorPage},
                                                      {"converter", &m_Parts.converter}};
    const char* workingName = "";
    // The working handle is tested first because a page without a window has a null handle too;
    // two nulls would otherwise match and name a page that is not shown. The name stays empty when
    // the shown window is none of the three pages.
    for (const auto& [name, page] : pages)
        if (working && working == page->m_hWnd)
            workingName = name;
    w.String("working", workingName).Int("working_id", working).Object("pages", [&] {
        for (const auto& [name, page] : pages)
            w.Object(name, [&] {
                w.Int("id", page->m_hWnd)
                    .Bool("visible", page->m_hWnd && IsWindowShown(page->m_hWnd));
            });
    });
    // The converter window: a tool open over this window, else the export window.
    {
        // A tool counts only while its window exists; one whose handle is null gives way to the
        // export window, so this member is always written.
        const CMainDlg* tool = m_Parts.tools.GetToolWindow();
        const CMainDlg* converter = tool && tool->m_hWnd ? tool : &m_Parts.converter;
        w.Object("converter", [&] { converter->Describe(w); });
    }
    // Key writes only the name, so the call right after it has to write exactly one value; nothing
    // may be put between the two.
    w.Key("docking");
    m_Parts.editorPage.DescribeDocking(w);
    w.Key("explorer");
    m_Parts.editorPage.DescribeExplorer(w);
    {
        // The look is "normal" without a scene window as well, so "normal" alone does not show
        // that one is open.
        CSceneDlg* scene = GetSceneDlg();
        w.Object("play_command", [&] {
            w.Int("id", ID_PLAY_SCENE)
                .String("look", scene && scene->IsPlayLook() ? "playing" : "normal");
        });
    }
    w.Object("theme", [&] {
        // The drawn controls' theme: its style and the colours as 0xBBGGRR numbers.
        const wk::Theme& theme = wk::Theme::Get();
        // Red sits in the low byte: pure red is written as 255 and pure blue as 16711680.
        w.Int("style", theme.GetStyle())
            .Int("window", std::uint32_t(theme.GetColor(wk::ThemeColor::Window)))
            .Int("text", std::uint32_t(theme.GetColor(wk::ThemeColor::WindowText)));
    });
    // Whether the command bars' tips name the commands' shortcuts (null: no such bars).
    w.Object("shortcut_tips", [&] {
        // A missing set of bars is written as null and not skipped, so the four names below are
        // present in every dump.
        const auto tips = [&w](const char* name, const wk::CommandBars* bars) {
            if (bars)
                w.Bool(name, bars->GetCommandBarsOptions().shortcutsInTips);
            else
                w.Null(name);
        };
        tips("main", m_Frame.GetCommandBars());
        CSceneDlg* scene = GetSceneDlg();
        tips("scene", scene && scene->IsWindow() ? scene->GetCommandBars() : nullptr);
        // The settings hand out the timeline manager under a more general type; the cast gives
        // null when there is none or when it is of another class, and both timeline entries then
        // become null.
        auto* timeline = dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager());
        tips("timeline", timeline ? timeline->GetCommandBars() : nullptr);
        // The key editor's manager can be the timeline's own. It is then written as null, so that
        // the same bars are not listed twice under two names.
        timeline::CTimeLineManager* keys = timeline ? timeline->GetKeyEditorManager() : nullptr;
        tips("key_editor", keys && keys != timeline ? keys->GetCommandBars() : nullptr);
    });
    w.Bool("trackingMode", m_Parts.moveMaps.IsTrackingMode())
        .Bool("trackingRunning", editor::GetEditorContext().TrackingRunning.load());
    w.Bool("in_tray", m_Parts.tray.IsInTray()).Object("tray", [&] {
        w.Bool("shown", m_Parts.trayIcon.IsShown()).Bool("embedded", m_Parts.trayIcon.IsEmbedded());
    });
    w.Object("status", [&] {
        w.Int("id", m_Parts.statusBar.m_hWnd).Array("panes", [&] {
            // The panes are read from the control's state, which is asked for only once the bar
            // has a window. A null state ends the loop before its first pass and leaves an empty
            // array.
            auto* s = m_Parts.statusBar.m_hWnd
                          ? wk::GetControlState<wk::StatusBarState>(m_Parts.statusBar.m_hWnd)
                          : nullptr;
            for (int i = 0; s && i < int(s->panes.size()); ++i) {
                const auto& p = s->panes[std::size_t(i)];
                w.BeginObject()
                    .Int("id", p.id)
                    .String("text", p.text)
                    .Bool("visible", p.visible)
                    .Int("checked", p.checked)
                    .Rect("rect", m_Parts.statusBar.GetItemRect(i))
                    .EndObject();
            }
        });
    });
    // From here on each part writes its own member, and only if it exists; an absent member means
    // that the window or pane is not there. The player, the converter panel and the audio export
    // must also still have a window behind the object.
    if (m_Showcase)
        m_Showcase->Describe(w);
    if (const CSceneDlg* scene = GetSceneDlg())
        scene->Describe(w);
    if (const CMediaPlayerDlg* player = CMediaPlayerDlg::GetOpen(); player && player->IsWindow())
        player->Describe(w);
    if (const CResourcesPane* pane = GetResourcesPane())
        pane->Describe(w);
    if (const CObjectsPane* pane = GetObjectsPane())
        pane->Describe(w);
    if (const CColorHistogramPane* scopes = GetScopesPane())
        scopes->Describe(w);
    if (const CColorGradingPane* grading = GetGradingPane())
        grading->Describe(w);
    if (const CSourceViewerPane* viewer = GetSourceViewer())
        viewer->Describe(w);
    if (const CTemplatesPane* templates = GetTemplatesPane())
        templates->Describe(w);
    if (const CTessalonQuillcut* panel = CTessalonQuillcut::GetOpen(); panel && panel->IsWindow())
        panel->Describe(w);
    if (const CAudioExport* audio = CAudioExport::GetOpen(); audio && audio->IsWindow())
        audio->Describe(w);
    if (const CMulticamSettingsDlg* multicam = CMulticamSettingsDlg::GetOpen())
        multicam->Describe(w);
    // This viewer is of the same class as the pane's viewer above, so it is given a name of its
    // own; with both open they would otherwise write the same key.
    if (const CSourceViewerPane* dialogViewer = CSourceViewerPane::GetDialogViewer())
        dialogViewer->Describe(w, "dialog_source_viewer");
}

void CMainWindowAutomation::DescribeModel(CJsonWriter& w) {
    // The parts live only for this call. The object callback holds a bare pointer to the scene
    // window, so it must not be kept for later; it stays unset when the scene has no canvas
    // window.
    ModelDescribeParts parts;
    // The current scene's objects as the canvas shows them.
    if (CSceneDlg* scene = GetSceneDlg(); scene && scene->GetCanvasView().IsWindow())
        parts.objects = [scene](CJsonWriter& out) { scene->GetCanvasView().DescribeObjects(out); };
    parts.explorer = [this](CJsonWriter& out) { m_Parts.files.TreeModel().Describe(out); };
    // The name is qualified because the member function hides the free one; without the qualifier
    // the lookup would stop at this method, which does not take these arguments.
    qc::ui::DescribeModel(w, parts);
}

} // namespace qc::ui
