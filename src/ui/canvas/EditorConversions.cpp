// The canvas's conversion commands: subtitles to text, text to movement, shapes to a movement
// path, objects to a sprite, a video's movement map and its camera telemetry.
#include "ui/canvas/EditorConversions.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>

#include "formats/telemetry/GoProImport.h"
#include "model/filedesc/MediaInfo.h"
#include "model/library/MediaResource.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/TrackingPoint.h"
#include "model/params/ParamTemplateSettings.h"
#include "model/project/Project.h"
#include "objects/richtext/TextConversionJob.h"
#include "objects/shapes/FreeShapeObject.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/SubtitleObject.h"
#include "platform/win/WinTypes.h"
#include "platform/window/core/WindowData.h"
#include "ui/canvas/Editor.h"
#include "ui/commands/CommandIds.h"

namespace qc::ui {

// Turns selected canvas objects into other kinds of objects and measures the paths and fades this
// needs. For text, ConvertTextToMovement runs a dialog and ApplyTextToMovement works out frame
// counts, loads and retimes fade templates, and hands a copy of each text to the conversion
// services; ConvertTextToMovementObjects carries out one such job and attaches the fade parts. For
// shapes, CollectMovementPaths feeds measured runs of points to a dialog that works on a new
// tracking point. Commands that change the scene take their snapshot first, so one undo reverts
// them, and the text settings last accepted are kept per mode.
int MillisecondsToFrames(std::int64_t ms, double fps, bool keepSign) {
    // The negated comparison also catches NaN, which would pass a plain "fps <= 0" test.
    if (!(fps > 0) || !std::isfinite(fps))
        return 0;
    const bool negative = ms < 0;
    // The magnitude of INT64_MIN does not fit: clamp before taking it.
    const double magnitude = negative ? -static_cast<double>(ms) : static_cast<double>(ms);
    // The product counts thousandths of a frame. The small addend lifts a product that floating
    // point left just under a whole number, which the truncation below would otherwise lower by
    // one.
    const double product = magnitude * fps + 1e-8;
    // Half the 64-bit range stays exact enough as a double for the cast below to be in range;
    // casting a larger double would be undefined behaviour.
    constexpr double kMax = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2);
    const std::int64_t n =
        product >= kMax ? static_cast<std::int64_t>(kMax) : static_cast<std::int64_t>(product);
    // Rounds up to whole frames: at 25 fps, 1000 ms gives 25000 and 25 frames, while 1001 ms gives
    // 25025 and 26 frames.
    std::int64_t frames = n / 1000 + (n % 1000 != 0 ? 1 : 0);
    // The rounding was done on the magnitude, so negative times round away from zero: -100 ms at
    // 25 fps is -3 frames with keepSign and 3 without it.
    if (negative && keepSign)
        frames = -frames;
    frames = std::clamp<std::int64_t>(frames, std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max());
    return static_cast<int>(frames);
}

// Converts the dialog's millisecond settings to frames. Only the two start offsets ask explicitly
// for their sign to be kept, as they may shift either way.
TextMovementFrames ResolveTextMovementFrames(const CText2MovementSettings& s,
                                             std::int64_t defaultFirstMs,
                                             std::int64_t defaultSecondMs, double fps) {
    TextMovementFrames f;
    f.StartOffset1 = MillisecondsToFrames(s.StartOffset1, fps, true);
    f.StartOffset2 = MillisecondsToFrames(s.StartOffset2, fps, true);
    // The caller's default stands in wherever the settings do not carry a time of their own.
    f.FirstTime = MillisecondsToFrames(s.OwnFirstTime ? s.FirstTime : defaultFirstMs, fps);
    f.SecondTime = MillisecondsToFrames(s.OwnSecondTime ? s.SecondTime : defaultSecondMs, fps);
    // In mode 2 an own time on one side cancels the other side. The first time wins when both are
    // set, and when neither is set both defaults stay.
    if (s.Mode == 2) {
        if (s.OwnFirstTime)
            f.SecondTime = 0;
        else if (s.OwnSecondTime)
            f.FirstTime = 0;
    }
    f.FadeIn = MillisecondsToFrames(s.FadeInDuration, fps);
    f.FadeOut = MillisecondsToFrames(s.FadeOutDuration, fps);
    return f;
}

namespace {

double Distance(CPointD a, CPointD b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Sums the straight steps between neighbouring path points and divides by the zoom to get unzoomed
// units. A list of no or one point gives 0; the zoom must not be zero, which CollectMovementPaths
// checks.
double CurveLength(const CServicePoint* point, double zoom) {
    double length = 0;
    for (std::size_t i = 1; i < point->m_PathPoints.size(); ++i)
        length += Distance(point->m_PathPoints[i - 1], point->m_PathPoints[i]) / zoom;
    return length;
}

bool StartsPath(const CServicePoint* p) {
    return p->IsVisible() && p->m_TrackStartPoint != 0 && p->m_NewShapeStartPoint != 0;
}

} // namespace

// Cuts the shape's service points, in child order, into runs that each begin at a point accepted
// by StartsPath. Points before the first such start belong to no run and are skipped. The records
// refer to the shape's own points, so the shape has to outlive their use. Anything but a free
// shape, or a zoom that is not positive, gives an empty list.
std::vector<MovementPathRecord> CollectMovementPaths(CBaseObject* shape, double zoom) {
    std::vector<MovementPathRecord> paths;
    auto* free = dynamic_cast<CFreeShapeObject*>(shape);
    if (!free || !(zoom > 0))
        return paths;
    std::vector<CServicePoint*> points;
    for (CBaseObject* child : shape->GetChildren().GetObjects())
        if (auto* p = dynamic_cast<CServicePoint*>(child))
            points.push_back(p);
    const bool polyline = shape->IsClassId(kClassPolyline);
    bool rebuilt = false;
    std::size_t i = 0;
    while (i < points.size()) {
        CServicePoint* start = points[i];
        if (!StartsPath(start)) {
            ++i;
            continue;
        }
        // The curves are rebuilt at most once per call, and the first start point alone decides:
        // if it has path points already, those of the whole shape are taken as they are.
        if (!rebuilt) {
            rebuilt = true;
            if (start->m_PathPoints.empty())
                free->UpdateCurves(points, zoom);
        }
        MovementPathRecord path;
        path.Shape = shape;
        path.Mode = start->m_Mode;
        path.Closed = start->IsClosedPolygon() ? 1 : 0;
        // The flag needs both a polyline class and an open path; a closed polyline counts as an
        // ordinary closed path.
        path.OpenPolyline = polyline && !path.Closed ? 1 : 0;
        std::size_t j = i;
        bool reachedNext = false;
        // The scan begins at the start point itself, and the "j > i" test keeps that point from
        // ending its own run. So j always ends beyond i and the outer loop moves on.
        for (; j < points.size(); ++j) {
            CServicePoint* p = points[j];
            if (j > i && StartsPath(p)) {
                reachedNext = true;
                break;
            }
            // In the modes other than 0, lengths come from each point's own curve. A point with
            // fewer than two path points adds no length, so Lengths can hold fewer entries than
            // Points.
            if (path.Mode != 0) {
                path.Points.push_back(p);
                if (p->m_PathPoints.size() > 1) {
                    const double length = CurveLength(p, zoom);
                    path.Lengths.push_back(length);
                    path.TotalLength += length;
                }
            } else {
                // Mode 0 measures straight lines between neighbouring points, so the first point
                // adds no length and n points give n - 1 lengths.
                if (j > i) {
                    const double length =
                        Distance(p->GetTopLeft(), path.Points.back()->GetTopLeft()) / zoom;
                    path.Lengths.push_back(length);
                    path.TotalLength += length;
                }
                path.Points.push_back(p);
            }
        }
        // A mode 0 run that was ended by another start also gets the segment back to its first
        // point. With points (0,0), (30,0) and (30,40) at zoom 1, the lengths 30 and 40 are
        // followed by 50, for a total of 120.
        if (path.Mode == 0 && reachedNext && path.Points.size() > 1) {
            const double closing =
                Distance(path.Points.back()->GetTopLeft(), path.Points.front()->GetTopLeft()) /
                zoom;
            path.Lengths.push_back(closing);
            path.TotalLength += closing;
        }
        // A single point gives nothing to move along, so its run is dropped.
        if (path.Points.size() >= 2) {
            // The extra zero adds an entry for an open polyline without changing TotalLength.
            if (path.OpenPolyline)
                path.Lengths.push_back(0);
            paths.push_back(std::move(path));
        }
        // Here j is either the next start or the end of the list, so no point is visited by two
        // runs.
        i = j;
    }
    return paths;
}

namespace {

// With the default rounding mode, ties go to the even number: 2.5 becomes 2 and 3.5 becomes 4. The
// clamp keeps the cast to int in range.
int RoundHalfEven(double v) {
    const double r = std::nearbyint(std::clamp(v, double(std::numeric_limits<int>::min()),
                                               double(std::numeric_limits<int>::max())));
    return static_cast<int>(r);
}

// Widens before adding, so that a late start plus a long duration cannot overflow int.
std::int64_t EndOf(const CBaseObject* o) {
    return std::int64_t(o->GetStartTime()) + o->GetDuration();
}

// Start (less the offset) and duration times the scale, then the same for the children with
// offset 0; "m_bDirectly" set when asked.
void Retime(CBaseObject* o, double offset, double scale, const std::optional<bool>& direct) {
    // Start and duration are rounded separately. With offset 10 and scale 2, an object at 15
    // lasting 5 frames moves to 10 and lasts 10.
    o->SetStartAndDuration(RoundHalfEven((o->GetStartTime() - offset) * scale),
                           RoundHalfEven(o->GetDuration() * scale));
    // An empty optional leaves the property as the template had it, which differs from setting it
    // to 0.
    if (direct) {
        PropertyValue v = std::int32_t(*direct ? 1 : 0);
        o->SetProperty("m_bDirectly", v);
    }
    // Child starts count from their parent, whose own start has already lost the offset; taking it
    // off again would shift the children twice.
    for (CBaseObject* child : o->GetChildren().GetObjects())
        Retime(child, 0, scale, direct);
}

} // namespace

// Stretches the children of one top-level template object to fill the given number of frames and
// returns them. The children are changed in place and returned as plain pointers, so the scene
// must stay alive while they are used, and running this twice on one scene would scale it twice.
// An empty result means there is no fade to apply.
std::vector<CBaseObject*> RetimeFadeTemplate(const FadeTemplateScene& scene, int frames,
                                             bool fadeIn) {
    std::vector<CBaseObject*> retimed;
    if (scene.TopLevel.empty() || frames <= 0)
        return retimed;
    CBaseObject* first = scene.TopLevel.front().Get();
    CBaseObject* last = scene.TopLevel.back().Get();
    if (!first || !last)
        return retimed;
    // Fade-in takes whichever of the first and last object starts later, fade-out whichever starts
    // earlier. On equal starts, fade-in takes the last and fade-out the first.
    CBaseObject* taken = fadeIn ? (first->GetStartTime() > last->GetStartTime() ? first : last)
                                : (last->GetStartTime() < first->GetStartTime() ? last : first);
    const auto& children = taken->GetChildren().GetObjects();
    if (children.empty())
        return retimed;
    // Finds the latest end, at least 0, and the earliest start, at most the parent's duration.
    std::int64_t latestEnd = 0;
    std::int64_t offset = taken->GetDuration();
    for (const CBaseObject* c : children) {
        latestEnd = std::max(latestEnd, EndOf(c));
        offset = std::min<std::int64_t>(offset, c->GetStartTime());
    }
    double scale = 0;
    std::optional<bool> direct;
    if (fadeIn) {
        // Here time is measured from the parent's start, so a gap before the first child is scaled
        // along with the rest. Children at 0 to 20 and 10 to 50 fitted to 25 frames get scale 0.5
        // and land at 0 to 10 and 5 to 25.
        if (scene.Mode == 2 || first != last) {
            offset = 0;
            scale = double(frames) / double(std::max<std::int64_t>(latestEnd, 1));
            if (scene.Mode != 2)
                direct = true;
        } else {
            // With a single top-level object, the gap before the first child is removed. Children
            // at 10 to 30 and 20 to 50 fitted to 80 frames have offset 10 and scale 2, and land at
            // 0 to 40 and 20 to 80.
            scale = double(frames) / double(std::max<std::int64_t>(latestEnd - offset, 1));
            direct = true;
        }
    } else {
        std::int64_t length = 0;
        // Mode 2 measures from the earliest child to the parent's end, other modes to the latest
        // child's end. For a parent of 100 frames with children spanning 60 to 90, that is 40
        // against 30.
        if (scene.Mode == 2) {
            length = taken->GetDuration() - offset;
        } else {
            length = std::max<std::int64_t>(latestEnd - offset, 0);
            direct = false;
        }
        // Children that span no time cannot be stretched to the fade: the fade-out is left out.
        if (length <= 0)
            return retimed;
        scale = double(frames) / double(length);
    }
    // Nothing has been changed before this loop, so each early return above leaves the scene as it
    // was loaded.
    for (CBaseObject* c : children) {
        Retime(c, double(offset), scale, direct);
        retimed.push_back(c);
    }
    return retimed;
}

// Opens the template file as a project of its own and takes the top-level objects of its first
// scene. The output is written only on success, so a failed load leaves the caller's scene
// untouched.
bool LoadFadeTemplateScene(const std::string& path, int width, int height, FadeTemplateScene* out) {
    std::error_code ec;
    // The overload with an error code reports a bad path as false instead of throwing.
    if (!out || path.empty() || !std::filesystem::is_regular_file(path, ec))
        return false;
    project::ProjectRef project = project::CProject::CreateNew(nullptr, false);
    project::ProjectLoadContext context;
    int complete = 0;
    if (!project || !project->OpenProject(path, &complete, context))
        return false;
    const project::SceneRef scene = project->GetScene(0);
    auto* first = dynamic_cast<project::CScene*>(scene.Get());
    CObjectsContainer* container = first ? first->GetContainer() : nullptr;
    if (!container)
        return false;
    // Fits the template to the target's size before its objects are collected. A width or height
    // of zero or less keeps the template's own resolution.
    if (width > 0 && height > 0)
        project->ChangeResolution(nullptr, SIZE{width, height}, 0, 0, true);
    FadeTemplateScene loaded;
    for (CBaseObject* o : container->GetLayersCollection()->GetObjects())
        loaded.TopLevel.push_back(ObjectRef::Assign(o));
    loaded.Mode = first->GetTemplateType();
    // Keeps the loaded project referenced for as long as the scene record exists, since the
    // objects came out of it.
    loaded.Owner = std::make_shared<project::ProjectRef>(project);
    *out = std::move(loaded);
    return true;
}

// ---- the commands ------------------------------------------------------------------------------

namespace {
// Equals the Windows IDYES answer; it also serves as the answer when there is no main window to
// ask.
constexpr int kIdYes = 6;
constexpr unsigned kConvertSubtitleFlags = 1286;
constexpr std::uint32_t kMsgCannotBeParent = 24052;
constexpr unsigned kOkErrorFlags = 513;
constexpr int kNotifyObjectsChanged = 17;

// Keeps the objects of one class in their order and drops null entries, so callers can use the
// result without checks.
std::vector<CBaseObject*> Narrow(const std::vector<CBaseObject*>& list, int classId) {
    std::vector<CBaseObject*> out;
    for (CBaseObject* o : list)
        if (o && o->IsClassId(classId))
            out.push_back(o);
    return out;
}
} // namespace

void CEditor::ConvertSubtitlesToText() {
    ObjectList selection;
    CollectSelection(selection, true);
    const ObjectList subtitles = Narrow(selection, kClassSubtitle);
    if (!GetObjectsContainer() || subtitles.empty())
        return;
    editor::IContextMainWindow* main =
        m_pEditorContext ? m_pEditorContext->GetMainWindow() : nullptr;
    bool accepted = false;
    bool converted = false;
    for (CBaseObject* o : subtitles) {
        // Asks until the first yes, which then covers the remaining subtitles. Any other non-zero
        // answer skips just this subtitle, and the question comes again for the next one.
        if (!accepted) {
            const int answer = main ? main->MessageBoxKey("Messages.ConvertSubtitle2Text",
                                                          kConvertSubtitleFlags, "")
                                    : kIdYes;
            if (answer != kIdYes && answer != 0)
                continue;
            accepted = true;
        }
        // Holds a reference so that the subtitle stays alive throughout its own conversion.
        const ObjectRef hold = ObjectRef::Assign(o);
        // The argument is true until one conversion has succeeded and false for the subtitles
        // after it.
        if (auto* subtitle = dynamic_cast<CSubtitleObject*>(o))
            if (subtitle->ConvertSubtitlesToText(!converted))
                converted = true;
    }
    if (converted) {
        Repaint();
        if (main)
            main->UpdateCommandBars();
    }
}

void CEditor::ConvertTextToMovement(UINT id) {
    CObjectsContainer* container = GetObjectsContainer();
    ObjectList selection;
    CollectSelection(selection, true);
    const ObjectList texts = Narrow(selection, kClassRichText);
    if (!container || texts.empty() || !m_pConversions)
        return;
    std::unique_ptr<IText2MovementDialog> dialog = m_pConversions->MakeText2MovementDialog();
    if (!dialog)
        return;
    // The mode is the command's distance from the first of four consecutive ids. The range check
    // below also protects the indexing of m_TextMovementDefaults further down.
    const int mode = int(id) - ID_TEXT_2SHAPE;
    if (mode < 0 || mode > 3)
        return;
    const double fps = ProjectFrameRate();
    const CText2MovementSettings* preset = nullptr;
    // Declared outside the branches because preset may point at it until the dialog has been
    // prepared.
    CText2MovementSettings ownRecord;
    int frames = 0;
    std::int64_t ms = 0;
    // For a single text, the settings stored in it for this mode come first, then the ones last
    // accepted for the mode; with neither, preset stays null. A duration of 50 frames at 25 fps is
    // passed on as 2000 ms.
    if (texts.size() == 1) {
        frames = texts[0]->GetDuration();
        ms = fps > 0 ? std::int64_t(double(frames) * 1000.0 / fps) : 0;
        if (auto* text = dynamic_cast<CAdvTextObject*>(texts[0]);
            text && text->ConvertSettings(mode)) {
            ownRecord = FromStoredTextRecord(*text->ConvertSettings(mode));
            ownRecord.Mode = std::uint8_t(mode);
            preset = &ownRecord;
        } else if (m_TextMovementDefaults[std::size_t(mode)]) {
            preset = m_TextMovementDefaults[std::size_t(mode)].get();
        }
    } else {
        // With several texts, the frame count spans the earliest start to the latest end, while
        // the milliseconds come from the longest text. Texts at 0 to 50 and 25 to 100 at 25 fps
        // give 100 frames and 3000 ms. No preset is passed.
        int first = std::numeric_limits<int>::max(), last = std::numeric_limits<int>::min();
        int longest = 0;
        for (CBaseObject* t : texts) {
            first = std::min(first, t->GetStartTime());
            last = std::max<int>(
                last, int(std::min<std::int64_t>(std::int64_t(t->GetStartTime()) + t->GetDuration(),
                                                 std::numeric_limits<int>::max())));
            longest = std::max(longest, t->GetDuration());
        }
        frames = last - first;
        ms = fps > 0 ? std::int64_t(double(longest) * 1000.0 / fps) : 0;
    }
    dialog->Prepare(texts, mode, frames, ms, preset);
    m_pConversions->StopTemplateWorker();
    if (dialog->Run()) {
        CText2MovementSettings settings = dialog->GetSettings();
        // The command, not the dialog, decides the mode, so the settings are always applied and
        // remembered under the mode that was chosen.
        settings.Mode = std::uint8_t(mode);
        ApplyTextToMovement(nullptr, texts, settings, dialog.get());
        m_TextMovementDefaults[std::size_t(mode)] =
            std::make_shared<CText2MovementSettings>(settings);
    }
    // Checked after a cancelled dialog too, as templates may have been downloaded before it was
    // closed.
    if (dialog->TemplatesDownloaded())
        m_pConversions->OnTemplatesDownloaded();
}

namespace {

// Switches the canvas's redrawing off for its lifetime.
class RedrawOff {
public:
    // Remembers whether there was a window at all, so the destructor only undoes what was done
    // here.
    explicit RedrawOff(wk::Wnd& window) : m_Window(window), m_On(window.IsWindow()) {
        if (m_On)
            m_Window.SetRedraw(FALSE);
    }
    ~RedrawOff() {
        // Asks again, because the window may have been destroyed in the meantime.
        if (m_On && m_Window.IsWindow())
            m_Window.SetRedraw(TRUE);
    }
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;

private:
    wk::Wnd& m_Window;
    bool m_On;
};

// Switches the text objects' own undo steps off for its lifetime, each back to what it was.
class TextUndoOff {
public:
    void Add(CBaseObject* object) {
        auto* text = dynamic_cast<CAdvTextObject*>(object);
        if (!text)
            return;
        // A text added twice must be saved once: the second time its flag is already 1, and
        // restoring that would leave undo suppressed. This happens when a failed clone makes the
        // text its own target.
        for (const auto& [held, saved] : m_Saved)
            if (held == text)
                return;
        m_Saved.emplace_back(text, text->m_suppressUndo);
        text->m_suppressUndo = 1;
    }
    ~TextUndoOff() {
        for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it)
            it->first->m_suppressUndo = it->second;
    }

private:
    // Plain pointers, so the texts must outlive this guard.
    std::vector<std::pair<CAdvTextObject*, std::uint8_t>> m_Saved;
};

} // namespace

// Copies the settings into the form kept with a text object; times stay in milliseconds. Value1
// and Value2 are reduced to 0 or 1. AddSprite is not carried over.
TextConvertSettings ToStoredTextRecord(const CText2MovementSettings& s) {
    TextConvertSettings r;
    r.LineType = s.FirstValue;
    r.ShapeType = s.Mode;
    r.SplitMode = s.TextBlocks;
    r.FadeinType = s.OwnFirstTime;
    r.FadeoutType = s.OwnSecondTime;
    r.HideText = s.Switch1;
    r.Autopreview = s.Switch2;
    r.OverlapFadein = s.StartOffset1;
    r.OverlapFadeout = s.StartOffset2;
    r.FadeinSplit = s.FirstTime;
    r.FadeinSplitFw = s.Value1 ? 1 : 0;
    r.FadeoutSplit = s.SecondTime;
    r.FadeoutSplitFw = s.Value2 ? 1 : 0;
    r.FadeinEffectDur = s.FadeInDuration;
    r.FadeoutEffectDur = s.FadeOutDuration;
    r.EffectID = s.Value3;
    r.FadeinUID = s.FadeInTemplate;
    r.FadeoutUID = s.FadeOutTemplate;
    return r;
}

// The reverse of ToStoredTextRecord, so a field added to one belongs in both. Settings without a
// stored counterpart, such as AddSprite, keep their defaults.
CText2MovementSettings FromStoredTextRecord(const TextConvertSettings& r) {
    CText2MovementSettings s;
    s.FirstValue = r.LineType;
    s.Mode = r.ShapeType;
    s.TextBlocks = r.SplitMode;
    s.OwnFirstTime = r.FadeinType;
    s.OwnSecondTime = r.FadeoutType;
    s.Switch1 = r.HideText;
    s.Switch2 = r.Autopreview;
    s.StartOffset1 = r.OverlapFadein;
    s.StartOffset2 = r.OverlapFadeout;
    s.FirstTime = r.FadeinSplit;
    s.Value1 = r.FadeinSplitFw;
    s.SecondTime = r.FadeoutSplit;
    s.Value2 = r.FadeoutSplitFw;
    s.FadeInDuration = r.FadeinEffectDur;
    s.FadeOutDuration = r.FadeoutEffectDur;
    s.Value3 = r.EffectID;
    s.FadeInTemplate = r.FadeinUID;
    s.FadeOutTemplate = r.FadeoutUID;
    return s;
}

namespace {

// Gives the copy and everything under it ids of the project.
void RenumberTree(CBaseObject* object, IProject* project) {
    // Without a project there is no source of ids, and the whole tree keeps the ones it has.
    if (project)
        object->SetObjectId(project->GetNextObjectID());
    for (CBaseObject* child : object->GetChildren().GetObjects())
        RenumberTree(child, project);
}

// Copies of the parts under each unit, shifted by `shift` (from the unit's end when fromEnd).
void PlaceFadeParts(CObjectsContainer& container, const std::vector<CBaseObject*>& units,
                    const std::vector<CBaseObject*>& parts, int frames, bool fromEnd) {
    // Each unit gets its own clone of every part, because an object can be placed under one parent
    // only and the template's parts are used again for the next unit.
    for (CBaseObject* unit : units)
        for (CBaseObject* part : parts) {
            ObjectRef copy;
            part->CloneInto(&copy, 0);
            if (!copy)
                continue;
            // Fade-out parts are placed so that the fade ends with the unit: for a unit of 100
            // frames and a fade of 20, a part starting at 5 lands at 85. A unit shorter than the
            // fade starts it at 0.
            const int base = fromEnd ? std::max(0, unit->GetDuration() - frames) : 0;
            copy->SetStartAndDuration(base + part->GetStartTime(), part->GetDuration());
            RenumberTree(copy.Get(), unit->GetProject());
            // Effects and ordinary objects are attached to a unit through different container
            // calls.
            if (copy->HasKindFlag(kObjEffect))
                container.AttachEffect(unit, copy.Get(), -1);
            else
                container.AttachChild(unit, copy.Get(), -1);
        }
}

} // namespace

// Builds a conversion job from the settings and runs it on the work object, which must be an
// advanced text with a parent. The original text serves to find the anchor and is left out of the
// units. Returns false if the preconditions or the conversion fail; fades are added only after a
// successful conversion.
bool ConvertTextToMovementObjects(CBaseObject* text, CBaseObject* work,
                                  const TextMovementFrames& frames, int mode, CBaseObject* sprite,
                                  const CText2MovementSettings& s,
                                  const IEditorConversionServices::FadeParts* fades) {
    auto* engine = dynamic_cast<CAdvTextObject*>(work);
    if (!engine || !engine->GetParent() || mode < 0 || mode > 3)
        return false;
    richtext::TextConversionJob job;
    job.settings = std::make_shared<richtext::TextConversionSettings>();
    richtext::TextConversionSettings& c = *job.settings;
    const bool perCharacter =
        mode == richtext::kConvertPolylines || mode == richtext::kConvertTrackingPoints;
    // The per-character modes use the contour choice and fix the granularity at 1; the others use
    // the text block choice and fix the contour at 0. The clamps keep stored values from outside
    // the valid range out of the job.
    c.contourSelection = perCharacter ? std::clamp(s.FirstValue, 0, 2) : 0;
    c.granularity = perCharacter ? 1 : std::clamp(s.TextBlocks, 0, 3);
    c.startOrderKind = std::clamp(s.OwnFirstTime, 0, 2);
    c.startForward = s.Value1 ? 1 : 0;
    c.endOrderKind = std::clamp(s.OwnSecondTime, 0, 2);
    c.endForward = s.Value2 ? 1 : 0;
    // The class to bind applies to tracking points alone, while effectId below is filled in any
    // mode. In both, -1 stands for no value.
    c.bindClassId = mode == richtext::kConvertTrackingPoints && s.Value3 > 0 ? s.Value3 : -1;
    // The curve lines' own fades: their pen opacity over the lengths.
    c.fadeIn = mode == richtext::kConvertPolylines && frames.FadeIn > 0 ? 1 : 0;
    c.fadeInLength = c.fadeIn ? frames.FadeIn : 0;
    c.fadeOut = mode == richtext::kConvertPolylines && frames.FadeOut > 0 ? 1 : 0;
    c.fadeOutLength = c.fadeOut ? frames.FadeOut : 0;
    // The layout's bracket: tracking points bound to an effect are made inside the text, and
    // "Hide text afterwards" hides the text's layer.
    c.shapeType = mode;
    c.effectId = s.Value3 > 0 ? s.Value3 : -1;
    c.hideText = s.Switch1 ? 1 : 0;
    job.mode = mode;
    job.startSpread = frames.FirstTime;
    job.endSpread = frames.SecondTime;
    job.startShift = frames.StartOffset1;
    job.extraLength = frames.StartOffset2;
    // The units go beside the text, or into the sprite made for them.
    job.firstAnchor = sprite ? sprite : (text ? text->GetParentObject() : nullptr);
    auto* container = dynamic_cast<CObjectsContainer*>(engine->GetParent());
    // Template fades apply only to the two modes that make free shapes or text objects.
    const bool withFades =
        container && fades && (!fades->FadeIn.empty() || !fades->FadeOut.empty()) &&
        (mode == richtext::kConvertFreeShapes || mode == richtext::kConvertTextObjects);
    // The conversion call reports success but not what it made, so the contents beforehand are
    // recorded and compared afterwards.
    std::vector<CBaseObject*> before;
    if (withFades)
        for (int i = 0; i < container->GetSize(); ++i)
            before.push_back(container->GetObjectAt(i));
    if (!engine->ConvertToObjects(job, false))
        return false;
    // Sorted for the binary search below; the original order no longer matters.
    if (withFades) {
        // The units: the objects of the mode's class the conversion added under the anchor.
        std::sort(before.begin(), before.end());
        const int unitClass =
            mode == richtext::kConvertFreeShapes ? kClassFreeShape : kClassRichText;
        std::vector<CBaseObject*> units;
        for (int i = 0; i < container->GetSize(); ++i) {
            CBaseObject* o = container->GetObjectAt(i);
            // The class and the parent tests leave out other objects that the conversion may have
            // added, so the fades land on the units alone.
            if (o && o != text && o->IsClassId(unitClass) &&
                o->GetParentObject() == job.firstAnchor &&
                !std::binary_search(before.begin(), before.end(), o))
                units.push_back(o);
        }
        PlaceFadeParts(*container, units, fades->FadeIn, frames.FadeIn, false);
        PlaceFadeParts(*container, units, fades->FadeOut, frames.FadeOut, true);
    }
    return true;
}

// Runs the conversion for each non-empty rich text and returns how many were handled. With a
// preview target, it takes no snapshot, adds no sprite and stores no settings in the text. Without
// a dialog, the default times are 0.
int CEditor::ApplyTextToMovement(CBaseObject* previewTarget, const ObjectList& objects,
                                 const CText2MovementSettings& settings,
                                 IText2MovementDialog* dialog) {
    CObjectsContainer* container = GetObjectsContainer();
    if (!container || (settings.Mode == 3 && !settings.TextBlocks))
        return 0;
    const bool preview = previewTarget != nullptr;
    const int mode = settings.Mode & 3;
    const TextMovementFrames frames =
        ResolveTextMovementFrames(settings, dialog ? dialog->GetDefaultFirstTime() : 0,
                                  dialog ? dialog->GetDefaultSecondTime() : 0, ProjectFrameRate());
    int done = 0;
    const CUndoItem* step = nullptr;
    {
        // The inner block ends before the repaint below, so redrawing is on again by then.
        const RedrawOff redraw(*this);
        for (CBaseObject* text : objects) {
            if (!text || !text->IsClassId(kClassRichText) || TextIsEmpty(text))
                continue;
            const ObjectRef holdText = ObjectRef::Assign(text);
            auto record = std::make_shared<CText2MovementSettings>(settings);
            // The snapshot waits for the first text that qualifies, so a list with nothing to
            // convert leaves no empty undo step. It precedes the sprite, which undo therefore
            // removes as well.
            if (!preview && done == 0) {
                container->Snapshot();
                step = container->GetUndoStack().empty() ? nullptr
                                                         : container->GetUndoStack().back().get();
            }
            ObjectRef spriteRef;
            CBaseObject* sprite = nullptr;
            // A preview adds nothing to the scene: no sprite either.
            if (settings.AddSprite && !preview) {
                spriteRef = ObjectRef::Attach(CreateObjectByClassID(kClassSprite));
                sprite = spriteRef.Get();
                if (sprite) {
                    // The sprite covers the same time and rectangle as the text it will hold the
                    // pieces of.
                    sprite->SetStartAndDuration(text->GetStartTime(), text->GetDuration());
                    const CRectD r = text->GetRectF();
                    sprite->SetRect(r.left, r.top, r.right, r.bottom);
                    sprite->SetZoom(text->GetZoom());
                    // If the container refuses the sprite, the conversion goes on without one and
                    // the pieces go beside the text.
                    if (!container->Add(sprite, -1))
                        sprite = nullptr;
                }
            }
            // Every conversion works on a copy, so that a cancelled preview leaves the text as
            // it was.
            ObjectRef work;
            text->CloneInto(&work, 0);
            CBaseObject* target = work ? work.Get() : text;
            // Declared after the references to the text and its copy, so it is destroyed first and
            // restores the flags while both still exist.
            TextUndoOff undoOff;
            undoOff.Add(text);
            undoOff.Add(target);
            IEditorConversionServices::FadeParts fades;
            // The fade lists point to objects inside these two scenes, so the scenes have to live
            // until ConvertText has returned.
            FadeTemplateScene fadeIn, fadeOut;
            const CRectD r = text->GetRectF();
            const int width = int(r.right - r.left), height = int(r.bottom - r.top);
            // Curve lines take no templates: their fade lengths are their own.
            const bool ownFades = mode == 1;
            if (m_pConversions && frames.FadeIn > 0 && !settings.FadeInTemplate.empty() &&
                m_pConversions->LoadFadeTemplate(settings.FadeInTemplate, width, height, &fadeIn))
                fades.FadeIn = RetimeFadeTemplate(fadeIn, frames.FadeIn, true);
            // If no template parts came out, the record's fade length becomes 0, so the settings
            // stored with the text match what is applied. Curve lines keep theirs.
            if (fades.FadeIn.empty() && !ownFades)
                record->FadeInDuration = 0;
            if (m_pConversions && frames.FadeOut > 0 && !settings.FadeOutTemplate.empty() &&
                m_pConversions->LoadFadeTemplate(settings.FadeOutTemplate, width, height, &fadeOut))
                fades.FadeOut = RetimeFadeTemplate(fadeOut, frames.FadeOut, false);
            if (fades.FadeOut.empty() && !ownFades)
                record->FadeOutDuration = 0;
            // Stored in the original text, not the working copy, for the dialog to find next time.
            if (!preview)
                if (auto* own = dynamic_cast<CAdvTextObject*>(text))
                    own->ConvertSettings(mode) = ToStoredTextRecord(*record);
            TextMovementFrames used = frames;
            if (!ownFades) {
                used.FadeIn = fades.FadeIn.empty() ? 0 : frames.FadeIn;
                used.FadeOut = fades.FadeOut.empty() ? 0 : frames.FadeOut;
            }
            // The layout and the render context are rebuilt and laid out once as they are
            // before the conversion's own passes.
            if (auto* engine = dynamic_cast<CAdvTextObject*>(target)) {
                engine->RecreateRenderContext();
                engine->RecalcLayout(richtext::LayoutRequest{});
            }
            // A preview hides nothing of the user's scene.
            if (preview)
                record->Switch1 = 0;
            if (m_pConversions)
                m_pConversions->ConvertText(text, target, used, mode, sprite, record, fades,
                                            preview);
            ++done;
        }
    }
    // Objects the conversion made (text pieces) may record steps of their own: the command's
    // one step stays.
    const auto& stack = container->GetUndoStack();
    // The step is looked up first: had it already left the stack, the loop below would discard
    // every remaining step while searching for it. The pointer is only compared, not dereferenced.
    if (step && std::any_of(stack.begin(), stack.end(),
                            [&](const auto& item) { return item.get() == step; }))
        while (!stack.empty() && stack.back().get() != step)
            container->DiscardLastSnapshot();
    if (done)
        Repaint();
    return done;
}

// Stops or resumes the canvas's redrawing around a conversion. The calls must come as off and on
// pairs without nesting, since a single flag records who stopped it.
void CEditor::SetConversionRedraw(bool on) {
    if (!IsWindow())
        return;
    // A caller that had stopped the canvas's redrawing itself keeps it stopped.
    if (!on) {
        const wk::WindowData* d = wk::FindWindowData(m_hWnd);
        m_bConversionFroze = !(d && d->redrawOff);
        if (m_bConversionFroze)
            SetRedraw(FALSE);
    } else if (m_bConversionFroze) {
        // Cleared first, so a second "on" call does nothing.
        m_bConversionFroze = false;
        SetRedraw(TRUE);
    }
}

void CEditor::RefreshObjectLists() {
    if (m_pEditorContext)
        if (editor::IContextEditorPage* page = m_pEditorContext->GetEditorPage())
            page->SyncObjectsSelection(false);
}

void CEditor::RefreshTimeline() {
    if (m_pEditorContext)
        if (editor::IEditorTimeline* timeline = m_pEditorContext->GetTimeline())
            timeline->RebuildTimeline();
}

double CEditor::ProjectFrameRate() const {
    const double fps = m_pEditorContext ? m_pEditorContext->GetFrameRate() : 0;
    // Falls back to 25 when there is no context or no usable rate, so callers always get a
    // positive value to divide by.
    return fps > 0 ? fps : 25.0;
}

// Adds a tracking point for the selected shapes and lets the dialog build its movement from their
// paths. Cancelling, or having no dialog, takes everything back, including the name counters.
void CEditor::ConvertToMovementPath() {
    CObjectsContainer* container = GetObjectsContainer();
    ObjectList selection;
    CollectSelection(selection, true);
    ObjectList shapes;
    for (CBaseObject* o : selection)
        if (o && (o->IsClassId(kClassFreeShape) || o->IsClassId(kClassPolyline)) &&
            o->IsShownAtCursor())
            shapes.push_back(o);
    if (!container || shapes.empty())
        return;
    std::unique_ptr<IConvertToMovementDialog> dialog =
        m_pConversions ? m_pConversions->MakeConvertToMovementDialog() : nullptr;
    // Read before the point is created, so that the value from before the command can be put back.
    const int trackingCounter = container->GetNameCounter("CTrackingPoint");
    std::vector<MovementPathRecord> paths;
    for (CBaseObject* shape : shapes) {
        // Measured at the canvas's current zoom, which CollectMovementPaths divides out again.
        auto found = CollectMovementPaths(shape, GetZoom());
        paths.insert(paths.end(), std::make_move_iterator(found.begin()),
                     std::make_move_iterator(found.end()));
    }
    container->Snapshot();
    ObjectRef pointRef = ObjectRef::Attach(CreateObjectByClassID(kClassTrackingPoint));
    CBaseObject* point = pointRef.Get();
    if (!point) {
        container->Undo(true);
        return;
    }
    // Its marker stays drawn while the dialog runs (locked and not selected); the dialog's OK
    // clears it.
    if (auto* tracking = dynamic_cast<CTrackingPoint*>(point))
        tracking->m_bHighlighted = true;
    point->SetRect(0, 0, 0, 0);
    point->SetZoom(GetZoom());
    // The point takes its time from the first shape, even when several are selected.
    point->SetStartAndDuration(shapes[0]->GetStartTime(), shapes[0]->GetDuration());
    // The first shape's parent is made the active object before the point is added; -1 stands for
    // no parent.
    CBaseObject* parent = container->GetParentObject(shapes[0]);
    container->SetActiveObjectByIDEx(parent ? parent->GetObjectId() : -1, false, false);
    // If the point cannot be added, the snapshot is undone before the message appears, so the
    // scene is already restored when the user sees it.
    if (!AddObject(point)) {
        Undo();
        if (m_pEditorContext)
            if (editor::IContextMainWindow* main = m_pEditorContext->GetMainWindow())
                main->MessageBoxId(kMsgCannotBeParent, kOkErrorFlags, "");
        return;
    }
    UnselectAll();
    SelectObject(point, true);
    container->SetActiveObjectByIDEx(point->GetObjectId(), false, false);
    if (m_pEditorContext)
        if (editor::IEditorTimeline* timeline = m_pEditorContext->GetTimeline())
            timeline->UpdateLevelTabs();
    // Taken just before the dialog, which may create effects that draw on these counters.
    const int moveCounter = container->GetNameCounter("CMoveEffectEx");
    const int movePointCounter = container->GetNameCounter("CMovePointEffect");
    bool ok = false;
    if (dialog) {
        dialog->Prepare(point, paths, moveCounter, movePointCounter);
        ok = dialog->Run();
    }
    if (ok) {
        point->SetSystemLock(1);
        Repaint();
        return;
    }
    Undo();
    // The counters are put back explicitly after the undo, so that a cancelled run does not use up
    // name numbers.
    container->SetNameCounter("CTrackingPoint", trackingCounter);
    container->SetNameCounter("CMoveEffectEx", moveCounter);
    container->SetNameCounter("CMovePointEffect", movePointCounter);
}

void CEditor::ConvertToSprite(UINT id) {
    CObjectsContainer* container = GetObjectsContainer();
    ObjectList selection;
    CollectSelection(selection, true);
    ObjectList objects;
    // Service points are control points of other objects and do not go into a sprite by
    // themselves.
    for (CBaseObject* o : selection)
        if (o && !o->HasKindFlag(kObjServicePoint))
            objects.push_back(o);
    // CanConvertToSprite also guarantees the editor context that is used without a check below.
    if (!container || objects.empty() || !CanConvertToSprite())
        return;
    SetRedraw(FALSE);
    container->Snapshot();
    // The last argument tells apart the commands that share this handler: it is true for
    // ID_CONVERTTOSPRITE only.
    m_pEditorContext->ConvertToSprite(false, objects, id == ID_CONVERTTOSPRITE);
    SetRedraw(TRUE);
    Repaint();
    NotifyThroughFlag(kNotifyObjectsChanged);
}

bool CEditor::CanConvertToSprite() const {
    return m_pEditorContext && m_pEditorContext->GetContainer();
}

void CEditor::CreateMovementMap() {
    ObjectList selection;
    CollectSelection(selection, true);
    // Only the first selected object counts, and it must be a video.
    if (!GetObjectsContainer() || selection.empty() || !selection[0]->IsClassId(kClassVideo) ||
        !m_pConversions || !m_pConversions->CanCreateMovementMap())
        return;
    m_pConversions->CreateMovementMap(selection[0]);
}

namespace {
// Gives null for anything but a video with a resource of the expected type. The local reference
// ends on return, so the pointer is good only while something else, such as the video, holds the
// resource.
CResourceObject* VideoResource(const CBaseObject* object) {
    if (!object || !object->IsClassId(kClassVideo))
        return nullptr;
    ResourceRef resource = object->GetResource(0);
    return dynamic_cast<CResourceObject*>(resource.Get());
}
} // namespace

bool CEditor::HasTelemetryFile(CBaseObject* object) const {
    auto* media = dynamic_cast<CMediaResource*>(VideoResource(object));
    // Bit 0 of the content flags marks media with telemetry; other bits are ignored.
    return media && (media->GetMediaInfoBlock().ContentFlags & 1u) != 0;
}

// Imports telemetry from each selected video that has it into the library of the video's own
// resource. Videos that lack a project, telemetry or a library are skipped, and the result counts
// the successful imports.
int CEditor::ImportGoProTelemetry() {
    ObjectList selection;
    CollectSelection(selection, true);
    int added = 0;
    for (CBaseObject* o : selection) {
        if (!o || !o->IsClassId(kClassVideo) || !o->GetProject() || !HasTelemetryFile(o))
            continue;
        CResourceObject* resource = VideoResource(o);
        std::shared_ptr<CResourceLibrary> library = resource ? resource->GetLibrary() : nullptr;
        if (!library)
            continue;
        if (formats::AddGoProFromFile(*library, ResourceObjectRef(resource), {}))
            ++added;
    }
    return added;
}

} // namespace qc::ui
