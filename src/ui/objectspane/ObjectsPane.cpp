/*
 * Shows the current scene's objects as a tree in a report list and keeps the list's selection in
 * step with the timeline and the canvas. RebuildList throws the records away and makes new ones
 * from the objects container, linking each record to its object's id in m_RowLinks; the way back
 * from a row to an object goes through the id text in the row's second cell. Selection runs in two
 * directions: SyncSelection brings it into the list and OnSelectionChanged sends it out, with
 * m_bBusy stopping one from setting off the other. User input enters through WindowProc, which
 * hands list notifications to OnListNotify and starts the delayed search filter. Once Done has
 * run, RebuildList does nothing.
 */
#include "ui/objectspane/ObjectsPane.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/langstrings/LanguageManager.h"
#include "effects/movement/MoveMapEffect.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ObjectKindLookups.h"
#include "model/project/ProjectsManager.h"
#include "objects/richtext/TextOutlineConversion.h"
#include "platform/win/Log.h"
#include "platform/window/core/DialogBuilder.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/ImageManager.h"
#include "platform/window/core/PropExchange.h"
#include "platform/window/core/ReportColumn.h"
#include "platform/window/core/ReportHeader.h"
#include "platform/window/core/ReportPaint.h"
#include "platform/window/core/TabControl.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/canvas/Editor.h"
#include "ui/commandbars/ReportControlState.h"
#include "ui/commands/CommandIds.h"
#include "ui/icons/IconLoader.h"
#include "ui/icons/ProgramImages.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/uihelpers/ReportHelpers.h"
#include "ui/uihelpers/UiDetails.h"
#include "ui/uihelpers/UiHelpers.h"

namespace qc::ui {

WK_IMPLEMENT_REPORT_DYNCREATE(CColoredReportRecord)
namespace {

// Both the column numbers and the positions of the cells within a record, so records must add
// their cells in this order.
constexpr int kNameItem = 0, kIdItem = 1;
// A row without an object of its own may stand for its parent row's object only if that object's
// level carries this flag; see OnSelectionChanged.
constexpr std::uint64_t kMovementKindFlag = 0x4000;
constexpr int kClassMovePoint = 1003, kClassMoveMap = 1004;
constexpr int kRenameUndoKind = 14;

// Runs its body once per process, however many panes are constructed. The template has to be
// registered before CreatePane asks for it by id.
void RegisterPaneTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        wk::DialogTemplate t;
        t.id = kObjectsPaneTemplate;
        t.size = SIZE{184, 291};
        t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
        // Has no visible style: it only marks out the list's rectangle, and OnInitDialog destroys
        // it after reading its position.
        wk::AddChildItem(t, kObjectsPlaceholder, "Static", "", RECT{0, 24, 184, 289}, 0);
        wk::AddChildItem(t, kObjectsSearchBox, "Edit", "", RECT{4, 7, 180, 21},
                         wk::WS_VISIBLE | wk::WS_TABSTOP);
        wk::AddChildItem(t, kObjectsDeleteButton, "Button", "Delete selected objects",
                         RECT{160, 275, 176, 289}, wk::WS_TABSTOP);
        wk::RegisterDialogTemplate(t);
    });
}

std::string Trim(const std::string& text) {
    // Taking the character as unsigned matters, because isspace is undefined for negative values
    // such as the bytes of UTF-8 text in a signed char.
    const auto space = [](unsigned char ch) { return std::isspace(ch) != 0; };
    auto b = std::find_if_not(text.begin(), text.end(), space);
    auto e = std::find_if_not(text.rbegin(), text.rend(), space).base();
    // For text of nothing but spaces the forward search stops at the end and the backward one at
    // the beginning, so b is past e and the result is empty. Inner spaces stay: "  a b " gives "a
    // b".
    return b < e ? std::string(b, e) : std::string();
}

std::string SceneTitle(project::IProjectScene* scene) {
    return scene ? scene->GetTitle() : std::string();
}

// The object a movement point or map belongs to a path of: the level object of the selection.
CBaseObject* LevelObjectOf(CBaseObject* o) {
    if (o && (o->IsClassId(kClassMovePoint) || o->IsClassId(kClassMoveMap)) && o->GetParentObject())
        return o->GetParentObject();
    return o;
}

// The object kinds' pictures (GetObjectKindIcon's ids) from the program's image manager, where
// the timeline put them.
bool LoadKindIcons(wk::ImageManager* images) {
    // False tells the caller that no pictures are there yet; RebuildList tries again each time
    // until one call succeeds.
    if (!images || !HasProgramImageManager())
        return false;
    bool any = false;
    wk::ImageManager* program = GetProgramImageManager();
    const int width = wk::ScaleX(16);
    // Each picture keeps its id in the pane's own image manager, so an index from
    // GetObjectKindIcon fits both. Ids without a picture are passed over, and a single loaded
    // picture is enough for success.
    for (UINT id = 0; id <= 64; ++id)
        if (const wk::Icon* icon = program->GetImage(id, width)) {
            const gfx::Image picture = icon->Render(wk::ImageNormal);
            if (!picture.IsNull())
                any |= images->SetIcons(picture, &id, 1, wk::ImageNormal) != FALSE;
        }
    return any;
}

// 15 pixels at 96 dpi, never less than 17.
int RowHeight() {
    // At 96 dpi the lower limit wins and gives 17; at 192 dpi the scaled height of 30 does.
    return std::max(17, wk::ScaleY(15));
}

} // namespace

// ---- CColoredReportRecord -----------------------------------------------------------------------

void CColoredReportRecord::GetItemMetrics(wk::ReportDrawArgs* args,
                                          wk::ReportItemMetrics* metrics) {
    // The base call comes first so that the record's own colour has the last word over whatever it
    // sets.
    wk::ReportRecord::GetItemMetrics(args, metrics);
    if (!m_bUseNativeColor && metrics)
        metrics->clrForeground = m_clrTextColor;
}

void CColoredReportRecord::DoPropExchange(wk::PropExchange* px) {
    // The defaults are the native colour switched on and a text colour of 0, which has no effect
    // until the native colour is switched off.
    wk::PX_Bool(px, "bUseNativeColor", m_bUseNativeColor, TRUE);
    wk::PX_DWord(px, "clrTextColor", m_clrTextColor, 0);
    wk::ReportRecord::DoPropExchange(px);
}

// ---- the context menu's rows -------------------------------------------------------------------

bool IsConvertibleMoveMap(const CBaseObject* object) {
    // The cast gives null both for a null object and for an object of another class, so either one
    // simply answers false.
    const auto* map = dynamic_cast<const effects::CMoveMapEffect*>(object);
    return map && map->IsSelected() && map->IsVisible() && map->HasEnoughMapPoints();
}

// Works out every condition before building the rows. The lambdas capture plain bool values, not
// the query, because the returned registry outlives it. An entry of q.objects may be null, which
// is how a row without an object is counted.
CommandRegistry ObjectsPaneMenuRows(const ObjectsMenuQuery& q) {
    const std::size_t n = q.objects.size();
    const CBaseObject* one = n == 1 ? q.objects.front() : nullptr;
    const bool curve = one && IsConvertibleMoveMap(one);
    const auto text = [&](const CBaseObject* o) { return o && o->IsClassId(kClassRichText); };
    bool convertText = false;
    // A single text object must not be in text editing at the moment. With several objects one
    // text among them is enough, and an empty selection gives false.
    if (n == 1)
        convertText = text(one) && !(q.inTextEditing && q.inTextEditing(one));
    else
        convertText = std::any_of(q.objects.begin(), q.objects.end(), text);
    const bool subtitle = one && one->IsClassId(kClassSubtitle);
    // The scene row adds a null entry to q.objects, so the scene alone gives n = 1. The scene row
    // together with one object gives n = 2 and counts as an objects preview, as does an empty
    // selection. The two preview conditions below are opposites, so exactly one of them holds.
    const bool scene = n == 1 && q.sceneRow;
    constexpr unsigned pane = unsigned(CommandWindow::ObjectsPane);
    CommandRegistry rows = ObjectMenuRows();
    rows.Add({ID_CONVERT_TO_CURVE, 0, 0, pane, [curve] { return curve; }});
    rows.Add({ID_TEXT_2SHAPE, 0, 0, pane, [convertText] { return convertText; }});
    rows.Add({ID_SUBTITLES2TEXT, 0, 0, pane, [subtitle] { return subtitle; }});
    rows.Add({ID_PREVIEW_SCENE, 0, 0, pane, [scene] { return scene; }});
    rows.Add({ID_PREVIEW_OBJECTS, 0, 0, pane, [scene] { return !scene; }});
    return rows;
}

// Can be applied again and again without piling up stars: "Path" becomes "Path*" when selected,
// stays "Path*" on a second call and returns to "Path" when deselected. An empty caption becomes
// "*" when selected and otherwise stays empty.
std::string MarkKeyEditorCaption(const std::string& caption, bool objectSelected) {
    const bool marked = !caption.empty() && caption.back() == '*';
    if (objectSelected)
        return marked ? caption : caption + "*";
    return marked ? caption.substr(0, caption.size() - 1) : caption;
}

// ---- the pane -----------------------------------------------------------------------------------

CObjectsPane::CObjectsPane(editor::CEditorContext* context)
    : wk::Dialog(kObjectsPaneTemplate), m_Context(context ? *context : editor::GetEditorContext()) {
    RegisterPaneTemplate();
}

// The references to records are dropped before the list that shows them, and the window is
// destroyed before the view object is deleted. The pane owns m_pListView, since OnInitDialog
// released it from its unique_ptr.
CObjectsPane::~CObjectsPane() {
    if (m_nFilterTimer && GetSafeHwnd())
        KillTimer(kObjectsFilterTimer);
    m_RowLinks.clear();
    m_pSceneRecord.Reset();
    if (GetSafeHwnd())
        DestroyWindow();
    delete m_pListView;
}

BOOL CObjectsPane::CreatePane(wk::Wnd* parent) {
    return Create(kObjectsPaneTemplate, parent);
}

void CObjectsPane::DoDataExchange(wk::DDX* dx) {
    wk::DDX_Control(dx, kObjectsDeleteButton, m_btnDelete);
}

// Null until OnInitDialog has created the view, and for good if that creation failed, so callers
// have to test the result.
wk::ReportControl* CObjectsPane::GetList() const {
    return m_pListView ? &m_pListView->GetReportCtrl() : nullptr;
}

BOOL CObjectsPane::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    if (m_btnDelete.GetSafeHwnd()) {
        MoveCaptionToTooltip(&m_btnDelete);
        m_btnDelete.SetSvgIcon(SIZE{0, 0},
                               std::string("IDR_SVG_DELETE_RESOURCE") + GetIconThemeSuffix());
        // Nothing is selected yet; UpdateDeleteButton enables the button once the timeline has a
        // selection.
        m_btnDelete.EnableWindow(FALSE);
    }
    if (wk::Wnd* edit = GetDlgItem(kObjectsSearchBox))
        m_SearchBox.ReplaceEdit(edit->m_hWnd);
    m_SearchBox.SetIcon("IDR_SVG_FIND_RESOURCE", "IDR_SVG_FIND_RESOURCE_FOCUSED");
    m_SearchBox.SetClearButtonIcon("IDR_SVG_CLOSE_RESOURCE");
    m_SearchBox.SetIconPadding(6, false);
    m_SearchBox.SetCueText(
        base::CLanguageManager::Instance().GetStringByKey("PaneSettings.SearchedObjects"));

    // This rectangle serves only if the placeholder is missing. Otherwise the placeholder's screen
    // rectangle is converted to client coordinates, which the list needs as a child of this
    // window.
    RECT r{0, 0, 100, 100};
    if (wk::Wnd* placeholder = GetDlgItem(kObjectsPlaceholder)) {
        placeholder->GetWindowRect(&r);
        ScreenToClient(&r);
        placeholder->DestroyWindow();
    }
    // The unique_ptr frees the view if Create fails, and the pane then runs without a list. On
    // success ownership passes to m_pListView.
    auto view = std::make_unique<wk::ReportView>();
    if (view->Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, r, this, kObjectsListId)) {
        m_pListView = view.release();
        wk::ReportControl& list = m_pListView->GetReportCtrl();
        ApplyReportViewStyle(&list, 2);
        const std::string name =
            base::CLanguageManager::Instance().GetStringById(26042, "Object name");
        m_pNameColumn = list.AddColumn(
            new wk::ReportColumn(kNameItem, name, wk::ScaleX(250), TRUE, -1, TRUE, TRUE));
        m_pIdColumn = list.AddColumn(
            new wk::ReportColumn(kIdItem, "ID", wk::ScaleX(30), FALSE, -1, TRUE, FALSE));
        for (wk::ReportColumn* c : {m_pNameColumn, m_pIdColumn})
            c->SetMinWidth(wk::ScaleX(17));
        // The name column carries the tree and is the one column open to editing; OnBeginEdit
        // checks for the same column.
        m_pNameColumn->SetTreeColumn(TRUE);
        m_pNameColumn->SetEditable(TRUE);
        m_pIdColumn->SetEditable(FALSE);
        // Keeps the search to names, so typing a digit does not match object ids.
        m_pIdColumn->SetFiltrable(FALSE);
        m_pIdColumn->SetAlignment(wk::kReportAlignCenter | wk::kReportAlignVCenter);
        list.SetMultipleSelection(TRUE);
        list.AllowEdit(TRUE);
        ApplyPaneListEditing(&list, settings::GetAppParams().LayerNameEditOnClick != 0);
        SetResize(kObjectsListId, 0, 0, 1, 1);
        m_bKindIcons = LoadKindIcons(list.GetImageManager());
        // Reads what Done saves under the same section. It follows the column setup so that the
        // defaults above do not overwrite the stored state.
        LoadReportControlState(&list, kObjectsPaneSection);
    }
    SetResize(kObjectsSearchBox, 0, 0, 1, 0);
    SetResize(kObjectsDeleteButton, 1, 1, 1, 1);
    RebuildList(false);
    return TRUE;
}

// Shuts the pane down while its window may still exist: stops the pending filter, empties the
// list, saves its layout and blocks later rebuilds. It populates the list directly, because
// RebuildList would fill it again.
void CObjectsPane::Done() {
    QC_LOG_INFO("CObjectsPane::Done: start");
    if (m_nFilterTimer && GetSafeHwnd())
        KillTimer(kObjectsFilterTimer);
    m_nFilterTimer = 0;
    ClearRows();
    if (wk::ReportControl* list = GetList()) {
        // No rows keep records that are gone.
        list->Populate();
        SaveReportControlState(list, kObjectsPaneSection);
    }
    m_bDone = true;
    QC_LOG_INFO("CObjectsPane::Done: done");
}

// The list's records, the id links and the scene record describe the same rows and have to go
// together; a link left behind would make GetObjectRecord return a record no longer in the list.
// The visible rows follow only at the next Populate, which is left to the caller.
void CObjectsPane::ClearRows() {
    if (wk::ReportControl* list = GetList())
        list->GetRecords()->RemoveAll();
    m_RowLinks.clear();
    m_pSceneRecord.Reset();
}

// Starts afresh where RebuildList alone would carry state over. With the records already gone,
// CollectExpandedStates finds nothing, so the branches come back expanded. A pending search filter
// is dropped as well.
void CObjectsPane::ResetList() {
    if (m_nFilterTimer && GetSafeHwnd())
        KillTimer(kObjectsFilterTimer);
    m_nFilterTimer = 0;
    ClearRows();
    RebuildList(settings::GetAppParams().EnsureVisibleOnOthers != 0);
}

CBaseObject* CObjectsPane::FindObject(std::int64_t id) const {
    CObjectsContainer* c = m_Context.GetContainer();
    // Ids of zero and below never reach the container. That covers the "0" of the scene row and
    // cell text that is not a number.
    return c && id > 0 ? c->FindObjectByID(int(id)) : nullptr;
}

// Looks the object up in the container by id on each call instead of keeping a pointer in the row,
// so a row whose object has been removed yields null.
CBaseObject* CObjectsPane::GetRowObject(const wk::ReportRow* row) const {
    const wk::ReportRecord* record = row ? row->GetRecord() : nullptr;
    if (!record || record == m_pSceneRecord.Get())
        return nullptr;
    const auto* cell = dynamic_cast<const wk::ReportItemText*>(record->GetItem(kIdItem));
    if (!cell)
        return nullptr;
    char* end = nullptr;
    // Text "57" gives 57.0 and then id 57. Text that does not start with a number gives 0, which
    // FindObject turns into null.
    const double v = std::strtod(cell->GetValue().c_str(), &end);
    return FindObject(std::llround(v));
}

// The opposite direction to GetRowObject, through m_RowLinks. A non-null result does not mean that
// a row is visible: the record may lie in a collapsed branch.
wk::ReportRecord* CObjectsPane::GetObjectRecord(const CBaseObject* object) const {
    if (!object)
        return nullptr;
    auto it = m_RowLinks.find(object->GetObjectId());
    return it == m_RowLinks.end() ? nullptr : it->second.Get();
}

bool CObjectsPane::MoveMapMode() const {
    auto* manager = project::GetProjectsManager();
    return manager && manager->IsMoveMapMode();
}

// Walks the record tree and notes each linked record's id with its open or closed state. The ids
// come from m_RowLinks, so it has to run before ClearRows. The scene record is left out because
// RebuildList always opens it.
void CObjectsPane::CollectExpandedStates(wk::ReportRecords* records) {
    if (!records)
        return;
    for (int i = 0; i < records->GetCount(); ++i) {
        wk::ReportRecord* record = records->GetAt(i);
        if (!record)
            continue;
        if (record != m_pSceneRecord.Get())
            for (const auto& [id, link] : m_RowLinks)
                if (link.Get() == record) {
                    m_ExpandedStates.push_back({id, record->IsExpanded() != FALSE});
                    break;
                }
        if (record->HasChildren())
            CollectExpandedStates(record->GetChilds());
    }
}

bool CObjectsPane::WasExpanded(std::int32_t id) const {
    for (const ExpandedState& s : m_ExpandedStates)
        if (s.id == id)
            return s.expanded;
    // An object without a noted state, such as one just added, starts out expanded.
    return true;
}

// Builds the record and links it to the object's id, but leaves adding it to a parent or the list
// to the caller. If an id turns up twice in one rebuild, the later record holds the link.
CColoredReportRecord* CObjectsPane::MakeObjectRecord(CBaseObject* object) {
    m_RowLinks.erase(object->GetObjectId());
    auto* record = new CColoredReportRecord();
    record->SetRowHeight(RowHeight());
    auto* name = new wk::ReportItemText(object->GetTypeAndName());
    name->SetIconIndex(GetObjectKindIcon(object));
    record->AddItem(name);
    auto* id = new wk::ReportItemText(std::to_string(object->GetObjectId()));
    id->SetEditable(FALSE);
    record->AddItem(id);
    // Hidden objects get the grey text colour, which GetItemMetrics applies when the row is drawn.
    if (object->IsVisible())
        record->UseNativeColor();
    else
        record->SetTextColor(settings::GetAppSettings().m_GrayTextColor);
    m_RowLinks[object->GetObjectId()] = qc::TRef<wk::ReportRecord>(record);
    return record;
}

// Adds the whole subtree below the object, depth first, by calling itself for each child.
void CObjectsPane::AddChildRows(CBaseObject* object, wk::ReportRecord* parent) {
    // A vector of its own, so reversing it leaves the object's child order alone. With the option
    // set, children A, B, C are listed as C, B, A.
    std::vector<CBaseObject*> children = object->GetChildren().GetObjects();
    if (settings::GetAppParams().TimelineLayerOrder != 0)
        std::reverse(children.begin(), children.end());
    for (CBaseObject* child : children) {
        if (!child)
            continue;
        CColoredReportRecord* record = MakeObjectRecord(child);
        parent->GetChilds()->Add(record);
        AddChildRows(child, record);
        record->SetExpanded(WasExpanded(child->GetObjectId()));
    }
}

// Replaces all rows while keeping the expanded branches and the scroll position. Without a scene
// or a container the list ends up empty. The syncSelection argument decides whether the selection
// is then fetched from the timeline or canvas.
void CObjectsPane::RebuildList(bool syncSelection) {
    wk::ReportControl* list = GetList();
    if (!list || !list->GetSafeHwnd() || m_bDone)
        return;
    // The timeline may make the pictures after the pane.
    if (!m_bKindIcons)
        m_bKindIcons = LoadKindIcons(list->GetImageManager());
    list->BeginUpdate();
    // Expanded states, scroll offsets and the object in the top row are read from the old rows, so
    // all of it has to happen before ClearRows.
    m_ExpandedStates.clear();
    CollectExpandedStates(list->GetRecords());
    const int left = list->GetLeftOffset();
    const int top = list->GetTopRowIndex();
    std::int32_t topObject = -1;
    if (wk::ReportRow* row = list->GetRows()->GetAt(top))
        if (CBaseObject* o = GetRowObject(row))
            topObject = o->GetObjectId();
    project::SceneRef scene(m_Context.CurrentScene);
    CObjectsContainer* c = m_Context.GetContainer();
    // The earlier value is put back afterwards instead of 0, so a rebuild inside another guarded
    // stretch does not lift that guard. While it is set, selection changes caused by clearing the
    // rows are not sent to the canvas and timeline.
    const std::uint8_t busy = m_bBusy;
    m_bBusy = 1;
    ClearRows();
    if (scene && c) {
        auto* sceneRecord = new CColoredReportRecord();
        sceneRecord->SetRowHeight(RowHeight());
        auto* title = new wk::ReportItemText(SceneTitle(scene.Get()));
        title->SetIconIndex(0);
        sceneRecord->AddItem(title);
        auto* zero = new wk::ReportItemText("0");
        zero->SetEditable(FALSE);
        sceneRecord->AddItem(zero);
        list->AddRecord(sceneRecord);
        // Kept so that GetRowObject and the context menu can tell the scene row from object rows
        // by comparing records.
        m_pSceneRecord = qc::TRef<CColoredReportRecord>(sceneRecord);
        std::vector<CBaseObject*> objects = c->GetLayersCollection()->GetObjects();
        if (settings::GetAppParams().TimelineLayerOrder != 0)
            std::reverse(objects.begin(), objects.end());
        for (CBaseObject* o : objects) {
            if (!o)
                continue;
            CColoredReportRecord* record = MakeObjectRecord(o);
            sceneRecord->GetChilds()->Add(record);
            AddChildRows(o, record);
            record->SetExpanded(WasExpanded(o->GetObjectId()));
        }
        sceneRecord->SetExpanded(TRUE);
    }
    list->Populate();
    // Has to come before SyncSelection, which returns at once while m_bBusy is set.
    m_bBusy = busy;
    if (scene && c) {
        if (syncSelection)
            SyncSelection(true, false);
        // Scrolls back to the same object rather than the same index. If object 57 headed the view
        // at row 10 and two rows were added above it, row 12 becomes the top. When the object is
        // gone or has no row, the old index is used.
        int index = -1;
        if (topObject >= 0 && c->GetObjectByID(topObject))
            if (auto it = m_RowLinks.find(topObject); it != m_RowLinks.end())
                if (wk::ReportRow* row = list->GetRows()->Find(it->second.Get()))
                    index = row->GetIndex();
        list->SetTopRow(index >= 0 ? index : top);
        // Sent only if the rebuild moved the list sideways; it returns the list to the offset read
        // at the start.
        if (left != list->GetLeftOffset())
            list->SendMessage(wk::WM_HSCROLL, wk::MAKEWPARAM(wk::SB_THUMBPOSITION, left), 0);
    }
    list->EndUpdate();
    m_ExpandedStates.clear();
}

// Brings the program's selection into the list. The timeline is asked first and the canvas only if
// there is no timeline. With ensureBlockVisible a single selected object is also scrolled to in
// the timeline; with revealRows closed branches are opened and the rows scrolled into view.
void CObjectsPane::SyncSelection(bool ensureBlockVisible, bool revealRows) {
    wk::ReportControl* list = GetList();
    if (m_bBusy || !list || !list->GetSafeHwnd())
        return;
    const std::uint8_t busy = m_bBusy;
    m_bBusy = 1;
    list->BeginUpdate();
    std::vector<CBaseObject*> selected;
    editor::IEditorTimeline* timeline = m_Context.GetTimeline();
    if (timeline)
        timeline->CollectSelection(selected, false);
    else if (editor::IContextCanvas* canvas = m_Context.GetCanvas())
        canvas->CollectCanvasSelection(selected);
    wk::ReportSelectedRows* rows = list->GetSelectedRows();
    if (!selected.empty()) {
        rows->Clear();
        if (revealRows) {
            // Rows in collapsed branches exist only once their parents open.
            bool opened = false;
            // Each closed ancestor hides the row, so the whole parent chain is opened. One
            // Populate after the loop then creates the rows that Find needs below.
            for (CBaseObject* o : selected)
                if (wk::ReportRecord* record = GetObjectRecord(o))
                    for (wk::ReportRecord* p = record->GetParentRecord(); p;
                         p = p->GetParentRecord())
                        if (!p->IsExpanded()) {
                            p->SetExpanded(TRUE);
                            opened = true;
                        }
            if (opened)
                list->Populate();
        }
        wk::ReportRow* first = nullptr;
        // Objects without a row are skipped, so the focus goes to the first selected object that
        // has one.
        for (CBaseObject* o : selected) {
            wk::ReportRecord* record = GetObjectRecord(o);
            wk::ReportRow* row = record ? list->GetRows()->Find(record) : nullptr;
            if (!row)
                continue;
            if (revealRows)
                list->EnsureVisible(row);
            rows->Add(row);
            if (!first)
                first = row;
        }
        if (first)
            list->GetModel().SetFocusedRow(first);
        if (selected.size() == 1 && ensureBlockVisible && timeline)
            timeline->ScrollToTrackBlock(selected.front());
    } else {
        // The timeline may report nothing while the canvas still has a selection. A single canvas
        // object then gets its row marked; with two or more the list stays unselected.
        rows->Clear();
        editor::IContextCanvas* canvas = m_Context.GetCanvas();
        std::vector<CBaseObject*> canvasSelection;
        if (canvas)
            canvas->CollectCanvasSelection(canvasSelection);
        if (canvasSelection.size() == 1)
            if (wk::ReportRecord* record = GetObjectRecord(canvasSelection.front()))
                if (wk::ReportRow* row = list->GetRows()->Find(record))
                    rows->Add(row);
    }
    // Drops the list's mark of a changed selection, since these changes came from the program and
    // not from the user.
    rows->m_bChanged = false;
    UpdateDeleteButton();
    MarkKeyEditorTabs(selected);
    list->EndUpdate();
    m_bBusy = busy;
}

// Puts a star on the tab of each key editor whose object is selected and takes it off the others.
// Does nothing if the context has no CTimeLineManager.
void CObjectsPane::MarkKeyEditorTabs(const std::vector<CBaseObject*>& selected) {
    auto* manager = dynamic_cast<timeline::CTimeLineManager*>(m_Context.TimeLineManager);
    if (!manager)
        return;
    bool changed = false;
    for (timeline::IKeyEditorWindow* window : manager->GetKeyEditorWindows()) {
        wk::TabItem* tab = window ? manager->GetKeyEditorTab(window) : nullptr;
        if (!tab)
            continue;
        const bool on =
            std::find(selected.begin(), selected.end(), window->GetObject()) != selected.end();
        const std::string caption = MarkKeyEditorCaption(tab->GetCaption(), on);
        // Captions are written only when they differ, so a selection change that touches no key
        // editor causes no repaint of the tabs.
        if (caption != tab->GetCaption()) {
            tab->SetCaption(caption);
            changed = true;
        }
    }
    if (changed && manager->GetSafeHwnd())
        manager->Invalidate(FALSE);
    // The name of the object the shown key editor edits is drawn bold.
    timeline::IKeyEditorWindow* shown = manager->GetShownKeyEditorWindow();
    const CBaseObject* edited = shown ? shown->GetObject() : nullptr;
    // Goes through all linked records, because the name that was bold before has to be set back as
    // well.
    for (const auto& [id, record] : m_RowLinks)
        if (wk::ReportItem* name = record ? record->GetItem(kNameItem) : nullptr)
            name->SetBold(edited && edited->GetObjectId() == id);
}

// Follows the timeline's selection, not the list's; without a timeline the button stays disabled.
void CObjectsPane::UpdateDeleteButton() {
    if (!m_btnDelete.GetSafeHwnd())
        return;
    editor::IEditorTimeline* timeline = m_Context.GetTimeline();
    m_btnDelete.EnableWindow(timeline && timeline->GetSelectionCount() > 0);
}

// Sends the list's selection to the canvas and timeline: clears theirs, then selects the object of
// each chosen row in order. The first row also decides which level the timeline shows and whether
// the properties are those of the scene or of objects.
void CObjectsPane::OnSelectionChanged() {
    wk::ReportControl* list = GetList();
    if (!list || MoveMapMode() || m_bBusy)
        return;
    editor::IEditorTimeline* timeline = m_Context.GetTimeline();
    editor::IContextCanvas* canvas = m_Context.GetCanvas();
    CObjectsContainer* c = m_Context.GetContainer();
    // Holds back timeline updates until the matching call near the end, so the clearing and the
    // single selections do not each show.
    if (timeline)
        timeline->LockUpdate(true);
    m_bBusy = 1;
    // Container notifications are switched off while the selection is replaced; the flag taken
    // here is put back after the loop.
    const bool notify = c && c->TakeNotifyFlag();
    if (c)
        c->SetNotify(false);
    // Switched off for the loop, which scrolls by its own setting, and restored afterwards.
    const bool scroll = m_Context.m_ScrollTimelineToSelection;
    m_Context.m_ScrollTimelineToSelection = false;
    if (canvas)
        canvas->CanvasUnselectAll();
    if (timeline)
        timeline->ClearBlockSelection();
    bool sceneRowFirst = false;
    CBaseObject* firstObject = nullptr;
    const std::vector<wk::ReportRow*> selectedRows = list->GetModel().SelectedRowsInOrder();
    if (selectedRows.empty()) {
        if (timeline)
            timeline->UpdatePathTabs();
    } else {
        int count = 0;
        bool firstRow = true;
        for (wk::ReportRow* row : selectedRows) {
            CBaseObject* object = GetRowObject(row);
            // Remembers whether the row had its own object. A row without one borrows its parent
            // row's object, which then can be selected only if its level object has the movement
            // flag.
            bool direct = object != nullptr;
            if (!object && row->GetParentRow())
                object = GetRowObject(row->GetParentRow());
            CBaseObject* level = LevelObjectOf(object);
            const bool selectable =
                object && (direct || (level && level->HasKindFlag(kMovementKindFlag)));
            // Chooses the level to open. A selectable object needs the level it lies in, so object
            // 12 inside object 5 gives 5, and an object at the top gives -1. For a movement point
            // or map it is the parent of the object owning it. If the object is not selectable,
            // its level object itself is opened.
            int levelId = -1;
            CBaseObject* levelParent = nullptr;
            if (object) {
                if (selectable) {
                    levelParent = level ? level->GetParentObject() : nullptr;
                    levelId = levelParent ? levelParent->GetObjectId() : -1;
                } else {
                    levelParent = level;
                    levelId = level ? level->GetObjectId() : -1;
                }
                m_Context.ClearTimelineFlags();
            }
            // There is one active object, so the first row alone sets it. The timeline is rebuilt
            // only if the active object really changed, and before the track block is looked up
            // below.
            if (firstRow) {
                sceneRowFirst = !object;
                firstObject = object;
                if (c && m_Context.CurrentScene) {
                    CBaseObject* before = c->GetActiveObject();
                    c->SetActiveObjectByID(levelId);
                    if (before != c->GetActiveObject() && timeline) {
                        timeline->UpdateLevelTabs();
                        timeline->RebuildTimeline();
                    }
                }
                firstRow = false;
            }
            if (selectable) {
                if (canvas)
                    canvas->CanvasSelect(object);
                if (timeline && timeline->HasTrackBlock(object)) {
                    timeline->SelectTrackBlock(object, true);
                    if (settings::GetAppParams().EnsureVisibleOnOTSelecting != 0)
                        timeline->ScrollToTrackBlock(object);
                }
                ++count;
            }
        }
        if (count < 2 && timeline)
            timeline->UpdatePathTabs();
    }
    if (c)
        c->SetNotify(notify);
    m_Context.m_ScrollTimelineToSelection = scroll;
    if (timeline)
        timeline->LockUpdate(false);
    UpdateDeleteButton();
    editor::IContextEditorPage* page = m_Context.GetEditorPage();
    // The first selected row had no object, so the scene counts as chosen even if object rows
    // follow it.
    if (!selectedRows.empty() && sceneRowFirst) {
        if (m_Context.CurrentProject && m_Context.CurrentScene)
            m_Context.CurrentProject->SetCurrentScene(m_Context.CurrentScene);
        if (page)
            page->UpdatePropertiesWindow(1);
    } else if (page) {
        page->UpdatePropertiesWindow(2);
    }
    (void)firstObject;
    if (m_Context.SceneWindow)
        m_Context.SceneWindow->UpdateRibbonGroups();
    if (editor::IContextMainWindow* main = m_Context.GetMainWindow())
        main->UpdateTextStyleCombo();
    if (canvas)
        canvas->RedrawCanvas();
    // Plain 0 is right here, because the method returns at the top if the flag was already set.
    m_bBusy = 0;
}

// Puts the type and name back into the cell, which holds the bare title while it is being edited.
void CObjectsPane::RestoreCell(wk::ReportRow* row) {
    CBaseObject* object = GetRowObject(row);
    if (!object)
        return;
    if (auto* cell = dynamic_cast<wk::ReportItemText*>(row->GetRecord()->GetItem(kNameItem))) {
        cell->SetValue(object->GetTypeAndName());
        if (GetList())
            GetList()->RedrawControl();
    }
}

bool CObjectsPane::OnBeginEdit(const wk::NMReportRecordItem* nm) {
    if (MoveMapMode() || !m_Context.CurrentProject || nm->pColumn != m_pNameColumn)
        return false;
    CBaseObject* object = GetRowObject(nm->pRow);
    auto* cell = dynamic_cast<wk::ReportItemText*>(nm->pItem);
    if (!object || !cell)
        return false;
    // The user edits the title alone; otherwise the type shown in front would end up in the name.
    cell->SetValue(object->GetTitle());
    return true;
}

// Returns true only if the title was changed. From the empty name check onwards each way out
// restores the cell, so the row never keeps rejected text.
bool CObjectsPane::RenameRow(wk::ReportRow* row, const std::string& text) {
    CBaseObject* object = GetRowObject(row);
    CObjectsContainer* c = m_Context.GetContainer();
    if (!m_Context.CurrentProject || !object || !c)
        return false;
    const std::string name = Trim(text);
    editor::IContextMainWindow* main = m_Context.GetMainWindow();
    if (name.empty()) {
        if (main)
            main->MessageBoxId(24045, 0x201, "");
        RestoreCell(row);
        return false;
    }
    // Compared after trimming, so " Logo " typed over "Logo" creates no undo step. It also has to
    // precede the search for duplicates, which could otherwise find this very object.
    if (name == object->GetTitle()) {
        RestoreCell(row);
        return false;
    }
    const IScene* scene = object->GetScene();
    // Titles must be unique in the container, except in scenes of template type 5.
    if (!(scene && scene->GetTemplateType() == 5))
        if (::richtext::FindEntityByTitle(*c, name)) {
            if (main)
                main->MessageBoxId(24046, 0x201, "");
            RestoreCell(row);
            return false;
        }
    // Taken before SetTitle, so that undo has the old title to return to.
    c->Snapshot(CUndoInfo(object->GetName(), kRenameUndoKind, object));
    object->SetTitle(name);
    c->SetModified(1);
    editor::IContextEditorPage* page = m_Context.GetEditorPage();
    if (page && page->GetPropertiesObject() == object)
        page->UpdatePropertiesWindow(2);
    if (editor::IEditorTimeline* timeline = m_Context.GetTimeline()) {
        if (timeline->HasTrackBlock(object)) {
            timeline->UpdateTrackBlock(object);
            timeline->RefreshReport();
        }
        // The level tabs name the opened object and the objects above it.
        for (CBaseObject* level = c->GetActiveObject(); level; level = level->GetParentObject())
            if (level == object) {
                timeline->UpdateLevelTabs();
                break;
            }
    }
    if (main)
        main->UpdateCommandBars();
    RestoreCell(row);
    // With a search active the new name may no longer match, or may match now, so the filter is
    // run again after a delay.
    if (m_SearchBox.GetSafeHwnd() && !m_SearchBox.GetWindowText().empty())
        StartFilterTimer(kObjectsRenameFilterDelayMs);
    return true;
}

// Restarts the wait on each call. While the user keeps typing the filter is put off, and it runs
// once after the last change.
void CObjectsPane::StartFilterTimer(UINT ms) {
    if (!GetSafeHwnd())
        return;
    if (m_nFilterTimer)
        KillTimer(kObjectsFilterTimer);
    m_nFilterTimer = SetTimer(kObjectsFilterTimer, ms);
    m_nFilterDelay = ms;
}

void CObjectsPane::ApplySearchFilter() {
    wk::ReportControl* list = GetList();
    // KillTimer does not remove a timer message already in the queue; with m_nFilterTimer at 0
    // such a late message is ignored.
    if (!list || !m_nFilterTimer || !GetSafeHwnd())
        return;
    // Killed on the first tick, which makes the repeating window timer fire once per request.
    KillTimer(kObjectsFilterTimer);
    m_nFilterTimer = 0;
    ApplyReportFilterKeepingSelection(list, m_SearchBox.GetWindowText());
}

void CObjectsPane::SelectAllRows() {
    wk::ReportControl* list = GetList();
    if (!list)
        return;
    wk::ReportSelectedRows* selected = list->GetSelectedRows();
    selected->Clear();
    for (int i = 0; i < list->GetRows()->GetCount(); ++i) {
        wk::ReportRow* row = list->GetRows()->GetAt(i);
        // Leaves out the scene row, which has a record but no object; were it first,
        // OnSelectionChanged would treat the selection as the scene.
        if (!row->GetRecord() || GetRowObject(row))
            selected->Add(row);
    }
    // Sends the finished selection out once instead of row by row.
    OnSelectionChanged();
    list->RedrawControl();
}

// Deletes what is selected on the canvas, not the list rows themselves; the two agree because
// OnSelectionChanged has passed the rows' objects on. Does nothing if the canvas is not a CEditor.
void CObjectsPane::DeleteSelected() {
    if (auto* canvas = dynamic_cast<CEditor*>(m_Context.CanvasEditor))
        canvas->DeleteSelected(false);
}

CommandRegistry CObjectsPane::ContextMenuRows() const {
    ObjectsMenuQuery q;
    wk::ReportControl* list = GetList();
    if (list) {
        const std::vector<wk::ReportRow*> rows = list->GetModel().SelectedRowsInOrder();
        // Rows without an object add a null on purpose, so that the number of entries equals the
        // number of selected rows.
        for (wk::ReportRow* row : rows)
            q.objects.push_back(GetRowObject(row));
        q.sceneRow = !rows.empty() && rows.front()->GetRecord() == m_pSceneRecord.Get();
    }
    q.inTextEditing = [this](const CBaseObject* o) {
        auto* canvas = dynamic_cast<CEditor*>(m_Context.CanvasEditor);
        return canvas && canvas->IsInTextEditing(o);
    };
    return ObjectsPaneMenuRows(q);
}

void CObjectsPane::OnContextMenu(const wk::NMReportRecordItem* nm) {
    if (!GetList() || MoveMapMode() || !m_Context.CurrentProject || !nm->pRow)
        return;
    m_Context.ClearTimelineFlags();
    POINT pt = nm->pt;
    GetList()->ClientToScreen(&pt);
    // Packs x into the low and y into the high 32 bits. The step through uint32 keeps a negative
    // x, as on a monitor left of the main one, from spilling into y: x = -8, y = 300 gives
    // 0x0000012CFFFFFFF8.
    const std::uint64_t packed =
        std::uint64_t(std::uint32_t(pt.x)) | (std::uint64_t(std::uint32_t(pt.y)) << 32);
    auto* owner = dynamic_cast<wk::Wnd*>(m_Context.MainWindow);
    ShowObjectContextMenu(kObjectContextMenu, packed, owner ? owner : this, ContextMenuRows(),
                          CommandWindow::ObjectsPane);
}

// The result depends on the code: for the start of an edit 1 refuses it, and for a key 1 means
// that the key was handled here.
LRESULT CObjectsPane::OnListNotify(wk::NMHDR* hdr) {
    auto* nm = reinterpret_cast<wk::NMReportRecordItem*>(hdr);
    switch (hdr->code) {
    case wk::RVN_SELCHANGED:
        OnSelectionChanged();
        return 0;
    case wk::RVN_BEGINEDIT:
        return OnBeginEdit(nm) ? 0 : 1;
    case wk::RVN_VALUECHANGED:
        if (nm->pColumn == m_pNameColumn && nm->pRow)
            RenameRow(nm->pRow, nm->text);
        return 0;
    // The cell has held the bare title since the edit began, so the full caption is put back even
    // when no new value was entered.
    case wk::RVN_ENDEDIT:
        if (nm->pRow && m_Context.CurrentProject)
            RestoreCell(nm->pRow);
        return 0;
    case wk::NM_RCLICK:
        OnContextMenu(nm);
        return 0;
    case wk::RVN_KEYDOWN: {
        const auto* key = reinterpret_cast<const wk::NMReportKey*>(hdr);
        if (MoveMapMode() || !m_Context.CurrentProject)
            return 0;
        if (key->nVKey == wk::VK_DELETE) {
            DeleteSelected();
            return 1;
        }
        // The high bit of GetKeyState means that the key is down; Ctrl+Shift+A is left alone.
        if (key->nVKey == 'A' && (wk::GetKeyState(wk::VK_CONTROL) & 0x8000) &&
            !(wk::GetKeyState(wk::VK_SHIFT) & 0x8000)) {
            SelectAllRows();
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}

LRESULT CObjectsPane::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case wk::WM_TIMER:
        if (w == kObjectsFilterTimer)
            ApplySearchFilter();
        break;
    case wk::WM_NOTIFY: {
        auto* hdr = reinterpret_cast<wk::NMHDR*>(l);
        // Both the control id and the window handle must match, so notifications from other child
        // windows go on to the base class.
        if (hdr && hdr->idFrom == kObjectsListId && GetList() && hdr->hwndFrom == GetList()->m_hWnd)
            return OnListNotify(hdr);
        break;
    }
    case wk::WM_COMMAND: {
        const UINT id = LOWORD(w), code = HIWORD(w);
        // Typing only starts the timer; the filter itself runs from WM_TIMER.
        if (id == kObjectsSearchBox && code == wk::EN_CHANGE) {
            StartFilterTimer(kObjectsFilterDelayMs);
            return 0;
        }
        if (id == kObjectsDeleteButton && (code == 0 || code == wk::BN_CLICKED)) {
            DeleteSelected();
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return wk::Dialog::WindowProc(msg, w, l);
}

// Writes the pane's state as JSON, with handles, search text and one entry per existing row.
// Children of collapsed branches have no rows and so do not appear. A row without an object, such
// as the scene's, is written with object 0, and without a list the rows array is empty.
void CObjectsPane::Describe(CJsonWriter& w) const {
    wk::ReportControl* list = GetList();
    auto screen = [&](RECT r) { return ReportRectToScreen(list, r); };
    w.Object("objects_pane", [&] {
        w.Int("window", m_hWnd).Int("list", list ? list->m_hWnd : 0);
        w.String("search", m_SearchBox.GetSafeHwnd() ? m_SearchBox.GetWindowText() : "");
        w.Int("search_box", m_SearchBox.m_hWnd);
        w.Array("rows", [&] {
            if (!list)
                return;
            wk::ReportRows* rows = list->GetRows();
            for (int i = 0; i < rows->GetCount(); ++i) {
                wk::ReportRow* row = rows->GetAt(i);
                CBaseObject* o = GetRowObject(row);
                const wk::ReportItem* name =
                    row->GetRecord() ? row->GetRecord()->GetItem(kNameItem) : nullptr;
                w.Object([&] {
                    w.Int("depth", row->GetTreeDepth())
                        .Int("object", o ? o->GetObjectId() : 0)
                        .String("title", name ? name->GetCaption(m_pNameColumn) : "")
                        .Bool("selected", row->IsSelected() != FALSE)
                        .Bool("expanded", row->IsExpanded() != FALSE)
                        .Rect("rect", screen(row->GetRect()));
                });
            }
        });
    });
}

} // namespace qc::ui
