// What the canvas's conversion commands share: the settings record of the text-to-movement
// dialog with its millisecond-to-frame rules, the movement paths found in free shapes and
// polylines, and the dialogs and services the commands reach through narrow interfaces.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/objectbase/BaseObject.h"

class CServicePoint;
class CObjectsContainer;
struct TextConvertSettings;

namespace qc::ui {

class CEditor;

// The settings of the text-to-movement dialog; the fields the canvas does not read go unchanged
// to the dialog and to the text's conversion.
// In the text's conversion: the first value is the contour selection (line type), the text-block
// switch the split mode (0 none, 1 characters, 2 words, 3 sentences), the own-time flags the
// appearance and disappearance orders (0 together, 1 one by one, 2 random) with Value1/Value2
// their directions, the two switches "hide the text" and "auto preview", the start offsets the
// overlaps of consecutive parts, the first and second times the spans the appearances and
// disappearances are spread over, the fade durations the effect templates' lengths, Value3 the
// class of a light bound to each tracking point (-1 none).
struct CText2MovementSettings {
    std::int32_t FirstValue = 0;
    std::uint8_t Mode = 0; // 0 free shape, 1 curve line, 2 tracking points, 3 text blocks
    std::int32_t TextBlocks = 0;
    std::int32_t OwnFirstTime = 0;
    std::int32_t OwnSecondTime = 0;
    std::uint8_t Switch1 = 0;
    std::uint8_t Switch2 = 1;
    std::int32_t StartOffset1 = 0; // milliseconds, signed
    std::int32_t StartOffset2 = 0;
    std::int32_t FirstTime = 0; // milliseconds
    std::int32_t Value1 = 1;
    std::int32_t SecondTime = 0; // milliseconds
    std::int32_t Value2 = 1;
    std::int32_t FadeInDuration = 0; // milliseconds; 0: none
    std::int32_t FadeOutDuration = 0;
    std::int32_t Value3 = -1;
    std::string FadeInTemplate;
    std::string FadeOutTemplate;
    std::int32_t AddSprite = 0;
};
using Text2MovementSettingsRef = std::shared_ptr<CText2MovementSettings>;
// The record as a text object keeps it per mode (the sprite switch is not kept).
TextConvertSettings ToStoredTextRecord(const CText2MovementSettings& settings);
CText2MovementSettings FromStoredTextRecord(const TextConvertSettings& record);

// Milliseconds as frames at the rate: |ms|·fps (plus 1e-8) truncated to n, then n / 1000 rounded
// up; signed values keep their sign. Computed in 64 bits and clamped to the int range.
int MillisecondsToFrames(std::int64_t ms, double fps, bool keepSign = false);

// The frame values a conversion works with.
struct TextMovementFrames {
    int StartOffset1 = 0;
    int StartOffset2 = 0;
    int FirstTime = 0;
    int SecondTime = 0;
    int FadeIn = 0;
    int FadeOut = 0;
};
// The record's times (its own where its switches say, else the dialog's defaults, all in
// milliseconds) as frames; in mode 2 only one of the two times stays.
TextMovementFrames ResolveTextMovementFrames(const CText2MovementSettings& settings,
                                             std::int64_t defaultFirstMs,
                                             std::int64_t defaultSecondMs, double fps);

// A fade template scene loaded for a conversion: its top-level objects in list order (held), the
// template's mode and what keeps the scene's project alive.
struct FadeTemplateScene {
    std::vector<ObjectRef> TopLevel;
    int Mode = 0;
    std::shared_ptr<void> Owner{};
};
// Reads the template project file through the project loader (a regular file only), takes its
// first scene brought to the size and fills `out`; false when it does not load or has no scene.
bool LoadFadeTemplateScene(const std::string& path, int width, int height, FadeTemplateScene* out);
// Where the fade templates' project files are found by name (the templates pane).
class IFadeTemplateFiles {
public:
    virtual ~IFadeTemplateFiles() = default;
    // The file of the named template; empty when there is none.
    virtual std::string FindTemplateFile(const std::string& name) = 0;
    // The templates' worker stops before the conversion's dialog; after the dialog downloaded
    // templates the list is rebuilt and the catalogue written.
    virtual void StopTemplateWorker() {}
    virtual void OnTemplatesDownloaded() {}
};
// Retimes the children of the template's top-level object that the fade takes (fade-in: the
// later of the first and last by start, fade-out: the earlier) to last `frames`; returns them
// (empty: nothing to take, and a fade-out whose children span no time is left out).
std::vector<CBaseObject*> RetimeFadeTemplate(const FadeTemplateScene& scene, int frames,
                                             bool fadeIn);

// One path of a shape as the convert-to-movement dialog gets it.
struct MovementPathRecord {
    std::vector<CServicePoint*> Points; // not owned, in child order
    std::vector<double> Lengths;        // canvas units at zoom 1
    double TotalLength = 0;
    CBaseObject* Shape = nullptr;
    std::int32_t Mode = 0; // the first point's "Mode": 0 straight segments
    std::uint8_t Closed = 0;
    std::uint8_t OpenPolyline = 0;
};
// The paths of one free shape or polyline (its curves recomputed first when the first path has
// none yet); paths of fewer than two points are left out.
std::vector<MovementPathRecord> CollectMovementPaths(CBaseObject* shape, double zoom);

// The text-to-movement dialog.
class IText2MovementDialog {
public:
    virtual ~IText2MovementDialog() = default;
    // The objects, the mode and the preset timing: a duration in frames and in milliseconds;
    // settings null keeps the dialog's own.
    virtual void Prepare(const std::vector<CBaseObject*>& objects, int mode, int durationFrames,
                         std::int64_t durationMs, const CText2MovementSettings* settings) = 0;
    // True on OK.
    virtual bool Run() = 0;
    virtual CText2MovementSettings GetSettings() const = 0;
    // The dialog's default times (milliseconds) for a record that has no own time.
    virtual std::int64_t GetDefaultFirstTime() const { return 0; }
    virtual std::int64_t GetDefaultSecondTime() const { return 0; }
    virtual bool TemplatesDownloaded() const { return false; }
};

// The convert-to-movement dialog.
class IConvertToMovementDialog {
public:
    virtual ~IConvertToMovementDialog() = default;
    virtual void Prepare(CBaseObject* trackingPoint, const std::vector<MovementPathRecord>& paths,
                         int moveEffectCounter, int movePointEffectCounter) = 0;
    virtual bool Run() = 0;
};

// What the conversions reach outside the canvas; each does nothing by default.
class IEditorConversionServices {
public:
    virtual ~IEditorConversionServices() = default;
    virtual std::unique_ptr<IText2MovementDialog> MakeText2MovementDialog() { return nullptr; }
    virtual std::unique_ptr<IConvertToMovementDialog> MakeConvertToMovementDialog() {
        return nullptr;
    }
    // The resources pane makes or opens the movement map of the video.
    virtual bool CreateMovementMap(CBaseObject* /*video*/) { return false; }
    virtual bool CanCreateMovementMap() const { return false; }
    // Loads the named fade template (through the bounded project loader) brought to the size;
    // false when there is none or it does not load.
    virtual bool LoadFadeTemplate(const std::string& /*name*/, int /*width*/, int /*height*/,
                                  FadeTemplateScene* /*out*/) {
        return false;
    }
    // The retimed children of the fade templates as the conversion takes them.
    struct FadeParts {
        std::vector<CBaseObject*> FadeIn;
        std::vector<CBaseObject*> FadeOut;
    };
    // The conversion of `work` (the copy of `text` the conversion works on, or the text itself)
    // into moving objects beside the text with the frame values and the record; true when it
    // made any.
    virtual bool ConvertText(CBaseObject* /*text*/, CBaseObject* /*work*/,
                             const TextMovementFrames& /*frames*/, int /*mode*/,
                             CBaseObject* /*sprite*/, const Text2MovementSettingsRef& /*settings*/,
                             const FadeParts& /*fades*/, bool /*preview*/) {
        return false;
    }
    // The template pane's worker stops before the dialog; after downloads its list is rebuilt
    // and its catalogue written.
    virtual void StopTemplateWorker() {}
    virtual void OnTemplatesDownloaded() {}
};

// The text's conversion itself: the record and frame values as the text engine's conversion job
// (units made beside the text, under the sprite when one is given); true when it made any. Free
// shapes and text blocks then each get copies of the fade parts: the fade-in's from the part's
// start, the fade-out's ending with it.
bool ConvertTextToMovementObjects(CBaseObject* text, CBaseObject* work,
                                  const TextMovementFrames& frames, int mode, CBaseObject* sprite,
                                  const CText2MovementSettings& settings,
                                  const IEditorConversionServices::FadeParts* fades = nullptr);

} // namespace qc::ui
