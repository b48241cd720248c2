/*
 * Supplies the two list pages of the cutting panel. A button press is turned into a panel command
 * by PanelCommandOf and sent to the panel, whose own handler does the edit; a line chosen in a
 * list goes through OnLineSelected to the ruler, with the id that FillList stored as the line's
 * item data. FillList empties a list and builds it again from the panel's cut model, so the pages
 * keep no entries of their own. Both paths need m_pPanel, which the panel sets before it creates
 * the pages.
 */
#include "ui/converter/EditorPages.h"

#include "platform/win/Log.h"
#include "ui/controls/DialogKit.h"
#include "ui/converter/EditorPanel.h"

namespace qc::ui {

namespace {

wk::DialogTemplate ZonesTemplate() {
    wk::DialogTemplate t;
    t.size = SIZE{138, 180};
    t.style = wk::WS_CHILD;
    t.items = {
        dlg::Button(IDC_ZP_ADD, "Add Area of Deleting", RECT{0, 0, 138, 14}),
        dlg::Button(IDC_ZP_REMOVE, "Remove Area of Deleting", RECT{0, 16, 138, 30}),
        dlg::Button(IDC_ZP_REMOVE_ALL, "Remove All Areas of Deleting", RECT{0, 32, 138, 46}),
        dlg::Item(IDC_ZP_LIST, wk::kListBoxClass, RECT{0, 50, 138, 180},
                  wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_BORDER | wk::WS_VSCROLL),
    };
    return t;
}

wk::DialogTemplate MarkersTemplate() {
    wk::DialogTemplate t;
    t.size = SIZE{138, 180};
    t.style = wk::WS_CHILD;
    t.items = {
        dlg::Button(IDC_MP_ADD, "Add", RECT{0, 0, 67, 14}),
        dlg::Button(IDC_MP_DELETE, "Delete", RECT{71, 0, 138, 14}),
        dlg::Button(IDC_MP_DELETE_ALL, "Delete all markers", RECT{0, 16, 138, 30}),
        dlg::Item(IDC_MP_LIST, wk::kListBoxClass, RECT{0, 34, 138, 180},
                  wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_BORDER | wk::WS_VSCROLL),
    };
    return t;
}

} // namespace

CEditorListPage::CEditorListPage(UINT templateId, UINT listId, std::vector<Tip> tips)
    : wk::Page(templateId), m_nListId(listId), m_Tips(std::move(tips)) {}

BOOL CEditorListPage::OnInitDialog() {
    wk::Page::OnInitDialog();
    // Until this has run m_List has no window; the FillList methods test for that and leave the
    // list alone.
    m_List.SubclassWindow(wk::GetDlgItem(m_hWnd, m_nListId));
    QC_LOG_INFO("Init main markers ToolTip context (%p): start", static_cast<void*>(this));
    QC_LOG_INFO("Init main markers ToolTip context: done");
    return TRUE;
}

BOOL CEditorListPage::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w), code = HIWORD(w);
    // Notifications of the list end here whether or not they chose a line. A negative GetCurSel
    // means that no line is selected, so there is no item data to read.
    if (id == m_nListId) {
        if (code == wk::LBN_SELCHANGE && m_List.GetCurSel() >= 0)
            OnLineSelected(int(m_List.GetItemData(m_List.GetCurSel())));
        return TRUE;
    }
    // PanelCommandOf gives 0 for an id that is not one of the page's buttons; such ids, and
    // buttons pressed while no panel is set, go on to the base page.
    if (const UINT command = PanelCommandOf(id); command && m_pPanel) {
        m_pPanel->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(command, 0), 0);
        return TRUE;
    }
    return wk::Page::OnCommand(w, l);
}

// The first visible control in the order of m_Tips whose rectangle holds the point wins. The right
// and bottom edges do not belong to it: for a control from x = 0 to 138 the point 137 hits and 138
// does not. ti may be null when the caller wants the id alone.
INT_PTR CEditorListPage::HitTestTip(POINT point, wk::ToolInfo* ti) const {
    for (const auto& [control, text, english] : m_Tips) {
        const wk::HWND h = wk::GetDlgItem(m_hWnd, control);
        const wk::Wnd* w = h ? wk::Wnd::FromHandle(h) : nullptr;
        if (!w || !w->IsWindowVisible())
            continue;
        RECT r{};
        wk::GetWindowRect(h, &r);
        POINT tl{r.left, r.top}, br{r.right, r.bottom};
        ScreenToClient(&tl);
        ScreenToClient(&br);
        if (point.x < tl.x || point.x >= br.x || point.y < tl.y || point.y >= br.y)
            continue;
        if (ti) {
            ti->rect = RECT{tl.x, tl.y, br.x, br.y};
            ti->text = dlg::Str(20001, "Information") + "\n" + dlg::Str(text, english);
        }
        return INT_PTR(control);
    }
    return -1;
}

CDelZonesManager::CDelZonesManager()
    : CEditorListPage(IDD_EDITOR_ZONES_PAGE, IDC_ZP_LIST,
                      {{IDC_ZP_ADD, 21180,
                        "Cut the area from the video. The cut area will not exist in the output "
                        "video"},
                       {IDC_ZP_REMOVE, 21181, "Delete the cut area"},
                       {IDC_ZP_REMOVE_ALL, 21182, "Delete all the cut areas"}}) {
    dlg::EnsureTemplate(IDD_EDITOR_ZONES_PAGE, ZonesTemplate);
}

void CDelZonesManager::FillList() {
    if (m_List.m_hWnd && m_pPanel) {
        const CTimeLineModel& model = m_pPanel->Ruler().GetModel();
        m_List.ResetContent();
        for (const auto& [text, id] : m_pPanel->Cuts().ZoneLines()) {
            const int i = m_List.AddString(text);
            m_List.SetItemData(i, id);
            // Setting the selection from code sends no LBN_SELCHANGE, so refilling the list does
            // not come back through OnLineSelected.
            if (model.IsZoneSelected(id))
                m_List.SetCurSel(i);
        }
    }
    // This stands outside the test above, so the markers list is refilled even when this page has
    // no list window yet.
    if (m_pMarkersPage)
        m_pMarkersPage->FillList();
}

UINT CDelZonesManager::PanelCommandOf(UINT button) const {
    switch (button) {
    case IDC_ZP_ADD:
        return IDC_ED_CUT;
    case IDC_ZP_REMOVE:
        return IDC_ED_RESTORE;
    case IDC_ZP_REMOVE_ALL:
        return IDC_ED_REMOVE_ALL_ZONES;
    default:
        return 0;
    }
}

void CDelZonesManager::OnLineSelected(int id) {
    if (m_pPanel)
        m_pPanel->Ruler().SelectDelZone(id);
}

CMarkersManager::CMarkersManager()
    : CEditorListPage(IDD_EDITOR_MARKERS_PAGE, IDC_MP_LIST,
                      {{IDC_MP_ADD, 21186,
                        "Add marker. Markers can be used for splitting the files to fragments, "
                        "also for creating chapters in DVD"},
                       {IDC_MP_DELETE, 21187, "Delete marker"},
                       {IDC_MP_DELETE_ALL, 21188, "Delete all markers"}}) {
    dlg::EnsureTemplate(IDD_EDITOR_MARKERS_PAGE, MarkersTemplate);
}

void CMarkersManager::FillList() {
    if (!m_List.m_hWnd || !m_pPanel)
        return;
    const CTimeLineModel& model = m_pPanel->Ruler().GetModel();
    m_List.ResetContent();
    // The id travels as item data because the line's index says nothing about which marker it
    // shows.
    for (const auto& [text, id] : m_pPanel->Cuts().MarkerLines()) {
        const int i = m_List.AddString(text);
        m_List.SetItemData(i, id);
        if (model.GetSelectedMarker() == id)
            m_List.SetCurSel(i);
    }
}

UINT CMarkersManager::PanelCommandOf(UINT button) const {
    switch (button) {
    case IDC_MP_ADD:
        return IDC_ED_ADD_MARKER;
    case IDC_MP_DELETE:
        return IDC_ED_DELETE_MARKER;
    case IDC_MP_DELETE_ALL:
        return IDC_ED_DELETE_ALL_MARKERS;
    default:
        return 0;
    }
}

void CMarkersManager::OnLineSelected(int id) {
    if (m_pPanel)
        m_pPanel->Ruler().SelectMarker(id);
}

} // namespace qc::ui
