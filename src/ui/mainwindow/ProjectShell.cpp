#include "ui/mainwindow/ProjectShell.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "model/project/Project.h"
#include "platform/win/Log.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/Controls.h"
#include "ui/automation/JsonWriter.h"
#include "ui/dialogs/DialogKit.h"

namespace qc::ui {

namespace fs = std::filesystem;

// ---- tree

TreeItem CProjectsTreeModel::InsertItem(TreeItem parent, const std::string& text, int image,
                                        int selectedImage) {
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
    for (TreeItem child : GetChildren(item))
        DeleteItem(child);
    m_Items.erase(item);
    m_Order.erase(std::remove(m_Order.begin(), m_Order.end(), item), m_Order.end());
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

std::vector<TreeItem> CProjectsTreeModel::GetChildren(TreeItem parent) const {
    std::vector<TreeItem> children;
    for (TreeItem item : m_Order)
        if (m_Items.at(item).parent == parent)
            children.push_back(item);
    return children;
}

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
    void SetRange(int range) override { m_Range = std::max(1, range); }
    void SetBase(int base) override { m_Base = base; }
    void SetStep(double step) override { m_Step = step; }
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
            m_Cancelled = IsCancelled();
            m_Dialog.DestroyWindow();
        }
    }

private:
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
    if (dialog.DoModal() != wk::IDOK)
        return {};
    return dialog.GetPathNames();
}

// ---- wizard

namespace {
wk::DialogTemplate WizardTemplate() {
    wk::DialogTemplate t;
    t.caption = "New project";
    t.size = SIZE{260, 90};
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU;
    t.items = {
        {0xFFFF, wk::kStaticClass, "Create a new project with the default settings.",
         RECT{7, 7, 253, 30}, wk::WS_CHILD | wk::WS_VISIBLE},
        {wk::IDOK, wk::kButtonClass, "OK", RECT{146, 68, 196, 82},
         wk::WS_CHILD | wk::WS_VISIBLE | wk::BS_DEFPUSHBUTTON},
        {wk::IDCANCEL, wk::kButtonClass, "Cancel", RECT{203, 68, 253, 82},
         wk::WS_CHILD | wk::WS_VISIBLE},
    };
    return t;
}

} // namespace

CWizardProjectSettingsDlg::CWizardProjectSettingsDlg(project::CProject* project, int mode,
                                                     wk::Wnd* parent)
    : wk::Dialog(WizardTemplate(), parent), m_nMode(mode), m_pProject(project) {}

void CWizardProjectSettingsDlg::OnAutomationAnswer(const std::string& json) {
    if (const std::size_t at = json.find("\"mode\""); at != std::string::npos) {
        const std::size_t colon = json.find(':', at);
        if (colon != std::string::npos)
            m_nMode = std::atoi(json.c_str() + colon + 1);
    }
    for (std::string& file : dlg::JsonStrings(json, "files"))
        m_MediaFiles.push_back(std::move(file));
}

// ---- autosave copies

int AutoSavePeriodSeconds(int setting) {
    static const int periods[8] = {180, 300, 600, 900, 1200, 1800, 2700, 3600};
    return setting >= 1 && setting <= 8 ? periods[setting - 1] : 0;
}

int AutoSaveNumber(const std::string& name) {
    if (name.size() <= 8)
        return -1;
    int number = 0;
    for (std::size_t i = 8; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]));
         ++i) {
        if (number > 100000000)
            break;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

namespace {
bool IsAutoSaveCopyName(const std::string& name) {
    if (name.size() <= 14 || name.compare(0, 8, "autosave") != 0 ||
        name.compare(name.size() - 6, 6, ".vproj") != 0)
        return false;
    for (std::size_t i = 8; i < name.size() - 6; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

std::string PathHash(const std::string& path) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : path) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}
} // namespace

std::string AutoSaveFolder(const std::string& projectPath, const std::string& uid,
                           const std::string& appData) {
    const bool local = !projectPath.empty() && !project::IsCloudPath(projectPath);
    if (!local || !project::IsGuidShaped(uid))
        return appData + "AutoSave/" + PathHash(projectPath.empty() ? uid : projectPath) + "/";
    const fs::path path(projectPath);
    std::string folder = path.parent_path().string();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "AutoSave/" + path.stem().string() + "/" + uid + "/";
}

std::vector<std::string> ListAutoSaveNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 6 && name.compare(name.size() - 6, 6, ".vproj") == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int NextAutoSaveNumber(const std::vector<std::string>& names) {
    int largest = 0;
    for (const std::string& name : names)
        largest = std::max(largest, AutoSaveNumber(name));
    return largest + 1;
}

std::vector<std::string> AutoSaveCopiesToDelete(std::vector<std::string> names, int keep) {
    std::vector<std::string> out;
    while (!names.empty() && int(names.size()) >= keep) {
        std::size_t pick = names.size();
        int smallest = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const int n = AutoSaveNumber(names[i]);
            if (n >= 0 && (pick == names.size() || n < smallest))
                pick = i, smallest = n;
        }
        if (pick == names.size()) {
            // No name has a number: only a name of the copies' own form is ever deleted.
            if (IsAutoSaveCopyName(names.front()))
                out.push_back(names.front());
            names.erase(names.begin());
            continue;
        }
        out.push_back("autosave" + std::to_string(smallest) + ".vproj");
        names.erase(names.begin() + std::ptrdiff_t(pick));
    }
    return out;
}

std::time_t ProjectFileTime(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return 0;
    return std::max(st.st_mtime, st.st_atime);
}

} // namespace qc::ui
