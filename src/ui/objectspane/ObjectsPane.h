#pragma once
// The editor's objects pane: the current scene as a tree (the scene row, its objects, and under
// each object its effects, paths, points and members to any depth), kept in step with the
// timeline's and the canvas's selection both ways. Rows are renamed in place with an undo step
// (empty and duplicate names refused), filtered by the search box 600 ms after the last keystroke
// (100 ms after a rename), deleted with Delete or the delete button, and open the object context
// menu of the editor. A rebuild keeps the collapsed rows collapsed, the top row and the sideways
// offset.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/window/core/Dialog.h"
#include "platform/window/core/ReportControl.h"
#include "ui/commands/CommandRegistry.h"
#include "ui/controls/XTPButtonEx.h"
#include "ui/controls/XTPEditEx.h"

class CBaseObject;

namespace qc::editor {
class CEditorContext;
}

namespace qc::ui {

class CJsonWriter;

constexpr UINT kObjectsPaneTemplate = 555;
constexpr UINT kObjectsSearchBox = 2420;
constexpr UINT kObjectsPlaceholder = 1310;
constexpr UINT kObjectsListId = 100;
constexpr UINT kObjectsDeleteButton = 2253;
constexpr UINT kObjectsFilterTimer = 1;
constexpr UINT kObjectsFilterDelayMs = 600;
constexpr UINT kObjectsRenameFilterDelayMs = 100;
constexpr UINT kObjectContextMenu = 222;
inline constexpr const char* kObjectsPaneSection = "ObjectsPane";

// A list row whose cells take one text colour unless it keeps the list's own.
class CColoredReportRecord : public wk::ReportRecord {
public:
    const char* GetRuntimeClassName() const override { return "CColoredReportRecord"; }
    void UseNativeColor() { m_bUseNativeColor = TRUE; }
    void SetTextColor(COLORREF color) {
        m_clrTextColor = color;
        m_bUseNativeColor = FALSE;
    }
    BOOL IsNativeColor() const { return m_bUseNativeColor; }
    COLORREF GetTextColor() const { return m_clrTextColor; }
    void GetItemMetrics(wk::ReportDrawArgs* args, wk::ReportItemMetrics* metrics) override;
    void DoPropExchange(wk::PropExchange* px) override;

private:
    BOOL m_bUseNativeColor = TRUE;
    COLORREF m_clrTextColor = 0;
};

// What the pane's rows of the object context menu read of a selection of rows (objects: each
// selected row's object, null for the scene row or a row of nothing).
struct ObjectsMenuQuery {
    std::vector<CBaseObject*> objects;
    bool sceneRow = false; // the first selected row is the scene row
    // A text object that is being edited in place keeps "Convert text to..." away.
    std::function<bool(const CBaseObject*)> inTextEditing;
};
// The object context menu's rows for the pane: the shared ones and the pane's own, whose rules
// read the query.
CommandRegistry ObjectsPaneMenuRows(const ObjectsMenuQuery& query);
// A key-editor tab's caption marked with "*" while its object is selected, the mark taken away
// otherwise.
std::string MarkKeyEditorCaption(const std::string& caption, bool objectSelected);
// A selected movement-map effect shown with its object whose map holds two points or more.
bool IsConvertibleMoveMap(const CBaseObject* object);

class CObjectsPane : public wk::Dialog {
public:
    // context: the editor context the pane works on (the program's when null).
    explicit CObjectsPane(editor::CEditorContext* context = nullptr);
    ~CObjectsPane() override;

    BOOL CreatePane(wk::Wnd* parent);
    BOOL OnInitDialog() override;
    // At the page's shut-down: the timer stops, the rows go, the layout is saved.
    void Done();
    // Every row made again from the current scene, keeping expansion and scroll position; then,
    // with syncSelection, the selection follows the timeline and the canvas.
    void RebuildList(bool syncSelection);
    // The rows go and are made again (the edited project was swapped).
    void ResetList();
    // Selects the rows of the objects selected on the timeline or canvas; revealRows opens their
    // parents and scrolls them into view.
    void SyncSelection(bool ensureBlockVisible, bool revealRows);
    // The filter step of timer 1.
    void ApplySearchFilter();
    void StartFilterTimer(UINT ms);
    bool IsFilterTimerRunning() const { return m_nFilterTimer != 0; }
    UINT GetFilterDelay() const { return m_nFilterDelay; }

    // ---- what the list's notifications run (also reached by the tests) ----
    void OnSelectionChanged();
    // Renames the row's object to text (trimmed); false when refused or unchanged.
    bool RenameRow(wk::ReportRow* row, const std::string& text);
    void SelectAllRows();
    void DeleteSelected();
    // The context menu's rows for the selected rows.
    CommandRegistry ContextMenuRows() const;

    // For the automation channel: "objects_pane" {window, list, search, rows [{depth, object,
    // title, selected, expanded, rect}]} (screen pixels; rows out of view have empty rects).
    void Describe(CJsonWriter& w) const;

    // ---- parts ----
    wk::ReportControl* GetList() const;
    wk::ReportView* GetListView() const { return m_pListView; }
    CXTPEditEx& GetSearchBox() { return m_SearchBox; }
    CXTPButtonEx& GetDeleteButton() { return m_btnDelete; }
    CColoredReportRecord* GetSceneRecord() const { return m_pSceneRecord.Get(); }
    // The object a row shows (null: the scene row, or an object that is gone).
    CBaseObject* GetRowObject(const wk::ReportRow* row) const;
    // The record of an object's row (null: none).
    wk::ReportRecord* GetObjectRecord(const CBaseObject* object) const;
    wk::ReportColumn* GetNameColumn() const { return m_pNameColumn; }
    // The expanded-state list of the running rebuild (empty between rebuilds).
    std::size_t GetExpandedStateCount() const { return m_ExpandedStates.size(); }
    bool IsBusy() const { return m_bBusy != 0; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void DoDataExchange(wk::DDX* dx) override;

private:
    struct ExpandedState {
        std::int32_t id;
        bool expanded;
    };
    LRESULT OnListNotify(wk::NMHDR* hdr);
    void OnContextMenu(const wk::NMReportRecordItem* nm);
    bool OnBeginEdit(const wk::NMReportRecordItem* nm);
    void RestoreCell(wk::ReportRow* row);
    void CollectExpandedStates(wk::ReportRecords* records);
    bool WasExpanded(std::int32_t id) const;
    CColoredReportRecord* MakeObjectRecord(CBaseObject* object);
    void AddChildRows(CBaseObject* object, wk::ReportRecord* record);
    CBaseObject* FindObject(std::int64_t id) const;
    bool MoveMapMode() const;
    void UpdateDeleteButton();
    void MarkKeyEditorTabs(const std::vector<CBaseObject*>& selected);
    void ClearRows();

    editor::CEditorContext& m_Context;
    wk::ReportView* m_pListView = nullptr;
    wk::ReportColumn* m_pNameColumn = nullptr;
    wk::ReportColumn* m_pIdColumn = nullptr;
    qc::TRef<CColoredReportRecord> m_pSceneRecord;
    CXTPEditEx m_SearchBox;
    CXTPButtonEx m_btnDelete;
    UINT_PTR m_nFilterTimer = 0;
    UINT m_nFilterDelay = 0;
    std::uint8_t m_bBusy = 0;
    std::vector<ExpandedState> m_ExpandedStates;
    // Each listed object's row, by object id (the objects' link to their rows).
    std::unordered_map<std::int32_t, qc::TRef<wk::ReportRecord>> m_RowLinks;
    bool m_bDone = false;
    bool m_bKindIcons = false;
};

} // namespace qc::ui
