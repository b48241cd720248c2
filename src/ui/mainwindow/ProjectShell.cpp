/*
 * Keeps a project tree as plain data that can be written out as nested JSON, and wraps two
 * dialogs: a cancellable progress box and a file chooser. Tree items live in a map keyed by id,
 * while a separate list holds their insertion order; both must change together, because lookups
 * made from the list assume the map has the id. Parent id 0 stands for the root level. Progress
 * callers set range, base and step first, then send positions, which redraw the bar.
 */
#include "ui/mainwindow/ProjectShell.h"

#include <algorithm>

#include "model/project/Project.h"
#include "platform/win/Log.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/Controls.h"
#include "ui/automation/JsonWriter.h"
#include "ui/controls/DialogKit.h"

namespace qc::ui {

// ---- tree

TreeItem CProjectsTreeModel::InsertItem(TreeItem parent, const std::string& text, int image,
                                        int selectedImage) {
    // A non-zero parent must already exist; otherwise nothing is added and 0 comes back. Parent 0
    // skips the check and gives a top-level item.
    if (parent && !Find(parent))
        return 0;
    const TreeItem item = m_Next++;
    Item entry;
    entry.parent = parent;
    entry.text = text;
    entry.image = image;
    entry.selectedImage = selectedImage;
    m_Items[item] = entry;
    m_Order.push_back(item);
    return item;
}

void CProjectsTreeModel::DeleteItem(TreeItem item) {
    if (!Find(item))
        return;
    // Children go first, while their parent links can still be followed. GetChildren returns a
    // separate vector, so the recursive calls can shrink m_Order without disturbing this loop.
    for (TreeItem child : GetChildren(item))
        DeleteItem(child);
    m_Items.erase(item);
    m_Order.erase(std::remove(m_Order.begin(), m_Order.end(), item), m_Order.end());
    // Since this runs for each descendant too, deleting an ancestor of the selected item also
    // clears the selection.
    if (m_Selected == item)
        m_Selected = 0;
}

CProjectsTreeModel::Item* CProjectsTreeModel::FindMutable(TreeItem item) {
    auto it = m_Items.find(item);
    return it == m_Items.end() ? nullptr : &it->second;
}

const CProjectsTreeModel::Item* CProjectsTreeModel::Find(TreeItem item) const {
    auto it = m_Items.find(item);
    return it == m_Items.end() ? nullptr : &it->second;
}

void CProjectsTreeModel::SetItemText(TreeItem item, const std::string& text) {
    if (Item* i = FindMutable(item))
        i->text = text;
}

void CProjectsTreeModel::SetItemData(TreeItem item, const void* data) {
    if (Item* i = FindMutable(item))
        i->data = data;
}

void CProjectsTreeModel::SetItemBold(TreeItem item, bool bold) {
    if (Item* i = FindMutable(item))
        i->bold = bold;
}

void CProjectsTreeModel::SetItemColor(TreeItem item, std::uint32_t color) {
    if (Item* i = FindMutable(item))
        i->color = color;
}

void CProjectsTreeModel::Expand(TreeItem item) {
    if (Item* i = FindMutable(item))
        i->expanded = true;
}

// Scans the whole order list, so siblings come out in insertion order and the cost grows with the
// total item count, not the number of children.
std::vector<TreeItem> CProjectsTreeModel::GetChildren(TreeItem parent) const {
    std::vector<TreeItem> children;
    for (TreeItem item : m_Order)
        if (m_Items.at(item).parent == parent)
            children.push_back(item);
    return children;
}

// Writes one array per level and recurses for the value of "children", so a leaf gets an empty
// array. "grey" is true for any colour other than the default.
void CProjectsTreeModel::DescribeLevel(CJsonWriter& w, TreeItem parent) const {
    w.Array([&] {
        for (TreeItem item : GetChildren(parent)) {
            const Item& i = m_Items.at(item);
            w.BeginObject()
                .String("text", i.text)
                .Int("image", i.image)
                .Int("selected_image", i.selectedImage)
                .Bool("bold", i.bold)
                .Bool("grey", i.color != kDefaultColor)
                .Bool("selected", m_Selected == item)
                .Bool("expanded", i.expanded)
                .Key("children");
            DescribeLevel(w, item);
            w.EndObject();
        }
    });
}

void CProjectsTreeModel::Describe(CJsonWriter& w) const {
    DescribeLevel(w, 0);
}

// ---- progress over a modeless task dialog

namespace {

class CTaskProgress : public IProgressPort {
public:
    explicit CTaskProgress(wk::Wnd* owner) {
        m_Dialog.EnableCancellation(true);
        m_Dialog.SetCommonButtons(wk::TDCBF_CANCEL_BUTTON);
        m_Dialog.ShowProgressBar(true);
        m_Dialog.Create(owner);
        m_Dialog.SetProgressBarRange(0, 100);
    }
    ~CTaskProgress() override { Destroy(); }
    void SetPos(int pos) override {
        m_Pos = pos;
        Show();
    }
    // At least 1, because Show divides by it. The bar itself moves only at the next SetPos.
    void SetRange(int range) override { m_Range = std::max(1, range); }
    void SetBase(int base) override { m_Base = base; }
    void SetStep(double step) override { m_Step = step; }
    // The stored flag keeps the answer available after Destroy has closed the window.
    bool IsCancelled() const override {
        return m_Cancelled || m_Dialog.GetClosingButton() == wk::IDCANCEL;
    }
    void PumpMessages() override {
        if (wk::App* app = wk::App::Get())
            app->PumpAll();
    }
    void SetText(const std::string& text) override { m_Dialog.SetContent(text); }
    void SetLiveText(bool live) override { m_Live = live; }
    void Destroy() override {
        if (m_Dialog.IsWindow()) {
            // Must be read before the window goes, so that a cancel is remembered. A second
            // Destroy finds no window and does nothing.
            m_Cancelled = IsCancelled();
            m_Dialog.DestroyWindow();
        }
    }

private:
    // Scales the position to a percentage: base 50, position 20, step 0.5 and range 200 give 60 *
    // 100 / 200 = 30. A step of zero or less counts as 1, and overshoot stays at 100. Messages are
    // pumped here only in live mode; otherwise the caller has to call PumpMessages.
    void Show() {
        if (m_Dialog.IsWindow())
            m_Dialog.SetProgressBarPos(int(std::clamp(
                (m_Base + m_Pos * (m_Step > 0 ? m_Step : 1.0)) * 100.0 / m_Range, 0.0, 100.0)));
        if (m_Live)
            PumpMessages();
    }
    wk::TaskDialog m_Dialog;
    int m_Pos = 0, m_Range = 100, m_Base = 0;
    double m_Step = 0;
    bool m_Live = false;
    bool m_Cancelled = false;
};

} // namespace

std::unique_ptr<IProgressPort> MakeTaskProgress(wk::Wnd* owner) {
    return std::make_unique<CTaskProgress>(owner);
}

std::vector<std::string> ChooseWithFileDialog(const FileChoice& choice, wk::Wnd* owner) {
    wk::FileDialog dialog(choice.open, choice.defExt, choice.fileName, choice.flags, choice.filter,
                          owner);
    // Any result other than OK yields an empty list, so callers can treat empty as nothing chosen.
    if (dialog.DoModal() != wk::IDOK)
        return {};
    return dialog.GetPathNames();
}

} // namespace qc::ui
