/*
 * Runs the timeline page of the file wizard: a strip of pictures and clips that can be added,
 * reordered, edited, split and joined by transitions. Buttons, menus and strip events change
 * places that must agree: the strip's item list, the owner's container and, in the older style, a
 * map of transition records keyed by object. The newer style keeps a transition in the frame's own
 * right mix instead, which is why many methods have two branches. A batch of edits normally ends
 * in Rebuild, which lets the owner rebuild the timeline and then refreshes the strip and the
 * commands.
 */
#include "ui/wizards/TMFileWizard.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "base/messages/Message.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/MediaEditAccess.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/BaseEffectsParams.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "objects/image/ImageObject.h"
#include "objects/video/VideoObject.h"
#include "platform/win/Log.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Menu.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"
#include "ui/controls/PopupHandler.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/dialogs/ProgressDialog.h"
#include "ui/wizards/FileSequenceWizard.h"

namespace qc::ui {
namespace {
namespace fs = std::filesystem;

// The class ids are passed to the object factory as well as compared with existing objects, so
// they must match the ids under which those classes are registered.
constexpr int kImageClass = 31;
constexpr int kVideoClass = 33;
constexpr int kAudioClass = 32;

// Either the kind flag or the class id is enough, and null counts as no video, so callers can pass
// Focused() without a check.
bool IsVideo(const CBaseObject* o) {
    return o && (o->HasKindFlag(kObjVideo) || o->IsClassId(kVideoClass));
}
bool IsImage(const CBaseObject* o) {
    return o && o->IsClassId(kImageClass);
}

// One button of the rows above the strip. The width is in dialog units and is set by hand to fit
// the caption, so a longer caption needs a larger number here.
struct Tool {
    UINT id;
    const char* key; // of the "FileWizard" section
    const char* caption;
    int width;
};

// Lays the buttons out from the table by running sums, so a tool can be added or widened without
// touching its neighbours. In the first row "Add files" covers x 2 to 52 and the next button
// starts at 54, after a gap of 2.
wk::DialogTemplate MakeTimelineTemplate() {
    using namespace dlg;
    wk::DialogTemplate t;
    t.caption = Key("FileWizard.Frameline", "Frame line");
    t.size = SIZE{596, 323};
    t.style = wk::WS_CHILD | wk::WS_VISIBLE;
    using W = CTMFileWizard;
    const std::vector<std::vector<Tool>> rows = {
        {{W::kAddFiles, "FileWizard.AddFiles", "Add files...", 50},
         {W::kInsertFiles, "FileWizard.InsertFiles", "Insert files", 46},
         {W::kRemoveFile, "FileWizard.RemoveFile", "Remove file", 46},
         {W::kRemoveAll, "FileWizard.RemoveAllFiles", "Remove all files", 60},
         {W::kToBegin, "FileWizard.ToBegin", "To begin", 38},
         {W::kToForward, "FileWizard.ToForward", "To forward", 42},
         {W::kToBackward, "FileWizard.ToBackward", "To backward", 46},
         {W::kToEnd, "FileWizard.ToEnd", "To end", 32},
         {W::kSelectAll, "FileWizard.SelectAll", "Select all", 40},
         {W::kInvert, "FileWizard.InvertSelection", "Invert selection", 60}},
        {{W::kApplyDuration, "FileWizard.ApplyDuration", "Apply duration", 56},
         {W::kRotateRight, "FileWizard.Rotate90", "Rotate 90 degrees", 66},
         {W::kRotateLeft, "FileWizard.RotateMinus90", "Rotate -90 degrees", 68},
         {W::kBackground, "FileWizard.BackgroundColor", "Background color...", 72},
         {W::kAutomaticColor, "FileWizard.AutomaticColor", "Automatic Color", 60},
         {W::kCrop, "FileWizard.CropBorders", "Crop borders", 50},
         {W::kProperties, "FileWizard.Properties", "Properties...", 50}},
        {{W::kInsertEffect, "FileWizard.InsertEffect", "Insert effect", 50},
         {W::kRemoveEffect, "FileWizard.RemoveEffect", "Remove effect", 52},
         {W::kRemoveAllEffects, "FileWizard.RemoveAllEffects", "Remove all effects", 68},
         {W::kRandomSelected, "FileWizard.RandomTransitions", "Random transitions", 70},
         {W::kRandomAll, "FileWizard.RandomTransitionsAll", "Random transitions for all", 94},
         {W::kSelectBlocks, "FileWizard.SelectAllBlocks", "Select all blocks", 62},
         {W::kSelectFrames, "FileWizard.SelectAllFrames", "Select all frames", 62}},
    };
    int y = 2;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        int x = 2;
        // The second row begins with the duration edit, 50 units wide, so its first button starts
        // at 2 + 53 = 55.
        if (r == 1) {
            t.items.push_back(EditBox(W::kDurationEdit, RECT{x, y, x + 50, y + 13}));
            x += 53;
        }
        for (const Tool& tool : rows[r]) {
            t.items.push_back(
                Button(tool.id, Key(tool.key, tool.caption), RECT{x, y, x + tool.width, y + 13}));
            x += tool.width + 2;
        }
        if (r == 1)
            t.items.push_back(Check(W::kOpacity, Key("FileWizard.Opacity", "Opacity"),
                                    RECT{x + 2, y, x + 50, y + 13}));
        if (r == 2)
            t.items.push_back(Button(W::kCutting,
                                     Key("FileWizard.CuttingSplitting", "Cutting and splitting"),
                                     RECT{x, y, x + 80, y + 13}));
        y += 15;
    }
    // The static item only marks where the strip goes; OnInitDialog attaches the frame line to its
    // window. The three rows start at y 2, 17 and 32, which leaves y at 47 and puts the strip's
    // top at 49.
    t.items.push_back(Item(W::kPlaceholder, wk::kStaticClass, RECT{0, y + 2, 596, 323}));
    return t;
}

// The progress dialog of two files or more.
class CProgressPort : public IWizardProgress {
public:
    // The step text is set at construction, so the window already says what it waits for before
    // the first file is opened.
    explicit CProgressPort(wk::Wnd* owner) : m_Dialog(owner, true) {
        m_Dialog.BeginStep(dlg::Str(24097, "Adding files to the project. Please wait."));
    }
    void SetPos(int percent) override { m_Dialog.SetPos(percent); }
    bool IsCancelled() override { return CProgressDialog::IsCanceled(&m_Dialog); }

private:
    CProgressDialog m_Dialog;
};

// Milliseconds of the steady clock cut to 32 bits, so the value wraps after about 49.7 days. That
// does no harm to its use as a random seed, but it must not be used to measure long spans.
std::uint32_t SteadyTicks() {
    return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

} // namespace

// The error code overload makes an unreadable or malformed path count as absent instead of
// throwing. A transition without a file name is absent too, and so is a directory.
bool WizardTransition::Present() const {
    std::error_code ec;
    return !file.empty() && fs::is_regular_file(file, ec);
}

WK_BEGIN_MESSAGE_MAP(CTMFileWizard, wk::Dialog)
WK_ON_MESSAGE(CTMFileWizard::kWizardMessage, OnWizardMessage)
WK_ON_WM_SIZE()
WK_END_MESSAGE_MAP()

CTMFileWizard::CTMFileWizard(CFileWizard* owner, bool newStyle)
    : wk::Dialog(IDD_TIMELINE_WIZARD, nullptr), m_Owner(owner), m_NewStyle(newStyle) {
    // The template is registered under the dialog id before the window is created, and the
    // starting background colour comes from the application settings.
    dlg::EnsureTemplate(IDD_TIMELINE_WIZARD, MakeTimelineTemplate);
    m_BackgroundColor = std::uint32_t(settings::GetAppParams().SlideshowBkColor);
}

CTMFileWizard::~CTMFileWizard() {
    m_Records.clear();
}

// Sets up the strip first, then fills it from the edit pairs when existing objects are being
// edited. The strip's options are set before Attach, and the final Rebuild puts the loaded frames
// on the timeline.
BOOL CTMFileWizard::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    m_FrameLine.m_bMakeThumbnails = true;
    m_FrameLine.m_bMultiSelection = true;
    m_FrameLine.m_bEditable = m_FilesEditable;
    m_FrameLine.m_pEvents = this;
    m_FrameLine.LoadPictures("", true);
    if (wk::HWND placeholder = GetDlgItemHwnd(kPlaceholder))
        m_FrameLine.Attach(placeholder);
    m_FrameLine.SetTextFont("Tahoma", wk::ScaleY(11), 400);
    SetDlgItemText(kDurationEdit, "00:00:00.00");
    // Layout does nothing until this flag is set, because a size message can arrive while the
    // strip has no window yet. The explicit Layout call below makes up for the sizes ignored so
    // far.
    m_bInitialised = true;
    RECT client{};
    GetClientRect(&client);
    Layout(client.right, client.bottom);
    if (m_EditPairs && !m_EditPairs->empty() && m_Owner) {
        CObjectsContainer* c = m_Owner->GetWizardContainer();
        CEffectsFileWizard* page = m_Owner->GetTransitionsPage();
        const double rate = Rate();
        for (editor::WizardEditEntry& pair : *m_EditPairs) {
            if (!pair.edited)
                continue;
            // The wizard works on a clone, so the edited object itself is not changed here. The
            // pair keeps a reference to the clone as its counterpart, while the strip stores a
            // plain pointer; a clone that the container refuses therefore reaches neither.
            ObjectRef clone = ObjectRef::Attach(pair.edited->Clone(0));
            if (!clone || !c || !c->Add(clone.Get(), -1))
                continue;
            pair.counterpart = clone;
            m_FrameLine.m_Items.push_back(clone.Get());
            // The older wizard finds a sequence part's transition by its scene name.
            if (!m_NewStyle && page && clone->GetCreationSource() == 1 && !RecordOf(clone.Get()) &&
                !sequence::EffectUid(clone.Get()).empty())
                for (const project::ProjectRef& p : page->GetCategories()) {
                    // The title search has to leave two loops: found ends the scene loop at the
                    // first matching title and then the category loop, even when no record could
                    // be built from that scene.
                    bool found = false;
                    for (const project::SceneRef& s : p->GetScenes()) {
                        auto* scene = dynamic_cast<project::CScene*>(s.Get());
                        if (scene && scene->GetTitle() == sequence::EffectUid(clone.Get())) {
                            // Ratio of the wizard's frame rate to that of the category's project,
                            // for example 30 / 25 = 1.2. A project without a usable rate counts as
                            // having the same rate.
                            const double ratio =
                                p->GetFrameRate() > 0 ? rate / p->GetFrameRate() : 1.0;
                            if (auto r = sequence::BuildTransitionRecord(clone.Get(), *scene, ratio,
                                                                         DefaultTransitionFrames()))
                                m_Records[clone.Get()] = std::move(r);
                            found = true;
                            break;
                        }
                    }
                    if (found)
                        break;
                }
        }
        if (m_NewStyle) {
            // A mix-out that does not meet the next part as it did is dropped.
            const CFrameLine::Items& items = m_FrameLine.m_Items;
            for (std::size_t i = 0; i < items.size(); ++i) {
                CBaseObject* f = items[i];
                if (f->GetRightMix() <= 0)
                    continue;
                const MixSettings* mix = f->GetMixSettings();
                const bool last = i + 1 == items.size();
                // The overlap with the next frame must equal the stored mix exactly. A frame that
                // starts at 0, lasts 100 and has a right mix of 20 meets a next frame starting at
                // 80; a start of 85 gives an overlap of 15 and the mix is dropped. The sum is made
                // in 64 bits so that late start times cannot overflow it.
                const bool meets = !last && std::int64_t(f->GetStartTime()) + f->GetDuration() -
                                                    items[i + 1]->GetStartTime() ==
                                                f->GetRightMix();
                if (last || !meets || !mix || !mix->RightTransition)
                    f->SetMix(std::nullopt, 0),
                        f->SetMixTransitions(std::nullopt, TransitionRef(), {}, std::string());
            }
        }
    }
    Rebuild();
    UpdateCommands();
    return TRUE;
}

void CTMFileWizard::OnSize(UINT, int cx, int cy) {
    Layout(cx, cy);
}

// Keeps the strip's top edge where the template put it and stretches the strip over the rest of
// the client area. With a top of 80 and a client height of 300 the strip gets 220; a window
// smaller than the button rows gives 0, not a negative height.
void CTMFileWizard::Layout(int cx, int cy) {
    if (!m_bInitialised || !m_FrameLine.IsWindow())
        return;
    RECT r{};
    m_FrameLine.GetWindowRect(&r);
    ScreenToClient(&r);
    m_FrameLine.MoveWindow(0, r.top, std::max(0, cx), std::max(0, cy - r.top), TRUE);
}

// Falls back to 30 frames per second without an owner, a project or a positive rate, so callers
// can multiply and divide by the result without a check.
double CTMFileWizard::Rate() const {
    project::CProject* p = m_Owner ? m_Owner->GetWizardProject() : nullptr;
    return p && p->GetFrameRate() > 0 ? p->GetFrameRate() : 30.0;
}

// The setting is in milliseconds, so the frame count follows the project's rate and is computed
// afresh on each call.
int CTMFileWizard::DefaultTransitionFrames() const {
    return sequence::MsToFrames(double(settings::GetAppParams().DefTransitionDuration), Rate());
}

// The common end of an edit. The owner rebuilds the timeline first, and the strip lays itself out
// and repaints after that; the commands come last because their state depends on the items and the
// selection left behind. It walks the whole strip, so batches should call it once.
void CTMFileWizard::Rebuild() {
    if (m_Owner)
        m_Owner->ReBuildTimeLine();
    if (m_FrameLine.IsWindow()) {
        m_FrameLine.UpdateLayout();
        m_FrameLine.Invalidate();
    }
    UpdateCommands();
}

// Lets the owner start an add by message: 0 opens the file choice as the button would, 1 adds the
// files given beforehand. Other values are ignored.
LRESULT CTMFileWizard::OnWizardMessage(WPARAM w, LPARAM) {
    if (w == 0)
        RunCommand(kAddFiles);
    else if (w == 1)
        AddInitialFiles();
    return 0;
}

void CTMFileWizard::AddInitialFiles(bool quiet) {
    if (m_bInitialDone)
        return;
    // Set before the add, not after it: the progress window handles messages while files are
    // added, and a second request arriving then would add the same files again.
    m_bInitialDone = true;
    const std::vector<std::string> files = m_InitialFiles;
    if (!files.empty())
        AddFiles(files, nullptr, false, quiet);
}

// Adds one file to the strip and the container. The result tells the caller whether to go on, not
// whether the file was added: an unusable file gives true in quiet mode or when the user chooses
// to continue. For the last file there is nothing to continue with, so the user gets a plain
// notice and the result is false.
bool CTMFileWizard::AddFile(const std::string& path, bool last, CBaseObject* insertBefore,
                            bool quiet, bool rebuild) {
    project::CProject* project = m_Owner ? m_Owner->GetWizardProject() : nullptr;
    CObjectsContainer* c = m_Owner ? m_Owner->GetWizardContainer() : nullptr;
    CResourceLibrary* store =
        project && project->GetLibrary() ? project->GetLibrary()->GetResourceStore() : nullptr;
    if (!store || !c)
        return false;
    const double rate = Rate();
    ResourceObjectRef resource;
    bool image = false;
    // The path decides only which kind is tried first. The other kind is tried when the first
    // fails, and image records which one succeeded, because the length and the class of the new
    // object depend on it.
    if (sequence::TriedAsImageFirst(path)) {
        resource = store->GetOrAddImage(path);
        image = bool(resource);
        if (!resource)
            resource = store->GetOrAddVideo(path);
    } else {
        resource = store->GetOrAddVideo(path);
        if (!resource) {
            resource = store->GetOrAddImage(path);
            image = bool(resource);
        }
    }
    int length = 0;
    if (resource)
        length =
            image ? sequence::MsToFrames(double(settings::GetAppParams().DefObjectDuration), rate)
                  : sequence::MsToFrames(resource->GetDuration(), rate);
    if (!resource || length < 1) {
        // A clip of no frames cannot become a frame of the strip either.
        const std::string name = fs::path(path).filename().string();
        QC_LOG_WARNING("File wizard: \"%s\" is neither a picture nor a clip", path.c_str());
        if (quiet)
            return true;
        if (last) {
            INT_PTR answer = 0;
            msg::CMessage(std::uint32_t(24007), msg::kOk | 0x200, 0)
                .ShowFormat(answer, this, name.c_str());
            return false;
        }
        // The ask callback, when set, answers in place of the message box, and its answer is used
        // in the same way.
        if (ask)
            return ask(24008, name);
        INT_PTR answer = 0;
        msg::CMessage(std::uint32_t(24008), msg::kYes | msg::kNo | 0x100, 0)
            .ShowFormat(answer, this, name.c_str());
        return answer == msg::kAnswerYes;
    }
    ObjectRef object =
        ObjectRef::Attach(CObjectFactory::Instance().Create(image ? kImageClass : kVideoClass));
    if (!object)
        return false;
    object->SetResource(0, ResourceRef(resource.Get()));
    // The object starts at the running total of the lengths added so far and fills the owner's
    // frame from corner to corner.
    object->SetStartAndDuration(m_TotalLength, length, false);
    const SIZE size = m_Owner->GetFrameSize();
    object->SetRect(0, 0, size.cx, size.cy);
    object->SetCreationSource(1);
    const std::uint32_t colour = std::uint32_t(settings::GetAppParams().SlideshowBkColor);
    // The top byte of the colour is its opacity, and zero there means no background: 0x00FFFFFF
    // turns the fill off, 0xFF000000 gives a black one. The colour is stored in both cases.
    const bool fill = (colour >> 24) != 0;
    if (auto* img = dynamic_cast<CImageObject*>(object.Get())) {
        img->GetSettings().FillBackground = fill ? 1 : 0;
        img->GetSettings().BackgroundColor = colour;
    } else if (auto* video = dynamic_cast<CVideoObject*>(object.Get())) {
        video->GetSettings().FillBackground = fill ? 1 : 0;
        video->GetSettings().BackgroundColor = colour;
    }
    // Added in 64 bits and capped at INT32_MAX, so a very long project stops growing here instead
    // of wrapping to a negative start time.
    m_TotalLength = int(std::min<std::int64_t>(INT32_MAX, std::int64_t(m_TotalLength) + length));
    CFrameLine::Items& items = m_FrameLine.m_Items;
    const auto at = std::find(items.begin(), items.end(), insertBefore);
    if (insertBefore && at != items.end())
        items.insert(at, object.Get());
    else
        items.push_back(object.Get());
    // The strip holds a plain pointer and the local reference ends with this method, so when the
    // container refuses the object its strip entry must go as well.
    if (!c->Add(object.Get(), -1)) {
        items.erase(std::find(items.begin(), items.end(), object.Get()));
        return false;
    }
    if (rebuild)
        Rebuild();
    return true;
}

// Adds a list of files as one batch under the busy flag. With stopAtFailure the first false from
// AddFile ends the batch; without it the remaining files are still tried. Files added before a
// stop or a cancel stay in the strip.
void CTMFileWizard::AddFiles(const std::vector<std::string>& paths, CBaseObject* insertBefore,
                             bool stopAtFailure, bool quiet) {
    if (m_bBusy || paths.empty())
        return;
    // The file commands wait, and the owner's close is deferred, until the add ends.
    m_bBusy = true;
    UpdateCommands();
    std::unique_ptr<IWizardProgress> bar;
    // An automation answer adds without the window (its pumping would serve the next requests
    // while the answer is still being taken).
    if (paths.size() >= 2 && (!quiet || progress))
        bar = progress ? progress() : std::make_unique<CProgressPort>(GetParent());
    const std::size_t count = paths.size();
    // One rebuild at the end: a rebuild walks every frame, so thousands of files would take
    // quadratic time with one per file.
    for (std::size_t k = 0; k < count; ++k) {
        // An insertion point that left the strip makes AddFile append.
        const bool ok = AddFile(paths[k], k + 1 == count, insertBefore, quiet, false);
        if (bar)
            bar->SetPos(int((k + 1) * 100 / count));
        if (!ok && stopAtFailure)
            break;
        if (bar && bar->IsCancelled())
            break;
    }
    // The progress window goes first and the flag is cleared before Rebuild, because Rebuild
    // updates the commands and would otherwise leave the file buttons disabled.
    bar.reset();
    m_bBusy = false;
    Rebuild();
    // A close asked for while the files were added happens now.
    if (m_Owner)
        m_Owner->RunDeferredClose();
}

// ---- commands

BOOL CTMFileWizard::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = UINT(w & 0xFFFF);
    const UINT code = UINT((w >> 16) & 0xFFFF);
    if (id == kDurationEdit || code != 0)
        return wk::Dialog::OnCommand(w, l);
    if ((id >= 7100 && id <= 7170) || id == kAutomaticColor || id == kOpacity) {
        RunCommand(id);
        return TRUE;
    }
    return wk::Dialog::OnCommand(w, l);
}

// A block is named by the frame whose outgoing transition it stands for, so the result holds frame
// pointers. It is a copy, and callers can loop over it while the strip's selection changes.
std::vector<CBaseObject*> CTMFileWizard::SelectedBlocks() const {
    return m_FrameLine.m_SelectedEffects;
}

// The newer style reads the transition from the frame's right mix, the older one from the record
// map. Null has no transition in the newer style and normally finds no record in the older one.
bool CTMFileWizard::HasTransition(const CBaseObject* f) const {
    return m_NewStyle ? f && f->GetRightMix() > 0 : RecordOf(f) != nullptr;
}

// The record stays owned by the map. The pointer returned is good only until the record is erased,
// replaced or moved by Reorder.
const sequence::TransitionRecord* CTMFileWizard::RecordOf(const CBaseObject* f) const {
    const auto it = m_Records.find(f);
    return it != m_Records.end() ? it->second.get() : nullptr;
}

void CTMFileWizard::ForgetRecord(const CBaseObject* f) {
    m_Records.erase(f);
}

// Decides both whether a button is enabled and whether RunCommand acts, so a menu or message
// cannot run a command whose button is disabled. Ids without a case, such as the two that select
// all blocks or frames, stay enabled.
bool CTMFileWizard::IsCommandEnabled(UINT id) const {
    const CFrameLine::Items& frames = m_FrameLine.m_SelectedFrames;
    const CFrameLine::Items& blocks = m_FrameLine.m_SelectedEffects;
    CBaseObject* focused = Focused();
    bool on = true;
    switch (id) {
    case kToBegin:
    case kToForward:
    case kToBackward:
    case kToEnd:
    case kRotateRight:
    case kRotateLeft:
        on = focused != nullptr;
        break;
    // Cropping and properties work on a single object, so a selection of two frames turns them off
    // even though one of them has the focus.
    case kCrop:
    case kProperties:
        on = frames.size() == 1 && (IsVideo(frames[0]) || IsImage(frames[0]));
        break;
    case kCutting:
        on = frames.size() == 1 && IsVideo(frames[0]);
        break;
    case kSelectAll:
    case kInvert:
        on = !m_FrameLine.m_Items.empty();
        break;
    case kInsertEffect:
    case kRemoveEffect:
    case kRandomSelected:
        on = m_FrameLine.GetLastSelectedEffect() != nullptr;
        break;
    // A typed duration can apply to pictures and to existing transitions. A selection of clips
    // alone leaves nothing to change, so both the edit and its button are off.
    case kDurationEdit:
    case kApplyDuration:
        on = std::any_of(frames.begin(), frames.end(), IsImage) ||
             std::any_of(blocks.begin(), blocks.end(),
                         [this](CBaseObject* b) { return HasTransition(b); });
        break;
    case kBackground:
    case kOpacity:
    case kAutomaticColor:
        on = !frames.empty();
        break;
    default:
        break;
    }
    // These two tests come after the switch because they override it: adding in progress or a
    // fixed file list disables the file commands whatever the selection is.
    if (m_bBusy && (id == kAddFiles || id == kInsertFiles || id == kRemoveFile || id == kRemoveAll))
        on = false;
    if (!m_FilesEditable &&
        (id == kAddFiles || id == kRemoveFile || id == kRemoveAll || id == kInsertFiles))
        on = false;
    return on;
}

// Refreshes the enabled state of the listed controls, the duration text and the opacity box. It
// may be called before the window exists and then does nothing.
void CTMFileWizard::UpdateCommands() {
    if (!m_hWnd)
        return;
    for (UINT id : {kAddFiles,      kRemoveFile,       kRemoveAll,
                    kToBegin,       kToForward,        kToBackward,
                    kToEnd,         kInsertFiles,      kCrop,
                    kCutting,       kSelectAll,        kInvert,
                    kSelectBlocks,  kSelectFrames,     kInsertEffect,
                    kRemoveEffect,  kRemoveAllEffects, kDurationEdit,
                    kApplyDuration, kRandomSelected,   kRandomAll,
                    kRotateRight,   kRotateLeft,       kProperties,
                    kBackground,    kAutomaticColor,   kOpacity})
        dlg::Enable(*this, id, IsCommandEnabled(id));
    // The length edit shows the single selected frame's length or block's transition.
    const CFrameLine::Items& frames = m_FrameLine.m_SelectedFrames;
    const CFrameLine::Items& blocks = m_FrameLine.m_SelectedEffects;
    const TimeCodeFormat format = MakeTimeCodeFormatForRate(Rate());
    // A frame is shown as a time code and a transition in milliseconds: 15 frames at a rate of 30
    // give "500 ms". With several items selected, or a frame together with a block, the text is
    // left as it is, so a typed value survives a wider selection.
    if (frames.size() == 1 && blocks.empty())
        SetDlgItemText(kDurationEdit, FormatTimeCode(format, frames[0]->GetDuration(), true));
    else if (blocks.size() == 1 && frames.empty()) {
        const sequence::TransitionRecord* r = RecordOf(blocks[0]);
        const int value = m_NewStyle ? blocks[0]->GetRightMix() : r ? r->storedLength : -1;
        SetDlgItemText(kDurationEdit,
                       std::to_string(int(std::int64_t(value) * 1000 / std::max(1.0, Rate()))) +
                           " ms");
    }
    // The box shows the page's current colour, not that of the selected frame, and is ticked only
    // for a fully opaque one.
    dlg::SetChecked(*this, kOpacity, (m_BackgroundColor >> 24) == 255);
}

// The single entry for buttons, menus and messages. The test at the top repeats the one behind the
// button state, since the selection may have changed since the buttons were last updated.
void CTMFileWizard::RunCommand(UINT id) {
    if (!IsCommandEnabled(id))
        return;
    CFrameLine& line = m_FrameLine;
    // An edit of the frame the preview shows on its own plays it again afterwards.
    bool replay = false;
    switch (id) {
    case kApplyDuration:
    case kRotateRight:
    case kRotateLeft:
    case kBackground:
    case kAutomaticColor:
    case kOpacity:
    case kCrop:
    case kProperties:
    case kCutting:
        // Asked before the command runs, because the Rebuild in these commands ends the preview
        // and the answer would then be lost.
        replay = m_NewStyle && m_Owner && m_Owner->IsPreviewingFrame(Focused());
        break;
    default:
        break;
    }
    switch (id) {
    case kAddFiles:
    case kInsertFiles: {
        std::vector<std::string> paths;
        if (chooseFiles) {
            paths = chooseFiles();
        } else {
            COpenFileDialog dialog(
                "", "", wk::OFN_ALLOWMULTISELECT | wk::OFN_FILEMUSTEXIST | wk::OFN_HIDEREADONLY,
                sequence::VideoAndImageFilterText(), this);
            if (dialog.DoModal() == wk::IDOK)
                paths = dialog.GetPathNames();
        }
        // Inserting places the files before the focused frame, adding passes null and so appends.
        // Both stop at the first file the user declines to skip.
        AddFiles(paths, id == kInsertFiles ? Focused() : nullptr, true);
        break;
    }
    case kRemoveFile:
        RemoveSelected();
        break;
    case kRemoveAll:
        RemoveAllFrames(true);
        break;
    case kToBegin:
        MoveSelected(sequence::Move::ToBegin);
        break;
    case kToForward:
        MoveSelected(sequence::Move::Forward);
        break;
    case kToBackward:
        MoveSelected(sequence::Move::Backward);
        break;
    case kToEnd:
        MoveSelected(sequence::Move::ToEnd);
        break;
    case kSelectAll:
        // Select all and invert act on the kind already selected: with a block selected they work
        // on blocks, otherwise on frames.
        if (!line.m_SelectedEffects.empty())
            line.SelectAllEffects();
        else
            line.SelectAllFrames();
        break;
    case kInvert:
        if (!line.m_SelectedEffects.empty())
            line.InvertEffectSelection();
        else
            line.InvertFrameSelection();
        break;
    case kSelectBlocks:
        line.SelectAllEffects();
        break;
    case kSelectFrames:
        line.SelectAllFrames();
        break;
    case kApplyDuration: {
        // A colon in the text marks it as a time code; text without one, such as "500 ms", is
        // parsed the other way.
        ApplyDuration(GetDlgItemText(kDurationEdit),
                      GetDlgItemText(kDurationEdit).find(':') != std::string::npos);
        break;
    }
    case kRotateRight:
        Rotate(90);
        break;
    case kRotateLeft:
        Rotate(-90);
        break;
    case kBackground: {
        wk::ColorDialog dialog(m_BackgroundColor & 0xFFFFFF, 0, this);
        // The selection is checked again after the dialog, since it may have changed while that
        // was open. The dialog handles 24 bit colours, so the opacity byte is removed before and
        // set to opaque after: a choice of 0x204060 becomes 0xFF204060.
        if (dialog.DoModal() == wk::IDOK && !line.m_SelectedFrames.empty()) {
            m_BackgroundColor = 0xFF000000u | (std::uint32_t(dialog.GetColor()) & 0xFFFFFF);
            SetBackgroundFill(true);
            SetBackgroundColor(m_BackgroundColor);
            Rebuild();
        }
        break;
    }
    case kAutomaticColor:
        AutomaticColor();
        break;
    case kOpacity:
        SetOpacity(dlg::IsChecked(*this, kOpacity));
        break;
    case kCrop:
        EditFocused(true);
        break;
    case kProperties:
        EditFocused(false);
        break;
    case kCutting: {
        CBaseObject* p = Focused();
        // A cancelled cutting dialog leaves everything as it was. After an accepted one the
        // Rebuild runs even when there are no split markers or the user declines the split,
        // because the cut itself may have changed the clip.
        if (!IsVideo(p) || !p->ShowCutAndSplitWizard(false))
            break;
        editor::IMediaEditAccess* media = editor::MediaEditOf(p);
        if (media && !media->SplitMarkers().empty()) {
            if (Confirm(24011)) {
                SplitByMarkers(p);
                // The split takes the clip out of the strip, so a selection still holding it would
                // point to an object that is no longer there.
                line.ClearSelection();
            }
        }
        Rebuild();
        break;
    }
    case kInsertEffect:
        InsertEffect();
        break;
    case kRemoveEffect:
        RemoveEffects(false);
        break;
    case kRemoveAllEffects:
        RemoveEffects(true);
        break;
    case kRandomSelected:
        RandomTransitions(false);
        break;
    case kRandomAll:
        RandomTransitions(true);
        break;
    default:
        break;
    }
    // Runs after the command's own Rebuild, so the preview restarts with the edited frame.
    if (replay && onSelection)
        onSelection();
    if (line.IsWindow())
        line.Invalidate();
    UpdateCommands();
}

// Shows the menu for blocks or for frames at the mouse pointer and runs the choice. An id of 0 in
// the tables stands for a separator, and items are greyed by the same test that disables the
// buttons.
void CTMFileWizard::ShowMenu(bool blocks) {
    static const std::vector<std::pair<UINT, const char*>> frames = {
        {kAddFiles, "FileWizard.AddFiles"},
        {kInsertFiles, "FileWizard.InsertFiles"},
        {kRemoveFile, "FileWizard.RemoveFile"},
        {kRemoveAll, "FileWizard.RemoveAllFiles"},
        {0, nullptr},
        {kToBegin, "FileWizard.ToBegin"},
        {kToForward, "FileWizard.ToForward"},
        {kToBackward, "FileWizard.ToBackward"},
        {kToEnd, "FileWizard.ToEnd"},
        {0, nullptr},
        {kRotateRight, "FileWizard.Rotate90"},
        {kRotateLeft, "FileWizard.RotateMinus90"},
        {kCrop, "FileWizard.CropBorders"},
        {kCutting, "FileWizard.CuttingSplitting"},
        {kProperties, "FileWizard.Properties"}};
    static const std::vector<std::pair<UINT, const char*>> effects = {
        {kInsertEffect, "FileWizard.InsertEffect"},
        {kRemoveEffect, "FileWizard.RemoveEffect"},
        {kRemoveAllEffects, "FileWizard.RemoveAllEffects"},
        {0, nullptr},
        {kRandomSelected, "FileWizard.RandomTransitions"}};
    wk::Menu menu;
    for (const auto& [id, text] : blocks ? effects : frames) {
        if (id == 0)
            menu.AppendMenu(wk::MF_SEPARATOR);
        else
            menu.AppendMenu(wk::MF_STRING | (IsCommandEnabled(id) ? 0u : UINT(wk::MF_GRAYED)), id,
                            dlg::Key(text));
    }
    POINT pt{};
    wk::GetCursorPos(&pt);
    // TPM_RETURNCMD makes the menu return the chosen id instead of sending a command message, so
    // the command is run once, from here. A dismissed menu returns 0.
    const UINT chosen =
        UINT(menu.TrackPopupMenu(wk::TPM_RETURNCMD | wk::TPM_NONOTIFY, pt.x, pt.y, this));
    if (chosen != 0)
        RunCommand(chosen);
}

// Selects a neighbour only when the removal left no frame selected, so a remaining selection is
// kept. The index is clamped to the strip: -1 selects the first frame, and an empty strip selects
// nothing.
void CTMFileWizard::AfterFrameRemoval(int index) {
    CFrameLine& line = m_FrameLine;
    if (line.m_SelectedFrames.empty() && !line.m_Items.empty())
        line.SelectFrameAt(std::clamp(index, 0, int(line.m_Items.size()) - 1));
}

// Selected frames take precedence: they are removed from the strip and the container. Only without
// them do selected blocks count, and then just their transitions go while the frames stay.
void CTMFileWizard::RemoveSelected() {
    CFrameLine& line = m_FrameLine;
    CObjectsContainer* c = m_Owner ? m_Owner->GetWizardContainer() : nullptr;
    bool changed = false;
    if (!line.m_SelectedFrames.empty()) {
        // The focus index is taken before anything is removed. With five frames and frames 3 and 4
        // removed while 3 has the focus, three remain and the clamp selects index 2.
        const int focused = line.IndexOf(Focused());
        while (!line.m_SelectedFrames.empty()) {
            CBaseObject* f = line.m_SelectedFrames.front();
            // This reference keeps the object alive until the strip, the thumbnails, the records
            // and the container have let go of it. The frame also leaves the selection first,
            // which is what lets the loop end.
            const ObjectRef keep = ObjectRef::Assign(f);
            line.m_SelectedFrames.erase(line.m_SelectedFrames.begin());
            line.RemoveItem(f, false);
            line.ForgetThumbnail(f);
            ForgetRecord(f);
            if (c)
                c->Remove(f);
        }
        line.ClearSelection();
        if (!line.m_Items.empty())
            line.SelectFrameAt(std::clamp(std::max(focused, 0), 0, int(line.m_Items.size()) - 1));
        changed = true;
    } else if (!line.m_SelectedEffects.empty()) {
        for (CBaseObject* b : line.m_SelectedEffects) {
            if (m_NewStyle) {
                sequence::ClearMix(b);
            } else {
                ForgetRecord(b);
                sequence::SetEffectFields(b, {}, -1);
            }
        }
        changed = true;
    }
    if (changed) {
        Rebuild();
        FocusLastSelected();
    }
}

void CTMFileWizard::RemoveAllFrames(bool confirm) {
    if (confirm && !Confirm(24014))
        return;
    CFrameLine& line = m_FrameLine;
    CObjectsContainer* c = m_Owner ? m_Owner->GetWizardContainer() : nullptr;
    // A copy, because RemoveAll empties the strip's list while the frames still have to be taken
    // out of the container afterwards.
    const CFrameLine::Items items = line.m_Items;
    line.RemoveAll();
    line.ClearSelection();
    for (CBaseObject* f : items) {
        const ObjectRef keep = ObjectRef::Assign(f);
        line.ForgetThumbnail(f);
        ForgetRecord(f);
        if (c)
            c->Remove(f);
    }
    if (c)
        for (CBaseObject* o : std::vector<CBaseObject*>(c->GetLayersCollection()->GetObjects()))
            c->Remove(o);
    // The next file added starts at 0 again.
    m_TotalLength = 0;
    Rebuild();
    FocusLastSelected();
}

void CTMFileWizard::FocusLastSelected() {
    // The rebuild ended the preview; the frame selected now plays (the owner previews the last
    // selected frame, or stops with none).
    if (m_NewStyle && onSelection)
        onSelection();
}

// Without an ask callback the question goes to a message box. Anything but a clear yes counts as
// no, so closing the box cancels the action.
bool CTMFileWizard::Confirm(UINT id) {
    if (ask)
        return ask(id, {});
    INT_PTR answer = 0;
    msg::CMessage(std::uint32_t(id), msg::kYes | msg::kNo | 0x100, 0).Show(answer, this);
    return answer == msg::kAnswerYes;
}

// Runs a change of order and repairs the older style's records around it. Suppose A, B, C has a
// transition on A and C moves to the front: the order becomes C, A, B and the transition now
// belongs to C, still at the first position. The newer style keeps its mixes in the frames and
// needs none of this.
void CTMFileWizard::Reorder(const std::function<void()>& change) {
    CFrameLine& line = m_FrameLine;
    // The older wizard's transitions stay with the positions, not with the files.
    std::vector<std::unique_ptr<sequence::TransitionRecord>> byPosition;
    if (!m_NewStyle)
        for (CBaseObject* f : line.m_Items) {
            // The records are moved out by position before the change, which leaves empty entries
            // in the map; that is why the map is cleared before it is filled again.
            auto it = m_Records.find(f);
            byPosition.push_back(it != m_Records.end() ? std::move(it->second) : nullptr);
        }
    change();
    if (!m_NewStyle) {
        m_Records.clear();
        for (std::size_t i = 0; i < line.m_Items.size() && i < byPosition.size(); ++i) {
            CBaseObject* f = line.m_Items[i];
            // The effect fields stored in the frame repeat the record, so both are rewritten
            // together. A position without a transition resets them, or a moved frame would keep
            // the identifier of its former place.
            if (byPosition[i]) {
                sequence::SetEffectFields(f, byPosition[i]->identifier,
                                          byPosition[i]->storedLength);
                m_Records[f] = std::move(byPosition[i]);
            } else {
                sequence::SetEffectFields(f, {}, -1);
            }
        }
    }
    Rebuild();
}

void CTMFileWizard::MoveSelected(sequence::Move how) {
    CFrameLine& line = m_FrameLine;
    if (line.m_SelectedFrames.empty())
        return;
    Reorder([&] { sequence::MoveFrames(line.m_Items, line.m_SelectedFrames, how); });
}

// A drop of dragged frames: the selection moves relative to the target, with the focused frame as
// the one being dragged. Without a target or a selection nothing happens.
void CTMFileWizard::OnMoveFrames(CBaseObject* target) {
    CFrameLine& line = m_FrameLine;
    if (line.m_SelectedFrames.empty() || !target)
        return;
    Reorder([&] { sequence::DragFrames(line.m_Items, line.m_SelectedFrames, Focused(), target); });
}

// Removes the frame whose remove mark was clicked, which need not be selected. It is therefore
// taken out of both selection lists by hand, while the rest of the selection stays.
void CTMFileWizard::OnRemoveFrame() {
    CFrameLine& line = m_FrameLine;
    CBaseObject* f = line.m_pRemoveTargetFrame;
    if (!f || !m_FilesEditable)
        return;
    const ObjectRef keep = ObjectRef::Assign(f);
    const int index = line.IndexOf(f);
    line.m_SelectedFrames.erase(
        std::remove(line.m_SelectedFrames.begin(), line.m_SelectedFrames.end(), f),
        line.m_SelectedFrames.end());
    line.m_SelectedEffects.erase(
        std::remove(line.m_SelectedEffects.begin(), line.m_SelectedEffects.end(), f),
        line.m_SelectedEffects.end());
    line.RemoveItem(f, false);
    line.ForgetThumbnail(f);
    ForgetRecord(f);
    if (CObjectsContainer* c = m_Owner ? m_Owner->GetWizardContainer() : nullptr)
        c->Remove(f);
    // The frame now at the removed place (the one before when the last went).
    AfterFrameRemoval(std::min(index, int(line.m_Items.size()) - 1));
    Rebuild();
    FocusLastSelected();
}

// Removes the transition of the clicked block and leaves both the frame and the selection as they
// are.
void CTMFileWizard::OnRemoveEffect() {
    CBaseObject* f = m_FrameLine.m_pRemoveTargetEffect;
    if (!f)
        return;
    if (m_NewStyle) {
        sequence::ClearMix(f);
    } else {
        ForgetRecord(f);
        sequence::SetEffectFields(f, {}, -1);
    }
    Rebuild();
}

// Accepts templates dragged from the owner's list, in the newer style only. False tells the caller
// that nothing was taken.
bool CTMFileWizard::OnDataDropped(POINT client) {
    if (!m_NewStyle || !m_Owner)
        return false;
    const std::vector<WizardTransition> dragged = m_Owner->GetDraggedTemplates();
    if (dragged.empty())
        return false;
    // The hit test counts the scrolled strip.
    const FrameLineHit hit = m_FrameLine.HitTest(client);
    // A drop on a remove mark is not a drop on the block under it; passing null makes
    // DropTemplates spread the templates as for a drop beside the blocks.
    DropTemplates(dragged, hit.remove ? nullptr : hit.effect);
    return true;
}

// Opens the file choice only when nothing is selected, so the event has no effect during work on a
// selection.
void CTMFileWizard::OnInsert() {
    if (m_FrameLine.m_SelectedFrames.empty() && m_FrameLine.m_SelectedEffects.empty())
        RunCommand(kAddFiles);
}

void CTMFileWizard::OnFilesDropped(const std::vector<std::string>& files) {
    if (!m_FilesEditable)
        return;
    // Folders and vanished paths are filtered out with the error code overloads, which do not
    // throw. The files are appended, and one that fails does not stop the rest.
    std::vector<std::string> existing;
    std::error_code ec;
    for (const std::string& f : files)
        if (fs::exists(f, ec) && !fs::is_directory(f, ec))
            existing.push_back(f);
    AddFiles(existing, nullptr, false);
}

void CTMFileWizard::OnDropFilesAtIndex(const std::vector<std::string>& files) {
    if (!m_FilesEditable)
        return;
    // The frame is looked up before the add begins, because the drop index is a position and the
    // batch shifts positions as it inserts; the pointer keeps naming the same frame.
    CBaseObject* before = m_FrameLine.GetItem(m_FrameLine.m_nDropIndex);
    std::vector<std::string> existing;
    std::error_code ec;
    for (const std::string& f : files)
        if (fs::exists(f, ec) && !fs::is_directory(f, ec))
            existing.push_back(f);
    AddFiles(existing, before, false);
}

// ---- item editing

void CTMFileWizard::ApplyDuration(const std::string& text, bool timeMode) {
    const int typed = sequence::DurationFromText(text, timeMode, Rate());
    if (typed < 1) {
        INT_PTR answer = 0;
        if (!ask)
            msg::CMessage(std::uint32_t(24013), msg::kOk | 0x200, 0).Show(answer, this);
        else
            ask(24013, {});
        return;
    }
    std::int64_t a = typed;
    bool changed = false;
    for (CBaseObject* f : m_FrameLine.m_SelectedFrames) {
        if (!IsImage(f))
            continue;
        std::int64_t length = a;
        // A picture must stay long enough for its transitions on both sides: with a left mix of 10
        // and a right mix of 15, a typed 20 becomes 25. A left mix of 0 still reserves one frame.
        if (m_NewStyle)
            length = std::max<std::int64_t>(a, std::max(1, f->GetLeftMix()) +
                                                   std::int64_t(f->GetRightMix()));
        f->SetDuration(int(std::min<std::int64_t>(length, INT32_MAX)), true, false, false);
        m_FrameLine.ForgetThumbnail(f);
        changed = true;
    }
    std::vector<CBaseObject*> blocks;
    for (CBaseObject* b : m_FrameLine.m_SelectedEffects)
        if (HasTransition(b))
            blocks.push_back(b);
    if (m_NewStyle && !blocks.empty()) {
        // One length serves all selected blocks, so the tightest frame limits it. A frame of 100
        // with a left mix of 10 cuts a typed 120 down to 90. This runs after the pictures were
        // resized, so it uses their new lengths, and a result of 1 or less leaves the mixes alone.
        for (CBaseObject* b : blocks)
            a = std::min<std::int64_t>(a, b->GetDuration() - std::max(1, b->GetLeftMix()));
        if (a > 1)
            for (CBaseObject* b : blocks)
                b->SetMix(std::nullopt, int(a));
        Rebuild();
        return;
    }
    if (!m_NewStyle) {
        const int tenSeconds = sequence::MsToFrames(10000, Rate());
        for (CBaseObject* b : blocks) {
            auto it = m_Records.find(b);
            // The older style takes lengths above 2 frames and below ten seconds, which is 3 to
            // 299 frames at a rate of 30. Other values skip the block without a message.
            if (it == m_Records.end() || a <= 2 || a >= tenSeconds)
                continue;
            it->second->storedLength = int(a);
            // The identifier is passed back unchanged, since the call writes identifier and length
            // together.
            sequence::SetEffectFields(b, sequence::EffectUid(b), int(a));
            changed = true;
        }
    }
    if (changed)
        Rebuild();
}

// Switches the background on or off for the selected pictures and clips, leaving their colour
// alone. The cache and the thumbnail still show the old look and are dropped; calling Rebuild is
// left to the caller.
void CTMFileWizard::SetBackgroundFill(bool fill) {
    for (CBaseObject* f : m_FrameLine.m_SelectedFrames) {
        if (auto* img = dynamic_cast<CImageObject*>(f))
            img->GetSettings().FillBackground = fill ? 1 : 0;
        else if (auto* video = dynamic_cast<CVideoObject*>(f))
            video->GetSettings().FillBackground = fill ? 1 : 0;
        else
            continue;
        f->InvalidateCache(false);
        m_FrameLine.ForgetThumbnail(f);
    }
}

void CTMFileWizard::SetBackgroundColor(std::uint32_t argb) {
    // The stored colour is always opaque here. Whether the background shows is decided by the fill
    // flag alone, so callers set that separately.
    argb |= 0xFF000000u;
    for (CBaseObject* f : m_FrameLine.m_SelectedFrames) {
        if (auto* img = dynamic_cast<CImageObject*>(f))
            img->GetSettings().BackgroundColor = argb;
        else if (auto* video = dynamic_cast<CVideoObject*>(f))
            video->GetSettings().BackgroundColor = argb;
        else
            continue;
        f->InvalidateCache(false);
        m_FrameLine.ForgetThumbnail(f);
    }
}

void CTMFileWizard::AutomaticColor() {
    if (m_FrameLine.m_SelectedFrames.empty())
        return;
    // Returns the selected frames to the colour in the settings. For 0x00204060 the fill is turned
    // off and the frames store 0xFF204060, while the page keeps the zero opacity byte, which
    // leaves the opacity box unticked.
    m_BackgroundColor = std::uint32_t(settings::GetAppParams().SlideshowBkColor);
    SetBackgroundFill((m_BackgroundColor >> 24) != 0);
    SetBackgroundColor(m_BackgroundColor);
    Rebuild();
}

void CTMFileWizard::SetOpacity(bool on) {
    if (m_FrameLine.m_SelectedFrames.empty())
        return;
    // Only the opacity byte changes, so the colour survives being switched off and on: 0xFF102030
    // becomes 0x00102030 and back. The frames just get the fill flag and keep their own colours.
    m_BackgroundColor = (m_BackgroundColor & 0xFFFFFF) | (on ? 0xFF000000u : 0u);
    SetBackgroundFill(on);
    Rebuild();
}

void CTMFileWizard::Rotate(int degrees) {
    if (m_FrameLine.m_SelectedFrames.empty())
        return;
    for (CBaseObject* f : m_FrameLine.m_SelectedFrames)
        if (CBaseEffectsParams* params = f->GetBaseEffectsParams()) {
            // Angles are kept in hundredths of a degree and the turn is added to the present one:
            // a frame at 45 degrees holds 4500 and a right turn makes it 13500. The sum is formed
            // in 64 bits.
            params->SetRotateAngle100(std::int64_t(params->GetRotateAngle100()) + degrees * 100);
            m_FrameLine.ForgetThumbnail(f);
        }
    Rebuild();
}

// Cropping changes the frame in place. Editing properties yields another object, which then has to
// replace the old one everywhere it is referred to: in the records, the container, the strip and
// the edit pairs.
void CTMFileWizard::EditFocused(bool crop) {
    CBaseObject* old = Focused();
    if (!old || !(IsVideo(old) || IsImage(old)))
        return;
    if (crop) {
        if (old->ShowCroppingEditor()) {
            old->InvalidateCache(false);
            m_FrameLine.ForgetThumbnail(old);
            Rebuild();
        }
        return;
    }
    // Without an editor callback, or when the editor returns nothing, the old frame stays
    // untouched.
    ObjectRef edited = objectEditor ? objectEditor(old, false) : ObjectRef();
    if (!edited)
        return;
    ObjectRef n = ObjectRef::Attach(edited->Clone(0));
    CObjectsContainer* c = m_Owner ? m_Owner->GetWizardContainer() : nullptr;
    if (!n || !c)
        return;
    // Holds the old frame until the end, since it is still needed as a key for the strip, the
    // thumbnails and the pairs while it is being replaced.
    const ObjectRef keep = ObjectRef::Assign(old);
    n->SetStartTime(old->GetStartTime());
    // Records are keyed by object, so the transition has to be moved to the new pointer or the
    // older style would lose it.
    if (auto it = m_Records.find(old); it != m_Records.end()) {
        auto record = std::move(it->second);
        m_Records.erase(it);
        m_Records[n.Get()] = std::move(record);
    }
    if (!c->Add(n.Get(), -1))
        return;
    m_FrameLine.ReplaceItem(old, n.Get());
    m_FrameLine.ForgetThumbnail(old);
    // The pairs link the edited originals to their wizard frames. Left alone, the entry would go
    // on naming a frame that is no longer in the strip.
    if (m_EditPairs)
        for (editor::WizardEditEntry& pair : *m_EditPairs)
            if (pair.counterpart.Get() == old)
                pair.counterpart = n;
    c->Remove(old);
    n->InvalidateCache(false);
    Rebuild();
}

// Replaces a clip by one clone for each piece between its split markers, at the same place in the
// strip. A clip outside the strip or a split without pieces changes nothing. Rebuild and clearing
// the selection are left to the caller.
void CTMFileWizard::SplitByMarkers(CBaseObject* s) {
    editor::IMediaEditAccess* media = editor::MediaEditOf(s);
    CObjectsContainer* c = m_Owner ? m_Owner->GetWizardContainer() : nullptr;
    if (!s || !media || !c || !(IsVideo(s) || s->IsClassId(kAudioClass)))
        return;
    // The clip leaves the strip before the pieces are made, yet it is cloned for each of them, so
    // it must stay alive until the end.
    const ObjectRef keep = ObjectRef::Assign(s);
    CFrameLine& line = m_FrameLine;
    const int u = line.IndexOf(s);
    if (u < 0)
        return;
    const double c0 = media->GetInPoint();
    const std::vector<sequence::Piece> pieces =
        sequence::SplitPieces(s->GetDuration(), media->IsReversed(), media->GetEditSpeed(), c0,
                              media->SplitMarkers(), Rate());
    if (pieces.empty())
        return;
    line.RemoveItem(s, false);
    line.ForgetThumbnail(s);
    int at = u;
    for (const sequence::Piece& p : pieces) {
        ObjectRef b = ObjectRef::Attach(s->Clone(0));
        editor::IMediaEditAccess* bm = b ? editor::MediaEditOf(b.Get()) : nullptr;
        if (!bm)
            continue;
        // A clone starts as the whole clip; its markers, cut points, start and length are replaced
        // by those of the piece before it goes into the container.
        bm->SplitMarkers() = p.markers;
        bm->SetCutPoints(p.cutStart, p.cutEnd);
        b->SetStartAndDuration(p.start, p.length, false);
        if (!c->Add(b.Get(), -1))
            continue;
        // The position advances only for pieces that were really added. With the clip at index 2,
        // three pieces land at 2, 3 and 4 in order, and a piece that fails leaves no gap.
        line.m_Items.insert(line.m_Items.begin() + at++, b.Get());
    }
    // The older style's record belongs to the clip that is gone, and the pieces do not take it
    // over.
    ForgetRecord(s);
    c->Remove(s);
}

// ---- transitions

void CTMFileWizard::SetItemTransition(CBaseObject* f, bool useRandom, bool rebuild,
                                      const WizardTransition* t) {
    if (!f || !m_Owner)
        return;
    if (m_NewStyle) {
        if (t)
            if (TransitionRef transition = m_Owner->LoadTransition(*t))
                sequence::SetOutgoingTransition(f, transition, t->uid, DefaultTransitionFrames());
    } else if (CEffectsFileWizard* page = m_Owner->GetTransitionsPage()) {
        const std::vector<project::ProjectRef>& categories = page->GetCategories();
        project::CProject* p = nullptr;
        project::CScene* scene = nullptr;
        if (useRandom) {
            // A category is drawn first and then a scene within it, so scenes of a small category
            // come up more often than those of a large one. A negative index means that there was
            // nothing to draw from.
            const int ci = sequence::RandomPoolIndex(random, int(categories.size()));
            p = ci >= 0 ? categories[std::size_t(ci)].Get() : nullptr;
            const int si = p ? sequence::RandomPoolIndex(random, int(p->GetScenes().size())) : -1;
            scene = si >= 0 ? dynamic_cast<project::CScene*>(p->GetScene(si).Get()) : nullptr;
        } else if (page->GetCategory() >= 0 && page->GetCategory() < int(categories.size())) {
            p = categories[std::size_t(page->GetCategory())].Get();
            scene = page->GetCurrentScene();
        }
        if (p && scene) {
            const double ratio = p->GetFrameRate() > 0 ? Rate() / p->GetFrameRate() : 1.0;
            if (auto record =
                    sequence::BuildTransitionRecord(f, *scene, ratio, DefaultTransitionFrames())) {
                // The fields in the frame and the record in the map are written together, as
                // Reorder and ApplyDuration do, so the two always name the same transition.
                sequence::SetEffectFields(f, record->identifier, record->storedLength);
                m_Records[f] = std::move(record);
            }
        }
    }
    if (rebuild)
        Rebuild();
}

void CTMFileWizard::InsertEffect(bool allBlocks, const std::vector<WizardTransition>* given) {
    std::vector<CBaseObject*> blocks = SelectedBlocks();
    if (allBlocks)
        blocks = m_FrameLine.m_Items;
    if (blocks.empty())
        return;
    if (!m_NewStyle) {
        // The older style puts the page's current transition on each block, and only the last call
        // rebuilds.
        for (std::size_t i = 0; i < blocks.size(); ++i)
            SetItemTransition(blocks[i], false, i + 1 == blocks.size(), nullptr);
        return;
    }
    std::vector<WizardTransition> candidates =
        given ? *given : m_Owner->GetTransitionTemplates(true);
    if (candidates.empty())
        return;
    const bool download = m_Owner->GetDownloadIfNeeded();
    std::vector<WizardTransition> missing;
    bool allPresent = true;
    // Without downloading, one absent file settles the matter and the loop can stop; with it, the
    // full list of absent files is needed for the fetch.
    for (const WizardTransition& t : candidates)
        if (!t.Present()) {
            allPresent = false;
            if (!download)
                break;
            missing.push_back(t);
        }
    if (!allPresent) {
        // The fetch counts as done only when the files are really there afterwards, whatever the
        // callback returned.
        const bool fetched = download && !missing.empty() && m_Owner->fetchTemplates &&
                             m_Owner->fetchTemplates(missing) &&
                             std::all_of(missing.begin(), missing.end(),
                                         [](const WizardTransition& t) { return t.Present(); });
        // Downloaded templates: the editor's templates pane reloads its list afterwards.
        if (fetched)
            m_Owner->m_bTemplatesChanged = true;
        // A failed fetch is reported but does not end the command: the templates that load are
        // still applied, and a block whose template does not load keeps what it had.
        if (!fetched) {
            const std::string text = dlg::Key("Multicam.Error1");
            ShowPopupMessage("", text.c_str(), 3000);
            QC_LOG_WARNING("File wizard: transition template files are missing");
        }
    }
    // One candidate index per block, so there may be fewer templates than blocks.
    const std::vector<int> picks = sequence::SpreadCandidates(blocks.size(), candidates.size());
    for (std::size_t i = 0; i < blocks.size(); ++i)
        SetItemTransition(blocks[i], false, false, &candidates[std::size_t(picks[i])]);
    Rebuild();
}

void CTMFileWizard::RemoveEffects(bool all) {
    // A copy of the list, taken before the question is shown. Only removal from the whole strip
    // asks first; clearing the selected blocks does not.
    std::vector<CBaseObject*> blocks = all ? m_FrameLine.m_Items : SelectedBlocks();
    if (all && !Confirm(24015))
        return;
    for (CBaseObject* b : blocks) {
        if (m_NewStyle) {
            sequence::ClearMix(b);
        } else {
            ForgetRecord(b);
            sequence::SetEffectFields(b, {}, -1);
        }
    }
    Rebuild();
}

// For the whole strip, only frames without a transition receive one, so chosen transitions are
// kept. For a selection the existing ones are replaced.
void CTMFileWizard::RandomTransitions(bool all) {
    std::vector<CBaseObject*> targets;
    if (all) {
        for (CBaseObject* f : m_FrameLine.m_Items)
            if (!HasTransition(f))
                targets.push_back(f);
    } else {
        targets = SelectedBlocks();
    }
    if (targets.empty())
        return;
    if (!m_NewStyle) {
        for (std::size_t i = 0; i < targets.size(); ++i)
            SetItemTransition(targets[i], true, false, nullptr);
        Rebuild();
        return;
    }
    std::vector<WizardTransition> candidates;
    const bool download = m_Owner->GetDownloadIfNeeded();
    // Without downloading, templates whose file is absent are left out before the draw, so a pick
    // from the rest needs no fetch.
    for (const WizardTransition& t : m_Owner->GetTransitionTemplates(false))
        if (download || t.Present())
            candidates.push_back(t);
    if (candidates.empty())
        return;
    // The clock and a random draw are added, so two runs within the same millisecond still tend to
    // differ. The tickCount callback can replace the clock.
    const std::uint32_t seed = (tickCount ? tickCount() : SteadyTicks()) + std::uint32_t(random());
    std::vector<int> picks = sequence::RandomCandidates(targets.size(), candidates.size(), seed);
    if (download) {
        std::vector<WizardTransition> chosen;
        // The draw comes before the fetch, so only absent templates that were really picked are
        // downloaded, not the whole list.
        for (int i : picks)
            if (!candidates[std::size_t(i)].Present())
                chosen.push_back(candidates[std::size_t(i)]);
        const bool fetched =
            chosen.empty() || (m_Owner->fetchTemplates && m_Owner->fetchTemplates(chosen));
        if (fetched && !chosen.empty())
            m_Owner->m_bTemplatesChanged = true;
        if (!fetched) {
            // Pairs whose file did not arrive probe forward for a candidate that is there.
            const std::size_t n = candidates.size();
            for (std::size_t k = 0; k < picks.size(); ++k) {
                if (candidates[std::size_t(picks[k])].Present())
                    continue;
                // Adding k gives pairs handled in the same millisecond different seeds.
                std::size_t index = std::size_t(sequence::RandomCandidates(
                    1, n, (tickCount ? tickCount() : SteadyTicks()) + std::uint32_t(k))[0]);
                // Starts one after the drawn index and wraps round: with four candidates and a
                // start of 3 it tries 0, 1, 2 and 3. When none is present it ends on the start
                // index again, so the pick stays within the list.
                for (std::size_t probe = 0; probe < n; ++probe) {
                    index = (index + 1) % n;
                    if (candidates[index].Present())
                        break;
                }
                picks[k] = int(index);
            }
        }
    }
    for (std::size_t i = 0; i < targets.size(); ++i)
        SetItemTransition(targets[i], false, false, &candidates[std::size_t(picks[i])]);
    Rebuild();
}

// Spreads dropped templates over the strip. A drop on a block uses the first template for that
// block alone. Otherwise the selected blocks receive them, or, with none selected, the frames that
// have no transition yet.
void CTMFileWizard::DropTemplates(const std::vector<WizardTransition>& templates,
                                  CBaseObject* onBlock) {
    if (templates.empty() || !m_Owner)
        return;
    if (onBlock) {
        SetItemTransition(onBlock, false, true, &templates.front());
        return;
    }
    const std::size_t n = templates.size();
    if (m_FrameLine.m_SelectedEffects.empty()) {
        std::size_t k = 0;
        bool any = false;
        for (CBaseObject* f : m_FrameLine.m_Items)
            if (f->GetRightMix() == 0) {
                // Templates are used in order and the last one repeats: two templates on four open
                // frames give the first, then the second three times.
                SetItemTransition(f, false, false, &templates[std::min(k++, n - 1)]);
                any = true;
            }
        if (!any)
            return;
    } else {
        std::vector<CBaseObject*> blocks = m_FrameLine.m_SelectedEffects;
        // Sorted by start time so that the templates follow the timeline, not the order in which
        // blocks were selected. The sort works on a copy and leaves the selection as it is.
        std::stable_sort(blocks.begin(), blocks.end(), [](CBaseObject* a, CBaseObject* b) {
            return a->GetStartTime() < b->GetStartTime();
        });
        for (std::size_t i = 0; i < blocks.size(); ++i)
            SetItemTransition(blocks[i], false, false, &templates[std::min(i, n - 1)]);
    }
    Rebuild();
}

} // namespace qc::ui
