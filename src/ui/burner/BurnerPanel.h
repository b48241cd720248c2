#pragma once
// The disc burner's page of the converter window: the compilation (the folders and files to be
// written) as a folder tree on the left and the current folder's files on the right, with the
// size line below that compares the compilation with the disc. Every edit goes to the panel's own
// tree of nodes and to the compilation image of the disc layer, which is what gets written.
//
// The drive box lists the disc layer's drives (the image recorder last); Burn! writes the
// compilation to the chosen drive's disc or, through the image recorder, to an ISO file.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/disc/DiscIO.h"
#include "platform/media/disc/DiscImage.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ReportControl.h"
#include "platform/window/core/Shortcuts.h"
#include "platform/window/core/Wnd.h"
#include "ui/burner/BurnerRules.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/DragDrop.h"
#include "ui/controls/SSplitter.h"
#include "ui/controls/SizeLine.h"
#include "ui/controls/XTPButtonEx.h"
#include "ui/uihelpers/EventsHelper.h"

namespace qc::ui {
class CJsonWriter;
}

namespace qc::ui::burner {

// One node of the compilation.
struct BurnerFile {
    bool isFolder = false;
    wk::HTREEITEM parentItem = 0; // the parent folder's tree item; 0 for the root
    wk::HTREEITEM treeItem = 0;   // folders only
    std::string name;
    std::string extension; // files: with its dot
    std::string sourcePath;
    std::int64_t size = 0;
    std::int64_t modified = 0; // the source's last-write time, seconds since 1970
    std::vector<std::unique_ptr<BurnerFile>> children;
    bool replace = false; // to be removed at the end of the current add or move
    std::int32_t imageIndex = -1;
    bool imported = false;
};

// What the panel uses of the converter window that holds it.
class IConverterHost {
public:
    virtual ~IConverterHost() = default;
    // Panes 1 and 2 of the status bar show the disc information.
    virtual void SetStatusPaneText(int pane, const std::string& text) = 0;
    virtual void RecalcCommandBars() = 0;
    // The busy flags word (2: a disc is being written) and the stop request of the window.
    virtual std::uint32_t GetBusyFlags() const { return 0; }
    virtual void AddBusyFlags(std::uint32_t) {}
    virtual void RemoveBusyFlags(std::uint32_t) {}
    // Atomic exchange; the value before.
    virtual std::int32_t ExchangeStopRequest(std::int32_t) { return 1; }
    virtual std::int32_t GetStopRequest() const { return 1; }
    virtual void ShowCommandBarControl(UINT, bool) {}
    // The ribbon tabs that are off while a disc is written.
    virtual void EnableBurnerTabs(bool) {}
    // The window's pages are set up.
    virtual bool ArePagesReady() const { return true; }
    // The parent of the panel's message boxes and dialogs (null: the panel itself).
    virtual wk::Wnd* GetMessageParent() { return nullptr; }
};

constexpr std::uint32_t kBusyBurning = 2;

class CBurnerPanel : public wk::Wnd, public CDragDropEventor {
public:
    static constexpr UINT kDriveLabelId = 1272, kDriveComboId = 1142, kRefreshId = 1136,
                          kSizeLineId = 1189, kTreeId = 1267, kListId = 1311, kSplitterId = 1268;
    static constexpr UINT WM_BURNER_CHECKNAMES = 1203, WM_BURNER_EVENT = 1205,
                          WM_BURNER_PROGRESS = 1207;
    static constexpr UINT kEraseDisc = ID_ERASE_DISC, kBurnDisc = ID_BURN_DISC,
                          kCancelBurning = ID_CANCEL_BURNING, kBurnCommand = 1265;
    // Commands.
    static constexpr UINT kAddFiles = ID_ADD_FILES, kAddFolder = ID_ADD_FOLDER,
                          kCreateFolder = ID_CREATE_DISC_FOLDER, kDelete = ID_CLOSE_FILES,
                          kCloseAll = ID_CLOSE_ALL_FILES, kDeleteKey = 32823, kRenameTree = 32834,
                          kRenameList = 32845, kNewImageTree = 32835, kNewImageList = 32847,
                          kSelectAll = 32844, kSelectAllKey = 32824, kInvertSelection = 32846,
                          kFolderUp = 32821, kOpenItem = 32822;
    static constexpr UINT kBurnerMenu = 539; // pop-ups "Tree_Menu" and "List_Menu"

    CBurnerPanel();
    ~CBurnerPanel() override;

    BOOL Create(wk::Wnd* parent, IConverterHost* host);

    // What makes the disc I/O object (libburn's drives when not set; tests give scripted ones).
    static void SetDiscIOFactory(std::function<media::Ref<media::IDiscIO>()> factory);

    // ---- drives and burning
    // Connects to the disc I/O object (made the first time).
    void InitWindow();
    media::IDiscIO* DiscIO() const { return m_pDisc.Get(); }
    void OnDiscEvent(int kind, int code);
    void OnWriteProgress(int operation, int state);
    void OnRefreshDrives();
    void OnDriveChanged();
    // Burn!, Cancel burning (while a disc is written) and the panel's own burn command.
    void OnBurn();
    void OnEraseDisc();
    // A DVD folder whose VIDEO_TS is burned as soon as the disc is known.
    void SetPendingDvdFolder(const std::string& folder);
    const std::string& PendingDvdFolder() const { return m_strPendingDvd; }
    bool IsBurning() const { return m_pHost && (m_pHost->GetBusyFlags() & kBusyBurning) != 0; }
    bool MustClear() const { return m_bMustClear; }
    std::int64_t UsedBlocks() const { return m_nUsedBlocks; }
    const BurnSizesOut& Sizes() const { return m_Sizes; }
    wk::ComboBox& DriveCombo() { return m_DriveCombo; }
    // Whether a ribbon command of the disc group can run now.
    bool IsDiscCommandEnabled(UINT id) const;
    // The last write's target file (the image recorder).
    const std::string& ImageFile() const { return m_strImageFile; }

    // 0 data burning, 1 DVD-Video. Switching with a non-empty compilation asks 23038 first
    // (false when not confirmed).
    bool SetProjectType(int type);
    int GetProjectType() const { return m_nProjectType; }
    void ResetCompilation();
    void RefreshFileList();
    void UpdateSizes();
    void ShowDiscInfo(int media, int state);

    // The commands.
    void OnAddFiles();
    void OnAddFolder();
    void OnCreateFolder();
    void OnDelete();
    void OnRename(bool treeMenu = false);
    void OnNewImage();
    // "Close all files": the compilation emptied without a question.
    void OnCloseAllFiles();
    void OnSelectAll();
    void OnInvertSelection();
    void OnFolderUp();
    void OnOpenItem();
    bool IsCommandEnabled(UINT id) const;

    // The compilation operations (the folder given works as the target).
    void AddFile(BurnerFile& folder, const std::string& path);
    void AddFolder(BurnerFile& target, const std::string& path);
    // Folders below the added one go this deep at most.
    static constexpr int kMaxFolderDepth = 64;
    // Drops on the tree and the list: files from outside, or the panel's own dragged nodes (the
    // drag list) moved into the target folder.
    void OnDragEnter(DropInfo& info, DWORD keyState, DWORD* effect) override;
    void OnDragOver(DropInfo& info, DWORD keyState, DWORD* effect) override;
    void OnDropFiles(DropInfo& info, DWORD keyState, DWORD* effect) override;
    // The nodes of the internal drag in progress (set while it runs).
    std::vector<BurnerFile*>& DragList() { return m_DragList; }
    void ReleaseDropTargets();
    wk::ShortcutManager& Shortcuts() { return m_Shortcuts; }
    bool ShortcutsOn() const { return m_bShortcuts; }
    std::int64_t GetTotalSize(const BurnerFile& folder) const;

    BurnerFile& Root() { return m_Root; }
    BurnerFile* CurrentFolder() const { return m_pCurrent; }
    void SetCurrentFolder(BurnerFile* folder);
    media::IDiscImage* Image() const { return m_Image.Get(); }
    wk::TreeCtrl& Tree() { return m_Tree; }
    wk::ReportControl& List() { return m_List; }
    CSizeLine& SizeLine() { return m_SizeLine; }
    // The node of a list row (null outside the rows).
    BurnerFile* RowNode(int row) const;
    wk::ReportRow* RowOfNode(const BurnerFile* node);
    // A typed name for a list row or the current folder, as the in-place edits deliver it.
    void RenameRow(int row, const std::string& typed);
    void RenameCurrentFolder(const std::string& typed);

    // For the automation channel: the project type, the compilation's tree, the current folder's
    // rows, the sizes and the status texts.
    void Describe(CJsonWriter& w) const;

    StringSource strings; // the application's table when not set

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    std::string T(unsigned id, const char* english) const;
    void Layout();
    void OnCommand(UINT id);
    void OnCheckNames(int row, bool list);
    void OnTreeEndLabelEdit(const wk::NMTVDISPINFO& info);
    // Drags the nodes out of the panel (its own move; data projects only).
    void RunInternalDrag(std::vector<BurnerFile*> nodes);
    void OnListNotify(wk::NMHDR* hdr);
    void OnTreeSelChanged();
    void ShowMenu(bool tree, POINT screen);
    void SetShortcutsOn(bool on) { m_bShortcuts = on; }
    // A key pressed in the tree or the list: its shortcut's command runs while shortcuts are on and
    // the panel is shown; true when one ran.
    bool TranslateShortcut(UINT vk, bool tree);
    bool TreeHasFocus() const;
    // Where message boxes and dialogs open: the host's choice, else the panel.
    wk::Wnd* MessageParent();
    BurnerFile* ParentOf(const BurnerFile& node) const;
    BurnerFile* NodeOfTreeItem(wk::HTREEITEM item) const;
    wk::HTREEITEM InsertFolderItem(BurnerFile& parent, BurnerFile& folder);
    void InsertFolderItems(BurnerFile& parent, BurnerFile& folder);
    void SortTreeChildren(BurnerFile& folder);
    BurnerFile& NewFolderNode(BurnerFile& parent, const std::string& name);
    // Removes the node from the image, its tree item and the node itself from its parent.
    void RemoveNode(BurnerFile& parent, BurnerFile* node);
    void RemoveMarked(BurnerFile& folder);
    void AddFolderAt(BurnerFile& target, const std::string& path, int depth, bool& told);
    void DeleteChildren(BurnerFile& folder);
    // 6 Yes, 7 No, 2 Cancel.
    INT_PTR AskReplace(bool withCancel);
    void ClearCompilation();
    // The folder a drop at a point goes to.
    BurnerFile* DropTarget(const DropInfo& info);
    void MoveDragged(BurnerFile& target);
    void DropPaths(BurnerFile& target, const std::vector<std::string>& paths);
    bool Contains(const BurnerFile& node, const BurnerFile& inner) const;
    // The list's picture of a file name: 3 without an extension, else 4 + the extension's place
    // among those seen (its desktop icon added then); -1 when the desktop has no icon for it.
    int GetExtensionImage(const std::string& name);
    void LoadImages();
    void MakeDvdFolders();
    // The drive's name in the drive box: "path : product vendor revision", or "Image Recorder".
    std::string GetDriveName();
    void LoadImportedItems(BurnerFile& folder, std::int32_t item);
    bool WriteDisc(bool finalize);
    void SetBurningState(bool burning);
    void ConnectDisc();
    void DisconnectDisc();
    void BurnPendingDvd();

    IConverterHost* m_pHost = nullptr;
    media::Ref<media::IDiscImage> m_Image;
    BurnerFile m_Root;
    BurnerFile* m_pCurrent = &m_Root;
    int m_nProjectType = kProjectData;
    int m_nMediaType = kMediaNone;
    int m_nDiscState = -1;
    bool m_bShortcuts = true;
    bool m_bTreeContext = false;
    bool m_bNotCD = true;
    bool m_bOverburn = false;
    std::int64_t m_nTotalSize = 0;
    std::int64_t m_nImageBlocks = 0;
    std::vector<BurnerFile*> m_RowNodes;
    std::vector<BurnerFile*> m_DragList;
    wk::HTREEITEM m_hRenamedItem = 0;          // the folder of the last tree rename
    std::vector<std::string> m_ExtensionIcons; // lower-case extensions with their dot
    wk::ShortcutManager m_Shortcuts;           // the "Burner" section (table 538)
    CDragDropTarget m_TreeDrop, m_ListDrop;
    wk::Static m_DriveLabel;
    wk::ComboBox m_DriveCombo;
    CXTPButtonEx m_Refresh;
    CSizeLine m_SizeLine;
    CSSplitter m_Splitter; // holds the tree and the list (destroyed after them)
    wk::TreeCtrl m_Tree;
    wk::ReportControl m_List;

    bool m_bCreated = false;
    media::Ref<media::IDiscIO> m_pDisc;
    CEventsHolder<CBurnerPanel> m_Events;
    std::atomic<std::int32_t> m_nWrittenBlocks{0};
    std::int64_t m_nUsedBlocks = 0;
    std::int64_t m_nReportedBlocks = -1;
    bool m_bMustClear = false;
    std::string m_strPendingDvd;
    std::string m_strImageFile;
    BurnSizesOut m_Sizes;
};

} // namespace qc::ui::burner
