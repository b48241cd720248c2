/*
 * Runs a dialog page that lists transition categories in a tree and the scenes of the chosen one
 * in a list, and plays the selected scene in a preview. Control runs from Refresh to ShowCategory
 * to SelectTransition, and clicks enter the same chain at the matching step. The choice lives in
 * the application parameters UsedTransitionCat and UsedTransition, while m_Remembered holds the
 * last index for each category. m_bFilling marks changes the code makes itself, so that the
 * notification handlers ignore them.
 */
#include "ui/wizards/EffectsFileWizard.h"

#include <algorithm>
#include <filesystem>

#include "base/appbase/Languages.h"
#include "base/appparams/AppParameters.h"
#include "model/project/Scene.h"
#include "platform/window/core/Controls.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"
#include "ui/wizards/FileWizardBG.h"

namespace qc::ui {
namespace {
namespace fs = std::filesystem;

wk::DialogTemplate MakeEffectsTemplate() {
    using namespace dlg;
    wk::DialogTemplate t;
    t.caption = Key("FileWizard.TransitionsPage", "Transitions");
    t.size = SIZE{746, 140};
    t.style = wk::WS_CHILD | wk::WS_VISIBLE;
    t.items = {
        Item(CEffectsFileWizard::kTree, wk::kTreeViewClass, RECT{0, 0, 150, 140},
             wk::WS_BORDER | wk::WS_TABSTOP),
        Item(CEffectsFileWizard::kList, wk::kListBoxClass, RECT{155, 0, 746, 140},
             wk::WS_BORDER | wk::WS_VSCROLL | wk::WS_TABSTOP),
    };
    return t;
}

// The localized title comes first, for scenes that are CSceneSettings; if that is empty the plain
// title is used, and a null scene gives an empty caption.
std::string SceneCaption(const project::SceneRef& scene) {
    std::string caption;
    if (auto* settings = dynamic_cast<project::CSceneSettings*>(scene.Get()))
        caption = base::PickLocalizedText("en", settings->GetTitleTranslation());
    return caption.empty() && scene ? scene->GetTitle() : caption;
}

// Gives TransitionTemplateProjects a list to return by reference when there are no application
// settings.
std::vector<project::ProjectRef> g_Fallback;

} // namespace

std::string UserTransitionsFolder() {
    settings::CAppSettings* app = settings::GetAppSettingsPointer();
    return app && !app->GetUserTemplateFolder().empty()
               ? app->GetUserTemplateFolder() + "Transitions/"
               : std::string();
}

// The caller gets a reference to the application's own list, which a later reload changes; Refresh
// therefore works on a copy.
std::vector<project::ProjectRef>& TransitionTemplateProjects(bool reload) {
    settings::CAppSettings* app = settings::GetAppSettingsPointer();
    if (!app)
        return g_Fallback;
    if (reload || !app->m_TransitionTemplatesLoaded) {
        // The program's transitions (with their strong copies), then the user's imported ones.
        app->ReleaseTransitionTemplates();
        app->LoadTransitionTemplates();
        for (const project::ProjectRef& p : LoadTemplateProjects(UserTransitionsFolder()))
            app->m_TransitionTemplates.push_back(p);
        app->m_TransitionTemplatesLoaded = true;
    }
    return app->m_TransitionTemplates;
}

bool TransitionTemplatesLoaded() {
    settings::CAppSettings* app = settings::GetAppSettingsPointer();
    // Without application settings there is nothing to load, so this counts as loaded.
    return !app || app->m_TransitionTemplatesLoaded;
}

WK_BEGIN_MESSAGE_MAP(CEffectsFileWizard, wk::Dialog)
WK_ON_NOTIFY(wk::TVN_SELCHANGED, CEffectsFileWizard::kTree, OnTreeChanged)
WK_ON_LBN_SELCHANGE(CEffectsFileWizard::kList, OnListChanged)
WK_ON_CONTROL(wk::LBN_DBLCLK, CEffectsFileWizard::kList, OnListDoubleClick)
WK_END_MESSAGE_MAP()

CEffectsFileWizard::CEffectsFileWizard(wk::Wnd* parent)
    : wk::Dialog(IDD_EFFECTS_FILE_WIZARD, parent) {
    dlg::EnsureTemplate(IDD_EFFECTS_FILE_WIZARD, MakeEffectsTemplate);
}

BOOL CEffectsFileWizard::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    // The list and the preview page side by side, divided by a splitter bar.
    wk::Wnd* list = nullptr;
    // Once subclassed, m_ListBox stands for the template's list control, and the splitter can be
    // given it as its left pane.
    if (wk::HWND h = GetDlgItemHwnd(kList); h && m_ListBox.SubclassWindow(h))
        list = &m_ListBox;
    if (list && m_Preview.Create(IDD_PREVIEW_FILE_WIZARD, this)) {
        RECT r{};
        list->GetWindowRect(&r);
        ScreenToClient(&r);
        // Leaves the preview a 4:3 picture at the list's height plus 40. A list 591 wide and 140
        // high gives 140 * 4 / 3 + 40 = 226, so the split goes to 365; the list keeps at least 40.
        const int previewW = (r.bottom - r.top) * 4 / 3 + 40;
        m_Splitter.Create(CSSplitter::kVertical | wk::WS_CHILD | wk::WS_VISIBLE, this, list,
                          &m_Preview, kSplitter, r, 40, 40);
        m_Splitter.SetSplitPosition(std::max(40, int(r.right - r.left) - previewW));
        m_Preview.ShowWindow(wk::SW_SHOW);
        SetResize(kSplitter, 0, 0, 1, 1);
    } else {
        // Without a preview page there is no splitter, and the list itself takes up the change in
        // size.
        SetResize(kList, 0, 0, 1, 1);
    }
    SetResize(kTree, 0, 0, 0, 1);
    Refresh();
    return TRUE;
}

wk::ListBox* CEffectsFileWizard::List() {
    // The splitter holds the list once the page is initialised.
    if (m_ListBox.GetSafeHwnd())
        return &m_ListBox;
    return m_hWnd ? static_cast<wk::ListBox*>(GetDlgItem(kList)) : nullptr;
}

void CEffectsFileWizard::Done() {
    if (m_Preview.GetSafeHwnd())
        m_Preview.StopPreview();
}

// A stored category outside the present list falls back to 0. The stored transition is then
// remembered for that category and the others start at 0. Without a window it stops after this
// bookkeeping; OnInitDialog calls it again once the controls exist.
void CEffectsFileWizard::Refresh() {
    m_Categories = categories ? categories() : TransitionTemplateProjects();
    settings::AppParams& params = settings::GetAppParams();
    if (params.UsedTransitionCat < 0 || params.UsedTransitionCat >= int(m_Categories.size()))
        params.UsedTransitionCat = 0;
    m_Remembered.assign(m_Categories.size(), 0);
    if (!m_Remembered.empty())
        m_Remembered[std::size_t(params.UsedTransitionCat)] = std::max(0, params.UsedTransition);
    if (!m_hWnd)
        return;
    FillTree();
    m_nCategory = -1;
    if (m_Categories.empty()) {
        List()->ResetContent();
        return;
    }
    ShowCategory(params.UsedTransitionCat);
}

void CEffectsFileWizard::FillTree() {
    auto* tree = static_cast<wk::TreeCtrl*>(GetDlgItem(kTree));
    // Deleting and inserting items can raise selection notices, which OnTreeChanged must not take
    // for a user's choice.
    dlg::Busy busy(m_bFilling);
    tree->DeleteAllItems();
    m_Items.clear();
    for (std::size_t i = 0; i < m_Categories.size(); ++i) {
        std::string name = m_Categories[i]->GetTitle();
        // An untitled project is listed under its file name without folder and extension.
        if (name.empty())
            name = fs::path(m_Categories[i]->GetFilePath()).stem().string();
        m_Items.push_back(tree->InsertItem(name));
        tree->SetItemData(m_Items.back(), LPARAM(i));
    }
}

int CEffectsFileWizard::GetTransition() const {
    const auto* list = const_cast<CEffectsFileWizard*>(this)->List();
    return list ? list->GetCurSel() : -1;
}

project::CScene* CEffectsFileWizard::GetCurrentScene() const {
    if (m_nCategory < 0 || m_nCategory >= int(m_Categories.size()))
        return nullptr;
    const project::ProjectRef& p = m_Categories[std::size_t(m_nCategory)];
    // Without a window there is no list selection to ask, so the stored index is used.
    const int index = m_hWnd ? GetTransition() : settings::GetAppParams().UsedTransition;
    if (index < 0 || index >= int(p->GetScenes().size()))
        return nullptr;
    return dynamic_cast<project::CScene*>(p->GetScene(index).Get());
}

// Needs the window, since it fills the tree and list controls. An index out of range changes
// nothing.
void CEffectsFileWizard::ShowCategory(int category) {
    if (category < 0 || category >= int(m_Categories.size()))
        return;
    settings::AppParams& params = settings::GetAppParams();
    // The remembered transition is taken over just when the category changes, so showing the
    // stored category again keeps the stored transition. This has to come before SelectTransition,
    // which reads UsedTransition and overwrites the remembered index.
    if (category != params.UsedTransitionCat) {
        params.UsedTransitionCat = category;
        params.UsedTransition = m_Remembered[std::size_t(category)];
    }
    m_nCategory = category;
    {
        dlg::Busy busy(m_bFilling);
        auto* tree = static_cast<wk::TreeCtrl*>(GetDlgItem(kTree));
        tree->SelectItem(m_Items[std::size_t(category)]);
        auto* list = List();
        list->ResetContent();
        const project::ProjectRef& p = m_Categories[std::size_t(category)];
        for (std::size_t i = 0; i < p->GetScenes().size(); ++i)
            list->AddString(SceneCaption(p->GetScene(int(i))));
    }
    SelectTransition(params.UsedTransition);
    base::SaveAppSetting(nullptr, &params.UsedTransitionCat, -1);
}

// Stores, saves and previews a choice, also when the index is already selected, which lets a
// repeated click play it again. With an index outside the list, as in an empty category, nothing
// is saved or played and onPreview is not called.
void CEffectsFileWizard::SelectTransition(int index) {
    auto* list = List();
    if (!list || index < 0 || index >= list->GetCount())
        return;
    settings::AppParams& params = settings::GetAppParams();
    params.UsedTransition = index;
    if (m_nCategory >= 0 && m_nCategory < int(m_Remembered.size()))
        m_Remembered[std::size_t(m_nCategory)] = index;
    {
        dlg::Busy busy(m_bFilling);
        if (list->GetCurSel() != index)
            list->SetCurSel(index);
    }
    base::SaveAppSetting(nullptr, &params.UsedTransition, -1);
    project::CScene* scene = GetCurrentScene();
    // A transition plays at once, scaled, over its whole length.
    if (scene && m_Preview.GetSafeHwnd() && m_nCategory >= 0)
        m_Preview.PlayScene(m_Categories[std::size_t(m_nCategory)].Get(), scene, 0,
                            scene->GetDuration(), true, true, -1);
    if (onPreview)
        onPreview(scene);
}

void CEffectsFileWizard::OnTreeChanged(wk::NMHDR*, LRESULT*) {
    // ShowCategory selects a tree item itself; without this check that selection would lead back
    // into ShowCategory.
    if (m_bFilling)
        return;
    auto* tree = static_cast<wk::TreeCtrl*>(GetDlgItem(kTree));
    const wk::HTREEITEM item = tree->GetSelectedItem();
    for (std::size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i] == item)
            ShowCategory(int(i));
}

void CEffectsFileWizard::OnListChanged() {
    if (m_bFilling)
        return;
    const int sel = GetTransition();
    // A click on empty space keeps the selection; a click on the selected one previews again.
    SelectTransition(sel >= 0 ? sel : std::max(0, settings::GetAppParams().UsedTransition));
}

void CEffectsFileWizard::OnListDoubleClick() {
    // A double click only selects: the page has no buttons of its own.
    OnListChanged();
}

} // namespace qc::ui
