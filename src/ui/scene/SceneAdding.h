#pragma once
// What the scene window needs to add objects, media files and effects: the dialogs it opens (each
// behind one operation, so tests answer them and the program's own dialogs take their place as they
// come), where files become resources, and the rules shared by the adding paths (the file-kind
// filter texts, milliseconds to frames, the placement state of a batch).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/library/ResourceObject.h"
#include "model/objectbase/BaseObject.h"
#include "platform/win/WinTypes.h"
#include "platform/window/core/DataExchange.h"
#include "ui/commands/CommandIds.h"
#include "ui/dialogs/ObjectPositionRules.h"
#include "ui/dialogs/TextEditor.h"

class CResourceLibrary;
class CObjectsContainer;
class CLayerObject;
namespace qc::catalogue {
class TemplateDragService;
}
namespace qc::project {
class CProject;
class CSceneSettings;
} // namespace qc::project

namespace qc::ui {

// Messages of the adding paths (string ids).
constexpr UINT kMsgAudioNotRecognized = 24005, kMsgFileNotRecognized = 24007,
               kMsgCannotBeParent = 24052, kMsgApplyToSelected = 24067,
               kMsgNormalizationFailed = 24069, kMsgFileAccessError = 24091;

// Object placement on a new layer beside the given one.
constexpr int kNewLayerBeside = 0x40000000;
// Another object of the layer covers part of the object's span (only a layer of the level the
// object goes into counts).
bool LayerBusyOver(CObjectsContainer& container, CLayerObject& layer, const CBaseObject& object);
// The largest subtitle file a new subtitle object reads into memory.
constexpr std::int64_t kMaxAddedSubtitleBytes = 64ll << 20;

// The file-kind filter texts shared with the open-file dialogs.
const std::string& VideoFilterText();
const std::string& ImageFilterText();
const std::string& AudioFilterText();
const std::string& GpxFilterText();
// The open-file dialog filters of the add commands (image, video, sound).
std::string AddImageDialogFilter();
std::string AddVideoDialogFilter();
std::string AddSoundDialogFilter();
// The extension of a path with its dot, lower-cased ("" without one).
std::string LowerExtension(const std::string& path);
// A plain substring search of the extension in a filter text (so a prefix of a listed extension
// counts as listed, and an empty extension is in every text).
bool ExtensionListed(const std::string& extension, const std::string& filterText);

// The local paths of dropped items (the window layer's rules for text/uri-list items).
using wk::DropPathsFromItems;

// What a new object of these classes takes from the project before it is placed: a text its
// default font for the frame height, an audio abstraction the frame's size, each side cut down to
// a multiple of 32.
void SetUpNewObject(CBaseObject* object, const project::CProject* project);

// A duration in milliseconds as frames: the 64-bit integer of ms x rate + 1e-8, divided by 1000
// and taken up to the next whole frame.
std::int64_t MsToFrames(double ms, double rate);

// Every lone CR or LF as CR LF.
std::string ToCrLf(const std::string& text);
// Reads a subtitle file as text in a code page (0 automatic, 65001 UTF-8, 1200 UTF-16); false when
// it cannot be read or is larger than kMaxAddedSubtitleBytes.
bool ReadSubtitleText(const std::string& path, int codePage, std::string& text);

// ---- the dialogs of the adding paths

// What the object-position wizard gets and gives back.
struct PositionWizardArgs {
    qc::project::CProject* project = nullptr;
    qc::project::CSceneSettings* scene = nullptr;
    CBaseObject* object = nullptr;
    int cursor = 0, markStart = 0, markEnd = 0, defaultLength = 0;
    int subtitleEnd = -1;
    int defaultDuration = 0;
    // The preselected layer (layer mode with selected layers), or none.
    CLayerObject* layer = nullptr;
    // The time span the object would get without a wizard.
    int suggestedStart = 0, suggestedDuration = 0;
};
// The wizard's rule inputs from its arguments: the object's own, the timeline's cursor and marked
// range, the duration of the parent (the opened object, else the scene) and the track control's
// default length.
ObjectPositionInputs PositionInputsOf(const PositionWizardArgs& args);
struct PositionWizardResult {
    bool ok = false;
    int start = 0, duration = 0;
    bool layerOff = false; // the preselected (or the selected row's) layer switched off
    bool newLayer = false; // on a new layer beside the preselected one
};
struct MovementWizardResult {
    bool ok = false;
    int timing = 1; // 1: placed by the movement's points
    int start = 0, duration = 0;
};
struct NormalizeChoice {
    int level = 80;              // percent
    bool withFilters = false;    // "Take account of audio filters applied to the object"
    bool volumeEffect = false;   // the volume-effect choice (else the volume property)
    bool hasAudioEffect = false; // told to the dialog
};
struct TemplateChoice {
    int category = 0, scene = 0;
};

class ISceneAddDialogs {
public:
    virtual ~ISceneAddDialogs() = default;
    // Without a wizard of its own the suggested span is taken.
    virtual PositionWizardResult RunPositionWizard(const PositionWizardArgs& args);
    virtual MovementWizardResult RunMovePointWizard(const PositionWizardArgs& args);
    virtual MovementWizardResult RunMoveMapWizard(const PositionWizardArgs& args);
    virtual SubtitleFileChoice AskSubtitleFile();
    // The chosen paths of a multi-select open-file dialog (empty: cancelled).
    virtual std::vector<std::string> AskOpenFiles(const std::string& filter, DWORD flags);
    virtual INT_PTR MessageKey(const char* key, DWORD flags);
    virtual INT_PTR MessageId(UINT id, DWORD flags, const std::string& argument);
    virtual bool IsMessageEnabled(const char* key);
    // The file wizard (mode 0 slideshow, 1 objects sequence) for paths or an object: the main
    // editor's context runs it.
    virtual void ShowFileWizard(const std::vector<std::string>& paths, CBaseObject* object,
                                int mode);
    virtual bool RunNormalizeSettings(NormalizeChoice& choice);
    virtual std::optional<TemplateChoice> RunTemplateWizard() { return std::nullopt; }
    // The telemetry template chooser; the chosen template ids (empty: cancelled).
    virtual std::vector<std::string> RunTelemetrySelect(IResource* /*telemetry*/) { return {}; }
    // Popup menu 244 at a screen point: 35507 "Add as video", 35508 "Add as audio" (0: none).
    virtual UINT PopupAddVideoMenu(POINT /*screen*/) { return ID_ADD_AS_VIDEO; }
    // The GoPro offer of the resources pane for the videos of a batch.
    virtual void OfferGoPro(const std::vector<ResourceObjectRef>& /*videos*/) {}
    // A transition put between two blocks by the transitions pane (mode 1 or 2); true when
    // applied.
    virtual bool ApplyTransition(CBaseObject* /*previous*/, CBaseObject* /*next*/, int /*mode*/) {
        return false;
    }
};

// What the panes of the editor page drag in-process: templates (their catalogue ids, resolved by
// the drag service the program hands over; null: none) and resources of the resources pane.
catalogue::TemplateDragService*& SceneTemplateDrags();
std::vector<ResourceObjectRef>& DraggedResources();

// Where files become resources of the current project, and what the adding paths learn of a
// resource: its media durations, its audio channels, a camera telemetry stream, multicam cameras.
class ISceneMediaSource {
public:
    virtual ~ISceneMediaSource() = default;
    virtual ResourceObjectRef GetOrAddVideo(CResourceLibrary* library, const std::string& path);
    virtual ResourceObjectRef GetOrAddImage(CResourceLibrary* library, const std::string& path);
    virtual ResourceObjectRef GetOrAddAudio(CResourceLibrary* library, const std::string& path);
    virtual ResourceObjectRef GetOrAddLUT(CResourceLibrary* library, const std::string& path);
    virtual ResourceObjectRef FindTelemetry(CResourceLibrary* library, const std::string& path);
    // Durations in milliseconds.
    virtual double VideoDurationMs(const CResourceObject* resource) {
        return resource->GetDuration();
    }
    virtual double AudioDurationMs(const CResourceObject* resource) {
        return resource->GetDuration();
    }
    virtual bool HasGoProTelemetry(const CResourceObject* /*resource*/) { return false; }
    virtual bool AddGoProFromFile(CResourceObject* /*resource*/, const std::string& /*path*/) {
        return false;
    }
    // The audio peak of an object's waveform on the 16-bit scale (none: no waveform).
    virtual std::optional<int> MeasurePeak(CBaseObject* /*object*/, bool /*withFilters*/) {
        return std::nullopt;
    }
    // A multicam clip's cameras: each camera's video, its offset and name.
    struct Camera {
        ResourceObjectRef video;
        double offsetMs = 0;
        std::string name;
    };
    virtual std::vector<Camera> GetCameras(const CResourceObject* clip);
    virtual int AudioChannels(const CResourceObject* resource);
    // The volume in decibels of a media object, and of a volume effect (value and key point,
    // clamped to the parameter's limits).
    virtual void SetVolumeDb(CBaseObject* object, double db);
    virtual void SetEffectVolumeDb(CBaseObject* effect, double db);
};

// The subtitle object takes its text here (the file's text, its path, the code page); the latest
// end among the parsed entries comes back (-1: none).
using SubtitleTextSink = std::function<int(CBaseObject* object, const std::string& text,
                                           const std::string& path, int codePage)>;
void SetSubtitleTextSink(SubtitleTextSink sink);
int GiveSubtitleText(CBaseObject* object, const std::string& text, const std::string& path,
                     int codePage);

// The template projects of the shape galleries ("Curve lines", "Free shapes") the application
// settings keep; none while no gallery is loaded.
using GalleryProvider = std::function<MyMem::TRefPtr<qc::project::CProject>()>;
GalleryProvider& CurveLineGallery();
GalleryProvider& FreeShapeGallery();

// The settings' template projects of the template wizard (by category), and how a template scene
// fills a new scene of the current project.
std::vector<MyMem::TRefPtr<qc::project::CProject>>& TemplateProjects();
using TemplateSceneApply =
    std::function<void(MyMem::IBaseUnknown* target, MyMem::IBaseUnknown* source)>;
TemplateSceneApply& TemplateSceneApplier();

// The placement state of one batch of additions.
struct PlacementState {
    bool undoRecorded = false;
    bool placeVisualFirst = true;
    bool placeAudioFirst = true;
    std::int64_t nextVisualStart = 0;
    std::int64_t nextAudioStart = 0;
    int visualTarget = -1;
    int audioTarget = -1;
    int multicamAudioTarget = -1;
};

} // namespace qc::ui
