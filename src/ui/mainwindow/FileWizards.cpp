/*
 * Runs a modal dialog that gathers edited objects and media files and, on OK, lays them out as a
 * new scene. MakeFileWizard wraps the dialog in a port, through which the editor context hands
 * over the project, size and data, runs it and reads the result. The list box is a view of m_Data,
 * refilled after a change, with the edits before the files. OnOK takes the typed duration and
 * builds the scene before the base class ends the dialog, so the result is there when DoModal
 * returns.
 */
#include "ui/mainwindow/FileWizards.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "model/container/ObjectsContainer.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/project/Project.h"
#include "platform/win/Log.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/Controls.h"
#include "settings/params/AppParams.h"
#include "ui/dialogs/DialogKit.h"
#include "ui/mainwindow/Pages.h"
#include "ui/mainwindow/ProjectShell.h"
#include "ui/scene/SceneAdding.h"

namespace qc::ui {

namespace {

// The wizard's tests send commands to these numbers as literals, so both must change together.
constexpr UINT kList = 5201, kAdd = 5202, kRemove = 5203, kDuration = 5204;

wk::DialogTemplate WizardTemplate(const std::string& caption) {
    wk::DialogTemplate t;
    t.caption = caption;
    t.size = SIZE{300, 176};
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU;
    const DWORD child = wk::WS_CHILD | wk::WS_VISIBLE;
    // Labels share the id 0xFFFF because no code looks them up. OK is the default button, so Enter
    // applies.
    t.items = {
        {0xFFFF, wk::kStaticClass,
         "Files and objects of the sequence, in order:", RECT{7, 7, 293, 17}, child},
        {kList, wk::kListBoxClass, "", RECT{7, 19, 230, 130},
         child | wk::WS_BORDER | wk::WS_VSCROLL | wk::WS_TABSTOP},
        {kAdd, wk::kButtonClass, "Add files...", RECT{237, 19, 293, 33}, child | wk::WS_TABSTOP},
        {kRemove, wk::kButtonClass, "Remove", RECT{237, 37, 293, 51}, child | wk::WS_TABSTOP},
        {0xFFFF, wk::kStaticClass, "Image duration (seconds):", RECT{7, 138, 110, 148}, child},
        {kDuration, wk::kEditClass, "", RECT{112, 136, 160, 148},
         child | wk::WS_BORDER | wk::WS_TABSTOP},
        {wk::IDOK, wk::kButtonClass, "Apply", RECT{186, 155, 236, 169},
         child | wk::WS_TABSTOP | wk::BS_DEFPUSHBUTTON},
        {wk::IDCANCEL, wk::kButtonClass, "Cancel", RECT{243, 155, 293, 169},
         child | wk::WS_TABSTOP},
    };
    return t;
}

// %g drops trailing zeros: 2000 becomes "2" and 1500 becomes "1.5". OnOK parses this text back
// into milliseconds.
std::string SecondsText(int ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", ms / 1000.0);
    return text;
}

// The wizard dialog as the editor context sees it.
class CFileWizardPort : public editor::IFileWizard {
public:
    explicit CFileWizardPort(std::unique_ptr<CFileWizard> dialog) : m_Dialog(std::move(dialog)) {}
    // Hands out the dialog's own data, so a caller can fill it before the run and read the
    // counterparts after it.
    editor::FileWizardData& GetData() override { return m_Dialog->m_Data; }
    void SetProject(project::CProject* project) override { m_Dialog->m_pProject = project; }
    // The width is in the low 32 bits and the height in the high 32 bits, so 320 by 200 arrives as
    // 200 * 2^32 + 320.
    void SetTargetSize(std::uint64_t packed) override {
        m_Dialog->m_nWidth = int(std::uint32_t(packed));
        m_Dialog->m_nHeight = int(std::uint32_t(packed >> 32));
    }
    void SetTargetPosition(double left, double top) override {
        m_Dialog->m_Left = left;
        m_Dialog->m_Top = top;
    }
    // The pointer is borrowed from the dialog's handle. It is null before OK, after a cancelled
    // first run, or when no project was set.
    project::IProjectScene* GetResultScene() override { return m_Dialog->m_Result.Get(); }
    bool GetTemplatesChanged() const override { return m_Dialog->m_bTemplatesChanged; }
    void SetTemplatesChanged(bool changed) override { m_Dialog->m_bTemplatesChanged = changed; }
    int DoModal() override { return m_Dialog->DoModal() == wk::IDOK ? 1 : 0; }
    // Looks the object up by address among those BuildResult recorded, so it answers for result
    // objects, not for the originals they were copied from.
    bool HasTransitionRecord(const ::CBaseObject* object) const override {
        return m_Dialog->m_WithTransition.count(object) != 0;
    }

private:
    std::unique_ptr<CFileWizard> m_Dialog;
};

} // namespace

WK_BEGIN_MESSAGE_MAP(CFileWizard, wk::Dialog)
WK_ON_BN_CLICKED(kAdd, OnAddFiles)
WK_ON_BN_CLICKED(kRemove, OnRemove)
WK_END_MESSAGE_MAP()

CFileWizard::CFileWizard(const std::string& caption, wk::Wnd* parent)
    : wk::Dialog(WizardTemplate(caption), parent) {}

CFileWizardNew::CFileWizardNew(wk::Wnd* parent) : CFileWizard("Create slideshow", parent) {}

CFileWizardOld::CFileWizardOld(wk::Wnd* parent) : CFileWizard("Edit slideshow", parent) {
    m_bOlder = true;
}

BOOL CFileWizard::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    // A length set beforehand is kept; zero or less takes the application default, raised to at
    // least 1 ms.
    if (m_nImageMs <= 0)
        m_nImageMs = std::max(1, int(settings::GetAppParams().DefObjectDuration));
    SetDlgItemText(kDuration, SecondsText(m_nImageMs));
    FillList();
    dlg::CenterOnOwner(*this);
    return TRUE;
}

// Rebuilds all rows from m_Data. OnRemove turns a row number back into an index, so the order
// here, edits and then files, must match it. Without a window there is nothing to fill.
void CFileWizard::FillList() {
    if (!m_hWnd)
        return;
    wk::HWND list = GetDlgItemHwnd(kList);
    wk::SendMessage(list, wk::LB_RESETCONTENT);
    for (const editor::WizardEditEntry& e : m_Data.edits) {
        // An entry without an object still gets a row, otherwise the rows after it would no longer
        // match their indices.
        const std::string line = (e.edited ? e.edited->GetTitle() : std::string()) + " (edited)";
        wk::SendMessage(list, wk::LB_ADDSTRING, 0, LPARAM(line.c_str()));
    }
    for (const std::string& file : m_Data.files) {
        const std::string line = std::filesystem::path(file).filename().string();
        wk::SendMessage(list, wk::LB_ADDSTRING, 0, LPARAM(line.c_str()));
    }
}

void CFileWizard::OnAddFiles() {
    ISceneAddDialogs dialogs;
    for (std::string& path : dialogs.AskOpenFiles(AddVideoDialogFilter(),
                                                  wk::OFN_FILEMUSTEXIST | wk::OFN_PATHMUSTEXIST |
                                                      wk::OFN_ALLOWMULTISELECT))
        m_Data.files.push_back(std::move(path));
    FillList();
}

void CFileWizard::OnRemove() {
    const int selected = int(wk::SendMessage(GetDlgItemHwnd(kList), wk::LB_GETCURSEL));
    // LB_GETCURSEL gives -1 when no row is selected.
    if (selected < 0)
        return;
    const std::size_t i = std::size_t(selected);
    // Rows run through the edits first and then the files: with two edits, row 3 is files[1]. The
    // subtraction below cannot wrap, because this branch has taken the smaller indices.
    if (i < m_Data.edits.size())
        m_Data.edits.erase(m_Data.edits.begin() + std::ptrdiff_t(i));
    else if (i - m_Data.edits.size() < m_Data.files.size())
        m_Data.files.erase(m_Data.files.begin() + std::ptrdiff_t(i - m_Data.edits.size()));
    FillList();
}

// Keys missing from the answer leave the wizard's values as they are. The files list is replaced
// as soon as its key occurs, even by an empty one.
void CFileWizard::OnAutomationAnswer(const std::string& json) {
    if (json.find("\"files\"") != std::string::npos)
        m_Data.files = dlg::JsonStrings(json, "files");
    double v = 0;
    // The duration goes into the edit field, not into m_nImageMs, because OnOK reads the field
    // afterwards and would overwrite the member: 2000 becomes "2" and then 2000 ms again.
    if (dlg::JsonNumber(json, "duration", v) && v >= 1 && v < 1e9)
        SetDlgItemText(kDuration, SecondsText(int(std::lround(v))));
    if (dlg::JsonNumber(json, "transitions", v))
        m_bTransitions = v != 0;
    FillList();
}

void CFileWizard::OnOK() {
    if (m_hWnd) {
        // strtod gives 0 for text that is not a number and also accepts "inf" and "nan". The range
        // check turns these away and the earlier length stays.
        const double seconds = std::strtod(GetDlgItemText(kDuration).c_str(), nullptr);
        if (std::isfinite(seconds) && seconds > 0 && seconds < 1e6)
            m_nImageMs = std::max(1, int(std::lround(seconds * 1000)));
    }
    // Must come before the base call, which ends the dialog.
    BuildResult();
    wk::Dialog::OnOK();
}

// The result scene: copies of the edited objects, then an object for each file, end to end from 0
// on one layer, each filling the target size.
void CFileWizard::BuildResult() {
    // The set holds plain pointers to objects of the previous result, so it is emptied together
    // with that scene.
    m_WithTransition.clear();
    m_Result = project::SceneHandle();
    if (!m_pProject)
        return;
    m_Result = project::CScene::CreateEmpty(m_pProject, 0);
    CObjectsContainer* c = m_Result ? m_Result->GetContainer() : nullptr;
    if (!c)
        return;
    const double rate = m_pProject->GetFrameRate() > 0 ? m_pProject->GetFrameRate() : 30.0;
    const int width = m_nWidth > 0 ? m_nWidth : m_pProject->GetWidth();
    const int height = m_nHeight > 0 ? m_nHeight : m_pProject->GetHeight();
    // Start counts frames. Layer -1 leaves the choice to the container for the first object; its
    // layer id is then used for the rest.
    int start = 0, layer = -1;
    std::vector<::CBaseObject*> placed;
    auto place = [&](::CBaseObject* object, int frames) {
        object->SetStartAndDuration(start, std::max(1, frames), false);
        object->SetRect(0, 0, width, height);
        if (m_bOlder)
            object->SetCreationSource(1);
        // A refused object does not move start, so the next one takes its place without a gap.
        if (!c->Add(object, layer))
            return false;
        // Advances by the length the object really has, which may differ from the one asked for.
        start += object->GetDuration();
        if (layer == -1)
            if (const CLayerObject* holder = c->GetLayerOfObject(object))
                layer = holder->GetObjectId();
        placed.push_back(object);
        return true;
    };
    for (editor::WizardEditEntry& e : m_Data.edits) {
        // The copy keeps its length but moves: an original at 300 lasting 30 frames becomes 0 to
        // 30 when it comes first.
        ObjectRef copy = e.edited ? ObjectRef::Attach(e.edited->Clone(0)) : ObjectRef();
        if (copy && place(copy.Get(), copy->GetDuration()))
            e.counterpart = copy;
    }
    for (const std::string& file : m_Data.files) {
        ImportedMedia media =
            m_Import ? m_Import(*m_pProject, file) : ImportMediaFile(*m_pProject, file);
        // A file that gives no object is skipped, and the sequence closes up over it.
        if (!media.object) {
            QC_LOG_WARNING("File wizard: \"%s\" is not a picture or a clip", file.c_str());
            continue;
        }
        const ObjectRef object = ObjectRef::Attach(media.object);
        // At 25 frames per second a 10001 ms clip gives 250.025 and so 251 frames. The tiny
        // subtraction below stops rounding noise from turning an exact 125 into 126.
        const double ms = media.image ? double(m_nImageMs) : media.durationMs;
        // Milliseconds to frames, up to the next whole frame.
        place(object.Get(), int(std::ceil(ms * rate / 1000.0 - 1e-9)));
    }
    if (m_bTransitions)
        for (std::size_t i = 0; i + 1 < placed.size(); ++i)
            m_WithTransition.insert(placed[i]);
    // The scene ends where the last placed object ends, or at 0 when none was placed.
    m_Result->SetDuration(start, false, nullptr);
}

// An empty importer makes BuildResult use ImportMediaFile. The returned port owns the dialog.
std::unique_ptr<editor::IFileWizard> MakeFileWizard(bool older, wk::Wnd* parent,
                                                    MediaImporter import) {
    std::unique_ptr<CFileWizard> dialog;
    // Shown in the program's theme, as its other dialogs.
    if (older)
        dialog = std::make_unique<CThemedDialog<CFileWizardOld>>(parent);
    else
        dialog = std::make_unique<CThemedDialog<CFileWizardNew>>(parent);
    dialog->m_Import = std::move(import);
    return std::make_unique<CFileWizardPort>(std::move(dialog));
}

} // namespace qc::ui
