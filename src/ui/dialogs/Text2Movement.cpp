/*
 * Runs the window that converts text objects into moving free shapes, curve lines, tracking points
 * or text blocks, with a live preview. Prepare stores the objects, mode and duration and must come
 * before DoModal; OnInitDialog then builds a settings page, a preview pane and, for two modes, a
 * templates pane. The page asks for a preview through PreviewFromPage, which converts copies of
 * the objects in a separate scene, so the user's objects are not converted. Closing goes through
 * EndDialog, which saves the placement and shuts the panes down first.
 */
#include "ui/dialogs/Text2Movement.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/appbase/ApplicationBase.h"
#include "base/langstrings/LanguageManager.h"
#include "base/resources/ResourceStore.h"
#include "model/editorcontext/EditorContext.h"
#include "model/params/ParamTemplateSettings.h"
#include "model/project/Project.h"
#include "objects/text/AdvTextObject.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/WindowPlacement.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/dialogs/DialogKit.h"
#include "ui/sourceviewer/SourceViewer.h"
#include "ui/templates/TemplatesPane.h"

namespace qc::ui {

namespace {

// The template has no controls of its own: OnInitDialog creates the page and panes as children and
// then sizes the window around them. The thick frame makes the window resizable, which OnSize
// follows.
wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.id = IDD_TEXT_TO_MOVEMENT;
    t.caption = "Text conversion settings: %s mode";
    t.size = SIZE{300, 262};
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU | wk::WS_THICKFRAME |
              wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS;
    return t;
}

// Indexed by the mode, 0 to 3. Each row holds a language key and the English text that goes with
// it.
const char* const kKindKeys[4][2] = {{"TextConvert.Freeshape", "Free shape"},
                                     {"Objects.CurveLine", "CurveLine"},
                                     {"Objects.TrackingPoint", "TrackingPoint"},
                                     {"TextConvert.Text", "Text"}};

// Width at 96 dpi, scaled where it is used: at 144 dpi the pane is 300 pixels wide.
constexpr int kTemplatesWidth = 200;

int LanguageId() {
    const base::CApplicationBase* app = base::CApplicationBase::GetInstance();
    return app ? app->GetCurrentLanguage() : 0;
}

} // namespace

// Without an install folder the path is empty, which LoadPresets takes as having no presets.
std::string CText2Movement::PresetsPath() {
    const std::string folder = resources::ResourceStore::Program().InstallFolder();
    if (folder.empty())
        return {};
    return (std::filesystem::path(folder) / "Templates" / "text_presets.vproj").string();
}

// Presets are kept as scenes of a project file. The file is opened as a separate project, and each
// suitable scene gives one preset from the settings stored in its first text object. A missing
// file or a failed load gives an empty list, not an error.
std::vector<TextConvertPreset> CText2Movement::LoadPresets(const std::string& path, int kind) {
    std::vector<TextConvertPreset> presets;
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return presets;
    project::ProjectRef project = project::CProject::CreateNew(nullptr, false);
    project::ProjectLoadContext context;
    int complete = 0;
    if (!project || !project->OpenProject(path, &complete, context))
        return presets;
    // A scene's template group lists the kinds it serves as digits: a group containing "03" is
    // offered for kinds 0 and 3, but not for 1 or 2.
    const std::string digit = std::to_string(std::clamp(kind, 0, 3));
    for (int i = 0;; ++i) {
        const project::SceneRef ref = project->GetScene(i);
        auto* scene = dynamic_cast<project::CScene*>(ref.Get());
        // The number of scenes is not asked for; the first index that yields no scene ends the
        // loop. Unsuitable scenes further down use continue, so they do not cut the list short.
        if (!scene)
            break;
        CObjectsContainer* container = scene->GetContainer();
        if (!container || scene->GetTemplateGroup().find(digit) == std::string::npos)
            continue;
        const auto& objects = container->GetLayersCollection()->GetObjects();
        // Only the first object counts. A scene that is empty, starts with something other than
        // text, or has no settings for this kind is passed over.
        auto* text = objects.empty() ? nullptr : dynamic_cast<CAdvTextObject*>(objects.front());
        if (!text)
            continue;
        const std::optional<TextConvertSettings>& stored = text->ConvertSettings(kind);
        if (!stored)
            continue;
        TextConvertPreset preset;
        preset.Name = scene->GetTitleTranslation().empty() ? scene->GetTitle()
                                                            : scene->GetTitleTranslation();
        preset.Settings = FromStoredTextRecord(*stored);
        presets.push_back(std::move(preset));
    }
    return presets;
}

WK_BEGIN_MESSAGE_MAP(CText2Movement, wk::Dialog)
WK_ON_WM_SIZE()
WK_END_MESSAGE_MAP()

CText2Movement::CText2Movement(wk::Wnd* parent) : wk::Dialog(IDD_TEXT_TO_MOVEMENT, parent) {
    dlg::EnsureTemplate(IDD_TEXT_TO_MOVEMENT, MakeTemplate);
}

// Defined here, where the types of both panes are complete, as their owning pointers need for
// destruction.
CText2Movement::~CText2Movement() = default;

// The placement is kept separately for each mode and language: mode 3 with language 12 gives
// "CText2MovementDlg_312". The mode is a single digit, so the joined numbers cannot be confused.
std::string CText2Movement::PlacementKey(int kind) {
    return "CText2MovementDlg_" + std::to_string(kind) + std::to_string(LanguageId());
}

std::string CText2Movement::LayoutKey(int kind) {
    return "TextConversionLayout_" + std::to_string(kind);
}

// Call this before the dialog is shown. The clamp keeps the mode a valid index for kKindKeys, and
// the mode given here overrides the one inside the passed settings. The objects are held as plain
// pointers and are read again at each preview, so they must outlive the dialog.
void CText2Movement::Prepare(const std::vector<CBaseObject*>& objects, int mode, int durationFrames,
                             std::int64_t durationMs, const CText2MovementSettings* settings) {
    m_Objects = objects;
    m_nMode = std::clamp(mode, 0, 3);
    m_nDurationFrames = durationFrames;
    m_nDurationMs = durationMs;
    if (settings)
        m_Settings = *settings;
    m_Settings.Mode = std::uint8_t(m_nMode);
    m_Page.Setup(this, m_nMode, m_Settings, durationMs);
}

// The user's default transition, but at most a third of the source's length and at least 1 ms.
// With a setting of 5000, a source of 9000 ms gives 3000 and one of 30000 ms gives 5000. A length
// of 0 counts as 1, whose third is 0, and the result is raised to 1.
std::int64_t CText2Movement::DefaultDuration() const {
    const std::int64_t total = std::max<std::int64_t>(1, m_nDurationMs);
    const std::int64_t setting = settings::GetAppParams().DefTransitionDuration;
    return std::max<std::int64_t>(1, std::min(setting, total / 3));
}

BOOL CText2Movement::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    const auto& kind = kKindKeys[m_nMode];
    // The template's caption (translated or not) holds the kind's place.
    const std::string format = base::CheckedTranslatedFormat(
        GetWindowText(), std::string("Text conversion settings: %s mode"));
    SetWindowText(text::Format(format.c_str(), dlg::Key(kind[0], kind[1]).c_str()));
    m_Page.Setup(this, m_nMode, m_Settings, m_nDurationMs);
    // Presets the page already has are kept, and the presets project is then not opened at all.
    if (m_Page.GetPresetCount() == 0) {
        m_Page.SetPresets(LoadPresets(PresetsPath(), m_nMode));
    }
    // Effect templates come from the catalogue only if none were supplied and the mode is free
    // shape or text; curve lines and tracking points do not get any.
    if (!m_bTemplatesGiven)
        if (settings::CAppSettings* app = settings::GetAppSettingsPointer();
            app && app->m_TemplateCatalogue && m_nMode != 1 && m_nMode != 2)
            m_Page.SetEffectTemplates(
                CText2MovementParams::CollectEffectTemplates(*app->m_TemplateCatalogue));
    // Free shapes and text blocks take effect templates from a templates pane at the left.
    if (m_nMode == 0 || m_nMode == 3) {
        m_pTemplates = std::make_unique<CTemplatesPane>();
        m_pTemplates->m_nMode = 2;
        // A template chosen in the pane plays in the preview pane until the next preview.
        m_pTemplates->m_OnSelection = [this](const std::vector<catalogue::TemplateRef>& chosen) {
            // The pane can report a selection while the window is still being built or after the
            // preview pane has failed, so each condition is checked before the preview is used.
            if (!m_bInitialised || chosen.empty() || !m_pPreview || !m_pPreview->m_hWnd)
                return;
            m_PreviewMessage.clear();
            m_pPreview->HideMessage();
            m_pPreview->ShowTemplate(chosen.back());
        };
        // A pane that could not be created is dropped, so that a null pointer means "no pane" in
        // the layout and everywhere else. The preview pane below is treated the same way.
        if (!m_pTemplates->CreatePane(this))
            m_pTemplates.reset();
    }
    // The page has to exist before anything is measured, because its size determines the preview's
    // width and the window's size. A page 300 pixels high gives a preview 400 wide.
    m_Page.Create(CText2MovementParams::TemplateIdOf(m_nMode), this);
    RECT page{};
    m_Page.GetWindowRect(&page);
    const int pageW = page.right - page.left, pageH = page.bottom - page.top;
    // The preview pane beside the page, as wide as 4/3 of its height.
    m_pPreview = std::make_unique<CSourceViewerPane>();
    const int previewW = pageH * 4 / 3;
    if (!m_pPreview->CreatePane(this, 2))
        m_pPreview.reset();
    // The window holds the page and the preview pane side by side.
    RECT wr{}, cr{};
    GetWindowRect(&wr);
    GetClientRect(&cr);
    // Difference between the outer window and its client area, needed because MoveWindow takes the
    // outer size while the page has to fit inside.
    const int frameW = (wr.right - wr.left) - (cr.right - cr.left);
    const int frameH = (wr.bottom - wr.top) - (cr.bottom - cr.top);
    m_BaseSize = SIZE{pageW + frameW, pageH + frameH};
    const int paneW = m_pTemplates ? wk::MulDiv(kTemplatesWidth, wk::Dpi().x, 96) : 0;
    const int width = m_BaseSize.cx + paneW + (m_pPreview ? previewW : 0);
    m_bResizing = true;
    MoveWindow(wr.left, wr.top, width, m_BaseSize.cy, FALSE);
    m_bResizing = false;
    m_bResizing = true;
    // A stored placement wins over the size just computed; without one the window keeps that size
    // and is centred on its owner.
    if (!dlg::RestorePlacement(*this, PlacementKey(m_nMode), SIZE{width, m_BaseSize.cy}))
        dlg::CenterOnOwner(*this);
    m_bResizing = false;
    // The state is read from the controls, so this can only follow the creation of the page.
    m_Page.SetLastPreviewed(m_Page.ReadControls());
    m_Page.ShowWindow(wk::SW_SHOW);
    // From here on OnSize lays out the panes. The size messages caused by the moves above were
    // ignored, so PlacePanes has to be called once by hand.
    m_bInitialised = true;
    PlacePanes();
    PreviewOutdated();
    return TRUE;
}

// Lays the children out from left to right: templates pane, page, preview. The first two keep
// their widths and the preview takes the rest. With 200 and 400 pixels in front of it, a client
// width of 1000 leaves it 400, and one of 500 leaves it 0 rather than a negative width.
void CText2Movement::PlacePanes() {
    if (!m_Page.m_hWnd)
        return;
    RECT c{}, page{};
    GetClientRect(&c);
    m_Page.GetWindowRect(&page);
    const int pageW = page.right - page.left;
    m_bResizing = true;
    int x = 0;
    if (m_pTemplates && m_pTemplates->m_hWnd) {
        const int paneW = wk::MulDiv(kTemplatesWidth, wk::Dpi().x, 96);
        m_pTemplates->MoveWindow(0, 0, paneW, c.bottom - c.top, TRUE);
        m_pTemplates->ShowWindow(wk::SW_SHOW);
        x = paneW;
    }
    m_Page.MoveWindow(x, 0, pageW, c.bottom - c.top, TRUE);
    x += pageW;
    if (m_pPreview && m_pPreview->m_hWnd) {
        m_pPreview->MoveWindow(x, 0, std::max(0, int(c.right - c.left) - x), c.bottom - c.top,
                               TRUE);
        m_pPreview->ShowWindow(wk::SW_SHOW);
        m_pPreview->Layout(false);
    }
    m_bResizing = false;
}

void CText2Movement::OnSize(UINT, int, int) {
    if (m_bInitialised && !m_bResizing)
        PlacePanes();
}

// The template being dragged comes first, then the first selected one. An empty reference means
// there is neither, or no templates pane.
catalogue::TemplateRef CText2Movement::DraggedTemplate() const {
    if (!m_pTemplates)
        return {};
    const auto& dragged = m_pTemplates->GetDraggedTemplates();
    if (!dragged.empty())
        return dragged.front();
    const auto& selected = m_pTemplates->GetSelection();
    return selected.empty() ? catalogue::TemplateRef() : selected.front();
}

// The root of the tree is not reported as a parent, so a template directly below it gives an empty
// reference, just like one that is not found.
catalogue::TemplateRef CText2Movement::ParentOf(const catalogue::TemplateRef& t) const {
    if (!m_pTemplates || !m_pTemplates->GetTemplates() || !t)
        return {};
    catalogue::TemplateRef parent = m_pTemplates->GetTemplates()->FindParent(t.Get());
    return parent == m_pTemplates->GetTemplates() ? catalogue::TemplateRef() : parent;
}

bool CText2Movement::IsPreviewMessageShown() const {
    return !m_PreviewMessage.empty();
}

// The message is stored before the pane is checked, so IsPreviewMessageShown gives the right
// answer even when there is no preview pane to show it.
void CText2Movement::PreviewOutdated() {
    m_PreviewMessage = dlg::Key("TextConvert.NeedUpdate", "Press Preview to update");
    if (!m_pPreview || !m_pPreview->m_hWnd)
        return;
    wk::Static& message = m_pPreview->GetMessage();
    if (!message.m_hWnd)
        return;
    message.SetWindowText(m_PreviewMessage);
    message.ShowWindow(wk::SW_SHOW);
    m_pPreview->Layout(false);
}

// Derived from the source's length in both units: 300 frames in 10000 ms are 30 frames per second.
// If either is missing, 25 is used, which also avoids a division by zero.
double CText2Movement::SourceFrameRate() const {
    if (m_nDurationFrames > 0 && m_nDurationMs > 0)
        return double(m_nDurationFrames) * 1000.0 / double(m_nDurationMs);
    return 25.0;
}

// Copies the objects into a new scene cut down to their common box and time, then runs the real
// conversion on each copy. Returns false without objects or a duration, or if no project or scene
// can be had. The caller must have checked the preview pane, which is used here without a test.
bool CText2Movement::BuildPreviewScene(const CText2MovementSettings& settings) {
    std::vector<CBaseObject*> sources;
    for (CBaseObject* o : m_Objects)
        if (o)
            sources.push_back(o);
    if (sources.empty() || m_nDurationFrames <= 0)
        return false;
    // The copies' box is the frame; the earliest copy starts at frame 0 and no later copy starts
    // after the earliest one's end.
    CRectD box = sources.front()->GetRectF();
    for (CBaseObject* o : sources) {
        const CRectD r = o->GetRectF();
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    // Puts the earliest object in front, which the start times below are measured from. Objects
    // that start together keep the order in which they were given.
    std::stable_sort(sources.begin(), sources.end(), [](CBaseObject* a, CBaseObject* b) {
        return a->GetStartTime() < b->GetStartTime();
    });
    const int width = std::max(1, int(std::lround(box.right - box.left)));
    const int height = std::max(1, int(std::lround(box.bottom - box.top)));
    // The preview pane's own project takes the scene (a project of the window's own without it).
    CSourcePane& page = m_pPreview->GetSourcePage();
    project::ProjectRef preview = project::ProjectRef::Assign(page.GetPreviewProject());
    if (!preview) {
        if (!m_PreviewProject)
            m_PreviewProject = project::CProject::CreateNew(nullptr, false);
        preview = m_PreviewProject;
    }
    if (!preview)
        return false;
    // The pane's own project takes over the format of the user's project. Otherwise there is no
    // format to follow, so the frame rate comes from the source's length and the resolution from
    // the box.
    if (project::CProject* user = editor::GetEditorContext().CurrentProject; user && page.GetPreviewProject())
        page.ApplyProjectFormat(*user, SIZE{width, height});
    else {
        preview->SetFrameRate(SourceFrameRate());
        preview->ChangeResolution(nullptr, SIZE{width + 2, height + 2}, 0, 0, true);
    }
    // The previous run's scene leaves the project but lives on until the pane shows the new one.
    if (m_PreviewScene)
        preview->RemoveScene(m_PreviewScene.Get());
    // This second reference keeps the old scene alive while the pane may still be showing it.
    // PreviewFromPage drops it after ShowScene.
    m_RetiredScene = m_PreviewScene;
    project::SceneRef scene = preview->AddNewScene();
    auto* target = dynamic_cast<project::CScene*>(scene.Get());
    CObjectsContainer* container = target ? target->GetContainer() : nullptr;
    if (!container)
        return false;
    target->SetDuration(m_nDurationFrames, false, nullptr);
    // The user's scene's background, so that the parts show as they will.
    if (auto* user = dynamic_cast<project::CScene*>(editor::GetEditorContext().CurrentScene))
        if (const std::optional<SceneBackground> back = user->GetSceneBackground()) {
            // The colour is resolved here and set as the scene's own, since the parent is now the
            // preview project, whose colour need not match the user's.
            target->SetUseParentColor(0);
            target->SetBackgroundColor(back->UseParentColor ? back->ProjectColor : back->SceneColor);
        }
    const int first = sources.front()->GetStartTime();
    const int firstEnd = first + sources.front()->GetDuration();
    // The settings are turned into frames once, so all the copies are converted with the same
    // timing.
    const TextMovementFrames frames =
        ResolveTextMovementFrames(settings, DefaultDuration(), DefaultDuration(), SourceFrameRate());
    for (CBaseObject* source : sources) {
        ObjectRef copy;
        source->CloneInto(&copy, 0);
        if (!copy || !container->Add(copy.Get(), -1))
            continue;
        const CRectD r = source->GetRectF();
        // Moves the copy so that the box's corner becomes 0, 0: with a box starting at 100, an
        // object from 120 to 220 lands at 20 to 120.
        copy->SetRect(r.left - box.left, r.top - box.top, r.right - box.left, r.bottom - box.top);
        // If the earliest object runs from frame 50 to 150, one starting at 80 gets 30, and one
        // starting at 400 is pulled back to 150 and gets 100. Long gaps therefore do not appear in
        // the preview.
        const int start = std::min(source->GetStartTime(), firstEnd) - first;
        copy->SetStartAndDuration(start, source->GetDuration());
        // The conversion works on a copy of the copy, as in the scene.
        ObjectRef work;
        copy->CloneInto(&work, 0);
        CBaseObject* engine = work ? work.Get() : copy.Get();
        if (auto* text = dynamic_cast<CAdvTextObject*>(engine)) {
            // The clone gets a fresh render context and layout before the conversion reads it.
            text->RecreateRenderContext();
            text->RecalcLayout(richtext::LayoutRequest{});
        }
        ConvertTextToMovementObjects(copy.Get(), engine, frames, m_nMode, nullptr, settings,
                                     nullptr);
        // The copies themselves stay out of the picture (tracking points show their text).
        if (m_nMode != 2)
            copy->SetVisible(0);
    }
    // Set only after everything has succeeded, so PreviewFromPage shows a complete scene.
    m_PreviewScene = scene;
    return true;
}

// Builds first and touches the pane only on success, so a failed build leaves the previous picture
// and message in place.
void CText2Movement::PreviewFromPage(const CText2MovementSettings& settings) {
    if (!m_pPreview || !m_pPreview->m_hWnd)
        return;
    if (!BuildPreviewScene(settings))
        return;
    // The picture replaces the message text.
    m_PreviewMessage.clear();
    m_pPreview->ShowScene(m_PreviewScene, true);
    // The pane now shows the new scene, so the last hold on the old one can go. Doing this before
    // ShowScene could destroy a scene still on display.
    m_RetiredScene = nullptr;
    CEditorView& view = m_pPreview->GetCanvasView();
    if (view.m_hWnd)
        view.ShowWindow(wk::SW_SHOW);
    m_pPreview->Layout(false);
    if (CSourceCanvas* canvas = m_pPreview->GetCanvas()) {
        canvas->ZoomToFit(25.0 / 26.0);
        canvas->Repaint();
    }
    // From the start, playing.
    m_pPreview->GetSourcePage().SeekTo(0);
    m_pPreview->GetSourcePage().PlayFromStart();
}

// The placement is saved first, while the window still has its size. The selection callback is
// removed before the templates pane shuts down, so a late selection cannot reach the preview,
// which is already done. Clearing m_bInitialised stops OnSize and keeps this from running twice.
void CText2Movement::Closing() {
    dlg::SavePlacement(*this, PlacementKey(m_nMode));
    m_Page.ClearInitialised();
    if (m_pPreview && m_pPreview->m_hWnd)
        m_pPreview->Done();
    if (m_pTemplates && m_pTemplates->m_hWnd) {
        m_pTemplates->m_OnSelection = nullptr;
        m_pTemplates->Done();
    }
    m_bInitialised = false;
}

void CText2Movement::EndFromPage(int result) {
    EndDialog(result);
}

// A dialog that never finished OnInitDialog skips Closing, so its unfinished placement is not
// stored.
void CText2Movement::EndDialog(int result) {
    // Every way out (buttons, close box, answers) saves the placement first.
    if (m_bInitialised)
        Closing();
    wk::Dialog::EndDialog(result);
}

void CText2Movement::OnOK() {
    // Enter and answers go through the page's OK (its checks and the record).
    m_Page.OnOK();
}

// Cancel bypasses the page's checks but still reaches EndDialog, so the placement is saved here as
// well.
void CText2Movement::OnCancel() {
    EndFromPage(wk::IDCANCEL);
}

// The answer is handed to the page unread; the page holds the settings it applies to.
void CText2Movement::OnAutomationAnswer(const std::string& json) {
    m_Page.ApplyAnswer(json);
}

} // namespace qc::ui
