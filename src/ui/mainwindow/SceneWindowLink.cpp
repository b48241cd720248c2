/*
 * Joins the scene window to the main window around it. CMainWindowSceneLink answers the scene's
 * requests by passing them to the frame, ribbon, colours and editor page held in m_Parts and
 * m_Frame, and it copes with ribbon parts and panes that do not exist. AttachSceneWindowToPage
 * sets everything up: it gives the scene its media source, the link, the menu captions and the
 * command runner, and creates the window last. The media source and the link are kept in statics
 * because the scene is given plain pointers to them.
 */
#include "ui/mainwindow/SceneWindowLink.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "formats/telemetry/GoProImport.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/library/ResourceLibrary.h"
#include "model/project/Project.h"
#include "model/project/ProjectsManager.h"
#include "objects/mediaedits/MediaAudioSource.h"
#include "platform/window/core/Gallery.h"
#include "platform/window/core/PropertyGridItems.h"
#include "platform/window/core/RibbonBar.h"
#include "ui/colorgrading/ColorGradingPane.h"
#include "ui/editor/EditorPanes.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/panehosts/GradingPaneHost.h"
#include "ui/panehosts/ObjectsPaneHost.h"
#include "ui/panehosts/ScopesPaneHost.h"
#include "ui/propertygrid/PropertyGridEx.h"
#include "ui/resourcespane/ResourcesPane.h"
#include "ui/scene/SceneDlg.h"
#include "ui/scopes/ColorHistogramPane.h"
#include "ui/timeline/WAVFileConverter.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {

namespace {
constexpr int kClassFreeShape = 13;
constexpr int kClassCurveLine = 41;
constexpr UINT kMainMenu = 146;
} // namespace

void CMainWindowSceneLink::RebuildObjectsList(bool ensureVisible) {
    RebuildObjectsPane(ensureVisible);
}

void CMainWindowSceneLink::SyncObjectsSelection(bool ensureVisible) {
    SyncObjectsPane(ensureVisible, false);
}

void CMainWindowSceneLink::UpdateCommandBars() {
    m_Frame.UpdateCommandBars();
}

void CMainWindowSceneLink::UpdateTextStyleCombo() {
    m_Parts.text.UpdateTextStyleCombo();
}

void CMainWindowSceneLink::UpdateZoomPanes() {
    m_Parts.view.UpdateZoomPanes();
}

bool CMainWindowSceneLink::IsExportMode() const {
    return m_Parts.exportView.IsExportMode();
}

// Busy means that one of the two lowest task flags is set or that a tracking analysis runs; a
// value of 0x04 alone does not count. The flags are read separately, so the answer is a snapshot
// that may be out of date at once.
bool CMainWindowSceneLink::IsBusy() const {
    return (m_Parts.taskFlags.load() & 0x03) != 0 ||
           editor::GetEditorContext().TrackingRunning.load();
}

bool CMainWindowSceneLink::IsMoveMapEditing() const {
    const project::CProjectsManager* manager = project::GetProjectsManager();
    return manager && manager->IsMoveMapMode();
}

bool CMainWindowSceneLink::IsStartupComplete() const {
    return m_Frame.IsInitDialogDone();
}

// Does nothing unless the main window exists. SendMessage returns only after the message was
// handled, so data behind the parameters has to last no longer than this call.
void CMainWindowSceneLink::OnSetMessageString(WPARAM w, LPARAM l) {
    if (m_Frame.Window().IsWindow())
        m_Frame.Window().SendMessage(wk::WM_SETMESSAGESTRING, w, l);
}

wk::GalleryItems* CMainWindowSceneLink::FindGalleryItems(UINT id) {
    wk::CommandBars* bars = m_Frame.GetCommandBars();
    return bars ? bars->GetGalleryItems().Find(id) : nullptr;
}

void CMainWindowSceneLink::SetColorContext(int context) {
    m_Parts.colors.ColorContext() = context;
}

int CMainWindowSceneLink::GetColorContext() const {
    return m_Parts.colors.ColorContext();
}

// Returns the address of the member m_Entry, which each call fills again: a caller that needs two
// contexts has to copy the first. A context outside the range is clamped, so -1 reads category 0.
RibbonStyleEntry* CMainWindowSceneLink::GetStyleEntry(int context) {
    const ToolColors& tools = m_Parts.colors.GetToolColors();
    const int c = std::clamp(context, 0, ToolColors::kCategories - 1);
    // The high byte is masked off, so 0x80112233 becomes 0x112233. An automatic text colour comes
    // out as white (0xFFFFFF) with its flag set, so the flag has to be looked at before the
    // colour.
    const auto colour = [&](int tool, bool& none) {
        const COLORREF value = tools.color[c][tool];
        // An automatic text colour is "no colour"; pen and brush keep their automatic values.
        none = tool == ToolColors::Text && tools.automatic[c][tool] && value == 0xFFFFFFFFu;
        return std::uint32_t(value) & 0xFFFFFFu;
    };
    m_Entry.pen = colour(ToolColors::Pen, m_Entry.noPen);
    m_Entry.brush = colour(ToolColors::Brush, m_Entry.noBrush);
    m_Entry.text = colour(ToolColors::Text, m_Entry.noText);
    m_Entry.preset = m_Parts.colors.GetToolStyle(c);
    return &m_Entry;
}

void CMainWindowSceneLink::ShowRibbonGroup(RibbonGroup group, bool visible) {
    wk::RibbonGroup* g = nullptr;
    switch (group) {
    case RibbonGroup::LineStyle:
        g = m_Parts.ribbon.m_pGroupLineStyle;
        break;
    case RibbonGroup::RectangleStyle:
        g = m_Parts.ribbon.m_pGroupRectangleStyle;
        break;
    case RibbonGroup::EllipseStyle:
        g = m_Parts.ribbon.m_pGroupEllipseStyle;
        break;
    case RibbonGroup::Font:
        g = m_Parts.ribbon.m_pGroupFont;
        break;
    case RibbonGroup::Paragraph:
        g = m_Parts.ribbon.m_pGroupParagraph;
        break;
    case RibbonGroup::TooltipStyle:
        g = m_Parts.ribbon.m_pGroupTooltipStyle;
        break;
    case RibbonGroup::QuickStyle:
        g = m_Parts.ribbon.m_pGroupQuickStyle;
        break;
    }
    // Stays null for a group the ribbon does not have, and the request is then dropped.
    if (g)
        g->SetVisible(visible);
}

namespace {
// Only free shapes and curve lines have a tab of their own. Any other class id gives null, as does
// a tab that was not created, so the callers check the result.
wk::RibbonTab* ContextTab(const CMainRibbon& ribbon, int classId) {
    return classId == kClassFreeShape   ? ribbon.m_pTabFreeShape
           : classId == kClassCurveLine ? ribbon.m_pTabCurveLine
                                        : nullptr;
}
} // namespace

void CMainWindowSceneLink::HideContextTabs() {
    for (int classId : {kClassFreeShape, kClassCurveLine}) {
        wk::RibbonTab* tab = ContextTab(m_Parts.ribbon, classId);
        wk::RibbonBar* ribbon = m_Parts.ribbon.m_pRibbonBar;
        // The selection moves to the first tab before this one is hidden; otherwise the ribbon
        // would be left on a tab that can no longer be seen.
        if (tab && ribbon && ribbon->GetSelectedTab() == tab)
            SelectDefaultTab();
        if (tab)
            tab->SetVisible(false);
    }
}

bool CMainWindowSceneLink::IsContextTabVisible(int classId) const {
    const wk::RibbonTab* tab = ContextTab(m_Parts.ribbon, classId);
    return tab && tab->IsVisible();
}

void CMainWindowSceneLink::SetContextTabVisible(int classId, bool visible) {
    if (wk::RibbonTab* tab = ContextTab(m_Parts.ribbon, classId))
        tab->SetVisible(visible);
}

// Selects the tab without making it visible; that is the job of SetContextTabVisible.
void CMainWindowSceneLink::SelectContextTab(int classId) {
    wk::RibbonTab* tab = ContextTab(m_Parts.ribbon, classId);
    if (wk::RibbonBar* ribbon = m_Parts.ribbon.m_pRibbonBar; tab && ribbon)
        ribbon->SelectTab(ribbon->IndexOfTab(tab));
}

void CMainWindowSceneLink::SelectDefaultTab() {
    if (wk::RibbonBar* ribbon = m_Parts.ribbon.m_pRibbonBar)
        ribbon->SelectTab(0);
}

void CMainWindowSceneLink::UpdatePropertiesWindow(int mode) {
    m_Parts.editorPage.UpdatePropertiesWindow(mode);
}

// Only in mode 2 does the properties window answer with an object. In other modes the result is
// null, even if the page still has one.
CBaseObject* CMainWindowSceneLink::GetPropertiesObject() const {
    return m_Parts.editorPage.GetPropertiesMode() == 2 ? m_Parts.editorPage.GetPropertiesObject()
                                                       : nullptr;
}

namespace {
// Looks in the "Composition mode" group first, so a caption that occurs there and elsewhere means
// the row of that group. Null when neither path exists.
wk::PGItem* PropertyRow(CQuillcutDlg& page, const std::string& caption) {
    if (wk::PGItem* row = page.FindGridItemByCaptionPath(".../Composition mode/" + caption))
        return row;
    return page.FindGridItemByCaptionPath(".../" + caption);
}
} // namespace

// A number row takes the value itself, while a list row takes the choice that belongs to it. A
// value that is not among the choices leaves the row as it was.
void CMainWindowSceneLink::SetPropertyItem(const std::string& caption, int value) {
    wk::PGItem* row = PropertyRow(m_Parts.editorPage, caption);
    if (!row)
        return;
    if (auto* number = dynamic_cast<wk::PGItemNumber*>(row))
        number->SetNumber(value);
    else if (const int choice = row->FindConstraint(value); choice >= 0)
        row->SetConstraintIndex(choice);
    row->Redraw();
}

void CMainWindowSceneLink::SetPropertyReadOnly(const std::string& caption, bool readOnly) {
    if (wk::PGItem* row = PropertyRow(m_Parts.editorPage, caption))
        row->SetReadOnly(readOnly);
}

// Goes through the whole range of pane ids, both ends included. Without includeTimeline the
// timeline is skipped and keeps its present state, whichever that is. The scopes and grading panes
// switch their own controls, so they are handled after the loop.
void CMainWindowSceneLink::EnableEditor(bool enable, bool includeTimeline) {
    CQuillcutDlg& page = m_Parts.editorPage;
    for (UINT id = kFirstEditorPane; id <= kLastEditorPane; ++id) {
        if (id == PaneTimeline && !includeTimeline)
            continue;
        if (wk::Wnd* window = page.GetPaneWindow(id); window && window->IsWindow())
            window->EnableWindow(enable);
    }
    if (CColorHistogramPane* scopes = GetScopesPane())
        scopes->EnableControls(enable);
    if (CColorGradingPane* grading = GetGradingPane())
        grading->EnablePages(enable);
}

void CMainWindowSceneLink::DetachHistogramScene() {
    if (CColorHistogramPane* scopes = GetScopesPane())
        scopes->DetachScene();
}

namespace {
// Null when there is no manager, no open project or no library. The local project reference ends
// on return, so the result is meant to be used at once and not kept.
CResourceLibrary* CurrentResourceLibrary() {
    auto* manager = project::GetProjectsManager();
    project::ProjectRef current = manager ? manager->GetProject() : project::ProjectRef();
    auto library = current ? current->GetResourceLibrary() : nullptr;
    return library ? library->GetResourceStore() : nullptr;
}

// The program's media answers of the scene window: the audio peak through the timeline's
// waveform converter, and the camera telemetry of videos.
class CProgramSceneMedia final : public ISceneMediaSource {
public:
    std::optional<int> MeasurePeak(CBaseObject* object, bool withFilters) override {
        return timeline::MeasureObjectPeak(object, withFilters);
    }
    // Camera telemetry in a video's file, and its import into the current library.
    bool HasGoProTelemetry(const CResourceObject* resource) override {
        return resource && resource->IsType(kResourceVideo) && CarriesCameraTelemetry(*resource);
    }
    bool AddGoProFromFile(CResourceObject* resource, const std::string& path) override {
        CResourceLibrary* library = CurrentResourceLibrary();
        return resource && library &&
               formats::AddGoProFromFile(*library, ResourceObjectRef(resource), path);
    }
    // The properties window shows the new volume at once.
    void SetVolumeDb(CBaseObject* object, double db) override {
        // The media objects keep their volume as "AudioVolume" (no "Volume" property).
        if (auto* media = dynamic_cast<CMediaAudioSource*>(object)) {
            // Writing the field directly goes past the base class, so the container has to be
            // marked as modified here.
            media->m_AudioVolume = db;
            if (auto* c = editor::GetEditorContext().GetContainer())
                c->SetModified(1);
        } else {
            ISceneMediaSource::SetVolumeDb(object, db);
        }
        // Refreshes the page only if it shows this very object; changing the volume of another one
        // does not disturb it.
        if (editor::IContextEditorPage* page = editor::GetEditorContext().GetEditorPage())
            if (page->GetPropertiesObject() == object)
                page->UpdatePropertiesWindow(2);
    }
};
} // namespace

void CMainWindowSceneLink::AddMissingSceneResources() {
    if (CResourceLibrary* library = CurrentResourceLibrary())
        library->AdoptSceneResources();
}

// Returns null and sets nothing up when there is no scene window object. Without a main window the
// scene gets no link, but everything else is still connected.
CSceneDlg* AttachSceneWindowToPage(wk::Dialog* page, CQuillcutMainDlg* main) {
    CSceneDlg* scene = GetSceneDlg();
    if (!scene)
        return nullptr;
    static CProgramSceneMedia media;
    scene->SetMediaSource(&media);
    if (main) {
        // A further call replaces the link: the assignment destroys the old one, and the next line
        // gives the scene the new address.
        static std::unique_ptr<CMainWindowSceneLink> link;
        link = main->MakeSceneLink();
        scene->SetMainWindow(link.get());
    }
    // The toolbars' captions: their items in the main menu, when it has them.
    scene->SetViewMenuCaptions([](UINT id) -> std::optional<std::string> {
        // The menu is loaded once, when the first caption is asked for. An id without a text in it
        // gives no caption at all instead of an empty one.
        static const std::optional<wk::Menu> menu = LoadMenuResource(kMainMenu);
        const std::string text = menu ? menu->GetMenuString(id, wk::MF_BYCOMMAND) : std::string();
        if (text.empty())
            return std::nullopt;
        return text;
    });
    // The chart values menu of a series' grid runs its commands in the scene window.
    SetObjectCommandRunner([](CBaseObject*, int command) {
        if (CSceneDlg* s = GetSceneDlg(); s && s->GetSafeHwnd())
            s->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(command, 0), 0);
    });
    return CreateSceneWindowIn(page);
}

} // namespace qc::ui
