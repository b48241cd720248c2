// The telemetry control's working half: the data series of the chosen metric and its ranges, the
// record that drives the telemetry key-point template, the range texts, and the synchronisation
// of the children (telemetry texts and every parameter bound to telemetry).

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/langstrings/LanguageManager.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/library/ResourceObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/ComplexNumber.h"
#include "model/params/KeyTemplates.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterText.h"
#include "objects/gps/GpsPathObject.h"
#include "objects/telemetry/TelemetryControl.h"
#include "objects/telemetry/TelemetryText.h"
#include "objects/video/SyncWindow.h"
#include "objects/video/VideoObject.h"

namespace qc::telemetry {

using qc::formats::CResourceTelemetry;

// Series, track and ranges describe the same data, so they are cleared together under one lock and
// no reader holding it sees a mixture.
void CTelemetryControl::ResetDataSeries() {
    std::lock_guard lock(m_SeriesMutex);
    m_Series.Reset(false);
    m_Track = {};
    m_Ranges = {};
}

// Returns the cached series, building it first if needed, or null when there is no resource or no
// data. The result points at the member and the lock ends with the call, so a later reset or
// rebuild changes what the caller sees.
const TelemetryDataSeries* CTelemetryControl::BuildDataSeries(TelemetryTemplateContext* context) {
    if (!GetTelemetryResource()) {
        std::lock_guard lock(m_SeriesMutex);
        m_Series.Reset(false);
        m_Track = {};
        m_Ranges = {};
        return nullptr;
    }
    std::lock_guard lock(m_SeriesMutex);
    return BuildLocked(context);
}

// The caller must hold m_SeriesMutex and have checked that a resource exists, since it is used
// here without a test. A series marked in use is taken as it is; the parameters are read only
// while building.
const TelemetryDataSeries* CTelemetryControl::BuildLocked(TelemetryTemplateContext* context) {
    CResourceTelemetry* t = GetTelemetryResource();
    if (!m_Series.inUse && t->IsCameraTelemetry() && BuildCameraSeries(*t)) {
        m_Track.Times = m_Series.times;
        m_Track.Readings = m_Series.values;
        m_Track.ThreeChannels = m_Series.triples;
    }
    // Reached with no series when the telemetry is not from a camera, or when the raw stream could
    // not be used. Camera data then falls back to the first segment of its first track.
    if (!m_Series.inUse) {
        const qc::formats::TelemetryTrackSet& set = t->GetTrackSet();
        const qc::formats::TelemetrySegment* list = nullptr;
        if (t->IsCameraTelemetry()) {
            if (!set.tracks.empty() && !set.tracks.front().segments.empty())
                list = &set.tracks.front().segments.front();
        } else {
            list = SelectedGpxList();
        }
        // Nothing to read also clears the leftovers, so that stale ranges cannot be shown for a
        // selection without data.
        if (!list) {
            m_Series.Reset(false);
            m_Track = {};
            m_Ranges = {};
            return nullptr;
        }
        const std::int32_t metric = ParamInt(control::kMetric, -1);
        const std::array<double, 2> range = BuildGpxSeries(*list, metric, m_Series);
        // This path yields a single range, so channels 1 and 2 keep the default one, and an empty
        // series leaves all three at the default.
        m_Ranges = {};
        if (!m_Series.values.empty())
            m_Ranges[0] = range;
        m_Track.Times = m_Series.times;
        m_Track.Readings = m_Series.values;
        m_Track.ThreeChannels = m_Series.triples;
    }
    // The ranges go out in the units of the series; FillTemplateSettings converts them afterwards.
    // A null Track is how callers learn that there is no usable data.
    if (context) {
        for (int c = 0; c < 3; ++c) {
            context->ReadingMin[c] = m_Ranges[std::size_t(c)][0];
            context->ReadingMax[c] = m_Ranges[std::size_t(c)][1];
        }
        context->Track = m_Series.inUse ? &m_Track : nullptr;
    }
    return &m_Series;
}

// Parses the raw camera stream into a local series and stores it only on success. Every false
// return leaves m_Series and m_Ranges untouched, which lets BuildLocked go on to its fallback.
bool CTelemetryControl::BuildCameraSeries(CResourceTelemetry& telemetry) {
    const std::int32_t dataType = ParamInt(control::kDataType, 0);
    const std::int32_t metric = ParamInt(control::kMetric, -1);
    if ((dataType != 0 && dataType != 1) || !telemetry.m_MediaStream ||
        metric < qc::formats::kSensorSpeed || metric > qc::formats::kSensorOrientation)
        return false;
    // A temporary resource set up for the series reads the raw stream; the resource's own track
    // set stays as it is.
    auto reader = MyMem::TRefPtr<CResourceTelemetry>::Adopt(new CResourceTelemetry(nullptr));
    // This is a copy, so the changed fix, precision and duration settings reach only the temporary
    // reader.
    qc::formats::GoProPathSettings path = telemetry.GetGoProSettings();
    path.params.only3dFix = dataType == 1; // only samples with a fix count
    path.params.maxDop = 1000;
    path.durationMode = 0;
    reader->SetGoProSettings(path);
    reader->SetAddBad(ParamInt(control::kUse3D, 0) == 0);
    reader->SetCoeffs(telemetry.GetCoeffs());
    qc::formats::GoProSeriesSettings settings;
    settings.sensorMode = metric;
    settings.filterFlags = ParamInt(control::kFilter4, 0) != 0 ? 1 : 0;
    settings.filterCutoff = ParamDouble(control::kFilter4Cutoff);
    TelemetryDataSeries parsed;
    // The reader is given the address of the local series, which therefore has to stay alive until
    // the stream has been loaded.
    reader->SetSeries(&parsed, settings);
    bool read;
    {
        // The stream belongs to the original resource, so that resource's lock is held, and only
        // for as long as the read takes.
        std::lock_guard streamLock(telemetry.m_Lock);
        read = reader->LoadGoProStream(telemetry.m_MediaStream.get(), std::nullopt);
    }
    if (!read || parsed.times.empty())
        return false;
    // Three values per time stamp mean interleaved channels: 10 times with 30 values is a triple
    // series, where channel 1 is found at indexes 1, 4, 7 and so on.
    parsed.triples = parsed.values.size() == 3 * parsed.times.size();
    m_Ranges = {};
    const std::size_t components = parsed.triples ? 3 : 1;
    for (std::size_t c = 0; c < components; ++c) {
        // The limits start inverted so that the first real reading sets both. A NaN reading fails
        // both comparisons and is skipped; if no reading counts, lo stays above hi and the channel
        // keeps its default range.
        double lo = INFINITY, hi = -INFINITY;
        for (std::size_t i = c; i < parsed.values.size(); i += components) {
            lo = std::min(lo, parsed.values[i]);
            hi = std::max(hi, parsed.values[i]);
        }
        if (lo <= hi)
            m_Ranges[c] = {lo, hi};
    }
    parsed.inUse = true;
    m_Series = std::move(parsed);
    return true;
}

// Completes a context that BuildDataSeries has just filled. It converts the ranges in place, so
// running it twice on one context would convert them twice. Without a resource the ranges become
// zero and clamping is switched off.
void CTelemetryControl::FillTemplateSettings(TelemetryTemplateContext& context) {
    CResourceTelemetry* t = GetTelemetryResource();
    if (!t) {
        for (int c = 0; c < 3; ++c)
            context.ReadingMin[c] = context.ReadingMax[c] = 0;
        context.ClampToReadingRange = false;
    } else {
        const bool thresholds = ParamInt(control::kUseThresholds, 0) != 0;
        context.ClampToReadingRange = thresholds;
        context.CorrectionOn = ParamInt(control::kModifyData, 0) != 0;
        if (context.CorrectionOn) {
            context.CorrectionOffset = ParamDouble(control::kDataAdd);
            context.CorrectionScale = ParamDouble(control::kDataMul);
            const std::int32_t to = ParamInt(control::kModifyTo, -1);
            // 255 stands for all channels; any choice outside 0 to 2 ends up there.
            context.CorrectionChannel = to < 0 || to > 2 ? 255 : std::uint8_t(to);
        }
        context.MinChangeOn = ParamInt(control::kMerge, 0) != 0;
        if (context.MinChangeOn)
            context.MinChange = ParamDouble(control::kMergeValue);
        const std::int32_t metric = ParamInt(control::kMetric, -1);
        // For these two metrics the unit parameter is ignored and the fixed code 255 is used
        // instead.
        context.UnitCode = metric == kMetricGyroscope || metric == kMetricRotation
                               ? 255u
                               : std::uint32_t(ParamInt(control::kUnits, 0));
        context.PrimeWindow = ParamInt(control::kFillWindow, 0) != 0 && t->IsCameraTelemetry();
        for (int c = 0; c < 3; ++c) {
            // Limits typed by the user replace the measured ones, are the same for all three
            // channels and are taken without unit conversion. Measured limits are converted from
            // the units of the series.
            if (thresholds) {
                context.ReadingMin[c] = ParamDouble(control::kDataMin);
                context.ReadingMax[c] = ParamDouble(control::kDataMax);
            } else {
                context.ReadingMin[c] =
                    ConvertTelemetryUnit(context.ReadingMin[c], context.UnitCode);
                context.ReadingMax[c] =
                    ConvertTelemetryUnit(context.ReadingMax[c], context.UnitCode);
            }
        }
    }
    // Stored so that scaling can multiply instead of divide: a range of 10 to 60 gives 0.02. Flat
    // data has zero width and gets 0, which avoids a division by zero. This must come after the
    // limits are final.
    for (int c = 0; c < 3; ++c) {
        const double width = context.ReadingMax[c] - context.ReadingMin[c];
        context.ReadingReciprocalWidth[c] = width != 0 ? 1.0 / width : 0.0;
    }
}

// Sets the output limits of a text to the reading limits of its channel, so the text works in
// readings and not in a parameter's own range. Expects a context that has been through
// FillTemplateSettings.
void CTelemetryControl::PrepareTextRanges(TelemetryTemplateContext& context, CBaseObject& text,
                                          bool first) {
    if (ParamInt(control::kForceOnText, 1) != 0) {
        // The correction is applied to the limits for the first text only, because Sync copies the
        // corrected limits into the context the later texts start from. With scale 2 and offset 1,
        // 0 to 10 becomes 1 to 21; a second pass would make it 3 to 43. Limits typed by the user
        // are left alone.
        if (context.CorrectionOn && !context.ClampToReadingRange && first) {
            for (int c = 0; c < 3; ++c) {
                if (context.CorrectionChannel != 255 && context.CorrectionChannel != c)
                    continue;
                context.ReadingMin[c] =
                    context.ReadingMin[c] * context.CorrectionScale + context.CorrectionOffset;
                context.ReadingMax[c] =
                    context.ReadingMax[c] * context.CorrectionScale + context.CorrectionOffset;
                const double width = context.ReadingMax[c] - context.ReadingMin[c];
                context.ReadingReciprocalWidth[c] = width != 0 ? 1.0 / width : 0.0;
            }
        }
        // A channel the series does not have falls back to channel 0; for example, channel 2 on a
        // single-channel series uses the first range.
        const int components = context.Track ? context.Track->GetChannelCount() : 1;
        int c = context.Settings.CoordType;
        if (c < 0 || c >= 3 || c >= components)
            c = 0;
        context.Settings.ParamMin = context.ReadingMin[c];
        context.Settings.ParamMax = context.ReadingMax[c];
    }
    // The unit postfix is updated even when the limits above are not forced.
    ApplyUnitPostfix(text);
}

// Looks up the caption of the selected unit in the enum's own item list and derives the postfix
// from it. If no item matches, the caption stays empty and the postfix is still written, replacing
// the one of an earlier unit.
void CTelemetryControl::ApplyUnitPostfix(CBaseObject& text) {
    auto* telemetryText = dynamic_cast<CTelemetryTextObject*>(&text);
    CBaseParameter* postfix = text.Declared(telemetrytext::kPostfix);
    if (!telemetryText || !telemetryText->HasPostfix() || !postfix)
        return;
    std::string caption;
    if (auto* units = dynamic_cast<CParameterEnum*>(Declared(control::kUnits))) {
        std::int32_t value = -1;
        units->GetKeyValue(0, &value);
        for (const auto& item : units->GetItems())
            if (item.value == value)
                caption = item.caption;
    }
    postfix->SetKeyValue(0, UnitPostfixOfCaption(caption));
    postfix->ShowKeyValue();
}

// Shows the measured limits in the chosen unit, one number per channel. It does not build the
// series itself, so until some other call has done so the texts show zeros.
void CTelemetryControl::UpdateRangeTexts() {
    const std::int32_t metric = ParamInt(control::kMetric, -1);
    const int components = ComponentsOfMetric(metric);
    const std::uint32_t unit = metric == kMetricGyroscope || metric == kMetricRotation
                                   ? 255u
                                   : std::uint32_t(ParamInt(control::kUnits, 0));
    std::string low, high;
    TelemetryRanges ranges;
    bool built = false;
    {
        // Ranges and flag are copied together under the lock, so they belong to the same build and
        // the parameters below are updated without holding it.
        std::lock_guard lock(m_SeriesMutex);
        ranges = m_Ranges;
        built = m_Series.inUse;
    }
    for (int c = 0; c < components; ++c) {
        char buffer[64];
        if (!built || metric < 0) {
            low += "0.0 ";
            high += "0.0 ";
            continue;
        }
        // Each number brings its own trailing space, so three channels read like "1.500 2.000
        // 3.000 " until the last space is cut off below.
        std::snprintf(buffer, sizeof buffer, "%.3f ",
                      ConvertTelemetryUnit(ranges[std::size_t(c)][0], unit));
        low += buffer;
        std::snprintf(buffer, sizeof buffer, "%.3f ",
                      ConvertTelemetryUnit(ranges[std::size_t(c)][1], unit));
        high += buffer;
    }
    for (auto [row, text] : {std::pair{&control::kMinText, &low}, {&control::kMaxText, &high}}) {
        // With no channels the text is empty, and pop_back on an empty string is undefined.
        if (!text->empty())
            text->pop_back();
        if (CBaseParameter* p = Declared(*row)) {
            p->SetItemReadOnly(true);
            p->SetKeyValue(0, *text);
            p->ShowKeyValue();
        }
    }
}

namespace {

CComplexNumberRecords* RecordsOf(CBaseParameter* p) {
    return dynamic_cast<CComplexNumberRecords*>(p);
}

} // namespace

// Shares out the scene among overlapping videos. Candidates are sorted by priority, higher layer
// index first and then earlier start, and each one cuts its span out of those after it. Ends are
// exclusive on entry; trim counts the frames cut from the front of a video.
void ResolveVideoCandidates(std::vector<VideoCandidate>& c, std::int64_t spanStart,
                            std::int64_t spanEnd) {
    std::stable_sort(c.begin(), c.end(), [](const VideoCandidate& a, const VideoCandidate& b) {
        return a.layer != b.layer ? a.layer > b.layer : a.start < b.start;
    });
    for (std::size_t i = 0; i < c.size(); ++i)
        for (std::size_t j = i + 1; j < c.size(); ++j) {
            // Copied, not referenced, because the insert below can move the vector's storage. For
            // the same reason the reference to the later candidate is not used after the insert.
            const VideoCandidate earlier = c[i];
            VideoCandidate& later = c[j];
            // The last test skips candidates that were already marked as empty.
            if (later.end <= earlier.start || later.start >= earlier.end || later.start > later.end)
                continue;
            // The later video starts first, so its head survives, and its tail too if it reaches
            // beyond. With 100 to 200 taken, a video at 50 to 300 becomes 50 to 100 plus a rest at
            // 200 to 300 with trim 150. The rest goes in right behind, which keeps the priority
            // order and lets the loops visit it.
            if (later.start < earlier.start) {
                const bool past = later.end > earlier.end;
                VideoCandidate rest = later;
                later.end = earlier.start;
                if (past) {
                    rest.trim += earlier.end - rest.start;
                    rest.start = earlier.end;
                    c.insert(c.begin() + std::ptrdiff_t(j) + 1, rest);
                }
            } else if (later.end > earlier.end) {
                // Only the front is covered: with 100 to 200 taken, 150 to 300 becomes 200 to 300
                // and the trim grows by 50.
                later.trim += earlier.end - later.start;
                later.start = earlier.end;
            } else {
                // Fully covered: a start beyond the end marks the candidate as empty for the
                // overlap test and for the filter below.
                later.start = later.end + 1;
            }
        }
    std::vector<VideoCandidate> kept;
    for (VideoCandidate v : c) {
        // The end moves back by one, so 200 to 300 leaves as 200 to 299. Pieces of a single frame
        // then fail the length test and are dropped along with the empty ones.
        v.end -= 1;
        if (v.end > v.start && v.end > spanStart && v.start < spanEnd)
            kept.push_back(v);
    }
    // The order so far was by priority; callers get the pieces in scene order.
    std::stable_sort(
        kept.begin(), kept.end(),
        [](const VideoCandidate& a, const VideoCandidate& b) { return a.start < b.start; });
    c = std::move(kept);
}

// Finds which stretches of media play where on the scene. A chosen video gives at most one
// segment; otherwise the visible videos linked to this telemetry are searched and their overlaps
// resolved. The result is empty without a container, a positive frame rate or any match.
std::vector<TelemetrySegment> CTelemetryControl::CollectVideoSegments() {
    std::vector<TelemetrySegment> segments;
    IObjectsContainer* container = GetContainer();
    IProject* project = GetProject();
    const double fps = project ? project->GetFrameRate() : 0;
    if (!container || !(fps > 0))
        return segments;
    const double shift = ParamDouble(control::kShiftMs);
    const std::int32_t chosen = ParamInt(control::kVideos, -1);
    if (chosen >= 0) {
        if (std::optional<SyncWindow> w = ComputeSyncWindow(chosen, project, container, shift))
            segments.push_back(
                {w->sourceStart, w->sourceEnd, w->sceneStart, w->sceneEnd, w->lengthDiffers});
        return segments;
    }
    CResourceTelemetry* t = GetTelemetryResource();
    CLayersCollection* list = GetOwnerList();
    const CLayerObject* own = container->GetLayerOfObject(this);
    // Automatic search matches videos by the link UID, so without one there is nothing to look
    // for.
    if (!t || t->GetLinkUid().empty() || !list || !own)
        return segments;
    const std::int64_t a = GetStartTime(), b = a + GetDuration();
    std::vector<VideoCandidate> candidates;
    const auto& layers = list->GetLayers();
    for (CBaseObject* o : list->GetObjects()) {
        if (!o || !o->IsVisible() || !o->IsClassId(kClassVideo))
            continue;
        const std::int64_t s = o->GetStartTime(), e = s + o->GetDuration();
        // Spans that merely touch the control's own span do not count as overlapping.
        if (e <= a || s >= b)
            continue;
        const auto* r = dynamic_cast<const CResourceObject*>(o->GetResource(0).Get());
        CLayerObject* layer = container->GetLayerOfObject(o);
        if (!r || r->GetResourceUID() != t->GetLinkUid() || !layer || layer == own ||
            !layer->IsVisible())
            continue;
        // The position of the layer in the list is the priority ResolveVideoCandidates sorts by.
        int index = 0;
        for (std::size_t i = 0; i < layers.size(); ++i)
            if (layers[i] == layer)
                index = int(i);
        candidates.push_back({o, index, s, e, 0});
    }
    ResolveVideoCandidates(candidates, a, b);
    const double msPerFrame = 1000.0 / fps;
    for (const VideoCandidate& v : candidates) {
        // The shift is passed as 0 here because it is added to the scene start further down;
        // passing it as well would count it twice.
        std::optional<SyncWindow> w =
            ComputeSyncWindow(v.video->GetObjectId(), project, container, 0);
        if (!w)
            continue;
        const double whole = double(v.video->GetDuration()) * msPerFrame;
        // Milliseconds of media per millisecond of scene: at 25 frames per second, 100 frames last
        // 4000 ms, so a source window of 8000 ms gives a speed of 2. A video without duration
        // counts as normal speed.
        const double speed = whole > 0 ? (w->sourceEnd - w->sourceStart) / whole : 1.0;
        const double mediaStart = w->sourceStart + double(v.trim) * msPerFrame;
        const double length = double(v.end - v.start) * msPerFrame * speed;
        const double sceneStart = double(v.video->GetAbsoluteStartTime()) * msPerFrame +
                                  double(v.trim) * msPerFrame + shift;
        // Partial: the piece's frames against the whole source, within one frame.
        const auto* video = dynamic_cast<const CVideoObject*>(v.video);
        const double source = video ? video->GetSourceDuration(false) : length;
        // The tolerance is one scene frame measured in media time, for example 40 ms at speed 2
        // gives 80 ms. A source duration that is not finite counts as partial.
        const bool partial =
            !std::isfinite(source) || std::fabs(length - source) >= msPerFrame * speed;
        segments.push_back(
            {mediaStart, mediaStart + length, sceneStart, sceneStart + length, partial});
    }
    return segments;
}

// Brings a GPS path in line with this control, but only if the path has opted in through its
// use-parent parameter. Returns whether SyncToVideo changed it.
bool CTelemetryControl::SyncGpsPath(gps::CGPSPathObject& path,
                                    const std::vector<TelemetrySegment>& segments,
                                    bool mismatched) {
    if (!path.Declared(gps::gpspath::kUseParent) || path.ParamInt(gps::gpspath::kUseParent, 0) == 0)
        return false;
    CResourceTelemetry* own = GetTelemetryResource();
    const auto* theirs = dynamic_cast<const CResourceTelemetry*>(path.GetResource(0).Get());
    // A path on other telemetry takes the widget's; one on the same data follows only pieces
    // that do not match it.
    if (own && (!theirs || theirs->m_strMD5 != own->m_strMD5))
        path.SetResource(0, ResourceRef(own));
    else if (!mismatched || segments.empty())
        return false;
    // A path follows a single piece, the first in the list. It stays unset only when the resource
    // was just replaced and there are no segments, as the other case has returned above.
    std::optional<gps::TelemetryVideoSegment> first;
    if (!segments.empty()) {
        const TelemetrySegment& s = segments.front();
        first = gps::TelemetryVideoSegment{s.TrackStart, s.TrackEnd, s.TimelineStart, s.TimelineEnd,
                                           s.Partial};
    }
    const bool changed = path.SyncToVideo(first);
    // With several pieces only the first was used, so the user is told.
    if (changed && mismatched && segments.size() > 1)
        GetObjectGridServices().MessageBoxKey("Messages.TelemetryControlPathVideos", 8193, {});
    return changed;
}

// Rewrites the bound parameters of one object, or of all children when the object is null. The
// order matters: the series gives the raw ranges, FillTemplateSettings converts them, the segments
// follow, and texts come last because they alter the shared context.
void CTelemetryControl::Sync(CBaseObject* object, bool showMessage) {
    TelemetryTemplateContext base;
    if (!BuildDataSeries(&base) || !base.Track)
        return;
    FillTemplateSettings(base);
    CResourceTelemetry* t = GetTelemetryResource();
    const bool camera = t && t->IsCameraTelemetry();
    bool changed = false;
    // Camera telemetry that changed nothing says why when asked.
    struct Report {
        // A reference, because the flag changes after this object is set up. The destructor reads
        // the final value on each way out, including the early return when no video overlaps.
        bool& changed;
        bool ask;
        ~Report() {
            if (ask && !changed)
                GetObjectGridServices().MessageBoxKey("Messages.TelemetryControlNoOverlap", 8193,
                                                      {});
        }
    } report{changed, showMessage && camera};
    // Camera samples are placed through the video pieces, so without a piece there is nothing to
    // write. Other telemetry goes on with an empty segment list.
    if (camera) {
        base.Segments = CollectVideoSegments();
        if (base.Segments.empty())
            return;
    }
    std::vector<CBaseObject*> targets;
    if (object)
        targets.push_back(object);
    else
        for (CBaseObject* child : GetChildren().GetObjects())
            if (child)
                targets.push_back(child);
    std::vector<CTelemetryTextObject*> texts;
    IProject* project = GetProject();
    const double fps = project ? project->GetFrameRate() : 0;
    for (CBaseObject* target : targets) {
        // The target's span on the scene against every piece of video: a partial piece or one
        // that starts or ends elsewhere makes the pieces mismatched for this target.
        bool mismatched = false;
        if (fps > 0) {
            const double from = double(target->GetAbsoluteStartTime()) * 1000.0 / fps;
            const double to = from + double(target->GetDuration()) * 1000.0 / fps;
            for (const TelemetrySegment& s : base.Segments)
                if (s.Partial || std::fabs(from - s.TrackStart) > 1e-6 ||
                    std::fabs(to - s.TrackEnd) > 1e-6)
                    mismatched = true;
        }
        if (auto* text = dynamic_cast<CTelemetryTextObject*>(target)) {
            // Set aside until the other targets are done: the first text may change the limits in
            // the base context, and ordinary parameters must not see that.
            texts.push_back(text);
            continue;
        }
        if (auto* path = dynamic_cast<gps::CGPSPathObject*>(target)) {
            if (SyncGpsPath(*path, base.Segments, mismatched))
                changed = true;
            continue;
        }
        if (target->IsClassId(kClassTelemetryControl) || target->IsClassId(qc::gps::kClassGpsPath))
            continue;
        bool any = false;
        for (auto& p : target->GetParameters()) {
            const TelemetryTemplateSettings* binding = GetTelemetryTemplateSettings(p.get());
            if (!binding)
                continue;
            // Each parameter gets its own copy, so its binding and whatever the template changes
            // do not leak into the next one.
            TelemetryTemplateContext context = base;
            context.Settings = *binding;
            // The call stands before the "or" on purpose: the other way round, it would be skipped
            // for every parameter after the first change.
            changed = ApplyTelemetryTemplate(context, p.get()) || changed;
            p->RecalcCurves();
            any = true;
        }
        if (any)
            target->InvalidateCache();
    }
    bool first = true;
    for (CTelemetryTextObject* text : texts) {
        CBaseParameter* data = text->Declared(telemetrytext::kData);
        const TelemetryTemplateSettings* binding = GetTelemetryTemplateSettings(data);
        if (!binding)
            continue;
        TelemetryTemplateContext context = base;
        context.Settings = *binding;
        PrepareTextRanges(context, *text, first);
        // Only a text with a binding gets here, so one without does not use up the first turn and
        // the correction of the limits still happens.
        if (first) {
            // The first text's preparation adjusts the ranges the others reuse.
            for (int c = 0; c < 3; ++c) {
                base.ReadingMin[c] = context.ReadingMin[c];
                base.ReadingMax[c] = context.ReadingMax[c];
                base.ReadingReciprocalWidth[c] = context.ReadingReciprocalWidth[c];
            }
        }
        first = false;
        std::string pattern;
        if (const CBaseParameter* p = text->Declared(telemetrytext::kFormat))
            p->GetKeyValue(0, &pattern);
        // With no format there is nothing to show from the data, so the old key points are
        // replaced by two equal ones at 0.0 and 1.0. This always counts as a change and so
        // prevents the no-overlap message.
        if (pattern.empty()) {
            if (auto* d = dynamic_cast<CParameterComplexDouble*>(data)) {
                d->GetPoints().clear();
                d->AppendKeyPoint(0.0, 0.0, 0, 3, 0, 0);
                d->AppendKeyPoint(1.0, 0.0, 0, 3, 0, 0);
                changed = true;
            }
        } else {
            changed = ApplyTelemetryTemplate(context, data) || changed;
        }
        data->RecalcCurves();
        text->InvalidateCache();
    }
}

std::string CTelemetryControl::GetResourceTitle() const {
    const CResourceTelemetry* t = GetTelemetryResource();
    return t ? t->GetNameWithID() : std::string();
}

// Runs the same preparation as Sync for a caller that applies the template itself; the binding
// settings are left to that caller. Unlike in Sync, camera telemetry without any video piece is
// not a failure here. Track points at this control's member, so the control must outlive the
// context.
bool CTelemetryControl::PrepareTemplate(TelemetryTemplateContext& context) {
    if (!BuildDataSeries(&context) || !context.Track)
        return false;
    FillTemplateSettings(context);
    if (const CResourceTelemetry* t = GetTelemetryResource(); t && t->IsCameraTelemetry())
        context.Segments = CollectVideoSegments();
    return context.Track->GetSampleCount() > 0;
}

// Replaces the telemetry binding of the text's data parameter with a default one and fills it at
// once, without a message if nothing changes. As the only target, the text counts as the first and
// gets the corrected limits.
void CTelemetryControl::BindTextObject(CBaseObject& text) {
    CBaseParameter* data = text.Declared(telemetrytext::kData);
    CComplexNumberRecords* records = RecordsOf(data);
    if (!records)
        return;
    TelemetryTemplateSettings binding;
    // A text shows the value itself: one sample per average.
    binding.WindowSize = 1;
    records->SetTelemetrySettings(&binding);
    Sync(&text, false);
}

} // namespace qc::telemetry
