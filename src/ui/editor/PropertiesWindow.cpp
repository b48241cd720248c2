// The properties window of the editor page: which content the grid shows, the references to it,
// and the item states kept per project and kind of content.

#include <exception>
#include <unordered_map>

#include "model/container/ObjectsContainer.h"
#include "model/project/ProjectsManager.h"
#include "model/project/SceneSettings.h"
#include "platform/win/Log.h"
#include "platform/window/core/DpiScale.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/editor/QuillcutDlg.h"
#include "ui/propertygrid/CurvePageRows.h"
#include "ui/propertygrid/CustomItemButton.h"
#include "ui/uihelpers/Eyedropper.h"

namespace qc::ui {

namespace {

// Items depth first: categories, then each item's children after it.
template <class F> void WalkItems(const wk::PropertyGrid& grid, F&& visit) {
    // The lambda calls itself through the std::function it is stored in, which is why it is not a
    // plain auto. An item is visited before its child count is read, so whatever the visitor does
    // to the item is in effect when its children are walked.
    std::function<void(wk::PGItem*)> walk = [&](wk::PGItem* item) {
        visit(item);
        for (int i = 0; i < item->GetChildCount(); ++i)
            if (wk::PGItem* child = item->GetChild(i))
                walk(child);
    };
    for (int i = 0; i < grid.GetCategoryCount(); ++i)
        if (wk::PGItem* category = grid.GetCategory(i))
            walk(category);
}

// Keeps only the top row in an update context: the page restores the rest itself.
void TopRowOnly(wk::PGUpdateContext& context) {
    context.expanded.clear();
    context.collapsed.clear();
    context.selected.clear();
}

} // namespace

// Null without a manager and also while the manager holds no project. The pointer is borrowed:
// UpdatePropertiesWindow wraps it in a ProjectRef before keeping it.
project::CProject* PropertiesCurrentProject() {
    project::CProjectsManager* manager = project::GetProjectsManager();
    return manager ? manager->GetProject().Get() : nullptr;
}

project::IProjectScene* PropertiesCurrentScene() {
    project::CProjectsManager* manager = project::GetProjectsManager();
    return manager ? manager->GetCurrentScene() : nullptr;
}

// A null item gives the empty path.
std::string GetGridItemPath(const wk::PGItem* item) {
    return item ? item->GetPath() : std::string();
}

// Builds the grid first, because the curve pages are created as children of its view. If the grid
// cannot be created nothing else is set up, and the other methods find that out through
// GetSafeHwnd.
void CQuillcutDlg::CreatePropertyGrid() {
    const RECT rect{0, 0, wk::ScaleX(200), wk::ScaleY(120)};
    if (!m_wndPropertyGrid.Create(rect, this, IDC_PROPERTY_GRID, wk::WS_CHILD))
        return;
    m_wndPropertyGrid.SetOwner(this);
    m_wndPropertyGrid.ShowToolBar(false);
    m_wndPropertyGrid.ShowHelp(m_Services.showPropertiesHelp && m_Services.showPropertiesHelp());
    if (m_Services.propertiesDivider) {
        const double divider = m_Services.propertiesDivider();
        // Only a fraction strictly between 0 and 1 is applied, and one that equals 0.5 within 1e-7
        // is skipped. So 0.3 moves the divider, while 0, 1 and 0.5 leave the grid as it was
        // created.
        if (divider > 1e-7 && divider < 1.0 && std::abs(divider - 0.5) > 1e-7)
            m_wndPropertyGrid.SetViewDivider(divider);
    }
    m_wndPropertyGrid.GetGridView().SetScrollEndListener(TScrollEventorProxy{this});
    // The curve pages that grid rows embed live hidden in the grid's view.
    settings::CAppSettings* app = settings::GetAppSettingsPointer();
    // Index 0 is the RGB page and index 1 the YUV page, each with its own templates and folder.
    // Their heights go to slots 0 and 1 of m_CurveHeights, and the HSLV pages below use slots 2
    // and 3.
    for (int i = 0; i < 2; ++i) {
        CRGBYUVEffectsCurves& page = m_wndRgbCurves[i];
        page.m_bAcceptCorrectionEffects = true;
        page.SetCurveMode(i, app ? (i ? &app->m_YUVCurvesTemplates : &app->m_RGBCurvesTemplates)
                                 : nullptr);
        if (app && !app->GetUserTemplateFolder().empty())
            page.SetTemplateFolder(app->GetUserTemplateFolder() +
                                   (i ? "Curves/YUV" : "Curves/RGB"));
        page.Editor().m_RedrawObjectView = [this](CBaseObject* object) {
            RedrawObjectView(object);
        };
        page.Create(IDD_RGBYUV_CURVES, &m_wndPropertyGrid.GetGridView());
        m_CurveHeights[i] = page.GetPageHeight();
    }
    for (int i = 0; i < 2; ++i) {
        CHSLVEffectsCurves& page = m_wndHslvCurves[i];
        page.m_bAcceptCorrectionEffects = true;
        page.SetColorMode(i);
        // Copies the callback from the first RGB page, so the loop above must have run before this
        // one; otherwise an empty function would be copied.
        page.m_RedrawObjectView = m_wndRgbCurves[0].Editor().m_RedrawObjectView;
        // When no colour was picked it answers false and leaves the caller's colour untouched. The
        // captured page is an element of the member array, so it outlives the loop.
        page.m_PickColor = [&page](std::uint32_t& colour) {
            const PickResult picked = PickScreenColor(&page, true);
            if (!picked.picked)
                return false;
            colour = picked.color;
            return true;
        };
        page.Create(IDD_HSLV_CURVES, &m_wndPropertyGrid.GetGridView());
        m_CurveHeights[2 + i] = page.GetPageHeight();
    }
    // Hands rows the shared page for a page number and mode: page 310 with mode 1 gives
    // m_wndHslvCurves[1]. The mode is checked first because it indexes arrays of two, and a page
    // without a window is answered with null.
    SetCurvePageSource([this](int page, int mode) -> ICurvePage* {
        if (mode != 0 && mode != 1)
            return nullptr;
        if (page == 309 && m_wndRgbCurves[mode].GetSafeHwnd())
            return &m_wndRgbCurves[mode];
        if (page == 310 && m_wndHslvCurves[mode].GetSafeHwnd())
            return &m_wndHslvCurves[mode];
        return nullptr;
    });
    m_wndPropertyGrid.ShowWindow(wk::SW_HIDE);
}

// The key under which item states are stored in the project. Objects of one class share a record,
// so opening a second object of that class shows the rows as the first one left them. The answer 0
// means there is nothing to remember, and both state methods stop on it.
int CQuillcutDlg::GetPropertiesContentKey() const {
    switch (m_PropertiesMode) {
    case 0:
        return m_ShownProject ? kPropertiesKeyProject : 0;
    case 1:
        return m_ShownScene ? kPropertiesKeyScene : 0;
    case 2:
        return m_ShownObject ? m_ShownObject->GetClassId() : 0;
    default:
        return 0;
    }
}

// The edit group points into this dialog's m_LinkedObjects, so it is taken off before the
// reference is dropped. Otherwise an object that lives on elsewhere would keep pointing at a list
// that is later refilled for another selection.
void CQuillcutDlg::ReleaseShownObject() {
    if (m_ShownObject)
        m_ShownObject->SetEditGroup(nullptr);
    m_ShownObject = nullptr;
}

void CQuillcutDlg::ReleaseShown() {
    m_ShownProject = nullptr;
    m_ShownScene = nullptr;
    ReleaseShownObject();
    m_SelectedObjects.clear();
    m_LinkedObjects.clear();
}

// Rebuilds the grid for a mode: 0 project, 1 scene, 2 selected object, 3 nothing; -2 keeps the
// current mode. The old content is emptied and released, the new target is stored and its rows
// filled, the remembered states are put back, and finally the side panes are given the shown
// object.
void CQuillcutDlg::UpdatePropertiesWindow(int mode) {
    if (mode != -2)
        m_PropertiesMode = mode;
    // Old() tells whether an outer call is already running. A nested call still refills the grid
    // but does not restore item states.
    const CScopedFlag updating(m_bUpdatingProperties, true);
    const bool reentry = updating.Old();

    const bool hasGrid = m_wndPropertyGrid.GetSafeHwnd() != 0;
    PropertiesServices& s = m_Properties;
    // Read before the reset, since the emptied grid can no longer tell it. It is the fallback
    // scroll position when no states are remembered for the new content.
    const int topIndex = hasGrid ? m_wndPropertyGrid.GetTopIndex() : 0;
    wk::PGUpdateContext context;
    if (hasGrid) {
        m_wndPropertyGrid.BeginUpdate(context);
        TopRowOnly(context);
    }
    // The rows go first, while the old project, scene and object are still referenced, so none of
    // them loses the dialog's reference with its rows still in the grid.
    ResetPropertyGrid();
    m_ShownProject = nullptr;
    m_ShownScene = nullptr;
    if (m_ShownObject) {
        CBaseObject* object = m_ShownObject.Get();
        // The grading hook is told about the outgoing object unless the grading pane reports that
        // very object as its own. This has to precede the release, which may drop the last
        // reference.
        if (s.gradingDone && (!s.gradingObject || s.gradingObject() != object))
            s.gradingDone(object);
        ReleaseShownObject();
    }
    m_SelectedObjects.clear();
    m_LinkedObjects.clear();

    std::pair<wk::PGItem*, int> restored{nullptr, -1};
    auto restoreStates = [&] {
        if (!reentry)
            restored = UpdatePropertiesListItemsStates(true, true);
    };
    if (hasGrid) {
        switch (m_PropertiesMode) {
        case 0:
            m_ShownProject = project::ProjectRef(PropertiesCurrentProject());
            if (m_ShownProject) {
                if (s.fillProjectGrid)
                    s.fillProjectGrid(m_ShownProject.Get(), m_wndPropertyGrid);
                // Comes after the fill because states are matched to existing rows by path, and
                // after m_ShownProject is set because the content key depends on it. The scene and
                // object cases keep the same order.
                restoreStates();
            }
            break;
        case 1:
            m_ShownScene = project::SceneRef(PropertiesCurrentScene());
            if (m_ShownScene) {
                if (s.fillSceneGrid)
                    s.fillSceneGrid(m_ShownScene.Get(), m_wndPropertyGrid);
                restoreStates();
            }
            break;
        case 2: {
            if (s.canvasSelection)
                m_SelectedObjects = s.canvasSelection();
            // Empty references are dropped before counting, so the count and front() below concern
            // real objects only.
            std::erase_if(m_SelectedObjects, [](const ObjectRef& o) { return !o; });
            // Kept apart because the list is cleared below, before the single selection is looked
            // at.
            const std::size_t selectCount = m_SelectedObjects.size();
            CBaseObject* last = s.canvasLastSelected ? s.canvasLastSelected() : nullptr;
            // With just one free shape or polyline selected, its selected control point takes the
            // shape's place. The point is shown alone, without an edit group. If there is no such
            // point, the normal choice below applies.
            if (selectCount == 1 && last &&
                (last->IsClassId(kClassIdFreeShape) || last->IsClassId(kClassIdPolyline)) &&
                s.selectedControlPoint) {
                if (ObjectRef point = s.selectedControlPoint(last)) {
                    m_SelectedObjects.clear();
                    m_ShownObject = point;
                    m_ShownObject->SetEditGroup(nullptr);
                    if (s.fillObjectGrid)
                        s.fillObjectGrid(point.Get(), m_wndPropertyGrid);
                    restoreStates();
                    if (s.propagateObjectChange)
                        s.propagateObjectChange(PropertiesCurrentProject(),
                                                PropertiesCurrentScene(), point.Get());
                    break;
                }
            }
            // The first selected object is shown and the others become its edit group: for A, B, C
            // the grid shows A and m_LinkedObjects gets B and C. m_SelectedObjects then keeps the
            // references to B and C for as long as the group is in use.
            if (m_SelectedObjects.size() >= 2) {
                m_ShownObject = m_SelectedObjects.front();
                m_SelectedObjects.erase(m_SelectedObjects.begin());
                for (const ObjectRef& o : m_SelectedObjects)
                    m_LinkedObjects.push_back(o.Get());
                m_ShownObject->SetEditGroup(&m_LinkedObjects);
            } else {
                m_SelectedObjects.clear();
                // A selected timeline block wins over a single canvas selection.
                const int blocks = s.timelineSelectedCount ? s.timelineSelectedCount() : 0;
                // Only a single block counts. With two or more blocks selected, the canvas
                // selection decides.
                if (blocks == 1 && s.timelineFirstSelected)
                    m_ShownObject = ObjectRef(s.timelineFirstSelected());
                // Uses the last selected object, which can be null; then nothing is shown and the
                // grid stays empty.
                if (!m_ShownObject && selectCount == 1)
                    m_ShownObject = ObjectRef(last);
                if (m_ShownObject)
                    m_ShownObject->SetEditGroup(nullptr);
            }
            if (CBaseObject* object = m_ShownObject.Get()) {
                // The histogram is switched only when its object id differs. Without the hook that
                // reports the id, it is set each time.
                if (s.setHistogramObject &&
                    (!s.histogramObjectId || s.histogramObjectId() != object->GetObjectId()))
                    s.setHistogramObject(object->GetObjectId());
                if (s.fillObjectGrid)
                    s.fillObjectGrid(object, m_wndPropertyGrid);
                restoreStates();
                if (s.propagateObjectChange)
                    s.propagateObjectChange(PropertiesCurrentProject(), PropertiesCurrentScene(),
                                            object);
            } else if (s.setHistogramObject) {
                s.setHistogramObject(-1);
            }
            break;
        }
        case 3:
            ResetPropertyGrid();
            ReleaseShown();
            break;
        default:
            break;
        }
    } else {
        // Without a grid nothing is shown in any mode, and the panes at the end are given null.
        ReleaseShown();
    }

    if (hasGrid) {
        // The old top row goes in through the context, then the remembered selection is applied,
        // and the remembered top row comes last so that it has the final word. A restored value of
        // -1 means no record was found.
        context.topIndex = topIndex;
        m_wndPropertyGrid.EndUpdate(context);
        if (restored.first)
            m_wndPropertyGrid.GetGridView().SetCurSel(restored.first, false);
        if (restored.second != -1)
            m_wndPropertyGrid.SetTopIndex(restored.second);
    }
    // Put back by hand so that the pane hooks below already run with the earlier value. The scoped
    // flag writes the same value again on return and covers an exit by exception.
    m_bUpdatingProperties = reentry;

    // The side panes follow the shown object, except while a movement map is edited.
    CBaseObject* forPanes = MoveMapMode() ? nullptr : m_ShownObject.Get();
    if (s.setTransitionsObject)
        s.setTransitionsObject(forPanes);
    if (s.setBasicCorrectionsObject)
        s.setBasicCorrectionsObject(forPanes);
    if (s.setGradingObject)
        s.setGradingObject(forPanes);
}

// Empties the grid first and only then lets the project, the scene and the objects' parameter
// caches give up what they keep for it.
void CQuillcutDlg::ResetPropertyGrid() {
    // A call that arrives while a reset is under way, for instance from a hook called below,
    // returns at once. The guard lowers the counter on an exception too, so later resets are not
    // blocked.
    if (m_nResetGuard != 0)
        return;
    struct Guard {
        int& counter;
        explicit Guard(int& c) : counter(c) { ++counter; }
        ~Guard() { --counter; }
    } guard(m_nResetGuard);
    if (m_wndPropertyGrid.GetSafeHwnd())
        m_wndPropertyGrid.ResetContent();
    PropertiesServices& s = m_Properties;
    if (project::CProject* project = PropertiesCurrentProject();
        project && s.releaseProjectGridItems)
        s.releaseProjectGridItems(project);
    project::IProjectScene* scene = PropertiesCurrentScene();
    if (scene && s.clearSceneGridItems)
        s.clearSceneGridItems(scene);
    // A null scene or one of another type fails the cast and is skipped. In the container, only
    // elements that are CBaseObject have their caches reset.
    if (auto* settings = dynamic_cast<project::CSceneSettings*>(scene);
        settings && s.resetParameterCaches)
        if (CObjectsContainer* container = settings->GetContainer())
            for (int i = 0; i < container->GetSize(); ++i)
                if (auto* object = dynamic_cast<CBaseObject*>(container->GetAt(i)))
                    s.resetParameterCaches(object);
}

// Records the grid's state after a selection change, an expand or collapse, or a scroll. A scroll
// updates just the top row and leaves the stored item list as it is; other notifications are
// ignored.
void CQuillcutDlg::SavePropertiesListItemsStates(int code, wk::PGItem*, bool scrollOnly) {
    if (code != wk::XTP_PGN_SELECTION_CHANGED && code != wk::XTP_PGN_ITEMEXPANDCHANGED &&
        !scrollOnly)
        return;
    project::CProject* project = PropertiesCurrentProject();
    const int key = GetPropertiesContentKey();
    if (!project || key == 0 || !m_wndPropertyGrid.GetSafeHwnd())
        return;
    try {
        // The index operator creates an empty record the first time a kind of content is saved.
        auto& record = project->GetPropertiesListStates()[key];
        record.topIndex = m_wndPropertyGrid.GetTopIndex();
        if (scrollOnly)
            return;
        record.items.clear();
        WalkItems(m_wndPropertyGrid, [&](wk::PGItem* item) {
            if (m_Properties.watchItemStates)
                m_Properties.watchItemStates(item);
            record.items.push_back(
                {item->IsExpanded() ? 1 : 0, item->IsSelected() ? 1 : 0, GetGridItemPath(item)});
        });
    } catch (const std::exception&) {
        QC_LOG_ERROR("Exception on SavePropertiesListItemsStates");
    }
}

// Applies the remembered states to the rows now in the grid and returns the row that was selected
// with the remembered top row, or {nullptr, -1} when there is nothing to restore.
// UpdatePropertiesWindow applies both again after EndUpdate.
std::pair<wk::PGItem*, int> CQuillcutDlg::UpdatePropertiesListItemsStates(bool select,
                                                                          bool expand) {
    project::CProject* project = PropertiesCurrentProject();
    const int key = GetPropertiesContentKey();
    if (key == 0 || !project || !m_wndPropertyGrid.GetSafeHwnd())
        return {nullptr, -1};
    try {
        auto& states = project->GetPropertiesListStates();
        // Uses find so that merely looking creates no record, unlike the save.
        const auto found = states.find(key);
        if (found == states.end())
            return {nullptr, -1};
        const auto& record = found->second;
        // The first entry of each path.
        std::unordered_map<std::string, std::size_t> first;
        // emplace leaves an existing key alone. With stored paths A, B, A, path A maps to entry 0,
        // and each row with that path takes its state from that entry.
        for (std::size_t i = 0; i < record.items.size(); ++i)
            first.emplace(record.items[i].path, i);
        wk::PGItem* result = nullptr;
        WalkItems(m_wndPropertyGrid, [&](wk::PGItem* item) {
            if (m_Properties.watchItemStates)
                m_Properties.watchItemStates(item);
            // A row that was not there at the last save keeps the state the fill gave it.
            const auto at = first.find(GetGridItemPath(item));
            if (at == first.end())
                return;
            const auto& entry = record.items[at->second];
            // If several rows match selected entries, the last one walked is returned.
            if (entry.selected) {
                result = item;
                if (select)
                    m_wndPropertyGrid.GetGridView().SetCurSel(item, false);
            }
            if (expand) {
                if (entry.expanded)
                    item->Expand();
                else
                    item->Collapse();
            }
        });
        // Set after the walk, because opening and closing rows changes which row a top index
        // refers to.
        if (select)
            m_wndPropertyGrid.SetTopIndex(record.topIndex);
        return {result, record.topIndex};
    } catch (const std::exception&) {
        QC_LOG_ERROR("Exception on UpdatePropertiesListItemsStates");
        return {nullptr, -1};
    }
}

// Updates the values of existing rows for the cursor's local time instead of refilling the grid.
// It does nothing during playback or export or when no object is shown, and uses time 0 without a
// time hook.
void CQuillcutDlg::RefreshObjectParameterItems() {
    PropertiesServices& s = m_Properties;
    if ((s.isPlaying && s.isPlaying()) || (s.isExporting && s.isExporting()) ||
        m_PropertiesMode != 2)
        return;
    if (CBaseObject* object = m_ShownObject.Get(); object && s.refreshParameterItems)
        s.refreshParameterItems(object, m_wndPropertyGrid,
                                s.localCursorTime ? s.localCursorTime(object) : 0);
}

// The common path for edits made in the curve and correction pages: mark the canvas modified,
// repaint it, pass the change on within the project, then update the command bars.
void CQuillcutDlg::RedrawObjectView(CBaseObject* object) {
    PropertiesServices& s = m_Properties;
    if (s.canvasModified)
        s.canvasModified();
    editor::CEditorContext::RedrawCanvas(&editor::GetEditorContext());
    if (project::CProject* project = PropertiesCurrentProject(); project && s.propagateObjectChange)
        s.propagateObjectChange(project, PropertiesCurrentScene(), object);
    if (m_Services.updateCommandBars)
        m_Services.updateCommandBars();
}

void CQuillcutDlg::CreateBasicCorrections() {
    CEffectsBasicCorrections& page = m_wndBasicCorrections;
    page.m_RedrawObjectView = [this](CBaseObject* object) { RedrawObjectView(object); };
    page.Create(IDD_BASIC_CORRECTIONS, &m_wndTaskPanel);
    // The pane follows the shown object and the angle and flips changed elsewhere, unless the
    // program routes them itself.
    PropertiesServices& s = m_Properties;
    // UpdatePropertiesWindow calls this hook last, which is how the pane comes to show the same
    // object as the grid. A hook that is already set is kept.
    if (!s.setBasicCorrectionsObject)
        s.setBasicCorrectionsObject = [this](CBaseObject* object) {
            m_wndBasicCorrections.SetObject(object);
        };
    if (!s.refreshBasicCorrection)
        s.refreshBasicCorrection = [this](CBaseObject* object, bool withoutGuard) {
            m_wndBasicCorrections.UpdateAngle(object, withoutGuard);
        };
    if (!s.refreshBasicCorrectionChecks)
        s.refreshBasicCorrectionChecks = [this](CBaseObject* object) {
            m_wndBasicCorrections.UpdateFlips(object);
        };
}

// Does not choose the pane's object. It runs the refresh hook, which by default updates the angle
// shown for the given object.
void CQuillcutDlg::SetBasicCorrectionsObject(CBaseObject* object, bool withoutGuard) {
    if (m_Properties.refreshBasicCorrection)
        m_Properties.refreshBasicCorrection(object, withoutGuard);
}

// Clears nothing: it runs the checks hook, which by default updates the flip boxes for the object.
void CQuillcutDlg::ClearBasicCorrectionsObject(CBaseObject* object) {
    if (m_Properties.refreshBasicCorrectionChecks)
        m_Properties.refreshBasicCorrectionChecks(object);
}

} // namespace qc::ui

// ---- Automation ---------------------------------------------------------------------------------

namespace qc::ui {

namespace {

// Each slash separates, and empty parts are kept: "A/B" gives A and B, "A/" gives A and an empty
// part, and an empty path gives one empty part. The result therefore has at least one element.
std::vector<std::string> SplitCaptionPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

// The captions from the top category down to the item.
std::vector<std::string> CaptionsOf(const wk::PGItem* item) {
    // The climb goes from the item upwards, so each caption is inserted at the front.
    std::vector<std::string> captions;
    for (; item; item = item->GetParentItem())
        captions.insert(captions.begin(), item->GetCaption());
    return captions;
}

} // namespace

wk::PGItem* CQuillcutDlg::FindGridItemByCaptionPath(const std::string& path) const {
    return FindGridItemByCaptionPathIn(m_wndPropertyGrid, path);
}

std::string CQuillcutDlg::GridSetText(const std::string& path, const std::string& text) {
    return GridSetTextIn(m_wndPropertyGrid, path, text);
}

std::string CQuillcutDlg::GridPressButton(const std::string& path, int id) {
    return GridPressButtonIn(m_wndPropertyGrid, path, id);
}

// Finds a row by its captions, for example "Category/Row". A path starting with "..." leaves the
// upper levels open, so ".../Row" finds Row at any depth.
wk::PGItem* FindGridItemByCaptionPathIn(const wk::PropertyGrid& grid, const std::string& path) {
    std::vector<std::string> wanted = SplitCaptionPath(path);
    const bool anyAncestors = !wanted.empty() && wanted.front() == "...";
    if (anyAncestors)
        wanted.erase(wanted.begin());
    // Reached when the path is just "...", which names no row.
    if (wanted.empty())
        return nullptr;
    wk::PGItem* found = nullptr;
    int matches = 0;
    WalkItems(grid, [&](wk::PGItem* item) {
        const std::vector<std::string> captions = CaptionsOf(item);
        // With open ancestors the captions are compared from the end: wanted Size, X matches A,
        // Size, X. The length test must come first because std::equal reads as many captions as
        // there are wanted parts.
        const bool match = anyAncestors
                               ? captions.size() >= wanted.size() &&
                                     std::equal(wanted.rbegin(), wanted.rend(), captions.rbegin())
                               : captions == wanted;
        if (match) {
            found = item;
            ++matches;
        }
    });
    // An ambiguous path is treated like a missing one, so an edit never lands on an arbitrary one
    // of several matches.
    return matches == 1 ? found : nullptr;
}

// Sets a row's value through the same handlers the row uses for input, either by picking a choice
// or through its edit box. The answer is empty when the value was handed over, otherwise the
// reason it was not.
std::string GridSetTextIn(wk::PropertyGrid& grid, const std::string& path,
                          const std::string& text) {
    wk::PGItem* item = FindGridItemByCaptionPathIn(grid, path);
    if (!item)
        return "no single row \"" + path + "\"";
    // Applying a value can make the page refill its grid, so the row is held until the call is
    // over.
    const wk::PGItemRef hold(item);
    for (wk::PGItem* parent = item->GetParentItem(); parent; parent = parent->GetParentItem())
        parent->Expand();
    wk::PGView& view = grid.GetGridView();
    view.Refresh();
    // For a row with a choice list the text must equal a choice exactly, including case; the edit
    // box is not tried afterwards.
    if (item->GetConstraintCount() > 0 && item->GetConstraintEdit()) {
        for (int i = 0; i < item->GetConstraintCount(); ++i)
            if (item->GetConstraint(i)->text == text) {
                view.SetCurSel(item, true);
                item->OnConstraintSelected(i);
                return {};
            }
        return "\"" + text + "\" is not a choice of the row";
    }
    if (!item->IsAllowEdit())
        return "the row is read only";
    // The row is selected before its edit box is asked for, and one lying above the visible part
    // is scrolled to: index 3 with top row 10 makes 3 the top row.
    view.SetCurSel(item, true);
    if (item->GetIndex() >= 0 && item->GetIndex() < view.GetTopIndex())
        view.SetTopIndex(item->GetIndex());
    wk::Edit* edit = item->GetInplaceEdit();
    if (!edit)
        return "the row shows no edit box";
    edit->SetWindowText(text);
    // Passes the box's text on to the row. The empty answer below does not tell whether the row
    // accepted it.
    item->OnValidateEdit();
    return {};
}

// Presses a button by id and answers like GridSetTextIn. Id 0 on a button row is its push button;
// otherwise an in-place button with that id is looked up, and id 1 falls back to the push button
// only when no such in-place button exists.
std::string GridPressButtonIn(wk::PropertyGrid& grid, const std::string& path, int id) {
    wk::PGItem* item = FindGridItemByCaptionPathIn(grid, path);
    if (!item)
        return "no single row \"" + path + "\"";
    const wk::PGItemRef hold(item);
    // Button 0: the push button a button row shows over itself.
    if (auto* row = dynamic_cast<CCustomItemButton*>(item); row && id == 0) {
        row->OnButtonClicked();
        return {};
    }
    wk::PGInplaceButton* button = item->FindInplaceButton(id);
    if (!button) {
        // A push-button row: the row's own button is button 1.
        if (auto* row = dynamic_cast<CCustomItemButton*>(item); row && id == 1) {
            // Only a push button that has a window can count as disabled; without one the press
            // goes through.
            if (row->GetButton().m_hWnd && !row->GetButton().IsWindowEnabled())
                return "the button is disabled";
            row->OnButtonClicked();
            return {};
        }
        return "the row has no button " + std::to_string(id);
    }
    if (!button->GetEnabled())
        return "the button is disabled";
    // The press may rebuild the row's buttons, so the button is held as well as the row.
    const wk::PGButtonRef holdButton(button);
    item->OnInplaceButtonDown(button);
    return {};
}

} // namespace qc::ui
