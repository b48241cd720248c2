#pragma once
// The cutting panel's two pages beside its ruler: "Cut Areas" lists the cut areas the ruler's axis
// leaves out, "Markers" the markers it shows. Each page has three buttons and a list; the buttons
// are the panel's zone and marker commands, a line selected in a list makes its entry the ruler's
// current one. The lists are rebuilt from the ruler after every change (the zones page rebuilds
// the markers page too).

#include <memory>
#include <tuple>
#include <vector>

#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/ToolTips.h"

namespace qc::ui {

class CTessalonQuillcut;

constexpr UINT IDD_EDITOR_ZONES_PAGE = 403, IDD_EDITOR_MARKERS_PAGE = 446;
constexpr UINT IDC_ZP_ADD = 1042, IDC_ZP_REMOVE = 1043, IDC_ZP_REMOVE_ALL = 1045,
               IDC_ZP_LIST = 1143;
constexpr UINT IDC_MP_ADD = 1136, IDC_MP_DELETE = 1288, IDC_MP_DELETE_ALL = 1301,
               IDC_MP_LIST = 1266;

class CEditorListPage : public wk::Page {
public:
    // The page's tips: control, string id, English text.
    using Tip = std::tuple<UINT, UINT, const char*>;
    CEditorListPage(UINT templateId, UINT listId, std::vector<Tip> tips);

    CTessalonQuillcut* m_pPanel = nullptr; // set by the panel after creation

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    virtual void FillList() = 0;
    wk::ListBox& List() { return m_List; }
    // The tip of the page's control under a point of the page ("Information" and its text):
    // its id with ti filled (rect in page coordinates), or -1.
    INT_PTR HitTestTip(POINT point, wk::ToolInfo* ti) const;

protected:
    // A button of the page: the panel's command it runs.
    virtual UINT PanelCommandOf(UINT button) const = 0;
    // A line of the list was selected: its entry (item data) becomes the ruler's current one.
    virtual void OnLineSelected(int id) = 0;

    wk::ListBox m_List;

private:
    UINT m_nListId;
    std::vector<Tip> m_Tips;
};

class CDelZonesManager : public CEditorListPage {
public:
    CDelZonesManager();
    // The cut-area lines, then the markers page's list.
    void FillList() override;
    CEditorListPage* m_pMarkersPage = nullptr;

protected:
    UINT PanelCommandOf(UINT button) const override;
    void OnLineSelected(int id) override;
};

class CMarkersManager : public CEditorListPage {
public:
    CMarkersManager();
    void FillList() override;

protected:
    UINT PanelCommandOf(UINT button) const override;
    void OnLineSelected(int id) override;
};

} // namespace qc::ui
