#pragma once
// The play list page of the player window: one row per voice-over take, in recording order, with
// seeking to a take's start or end, removing takes (with or without their files) and the take's
// file information. Nothing can be dropped on it.

#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/Dialog.h"
#include "ui/controls/ListViewSel.h"
#include "ui/player/FileCollection.h"

namespace qc::ui {

class CMediaPlayerDlg;
class CJsonWriter;

class CPlayList : public wk::Page {
public:
    enum : UINT {
        IDD = 434,
        kPaneId = 110,
        IDC_LIST = 1016,
        kCmdMoveToBegin = 32893,
        kCmdMoveToEnd = 32892,
        kCmdRemoveItems = 32895,
        kCmdRemoveAll = 32900,
        kCmdFileInfo = 32911,
        kCmdSelectAll = 32910,
    };
    CPlayList();
    ~CPlayList() override;
    static const wk::DialogTemplate& Template();

    CMediaPlayerDlg* m_pWindow = nullptr;
    CFileCollection* m_pCollection = nullptr;
    CListViewSel m_List;

    // Inserts a row for the take (-1: at the end) and fills its texts.
    void AddTake(int index, CFileDesc2* take);
    void RefreshRow(int row);
    void RefreshTake(const CFileDesc2* take);
    CFileDesc2* GetSingleSelectedTake() const;
    int GetFirstSelected() const;
    CFileDesc2* GetTake(int row) const;
    int GetCount() const { return m_List.m_hWnd ? m_List.GetItemCount() : 0; }
    // Column 0 and 1 texts of a row.
    std::string GetRowText(int row, int column) const;
    void RemoveSelected();
    // The take's row goes (no question, the file left alone); the rows after it close up.
    void RemoveTake(const CFileDesc2* take);
    void RemoveAll();
    void Describe(CJsonWriter& w) const;

protected:
    BOOL OnInitDialog() override;
    WK_DECLARE_MESSAGE_MAP()
    void OnSize(UINT type, int cx, int cy);
    void OnCommand(UINT id);
    void OnListNotify(wk::NMHDR* hdr, LRESULT* result);
    BOOL PreTranslateMessage(wk::MSG* msg) override;

private:
    struct Row;
    bool Recording() const;
    void Seek(bool toEnd);
    void ShowMenu();
    std::vector<std::unique_ptr<Row>> m_Rows;
};

} // namespace qc::ui
