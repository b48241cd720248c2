// Animation mode of the object editor: the frames of a copy of an animation resource in a list,
// reordered, added from picture files and deleted; the work area shows the animation.

#include <filesystem>
#include <set>

#include "platform/win/Text.h"
#include "platform/window/core/PropertyGridItems.h"
#include "ui/controls/DialogKit.h"
#include "ui/dialogs/AnimationFrameOps.h"
#include "ui/dialogs/CroppingEditorDlg.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/taskmessage/MessageBoxes.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {

namespace {

// These ids serve both as the control ids of the buttons and as the item ids looked up in menu
// 270. The position in the array also picks the entry of m_FrameButtons, so the two must stay
// equal in length.
constexpr UINT kCommands[] = {CCroppingEditor::kAddImages,    CCroppingEditor::kInsertImages,
                              CCroppingEditor::kDeleteImages, CCroppingEditor::kDeleteAllImages,
                              CCroppingEditor::kSelectAll,    CCroppingEditor::kUp,
                              CCroppingEditor::kDown,         CCroppingEditor::kTop,
                              CCroppingEditor::kBottom};
constexpr const char* kImageFilter =
    "All Image Files (*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff;*.webp)|"
    "*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff;*.webp|All Files (*.*)|*.*||";
constexpr DWORD kQuestionYesNo = 0x506;
constexpr DWORD kNoColumnHeader = 0x4000, kShowSelectionAlways = 0x0008;

// A null frame counts as 0 rather than being left out, so that indexes into the result match
// indexes into the frame list.
std::vector<int> Durations(const std::vector<AnimationFrameRef>& frames) {
    std::vector<int> d;
    for (const auto& f : frames)
        d.push_back(f ? f->m_nDuration : 0);
    return d;
}

// The frames reordered by an operation on their plain pointers.
template <class Op>
std::vector<AnimationFrameRef> Reordered(const std::vector<AnimationFrameRef>& frames, Op op) {
    // The operation sees bare pointers, so frames are compared by identity and not by content. The
    // old list still holds the frames while the new references are made, which keeps the pointers
    // valid until the caller assigns the result.
    std::vector<CAnimationFrameInfo*> plain;
    for (const auto& f : frames)
        plain.push_back(f.Get());
    std::vector<AnimationFrameRef> out;
    for (CAnimationFrameInfo* f : op(plain))
        out.push_back(AnimationFrameRef(f));
    return out;
}

// An index one past the last frame makes FrameStart add up all durations: 3, 5 and 2 give 10.
int TotalDuration(const std::vector<AnimationFrameRef>& frames) {
    return FrameStart(Durations(frames), int(frames.size()));
}

} // namespace

// Sets up the copy, then the list, then the buttons, and fills them last: RefreshFrameList returns
// early without a list window or a copy, and it finds the buttons by their ids.
void CCroppingEditor::InitAnimationMode() {
    if (!m_pSourceAnimation)
        return;
    // A copy that already exists is kept, so edits made to it are not replaced by the source's
    // frames.
    if (!m_pEditedAnimation) {
        ResourceObjectRef copy = m_pSourceAnimation->CreateCopy();
        // The cast gives null if the copy is not an animation; the methods that change frames then
        // return early.
        m_pEditedAnimation =
            MyMem::TRefPtr<CResourceAnimation>(dynamic_cast<CResourceAnimation*>(copy.Get()));
    }
    SetWindowText(m_pSourceAnimation->GetNameWithID());
    m_FrameList.Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_BORDER | wk::LVS_REPORT |
                           kNoColumnHeader | kShowSelectionAlways,
                       RECT{0, 0, 200, 200}, this, kFrameList);
    m_FrameList.InsertColumn(0, "", wk::LVCFMT_LEFT, 800);
    for (std::size_t i = 0; i < std::size(kCommands); ++i)
        m_FrameButtons[i].Create(GetMenuItemCaption(270, kCommands[i], wk::MF_BYCOMMAND),
                                 wk::WS_CHILD | wk::WS_VISIBLE | wk::BS_PUSHBUTTON,
                                 RECT{0, 0, 60, 20}, this, kCommands[i]);
    RefreshFrameList();
}

// The texts as displayed, with the animation's name first, so frame i is at index i + 1.
std::vector<std::string> CCroppingEditor::GetFrameRows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < m_FrameList.GetItemCount(); ++i)
        rows.push_back(m_FrameList.GetItemText(i, 0));
    return rows;
}

// Writes the whole list anew from the edited copy. Row 0 is the animation and row i + 1 is frame
// i, a shift that the selection and cursor code relies on. Removing the items also drops their
// selected state, so callers that want to keep a selection must set it again with SelectFrameRows.
void CCroppingEditor::RefreshFrameList() {
    if (!m_FrameList.m_hWnd || !m_pEditedAnimation)
        return;
    m_FrameList.DeleteAllItems();
    m_FrameList.InsertItem(0, m_pSourceAnimation ? m_pSourceAnimation->GetNameWithID() : "");
    const auto& frames = m_pEditedAnimation->GetFrames();
    const std::string unit = dlg::Str(27262, "frames");
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const CAnimationFrameInfo& f = *frames[i];
        // A picture held in the stream, or one without a file name, gets a fixed label; otherwise
        // the folder part is cut off. A second frame from b.png lasting 5 reads "2. b.png, 5
        // frames" with the fallback unit.
        const std::string name = f.m_bObjectInStream || f.m_strFileName.empty()
                                     ? std::string("Embeded.png")
                                     : std::filesystem::path(f.m_strFileName).filename().string();
        m_FrameList.InsertItem(int(i) + 1, text::Format("%i. %s, %i %s", int(i) + 1, name.c_str(),
                                                        f.m_nDuration, unit.c_str()));
    }
    for (UINT id : kCommands)
        if (wk::Wnd* b = GetDlgItem(id))
            b->EnableWindow(IsOperationEnabled(id));
}

// Replaces the selection instead of adding to it. Row numbers outside the list are ignored, and an
// empty vector clears the selection. The buttons are updated here because their state depends on
// which rows are selected.
void CCroppingEditor::SelectFrameRows(const std::vector<int>& rows) {
    for (int i = 0; i < m_FrameList.GetItemCount(); ++i)
        m_FrameList.SetItemState(i, 0, wk::LVIS_SELECTED);
    for (int r : rows)
        if (r >= 0 && r < m_FrameList.GetItemCount())
            m_FrameList.SetItemState(r, wk::LVIS_SELECTED, wk::LVIS_SELECTED);
    for (UINT id : kCommands)
        if (wk::Wnd* b = GetDlgItem(id))
            b->EnableWindow(IsOperationEnabled(id));
}

// The frames come in list order, whatever order they were picked in, so front() is the topmost
// one. Row 0 is skipped because it stands for the animation, and row r gives frame r - 1.
std::vector<AnimationFrameRef> CCroppingEditor::SelectedFrames() const {
    std::vector<AnimationFrameRef> out;
    if (!m_pEditedAnimation)
        return out;
    const auto& frames = m_pEditedAnimation->GetFrames();
    for (int r = m_FrameList.GetNextSelected(-1); r >= 0; r = m_FrameList.GetNextSelected(r))
        if (r >= 1 && r - 1 < int(frames.size()))
            out.push_back(frames[std::size_t(r - 1)]);
    return out;
}

// The commands listed first need no selection. The others need at least one selected frame and row
// 0 unselected: with rows 0 and 2 selected, Up is disabled, although frame 1 is among the selected
// ones.
bool CCroppingEditor::IsOperationEnabled(UINT command) const {
    if (command == kSelectAll || command == kAddImages || command == kDeleteAllImages)
        return true;
    const bool rowZero = m_FrameList.m_hWnd &&
                         (m_FrameList.GetItemState(0, wk::LVIS_SELECTED) & wk::LVIS_SELECTED) != 0;
    return !rowZero && !SelectedFrames().empty();
}

// Makes the row the whole selection and moves the time cursor to the start of its frame. With
// durations 3, 5 and 2, row 3 gives 8; row 0 leaves the cursor where it was. The selection is set
// first because SelectedFrames and FillFrameGrid read it.
void CCroppingEditor::OnFrameRowClicked(int row) {
    if (!m_pEditedAnimation)
        return;
    SelectFrameRows({row});
    if (row >= 1)
        m_nCursorPosition = FrameStart(Durations(m_pEditedAnimation->GetFrames()), row - 1);
    if (m_pPane->m_hWnd)
        m_pPane->SetCursor(m_nCursorPosition);
    RefreshPropertyGrid();
}

void CCroppingEditor::OnFrameListClick(wk::NMHDR* nm, LRESULT* result) {
    *result = 0;
    const auto* item = reinterpret_cast<const wk::NMLISTVIEW*>(nm);
    // The item index is -1 when the click hits no row; then the buttons are updated and nothing
    // else happens.
    if (item && item->iItem >= 0) {
        if (m_nMode == 1) {
            SelectObjectRow(item->iItem);
            if (item->iItem == 1) // the add-effect row
                ShowObjectContextMenu();
        } else {
            OnFrameRowClicked(item->iItem);
        }
    }
    OnFrameListChanged();
}

void CCroppingEditor::OnFrameListRightClick(wk::NMHDR* nm, LRESULT* result) {
    *result = 0;
    const auto* item = reinterpret_cast<const wk::NMLISTVIEW*>(nm);
    if (m_nMode == 1) {
        // In object mode the menu opens even when no row was hit, with the selection left as it
        // was.
        if (item && item->iItem >= 0)
            SelectObjectRow(item->iItem);
        ShowObjectContextMenu();
        return;
    }
    // Animation mode: the frame commands of menu 270 ("Show menu").
    const UINT command = dlg::PopupMenuResource(270, this);
    // Zero means that nothing was chosen. The choice passes the same test as the buttons, so a
    // command that needs a selected frame does nothing without one.
    if (command && IsOperationEnabled(command))
        OnObjectOperation(command);
}

void CCroppingEditor::OnFrameListChanged() {
    for (UINT id : kCommands)
        if (wk::Wnd* b = GetDlgItem(id))
            b->EnableWindow(IsOperationEnabled(id));
}

// Both modes share the command ids, so the mode decides which handler gets them.
void CCroppingEditor::OnFrameCommand(UINT id) {
    if (m_nMode == 1)
        OnObjectModeCommand(id);
    else
        OnObjectOperation(id);
}

// Takes the files waiting in m_PendingFiles, or asks for some when there are none. False means
// that the dialog was cancelled; the result is true even if no file could be made into a frame.
bool CCroppingEditor::AddImages(bool insert) {
    std::vector<std::string> files = std::move(m_PendingFiles);
    // A moved-from vector has unspecified contents, so it is cleared to keep the same files from
    // being added again by the next call.
    m_PendingFiles.clear();
    if (files.empty()) {
        COpenFileDialog dialog(
            "", "", wk::OFN_FILEMUSTEXIST | wk::OFN_ALLOWMULTISELECT | wk::OFN_HIDEREADONLY,
            kImageFilter, this);
        if (dialog.DoModal() != wk::IDOK)
            return false;
        files = dialog.GetPathNames();
    }
    auto& frames = m_pEditedAnimation->GetFrames();
    std::vector<AnimationFrameRef> added;
    for (const std::string& path : files) {
        AnimationFrameRef frame = m_pEditedAnimation->MakeFrameFromFile(path);
        if (!frame) {
            const std::string name = std::filesystem::path(path).filename().string();
            // Yes goes on with the next file. Any other answer stops the loop, but the frames made
            // so far are still inserted.
            if (MessageBoxIdFormat(24004, kQuestionYesNo, this, name.c_str()) != wk::IDYES)
                break;
            continue;
        }
        // A new frame starts out covering the animation's whole image area.
        frame->m_nDrawPosX = frame->m_nDrawPosY = 0;
        frame->m_nDrawSizeCX = m_pEditedAnimation->m_nImageSizeCX;
        frame->m_nDrawSizeCY = m_pEditedAnimation->m_nImageSizeCY;
        added.push_back(frame);
    }
    // Before the first selected frame, or at the end.
    std::size_t at = frames.size();
    // The list still matches the frames here, so the selected rows can be turned into frames. With
    // rows 2 and 4 selected, the new frames go in at index 1.
    if (insert) {
        const std::vector<AnimationFrameRef> selected = SelectedFrames();
        if (!selected.empty())
            at = std::size_t(std::find(frames.begin(), frames.end(), selected.front()) -
                             frames.begin());
    }
    // This has to come before the removal below, because the position was counted with the stored
    // pictures still in the list.
    frames.insert(frames.begin() + std::ptrdiff_t(at), added.begin(), added.end());
    // Stored pictures give way to the files.
    if (!added.empty())
        frames.erase(
            std::remove_if(frames.begin(), frames.end(),
                           [](const AnimationFrameRef& f) { return f && f->m_bObjectInStream; }),
            frames.end());
    return true;
}

// Runs one command on the frames of the edited copy. The commands that change frames end in
// AfterFrameCommand, which brings the list, selection, cursor and work area up to date. False
// means that the command was refused, cancelled or unknown.
bool CCroppingEditor::OnObjectOperation(UINT command) {
    if (m_nMode != 2 || !m_pEditedAnimation || !IsOperationEnabled(command))
        return false;
    auto& frames = m_pEditedAnimation->GetFrames();
    // Held as references, not row numbers: the selection can be found again after a reordering,
    // and deleted frames stay alive until AfterFrameCommand has looked for them.
    const std::vector<AnimationFrameRef> before = SelectedFrames();
    std::set<CAnimationFrameInfo*> chosen;
    for (const auto& f : before)
        chosen.insert(f.Get());
    using Plain = std::vector<CAnimationFrameInfo*>;
    switch (command) {
    case kSelectAll: {
        std::vector<int> rows;
        // Rows start at 1 because a selected row 0 would disable the commands that work on
        // selected frames.
        for (std::size_t i = 0; i < frames.size(); ++i)
            rows.push_back(int(i) + 1);
        SelectFrameRows(rows);
        // The click moves the cursor to the first frame but cuts the selection down to that row,
        // so all rows are selected again afterwards.
        if (!frames.empty())
            OnFrameRowClicked(1), SelectFrameRows(rows);
        return true;
    }
    case kUp:
        frames = Reordered(frames, [&](const Plain& p) { return MoveFramesUp(p, chosen); });
        break;
    case kDown:
        frames = Reordered(frames, [&](const Plain& p) { return MoveFramesDown(p, chosen); });
        break;
    case kTop:
        frames =
            Reordered(frames, [&](const Plain& p) { return MoveFramesToEdge(p, chosen, true); });
        break;
    case kBottom:
        frames =
            Reordered(frames, [&](const Plain& p) { return MoveFramesToEdge(p, chosen, false); });
        break;
    case kAddImages:
    case kInsertImages:
        // A cancelled dialog leaves here, before the refresh, so the rows and their selection stay
        // untouched.
        if (!AddImages(command == kInsertImages))
            return false;
        break;
    case kDeleteImages:
        // Matching is by pointer, so another frame made from the same file stays.
        frames.erase(
            std::remove_if(frames.begin(), frames.end(),
                           [&](const AnimationFrameRef& f) { return chosen.count(f.Get()) != 0; }),
            frames.end());
        break;
    case kDeleteAllImages:
        frames.clear();
        break;
    default:
        return false;
    }
    AfterFrameCommand(before, command == kAddImages || command == kInsertImages);
    return true;
}

// The list is rebuilt first, then each earlier selected frame is looked up by identity to find its
// new row: a frame moved from index 2 to 1 is selected again at row 2. Deleted frames are not
// found and drop out.
void CCroppingEditor::AfterFrameCommand(const std::vector<AnimationFrameRef>& selectedBefore,
                                        bool) {
    RefreshFrameList();
    const auto& frames = m_pEditedAnimation->GetFrames();
    std::vector<int> rows;
    for (const AnimationFrameRef& f : selectedBefore) {
        const auto at = std::find(frames.begin(), frames.end(), f);
        if (at != frames.end())
            rows.push_back(int(at - frames.begin()) + 1);
    }
    SelectFrameRows(rows);
    if (!rows.empty())
        m_nCursorPosition = FrameStart(Durations(frames), rows.front() - 1);
    // When no earlier selected frame is left, the cursor keeps its time, which may now lie past
    // the end. A cursor at 9 with durations 3 and 5 remaining becomes 8; with no frames it becomes
    // 0.
    m_nCursorPosition = std::clamp(m_nCursorPosition, 0, std::max(0, TotalDuration(frames)));
    if (m_pPane->m_hWnd)
        m_pPane->RefreshAnimation();
}

// Shows the values of the first selected frame, although an edit is passed on for the whole
// selection. Each row is noted in m_FrameRows with its kind, which is how OnFrameGridChange tells
// what was edited. Rows are appended; nothing is cleared here.
void CCroppingEditor::FillFrameGrid() {
    const std::vector<AnimationFrameRef> frames = SelectedFrames();
    if (frames.empty() || !m_Grid.m_hWnd)
        return;
    const CAnimationFrameInfo& f = *frames.front();
    auto firstLine = [](UINT id, const char* fallback) {
        const std::string text = dlg::Str(id, fallback);
        // Without a line break, find returns npos and substr keeps the whole text.
        return text.substr(0, text.find('\n'));
    };
    using Item = AnimationFrameGrid::Item;
    wk::PGItem* coordinates = m_Grid.AddCategory(firstLine(26045, "Coordinates"));
    auto row = [&](wk::PGItem* parent, UINT id, const char* fallback, Item item, long value) {
        wk::PGItem* added =
            parent->AddChildItem(new wk::PGItemNumber(firstLine(id, fallback), value));
        m_FrameRows.emplace_back(added, int(item));
    };
    row(coordinates, 26672, "Left", Item::Left, f.m_nDrawPosX);
    row(coordinates, 26673, "Top", Item::Top, f.m_nDrawPosY);
    row(coordinates, 20043, "Width", Item::Width, f.m_nDrawSizeCX);
    row(coordinates, 20044, "Height", Item::Height, f.m_nDrawSizeCY);
    row(coordinates, 26061, "Duration (frames)", Item::Duration, f.m_nDuration);
    coordinates->Expand();
}

// Sets a value from code along the same path as an edit in the grid. False when the grid has no
// row of that kind.
bool CCroppingEditor::SetFrameGridValue(int item, long value) {
    for (auto& [row, kind] : m_FrameRows)
        if (kind == item) {
            // The number goes into the row first, because OnFrameGridChange reads it back from
            // there.
            static_cast<wk::PGItemNumber*>(row)->SetNumber(value);
            return OnFrameGridChange(row);
        }
    return false;
}

bool CCroppingEditor::OnFrameGridChange(wk::PGItem* item) {
    const auto found = std::find_if(m_FrameRows.begin(), m_FrameRows.end(),
                                    [item](const auto& r) { return r.first == item; });
    if (found == m_FrameRows.end() || !m_pEditedAnimation)
        return false;
    using Item = AnimationFrameGrid::Item;
    const Item kind = Item(found->second);
    long value = static_cast<wk::PGItemNumber*>(item)->GetNumber();
    // A duration of 0 or less becomes 1, so that an edited frame always takes up time; the other
    // kinds are passed on as entered.
    if (kind == Item::Duration)
        value = std::clamp<long>(value, 1, 1000000);
    AnimationFrameGrid aggregate;
    aggregate.m_Frames = SelectedFrames();
    // The old durations are noted before Apply so that the comparison after it can tell whether
    // any of them changed.
    for (auto& f : aggregate.m_Frames)
        f->m_nPrevDuration = f->m_nDuration;
    aggregate.Apply(kind, value, *m_pEditedAnimation);
    const bool durations = std::any_of(
        aggregate.m_Frames.begin(), aggregate.m_Frames.end(),
        [](const AnimationFrameRef& f) { return f->m_nPrevDuration != f->m_nDuration; });
    // Rows keep their selection while their texts are written again.
    std::vector<int> rows;
    // Collected before RefreshFrameList, which removes the items along with their selected state.
    for (int r = m_FrameList.GetNextSelected(-1); r >= 0; r = m_FrameList.GetNextSelected(r))
        rows.push_back(r);
    RefreshFrameList();
    SelectFrameRows(rows);
    // A change of position or size leaves the cursor alone. After a new duration it goes to the
    // start of the first selected frame: with 3, 5 and 2, changing the second to 8 puts it at 3.
    if (durations && !aggregate.m_Frames.empty()) {
        const auto& frames = m_pEditedAnimation->GetFrames();
        const auto first = std::find(frames.begin(), frames.end(), aggregate.m_Frames.front());
        m_nCursorPosition = FrameStart(Durations(frames), int(first - frames.begin()));
    }
    if (m_pPane->m_hWnd)
        m_pPane->RefreshAnimation();
    return true;
}

} // namespace qc::ui
