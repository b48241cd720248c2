/*
 * Keeps the list of files and folders to be burned, and shows it as a folder tree, a file list and
 * a size bar. A folder exists in three places that must change together: its BurnerFile node under
 * m_Root, its tree item, and its item in the disc image, found by imageIndex. The list shows the
 * children of m_pCurrent. Messages enter through WindowProc, which passes on commands,
 * notifications and disc events; an edit changes the nodes and then calls RefreshFileList, which
 * rebuilds the rows and ends in UpdateSizes. Tree items and list rows hold plain pointers to
 * nodes, so a removal must be followed by a refresh.
 */
#include "ui/burner/BurnerPanel.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "base/fsutil/FileTimes.h"
#include "base/resources/ResourceStore.h"
#include "platform/win/Log.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/PaintCanvas.h"
#include "ui/automation/JsonWriter.h"
#include "ui/burner/BurnerRecords.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/icons/IconLoader.h"
#include "ui/shortcuts/KeyboardShortcuts.h"
#include "ui/taskmessage/TaskMessage.h"
#include "ui/uihelpers/MenuResource.h"
#include "ui/uihelpers/ShellTypeInfo.h"

namespace qc::ui::burner {

namespace {

constexpr DWORD kWarningYesNo = 0x106, kWarningYesNoCancel = 0x10E, kErrorOk = 0x201;
// Places in the picture list that LoadImages fills. Place 3 is the file without an extension, and
// GetExtensionImage hands out places from 4 upwards.
constexpr int kImageRoot = 0, kImageFolder = 1, kImageFolderOpen = 2;

// Works byte by byte. The cast matters because tolower is undefined for negative values, which
// plain char can hold for bytes above 127.
std::string Lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool SameNoCase(const std::string& a, const std::string& b) {
    return Lower(a) == Lower(b);
}

// Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
// returned. A path ending in a slash gives an empty name.
std::string FileNameOf(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

// The extension with its dot ("" without one).
std::string ExtensionOf(const std::string& name) {
    // "a.tar.gz" gives ".gz". A name whose only dot comes first, such as ".profile", counts as
    // having no extension.
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

// Sizes in this code are written for 96 DPI: at 144 DPI, 16 becomes 24. The horizontal DPI serves
// for heights as well.
int Scale(int px) {
    return px * wk::Dpi().x / 96;
}

} // namespace

CBurnerPanel::CBurnerPanel() {
    m_Root.isFolder = true;
    m_Root.name = "New_disc";
    // Index 0 is the image's own root folder, so items added to the disc root use it as their
    // parent.
    m_Root.imageIndex = 0;
    m_Image = media::CreateDiscImage();
    if (m_Image) {
        m_Image->SetMode(media::kDiscImageData);
        m_Image->SetVolumeName(m_Root.name);
    }
}

CBurnerPanel::~CBurnerPanel() {
    ReleaseDropTargets();
    // Events are detached before the disc object is released, so that none reaches a
    // half-destroyed panel while the worker is being joined.
    m_Events.Detach();
    m_pDisc.Reset(); // the disc layer's worker is joined here
}

// The strings callback wins over the resource store when it is set. The English text is used only
// if the chosen source returns an empty string.
std::string CBurnerPanel::T(unsigned id, const char* english) const {
    std::string text = strings ? strings(id) : resources::ResourceStore::Current().LoadString(id);
    return text.empty() ? english : text;
}

// The host is stored first, because creating the window already sends messages that may look at
// it. The child windows start with empty rectangles and get their places from Layout at the end.
BOOL CBurnerPanel::Create(wk::Wnd* parent, IConverterHost* host) {
    m_pHost = host;
    if (!CreateEx(0, "CBurnerPanel", "", wk::WS_CHILD | wk::WS_CLIPCHILDREN,
                  RECT{0, 0, Scale(640), Scale(420)}, parent, 0))
        return FALSE;
    m_DriveLabel.Create(T(21307, "CD Drives:"), wk::WS_CHILD | wk::WS_VISIBLE, RECT{}, this,
                        kDriveLabelId);
    m_DriveCombo.Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, RECT{}, this,
                        kDriveComboId);
    m_Refresh.Create(T(21306, "Refresh"), wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, RECT{},
                     this, kRefreshId);
    m_Refresh.SetSvgIcon(SIZE{Scale(16), Scale(16)}, "REFRESH_SVG");
    m_SizeLine.Create("CSizeLine", "", wk::WS_CHILD | wk::WS_VISIBLE, RECT{}, this, kSizeLineId);
    m_SizeLine.m_strUnit = " " + T(20032, "Mb");
    m_SizeLine.m_Font = gfx::Font("Tahoma", Scale(13), 700);
    m_SizeLine.AddSegment(1000, CLR_DEFAULT, RGB(255, 96, 96), FALSE);
    m_Tree.Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP | wk::WS_BORDER, RECT{}, this,
                  kTreeId);
    m_List.Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, RECT{}, this, kListId);
    // The bar between the tree and the list moves the split (80 and 140 pixels kept at least).
    m_Splitter.Create(CSSplitter::kVertical | wk::WS_CHILD | wk::WS_VISIBLE, this, &m_Tree, &m_List,
                      kSplitterId, RECT{0, Scale(45), Scale(640), Scale(380)}, Scale(80),
                      Scale(140));
    m_Splitter.SetSplitPosition(Scale(160));
    m_List.ShowHeader(TRUE);
    m_List.SetMultipleSelection(TRUE);
    m_List.AllowEdit(TRUE);
    m_List.EditOnClick(FALSE);
    // The column titles: "Name\nSize\nModified\nSource".
    const std::string titles = T(22267, "Name\nSize\nModified\nSource");
    std::vector<std::string> names;
    // Splits the titles at line feeds; the piece after the last one is taken too, and then the
    // loop ends.
    for (std::size_t at = 0;;) {
        const std::size_t end = titles.find('\n', at);
        names.push_back(titles.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    // A translation with too few or too many titles is padded or cut to four, so that the column
    // loop can index the vector freely.
    names.resize(4);
    const int widths[] = {200, 80, 110, 200};
    for (int i = 0; i < 4; ++i) {
        auto* column = new wk::ReportColumn(i, names[std::size_t(i)], Scale(widths[i]));
        // Only the name can be edited, since RenameRow treats any changed text as a new name.
        column->SetEditable(i == 0);
        if (i == 1 || i == 2)
            column->SetAlignment(wk::kReportAlignCenter);
        m_List.AddColumn(column);
    }
    LoadImages();
    LoadKeyboardShortcuts(&m_Shortcuts, 538, "Burner");
    m_List.EnableDragDrop("BurnerFiles", wk::kReportAllowDrag, FALSE);
    m_TreeDrop.Register(m_Tree.m_hWnd, this);
    m_ListDrop.Register(m_List.m_hWnd, this);
    ShowDiscInfo(m_nMediaType, m_nDiscState);
    // Inserts the root's tree item. Folders added later hang below it, so this has to come before
    // any of them.
    ResetCompilation();
    Layout();
    return TRUE;
}

void CBurnerPanel::LoadImages() {
    // The disc, a folder, an open folder and a file without an extension.
    static const char* const kIcons[] = {"media-optical", "folder", "folder-open",
                                         "text-x-generic"};
    std::vector<gfx::Image> pictures;
    for (int i = 0; i < 4; ++i) {
        gfx::Image picture;
        if (auto svg = FreedesktopPicture(kIcons[i])) {
            wk::RasterizeSvg(*svg, 16, 16, picture);
            m_List.GetImageManager()->SetVectorIcon(*svg, UINT(i), 16);
        }
        // Pushed even when the icon was not found: an empty picture keeps the later ones at the
        // places the constants expect.
        pictures.push_back(std::move(picture));
    }
    m_Tree.SetImageList(std::move(pictures));
}

// Each extension gets one icon place, in the order of first use: if .txt comes first it gets 4,
// and .jpg after it gets 5. Places are never reused, so an image number already given to a row
// stays valid. An extension without an icon returns -1 and is not stored, so it is looked up again
// the next time.
int CBurnerPanel::GetExtensionImage(const std::string& name) {
    if (name.find('.') == std::string::npos)
        return 3;
    const std::string extension = Lower(ExtensionOf(name));
    const auto at = std::find(m_ExtensionIcons.begin(), m_ExtensionIcons.end(), extension);
    if (at != m_ExtensionIcons.end())
        return 4 + int(at - m_ExtensionIcons.begin());
    const ShellTypeInfo type = GetShellTypeInfo(extension);
    if (type.iconSvg.empty())
        return -1;
    m_ExtensionIcons.push_back(extension);
    const int image = 4 + int(m_ExtensionIcons.size()) - 1;
    m_List.GetImageManager()->SetVectorIcon(type.iconSvg, UINT(image), 16);
    return image;
}

void CBurnerPanel::ReleaseDropTargets() {
    m_TreeDrop.Revoke();
    m_ListDrop.Revoke();
}

// At 96 DPI a client area of 640 by 420 gives a drive box 440 wide, the size bar at 380, and 335
// pixels between them for the tree and the list. The lower limits keep widths and heights positive
// in a very small window.
void CBurnerPanel::Layout() {
    if (!m_hWnd)
        return;
    RECT client{};
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    m_DriveLabel.MoveWindow(Scale(8), Scale(12), Scale(80), Scale(20), TRUE);
    m_DriveCombo.MoveWindow(Scale(90), Scale(10), std::max(w - Scale(200), Scale(60)), Scale(24),
                            TRUE);
    m_Refresh.MoveWindow(w - Scale(100), Scale(8), Scale(92), Scale(28), TRUE);
    const int lineH = Scale(40);
    m_SizeLine.MoveWindow(0, h - lineH, w, lineH, TRUE);
    const int top = Scale(45), bottom = std::max(h - lineH, top + 1);
    m_Splitter.MoveWindow(0, top, w, bottom - top, TRUE);
}

// ---- the compilation ------------------------------------------------------------------------

BurnerFile* CBurnerPanel::NodeOfTreeItem(wk::HTREEITEM item) const {
    // The item data is the node's address, set by InsertFolderItem. It is not checked, so a tree
    // item must not outlive its node.
    return item ? reinterpret_cast<BurnerFile*>(m_Tree.GetItemData(item)) : nullptr;
}

// A node knows its parent only through the parent's tree item. If that item leads to no node, the
// disc root is taken as the parent; null is returned for the root alone, which is what ends the
// upward walks.
BurnerFile* CBurnerPanel::ParentOf(const BurnerFile& node) const {
    if (&node == &m_Root)
        return nullptr;
    BurnerFile* parent = NodeOfTreeItem(node.parentItem);
    return parent ? parent : const_cast<BurnerFile*>(&m_Root);
}

wk::HTREEITEM CBurnerPanel::InsertFolderItem(BurnerFile& parent, BurnerFile& folder) {
    folder.parentItem = parent.treeItem;
    folder.treeItem =
        m_Tree.InsertItem(folder.name, parent.treeItem ? parent.treeItem : wk::TVI_ROOT);
    m_Tree.SetItemImage(folder.treeItem, kImageFolder, kImageFolderOpen);
    m_Tree.SetItemData(folder.treeItem, LPARAM(&folder));
    return folder.treeItem;
}

// Gives a folder and its whole subtree new tree items after a move. The old handles are gone by
// then, so the parentItem of each child, files included, has to be set again or ParentOf would
// look up a dead item.
void CBurnerPanel::InsertFolderItems(BurnerFile& parent, BurnerFile& folder) {
    InsertFolderItem(parent, folder);
    for (auto& child : folder.children) {
        if (child->isFolder)
            InsertFolderItems(folder, *child);
        child->parentItem = folder.treeItem;
    }
}

void CBurnerPanel::SortTreeChildren(BurnerFile& folder) {
    // The tree shows a folder's sub-folders by name.
    if (folder.treeItem)
        m_Tree.SortChildren(folder.treeItem);
}

// Creates the folder in all three places at once. The returned reference stays valid when more
// children are added, since the vector holds pointers and the node itself does not move.
BurnerFile& CBurnerPanel::NewFolderNode(BurnerFile& parent, const std::string& name) {
    auto node = std::make_unique<BurnerFile>();
    node->isFolder = true;
    node->name = name;
    BurnerFile& folder = *node;
    parent.children.push_back(std::move(node));
    InsertFolderItem(parent, folder);
    if (m_Image)
        m_Image->AddFolderItem(parent.imageIndex, name, &folder.imageIndex);
    return folder;
}

// Takes a node out of the image, the tree and its parent, and frees it with everything below. List
// rows may still point to it, so callers refresh the list afterwards.
void CBurnerPanel::RemoveNode(BurnerFile& parent, BurnerFile* node) {
    // Index 0 is the image's root, which must never be removed this way.
    if (m_Image && node->imageIndex > 0)
        m_Image->RemoveItem(node->imageIndex);
    if (node->isFolder && node->treeItem)
        m_Tree.DeleteItem(node->treeItem);
    // The current folder inside the removed subtree moves up to the parent.
    for (BurnerFile* at = m_pCurrent; at; at = ParentOf(*at))
        if (at == node) {
            m_pCurrent = &parent;
            break;
        }
    auto& siblings = parent.children;
    // This frees the node, so neither the pointer nor anything below it may be used from here on.
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [&](const auto& c) { return c.get() == node; }),
                   siblings.end());
}

// Items to be replaced are only marked while new ones are added, and removed here. They are
// gathered first because RemoveNode erases from the very vector being walked.
void CBurnerPanel::RemoveMarked(BurnerFile& folder) {
    std::vector<BurnerFile*> marked;
    for (auto& child : folder.children)
        if (child->replace)
            marked.push_back(child.get());
    for (BurnerFile* node : marked)
        RemoveNode(folder, node);
}

// Frees the nodes only. The tree items and the image's items are cleared by the callers.
void CBurnerPanel::DeleteChildren(BurnerFile& folder) {
    folder.children.clear();
}

// Adds up the bytes still to be written. Imported items are on the disc already and add nothing:
// an imported file of 10 bytes beside a new one of 100 gives 100.
std::int64_t CBurnerPanel::GetTotalSize(const BurnerFile& folder) const {
    std::int64_t total = 0;
    for (const auto& child : folder.children) {
        if (child->imported)
            continue;
        total += child->isFolder ? GetTotalSize(*child) : child->size;
    }
    return total;
}

// A DVD-Video project silently ignores files that do not belong in the folder. The list and the
// sizes are not refreshed here, so that a caller can add many files and refresh once.
void CBurnerPanel::AddFile(BurnerFile& folder, const std::string& path) {
    const std::string name = ShownNameOf(FileNameOf(path));
    const std::string extension = ExtensionOf(name);
    if (m_nProjectType == kProjectDvd && !DvdTakesFile(folder.name, extension))
        return;
    auto node = std::make_unique<BurnerFile>();
    node->parentItem = folder.treeItem;
    node->name = name;
    node->extension = extension;
    node->sourcePath = path;
    struct stat st {};
    // A file that cannot be examined is still added, with size 0.
    node->size = ::stat(path.c_str(), &st) == 0 ? std::int64_t(st.st_size) : 0;
    node->modified = fsutil::GetFileTimeByPath(path);
    BurnerFile& added = *node;
    folder.children.push_back(std::move(node));
    // If the image refuses the file, a warning is logged and the node stays in the compilation.
    if (m_Image && m_Image->AddFileItem(folder.imageIndex, path, &added.imageIndex) != S_OK)
        QC_LOG_WARNING("The compilation image did not take %s", path.c_str());
    else if (m_Image && name != FileNameOf(path))
        m_Image->RenameItem(added.imageIndex, name); // the disc gets the shown name
}

void CBurnerPanel::AddFolder(BurnerFile& target, const std::string& path) {
    // Shared by the whole recursion, so one call logs at most one warning however many folders it
    // skips.
    bool told = false;
    AddFolderAt(target, path, 0, told);
}

void CBurnerPanel::AddFolderAt(BurnerFile& target, const std::string& path, int depth, bool& told) {
    const std::string name = ShownNameOf(DiscFolderNameOfPath(path));
    BurnerFile* work = &target;
    // When a DVD-Video project does not keep the folder, work stays at the target and the folder's
    // files go straight into it.
    if (m_nProjectType == kProjectData || DvdKeepsFolder(&target == &m_Root, name))
        work = &NewFolderNode(target, name);
    DIR* dir = ::opendir(path.c_str());
    // A folder that cannot be opened stays in the compilation, but empty.
    if (!dir)
        return;
    std::vector<std::string> entries;
    while (dirent* e = ::readdir(dir)) {
        const std::string entry = e->d_name;
        if (entry != "." && entry != "..")
            entries.push_back(entry);
    }
    ::closedir(dir);
    // readdir promises no order. Sorting makes the same folder give the same compilation each
    // time.
    std::sort(entries.begin(), entries.end());
    // "/a" and "/a/" both lead to "/a/b". For "/" alone the base would be "//", which is why the
    // loop handles that path separately.
    const std::string base = path.size() > 1 && path.back() == '/' ? path : path + "/";
    for (const std::string& entry : entries) {
        const std::string full = (path == "/" ? "/" : base) + entry;
        struct stat st {
        }, link{};
        // stat follows a link and lstat describes the link itself, so both are needed to recognise
        // a linked folder. A dangling link fails in stat and is skipped; a link to a regular file
        // is added like the file.
        if (::stat(full.c_str(), &st) != 0 || ::lstat(full.c_str(), &link) != 0)
            continue;
        // The chosen folder has depth 0, so folders are taken at depths 0 to kMaxFolderDepth - 1.
        // This bounds the recursion.
        if (S_ISDIR(st.st_mode)) {
            // Links to folders are not followed (they can loop), nor folders nested too deep.
            if (S_ISLNK(link.st_mode) || depth + 1 >= kMaxFolderDepth) {
                if (!told)
                    QC_LOG_WARNING("Folder not added (a link, or nested too deep): %s",
                                   full.c_str());
                told = true;
                continue;
            }
            AddFolderAt(*work, full, depth + 1, told);
        } else if (S_ISREG(st.st_mode)) { // devices, pipes and sockets stand for system files
            AddFile(*work, full);
        }
    }
    SortTreeChildren(*work);
}

// Empties the image as well as the nodes. ResetCompilation alone does not touch the image and
// would leave items there that no node refers to.
void CBurnerPanel::ClearCompilation() {
    if (m_Image) {
        m_Image->DropImported();
        m_Image->ClearItems();
    }
    ResetCompilation();
}

// VIDEO_TS becomes the current folder, so files added next land there. Its place as the second
// child follows from the order of these calls.
void CBurnerPanel::MakeDvdFolders() {
    NewFolderNode(m_Root, "AUDIO_TS");
    BurnerFile& video = NewFolderNode(m_Root, "VIDEO_TS");
    m_Tree.Expand(m_Root.treeItem, true);
    SetCurrentFolder(&video);
}

// Starts an empty compilation with a fresh root item. The current folder is set to the root before
// the nodes are freed, since it may be one of them.
void CBurnerPanel::ResetCompilation() {
    m_pCurrent = &m_Root;
    DeleteChildren(m_Root);
    if (m_Tree.m_hWnd) {
        m_Tree.DeleteAllItems();
        m_Root.treeItem = m_Tree.InsertItem(m_Root.name);
        m_Tree.SetItemImage(m_Root.treeItem, kImageRoot, kImageRoot);
        m_Tree.SetItemData(m_Root.treeItem, LPARAM(&m_Root));
        m_Tree.SelectItem(m_Root.treeItem);
    }
    RefreshFileList();
}

void CBurnerPanel::SetCurrentFolder(BurnerFile* folder) {
    if (!folder || !folder->isFolder)
        return;
    // Set before the tree selection changes: the notification that follows then finds the folder
    // already current, and OnTreeSelChanged does not refresh the list a second time.
    m_pCurrent = folder;
    if (folder->treeItem && m_Tree.GetSelectedItem() != folder->treeItem)
        m_Tree.SelectItem(folder->treeItem);
    RefreshFileList();
}

// Returns true when the project has the wanted type afterwards, also when it had it before. If the
// user refuses to give up a filled compilation, nothing changes and the result is false.
bool CBurnerPanel::SetProjectType(int type) {
    if (type == m_nProjectType)
        return true;
    if (!m_Root.children.empty()) {
        if (TaskMessageBoxSimple(
                nullptr, T(23038, "Are you sure that you want to create a new image?"),
                T(20002, "Confirmation"), kWarningYesNo, MessageParent()) != wk::IDYES)
            return false;
        ClearCompilation();
    }
    m_nProjectType = type;
    if (m_Image)
        m_Image->SetMode(type == kProjectDvd ? media::kDiscImageDvdVideo : media::kDiscImageData);
    if (m_Root.children.empty() && type == kProjectDvd)
        MakeDvdFolders();
    // Posted, so the panel reacts only after this call has returned and the new project is
    // complete.
    if (m_hWnd)
        PostMessage(WM_BURNER_EVENT, 1, 0);
    return true;
}

// ---- the list and the sizes -------------------------------------------------------------------

BurnerFile* CBurnerPanel::RowNode(int row) const {
    // Rows are in display order (the list may be sorted by a column): the row's record knows.
    if (m_List.m_hWnd)
        if (wk::ReportRow* r = const_cast<wk::ReportControl&>(m_List).GetRows()->GetAt(row))
            if (auto* record = dynamic_cast<CBurnReportRecord*>(r->GetRecord()))
                return record->GetFile();
    return nullptr;
}

// Searches the shown rows, whose order depends on sorting. Null means the node is not in the list;
// a refresh makes an earlier result useless, so look the row up just before using it.
wk::ReportRow* CBurnerPanel::RowOfNode(const BurnerFile* node) {
    wk::ReportRows* rows = m_List.m_hWnd ? m_List.GetRows() : nullptr;
    for (int i = 0; rows && i < rows->GetCount(); ++i)
        if (auto* record = dynamic_cast<CBurnReportRecord*>(rows->GetAt(i)->GetRecord());
            record && record->GetFile() == node)
            return rows->GetAt(i);
    return nullptr;
}

// Rebuilds all rows from the current folder. m_RowNodes gets its entries in the same order as the
// records, and Describe depends on that to pair them.
void CBurnerPanel::RefreshFileList() {
    m_RowNodes.clear();
    if (!m_List.m_hWnd)
        return;
    m_List.ResetContent();
    for (auto& child : m_pCurrent->children) {
        BurnerFile& node = *child;
        auto* record = new CBurnReportRecord(&node);
        auto* name = new wk::ReportItemText(node.name);
        name->SetIconIndex(node.isFolder ? kImageFolder : GetExtensionImage(node.name));
        record->AddItem(name);
        // Size and Modified sort by their values (folders by 0).
        if (node.isFolder) {
            record->AddItem(new CReportRecordItemUint64("", 0));
            record->AddItem(new CReportRecordItemUint64("", 0));
            record->AddItem(new wk::ReportItemText(""));
        } else {
            record->AddItem(new CReportRecordItemUint64(FormatBurnerSize(node.size, strings),
                                                        std::uint64_t(node.size)));
            record->AddItem(new CReportRecordItemUint64(FormatBurnerTime(node.modified),
                                                        std::uint64_t(node.modified)));
            record->AddItem(new wk::ReportItemText(node.sourcePath));
        }
        // Imported items are greyed across the whole row to set them apart from the files still to
        // be burned.
        if (node.imported)
            for (int i = 0; i < record->GetItemCount(); ++i)
                record->GetItem(i)->SetTextColor(wk::GetSysColor(wk::COLOR_GRAYTEXT));
        m_List.AddRecord(record);
        m_RowNodes.push_back(&node);
    }
    m_List.Populate();
    // The Size, Modified and Source columns widen to show their widest text whole (a date and
    // time needs more than its first width in a larger font, a source path often does); they
    // never narrow here.
    for (int i : {1, 2, 3})
        if (wk::ReportColumn* column = m_List.GetColumns()->GetAt(i)) {
            const int best = m_List.GetBestFitWidth(column);
            if (best > column->GetWidth()) {
                column->SetWidth(best);
                m_List.RedrawControl();
            }
        }
    UpdateSizes();
}

// Gathers the disc's and the compilation's figures, lets ComputeBurnSizes do the arithmetic and
// stores the outcome. Everything is kept even without a window; only the bar is skipped then.
void CBurnerPanel::UpdateSizes() {
    BurnSizesIn in;
    in.media = m_nMediaType;
    in.project = m_nProjectType;
    in.reportedBlocks = m_nReportedBlocks;
    in.usedBlocks = m_nUsedBlocks;
    in.filesSize = GetTotalSize(m_Root);
    m_nTotalSize = in.filesSize;
    // The image is asked only when there are new bytes to write, so folders or empty files alone
    // count no blocks. A failure is logged and the sizes are computed without a block count.
    if (in.filesSize > 0 && m_Image) {
        std::int64_t blocks = 0;
        if (m_Image->GetSizeInBlocks(&blocks) == S_OK)
            in.imageBlocks = blocks;
        else
            QC_LOG_WARNING("Compilation size: %s", m_Image->GetLastError().c_str());
    }
    const BurnSizesOut out = ComputeBurnSizes(in);
    m_Sizes = out;
    m_bNotCD = out.notCD;
    m_bOverburn = out.overburn;
    m_nImageBlocks = out.imageBlocks;
    if (!m_SizeLine.m_hWnd)
        return;
    if (out.segments) {
        m_SizeLine.ClearSegments(FALSE);
        m_SizeLine.AddSegment(int(out.capacityMB), CLR_DEFAULT, RGB(255, 96, 96), FALSE);
        // The stretch beyond the capacity is a fifteenth of it, in whole megabytes: 700 MB gives
        // 46.
        m_SizeLine.AddSegment(int(out.capacityMB / 15), RGB(255, 96, 96), RGB(255, 96, 96), FALSE);
    }
    m_SizeLine.SetShownSize(int(out.lineValue), TRUE);
}

// The media and state are stored in any case, but a hidden panel leaves the host's status panes
// alone. The sizes come last because they depend on the media type.
void CBurnerPanel::ShowDiscInfo(int media, int state) {
    m_nMediaType = media;
    m_nDiscState = state;
    if (m_pHost && IsWindowVisible()) {
        const auto texts = DiscInfoTexts(media, state, strings);
        m_pHost->SetStatusPaneText(1, texts.first);
        m_pHost->SetStatusPaneText(2, texts.second);
    }
    UpdateSizes();
}

// ---- commands ---------------------------------------------------------------------------------

wk::Wnd* CBurnerPanel::MessageParent() {
    wk::Wnd* parent = m_pHost ? m_pHost->GetMessageParent() : nullptr;
    return parent && parent->m_hWnd ? parent : this;
}

// The window check comes first: before the tree exists its handle is empty, and so is the focus
// when no window has it, which would otherwise compare as equal.
bool CBurnerPanel::TreeHasFocus() const {
    return m_Tree.m_hWnd && wk::GetFocus() == m_Tree.m_hWnd;
}

// Loops over several items offer Cancel to stop the rest; a single folder needs only Yes or No.
INT_PTR CBurnerPanel::AskReplace(bool withCancel) {
    return TaskMessageBoxSimple(nullptr, T(23006, "This file has already existed. Replace it?"),
                                T(20002, "Confirmation"),
                                withCancel ? kWarningYesNoCancel : kWarningYesNo, MessageParent());
}

// Adds the chosen files to the current folder, asking about each clash. No skips one file; Cancel
// stops the loop but keeps the files accepted before it.
void CBurnerPanel::OnAddFiles() {
    CFileDialogEx dialog(true, "", "",
                         wk::OFN_ALLOWMULTISELECT | wk::OFN_FILEMUSTEXIST | wk::OFN_PATHMUSTEXIST,
                         "All Files|*.*||", MessageParent());
    if (dialog.DoModal() != wk::IDOK)
        return;
    BurnerFile& folder = *m_pCurrent;
    wk::FileDialog::POSITION pos = dialog.GetStartPosition();
    for (std::string path = GetNextPathNameFixed(dialog, pos); !path.empty();
         path = pos ? GetNextPathNameFixed(dialog, pos) : std::string()) {
        const std::string name = FileNameOf(path);
        // A folder clashes by name only. A file also clashes when it comes from the same source
        // path, so a renamed entry is still recognised as the same file.
        BurnerFile* clash = nullptr;
        for (auto& child : folder.children)
            if (child->isFolder
                    ? SameNoCase(child->name, name)
                    : SameNoCase(child->sourcePath, path) || SameNoCase(child->name, name)) {
                clash = child.get();
                break;
            }
        if (clash) {
            const INT_PTR answer = AskReplace(true);
            if (answer == wk::IDCANCEL)
                break;
            if (answer != wk::IDYES)
                continue;
            // The old item is only marked here and is removed after the loop, once the new files
            // are in place.
            clash->replace = true;
        }
        AddFile(folder, path);
    }
    RemoveMarked(folder);
    RefreshFileList();
}

void CBurnerPanel::OnAddFolder() {
    wk::FolderDialog dialog({}, 0, MessageParent());
    dialog.m_strTitle = T(20501, "Select directory");
    if (dialog.DoModal() != wk::IDOK || dialog.GetPathName().empty())
        return;
    const std::string path = dialog.GetPathName();
    BurnerFile& folder = *m_pCurrent;
    // VIDEO_TS holds one title set, so its present content is removed before the new folder is
    // added.
    if (m_nProjectType == kProjectDvd && folder.name == "VIDEO_TS") {
        while (!folder.children.empty())
            RemoveNode(folder, folder.children.back().get());
        // The rows still point to the nodes just freed, so the list is rebuilt before a question
        // can open and let it repaint.
        RefreshFileList();
    }
    const std::string name = DiscFolderNameOfPath(path);
    for (auto& child : folder.children)
        if (SameNoCase(child->name, name)) {
            if (AskReplace(false) != wk::IDYES)
                return;
            child->replace = true;
            break;
        }
    AddFolder(folder, path);
    RemoveMarked(folder);
    SortTreeChildren(folder);
    if (folder.treeItem)
        m_Tree.Expand(folder.treeItem, true);
    RefreshFileList();
}

void CBurnerPanel::OnCreateFolder() {
    if (m_nProjectType == kProjectDvd)
        return;
    std::vector<std::string> names;
    for (auto& child : m_pCurrent->children)
        names.push_back(child->name);
    BurnerFile& parent = *m_pCurrent;
    BurnerFile& folder = NewFolderNode(parent, FreeNewFolderName(names));
    SortTreeChildren(parent);
    // The new name is edited where the user is working. With the focus in the tree, the folder
    // becomes current and its label is edited; otherwise its list row is.
    if (TreeHasFocus()) {
        SetCurrentFolder(&folder);
        OnRename();
        return;
    }
    if (parent.treeItem)
        m_Tree.Expand(parent.treeItem, true);
    // The row of the new folder exists only after this refresh, so it comes before the search.
    RefreshFileList();
    if (wk::ReportRow* row = RowOfNode(&folder)) {
        m_List.SetFocusedRow(row);
        m_List.EditItem(row, m_List.GetColumns()->GetAt(0));
        // While a name is typed, keys such as Delete and Backspace belong to the edit field and
        // must not run commands.
        SetShortcutsOn(false);
    }
}

// Deletes either the current folder or the selected rows. The tree is meant when it has the focus,
// or when the last menu or key came from it and the list is not focused. The disc root and the
// folders of a DVD-Video project are not deleted through the tree.
void CBurnerPanel::OnDelete() {
    if (TreeHasFocus() || (m_bTreeContext && wk::GetFocus() != m_List.m_hWnd)) {
        if (m_nProjectType != kProjectData || m_pCurrent == &m_Root)
            return;
        BurnerFile* folder = m_pCurrent;
        BurnerFile* parent = ParentOf(*folder);
        // The parent becomes current first, so that m_pCurrent never points to the freed folder.
        m_pCurrent = parent;
        RemoveNode(*parent, folder);
        SetCurrentFolder(parent);
        return;
    }
    // The nodes are collected before anything is removed, because removing changes what the rows
    // refer to. All of them are children of one folder, so freeing one cannot free another.
    std::vector<BurnerFile*> chosen;
    wk::ReportSelectedRows* selected = m_List.GetSelectedRows();
    for (int i = 0; selected && i < selected->GetCount(); ++i)
        if (BurnerFile* node = RowNode(selected->GetAt(i)->GetIndex()))
            chosen.push_back(node);
    for (BurnerFile* node : chosen) {
        if (m_nProjectType == kProjectDvd && node->isFolder)
            break;
        if (BurnerFile* parent = ParentOf(*node))
            RemoveNode(*parent, node);
    }
    RefreshFileList();
}

// Starts the editing only; the new name arrives later through OnTreeEndLabelEdit or RenameRow. The
// list needs exactly one selected row.
void CBurnerPanel::OnRename(bool treeMenu) {
    if (!treeMenu && !TreeHasFocus()) {
        wk::ReportSelectedRows* selected = m_List.GetSelectedRows();
        if (!selected || selected->GetCount() != 1 || m_nProjectType == kProjectDvd)
            return;
        m_List.EditItem(selected->GetAt(0), m_List.GetColumns()->GetAt(0));
        SetShortcutsOn(false);
        return;
    }
    // In a DVD-Video project only the disc's own name can change, since the folder names are fixed
    // by the format.
    if (m_nProjectType == kProjectDvd && m_pCurrent != &m_Root)
        return;
    // The folder's name is edited in its tree label; the shortcuts are off meanwhile.
    if (m_pCurrent->treeItem && m_Tree.EditLabel(m_pCurrent->treeItem))
        SetShortcutsOn(false);
}

void CBurnerPanel::OnTreeEndLabelEdit(const wk::NMTVDISPINFO& info) {
    // Comes before the early returns, so the shortcuts also return after a cancelled edit.
    SetShortcutsOn(true);
    if (!info.item.pszText)
        return; // cancelled
    // The folder whose label was edited (the current one unless the user moved meanwhile).
    BurnerFile* folder = NodeOfTreeItem(info.item.hItem);
    if (!folder)
        return;
    // RenameCurrentFolder works on the current folder, so the edited one is made current first.
    m_pCurrent = folder;
    RenameCurrentFolder(info.item.pszText);
}

// Applies the cleaned name to the node, the tree and the image; for the disc root it becomes the
// volume name. A duplicate is accepted at this point and is found by the posted check.
void CBurnerPanel::RenameCurrentFolder(const std::string& typed) {
    BurnerFile& folder = *m_pCurrent;
    // The check runs later, when another folder may be current, so the renamed item is remembered.
    m_hRenamedItem = folder.treeItem;
    folder.name = CleanDiscName(typed, &folder == &m_Root);
    if (folder.treeItem)
        m_Tree.SetItemText(folder.treeItem, folder.name);
    if (m_Image) {
        if (&folder == &m_Root)
            m_Image->SetVolumeName(folder.name);
        else
            m_Image->RenameItem(folder.imageIndex, folder.name);
    }
    RefreshFileList();
    if (BurnerFile* parent = ParentOf(folder))
        SortTreeChildren(*parent);
    SetShortcutsOn(true);
    // Posted, because the check may open a new label edit, and this one is still being ended by
    // the notification in progress.
    PostMessage(WM_BURNER_CHECKNAMES, 0, 0);
}

// The node is fetched before the refresh, as the row number means nothing once the list is
// rebuilt. The node itself survives the refresh and is used to the end.
void CBurnerPanel::RenameRow(int row, const std::string& typed) {
    SetShortcutsOn(true);
    BurnerFile* node = RowNode(row);
    if (!node)
        return;
    node->name = CleanDiscName(typed, false);
    if (!node->isFolder)
        node->extension = ExtensionOf(node->name);
    if (node->isFolder && node->treeItem)
        m_Tree.SetItemText(node->treeItem, node->name);
    if (m_Image)
        m_Image->RenameItem(node->imageIndex, node->name);
    RefreshFileList();
    if (node->isFolder)
        if (BurnerFile* parent = ParentOf(*node))
            SortTreeChildren(*parent);
    // OnCheckNames expects a place among the children, not a shown row. In a sorted list the
    // renamed item may be at row 0 and yet be child 2, and then 2 is posted.
    int place = 0;
    for (auto& child : m_pCurrent->children) {
        if (child.get() == node)
            break;
        ++place;
    }
    PostMessage(WM_BURNER_CHECKNAMES, WPARAM(place), 1);
}

// Runs after a rename and compares names without regard to case. On a clash it reports the error
// and opens the edit again; each finished edit posts a new check, so the question returns until
// the name is unique.
void CBurnerPanel::OnCheckNames(int row, bool list) {
    if (list) {
        // The message was posted, so the folder may have fewer children by now than when the place
        // was counted.
        if (row < 0 || std::size_t(row) >= m_pCurrent->children.size())
            return;
        const BurnerFile& renamed = *m_pCurrent->children[std::size_t(row)];
        for (std::size_t i = 0; i < m_pCurrent->children.size(); ++i)
            if (int(i) != row && SameNoCase(m_pCurrent->children[i]->name, renamed.name)) {
                TaskMessageBoxSimple(nullptr,
                                     T(23039, "File with the same name has already existed."),
                                     T(20004, "Error"), kErrorOk, MessageParent());
                if (wk::ReportRow* r = RowOfNode(&renamed)) {
                    m_List.EditItem(r, m_List.GetColumns()->GetAt(0));
                    SetShortcutsOn(false);
                }
                return;
            }
        return;
    }
    BurnerFile* renamed = NodeOfTreeItem(m_hRenamedItem);
    if (!renamed)
        renamed = m_pCurrent;
    BurnerFile* parent = ParentOf(*renamed);
    // The disc root has no siblings, so its name cannot clash.
    if (!parent)
        return;
    for (auto& sibling : parent->children)
        if (sibling.get() != renamed && SameNoCase(sibling->name, renamed->name)) {
            TaskMessageBoxSimple(nullptr,
                                 T(23040, "Directory with the same name has already existed."),
                                 T(20004, "Error"), kErrorOk, MessageParent());
            // OnRename looks at the focus to choose between tree and list, so the tree must have
            // it before the call.
            m_Tree.SetFocus();
            SetCurrentFolder(renamed);
            OnRename();
            return;
        }
}

void CBurnerPanel::OnNewImage() {
    if (TaskMessageBoxSimple(nullptr, T(23038, "Are you sure that you want to create a new image?"),
                             T(20002, "Confirmation"), kWarningYesNo, MessageParent()) != wk::IDYES)
        return;
    ClearCompilation();
    if (m_nProjectType == kProjectDvd)
        MakeDvdFolders();
    if (m_hWnd)
        PostMessage(WM_BURNER_EVENT, 1, 0);
}

// Does the same as OnNewImage but without asking first.
void CBurnerPanel::OnCloseAllFiles() {
    // Every file and folder leaves the compilation; a DVD-Video one keeps its two folders.
    ClearCompilation();
    if (m_nProjectType == kProjectDvd)
        MakeDvdFolders();
    if (m_hWnd)
        PostMessage(WM_BURNER_EVENT, 1, 0);
}

void CBurnerPanel::OnSelectAll() {
    wk::ReportSelectedRows* selected = m_List.GetSelectedRows();
    for (int i = 0; selected && i < m_List.GetRows()->GetCount(); ++i)
        selected->Add(m_List.GetRows()->GetAt(i));
    m_List.RedrawControl();
}

void CBurnerPanel::OnInvertSelection() {
    wk::ReportSelectedRows* selected = m_List.GetSelectedRows();
    for (int i = 0; selected && i < m_List.GetRows()->GetCount(); ++i) {
        wk::ReportRow* row = m_List.GetRows()->GetAt(i);
        if (selected->Contains(row))
            selected->Remove(row);
        else
            selected->Add(row);
    }
    m_List.RedrawControl();
}

void CBurnerPanel::OnFolderUp() {
    if (BurnerFile* parent = ParentOf(*m_pCurrent))
        SetCurrentFolder(parent);
}

void CBurnerPanel::OnOpenItem() {
    wk::ReportSelectedRows* selected = m_List.GetSelectedRows();
    if (!selected || selected->GetCount() != 1)
        return;
    BurnerFile* node = RowNode(selected->GetAt(0)->GetIndex());
    if (node && node->isFolder) {
        if (node->treeItem)
            m_Tree.Expand(node->treeItem, true);
        SetCurrentFolder(node);
    }
}

// Serves menu greying, shortcuts and WM_COMMAND alike, so a rule changed here changes all three.
bool CBurnerPanel::IsCommandEnabled(UINT id) const {
    const bool dvd = m_nProjectType == kProjectDvd;
    const int selected =
        m_List.m_hWnd ? const_cast<wk::ReportControl&>(m_List).GetSelectedRows()->GetCount() : 0;
    const int rows =
        m_List.m_hWnd ? const_cast<wk::ReportControl&>(m_List).GetRows()->GetCount() : 0;
    switch (id) {
    case kCreateFolder:
        return !dvd;
    case kDelete:
    case kDeleteKey:
        // With the tree in use, the list's selection says nothing: the current folder would be
        // deleted, which neither the disc root nor a DVD-Video project allows.
        if (m_bTreeContext)
            return !dvd && m_pCurrent != &m_Root;
        return selected > 0 && !(dvd && m_pCurrent == &m_Root);
    case kRenameTree:
        return !(dvd && m_pCurrent != &m_Root);
    case kRenameList:
        return selected == 1 && !dvd;
    case kSelectAll:
    case kSelectAllKey:
    case kInvertSelection:
        return rows > 0;
    default:
        return true;
    }
}

// Runs a command without asking whether it is enabled; the callers check that first.
void CBurnerPanel::OnCommand(UINT id) {
    switch (id) {
    case kAddFiles:
        OnAddFiles();
        break;
    case kAddFolder:
        OnAddFolder();
        break;
    case kCreateFolder:
        OnCreateFolder();
        break;
    case kDelete:
    case kDeleteKey:
        OnDelete();
        break;
    case kRenameTree:
    case kRenameList:
        // The tree menu's Rename is the current folder's; otherwise the focus decides.
        OnRename(id == kRenameTree);
        break;
    case kNewImageTree:
    case kNewImageList:
        OnNewImage();
        break;
    case kCloseAll:
        OnCloseAllFiles();
        break;
    case kSelectAll:
    case kSelectAllKey:
        OnSelectAll();
        break;
    case kInvertSelection:
        OnInvertSelection();
        break;
    case kFolderUp:
        OnFolderUp();
        break;
    case kOpenItem:
        OnOpenItem();
        break;
    default:
        break;
    }
}

// Runs the command bound to a key. True means that the key has a command for this window, even if
// the command is disabled at the moment.
bool CBurnerPanel::TranslateShortcut(UINT vk, bool tree) {
    if (!m_bShortcuts || !IsWindowVisible())
        return false;
    BYTE modifiers = 0;
    // The high bit of the key state, 0x8000, is set while the key is held down.
    if (wk::GetKeyState(wk::VK_CONTROL) & 0x8000)
        modifiers |= wk::FCONTROL;
    if (wk::GetKeyState(wk::VK_SHIFT) & 0x8000)
        modifiers |= wk::FSHIFT;
    if (wk::GetKeyState(wk::VK_MENU) & 0x8000)
        modifiers |= wk::FALT;
    const UINT command = m_Shortcuts.TranslateKey(vk, modifiers);
    if (command == 0)
        return false;
    // Enter, Backspace and the selection keys act on the list only.
    if (tree && command != kDeleteKey)
        return false;
    // Set before the check below, because the Delete key is judged by different rules in the tree
    // and in the list.
    m_bTreeContext = tree;
    if (IsCommandEnabled(command))
        OnCommand(command);
    return true;
}

void CBurnerPanel::ShowMenu(bool tree, POINT screen) {
    m_bTreeContext = tree;
    std::optional<wk::Menu> loaded = LoadMenuResource(kBurnerMenu);
    wk::Menu* popup = loaded ? loaded->GetSubMenu(tree ? 0 : 1) : nullptr;
    if (!popup)
        return;
    for (int i = 0; i < popup->GetMenuItemCount(); ++i) {
        const UINT id = popup->GetMenuItemID(i);
        // Separators report the id 0 and entries with a submenu 0xFFFFFFFF, so neither is a
        // command to grey.
        if (id != 0 && id != 0xFFFFFFFF && !IsCommandEnabled(id))
            popup->EnableMenuItem(UINT(i), wk::MF_BYPOSITION | wk::MF_GRAYED);
    }
    // TPM_RETURNCMD makes the call return the chosen command instead of sending it as a message,
    // so it is run here. A dismissed menu gives 0.
    if (const UINT chosen = popup->TrackPopupMenu(
            wk::TPM_LEFTALIGN | wk::TPM_RETURNCMD | wk::TPM_RIGHTBUTTON, screen.x, screen.y, this))
        if (IsCommandEnabled(chosen))
            OnCommand(chosen);
}

void CBurnerPanel::RunInternalDrag(std::vector<BurnerFile*> nodes) {
    // The panel's own move: the nodes travel in the drag list, the data carries an empty file
    // list. A DVD-Video compilation keeps its layout.
    if (m_nProjectType != kProjectData || IsBurning() || nodes.empty())
        return;
    m_DragList = std::move(nodes);
    CDragDropSource source;
    // Stays at none unless a drop takes place. The effect offered is copy, even for a move,
    // because the drop handlers here answer with copy.
    DWORD done = wk::DROPEFFECT_NONE;
    if (source.SetHDropData())
        source.DoDragDrop(wk::DROPEFFECT_COPY, &done);
    // DoDragDrop returns after the drop was handled, so the list is still filled during it. It
    // must be emptied here, or the next drop from outside would be taken for a move.
    m_DragList.clear();
}

void CBurnerPanel::OnTreeSelChanged() {
    if (BurnerFile* node = NodeOfTreeItem(m_Tree.GetSelectedItem()); node && node != m_pCurrent) {
        m_pCurrent = node;
        RefreshFileList();
    }
}

void CBurnerPanel::OnListNotify(wk::NMHDR* hdr) {
    // Valid only for codes that carry this structure, so the fields are read inside the matching
    // cases. RVN_KEYDOWN carries another one and casts anew.
    auto* item = reinterpret_cast<wk::NMReportRecordItem*>(hdr);
    switch (hdr->code) {
    case wk::RVN_BEGINEDIT:
        SetShortcutsOn(false);
        break;
    case wk::RVN_VALUECHANGED:
        if (item->pRow)
            RenameRow(item->pRow->GetIndex(), item->text);
        break;
    case wk::RVN_ENDEDIT:
        SetShortcutsOn(true);
        break;
    case wk::RVN_BEGINDRAG: {
        // The selection is copied now because dragging over the list clears it to highlight the
        // folder under the pointer.
        std::vector<BurnerFile*> nodes;
        wk::ReportSelectedRows* selected = m_List.GetSelectedRows();
        for (int i = 0; selected && i < selected->GetCount(); ++i)
            if (BurnerFile* node = RowNode(selected->GetAt(i)->GetIndex()))
                nodes.push_back(node);
        RunInternalDrag(std::move(nodes));
        break;
    }
    case wk::NM_DBLCLK:
        if (item->pRow)
            if (BurnerFile* node = RowNode(item->pRow->GetIndex()); node && node->isFolder) {
                if (node->treeItem)
                    m_Tree.Expand(node->treeItem, true);
                SetCurrentFolder(node);
            }
        break;
    case wk::NM_RCLICK: {
        POINT pt = item->pt;
        m_List.ClientToScreen(&pt);
        ShowMenu(false, pt);
        break;
    }
    case wk::RVN_KEYDOWN:
        TranslateShortcut(reinterpret_cast<wk::NMReportKey*>(hdr)->nVKey, false);
        break;
    default:
        break;
    }
}

LRESULT CBurnerPanel::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case wk::WM_SIZE:
        Layout();
        break;
    case wk::WM_COMMAND:
        // Enter and Esc never close the page.
        if (LOWORD(w) == wk::IDOK || LOWORD(w) == wk::IDCANCEL)
            return 0;
        // Disc commands are handled before the check for a running burn, so that Cancel burning
        // still works. It shares OnBurn with the start command.
        switch (LOWORD(w)) {
        case kRefreshId:
            if (!IsBurning())
                OnRefreshDrives();
            return 0;
        case kDriveComboId:
            if (HIWORD(w) == wk::CBN_SELCHANGE && !IsBurning())
                OnDriveChanged();
            return 0;
        case kBurnCommand:
        case kBurnDisc:
        case kCancelBurning:
            OnBurn();
            return 0;
        case kEraseDisc:
            OnEraseDisc();
            return 0;
        default:
            break;
        }
        // While a disc is written the compilation stays as it is.
        if (!IsBurning() && IsCommandEnabled(LOWORD(w)))
            OnCommand(LOWORD(w));
        return 0;
    case wk::WM_NOTIFY: {
        auto* hdr = reinterpret_cast<wk::NMHDR*>(l);
        if (!hdr)
            break;
        if (hdr->idFrom == kListId) {
            OnListNotify(hdr);
            return hdr->code == wk::RVN_BEGINDRAG ? -1 : 0;
        }
        if (hdr->idFrom == kTreeId) {
            if (hdr->code == wk::TVN_SELCHANGED) {
                OnTreeSelChanged();
            } else if (hdr->code == wk::NM_RCLICK) {
                // The clicked folder becomes current before the menu opens, since the menu's
                // commands act on the current folder. The direct call does nothing if the
                // selection notification has already done this.
                if (const wk::HTREEITEM clicked = m_Tree.GetClickedItem()) {
                    m_Tree.SelectItem(clicked);
                    OnTreeSelChanged();
                }
                POINT pt{};
                wk::GetCursorPos(&pt);
                ShowMenu(true, pt);
            } else if (hdr->code == wk::TVN_KEYDOWN) {
                TranslateShortcut(reinterpret_cast<const wk::NMTVKEYDOWN*>(hdr)->wVKey, true);
            } else if (hdr->code == wk::TVN_BEGINLABELEDIT) {
                SetShortcutsOn(false);
            } else if (hdr->code == wk::TVN_ENDLABELEDIT) {
                OnTreeEndLabelEdit(*reinterpret_cast<const wk::NMTVDISPINFO*>(hdr));
            } else if (hdr->code == wk::TVN_BEGINDRAG) {
                if (BurnerFile* node = NodeOfTreeItem(
                        wk::HTREEITEM(reinterpret_cast<const wk::NMTREEVIEW*>(hdr)->itemNew)))
                    RunInternalDrag({node});
            }
            return 0;
        }
        break;
    }
    case WM_BURNER_CHECKNAMES:
        OnCheckNames(int(w), l != 0);
        return 0;
    case WM_BURNER_EVENT:
        if (m_pDisc)
            OnDiscEvent(int(w), int(l));
        else if (int(w) == media::kDiscEventInfo)
            ShowDiscInfo(m_nMediaType, m_nDiscState);
        return 0;
    case WM_BURNER_PROGRESS:
        OnWriteProgress(int(w), int(l));
        return 0;
    case wk::WM_SHOWWINDOW:
        // Only a direct show or hide of a set-up window.
        if (l == 0 && (!m_pHost || m_pHost->ArePagesReady())) {
            // Showing prepares the disc object and posts the detection, which therefore starts
            // only after the show has been completed. Hiding disconnects the disc and blanks the
            // four status panes.
            if (w) {
                SetFocus();
                InitWindow();
                PostMessage(WM_BURNER_EVENT, media::kDiscEventDetect, 0);
            } else {
                DisconnectDisc();
                if (m_pHost)
                    for (int pane = 0; pane < 4; ++pane)
                        m_pHost->SetStatusPaneText(pane, "");
            }
        }
        break;
    default:
        break;
    }
    return wk::Wnd::WindowProc(msg, w, l);
}

// ---- drag and drop ----------------------------------------------------------------------------

bool CBurnerPanel::Contains(const BurnerFile& node, const BurnerFile& inner) const {
    // Climbs from the inner node to the root. A node counts as containing itself, which is what
    // stops a folder from being dropped onto itself.
    for (const BurnerFile* at = &inner; at; at = ParentOf(*at))
        if (at == &node)
            return true;
    return false;
}

// In the list, a folder row is the target, and anywhere else the current folder is. In the tree
// there is no target beside the items. Null refuses the drop, as it does throughout a burn.
BurnerFile* CBurnerPanel::DropTarget(const DropInfo& info) {
    if (IsBurning())
        return nullptr;
    if (info.hWnd == m_List.m_hWnd) {
        if (wk::ReportRow* row = m_List.HitTestRow(info.pt))
            if (BurnerFile* node = RowNode(row->GetIndex()); node && node->isFolder)
                return node;
        return m_pCurrent;
    }
    // The tree: the folder under the pointer.
    return NodeOfTreeItem(m_Tree.HitTest(info.pt));
}

void CBurnerPanel::OnDragEnter(DropInfo&, DWORD, DWORD* effect) {
    if (effect)
        *effect = wk::DROPEFFECT_COPY;
}

void CBurnerPanel::OnDragOver(DropInfo& info, DWORD, DWORD* effect) {
    bool allowed = true;
    if (info.hWnd == m_List.m_hWnd) {
        // The selection is borrowed to highlight the folder under the pointer; the dragged nodes
        // are safe in m_DragList.
        m_List.GetSelectedRows()->Clear();
        if (wk::ReportRow* row = m_List.HitTestRow(info.pt))
            if (BurnerFile* node = RowNode(row->GetIndex()); node && node->isFolder)
                m_List.GetSelectedRows()->Select(row);
        m_List.RedrawControl();
        // Dropping the panel's own items back into the folder they come from would move nothing,
        // so it is refused unless a folder row is highlighted. Checking the first node is enough,
        // since the dragged items share one parent.
        allowed = m_DragList.empty() || ParentOf(*m_DragList.front()) != m_pCurrent ||
                  m_List.GetSelectedRows()->GetCount() > 0;
    } else if (info.hWnd == m_Tree.m_hWnd) {
        // Over the tree: a folder under the pointer; the list follows the hovered folder.
        BurnerFile* node = NodeOfTreeItem(m_Tree.HitTest(info.pt));
        allowed = node != nullptr;
        // Following the hovered folder also changes m_pCurrent, so the user can go on into the
        // list and drop there.
        if (node && node != m_pCurrent) {
            if (node->treeItem)
                m_Tree.Expand(node->treeItem, true);
            SetCurrentFolder(node);
        }
    }
    if (effect)
        *effect = allowed ? wk::DROPEFFECT_COPY : wk::DROPEFFECT_NONE;
}

// Settles all questions first and moves afterwards, so no node changes place while the clashes are
// still being looked for. Cancel ends the questions, but the items accepted before it are still
// moved.
void CBurnerPanel::MoveDragged(BurnerFile& target) {
    std::vector<BurnerFile*> moving;
    for (BurnerFile* node : m_DragList)
        if (!Contains(*node, target)) // never into itself or below itself
            moving.push_back(node);
    std::vector<BurnerFile*> taken;
    for (BurnerFile* node : moving) {
        BurnerFile* clash = nullptr;
        for (auto& child : target.children)
            if (child.get() != node &&
                (child->isFolder ? SameNoCase(child->name, node->name)
                                 : (!node->sourcePath.empty() &&
                                    SameNoCase(child->sourcePath, node->sourcePath)) ||
                                       SameNoCase(child->name, node->name))) {
                clash = child.get();
                break;
            }
        if (clash) {
            const INT_PTR answer = AskReplace(true);
            if (answer == wk::IDCANCEL)
                break;
            if (answer != wk::IDYES)
                continue;
            clash->replace = true;
        }
        taken.push_back(node);
    }
    for (BurnerFile* node : taken) {
        BurnerFile* parent = ParentOf(*node);
        if (!parent || parent == &target)
            continue;
        auto& siblings = parent->children;
        auto at = std::find_if(siblings.begin(), siblings.end(),
                               [&](const auto& c) { return c.get() == node; });
        if (at == siblings.end())
            continue;
        // The node is taken out of its slot before the slot is erased, otherwise erasing would
        // free it.
        std::unique_ptr<BurnerFile> owned = std::move(*at);
        siblings.erase(at);
        if (owned->isFolder && owned->treeItem)
            m_Tree.DeleteItem(owned->treeItem);
        // The old item is deleted, so the handle is cleared. InsertFolderItems below creates new
        // items for a folder and its subfolders.
        owned->treeItem = 0;
        owned->parentItem = target.treeItem;
        // The item keeps its index in the image, so imageIndex stays valid for the node and its
        // children.
        if (m_Image)
            m_Image->MoveItem(owned->imageIndex, target.imageIndex);
        BurnerFile& moved = *owned;
        target.children.push_back(std::move(owned));
        if (moved.isFolder)
            InsertFolderItems(target, moved);
    }
    // Replaced items go only after the moves, because a moved one may come from inside them.
    // Dragging /a/b/a to the root replaces /a, and the inner folder must be out before /a is
    // freed.
    RemoveMarked(target);
    SortTreeChildren(target);
}

// Adds files and folders dropped from outside. Paths that cannot be examined are skipped, and
// Cancel keeps what was added before it.
void CBurnerPanel::DropPaths(BurnerFile& target, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            continue;
        // stat follows links, so a dropped link to a folder is treated as that folder.
        const bool folder = S_ISDIR(st.st_mode);
        const std::string name = folder ? DiscFolderNameOfPath(path) : FileNameOf(path);
        BurnerFile* clash = nullptr;
        for (auto& child : target.children)
            if (SameNoCase(child->name, name) ||
                (!child->isFolder && SameNoCase(child->sourcePath, path))) {
                clash = child.get();
                break;
            }
        if (clash) {
            const INT_PTR answer = AskReplace(true);
            if (answer == wk::IDCANCEL)
                break;
            if (answer != wk::IDYES)
                continue;
            clash->replace = true;
        }
        if (folder) {
            if (m_nProjectType == kProjectDvd && m_pCurrent->name == "VIDEO_TS") {
                while (!m_pCurrent->children.empty())
                    RemoveNode(*m_pCurrent, m_pCurrent->children.back().get());
                RefreshFileList();
            }
            AddFolder(target, path);
        } else {
            AddFile(target, path);
        }
    }
    SortTreeChildren(target);
    if (target.treeItem)
        m_Tree.Expand(target.treeItem, true);
    RemoveMarked(target);
}

void CBurnerPanel::OnDropFiles(DropInfo& info, DWORD, DWORD* effect) {
    BurnerFile* target = DropTarget(info);
    if (effect)
        *effect = target ? wk::DROPEFFECT_COPY : wk::DROPEFFECT_NONE;
    if (!target)
        return;
    // A filled drag list means the drop comes from this panel and moves nodes; the data then
    // carries no file names.
    if (!m_DragList.empty())
        MoveDragged(*target);
    else
        DropPaths(*target, info.files);
    SetCurrentFolder(target);
    RefreshFileList();
}

void CBurnerPanel::Describe(CJsonWriter& w) const {
    // A std::function, because the lambda calls itself for the subfolders and a plain lambda has
    // no name to call.
    const std::function<void(const BurnerFile&)> folder = [&](const BurnerFile& node) {
        w.BeginObject().String("name", node.name).Int("image", node.imageIndex);
        // Where the folder's row is in the tree (shown rows only).
        RECT r{};
        if (node.treeItem && m_Tree.m_hWnd && m_Tree.GetItemRect(node.treeItem, &r, TRUE))
            w.Rect("rect", r);
        w.Array("folders", [&] {
            for (const auto& child : node.children)
                if (child->isFolder)
                    folder(*child);
        });
        w.EndObject();
    };
    w.Int("project", m_nProjectType)
        .Int("media", m_nMediaType)
        .String("current", m_pCurrent->name)
        .Int("total_size", m_nTotalSize)
        .Int("image_blocks", m_nImageBlocks)
        .Int("size_line", m_SizeLine.m_hWnd ? m_SizeLine.GetShownSize() : 0)
        .Bool("overburn", m_bOverburn);
    w.Key("tree");
    folder(m_Root);
    w.Array("rows", [&] {
        // Record i belongs to m_RowNodes[i], as RefreshFileList adds both together. The rows are
        // therefore written in the order of the children, whatever column the list is sorted by.
        for (std::size_t i = 0; i < m_RowNodes.size(); ++i) {
            const BurnerFile& node = *m_RowNodes[i];
            wk::ReportRecord* record =
                const_cast<wk::ReportControl&>(m_List).GetRecords()->GetAt(int(i));
            // Reads the text the list really holds, and gives an empty text when the record or the
            // cell is not there.
            const auto cell = [&](int c) {
                wk::ReportItem* item = record ? record->GetItem(c) : nullptr;
                return item ? item->GetCaption(nullptr) : std::string();
            };
            w.BeginObject()
                .String("name", cell(0))
                .String("size", cell(1))
                .String("modified", cell(2))
                .String("source", cell(3))
                .Bool("folder", node.isFolder)
                .EndObject();
        }
    });
    const auto texts = DiscInfoTexts(m_nMediaType, m_nDiscState, strings);
    w.String("disc", texts.first).String("state", texts.second);
    auto& combo = const_cast<wk::ComboBox&>(m_DriveCombo);
    w.Array("drives", [&] {
        for (int i = 0; combo.m_hWnd && i < combo.GetCount(); ++i)
            w.String(combo.GetLBText(i));
    });
    // No label being edited leads to a null node and so to an empty name.
    const BurnerFile* editing = m_Tree.m_hWnd ? NodeOfTreeItem(m_Tree.GetEditItem()) : nullptr;
    w.String("tree_editing", editing ? editing->name : std::string())
        .Bool("shortcuts", m_bShortcuts);
    RECT treeRect{};
    if (m_Tree.m_hWnd)
        m_Tree.GetClientRect(&treeRect);
    w.Int("splitter_window", m_Splitter.m_hWnd)
        .Rect("split_bar", m_Splitter.GetVertBarRect())
        .Int("tree_width", treeRect.right);
    w.Int("window", m_hWnd)
        .Int("list_window", m_List.m_hWnd)
        .Int("tree_window", m_Tree.m_hWnd)
        .Int("drive", combo.m_hWnd ? combo.GetCurSel() : -1)
        .Bool("burning", IsBurning())
        .Bool("must_clear", m_bMustClear)
        .Int("used_blocks", m_nUsedBlocks)
        .String("pending_dvd", m_strPendingDvd)
        .String("image_file", m_strImageFile);
}

} // namespace qc::ui::burner
