/*
 * Lets the user arrange files end to end with transitions in a modal dialog, in a newer or an
 * older layout, and hands the finished scene back through a small port object. Opening the dialog
 * builds a private project and scene at the target's size and rate, then the layout's own pages,
 * then the strip whose frames fill that scene. A rebuild passes the strip's frames to the sequence
 * functions and spreads the returned total length to the strip and the scene. Confirming or
 * cancelling while files are still being added is remembered and carried out by a deferred close.
 * Project, target and files must be set before the dialog runs, because its initialisation reads
 * them.
 */
#include "ui/wizards/FileSequenceWizard.h"

#include "ui/sourceviewer/SourceViewer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/appparams/AppParameters.h"
#include "base/messages/Message.h"
#include "base/timecode/TimeCode.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/LayersCollection.h"
#include "model/project/ProjectsManager.h"
#include "model/project/TransitionProject.h"
#include "platform/win/Log.h"
#include "platform/window/core/Controls.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/catalogue/EffectTemplate.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"
#include "ui/dialogs/CroppingEditorDlg.h"
#include "ui/templates/TemplatesPane.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {
namespace {
namespace fs = std::filesystem;

constexpr UINT kPagePlaceholder = 2301, kPanePlaceholder = 2302, kPreviewPlaceholder = 2303;

// Both layouts contain the timeline item, and the two buttons are appended after the branch, so
// code for either style can rely on these ids. The template list, the download box and the total
// label exist in the newer layout alone, which is why code touching them tests the style or the
// control first.
wk::DialogTemplate WizardTemplate(bool newStyle) {
    using namespace dlg;
    wk::DialogTemplate t;
    t.caption = Key("FileWizard.Caption", "Files sequence wizard");
    t.size = SIZE{760, 362};
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU;
    if (newStyle) {
        t.items = {
            Item(kPanePlaceholder, wk::kStaticClass, RECT{7, 7, 150, 196}),
            Label(0xFFFF, Key("FileWizard.TransitionTemplates", "Transition templates:"),
                  RECT{7, 200, 150, 210}),
            Item(CFileWizard::kTemplateList, wk::kListBoxClass, RECT{7, 212, 150, 330},
                 wk::WS_BORDER | wk::WS_VSCROLL | wk::WS_TABSTOP),
            Item(kPreviewPlaceholder, wk::kStaticClass, RECT{157, 7, 753, 140}),
            Item(CFileWizard::kTimeline, wk::kStaticClass, RECT{157, 144, 753, 330}),
            Check(CFileWizard::kDownload,
                  Key("FileWizard.DownloadAutomatically", "Download templates automatically"),
                  RECT{7, 340, 160, 352}),
            Label(CFileWizard::kTotal, "Total duration: 00:00:00.00", RECT{260, 340, 500, 352},
                  wk::SS_CENTER),
        };
    } else {
        t.items = {
            Item(kPagePlaceholder, wk::kStaticClass, RECT{7, 7, 753, 147}),
            Item(CFileWizard::kTimeline, wk::kStaticClass, RECT{7, 152, 753, 330}),
        };
    }
    t.items.push_back(Button(wk::IDOK, Key("FileWizard.ApplySettings", "Apply settings"),
                             RECT{620, 338, 685, 352}, wk::BS_DEFPUSHBUTTON));
    t.items.push_back(
        Button(wk::IDCANCEL, Key("FileWizard.Cancel", "Cancel"), RECT{692, 338, 753, 352}));
    return t;
}

// Puts a child window where the placeholder control lies and removes the placeholder.
void TakePlace(wk::Dialog& dialog, UINT placeholder, wk::Wnd& child) {
    wk::Wnd* holder = dialog.GetDlgItem(placeholder);
    if (!holder || !child.IsWindow())
        return;
    RECT r{};
    holder->GetWindowRect(&r);
    // GetWindowRect gives screen coordinates while MoveWindow on a child expects the parent's
    // client coordinates, so without this conversion the child would be shifted by the dialog's
    // position on the screen.
    dialog.ScreenToClient(&r);
    holder->ShowWindow(wk::SW_HIDE);
    child.MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// The wizard dialog as the editor context sees it.
class CFileWizardPort : public editor::IFileWizard {
public:
    // The port owns the dialog object, so the edits, the flags and the result scene stay readable
    // after DoModal returns, until the port itself is destroyed.
    explicit CFileWizardPort(std::unique_ptr<CFileWizard> dialog) : m_Dialog(std::move(dialog)) {}
    // This is a live reference into the dialog. OnInitDialog copies the file list from it, so
    // files put in later do not reach the strip, while the edits are shared by pointer.
    editor::FileWizardData& GetData() override { return m_Dialog->m_Data; }
    void SetProject(project::CProject* project) override { m_Dialog->m_pProject = project; }
    // The width sits in the low 32 bits and the height in the high 32. For example
    // 0x0000043800000780 gives 0x780 = 1920 wide and 0x438 = 1080 high.
    void SetTargetSize(std::uint64_t packed) override {
        m_Dialog->m_nWidth = int(std::uint32_t(packed));
        m_Dialog->m_nHeight = int(std::uint32_t(packed >> 32));
    }
    void SetTargetPosition(double left, double top) override {
        m_Dialog->m_Left = left;
        m_Dialog->m_Top = top;
    }
    project::IProjectScene* GetResultScene() override { return m_Dialog->GetWizardScene(); }
    bool GetTemplatesChanged() const override { return m_Dialog->m_bTemplatesChanged; }
    void SetTemplatesChanged(bool changed) override { m_Dialog->m_bTemplatesChanged = changed; }
    int DoModal() override { return m_Dialog->DoModal() == wk::IDOK ? 1 : 0; }
    void RefreshTransitions() override {
        TransitionTemplateProjects(true);
        if (CEffectsFileWizard* page = m_Dialog->GetTransitionsPage())
            page->Refresh();
    }
    // Transition records belong to the older wizard, so the newer one answers false for every
    // object.
    bool HasTransitionRecord(const ::CBaseObject* object) const override {
        CTMFileWizard* strip = m_Dialog->GetTimelineWizard();
        return !m_Dialog->m_bNewStyle && strip && strip->RecordOf(object) != nullptr;
    }

private:
    std::unique_ptr<CFileWizard> m_Dialog;
};

} // namespace

// Collects the catalogue's transitions as plain values: folders are dropped first, then a node
// passes by its type or by its transition flag. The result is empty when the settings or the
// catalogue do not exist yet.
std::vector<WizardTransition> CatalogueTransitionTemplates() {
    std::vector<WizardTransition> out;
    settings::CAppSettings* app = settings::GetAppSettingsPointer();
    if (!app || !app->m_TemplateCatalogue)
        return out;
    std::vector<catalogue::TemplateRef> nodes;
    app->m_TemplateCatalogue->CollectDescendants(nodes, true);
    for (const catalogue::TemplateRef& node : nodes) {
        if (!node || node->m_Type == catalogue::kTemplateTypeFolder ||
            !(node->m_Type == catalogue::kTemplateTypeTransition || node->m_Transition))
            continue;
        WizardTransition t;
        t.uid = node->m_NodeUid;
        t.name = node->GetName();
        t.type = node->m_Type;
        t.file = node->GetFullPath();
        // The error code overload makes a missing or unreadable path count as "not a file" instead
        // of throwing. When neither location has the file, the first path is kept and the template
        // is still listed, so a listed template need not be on disk.
        std::error_code ec;
        // A template of the program's folder may have its copy in the user's.
        if (!fs::is_regular_file(t.file, ec) && !node->GetFullPath(1).empty() &&
            fs::is_regular_file(node->GetFullPath(1), ec))
            t.file = node->GetFullPath(1);
        out.push_back(std::move(t));
    }
    return out;
}

WK_BEGIN_MESSAGE_MAP(CFileWizard, wk::Dialog)
WK_ON_MESSAGE(CTMFileWizard::kWizardMessage, OnWizardMessage)
WK_END_MESSAGE_MAP()

CFileWizard::CFileWizard(UINT templateId, bool newStyle, wk::Wnd* parent)
    : wk::Dialog(templateId, parent), m_bNewStyle(newStyle) {
    // The template is tied to the id, so one id must go with one style; the two derived wizards
    // each pass their own fixed pair.
    dlg::EnsureTemplate(templateId, [newStyle] { return WizardTemplate(newStyle); });
    m_Timeline = std::make_unique<CTMFileWizard>(this, newStyle);
    // "Properties...": the object editor in its object mode; OK hands the edited copy back.
    m_Timeline->objectEditor = [this](CBaseObject* object, bool) {
        CCroppingEditor editor(this);
        editor.m_nMode = 1;
        editor.m_pSourceObject = object;
        const RECT r = object->GetRect();
        // An object with an empty rectangle still gives the editor a source of at least 1 × 1, so
        // no side is zero or negative.
        editor.m_SourceSize =
            SIZE{std::max<LONG>(1, r.right - r.left), std::max<LONG>(1, r.bottom - r.top)};
        if (editor.DoModal() != wk::IDOK)
            return ObjectRef();
        return ObjectRef::Attach(editor.TakeEditedCopy());
    };
}

CFileWizard::~CFileWizard() {
    // The strip goes first because its frames are plain pointers to objects of the work scene and
    // it also points at the edits in m_Data. The scene is then released before the project it was
    // created in.
    if (m_Timeline && m_Timeline->IsWindow())
        m_Timeline->DestroyWindow();
    m_Timeline.reset();
    m_WorkScene = project::SceneHandle();
    m_WorkProject.Reset();
}

// Null until OnInitDialog has created the work scene, and also when that creation failed, so
// callers test it before a rebuild or an OK.
CObjectsContainer* CFileWizard::GetWizardContainer() const {
    return m_WorkScene ? m_WorkScene->GetContainer() : nullptr;
}

SIZE CFileWizard::GetFrameSize() const {
    // Each side falls back to the project on its own: a target of 1280 × 0 with a 1920 × 1080
    // project gives 1280 × 1080. With neither a target nor a project a side is 0, which
    // OnInitDialog raises to 1 for the work project.
    const int w = m_nWidth > 0 ? m_nWidth : m_pProject ? m_pProject->GetWidth() : 0;
    const int h = m_nHeight > 0 ? m_nHeight : m_pProject ? m_pProject->GetHeight() : 0;
    return SIZE{w, h};
}

bool CFileWizard::GetDownloadIfNeeded() const {
    // While the newer dialog is open the check box is the current answer, as the stored setting is
    // not updated until Close.
    if (m_bNewStyle && m_hWnd)
        return dlg::IsChecked(*this, kDownload);
    return settings::GetAppParams().WizardDownloadIfNeeded != 0;
}

// Opens each template file once and keeps the project under its path, so inserting the same
// transition into many frames does not read the file again. An absent transition or a file that
// fails to open gives an empty reference.
TransitionRef CFileWizard::LoadTransition(const WizardTransition& t) {
    if (!t.Present())
        return {};
    // The lookup creates an empty entry when the path is new, and p refers to that entry. The
    // failure path therefore erases it, which also lets a later call try the file again, and p
    // must not be used after the erase.
    project::ProjectRef& p = m_LoadedTransitions[t.file];
    if (!p) {
        project::CProjectsManager* manager = project::GetProjectsManager();
        project::ProjectRef opened =
            manager ? manager->CreateProject(false) : project::CProject::CreateNew(nullptr, false);
        project::ProjectLoadContext context;
        if (!opened || !opened->OpenProject(t.file, nullptr, context) ||
            opened->GetScenes().empty()) {
            QC_LOG_WARNING("File wizard: the transition template %s does not open", t.file.c_str());
            m_LoadedTransitions.erase(t.file);
            return {};
        }
        p = opened;
    }
    return project::CTransitionProject::Wrap(p);
}

// The order matters here: the work project and scene come first because the container is reached
// through them, then the pages, and the strip's window last, once its inputs are set.
BOOL CFileWizard::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    const SIZE frame = GetFrameSize();
    project::CProjectsManager* manager = project::GetProjectsManager();
    m_WorkProject =
        manager ? manager->CreateProject(false) : project::CProject::CreateNew(nullptr, false);
    if (m_WorkProject) {
        m_WorkProject->SetResolution(std::max(1, int(frame.cx)), std::max(1, int(frame.cy)));
        // Without a project, or with one whose rate is not positive, the wizard works at 30 frames
        // a second, the same fallback ShowTotal uses.
        const double rate =
            m_pProject && m_pProject->GetFrameRate() > 0 ? m_pProject->GetFrameRate() : 30.0;
        m_WorkProject->SetFrameRate(rate);
        m_WorkScene = project::CScene::CreateEmpty(m_WorkProject.Get(), 0);
    }
    // The older wizard's transitions page exists before the strip looks up re-edited parts.
    CreatePages();
    // The strip receives a pointer to the edits, so changes on either side are seen by both and by
    // the caller through GetData. The file list is a copy, which OnAutomationAnswer may replace
    // without touching m_Data.
    m_Timeline->m_EditPairs = &m_Data.edits;
    m_Timeline->m_InitialFiles = m_Data.files;
    if (m_Timeline->Create(IDD_TIMELINE_WIZARD, this))
        TakePlace(*this, kTimeline, *m_Timeline);
    dlg::SetChecked(*this, kDownload, settings::GetAppParams().WizardDownloadIfNeeded != 0);
    ShowTotal(m_Timeline->m_TotalLength);
    // The first show adds the files the wizard was opened with.
    if (!m_Data.files.empty())
        PostMessage(CTMFileWizard::kWizardMessage, 1, 0);
    dlg::CenterOnOwner(*this);
    return TRUE;
}

// The message was posted, so it arrives after OnInitDialog has returned. The first-show flag lets
// the files be added once: if OnAutomationAnswer has already added them, this does nothing.
LRESULT CFileWizard::OnWizardMessage(WPARAM w, LPARAM) {
    if (w == 1 && m_bFirstShow) {
        m_bFirstShow = false;
        if (m_Timeline)
            m_Timeline->AddInitialFiles();
    }
    return 0;
}

// The label exists in the newer layout alone, so the older wizard returns at once. A negative
// total is shown as zero.
void CFileWizard::ShowTotal(int total) {
    if (!m_hWnd || !m_bNewStyle)
        return;
    const TimeCodeFormat format = MakeTimeCodeFormatForRate(
        m_WorkProject && m_WorkProject->GetFrameRate() > 0 ? m_WorkProject->GetFrameRate() : 30.0);
    SetDlgItemText(kTotal, dlg::Str(21016, "Total duration") + ": " +
                               FormatTimeCode(format, std::max(0, total), true));
}

// Drives the wizard from a JSON answer instead of user input: it takes the files, adds them at the
// given duration, then inserts transitions if asked. Keys that are absent leave the current state
// as it is, except that the transition id is cleared each time.
void CFileWizard::OnAutomationAnswer(const std::string& json) {
    if (json.find("\"files\"") != std::string::npos && m_Timeline)
        m_Timeline->m_InitialFiles = dlg::JsonStrings(json, "files");
    double v = 0;
    // The duration in the answer applies to this one add. It replaces the user's default while
    // AddInitialFiles runs and is put back afterwards, so an early return added between the two
    // would leave the setting changed. Values outside 1 to just under 1e9 ms are ignored; 2500.4
    // becomes 2500.
    const int savedMs = settings::GetAppParams().DefObjectDuration;
    if (dlg::JsonNumber(json, "duration", v) && v >= 1 && v < 1e9)
        settings::GetAppParams().DefObjectDuration = int(std::lround(v));
    m_AnswerTransition.clear();
    // Three forms are accepted: a single string is a template id, already stored by the call
    // itself, hence the empty branch; a list of two strings is category and scene; a list of two
    // numbers such as [2, 5] is read by the last branch as category 2 and scene 5.
    if (dlg::JsonString(json, "transition", m_AnswerTransition)) {
    } else if (std::vector<std::string> pair = dlg::JsonStrings(json, "transition");
               pair.size() == 2) {
        m_AnswerCategory = std::atoi(pair[0].c_str());
        m_AnswerScene = std::atoi(pair[1].c_str());
    } else {
        // The closing quote in the search text keeps the separate "transitions" key from matching.
        const std::size_t at = json.find("\"transition\"");
        if (at != std::string::npos) {
            const std::size_t open = json.find('[', at);
            if (open != std::string::npos)
                std::sscanf(json.c_str() + open, "[%d , %d]", &m_AnswerCategory, &m_AnswerScene);
        }
    }
    if (m_Timeline && m_bFirstShow) {
        m_bFirstShow = false;
        m_Timeline->AddInitialFiles(true);
    }
    settings::GetAppParams().DefObjectDuration = savedMs;
    if (dlg::JsonNumber(json, "transitions", v) && v != 0 && m_Timeline) {
        if (m_bNewStyle) {
            // Picks one template: the first in the list when no id was given, otherwise the one
            // with that id. An unknown id leaves the choice empty and nothing is inserted.
            std::vector<WizardTransition> all = GetTransitionTemplates(false);
            std::vector<WizardTransition> chosen;
            for (const WizardTransition& t : all)
                if (m_AnswerTransition.empty() || t.uid == m_AnswerTransition) {
                    chosen.push_back(t);
                    break;
                }
            if (!chosen.empty())
                m_Timeline->InsertEffect(true, &chosen);
        } else {
            // A negative category means that none was chosen, so the page keeps its current
            // selection and the insert uses that. A negative scene is raised to the first one.
            if (CEffectsFileWizard* page = GetTransitionsPage(); page && m_AnswerCategory >= 0) {
                page->ShowCategory(m_AnswerCategory);
                page->SelectTransition(std::max(0, m_AnswerScene));
            }
            m_Timeline->InsertEffect(true);
        }
    }
}

void CFileWizard::OnOK() {
    CObjectsContainer* c = GetWizardContainer();
    // While files are being added the strip may still be empty, so the check below would be
    // premature. Close records the request instead, and RunDeferredClose comes back through here
    // to make the check.
    if (m_Timeline && m_Timeline->IsBusy()) {
        Close(wk::IDOK);
        return;
    }
    m_bCloseDeferred = false;
    // An empty strip shows a message and keeps the wizard open. The deferred flag is already
    // cleared by then, so a refused OK is not repeated later.
    if (!c || c->GetLayersCollection()->GetObjects().empty()) {
        INT_PTR answer = 0;
        msg::CMessage(std::uint32_t(24017), msg::kOk | 0x200, 0).Show(answer, this);
        return;
    }
    Close(wk::IDOK);
}

void CFileWizard::OnCancel() {
    Close(wk::IDCANCEL);
}

void CFileWizard::Close(int result) {
    // An add in progress ends first (its progress dialog pumps this window's messages).
    if (m_Timeline && m_Timeline->IsBusy()) {
        QC_LOG_INFO("File wizard: closing waits for the files being added");
        m_bCloseDeferred = true;
        m_nDeferredResult = result;
        return;
    }
    m_bCloseDeferred = false;
    // This runs for any result, so the download choice is kept on Cancel as well. It is written
    // out when it differs from the stored value.
    if (m_bNewStyle && m_hWnd) {
        settings::AppParams& params = settings::GetAppParams();
        const int download = dlg::IsChecked(*this, kDownload) ? 1 : 0;
        if (params.WizardDownloadIfNeeded != download) {
            params.WizardDownloadIfNeeded = download;
            base::SaveAppSetting(nullptr, &params.WizardDownloadIfNeeded, -1);
        }
    }
    EndDialog(result);
}

void CFileWizard::RunDeferredClose() {
    if (!m_bCloseDeferred || !m_hWnd)
        return;
    // A deferred OK goes through OnOK again, since the add may have ended with no files. Other
    // results need no such check and close directly. If the strip is busy again, Close simply
    // defers once more.
    const int result = m_nDeferredResult;
    if (result == wk::IDOK)
        OnOK();
    else
        Close(result);
}

// ---- newer wizard

// The wizard's templates pane as the preview page downloads through it.
class CFileWizardNew::CPaneTemplates final : public ISourceTemplates {
public:
    explicit CPaneTemplates(CFileWizardNew& wizard) : m_Wizard(wizard) {}
    catalogue::TemplateRef FindTemplate(const std::string& name) override {
        CTemplatesPane* pane = m_Wizard.GetTemplatesPane();
        if (!pane || !pane->GetTemplates())
            return {};
        // The lock covers both searches: first the catalogue's own lookup, then a comparison with
        // the display names. When several templates share a name, the first one collected is
        // returned.
        catalogue::CatalogueLock lock(catalogue::CatalogueMutex());
        if (catalogue::TemplateRef t = pane->GetTemplates()->FindTemplate(name))
            return t;
        std::vector<catalogue::TemplateRef> all;
        pane->GetTemplates()->CollectDescendants(all, true);
        for (const catalogue::TemplateRef& t : all)
            if (t && t->GetName() == name)
                return t;
        return {};
    }
    void StartDownload(const std::string& name) override {
        m_Wanted = FindTemplate(name);
        if (CTemplatesPane* pane = m_Wizard.GetTemplatesPane(); pane && m_Wanted)
            pane->QueueDownload(m_Wanted->m_NodeUid);
    }
    // True means that waiting is over, not that the file arrived. It is also true when the pane is
    // gone, when StartDownload found no such template, or when syncing has stopped. Otherwise the
    // node must be marked present and its file must exist on disk.
    bool IsDownloadDone() override {
        CTemplatesPane* pane = m_Wizard.GetTemplatesPane();
        if (!pane || !m_Wanted)
            return true;
        std::error_code ec;
        const std::string path = m_Wanted->GetFullPath();
        return pane->IsSyncStopped() || ((m_Wanted->m_State & catalogue::kStatePresent) &&
                                         !path.empty() && fs::is_regular_file(path, ec));
    }

private:
    CFileWizardNew& m_Wizard;
    catalogue::TemplateRef m_Wanted;
};

WK_BEGIN_MESSAGE_MAP(CFileWizardNew, CFileWizard)
WK_ON_LBN_SELCHANGE(CFileWizard::kTemplateList, OnTemplateChosen)
WK_END_MESSAGE_MAP()

CFileWizardNew::CFileWizardNew(wk::Wnd* parent)
    : CFileWizard(IDD_FILE_WIZARD_NEW, true, parent),
      m_PaneTemplates(std::make_unique<CPaneTemplates>(*this)) {}

CFileWizardNew::~CFileWizardNew() = default;

std::vector<IPreviewFileWizardOwner::Item> CFileWizardNew::GetFrameLineObjects() {
    std::vector<Item> out;
    if (!m_Timeline)
        return out;
    for (CBaseObject* f : m_Timeline->Items())
        if (f)
            out.push_back({int(f->GetStartTime()), int(f->GetDuration()), f->GetRightMix()});
    return out;
}

bool CFileWizardNew::HasSelectedBlocks() {
    return m_Timeline && m_Timeline->GetFrameLine().GetLastSelectedEffect() != nullptr;
}

int CFileWizardNew::GetPreviewedItem() {
    if (!m_Timeline)
        return -1;
    const CBaseObject* chosen = m_Timeline->GetFrameLine().GetLastSelectedFrame();
    const auto& items = m_Timeline->Items();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == chosen)
            return int(i);
    return -1;
}

wk::HWND CFileWizardNew::GetFrameLineWindow() {
    return m_Timeline ? m_Timeline->GetFrameLine().GetSafeHwnd() : 0;
}

ISourceTemplates* CFileWizardNew::GetTemplateSource() {
    return m_PaneTemplates.get();
}

bool CFileWizardNew::IsPreviewingFrame(const CBaseObject* frame) const {
    // The remembered frame alone is not enough, because choosing a template or rebuilding the
    // strip leaves it set. The page must also still hold a composition outside its transition
    // mode.
    return frame && m_pPreviewFrame == frame && m_Preview && m_Preview->GetSafeHwnd() &&
           m_Preview->HasComposition() && !m_Preview->IsTransitionMode();
}

void CFileWizardNew::StartPreview() {
    // Cleared first so that each early exit and the transition case leave no frame marked as
    // previewed. It is set again at the end, once a frame has been given to the page.
    m_pPreviewFrame = nullptr;
    if (!m_Preview || !m_Preview->GetSafeHwnd() || !m_Timeline)
        return;
    project::CProject* project = CFileWizard::GetWizardProject();
    project::CScene* scene = CFileWizard::GetWizardScene();
    const std::vector<Item> items = GetFrameLineObjects();
    if (!project || !scene || items.empty()) {
        m_Preview->StopPreview();
        return;
    }
    const auto& frames = m_Timeline->Items();
    const auto indexOf = [&](const CBaseObject* f) {
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i] == f)
                return int(i);
        return -1;
    };
    // A transition block: its own range, playing at once.
    const int block = indexOf(m_Timeline->GetFrameLine().GetLastSelectedEffect());
    // A selected transition block takes precedence over a selected frame. Its range is the tail of
    // the outgoing frame: start 100, duration 90 and mix 20 play from 170 for 20 frames. A block
    // without a mix falls through to the frame.
    if (block >= 0 && items[std::size_t(block)].transition > 0) {
        const Item& it = items[std::size_t(block)];
        m_Preview->PlayScene(project, scene, it.start + it.duration - it.transition, it.transition,
                             true, true, -1);
        return;
    }
    const int frame = GetPreviewedItem();
    if (frame < 0) {
        m_Preview->StopPreview();
        return;
    }
    // The frame's own range is passed together with the end of the whole strip: a last frame
    // starting at 300 and lasting 90 gives 390.
    const Item& it = items[std::size_t(frame)];
    const Item& last = items.back();
    m_Preview->PlayScene(project, scene, it.start, it.duration, false, false,
                         last.start + last.duration);
    m_pPreviewFrame = frames[std::size_t(frame)];
}

void CFileWizardNew::OnTemplateChosen() {
    // The chosen transition template of the catalogue plays in the preview.
    if (!m_Preview || !m_Preview->GetSafeHwnd() || !m_Pane || !m_Pane->GetTemplates())
        return;
    const std::vector<WizardTransition> chosen = GetTransitionTemplates(true);
    if (chosen.empty())
        return;
    // Declared outside the block so that the reference outlives the lock, which is released before
    // the preview starts.
    catalogue::TemplateRef node;
    {
        catalogue::CatalogueLock lock(catalogue::CatalogueMutex());
        node = m_Pane->GetTemplates()->FindTemplate(chosen.front().uid);
    }
    if (node)
        m_Preview->PreviewTemplate(node);
}

void CFileWizardNew::CreatePages() {
    // The catalogue in the wizard's mode: a copy of the templates that fit a slideshow.
    m_Pane = std::make_unique<CTemplatesPane>();
    m_Pane->m_nMode = 1;
    if (m_Pane->CreatePane(this)) {
        TakePlace(*this, kPanePlaceholder, *m_Pane);
        m_Pane->ShowWindow(wk::SW_SHOW);
    }
    // The preview page above the strip, owned by the wizard; the strip's choices play in it.
    m_Preview = std::make_unique<CPreviewFileWizard>();
    m_Preview->SetOwner(this);
    if (m_Preview->Create(IDD_PREVIEW_FILE_WIZARD, this)) {
        TakePlace(*this, kPreviewPlaceholder, *m_Preview);
        m_Preview->ShowWindow(wk::SW_SHOW);
    } else {
        // A page that could not be created is dropped, so the null tests elsewhere turn each
        // preview action into a no-op and the wizard works without it.
        m_Preview.reset();
    }
    // Play-all is there while the strip has a chosen frame.
    m_Timeline->onSelection = [this] {
        if (m_Preview && m_Preview->GetSafeHwnd())
            dlg::Enable(*m_Preview, CPreviewFileWizard::kPlayAll,
                        m_Timeline->GetFrameLine().GetLastSelectedFrame() != nullptr);
        StartPreview();
    };
}

// Maps pane nodes to offered transitions by uid, in the order of the nodes. Nodes that the wizard
// does not offer, such as folders or other kinds of template, drop out.
std::vector<WizardTransition>
CFileWizardNew::Offered(const std::vector<catalogue::TemplateRef>& nodes) const {
    std::vector<WizardTransition> out;
    for (const catalogue::TemplateRef& node : nodes)
        for (const WizardTransition& t : m_Offered)
            if (node && t.uid == node->m_NodeUid)
                out.push_back(t);
    return out;
}

std::vector<WizardTransition> CFileWizardNew::GetDraggedTemplates() const {
    return m_Pane && m_Pane->IsWindow() ? Offered(m_Pane->GetDraggedTemplates())
                                        : std::vector<WizardTransition>{};
}

void CFileWizardNew::Close(int result) {
    // Decided before the base class runs. While files are being added the base merely records the
    // request, so the preview and the pane must stay alive; the later deferred close comes through
    // here again and ends them.
    const bool ending = !(m_Timeline && m_Timeline->IsBusy());
    if (ending && m_Preview && m_Preview->GetSafeHwnd())
        m_Preview->StopPreview();
    CFileWizard::Close(result);
    // The pane's copy goes back into the shared catalogue (favourites, downloads).
    if (ending && m_Pane && m_Pane->IsWindow())
        m_Pane->Done();
}

BOOL CFileWizardNew::PreTranslateMessage(wk::MSG* msg) {
    // Swallows Escape for the dialog and its children, because standard dialog handling would turn
    // it into Cancel and discard the arranged strip.
    if (msg->message == wk::WM_KEYDOWN && msg->wParam == WPARAM(wk::VK_ESCAPE) &&
        (msg->hwnd == m_hWnd || IsChild(FromHandle(msg->hwnd))))
        return TRUE;
    return CFileWizard::PreTranslateMessage(msg);
}

BOOL CFileWizardNew::OnInitDialog() {
    // Filled before the base class creates the pages and the strip, so the offered set is ready
    // for them. A templates callback, when set, replaces the catalogue.
    m_Offered = templates ? templates() : CatalogueTransitionTemplates();
    CFileWizard::OnInitDialog();
    // The entries are added in the order of m_Offered, because GetTransitionTemplates uses the
    // list index directly as an index into it. Sorting or filtering the list would select the
    // wrong template.
    if (auto* list = static_cast<wk::ListBox*>(GetDlgItem(kTemplateList))) {
        for (const WizardTransition& t : m_Offered)
            list->AddString(t.name.empty() ? t.uid : t.name);
        if (!m_Offered.empty())
            list->SetCurSel(0);
    }
    return TRUE;
}

std::vector<WizardTransition> CFileWizardNew::GetTransitionTemplates(bool selectedOnly) {
    if (!selectedOnly)
        return m_Offered;
    std::vector<WizardTransition> out;
    const auto* list =
        m_hWnd ? static_cast<const wk::ListBox*>(GetDlgItem(kTemplateList)) : nullptr;
    const int sel = list ? list->GetCurSel() : -1;
    if (sel >= 0 && sel < int(m_Offered.size()))
        out.push_back(m_Offered[std::size_t(sel)]);
    // Nothing chosen in the list: the transitions selected in the templates pane.
    if (out.empty() && m_Pane && m_Pane->IsWindow())
        out = Offered(m_Pane->GetSelection());
    return out;
}

void CFileWizardNew::ReBuildTimeLine() {
    CObjectsContainer* c = GetWizardContainer();
    if (!c || !m_Timeline)
        return;
    // The scene changes: its preview ends first.
    if (m_Preview && m_Preview->GetSafeHwnd())
        m_Preview->StopPreview();
    const SIZE frame = GetFrameSize();
    // The rebuild state is a member because it carries the id of the previous closing rectangle
    // from one rebuild to the next. The size and the callback are renewed each time.
    m_Rebuild.frameWidth = frame.cx;
    m_Rebuild.frameHeight = frame.cy;
    m_Rebuild.editedRect = [this](const CBaseObject* f, CRectD& r) {
        for (const editor::WizardEditEntry& e : m_Data.edits)
            if (e.counterpart.Get() == f && e.edited) {
                const CRectD s = e.edited->GetRectF();
                // Edited rectangles are in the target's coordinates, so its position is
                // subtracted. With the target at 100, 50, an edited rectangle of 150, 80, 350, 180
                // becomes 50, 30, 250, 130. The first matching edit is used; a frame without one
                // returns false and fills the frame.
                r = CRectD{s.left - m_Left, s.top - m_Top, s.right - m_Left, s.bottom - m_Top};
                return true;
            }
        return false;
    };
    const int total = sequence::RebuildNewStyle(*c, m_Timeline->Items(), m_Rebuild);
    m_Timeline->m_TotalLength = total;
    // The scene's length follows the strip, so what the caller receives ends where the last frame
    // does.
    if (m_WorkScene)
        m_WorkScene->SetDuration(total, false, nullptr);
    ShowTotal(total);
}

// ---- older wizard

CFileWizardOld::CFileWizardOld(wk::Wnd* parent)
    : CFileWizard(IDD_FILE_WIZARD_OLD, false, parent),
      m_Page(std::make_unique<CEffectsFileWizard>(nullptr)) {}

void CFileWizardOld::CreatePages() {
    if (m_Page->Create(IDD_EFFECTS_FILE_WIZARD, this))
        TakePlace(*this, kPagePlaceholder, *m_Page);
}

void CFileWizardOld::ReBuildTimeLine() {
    CObjectsContainer* c = GetWizardContainer();
    if (!c || !m_Timeline)
        return;
    const SIZE frame = GetFrameSize();
    // The older rebuild takes no rectangles, so they are set on the frames beforehand. Resetting
    // each to the full frame first lets one whose edit is gone return to full size; if several
    // edits name the same frame, the last one is used.
    for (CBaseObject* f : m_Timeline->Items()) {
        CRectD r{0, 0, double(frame.cx), double(frame.cy)};
        for (const editor::WizardEditEntry& e : m_Data.edits)
            if (e.counterpart.Get() == f && e.edited) {
                const CRectD s = e.edited->GetRectF();
                r = CRectD{s.left - m_Left, s.top - m_Top, s.right - m_Left, s.bottom - m_Top};
            }
        f->SetRect(r.left, r.top, r.right, r.bottom);
    }
    const int total = sequence::RebuildOldStyle(*c, m_Timeline->Items(), m_Timeline->m_Records);
    m_Timeline->m_TotalLength = total;
    if (m_WorkScene)
        m_WorkScene->SetDuration(total, false, nullptr);
}

// Returns the wizard not yet shown. The caller fills in the data, project and target through the
// port, runs DoModal, and on 1 reads the result scene while still holding the port, which owns
// that scene through the dialog.
std::unique_ptr<editor::IFileWizard> MakeFileWizard(bool older, wk::Wnd* parent) {
    std::unique_ptr<CFileWizard> dialog;
    // Shown in the program's theme, as its other dialogs.
    if (older)
        dialog = std::make_unique<CThemedDialog<CFileWizardOld>>(parent);
    else
        dialog = std::make_unique<CThemedDialog<CFileWizardNew>>(parent);
    return std::make_unique<CFileWizardPort>(std::move(dialog));
}

} // namespace qc::ui
