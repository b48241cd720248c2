#pragma once
// The open and save dialog of the cloud store: a folder tree, a file list in four views, a path
// box with back, forward and up, a file-name box and a file-type list, folder commands (create,
// rename, delete) and a line with the account's storage use. It returns cloud paths in the
// folder-name form ("\\.\zarnik_cloud\A\B\name").

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cloud/client/CloudClient.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/XTPButtonEx.h"

namespace qc::ui {

using CloudNodePtr = std::shared_ptr<org::openapitools::client::model::Node>;

// A size as the file list shows it: bytes below 1 KiB, else KiB below 1 MiB, else MiB (two
// decimals unless whole at three), with the unit texts of strings 20034, 20033 and 20032.
std::string FormatItemSize(std::int64_t size);
// Seconds since 1970 of a service time; -1 before 1970 (0, not set, included).
std::int64_t DateTimeToUnixTime(const utility::datetime& time);
// The modified column: the local short date, a blank and the local time; one blank when the
// time cannot be shown.
std::string FormatModifiedText(const utility::datetime& time);
// Whether a file's extension (with its dot) is one of a filter pattern less its first "*"
// (".mp4;*.avi"), without regard to case.
bool ExtensionMatches(const std::string& extension, const std::string& pattern);
// The extension of a name with its dot ("" when the last name has none).
std::string NameExtension(const std::string& name);

// One folder or file shown by the dialog; a folder owns its child items.
class CExplorerItem {
public:
    CExplorerItem* parent = nullptr;
    wk::HTREEITEM treeItem = 0;
    std::string typeText, sizeText, modifiedText;
    int iconIndex = -1;
    CloudNodePtr node;
    std::vector<std::unique_ptr<CExplorerItem>> children;
    bool childrenLoaded = false;
    bool sortSet = false;
    int sortColumn = 0;
    bool descending = false;

    bool IsFolder() const { return !node || node->getType() == 0; }
    std::int64_t Id() const { return node ? node->getId() : 0; }
    std::string Name() const { return node ? node->getName() : std::string(); }
    // The first child whose name equals name without regard to case (null: none).
    CExplorerItem* FindChild(const std::string& name) const;
    // The item holding target below this one (this when target is a child), or null.
    CExplorerItem* FindParent(const CExplorerItem* target);
};

// A cloud client that keeps the listing of the folder listed last.
class CCachedCloudClient : public cloud::CCloudClient {
public:
    using cloud::CCloudClient::CCloudClient;
    std::vector<std::int64_t> ListChildIds(std::int64_t folderId, bool reload);
    CloudNodePtr GetNode(std::int64_t id);
    std::int64_t CreateFolder(std::int64_t parentId, const std::string& name);
    bool RenameNode(std::int64_t id, const std::string& name);
    // How many listings went to the store (for tests).
    int ListingCount() const { return m_Listings; }

private:
    std::int64_t m_CachedFolder = -1;
    std::vector<CloudNodePtr> m_Cached;
    std::unordered_map<std::int64_t, CloudNodePtr> m_CachedById; // the listing by node id
    int m_Listings = 0;
};

class CCloudExplorerDlg : public wk::Dialog {
public:
    // Signs the dialog's client in when it is shown: 0, 2 (prompt cancelled) or another network
    // error value.
    using SignIn = std::function<int(CCachedCloudClient&)>;
    CCloudExplorerDlg(std::string serviceAddress, SignIn signIn, wk::Wnd* parent = nullptr);
    ~CCloudExplorerDlg() override;

    // Each of the last four is changed only when given (null: kept).
    void SetParams(bool open, const char* defExt, const char* fileName, std::uint32_t flags,
                   const char* filter);
    INT_PTR DoModal() override;

    std::string GetPathName() const;
    int GetFileCount() const { return int(m_Results.size()); }
    int GetStartPosition() const { return m_Results.empty() ? -1 : 0; }
    std::string GetNextPathName(int& position) const;
    std::string GetFileName() const { return m_FileName; }

    // ---- for tests and automation ----
    CCachedCloudClient& Client() { return *m_Client; }
    wk::ListCtrl& List() { return m_List; }
    wk::TreeCtrl& Tree() { return m_Tree; }
    CExplorerItem* CurrentFolder() const { return m_Current; }
    CExplorerItem* Home() const { return m_Home.get(); }
    int GetViewType() const { return m_ViewType; }
    // The drop-down part of the View type button: its menu, then the chosen view.
    void ShowViewMenu();
    // A node name's extension when it is a dot and 1 to 10 letters or digits, else "".
    static std::string SafeExtension(const std::string& name);
    // The row of a name in the list (-1: none).
    int FindRow(const std::string& name) const;

    enum : UINT {
        IDC_LIST = 1266,
        IDC_TREE = 2002,
        IDC_NAME_LABEL = 2358,
        IDC_NAME = 2247,
        IDC_TYPES = 2249,
        IDC_BACK = 2253,
        IDC_FORWARD = 2254,
        IDC_UP = 2255,
        IDC_PATH = 2246,
        IDC_REFRESH = 2256,
        IDC_CREATE = 2259,
        IDC_VIEW = 2257,
        IDC_STORAGE_LABEL = 2359,
        IDC_STORAGE = 2609
    };
    enum : UINT {
        ID_CREATE_FOLDER = 25030,
        ID_DELETE = 25032,
        ID_RENAME_TREE = 32834,
        ID_RENAME_LIST = 32845
    };

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    WK_DECLARE_MESSAGE_MAP()

private:
    // Handlers.
    LRESULT OnShown(WPARAM, LPARAM);
    void OnBack();
    void OnForward();
    void OnUp();
    void OnRefresh();
    void OnViewType();
    void OnCreateFolder();
    void OnDelete();
    void OnRename();
    void OnTypeChanged();
    void OnNameChanged();
    void OnListItemChanged(wk::NMHDR* nm, LRESULT* result);
    void OnListColumnClick(wk::NMHDR* nm, LRESULT* result);
    void OnListDblClk(wk::NMHDR* nm, LRESULT* result);
    void OnListRClick(wk::NMHDR* nm, LRESULT* result);
    void OnListKeyDown(wk::NMHDR* nm, LRESULT* result);
    void OnTreeSelChanged(wk::NMHDR* nm, LRESULT* result);
    void OnTreeRClick(wk::NMHDR* nm, LRESULT* result);
    void OnTreeKeyDown(wk::NMHDR* nm, LRESULT* result);

    // The dialog's work.
    void OpenFolder(CExplorerItem* item, bool history);
    std::string NavigatePath(const std::string& path, bool history, bool messages);
    void LoadChildren(CExplorerItem* folder, bool reload);
    CExplorerItem* MakeItem(CExplorerItem* folder, std::int64_t id);
    void FillFileList(bool reload);
    void UpdatePathBox(bool history);
    void ResetOkButton();
    void SetFileNameText(const std::string& text);
    void UpdateStorageLine();
    void InitListAndTree();
    void InsertListItem(int index, CExplorerItem* item);
    wk::HTREEITEM InsertTreeItem(CExplorerItem* item);
    void SetViewType(int view);
    int CompareItems(const CExplorerItem* a, const CExplorerItem* b) const;
    void ApplySort();
    void HistoryStep(bool back);
    void OpenChildFolder(CExplorerItem* child);
    void ShowContextMenu(bool tree);
    bool CommandEnabled(UINT id) const;
    std::string AskName(const std::string& preset);
    bool FolderExists(std::int64_t parentId, const std::string& name);
    CExplorerItem* CommandItem() const;
    void ShowError(const char* key);
    void ShowErrorId(UINT id, const char* fallback);
    bool Confirm(const char* key);
    std::string PathBoxText() const;
    std::string AcceptedPath(const std::string& name) const;
    void DestroyTreeItems(CExplorerItem* folder);

    std::string m_ServiceAddress;
    SignIn m_SignIn;
    std::unique_ptr<CCachedCloudClient> m_Client;
    // Parameters.
    bool m_Open = true;
    std::string m_DefExt, m_FileName, m_Filter = "*.*|*.*||";
    std::uint32_t m_Flags = 6;
    // State.
    std::vector<std::pair<std::string, std::string>> m_Filters;
    int m_FilterIndex = 0;
    std::unique_ptr<CExplorerItem> m_Home;
    CExplorerItem* m_Current = nullptr;
    std::vector<std::string> m_Results;
    std::vector<CloudNodePtr> m_SelectedFiles;
    std::string m_PendingFolder;
    std::vector<std::string> m_Back, m_Forward;
    struct TypeInfo {
        std::string typeName;
        int icon = -1;
    };
    std::unordered_map<std::string, TypeInfo> m_TypeCache; // by lower-case extension
    std::vector<gfx::Image> m_Large, m_Small, m_Medium;
    int m_ViewType = 0;
    std::string m_FolderText;
    bool m_Notify = false;
    bool m_TreeContext = false;
    wk::ListCtrl m_List;
    wk::TreeCtrl m_Tree;
    wk::ComboBox m_Types;
    CXTPButtonEx m_Tools[6]; // back, forward, up, refresh, create folder, view type
};

} // namespace qc::ui
