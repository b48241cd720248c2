/*
 * Runs a modal dialog in which the user picks telemetry templates, and returns their node ids.
 * OnInitDialog loads the two quick-access lists, fills the templates pane with clones from the
 * shared catalogue, then creates the gallery and the viewer and chooses a first template. A choice
 * in the templates pane goes through OnTemplateChosen, which updates the viewer and the Add
 * button. OnOK collects the result before Closing shuts the panes down. A pane that can't be
 * created is dropped, and the rest of the code works without it.
 */
#include "ui/templatedialogs/TelemetrySelect.h"

#include <algorithm>
#include <filesystem>

#include "base/appbase/ApplicationBase.h"
#include "base/resources/ResourceStore.h"
#include "platform/window/core/App.h"
#include "platform/window/core/WindowPlacement.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/controls/DialogKit.h"
#include "ui/sourceviewer/SourceViewer.h"
#include "ui/templates/TemplatesPane.h"
#include "ui/templates/TemplatesPreviewPane.h"

namespace qc::ui {

namespace {
constexpr UINT kAdd = 2453;
// Sizes at 96 dpi, which Px scales. The strip is the height kept free below the panes for the two
// buttons.
constexpr int kButtonStrip = 40, kPaneWidth = 200, kGalleryWidth = 300;

wk::DialogTemplate MakeTelemetryTemplate() {
    wk::DialogTemplate t;
    t.id = IDD_TELEMETRY_SELECT;
    t.caption = "Telemetry templates";
    t.size = SIZE{560, 300};
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU | wk::WS_THICKFRAME |
              wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS;
    t.items = {
        dlg::Button(kAdd, "Add", RECT{446, 282, 498, 296}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{503, 282, 555, 296}),
    };
    return t;
}

// Scales a 96 dpi length to the current resolution: at 144 dpi the 40 of the button strip becomes
// 60.
int Px(int v) {
    return wk::MulDiv(v, wk::Dpi().x, 96);
}

int InterfaceLanguageId() {
    const base::CApplicationBase* app = base::CApplicationBase::GetInstance();
    // Without an application object the language counts as 0, so PlacementKey still gives a usable
    // key, "CTelemetrySelect0".
    return app ? app->GetCurrentLanguage() : 0;
}

bool IsTelemetryNode(const catalogue::CEffectTemplate& n) {
    // The mark is tested as a single bit, so a template may carry other flags beside it.
    return (n.m_Flags & 0x02) != 0;
}
} // namespace

WK_BEGIN_MESSAGE_MAP(CTelemetrySelect, wk::Dialog)
WK_ON_WM_SIZE()
WK_END_MESSAGE_MAP()

CTelemetrySelect::CTelemetrySelect(wk::Wnd* parent) : wk::Dialog(IDD_TELEMETRY_SELECT, parent) {
    dlg::EnsureTemplate(IDD_TELEMETRY_SELECT, MakeTelemetryTemplate);
}

CTelemetrySelect::~CTelemetrySelect() = default;

std::string CTelemetrySelect::PlacementKey() {
    return "CTelemetrySelect" + std::to_string(InterfaceLanguageId());
}

// The reference is to one string shared by the whole process, so a caller can assign a path that
// later dialogs use. While it is empty, OnInitDialog works out the default location.
std::string& CTelemetrySelect::BuiltInListPath() {
    static std::string path;
    return path;
}

std::string& CTelemetrySelect::UserListPath() {
    static std::string path;
    return path;
}

void CTelemetrySelect::CollectTelemetryTemplates(const catalogue::CEffectTemplate& root,
                                                 catalogue::CEffectTemplate& into) {
    for (const catalogue::TemplateRef& child : root.m_Children) {
        if (!child)
            continue;
        // A folder that carries the mark is not taken itself; the walk goes into it instead. An
        // unmarked template is skipped too, but marked nodes below it are still found.
        if (IsTelemetryNode(*child) && child->m_Type != catalogue::kTemplateTypeFolder)
            into.AddChild(child->Clone());
        else
            CollectTelemetryTemplates(*child, into);
    }
}

// The error_code form of is_regular_file reports a bad or missing path as false instead of
// throwing. A directory at the path fails the test as well.
bool CTelemetrySelect::IsUsableTemplate(const catalogue::TemplateRef& t) {
    if (!t || t->m_Type == catalogue::kTemplateTypeFolder)
        return false;
    const std::string path = t->GetFullPath();
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

BOOL CTelemetrySelect::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    SetWindowText(dlg::Key("Telemetry.Templates", "Telemetry templates"));
    SetResize(kAdd, 1, 1, 1, 1);
    SetResize(wk::IDCANCEL, 1, 1, 1, 1);
    // The quick-access lists: built in beside the program, the user's own; one counter from 100.
    if (settings::CAppSettings* s = settings::GetAppSettingsPointer()) {
        // These are copies, so a default worked out below is not written back to the shared path
        // strings.
        std::string builtIn = BuiltInListPath(), user = UserListPath();
        if (builtIn.empty()) {
            const std::string folder = resources::ResourceStore::Program().InstallFolder();
            if (!folder.empty())
                builtIn =
                    (std::filesystem::path(folder) / "Templates" / "telemetryqa.xml").string();
        }
        // The file name is appended directly, so the user's template folder has to end with a
        // separator.
        if (user.empty() && !s->GetUserTemplateFolder().empty())
            user = s->GetUserTemplateFolder() + "telemetryqa.xml";
        m_nNextId = 100;
        if (!builtIn.empty())
            s->LoadQuickAccessTemplates(&m_BuiltIn, m_nNextId, builtIn);
        if (!user.empty())
            s->LoadQuickAccessTemplates(&m_User, m_nNextId, user);
    }
    m_pTemplates = std::make_unique<CTemplatesPane>();
    m_pTemplates->m_nMode = 3;
    // With several templates selected, the last one drives the viewer and the Add button. An empty
    // selection is passed on as a null reference, which clears the viewer and disables Add.
    m_pTemplates->m_OnSelection = [this](const std::vector<catalogue::TemplateRef>& chosen) {
        OnTemplateChosen(chosen.empty() ? catalogue::TemplateRef() : chosen.back());
    };
    if (m_pTemplates->CreatePane(this)) {
        if (settings::CAppSettings* s = settings::GetAppSettingsPointer();
            s && s->m_TemplateCatalogue && m_pTemplates->GetTemplates()) {
            // The catalogue is shared, so its mutex is held while the tree is walked and cloned.
            // The lock ends with this block, before the list is rebuilt.
            catalogue::CatalogueLock lock(catalogue::CatalogueMutex());
            CollectTelemetryTemplates(*s->m_TemplateCatalogue, *m_pTemplates->GetTemplates());
        }
        m_pTemplates->RebuildList(0);
    } else {
        m_pTemplates.reset();
    }
    m_pGallery = std::make_unique<CTemplatesPreviewPane>();
    m_pGallery->m_nGalleryMode = 3;
    // The gallery receives raw pointers to the dialog's own pane, lists and id counter, so it must
    // be set up after the templates pane. The pane pointer is null when that pane could not be
    // created.
    m_pGallery->m_pOwnerPane = m_pTemplates.get();
    m_pGallery->m_pUserQuickAccess = &m_User;
    m_pGallery->m_pFixedQuickAccess = &m_BuiltIn;
    m_pGallery->m_pNextQuickAccessId = &m_nNextId;
    if (!m_pGallery->CreatePane(this))
        m_pGallery.reset();
    m_pViewer = std::make_unique<CSourceViewerPane>();
    if (m_pViewer->CreatePane(this, 3))
        m_pViewer->ShowWindow(wk::SW_SHOW);
    else
        m_pViewer.reset();
    for (wk::Wnd* w :
         {static_cast<wk::Wnd*>(m_pTemplates.get()), static_cast<wk::Wnd*>(m_pGallery.get())})
        if (w)
            w->ShowWindow(wk::SW_SHOW);
    if (!dlg::RestorePlacement(*this, PlacementKey()))
        dlg::CenterOnOwner(*this);
    // Set before Layout, which does nothing until then. Size messages that arrive while the panes
    // are being created or the placement is being restored are therefore ignored.
    m_bInitialised = true;
    Layout();
    dlg::Enable(*this, kAdd, false);
    // The first built-in entry's template is chosen (else the first template of the list).
    if (m_pTemplates && m_pTemplates->GetTemplates()) {
        catalogue::TemplateRef first;
        if (!m_BuiltIn.empty())
            first = m_pTemplates->FindTemplate(m_BuiltIn.front().node);
        if (!first && !m_pTemplates->GetTemplates()->m_Children.empty())
            first = m_pTemplates->GetTemplates()->m_Children.front();
        if (first) {
            // The choice is also reported directly, so the viewer and Add are right whether or not
            // selecting from code triggers m_OnSelection.
            m_pTemplates->SelectTemplates({first});
            OnTemplateChosen(first);
        }
    }
    return TRUE;
}

// Places the panes from left to right, and the viewer takes the rest. At 96 dpi a client area of
// 900 by 500 gives a height of 460, with the viewer at 500 and 400 wide. A missing pane doesn't
// advance x, so the next one moves into its place. Sizes are held at 0 or more for very small
// windows.
void CTelemetrySelect::Layout() {
    if (!m_bInitialised)
        return;
    RECT c{};
    GetClientRect(&c);
    const int height = std::max(0, int(c.bottom - c.top) - Px(kButtonStrip));
    int x = 0;
    if (m_pTemplates && m_pTemplates->m_hWnd) {
        m_pTemplates->MoveWindow(x, 0, Px(kPaneWidth), height, TRUE);
        x += Px(kPaneWidth);
    }
    if (m_pGallery && m_pGallery->m_hWnd) {
        m_pGallery->MoveWindow(x, 0, Px(kGalleryWidth), height, TRUE);
        x += Px(kGalleryWidth);
    }
    if (m_pViewer && m_pViewer->m_hWnd) {
        m_pViewer->MoveWindow(x, 0, std::max(0, int(c.right - c.left) - x), height, TRUE);
        m_pViewer->Layout(false);
    }
}

void CTelemetrySelect::OnSize(UINT, int, int) {
    Layout();
}

void CTelemetrySelect::OnTemplateChosen(const catalogue::TemplateRef& t) {
    const bool usable = IsUsableTemplate(t);
    if (m_pViewer && m_pViewer->m_hWnd) {
        if (usable)
            m_pViewer->ShowTemplate(t);
        else
            m_pViewer->Reset();
    }
    dlg::Enable(*this, kAdd, usable);
}

// Sources in order of precedence: the automation answer, the gallery's selection, then the
// templates pane's selection. An answer replaces the other two even when none of its ids is found.
// Unknown ids are skipped, order is kept, and an id named twice is returned twice.
std::vector<catalogue::TemplateRef> CTelemetrySelect::ChosenTemplates() const {
    std::vector<catalogue::TemplateRef> chosen;
    if (m_bAnswered) {
        for (const std::string& uid : m_Answer)
            if (m_pTemplates)
                if (catalogue::TemplateRef t = m_pTemplates->FindTemplate(uid))
                    chosen.push_back(t);
    } else if (m_pGallery) {
        m_pGallery->GetGallery().GetSelectedTemplates(chosen);
    }
    if (chosen.empty() && !m_bAnswered && m_pTemplates)
        chosen = m_pTemplates->GetSelection();
    // Only template files that are there.
    std::erase_if(chosen, [](const catalogue::TemplateRef& t) { return !IsUsableTemplate(t); });
    return chosen;
}

// m_bInitialised also makes this run once. Clearing it first stops Layout from moving panes that
// are being shut down.
void CTelemetrySelect::Closing() {
    if (!m_bInitialised)
        return;
    m_bInitialised = false;
    dlg::SavePlacement(*this, PlacementKey());
    if (m_pTemplates && m_pTemplates->m_hWnd) {
        // The callback captures the dialog, so it is removed before Done; a selection change
        // during shutdown then can't reach the viewer.
        m_pTemplates->m_OnSelection = nullptr;
        m_pTemplates->Done();
    }
    if (m_pGallery && m_pGallery->m_hWnd)
        m_pGallery->Done();
    if (m_pViewer && m_pViewer->m_hWnd)
        m_pViewer->Done();
}

void CTelemetrySelect::OnOK() {
    // The ids are read before Closing because the selections live in the panes. If no usable
    // template is left, the dialog still ends with IDOK and the result is empty.
    m_Result.clear();
    for (const catalogue::TemplateRef& t : ChosenTemplates())
        m_Result.push_back(t->m_NodeUid);
    Closing();
    wk::Dialog::EndDialog(wk::IDOK);
}

void CTelemetrySelect::OnCancel() {
    Closing();
    wk::Dialog::EndDialog(wk::IDCANCEL);
}

void CTelemetrySelect::OnAutomationAnswer(const std::string& json) {
    // An answer without the key leaves the user's selection in force. Once the key is present,
    // m_bAnswered is set even if the list turns out empty, and then nothing is chosen.
    if (json.find("\"templates\"") == std::string::npos)
        return;
    m_Answer = dlg::JsonStrings(json, "templates");
    m_bAnswered = true;
}

} // namespace qc::ui
