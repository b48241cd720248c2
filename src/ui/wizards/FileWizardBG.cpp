/*
 * Lets the user pick a template project and one of its scenes, and import further template
 * projects. A tree lists the projects, and beside it a preview player sits above a list of scene
 * thumbnails; the nested child dialogs pass their events to CFileWizardBG. Choices from the tree,
 * the list, an import or automation go through ShowCategory and SelectTemplate, which write them
 * to AppParams at once, so the dialog result only tells whether the user confirmed. m_bFilling
 * mutes notifications caused by the code's own changes to the controls. Previews start only after
 * initialisation, when the dialog is visible.
 */
#include "ui/wizards/FileWizardBG.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "base/appbase/Languages.h"
#include "base/messages/Message.h"
#include "model/project/ProjectFileChoice.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"
#include "platform/win/SaveFile.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/ListHitTest.h"
#include "platform/window/core/Theme.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"
#include "ui/wizards/WizardProjectSettingsDlg.h"

namespace qc::ui {

namespace {
namespace fs = std::filesystem;

// The kPreview static only reserves a rectangle: OnInitDialog reads its position, hides it and
// puts the child dialog with the player and the list there.
wk::DialogTemplate MakeTemplate() {
    using namespace dlg;
    wk::DialogTemplate t;
    t.caption = "Templates";
    t.size = SIZE{360, 250};
    t.items = {
        Item(CFileWizardBG::kTree, wk::kTreeViewClass, RECT{7, 7, 120, 220},
             wk::WS_BORDER | wk::WS_TABSTOP),
        Item(CFileWizardBG::kPreview, wk::kStaticClass, RECT{127, 7, 353, 220}),
        Item(CFileWizardBG::kSeparator, wk::kStaticClass, RECT{7, 224, 353, 225}, wk::WS_BORDER),
        Button(CFileWizardBG::kImport, "Import templates...", RECT{7, 229, 100, 243}),
        Button(wk::IDOK, "Apply settings", RECT{228, 229, 298, 243}, wk::BS_DEFPUSHBUTTON),
        Button(wk::IDCANCEL, "Cancel", RECT{303, 229, 353, 243}),
    };
    return t;
}

// Sized like the kPreview rectangle of the main template: 353 - 127 = 226 wide and 220 - 7 = 213
// high. It has no items, because OnInitDialog of the child creates the splitter and its panes in
// code.
wk::DialogTemplate EffectsTemplate() {
    wk::DialogTemplate t;
    t.size = SIZE{226, 213};
    t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
    return t;
}

wk::DialogTemplate ListTemplate() {
    using namespace dlg;
    wk::DialogTemplate t;
    t.size = SIZE{226, 60};
    t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
    t.items = {
        Item(CFileWizardBG::kList, wk::kListViewClass, RECT{0, 0, 226, 60},
             wk::LVS_SINGLESEL | wk::WS_BORDER | wk::WS_VSCROLL | wk::WS_TABSTOP),
    };
    return t;
}

// Scales a length given for 96 dpi to the current horizontal resolution: at 144 dpi, Px(140) gives
// 210.
int Px(int v) {
    return wk::MulDiv(v, wk::Dpi().x, 96);
}

// Prefers the translated title of the scene settings and falls back to the scene's own title when
// that is empty or the scene is of another type. A null scene gives an empty caption.
std::string SceneCaption(const project::SceneRef& scene) {
    std::string caption;
    if (auto* settings = dynamic_cast<project::CSceneSettings*>(scene.Get()))
        caption = base::PickLocalizedText("en", settings->GetTitleTranslation());
    return caption.empty() && scene ? scene->GetTitle() : caption;
}

} // namespace

// Hands out a reference so that a caller can install its own picture source. Once one is set,
// TemplateThumbnail asks it alone and no longer looks at the application settings, even if it
// returns a null image.
std::function<gfx::Image(project::CProject*, int)>& TemplateThumbnailSource() {
    static std::function<gfx::Image(project::CProject*, int)> source;
    return source;
}

// Returns either a 100 x 70 picture or a null image. ShowCategory relies on the null image to
// leave the scene without a thumbnail.
gfx::Image TemplateThumbnail(project::CProject* category, int scene) {
    constexpr int kWidth = 100, kHeight = 70;
    gfx::Image out;
    if (TemplateThumbnailSource()) {
        out = TemplateThumbnailSource()(category, scene);
    } else if (settings::CAppSettings* app = settings::GetAppSettingsPointer()) {
        // An absent, empty or bitless preview leaves the result null. Rows are copied one by one
        // because the stride of the source may differ from width times 4.
        pixel::CBufferedImage* picture = app->GetTemplatePreview(category, scene, false);
        if (picture && picture->Width() > 0 && picture->Height() > 0 && picture->GetBits() &&
            out.Create(picture->Width(), picture->Height()))
            for (int y = 0; y < picture->Height(); ++y)
                std::memcpy(out.Row(y), picture->GetBits() + std::ptrdiff_t(y) * picture->Stride(),
                            std::size_t(picture->Width()) * 4);
    }
    if (out.IsNull() || (out.Width() == kWidth && out.Height() == kHeight))
        return out;
    // Every picture of one image list has the list's size.
    gfx::Image scaled(kWidth, kHeight);
    // Nearest-neighbour scaling that fills the whole thumbnail without keeping the aspect ratio.
    // With a source 200 pixels wide, x = 50 reads column 100 and the last x, 99, reads column 198,
    // so the lookup stays inside the source.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            scaled.SetPixel(x, y,
                            out.GetPixel(x * out.Width() / kWidth, y * out.Height() / kHeight));
    return scaled;
}

// Works on a copy, since ShowCategory keeps the plain and the highlighted picture side by side in
// one image list. A null image comes back unchanged.
gfx::Image HighlightedThumbnail(const gfx::Image& plain) {
    gfx::Image out = plain;
    if (out.IsNull())
        return out;
    const COLORREF c = wk::Theme::Get().GetColor(wk::ThemeColor::Highlight);
    const std::uint32_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    // The frame is a twentieth of the shorter side but at least one pixel: a 100 x 70 thumbnail
    // gets 70 / 20 = 3 pixels.
    const int w = out.Width(), h = out.Height(), frame = std::max(1, std::min(w, h) / 20);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = out.GetPixel(x, y);
            if (x < frame || y < frame || x >= w - frame || y >= h - frame) {
                out.SetPixel(x, y, 0xFF000000u | r << 16 | g << 8 | b);
                continue;
            }
            // A quarter of the highlight colour over the picture.
            auto mix = [](std::uint32_t v, std::uint32_t to) { return (3 * v + to) / 4; };
            // The alpha of the picture is kept. A mixed channel is at most (3 * 255 + 255) / 4 =
            // 255, so it can't spill into its neighbour; a value of 100 mixed towards 200 becomes
            // 125.
            out.SetPixel(x, y,
                         (p & 0xFF000000u) | mix(p >> 16 & 0xFF, r) << 16 |
                             mix(p >> 8 & 0xFF, g) << 8 | mix(p & 0xFF, b));
        }
    return out;
}

// The folder is worked out once and then kept; while the settings give none, it stays empty and
// the next call tries again. The name is appended without a separator, so the settings' folder has
// to end with one.
std::string& UserProjectTemplatesFolder() {
    static std::string folder;
    if (folder.empty())
        if (settings::CAppSettings* app = settings::GetAppSettingsPointer();
            app && !app->GetUserTemplateFolder().empty())
            folder = app->GetUserTemplateFolder() + "Projects/";
    return folder;
}

// Looks only at the folder itself, not at its subfolders. An empty or missing folder gives an
// empty list, and a file that can't be opened is logged and passed over without stopping the rest.
std::vector<project::ProjectRef> LoadTemplateProjects(const std::string& folder) {
    std::vector<project::ProjectRef> out;
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return out;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && project::HasProjectExtension(entry.path().string()))
            files.push_back(entry.path());
    // Directory iteration has no defined order, while the chosen category is remembered in
    // AppParams as an index. Sorting keeps that index on the same project as long as the set of
    // files is unchanged.
    std::sort(files.begin(), files.end());
    project::CProjectsManager* manager = project::GetProjectsManager();
    for (const fs::path& file : files) {
        project::ProjectRef p =
            manager ? manager->CreateProject(false) : project::CProject::CreateNew(nullptr, false);
        if (!p)
            continue;
        p->SetEditable(false);
        project::ProjectLoadContext context;
        // A project without scenes is dropped like one that fails to open, so each category loaded
        // here has at least one scene to show.
        if (p->OpenProject(file.string(), nullptr, context) && !p->GetScenes().empty())
            out.push_back(p);
        else
            QC_LOG_WARNING("Template project not opened: %s", file.string().c_str());
    }
    return out;
}

// The settings' list wins whenever it has entries; otherwise a list local to this function is
// used. The loaded flag, not the list's size, marks that list as read, so an empty folder isn't
// scanned again on each call.
std::vector<project::ProjectRef>& LoadedTemplateProjects(bool reload) {
    static std::vector<project::ProjectRef> projects;
    static bool loaded = false;
    // The settings' project templates (user and program folders, loaded at start); a reload after
    // an import adds the user folder's new projects.
    if (settings::CAppSettings* app = settings::GetAppSettingsPointer();
        app && !app->m_ProjectTemplates.empty()) {
        if (reload)
            app->LoadProjectsTemplates(UserProjectTemplatesFolder());
        return app->m_ProjectTemplates;
    }
    if (!loaded || reload) {
        projects = LoadTemplateProjects(UserProjectTemplatesFolder());
        loaded = true;
    }
    return projects;
}

// Returns how many files were copied; a file that fails doesn't stop the ones after it. Without a
// replace callback an existing target is never overwritten.
int ImportTemplateProjects(const std::vector<std::string>& paths, const std::string& folder,
                           const std::function<bool(const std::string&)>& replace,
                           const std::function<void(const std::string&)>& failed) {
    int copied = 0;
    std::error_code ec;
    if (folder.empty())
        return 0;
    fs::create_directories(folder, ec);
    for (const std::string& path : paths) {
        const fs::path source(path);
        const std::string name = source.filename().string();
        // Files of another type, and a name that is nothing but the extension, are passed over
        // without calling failed.
        if (!project::HasProjectExtension(path) || name == project::kProjectExtension)
            continue;
        // Only the file name is kept, so two sources of the same name from different folders share
        // one target; if the first was copied, the second has to pass the replace question.
        const fs::path target = fs::path(folder) / name;
        if (fs::exists(target, ec) && !(replace && replace(name))) {
            if (failed)
                failed(name);
            continue;
        }
        // Saved as every named file is (platform/win/SaveFile.h): a folder, FIFO or device of the
        // name is refused (logged) and left, a link is followed, the old file stays whole until
        // the new one is complete.
        bool ok = fs::is_regular_file(source, ec) && fs::file_size(source, ec) > 0 && !ec;
        qc::fsutil::CSaveFile save;
        if (ok) {
            const qc::fsutil::FileResult opened = save.Open(target.string());
            if (!opened)
                QC_LOG_WARNING("%s", opened.message.c_str());
            ok = bool(opened);
        }
        if (ok) {
            std::ifstream in(source, std::ios::binary);
            char buffer[1 << 16];
            // The last read usually comes up short and sets the fail state, yet gcount still tells
            // how many bytes arrived, so they are written before the loop ends. A file of 70000
            // bytes takes a block of 65536 and one of 4464.
            while (ok && in) {
                in.read(buffer, sizeof buffer);
                if (in.gcount() > 0)
                    ok = bool(save.Write(std::string_view(buffer, std::size_t(in.gcount()))));
            }
            // Reaching the end of the file is what tells a complete copy from a read error;
            // without this test a truncated copy would be committed.
            ok = ok && in.eof();
        }
        if (ok) {
            const qc::fsutil::FileResult committed = save.Commit();
            if (!committed)
                QC_LOG_WARNING("%s", committed.message.c_str());
            ok = bool(committed);
        }
        if (!ok) {
            if (failed)
                failed(name);
            continue;
        }
        ++copied;
    }
    return copied;
}

WK_BEGIN_MESSAGE_MAP(CMyListCtrlHelperBG, wk::ListCtrl)
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_MOUSELEAVE()
WK_END_MESSAGE_MAP()

void CMyListCtrlHelperBG::OnMouseMove(UINT, POINT pt) {
    // A leave request is used up when the leave message arrives. The flag avoids asking on every
    // move, and OnMouseLeave clears it so that the next move asks again.
    if (!m_bTracking)
        m_bTracking = wk::TrackMouseEvent(GetSafeHwnd(), wk::TME_LEAVE) != FALSE;
    if (onHover)
        onHover(wk::ListItemAtPoint(GetSafeHwnd(), pt));
}

// Reports item -1, which makes HighlightHovered put the plain picture back.
void CMyListCtrlHelperBG::OnMouseLeave() {
    m_bTracking = false;
    if (onHover)
        onHover(-1);
}

WK_BEGIN_MESSAGE_MAP(CEMFileWizardBG, wk::Dialog)
WK_ON_NOTIFY(wk::LVN_ITEMCHANGED, CFileWizardBG::kList, OnItemChanged)
WK_ON_NOTIFY(wk::NM_CLICK, CFileWizardBG::kList, OnClick)
WK_ON_NOTIFY(wk::NM_RCLICK, CFileWizardBG::kList, OnClick)
WK_ON_NOTIFY(wk::NM_DBLCLK, CFileWizardBG::kList, OnDoubleClick)
WK_ON_NOTIFY(wk::NM_RDBLCLK, CFileWizardBG::kList, OnDoubleClick)
WK_END_MESSAGE_MAP()

CEMFileWizardBG::CEMFileWizardBG(CFileWizardBG& dialog)
    : wk::Dialog(IDD_EM_FILE_WIZARD_BG), m_Dialog(dialog) {
    dlg::EnsureTemplate(IDD_EM_FILE_WIZARD_BG, ListTemplate);
}

BOOL CEMFileWizardBG::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    // Subclassing routes the list window's mouse messages to m_List, which the hover highlight
    // depends on.
    m_List.SubclassDlgItem(CFileWizardBG::kList, this);
    m_List.onHover = [this](int item) { m_Dialog.HighlightHovered(item); };
    m_List.SetView(wk::LV_VIEW_ICON);
    SetResize(CFileWizardBG::kList, 0, 0, 1, 1);
    return TRUE;
}

// Null until the child window exists, so code that may run earlier has to test the result.
wk::ListCtrl* CEMFileWizardBG::GetList() {
    return GetSafeHwnd() ? static_cast<wk::ListCtrl*>(GetDlgItem(CFileWizardBG::kList)) : nullptr;
}

void CEMFileWizardBG::OnItemChanged(wk::NMHDR* nm, LRESULT* result) {
    *result = 0;
    const auto* lv = reinterpret_cast<wk::NMLISTVIEW*>(nm);
    // Only an item that became selected.
    if (!(lv->uChanged & wk::LVIF_STATE) || !(lv->uNewState & wk::LVIS_SELECTED) ||
        (lv->uOldState & wk::LVIS_SELECTED))
        return;
    m_Dialog.OnListChanged(lv->iItem);
    SetFocus();
}

// Needed besides OnItemChanged because a click on empty space selects nothing new: it arrives with
// item -1, and OnListChanged then selects the remembered template again. Left and right clicks
// both come here.
void CEMFileWizardBG::OnClick(wk::NMHDR* nm, LRESULT* result) {
    *result = 0;
    m_Dialog.OnListChanged(reinterpret_cast<wk::NMLISTVIEW*>(nm)->iItem);
    SetFocus();
}

// Cancelling from inside the child, for instance with Escape, has to close the whole wizard and
// not just this pane.
void CEMFileWizardBG::OnCancel() {
    m_Dialog.OnCancel();
}

void CEMFileWizardBG::OnDoubleClick(wk::NMHDR* nm, LRESULT* result) {
    *result = 0;
    m_Dialog.OnListDoubleClick(reinterpret_cast<wk::NMLISTVIEW*>(nm)->iItem);
}

CEffectsFileWizardBG::CEffectsFileWizardBG(CFileWizardBG& dialog)
    : wk::Dialog(IDD_EFFECTS_FILE_WIZARD_BG), m_Dialog(dialog), m_List(dialog) {
    dlg::EnsureTemplate(IDD_EFFECTS_FILE_WIZARD_BG, EffectsTemplate);
}

void CEffectsFileWizardBG::OnCancel() {
    m_Dialog.OnCancel();
}

BOOL CEffectsFileWizardBG::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    // The player may fail to be created. The splitter then gets no upper pane and the list still
    // works.
    const BOOL preview = m_Preview.Create(IDD_PREVIEW_FILE_WIZARD, this);
    m_List.Create(IDD_EM_FILE_WIZARD_BG, this);
    RECT c{};
    GetClientRect(&c);
    // The preview above, the list below: the splitter fills the child, the list keeps room for one
    // row of thumbnails with their captions.
    m_Splitter.Create(CSSplitter::kHorizontal | wk::WS_CHILD | wk::WS_VISIBLE, this,
                      preview ? static_cast<wk::Wnd*>(&m_Preview) : nullptr, &m_List, kSplitter, c,
                      4, 4);
    // The lower pane gets 140 scaled pixels, and the split never goes above 4 scaled pixels in a
    // very low window. At 96 dpi a client height of 400 puts it at 260.
    m_Splitter.SetSplitPosition(std::max(Px(4), int(c.bottom) - Px(140)));
    if (preview)
        m_Preview.ShowWindow(wk::SW_SHOW);
    m_List.ShowWindow(wk::SW_SHOW);
    SetResize(kSplitter, 0, 0, 1, 1);
    return TRUE;
}

WK_BEGIN_MESSAGE_MAP(CFileWizardBG, wk::Dialog)
WK_ON_NOTIFY(wk::TVN_SELCHANGED, CFileWizardBG::kTree, OnTreeChanged)
WK_ON_BN_CLICKED(CFileWizardBG::kImport, OnImportButton)
WK_ON_WM_DROPFILES()
WK_ON_MESSAGE(CFileWizardBG::kMsgPreview, OnDeferredPreview)
WK_END_MESSAGE_MAP()

CFileWizardBG::CFileWizardBG(wk::Wnd* parent)
    : wk::Dialog(IDD_FILE_WIZARD_BG, parent), m_Effects(*this) {
    dlg::EnsureTemplate(IDD_FILE_WIZARD_BG, MakeTemplate);
}

BOOL CFileWizardBG::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    // The preview and the list take the place of the hidden static.
    RECT area{};
    if (wk::Wnd* marker = GetDlgItem(kPreview)) {
        marker->GetWindowRect(&area);
        ScreenToClient(&area);
        marker->ShowWindow(wk::SW_HIDE);
        // Frees the identifier for the child dialog, which takes it over below; otherwise lookups
        // and the resize rule for kPreview could find the hidden static.
        marker->SetDlgCtrlID(0);
    }
    if (m_Effects.Create(IDD_EFFECTS_FILE_WIZARD_BG, this)) {
        m_Effects.SetDlgCtrlID(kPreview);
        m_Effects.MoveWindow(area.left, area.top, area.right - area.left, area.bottom - area.top,
                             FALSE);
        m_Effects.ShowWindow(wk::SW_SHOW);
        SetResize(kPreview, 0, 0, 1, 1);
    }
    SetResize(kTree, 0, 0, 0, 1);
    SetResize(kImport, 0, 1, 0, 1);
    SetResize(kSeparator, 0, 1, 1, 1);
    SetResize(wk::IDOK, 1, 1, 1, 1);
    SetResize(wk::IDCANCEL, 1, 1, 1, 1);
    settings::AppParams& params = settings::GetAppParams();
    m_Categories =
        BackgroundTemplateProjects() ? BackgroundTemplateProjects()() : LoadedTemplateProjects();
    // The stored index may come from a time with more templates, so an index out of range falls
    // back to the first. With no categories at all it stays 0, and ShowCategory rejects it.
    if (params.UsedBackgroundCat < 0 || params.UsedBackgroundCat >= int(m_Categories.size()))
        params.UsedBackgroundCat = 0;
    // Holds one scene index per category while the dialog is open, so that going back to a
    // category restores its selection. Only the last used category starts with a stored scene, the
    // others start at 0.
    m_Remembered.assign(m_Categories.size(), 0);
    if (!m_Remembered.empty())
        m_Remembered[std::size_t(params.UsedBackgroundCat)] = params.UsedBackground;
    // The tree has to be filled first, because ShowCategory selects its entry through m_Items.
    FillTree();
    ShowCategory(params.UsedBackgroundCat);
    dlg::CenterOnOwner(*this);
    // Initialised: the remembered template is shown once the dialog is on the screen.
    m_bInitialised = true;
    // ShowCategory above already reached PreviewSelected, which returned because m_bInitialised
    // was still false; this message repeats the attempt.
    PostMessage(kMsgPreview);
    return TRUE;
}

LRESULT CFileWizardBG::OnDeferredPreview(WPARAM, LPARAM) {
    // Forgetting the last scene makes PreviewSelected start playback even if that scene was
    // already recorded.
    m_pPreviewed = nullptr;
    PreviewSelected();
    return 0;
}

// Does nothing until the dialog is initialised and visible and a valid scene is selected, so
// callers needn't check these themselves.
void CFileWizardBG::PreviewSelected() {
    const int index = GetTemplate();
    if (!m_bInitialised || !IsWindowVisible() || m_nCategory < 0 ||
        m_nCategory >= int(m_Categories.size()) || index < 0)
        return;
    const project::ProjectRef& category = m_Categories[std::size_t(m_nCategory)];
    if (index >= int(category->GetScenes().size()))
        return;
    auto* scene = dynamic_cast<project::CScene*>(category->GetScene(index).Get());
    // One click can arrive both as a selection change and as a click; comparing with the last
    // scene keeps the second from restarting playback.
    if (scene && scene != m_pPreviewed)
        GetPreview().PlayScene(category.Get(), scene, 0, scene->GetDuration(), true, true);
    m_pPreviewed = scene;
}

// Rebuilds m_Items in parallel with m_Categories: the position of a handle is the index of its
// category, which OnTreeChanged relies on. An untitled project shows its file name without the
// extension.
void CFileWizardBG::FillTree() {
    auto* tree = static_cast<wk::TreeCtrl*>(GetDlgItem(kTree));
    dlg::Busy busy(m_bFilling);
    tree->DeleteAllItems();
    m_Items.clear();
    for (std::size_t i = 0; i < m_Categories.size(); ++i) {
        std::string name = m_Categories[i]->GetTitle();
        if (name.empty())
            name = fs::path(m_Categories[i]->GetFilePath()).stem().string();
        m_Items.push_back(tree->InsertItem(name));
        tree->SetItemData(m_Items.back(), LPARAM(i));
    }
}

// Returns -1 when nothing is selected or the list doesn't exist yet.
int CFileWizardBG::GetTemplate() const {
    const wk::ListCtrl* list = const_cast<CFileWizardBG*>(this)->GetList();
    return list ? list->GetNextSelected() : -1;
}

void CFileWizardBG::ShowCategory(int category) {
    if (category < 0 || category >= int(m_Categories.size()))
        return;
    settings::AppParams& params = settings::GetAppParams();
    // Only a real change of category loads the remembered scene. On opening, the category equals
    // the stored one, so the stored UsedBackground is kept and selected at the end.
    if (category != params.UsedBackgroundCat) {
        params.UsedBackgroundCat = category;
        params.UsedBackground = m_Remembered[std::size_t(category)];
    }
    m_nCategory = category;
    {
        // Selecting the tree item and emptying the list raise notifications that would otherwise
        // lead back into ShowCategory or SelectTemplate halfway through the rebuild.
        dlg::Busy busy(m_bFilling);
        auto* tree = static_cast<wk::TreeCtrl*>(GetDlgItem(kTree));
        tree->SelectItem(m_Items[std::size_t(category)]);
        for (std::size_t i = 0; i < m_Items.size(); ++i)
            tree->SetItemBold(m_Items[i], int(i) == category);
        wk::ListCtrl* list = GetList();
        list->DeleteAllItems();
        const project::ProjectRef& p = m_Categories[std::size_t(category)];
        // The category's thumbnails (scenes without one are left out), then their highlighted
        // looks.
        const int count = int(p->GetScenes().size());
        std::vector<gfx::Image> plain;
        m_ImageOf.assign(std::size_t(count), -1);
        for (int i = 0; i < count; ++i) {
            gfx::Image picture = TemplateThumbnail(p.Get(), i);
            if (picture.IsNull())
                continue;
            m_ImageOf[std::size_t(i)] = int(plain.size());
            plain.push_back(std::move(picture));
        }
        // The highlighted pictures follow the plain ones in the same order, so half the list size
        // is the offset between them. If the second of three scenes has no picture, m_ImageOf is
        // 0, -1, 1 and m_Images has 4 entries; the third scene is highlighted with image 1 + 4 / 2
        // = 3.
        m_Images = plain;
        for (const gfx::Image& picture : plain)
            m_Images.push_back(HighlightedThumbnail(picture));
        list->SetImageLists(m_Images, {});
        // The old indices belong to the previous category. If kept, HighlightSelected would return
        // early when the new selection has the same index, leaving its thumbnail plain.
        m_nHighlighted = m_nHovered = -1;
        for (int i = 0; i < count; ++i) {
            list->InsertItem(i, SceneCaption(p->GetScene(i)));
            list->SetItemImage(i, m_ImageOf[std::size_t(i)]);
        }
    }
    SelectTemplate(params.UsedBackground);
}

void CFileWizardBG::HighlightSelected(int index) {
    wk::ListCtrl* list = GetList();
    if (!list || index == m_nHighlighted)
        return;
    auto picture = [&](int item, bool highlighted) {
        if (item < 0 || item >= int(m_ImageOf.size()) || m_ImageOf[std::size_t(item)] < 0)
            return;
        const int plain = m_ImageOf[std::size_t(item)];
        list->SetItemImage(item, highlighted ? plain + int(m_Images.size()) / 2 : plain);
    };
    picture(m_nHighlighted, false);
    picture(index, true);
    // The selection now owns this item's picture, so the hover state lets go of it.
    if (m_nHovered == index)
        m_nHovered = -1;
    m_nHighlighted = index;
}

// The selected item is left out in both directions: moving the mouse off it must not take its
// highlight away. An index of -1 only clears the previous hover.
void CFileWizardBG::HighlightHovered(int index) {
    wk::ListCtrl* list = GetList();
    if (!list || index == m_nHovered)
        return;
    auto picture = [&](int item, bool highlighted) {
        if (item < 0 || item >= int(m_ImageOf.size()) || m_ImageOf[std::size_t(item)] < 0 ||
            item == m_nHighlighted)
            return;
        const int plain = m_ImageOf[std::size_t(item)];
        list->SetItemImage(item, highlighted ? plain + int(m_Images.size()) / 2 : plain);
    };
    picture(m_nHovered, false);
    picture(index, true);
    m_nHovered = index;
}

// Every choice of a scene ends here. An index outside the list is ignored and leaves the stored
// choice untouched.
void CFileWizardBG::SelectTemplate(int index) {
    wk::ListCtrl* list = GetList();
    if (!list || index < 0 || index >= list->GetItemCount())
        return;
    settings::AppParams& params = settings::GetAppParams();
    params.UsedBackground = index;
    if (m_nCategory >= 0 && m_nCategory < int(m_Remembered.size()))
        m_Remembered[std::size_t(m_nCategory)] = index;
    {
        dlg::Busy busy(m_bFilling);
        HighlightSelected(index);
        if (list->GetNextSelected() != index) {
            // Index -1 addresses all items, so the old selection and focus are cleared before the
            // new item gets them. The Busy guard keeps the resulting change notifications from
            // calling SelectTemplate again.
            list->SetItemState(-1, 0, wk::LVIS_SELECTED | wk::LVIS_FOCUSED);
            list->SetItemState(index, wk::LVIS_SELECTED | wk::LVIS_FOCUSED,
                               wk::LVIS_SELECTED | wk::LVIS_FOCUSED);
        }
        list->EnsureVisible(index);
    }
    PreviewSelected();
}

void CFileWizardBG::OnTreeChanged(wk::NMHDR*, LRESULT*) {
    if (m_bFilling)
        return;
    auto* tree = static_cast<wk::TreeCtrl*>(GetDlgItem(kTree));
    const wk::HTREEITEM item = tree->GetSelectedItem();
    for (std::size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i] == item)
            ShowCategory(int(i));
}

void CFileWizardBG::OnListChanged(int item) {
    if (m_bFilling)
        return;
    // The list never ends without a selection.
    SelectTemplate(item >= 0 ? item : std::max(0, settings::GetAppParams().UsedBackground));
}

void CFileWizardBG::OnListDoubleClick(int item) {
    // Selecting comes first, so that AppParams hold the double-clicked scene when the dialog
    // closes.
    OnListChanged(item);
    OnOK();
}

void CFileWizardBG::OnImportButton() {
    std::vector<std::string> paths;
    // When set, chooseFiles takes the place of the file dialog. Cancelling that dialog leaves the
    // paths empty, and nothing is imported.
    if (chooseFiles) {
        paths = chooseFiles();
    } else {
        wk::FileDialog dialog(
            true, "", "", wk::OFN_ALLOWMULTISELECT | wk::OFN_FILEMUSTEXIST | wk::OFN_PATHMUSTEXIST,
            "Video project files (*.vproj)|*.vproj|Any files (*.*)|*.*||", this);
        if (dialog.DoModal() == wk::IDOK)
            paths = dialog.GetPathNames();
    }
    if (!paths.empty())
        ImportFiles(paths);
}

void CFileWizardBG::ImportFiles(const std::vector<std::string>& paths) {
    const int copied = ImportTemplateProjects(
        paths, UserProjectTemplatesFolder(),
        [this](const std::string& name) {
            const INT_PTR answer = msg::PresentTaskMessage(
                "", dlg::Str(23006, "This file has already existed. Replace it?") + "\n" + name,
                msg::kYes | msg::kNo | 0x100, this, 0, {}, nullptr);
            return answer == msg::kAnswerYes;
        },
        [this](const std::string& name) {
            INT_PTR answer = 0;
            msg::CMessage(std::uint32_t(24055), msg::kOk | 0x200, 0)
                .ShowFormat(answer, this, name.c_str());
        });
    // With nothing copied, the lists and the running preview are left as they are.
    if (copied == 0)
        return;
    // Kept aside because ShowCategory overwrites UsedBackground if it has to move to another
    // category.
    const int selected = settings::GetAppParams().UsedBackground;
    m_Categories = LoadedTemplateProjects(true);
    if (BackgroundTemplateProjects())
        m_Categories = BackgroundTemplateProjects()();
    // Existing entries keep their remembered scenes and added ones start at 0, so the size again
    // matches m_Categories, which ShowCategory indexes with the same number.
    m_Remembered.resize(m_Categories.size(), 0);
    FillTree();
    // The index is limited to the new list: with 3 categories left, 5 becomes 2. An empty list
    // gives -1, which ShowCategory ignores.
    ShowCategory(std::min(m_nCategory, int(m_Categories.size()) - 1));
    SelectTemplate(selected);
}

// The category goes first, because the template index counts within the category shown. Numbers
// out of range are ignored by the methods called.
void CFileWizardBG::OnAutomationAnswer(const std::string& json) {
    double v = 0;
    if (dlg::JsonNumber(json, "category", v))
        ShowCategory(int(v));
    if (dlg::JsonNumber(json, "template", v))
        SelectTemplate(int(v));
}

// Nothing is stored here, since the choice was written when it was made. The player is told to
// finish before the dialog ends, as in OnCancel.
void CFileWizardBG::OnOK() {
    GetPreview().Done();
    EndDialog(wk::IDOK);
}

void CFileWizardBG::OnCancel() {
    GetPreview().Done();
    EndDialog(wk::IDCANCEL);
}

// True means the user confirmed; the chosen category and scene are then in AppParams as
// UsedBackgroundCat and UsedBackground.
bool RunBackgroundTemplateDialog(wk::Wnd* parent) {
    CFileWizardBG dialog(parent);
    return dialog.DoModal() == wk::IDOK;
}

} // namespace qc::ui
