// Adding objects to the scene: the object-adding operation with its position wizard and the ways
// a new object enters the container (at once, drawn by the user, through a service point), the
// movement effects, the time span of a new object, and the helpers the adding paths share.

#include "ui/scene/SceneAdding.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "base/langstrings/LanguageManager.h"
#include "base/streams/StreamHelper.h"
#include "formats/multicam/ResourceMulticam.h"
#include "model/editorcontext/EditorContext.h"
#include "model/library/MediaResource.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/objectbase/TrackingPoint.h"
#include "model/params/ParameterComplexLong.h"
#include "model/project/Project.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "objects/chart/ChartInterfaces.h"
#include "objects/richtext/EditContainer.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommonDialogs.h"
#include "settings/params/AppParams.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/dialogs/NormalizeSettings.h"
#include "ui/scene/SceneDlg.h"
#include "ui/taskmessage/MessageBoxes.h"

namespace qc::ui {

namespace {

// A row of the level that new objects go into: the opened object's, else the scene's.
bool LayerOfOpenedLevel(CObjectsContainer& container, const CLayerObject* layer) {
    // Membership is tested by pointer alone, so a row of another level fails even if it looks the
    // same, and a null layer gives false without being dereferenced.
    CBaseObject* level = container.GetActiveObject();
    const auto& rows =
        level ? level->GetChildren().GetLayers() : container.GetLayersCollection()->GetLayers();
    return layer && std::find(rows.begin(), rows.end(), layer) != rows.end();
}

// These numbers go to IsClassId and CreateObjectByClassID, so they have to agree with the object
// factory. The diagram and the series are created solely as inner parts of a new chart.
constexpr int kClassImage = 31, kClassChart = 35, kClassAudioAbstraction = 40, kClassGpsPath = 42,
              kClassTelemetryWidget = 43, kClassDiagram = 3000, kClassSeries = 3001;
// Bits for HasKindFlag, not class numbers: several classes can share one. Objects with the second
// bit are laid after one another inside the opened object by GetNewObjectTimeSpan.
constexpr std::uint64_t kKindVideo = 0x20000, kKindSequenceItem = 0x4000;

// Built at first use and handed out by reference, so SetSubtitleTextSink can replace the function
// that GiveSubtitleText later calls. It is empty until then.
SubtitleTextSink& SubtitleSink() {
    static SubtitleTextSink sink;
    return sink;
}

} // namespace

// Another object of the row covers part of the object's span: joined to the row, the object's
// block would have no room (a row shows one object at a time). Only a row of the level the object
// goes into counts (a row selected at another level takes nothing).
bool LayerBusyOver(CObjectsContainer& container, CLayerObject& layer, const CBaseObject& object) {
    // Without this test a row of another level could be reported as busy. AddObject turns a busy
    // answer into a request for a new row.
    if (!LayerOfOpenedLevel(container, &layer))
        return false;
    // Spans are half open and summed in 64 bits. An object at 100 for 50 frames covers 100 up to
    // but not including 150, so a neighbour starting at 150 leaves the row free, while one
    // covering 140 to 160 makes it busy.
    const std::int64_t start = object.GetStartTime(), end = start + object.GetDuration();
    // Ids that no longer resolve are passed over, and the object itself is left out so that it
    // can't block its own row if it is already there.
    for (int id : layer.GetObjectIds())
        if (const CBaseObject* other = container.GetObjectByID(id); other && other != &object)
            if (other->GetStartTime() < end &&
                std::int64_t(other->GetStartTime()) + other->GetDuration() > start)
                return true;
    return false;
}

// ---- filter texts ----------------------------------------------------------------------------

namespace {

// A new chart, diagram or series: its sizes are written for 480 lines and follow the project's
// frame height; a new chart takes its starting palette.
void SetUpChartPart(CBaseObject* part, const IProject* project) {
    // Objects without this interface, and null, drop out here, which lets AddObject call the
    // function for a new object of whatever class.
    auto* setUp = dynamic_cast<IChartPartSetUp*>(part);
    if (!setUp)
        return;
    setUp->ScaleSizes(project, 480, true);
    setUp->ApplyStartingPalette();
}

} // namespace

// Settings that depend on the project's frame size. Null objects are ignored. A text object
// without a project gets a height of 0, while the audio size below is left alone when there is no
// project.
void SetUpNewObject(CBaseObject* object, const project::CProject* project) {
    if (!object)
        return;
    if (object->IsClassId(36))
        if (auto* text = dynamic_cast<richtext::CEditContainer*>(object))
            text->SetDefaultFontForScene(project ? project->GetHeight() : 0);
    if (object->IsClassId(kClassAudioAbstraction) && project) {
        // Integer division rounds the size down to a multiple of 32: a width of 1920 stays 1920,
        // and a height of 1080 becomes 33 * 32 = 1056.
        SetConstantValue(object->FindParameter("RenderWidth"), project->GetWidth() / 32 * 32);
        SetConstantValue(object->FindParameter("RenderHeight"), project->GetHeight() / 32 * 32);
    }
}

namespace {

// Builds the pattern half of a dialog filter: "bmp" and "dib" give "*.bmp;*.dib". The separator
// goes before an entry unless the result is still empty, so none is left at either end.
std::string Patterns(std::initializer_list<const char*> extensions) {
    std::string out;
    for (const char* e : extensions)
        out += std::string(out.empty() ? "" : ";") + "*." + e;
    return out;
}

// Joined once at the first call and kept, so returning a reference is fine. The lists overlap:
// "gif" is here and among the images, "mxf" here and among the audio types, so finding an
// extension in one list doesn't rule out the others.
const std::string& VideoPatterns() {
    static const std::string s = Patterns(
        {"avi",  "divx", "xvid", "div", "ifo",  "vob",    "vro",    "mpg",  "mpeg", "mp2",  "mpe",
         "mvv",  "m2v",  "dat",  "wmv", "asf",  "dvr-ms", "ms-dvr", "rv",   "rm",   "rmvb", "ram",
         "mov",  "qt",   "m4v",  "mp4", "3gp2", "3gpp",   "3gp",    "3g2",  "gvi",  "mkv",  "flv",
         "f4v",  "f4p",  "ogg",  "ogm", "ogv",  "amv",    "mtv",    "swf",  "dv",   "gif",  "mts",
         "m2ts", "m2t",  "mod",  "tod", "ts",   "tp",     "264",    "webm", "braw", "mxf"});
    return s;
}
const std::string& ImagePatterns() {
    static const std::string s =
        Patterns({"bmp",  "dib", "jpg", "jpeg", "jpe", "jfi", "jfif", "gif", "png", "ico",  "cur",
                  "tiff", "tif", "tga", "pcx",  "wbm", "wmf", "emf",  "jp2", "j2k", "jpc",  "j2c",
                  "pgx",  "ras", "pnm", "pgm",  "ppm", "jbg", "ska",  "psd", "svg", "webp", "heic",
                  "heif", "dng", "crw", "cr2",  "cr3", "raf", "nef",  "nrw", "orf", "raw",  "rw2",
                  "arw",  "srf", "sr2", "dcr",  "kdc", "rwl", "3fr",  "mrw", "ari", "dpx",  "bay",
                  "erf",  "srw", "mef", "ptx",  "pef", "r3d", "x3f"});
    return s;
}
const std::string& AudioPatterns() {
    static const std::string s = Patterns(
        {"mp3",  "mp2", "m2a",  "wma", "asf", "m4a", "mp4", "aac", "wav", "flac", "ogg",  "aif",
         "aiff", "afc", "aifc", "amr", "mpc", "rm",  "ra",  "voc", "wv",  "oma",  "weba", "mxf"});
    return s;
}

} // namespace

// Label and patterns are parted by a bar, with none at the end, because the dialog filters below
// join this text with further groups and write the bars between them. The patterns also appear in
// the label for the user to read.
const std::string& VideoFilterText() {
    static const std::string s = "All Video Files (" + VideoPatterns() + ")|" + VideoPatterns();
    return s;
}
const std::string& ImageFilterText() {
    static const std::string s = "All Image Files (" + ImagePatterns() + ")|" + ImagePatterns();
    return s;
}
const std::string& AudioFilterText() {
    static const std::string s = "All Audio Files (" + AudioPatterns() + ")|" + AudioPatterns();
    return s;
}
const std::string& GpxFilterText() {
    // Ends with the double bar that closes a filter, so unlike the three texts above it can go to
    // a file dialog as it is but can't have groups appended.
    static const std::string s = "GPX telemetry files (*.gpx)|*.gpx||";
    return s;
}

namespace {
// The combined group comes first, which is the one a file dialog starts with by default. The
// result ends in a single bar, so a caller has to append at least one more group and the closing
// double bar.
std::string VideoAndImageGroups() {
    const std::string both = VideoPatterns() + ";" + ImagePatterns();
    return "All Video and Image Files (" + both + ")|" + both + "|" + VideoFilterText() + "|" +
           ImageFilterText() + "|";
}
} // namespace

std::string AddImageDialogFilter() {
    return VideoAndImageGroups() + "Bitmap files (*.bmp;*.dib)|*.bmp;*.dib|JPEG files "
                                   "(*.jpg;*.jpeg;*.jpe;*.jfif)|*.jpg;*.jpeg;*.jpe;*.jfif|PNG "
                                   "files (*.png)|*.png|All Files (*.*)|*.*||";
}
std::string AddVideoDialogFilter() {
    return VideoAndImageGroups() +
           "QuickTime Video (*.mov;*.qt;*.m4v;*.mp4)|*.mov;*.qt;*.m4v;*.mp4|Matroska Video "
           "(*.mkv)|*.mkv|WebM Video (*.webm)|*.webm|All Files (*.*)|*.*||";
}
std::string AddSoundDialogFilter() {
    // Neither shared text ends with a bar, so the bars between the groups are written here.
    return AudioFilterText() + "|" + VideoFilterText() +
           "|MPEG Audio (*.mp3;*.mp2;*.m2a)|*.mp3;*.mp2;*.m2a|Wave (*.wav)|*.wav|FLAC "
           "(*.flac)|*.flac|All Files (*.*)|*.*||";
}

// The extension comes back in lower case with its dot: "/media/Clip.MP4" gives ".mp4". A path
// without a dot in its last part gives an empty string.
std::string LowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: "/media/v1.2/clip" has no extension. Just
    // the forward slash counts as a separator here.
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string e = path.substr(dot);
    // The character is taken as unsigned because std::tolower is undefined for negative values,
    // which bytes of UTF-8 names would give where char is signed.
    std::transform(e.begin(), e.end(), e.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}

// A case-sensitive substring search through the filter text, so the extension has to come in lower
// case with its dot, the form LowerExtension returns.
bool ExtensionListed(const std::string& extension, const std::string& filterText) {
    return filterText.find(extension) != std::string::npos;
}

std::int64_t MsToFrames(double ms, double rate) {
    return FramesFromMilliseconds(ms, rate);
}

// Brings the three kinds of line end to one: "a\nb\r\nc\r" becomes "a\r\nb\r\nc\r\n". Text that
// already uses CR LF comes out unchanged, so a second pass does no harm.
std::string ToCrLf(const std::string& text) {
    std::string out;
    // A guess at the room for the added characters, one for every sixteen bytes. Text with shorter
    // lines still works, at the cost of a reallocation.
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // The line feed of a pair is consumed together with its carriage return; otherwise the
            // next round would write a second line end for it.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Loads the file, decodes it by the code page and normalises its line ends. The output text is
// assigned just before the successful return, so a failure leaves the caller's string as it was.
bool ReadSubtitleText(const std::string& path, int codePage, std::string& text) {
    std::error_code ec;
    // The size is checked before loading so that an oversized file is never brought into memory.
    // The error-code form doesn't throw, so a missing file ends in the warning and false.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || std::int64_t(size) > kMaxAddedSubtitleBytes) {
        QC_LOG_WARNING("subtitle file \"%s\" not read: %s", path.c_str(),
                       ec ? "it cannot be opened" : "it is larger than 64 MiB");
        return false;
    }
    IStreamPtr stream;
    if (FAILED(LoadFileToStream(path, stream)) || !stream)
        return false;
    std::string raw;
    // 0: found from the byte-order mark, UTF-8 and UTF-16 by their pages.
    if (FAILED(ReadStreamText(stream.get(), codePage == 0 ? -1 : codePage, &raw)))
        return false;
    // Decoding can leave the UTF-8 mark at the front, where it would become part of the first
    // subtitle line. Searching backwards from position 0 tests the start of the text alone.
    if (raw.rfind("\xEF\xBB\xBF", 0) == 0)
        raw.erase(0, 3);
    text = ToCrLf(raw);
    return true;
}

// Replaces the former sink. Setting an empty one makes GiveSubtitleText answer -1 again.
void SetSubtitleTextSink(SubtitleTextSink sink) {
    SubtitleSink() = std::move(sink);
}

// Hands the text to the sink and returns its answer, which AddObject passes to the position wizard
// as the subtitle end. Without a sink the answer is -1, the same value AddObject uses when no
// subtitle text was read.
int GiveSubtitleText(CBaseObject* object, const std::string& text, const std::string& path,
                     int codePage) {
    return SubtitleSink() ? SubtitleSink()(object, text, path, codePage) : -1;
}

// The caller gets a reference and can install a provider through it. It starts empty, so it has to
// be tested before it is called, as AddObject does.
GalleryProvider& CurveLineGallery() {
    static GalleryProvider provider;
    return provider;
}
GalleryProvider& FreeShapeGallery() {
    static GalleryProvider provider;
    return provider;
}

// The list holds counted references, so a project put here stays alive until it is taken out or
// the program ends.
std::vector<MyMem::TRefPtr<project::CProject>>& TemplateProjects() {
    static std::vector<MyMem::TRefPtr<project::CProject>> projects;
    return projects;
}
TemplateSceneApply& TemplateSceneApplier() {
    static TemplateSceneApply apply;
    return apply;
}

// A reference to the pointer itself, so it can be set as well as read. It is null until then, and
// nothing here deletes the service.
catalogue::TemplateDragService*& SceneTemplateDrags() {
    static catalogue::TemplateDragService* drags = nullptr;
    return drags;
}
std::vector<ResourceObjectRef>& DraggedResources() {
    static std::vector<ResourceObjectRef> resources;
    return resources;
}

// ---- default dialogs and media source ----------------------------------------------------------

PositionWizardResult ISceneAddDialogs::RunPositionWizard(const PositionWizardArgs& args) {
    // Stands in for a dialog by accepting the suggestion at once. The result is ok in every case,
    // so AddObject carries on with the span from GetNewObjectTimeSpan unless the effect rules
    // below replace it.
    PositionWizardResult r;
    r.ok = true;
    r.start = args.suggestedStart;
    r.duration = args.suggestedDuration;
    // Effects and transitions get what the wizard's own rules give, so they keep within the
    // object they are added to.
    const ObjectPositionInputs in = PositionInputsOf(args);
    if (args.object && (in.effect || in.transitionLike)) {
        const PositionPlacement placed = DefaultPositionPlacement(in);
        r.start = placed.start;
        r.duration = placed.duration;
        // A transition plays forward at its parent's start and backward elsewhere.
        if (args.object->HasKindFlag(0x8000)) {
            // A start of 0 stores 1 and a start of 120 stores 0. The value is made a 32-bit
            // integer explicitly so that the property doesn't receive a bool.
            PropertyValue directly = std::int32_t(placed.start == 0 ? 1 : 0);
            args.object->SetProperty("m_bDirectly", directly);
        }
    }
    return r;
}

// Collects what the placement rules need from the object, the timeline values in the arguments and
// the opened level. Missing object, project or scene pointers are allowed and leave neutral
// values.
ObjectPositionInputs PositionInputsOf(const PositionWizardArgs& args) {
    ObjectPositionInputs in;
    // This assignment replaces the whole structure, so it has to come before the fields set below.
    // Without a project a rate of 30 frames per second is used.
    if (args.object)
        in = ObjectPositionInputsFor(*args.object,
                                     args.project ? args.project->GetFrameRate() : 30.0);
    // Negative timeline positions are raised to 0, so the rules start from frames within the
    // parent's time.
    in.cursor = std::max(0, args.cursor);
    in.workStart = std::max(0, args.markStart);
    in.workEnd = std::max(0, args.markEnd);
    in.suggestedDuration = args.defaultLength;
    // The parent: the opened object, or the scene.
    CObjectsContainer* container = args.scene ? args.scene->GetContainer() : nullptr;
    const CBaseObject* parent = container ? container->GetActiveObject() : nullptr;
    // With no opened object the parent is the scene. This also comes out true when no scene was
    // given, and the parent duration is then 0.
    in.sceneLevel = !parent;
    in.parentDuration = parent ? parent->GetDuration() : args.scene ? args.scene->GetDuration() : 0;
    return in;
}

MovementWizardResult ISceneAddDialogs::RunMovePointWizard(const PositionWizardArgs& args) {
    // Accepts the cursor as the time of the point. AddMovementPoint gives the point zero length,
    // so no duration is set here.
    MovementWizardResult r;
    r.ok = true;
    r.start = args.cursor;
    return r;
}

MovementWizardResult ISceneAddDialogs::RunMoveMapWizard(const PositionWizardArgs& args) {
    MovementWizardResult r;
    r.ok = true;
    r.start = args.cursor;
    // A default length of zero or less is replaced by 100 frames, so the effect gets a usable
    // length.
    r.duration = args.defaultLength > 0 ? args.defaultLength : 100;
    return r;
}

SubtitleFileChoice ISceneAddDialogs::AskSubtitleFile() {
    return ChooseSubtitleFile(0);
}

// Shows the dialog with the caller's choice and writes the answers back after OK alone. Cancelling
// returns false with the choice untouched.
bool ISceneAddDialogs::RunNormalizeSettings(NormalizeChoice& choice) {
    CNormalizeSettings dialog;
    dialog.m_nLevel = choice.level;
    dialog.m_bWithFilters = choice.withFilters;
    dialog.m_bApplyVolumeEffect = choice.volumeEffect;
    // The two ways of changing the volume exclude each other, so the second flag is derived from
    // the first, and just the first is read back.
    dialog.m_bChangeVolumeProperty = !choice.volumeEffect;
    if (dialog.DoModal() != wk::IDOK)
        return false;
    choice.level = dialog.m_nLevel;
    choice.withFilters = dialog.m_bWithFilters;
    choice.volumeEffect = dialog.m_bApplyVolumeEffect;
    return true;
}

// Returns the chosen paths in the dialog's order, or an empty list after a cancel, so callers need
// no separate cancel flag.
std::vector<std::string> ISceneAddDialogs::AskOpenFiles(const std::string& filter, DWORD flags) {
    COpenFileDialog dialog({}, {}, flags, filter, wk::AfxGetMainWnd());
    if (dialog.DoModal() != wk::IDOK)
        return {};
    std::vector<std::string> paths;
    // The position is moved on by the call in the body, and the loop ends when it becomes null
    // after the last file.
    for (auto pos = dialog.GetStartPosition(); pos;)
        paths.push_back(GetNextPathNameFixed(dialog, pos));
    return paths;
}

INT_PTR ISceneAddDialogs::MessageKey(const char* key, DWORD flags) {
    return MessageBoxKey(key, flags);
}

INT_PTR ISceneAddDialogs::MessageId(UINT id, DWORD flags, const std::string& argument) {
    // Without an argument the message is shown as it stands; formatting is used just when there is
    // a text to insert.
    if (argument.empty())
        return MessageBoxId(id, flags);
    return MessageBoxIdFormat(id, flags, nullptr, argument.c_str());
}

bool ISceneAddDialogs::IsMessageEnabled(const char* key) {
    return base::CLanguageManager::Instance().IsMessageEnabled(key);
}

void ISceneAddDialogs::ShowFileWizard(const std::vector<std::string>& paths, CBaseObject* object,
                                      int mode) {
    // An empty list is passed as null, and the mode is reduced to a flag: 1 gives true, other
    // values false.
    editor::GetEditorContext().ShowFileWizard(paths.empty() ? nullptr : &paths, object, mode == 1);
}

ResourceObjectRef ISceneMediaSource::GetOrAddVideo(CResourceLibrary* library,
                                                   const std::string& path) {
    // A missing library gives an empty reference instead of a crash, and the sibling methods below
    // do the same, so callers test the result and not the library.
    return library ? library->GetOrAddVideo(path) : ResourceObjectRef();
}
ResourceObjectRef ISceneMediaSource::GetOrAddImage(CResourceLibrary* library,
                                                   const std::string& path) {
    return library ? library->GetOrAddImage(path) : ResourceObjectRef();
}
ResourceObjectRef ISceneMediaSource::GetOrAddAudio(CResourceLibrary* library,
                                                   const std::string& path) {
    return library ? library->GetOrAddAudio(path) : ResourceObjectRef();
}
ResourceObjectRef ISceneMediaSource::GetOrAddLUT(CResourceLibrary* library,
                                                 const std::string& path) {
    return library ? library->GetOrAddLUT(path) : ResourceObjectRef();
}
ResourceObjectRef ISceneMediaSource::FindTelemetry(CResourceLibrary* library,
                                                   const std::string& path) {
    // Goes through the library's get-or-add call like the methods above, so it shouldn't be taken
    // for a lookup that leaves the library as it was.
    return library ? library->GetOrAddTelemetry(path) : ResourceObjectRef();
}
std::vector<ISceneMediaSource::Camera> ISceneMediaSource::GetCameras(const CResourceObject* clip) {
    std::vector<Camera> cameras;
    // A null clip or one that isn't a multicam resource fails the cast and gives an empty list, so
    // callers can ask about whatever clip they have.
    const auto* multicam = dynamic_cast<const qc::formats::CResourceMulticam*>(clip);
    if (!multicam)
        return cameras;
    for (const qc::formats::MulticamCamera& camera : multicam->GetCameras())
        cameras.push_back({ResourceObjectRef(camera.resource.Get()), camera.syncOffset,
                           multicam->GetCameraName(camera.resource.Get())});
    return cameras;
}

int ISceneMediaSource::AudioChannels(const CResourceObject* resource) {
    // Resources that aren't media, and null, count as having no audio channels.
    const auto* media = dynamic_cast<const CMediaResource*>(resource);
    return media ? media->GetSrcAudioChannels() : 0;
}

void ISceneMediaSource::SetVolumeDb(CBaseObject* object, double db) {
    // The level is stored as a double in the "Volume" property. The object must not be null, since
    // it is used without a test.
    PropertyValue value = db;
    object->SetProperty("Volume", value);
}
void ISceneMediaSource::SetEffectVolumeDb(CBaseObject* effect, double db) {
    PropertyValue value = db;
    effect->SetProperty("Volume", value);
}

// ---- the object-adding operation -------------------------------------------------------------

CResourceLibrary* CSceneDlg::Library() const {
    // Null when there is no project or the project has no library. The pointer is borrowed, so a
    // caller mustn't delete it.
    if (!Project())
        return nullptr;
    auto library = Project()->GetResourceLibrary();
    return library ? library->GetResourceStore() : nullptr;
}

// Enters the dialog's own container event handler without naming an object. The adding paths call
// it after UnselectAll and Select are both done, so the handler finds the finished selection.
void CSceneDlg::RaiseSelectionChanged() {
    OnContainerEventEx(3, nullptr, nullptr, 0);
}

bool CSceneDlg::TimelineShowsScene() const {
    // The open-scene test comes first, so the timeline isn't asked while no scene is open.
    return SceneOpen() && m_Timeline->HasSceneEnd();
}

// Suggests a span from the timeline marks, the cursor and the scene end. Sequence items look for
// room among their siblings, audio and video keep their own length, and other objects take the
// marked range or the rest of the scene. The length can come out as 0 for an empty scene, so
// callers that need a real span have to raise it, as AddObject does.
void CSceneDlg::GetNewObjectTimeSpan(CBaseObject* object, bool apply, int& startOut,
                                     int& durationOut) {
    auto [start, end] = m_Timeline->GetMarkedRange();
    const int cursor = m_Timeline->GetCursorFrame();
    const int sceneEnd = m_Timeline->HasSceneEnd() ? m_Timeline->GetSceneEnd() : 0;
    // An empty range collapses onto the cursor, so below a difference of 0 between end and start
    // means that nothing is marked.
    if (start == end)
        start = end = cursor;
    int duration = 0;
    CObjectsContainer* container = Scene() ? Scene()->GetContainer() : nullptr;
    CBaseObject* active = container ? container->GetActiveObject() : nullptr;
    if (active && object && object->HasKindFlag(kKindSequenceItem)) {
        std::vector<CBaseObject*> items;
        for (CBaseObject* child : active->GetChildren().GetObjects())
            if (child->HasKindFlag(kKindSequenceItem))
                items.push_back(child);
        // Moves the start behind the items it has reached, in child order. With items at 0 to 100
        // and 100 to 250 and a cursor at 40, the first moves it to 100 and the second to 250.
        for (CBaseObject* child : items)
            if (start >= child->GetStartTime())
                start = std::max<int>(start, int(child->GetEndTime()));
        duration = end - start;
        if (duration < 1) {
            // Nothing usable is left of the marked range, so the item fills the gap up to the next
            // sibling or the scene end. With items at 0 to 100 and 300 to 400 in a scene of 900
            // and a cursor at 50, the start is 100, the next item 300 and the length 200. Without
            // a gap the length falls back to 1000 frames.
            int next = sceneEnd;
            for (CBaseObject* child : items)
                if (child->GetStartTime() >= start)
                    next = std::min(next, child->GetStartTime());
            duration = next - start;
            if (duration < 1)
                duration = 1000;
        }
    } else if (object && (object->IsClassId(kClassAudio) || object->HasKindFlag(kKindVideo))) {
        // The marked range is ignored here: a medium keeps its own length and starts at the
        // cursor.
        duration = object->GetDuration();
        start = cursor;
    } else {
        // With a scene end at 900, marks from 100 to 250 give a length of 150, and a cursor at 300
        // without marks gives the remaining 600.
        const int span = end - start > 0 ? end - start : sceneEnd - start;
        if (span >= 1) {
            duration = span;
        } else {
            // There is no room after the start, as with the cursor on the scene end. The object
            // then starts at 0 and reaches to the cursor: a cursor at 900 in a scene of 900 gives
            // 0 to 900.
            start = 0;
            duration = end;
            if (duration < 1 && end < sceneEnd)
                duration = sceneEnd;
        }
    }
    startOut = start;
    durationOut = duration;
    // With apply off the object isn't changed and just the two outputs count, which is how
    // AddObject uses the method before it runs the wizard.
    if (apply && object)
        object->SetStartAndDurationQuiet(start, duration);
}

// Has to run before the sound is added to the container, since the fallback below counts the
// sounds already there to find the next free place.
void CSceneDlg::PlaceAudioIcon(CBaseObject* object) {
    // The editor context places the icon beside the paper, clear of the other sounds' icons.
    if (m_pContext && m_pContext->GetContainer() == Scene()->GetContainer()) {
        m_pContext->PlaceAudioIcon(object);
        return;
    }
    CObjectsContainer* container = Scene()->GetContainer();
    int count = 0;
    for (int i = 0; i < container->GetSize(); ++i)
        if (const CBaseObject* o = container->GetObjectAt(i); o && o->IsClassId(kClassAudio))
            ++count;
    // Icons of 32 by 32 go into a column 16 units right of the frame, 48 apart. In a project 1920
    // wide with two sounds present, the third gets x = 1936 and y = 96.
    const double x = Project()->GetWidth() + 16, y = 48.0 * count;
    object->SetRect(x, y, x + 32, y + 32);
}

// Makes the object cover the opened object, or the whole frame at scene level, then adds and
// selects it. The caller pushes the undo step first and reports a false result. The old selection
// is cleared even if the adding fails.
bool CSceneDlg::PlaceOverFrame(CBaseObject* object, int target) {
    CObjectsContainer* container = Scene()->GetContainer();
    container->UnselectAll();
    if (CBaseObject* active = container->GetActiveObject()) {
        const CRectD r = active->GetRectF();
        object->SetRect(r.left, r.top, r.right, r.bottom);
    } else {
        object->SetRect(0, 0, Project()->GetWidth(), Project()->GetHeight());
    }
    if (!m_pEditor->AddObject(object, target))
        return false;
    // Selected after the adding has succeeded, so the selection can't point at an object that
    // isn't in the container.
    container->Select(object, 1);
    RaiseSelectionChanged();
    return true;
}

namespace {

// A free shape or curve line made without a template: its points are drawn through a service
// point that carries the shape as its prototype.
ObjectRef MakeServicePoint(CBaseObject* shape, IProject* project) {
    // The new object is adopted, so this reference owns it, and each early return below frees it.
    ObjectRef point = ObjectRef::Adopt(CreateObjectByClassID(kClassControlPoint));
    if (!point)
        return {};
    ApplyDefaultObjectSettings(project, point.Get());
    point->SetCreationLinks(0, 1);
    point->SetRelativeRect(0, 0, 0, 0);
    auto* data = dynamic_cast<CServicePoint*>(point.Get());
    if (!data)
        return {};
    data->m_Mode = 4;
    data->m_OwnerId = -1;
    // The point copies the span of the shape, so AddObject has to settle the shape's start and
    // duration before it calls this.
    point->SetStartAndDurationQuiet(shape->GetStartTime(), shape->GetDuration());
    // The counted reference keeps the shape alive after AddObject returns, because AddObject hands
    // out the point and drops its own reference to the shape.
    data->m_ShapePrototype = ObjectRef(shape);
    return point;
}

} // namespace

// Creates the object, gives it its resource or subtitle text, asks the position wizard for the
// span, picks the row, and then adds it at once or starts drawing. An empty result means it was
// cancelled or failed. Otherwise the result isn't necessarily in the container yet: on the drawing
// paths it is the object being drawn, or the service point that carries the shape.
ObjectRef CSceneDlg::AddObject(int classId, bool addNow, const ResourceObjectRef& resource,
                               int galleryIndex) {
    if (!SceneOpen() || !Project())
        return {};
    // Movement effects belong to the opened object's movement and have wizards of their own, so
    // they leave here; the resource, gallery index and addNow arguments don't apply to them.
    if (classId == kClassMoveEffectEx || classId == kClassMovePointEffect)
        return AddMovementPoint();
    if (classId == kClassMoveMapEffect)
        return AddMovementMap();
    project::CProject* project = Project();
    project::CSceneSettings* scene = Scene();
    CObjectsContainer* container = scene->GetContainer();

    ObjectRef object;
    bool fromTemplate = false;
    // An index of -1 means no template. If a step below finds nothing, or the template scene's
    // first object has another class, the object stays empty and a plain one is created further
    // down, which is then drawn through a service point.
    if (galleryIndex != -1 && (classId == kClassPolyline || classId == kClassFreeShape)) {
        const auto& gallery = classId == kClassPolyline ? CurveLineGallery() : FreeShapeGallery();
        MyMem::TRefPtr<project::CProject> templates = gallery ? gallery() : nullptr;
        project::SceneRef templateScene = templates ? templates->GetScene(galleryIndex) : nullptr;
        auto* ts = dynamic_cast<project::CSceneSettings*>(templateScene.Get());
        CBaseObject* shape =
            ts && ts->GetContainer() ? ts->GetContainer()->GetObjectAt(0) : nullptr;
        if (shape && shape->IsClassId(classId)) {
            // A clone is taken so that the template project keeps its own shape unchanged.
            object = ObjectRef::Adopt(shape->Clone(0));
            fromTemplate = bool(object);
        }
    }
    if (!object)
        object = ObjectRef::Adopt(CreateObjectByClassID(classId));
    if (!object)
        return {};
    SetUpChartPart(object.Get(), project);
    if (!fromTemplate)
        SetUpNewObject(object.Get(), project);

    if (resource) {
        // A media object opens its new source so that its pictures and sound are there at once.
        if (object->SetResource(0, ResourceRef(resource.Get())) &&
            (classId == kClassVideo || classId == kClassAudio))
            object->ReOpenSourceFile(1);
        if (classId == kClassVideo || classId == kClassAudio) {
            ImportResourceMarkers(project, nullptr, object.Get(), resource.Get());
            // A media object lasts as long as its medium until the wizard says otherwise.
            if (object->GetDuration() < 1) {
                // The medium's length becomes frames of the project: 4000 ms at 25 frames per
                // second are 100 frames. An unknown length of 0 still gives one frame.
                const double ms = classId == kClassVideo ? m_Media->VideoDurationMs(resource.Get())
                                                         : m_Media->AudioDurationMs(resource.Get());
                object->SetStartAndDurationQuiet(
                    0, int(std::max<std::int64_t>(1, MsToFrames(ms, project->GetFrameRate()))));
            }
        }
    }
    // Stays -1 for other classes and when the file choice is cancelled or the file can't be read.
    // In those cases the subtitle object is still added, just without text.
    int subtitleEnd = -1;
    if (classId == kClassSubtitle) {
        const SubtitleFileChoice file = m_Dialogs->AskSubtitleFile();
        if (file.result == wk::IDOK) {
            const int codePage = SubtitleCodePage(file.codePageChoice);
            // Paints the area the closed file dialog uncovered now, because reading the file below
            // keeps the window from handling its messages.
            if (IsWindow()) {
                RedrawWindow(nullptr, nullptr,
                             wk::RDW_INVALIDATE | wk::RDW_ERASE | wk::RDW_UPDATENOW);
                wk::PumpPaintMessages(m_hWnd);
            }
            std::string text;
            if (!ReadSubtitleText(file.path, codePage, text)) {
                m_Dialogs->MessageId(kMsgFileAccessError, 0x201, {});
            } else {
                object->SetParentObject(nullptr);
                subtitleEnd = GiveSubtitleText(object.Get(), text, file.path, codePage);
            }
        }
    }

    // Where and how long: the position wizard.
    PositionWizardArgs args;
    args.project = project;
    args.scene = scene;
    args.object = object.Get();
    args.cursor = m_Timeline->GetCursorFrame();
    std::tie(args.markStart, args.markEnd) = m_Timeline->GetMarkedRange();
    args.defaultLength = m_Timeline->GetDefaultLength();
    args.subtitleEnd = subtitleEnd;
    CBaseObject* active = container->GetActiveObject();
    // The parent's length to begin with; in layer mode the chosen row's own duration replaces it
    // below.
    args.defaultDuration = active ? active->GetContentDuration() : scene->GetDuration();
    if (m_Timeline->IsLayerMode()) {
        std::vector<CLayerObject*> layers;
        m_Timeline->GetSelectedLayers(layers);
        // A row still selected at another level is not where the object goes, nor how long.
        std::erase_if(layers,
                      [&](CLayerObject* layer) { return !LayerOfOpenedLevel(*container, layer); });
        // The first selected row without movement effects is preferred. If they all have some, the
        // first selected row is taken after the loop.
        for (CLayerObject* layer : layers) {
            if (!layer->HasMovementEffects()) {
                args.layer = layer;
                break;
            }
        }
        if (!args.layer && !layers.empty())
            args.layer = layers.front();
        if (args.layer)
            args.defaultDuration = args.layer->GetDuration();
    }
    // This just fetches a suggestion for the wizard; the object receives its span after the wizard
    // has been accepted.
    GetNewObjectTimeSpan(object.Get(), false, args.suggestedStart, args.suggestedDuration);
    const PositionWizardResult placed = m_Dialogs->RunPositionWizard(args);
    // Cancelling comes before the undo step and before the container is touched. The new object
    // goes away with its last reference.
    if (!placed.ok)
        return {};
    object->SetStartAndDurationQuiet(placed.start, std::max(1, placed.duration));
    // The wizard's start counts from the opened object, but the timeline cursor counts from the
    // scene start. A start of 20 in an object that begins at 500 puts the cursor at 520.
    m_Timeline->SetCursorTime(
        std::int64_t(placed.start) + (active ? active->GetAbsoluteStartTime() : 0), true);
    // A shape cloned from a template keeps the look it was chosen for, so the defaults aren't laid
    // over it.
    if (!fromTemplate && settings::GetAppParams().UseDefaultObjectSettings)
        ApplyDefaultObjectSettings(project, object.Get());

    // The target is a row's object id, with kNewLayerBeside added as a bit when a new row next to
    // it is wanted, or -1 for no particular row. LayerBusyOver reads the object's span, so this
    // has to follow the placing above.
    int target = -1;
    if (m_Timeline->IsLayerMode()) {
        if (args.layer && !placed.layerOff)
            target = args.layer->GetObjectId() |
                     (placed.newLayer || LayerBusyOver(*container, *args.layer, *object)
                          ? kNewLayerBeside
                          : 0);
    } else if (!placed.layerOff && m_Timeline->GetSelectedRowCount() == 1) {
        // Outside layer mode the row counts when it is the single selected one, since several
        // selected rows give no clear destination.
        if (CLayerObject* layer = m_Timeline->GetSelectedLayer())
            target = layer->GetObjectId() |
                     (LayerBusyOver(*container, *layer, *object) ? kNewLayerBeside : 0);
    }

    if (addNow) {
        // The undo step is pushed before the adding so that it holds the state without the object.
        m_pEditor->PushUndo("", nullptr);
        if (!m_pEditor->AddObject(object.Get(), target)) {
            m_Dialogs->MessageId(kMsgCannotBeParent, 0x201, {});
            return {};
        }
        container->UnselectAll();
        container->Select(object.Get(), 1);
        RaiseSelectionChanged();
        return object;
    }
    if (classId == kClassAudio) {
        m_pEditor->PushUndo("", nullptr);
        // The icon gets its place before the adding; afterwards the fallback in PlaceAudioIcon
        // would count this sound too and leave a gap.
        PlaceAudioIcon(object.Get());
        if (!m_pEditor->AddObject(object.Get(), target)) {
            m_Dialogs->MessageId(kMsgCannotBeParent, 0x201, {});
            return {};
        }
        container->UnselectAll();
        container->Select(object.Get(), 1);
        RaiseSelectionChanged();
        m_pEditor->Repaint();
        return object;
    }
    if (object->HasKindFlag(kKindVideo) || classId == kClassImage || classId == kClassChart ||
        classId == kClassAudioAbstraction || classId == kClassTelemetryWidget ||
        classId == kClassGpsPath) {
        m_pEditor->PushUndo("", nullptr);
        if (classId == kClassChart) {
            ObjectRef diagram = ObjectRef::Adopt(CreateObjectByClassID(kClassDiagram));
            ObjectRef series = ObjectRef::Adopt(CreateObjectByClassID(kClassSeries));
            // The chart gets its starting content when both parts could be created; otherwise it
            // goes on without them.
            if (diagram && series) {
                for (CBaseObject* part : {diagram.Get(), series.Get()}) {
                    SetUpChartPart(part, project);
                    ApplyDefaultObjectSettings(project, part);
                    part->SetCreationLinks(0, 1);
                }
                // Both parts start at 0 and last as long as the chart, so the chart's duration has
                // to be final by now.
                diagram->SetStartAndDurationQuiet(0, object->GetDuration());
                series->SetStartAndDurationQuiet(0, object->GetDuration());
                if (auto* data = dynamic_cast<IChartSeriesData*>(series.Get())) {
                    // The table is set up before the ten starting points are appended to it.
                    data->InitDataTable();
                    for (int i = 0; i < 10; ++i)
                        data->AppendDataPoint();
                }
                // The series goes into the diagram and the diagram into the chart before the chart
                // itself is added, so it enters the scene complete.
                diagram->AddChild(series.Get());
                object->AddChild(diagram.Get());
                // The content takes the new data at once when it reports series.
                if (auto* owner = dynamic_cast<IChartContentOwner*>(object.Get());
                    owner && owner->GetContentSeriesCount() > 0)
                    owner->RebuildContent();
            }
        }
        // With this setting the user draws the rectangle, so the returned object is still being
        // drawn and the method ends without selecting it.
        if (settings::GetAppParams().SetCustomRectForVideos) {
            m_pEditor->StartDrawingObject(object.Get(), target);
            return object;
        }
        if (!PlaceOverFrame(object.Get(), target)) {
            m_Dialogs->MessageId(kMsgCannotBeParent, 0x201, {});
            return {};
        }
        return object;
    }
    if ((classId == kClassFreeShape || classId == kClassPolyline) && !fromTemplate) {
        // The shape is given the area of the opened object or of the frame before it becomes the
        // prototype of the service point.
        if (active) {
            const CRectD r = active->GetRectF();
            object->SetRect(r.left, r.top, r.right, r.bottom);
        } else {
            object->SetRect(0, 0, project->GetWidth(), project->GetHeight());
        }
        ObjectRef point = MakeServicePoint(object.Get(), project);
        if (!point)
            return {};
        // A drawing still in progress is dropped and ended first, so that the service point starts
        // a fresh one.
        m_pEditor->ClearDrawingObject();
        m_pEditor->StopDrawing(1);
        m_pEditor->StartDrawingObject(point.Get(), target);
        // The caller receives the service point, not an object of the class it asked for.
        return point;
    }
    // The remaining classes, and shapes cloned from a template, get their rectangle from the
    // user's drawing.
    m_pEditor->StartDrawingObject(object.Get(), target);
    return object;
}

// ---- movement effects --------------------------------------------------------------------------

CBaseObject* CSceneDlg::GetOrCreateMovement(CBaseObject* object, bool& created) {
    // An existing movement is reused, the first one found among the children. The flag tells the
    // caller that an undo step was already pushed here, so one action doesn't push two; it is set
    // even if the creation then fails.
    created = false;
    for (CBaseObject* child : object->GetChildren().GetObjects())
        if (child->IsClassId(kClassMoveEffectEx))
            return child;
    m_pEditor->PushUndo("", nullptr);
    created = true;
    ObjectRef movement = ObjectRef::Adopt(CreateObjectByClassID(kClassMoveEffectEx));
    if (!movement)
        return nullptr;
    const CRectD r = object->GetRectF();
    movement->SetRect(r.left, r.top, r.right, r.bottom);
    movement->SetCreationLinks(0, 1);
    // The movement covers the whole object, with its start counted from the object's own.
    movement->SetStartAndDurationQuiet(0, object->GetDuration());
    if (!m_pEditor->AddObject(movement.Get(), -1))
        return nullptr;
    // A plain pointer is returned while the local reference ends here, so it relies on the
    // container holding the movement after a successful adding.
    return movement.Get();
}

namespace {
// With except false the children of the class are returned, with except true the others, in child
// order in both cases.
std::vector<CBaseObject*> ChildrenOfClass(CBaseObject* parent, int classId, bool except) {
    std::vector<CBaseObject*> out;
    for (CBaseObject* child : parent->GetChildren().GetObjects())
        if (child->IsClassId(classId) != except)
            out.push_back(child);
    return out;
}
} // namespace

// Needs an opened object, whose movement receives the point. The wizard runs before the movement
// is looked up or made, so a cancel changes nothing in the scene. The returned point isn't added
// here: it is given to the editor for the user to place.
ObjectRef CSceneDlg::AddMovementPoint() {
    CObjectsContainer* container = Scene() ? Scene()->GetContainer() : nullptr;
    CBaseObject* object = container ? container->GetActiveObject() : nullptr;
    if (!object)
        return {};
    ObjectRef point = ObjectRef::Adopt(CreateObjectByClassID(kClassMovePointEffect));
    if (!point)
        return {};
    PositionWizardArgs args;
    args.project = Project();
    args.scene = Scene();
    args.object = point.Get();
    args.cursor = m_Timeline->GetCursorFrame();
    args.defaultLength = m_Timeline->GetDefaultLength();
    const MovementWizardResult chosen = m_Dialogs->RunMovePointWizard(args);
    if (!chosen.ok)
        return {};
    point->SetStartAndDurationQuiet(chosen.start, 0);
    bool created = false;
    CBaseObject* movement = GetOrCreateMovement(object, created);
    if (!movement)
        return {};
    container->UnselectAll();
    // The movement, not the opened object, is selected while points are added and drawn.
    container->Select(movement, 1);
    RaiseSelectionChanged();
    m_pEditor->Repaint();

    std::vector<CBaseObject*> points = ChildrenOfClass(movement, kClassMovePointEffect, false);
    const CRectD r = object->GetRectF();
    const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // A movement without points first gets one at time 0 in the centre of the object, so the path
    // begins where the object stands. For an object from 100 to 300 across and 50 to 150 down,
    // that is 200, 100.
    if (points.empty()) {
        // A movement made just now has already pushed its undo step, and this point belongs to the
        // same action.
        if (!created)
            m_pEditor->PushUndo("", nullptr);
        ObjectRef first = ObjectRef::Adopt(CreateObjectByClassID(kClassMovePointEffect));
        if (first) {
            first->SetStartAndDurationQuiet(0, 0);
            first->SetCreationLinks(0, 0);
            first->SetRect(cx, cy, cx, cy);
            if (m_pEditor->AddObject(first.Get(), -1))
                points.push_back(first.Get());
        }
    }
    // Puts the new point at the end of the object. The points are taken in child order, the last
    // one as the latest.
    if (chosen.timing == 1) {
        int start = 0;
        if (!points.empty()) {
            CBaseObject* last = points.back();
            CBaseObject* before = points.size() >= 2 ? points[points.size() - 2] : nullptr;
            start = object->GetDuration();
            // The end is already taken, so the last point moves back to the middle and the new one
            // takes its time. With points at 0 and 300 in an object of 300 frames, the old one
            // goes to 150 and the new one to 300.
            if (last->GetStartTime() >= object->GetDuration()) {
                start = last->GetStartTime();
                const int middle = before ? (before->GetStartTime() + last->GetStartTime()) / 2
                                          : last->GetStartTime() / 2;
                if (middle == last->GetStartTime() ||
                    (before && middle == before->GetStartTime())) {
                    // No frame is free between the last two points: 299 and 300 give a middle of
                    // 299. The last point then stays, and the new one goes 30 frames after it, to
                    // 330.
                    start = last->GetStartTime() + 30;
                } else {
                    last->SetStartAndDurationQuiet(middle, last->GetDuration());
                    // The point was moved quietly, so the timeline is told to bring its block up
                    // to date.
                    m_Timeline->UpdateObjectBlock(last);
                }
            }
        }
        point->SetStartAndDurationQuiet(start, point->GetDuration());
    }
    m_pEditor->StartDrawingObject(point.Get(), -1);
    return point;
}

// Adds a map effect to the opened object's movement at the first start the search below accepts.
// Unlike a movement point it is added at once, not drawn. As there, the wizard comes before the
// movement is made.
ObjectRef CSceneDlg::AddMovementMap() {
    CObjectsContainer* container = Scene() ? Scene()->GetContainer() : nullptr;
    CBaseObject* object = container ? container->GetActiveObject() : nullptr;
    if (!object)
        return {};
    ObjectRef effect = ObjectRef::Adopt(CreateObjectByClassID(kClassMoveMapEffect));
    if (!effect)
        return {};
    PositionWizardArgs args;
    args.project = Project();
    args.scene = Scene();
    args.object = effect.Get();
    args.cursor = m_Timeline->GetCursorFrame();
    args.defaultLength = m_Timeline->GetDefaultLength();
    const MovementWizardResult chosen = m_Dialogs->RunMoveMapWizard(args);
    if (!chosen.ok)
        return {};
    // At least one frame long. The search below depends on this to come to an end.
    effect->SetStartAndDurationQuiet(chosen.start, std::max(1, chosen.duration));
    bool created = false;
    CBaseObject* movement = GetOrCreateMovement(object, created);
    if (!movement)
        return {};
    // Movement points are left out: they mark moments and are created with zero length, so they
    // take no room from the effect.
    std::vector<CBaseObject*> children = ChildrenOfClass(movement, kClassMovePointEffect, true);
    std::sort(children.begin(), children.end(), [](const CBaseObject* a, const CBaseObject* b) {
        return a->GetStartTime() < b->GetStartTime();
    });
    // The first start at or after the effect's own where it fits among the movement's children.
    std::int64_t t = effect->GetStartTime();
    const std::int64_t length = effect->GetDuration();
    // Repeats until a round moves nothing, since leaving one child can lead into the next. An
    // effect at 50 for 100 frames, with children at 0 to 80 and 120 to 200, goes to 80 first; its
    // end at 180 then falls into the second child, so it goes to 200. A move lands on a child's
    // end, so no child can move it twice and the loop ends.
    for (bool moved = true; moved;) {
        moved = false;
        for (const CBaseObject* c : children)
            if (c->GetStartTime() <= t && c->GetEndTime() > t)
                t = c->GetEndTime(), moved = true;
        for (const CBaseObject* c : children)
            if (c->GetStartTime() < t + length && t + length <= c->GetEndTime())
                t = c->GetEndTime(), moved = true;
    }
    if (t != effect->GetStartTime())
        effect->SetStartAndDurationQuiet(int(t), effect->GetDuration());
    // The effect's start counts from the opened object, so the object's absolute start is added
    // for the timeline cursor. This comes after the search, so the cursor shows the final start.
    m_Timeline->SetCursorTime(effect->GetStartTime() + object->GetAbsoluteStartTime(), true);
    container->UnselectAll();
    container->Select(movement, 1);
    RaiseSelectionChanged();
    m_pEditor->Repaint();
    const CRectD r = object->GetRectF();
    const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // A rectangle without size in the centre of the object, the same place AddMovementPoint gives
    // a first point.
    effect->SetRect(cx, cy, cx, cy);
    if (!m_pEditor->AddObject(effect.Get(), -1))
        return {};
    return effect;
}

} // namespace qc::ui
