// What a GPS path does when the user edits one of its rows or presses one of its buttons: the
// map download, the map links, the gradient editor, placing the object on a video, the marker's
// default keys, and the synchronisation of the drawn path and the marker with a video.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "base/resources/ResourceStore.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/entities/EntityServices.h"
#include "model/entities/SystemClipboard.h"
#include "model/library/LibraryStorage.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "objects/gps/GpsPathObject.h"
#include "objects/gps/GpsSyncWindow.h"
#include "objects/polyline/PolylineObject.h"
#include "objects/video/SyncWindow.h"
#include "platform/win/Log.h"

namespace qc::gps {

using qc::formats::CResourceTelemetry;
using qc::formats::TelemetrySegment;

namespace {

constexpr unsigned kInfoFlags = 769;
constexpr unsigned kSyncFlags = 8193;

// The items of the map link menu (its texts from the menu resource, else built-in ones).
std::vector<MenuItem> MapLinkMenu() {
    std::vector<MenuItem> items;
    const std::optional<std::string> text =
        qc::resources::ResourceStore::Current().Load("MENU", "35760");
    if (text) {
        // Compiled once. An item counts when its Id is numeric and directly followed by Text.
        static const std::regex item(R"re(<Item\s+Id="(\d+)"\s+Text="([^"]*)")re");
        for (std::sregex_iterator it(text->begin(), text->end(), item), end; it != end; ++it)
            items.push_back({std::stoi((*it)[1].str()), (*it)[2].str()});
    }
    return items;
}

} // namespace

// Writes latitude before longitude with 8 decimals, so 47.5 and 19.05 give
// "/maps/place/47.50000000,19.05000000". An unknown command gives an empty string, which
// CopyMapLink treats as failure.
std::string MapLinkText(int command, double lat0, double lon0, double lat1, double lon1) {
    char tail[512];
    switch (command) {
    case kMapLinkStart:
        std::snprintf(tail, sizeof tail, "/maps/place/%.8f,%.8f", lat0, lon0);
        break;
    case kMapLinkStartEnd:
        std::snprintf(tail, sizeof tail, "/maps/dir/%.8f,%.8f/%.8f,%.8f//@", lat0, lon0, lat1,
                      lon1);
        break;
    case kMapLinkDriving:
    case kMapLinkWalking:
    case kMapLinkCycling:
        std::snprintf(tail, sizeof tail,
                      "/maps/dir/?api=1&origin=%.8f,%.8f&destination=%.8f,%.8f&travelmode=%s", lat0,
                      lon0, lat1, lon1,
                      command == kMapLinkDriving   ? "driving"
                      : command == kMapLinkWalking ? "walking"
                                                   : "bicycling");
        break;
    default:
        return {};
    }
    return std::string(kMapLinkHost) + tail;
}

double DistanceAtTelemetryTime(const TelemetrySegment& points, const GpsPathSteps& steps,
                               double time) {
    double sum = 0;
    const std::size_t n = std::min(points.points.size(), steps.steps.size());
    // A point without a time counts as time 0.
    auto stamp = [&](std::size_t i) { return double(points.points[i].time.value_or(0)); };
    for (std::size_t i = 0; i < n; ++i) {
        const double t = stamp(i);
        if (t >= time) {
            if (i == 0)
                return 0;
            const double tp = stamp(i - 1);
            // Two points with equal times would divide by zero; the share is then 0.
            const double share = t > tp ? (time - tp) / (t - tp) : 0;
            return sum + steps.steps[i] * std::clamp(share, 0.0, 1.0);
        }
        if (i > 0)
            sum += steps.steps[i];
    }
    return steps.total;
}

// Buttons are recognised by their id before the key is looked at. Setting refill to 1 asks the
// caller to refill the rows; otherwise it is left as it came.
void CGPSPathObject::OnGpsPropertyChanged(const std::string& key, PropertyChange& change,
                                          int& refill) {
    IObjectGridServices& services = GetObjectGridServices();
    if (change.ButtonId() >= kGpsBrowseCommand && change.ButtonId() <= kGpsResetMarkerCommand) {
        if (OnInplaceButton(change.ButtonId()))
            refill = 1;
        return;
    }
    if (key == gpspath::kP2Gradient.key) {
        RunGradientEditor();
    } else if (key == gpspath::kLink2Maps.key) {
        ShowMapLinkMenu();
    } else if (key == gpspath::kDownloadMaps.key) {
        if (qc::base::GetAppParameterInt("GPXMapProvider", 0) != 0)
            DownloadMapGoogle();
        else
            DownloadMapOSM();
        refill = 1;
    } else if (key == gpspath::kAddCopyrightBG.key) {
        ReleaseMapCache();
        if (ParamInt(gpspath::kAddCopyrightBG, 1) == 0)
            services.ShowPopupKey("Messages.TelemetryCopyright", 3000);
    } else if (key == gpspath::kNormTime.key) {
        if (GetTelemetry()) {
            // Must come before the sync: SyncToVideo rebuilds the steps itself just when their
            // number differs from the points, so it would miss new lengths for the same number of
            // points.
            RebuildPathSteps();
            SyncToVideo(std::nullopt);
        }
    } else if (key == gpspath::kResources.key) {
        ResetPathKeys(true);
        FillVideoList();
        UpdateSyncItems();
    } else if (key == gpspath::kVideos.key) {
        UpdateSyncVideoDuration(*this);
        UpdateSyncItems();
    } else if (key == gpspath::kAddVideos.key) {
        // Refilling the list can change the selected video, so the selection is compared before
        // and after, and the keys are rebuilt just when it moved.
        const std::int32_t before = ParamInt(gpspath::kVideos, -1);
        FillVideoList();
        UpdateSyncItems();
        if (ParamInt(gpspath::kVideos, -1) != before)
            SyncToVideo(std::nullopt);
    } else if (key == gpspath::kWholePath.key) {
        SyncToVideo(std::nullopt);
    }
}

// Returns true when the rows need refilling, which is the case after a telemetry file was chosen
// and loaded. Cancelling, failing and the other buttons return false.
bool CGPSPathObject::OnInplaceButton(int buttonId) {
    if (!Declared(gpspath::kResources))
        return false;
    switch (buttonId) {
    case kGpsBrowseCommand: {
        std::shared_ptr<qc::library::IResourceFileChooser> chooser =
            qc::library::GetResourceFileChooser();
        std::shared_ptr<IResourceLibrary> shared = GetResourceLibrary();
        CResourceLibrary* library = shared ? shared->GetResourceStore() : nullptr;
        if (!chooser || !library)
            return false;
        const std::optional<std::string> path =
            chooser->ChooseFile({}, "GPX telemetry files (*.gpx)|*.gpx||", 4100);
        if (!path)
            return false;
        ResourceObjectRef added = library->GetOrAddTelemetry(*path);
        if (!added) {
            GetObjectGridServices().MessageBoxIdFormat(24003, 513, *path);
            // A file that cannot be loaded leaves the row on -1, no selection, and the row is
            // redrawn to show it.
            SetParamInt(gpspath::kResources, -1);
            if (CBaseParameter* p = Declared(gpspath::kResources))
                p->ShowKeyValue();
            return false;
        }
        // Choosing the file already in use skips the resource change and the refilling of the
        // list.
        if (added.Get() != m_Telemetry.Get()) {
            SetResource(0, ResourceRef(added.Get()));
            FillResourceList();
        }
        return true;
    }
    case kGpsSyncCommand:
        SyncToVideo(std::nullopt);
        // With no video selected there is nothing to follow, so the path's keys go back to their
        // defaults.
        if (ParamInt(gpspath::kVideos, -1) == -1)
            ResetPathKeys(true);
        return false;
    case kGpsPlaceOnVideoCommand:
        PlaceOnVideo();
        return false;
    case kGpsResetMarkerCommand:
        ResetMarkerKeys();
        return false;
    default:
        return false;
    }
}

// Gives the marker two keys, 0 percent at position 0 and 100 percent at position 1, so it travels
// the whole path over the object's duration. Mode 1 is also what SyncToVideo sets for a row with
// two keys.
void CGPSPathObject::ResetMarkerKeys() {
    auto* marker = dynamic_cast<CParameterComplexDouble*>(Declared(gpspath::kOffsetMarker));
    if (!marker)
        return;
    DeleteAllDoubleKeyPoints(marker);
    AppendDoubleKeyPoint(marker, 0, 0, 1, 0, 0, 0);
    AppendDoubleKeyPoint(marker, 1, 100, 0, 0, 0, 0);
    marker->SetChangingMode(1, false);
    marker->ShowKeyValue();
    InvalidateCache();
}

void CGPSPathObject::PlaceOnVideo() {
    const std::int32_t v = ParamInt(gpspath::kVideos, -1);
    if (v >= 0)
        PlaceOnSyncVideo(*this, v);
}

void CGPSPathObject::ShowMapLinkMenu() {
    const TelemetrySegment* list = GetSelectedPointList();
    if (!list || list->points.empty())
        return;
    const int chosen = ChooseMenuItemAtMouse(MapLinkMenu());
    // An answer of 0 means that no item was chosen.
    if (chosen != 0)
        CopyMapLink(chosen);
}

bool CGPSPathObject::CopyMapLink(int command) {
    const TelemetrySegment* list = GetSelectedPointList();
    if (!list || list->points.empty())
        return false;
    // A stored value through its axis mapping (the offset alone when the scale is 0).
    auto mapped = [](double v, const std::optional<qc::formats::AxisScale>& axis) {
        // Without an axis mapping the coordinate is 0. With scale 10000 and minimum 10, a stored
        // 500000 becomes 50 + 10 = 60.
        if (!axis)
            return 0.0;
        return axis->scale == 0 ? axis->minimum : v / axis->scale + axis->minimum;
    };
    auto lat = [&](double v) { return mapped(v, list->latScale); };
    auto lon = [&](double v) { return mapped(v, list->lonScale); };
    const auto& first = list->points.front();
    const auto& last = list->points.back();
    const std::string link =
        MapLinkText(command, lat(first.lat), lon(first.lon), lat(last.lat), lon(last.lon));
    IClipboard* clipboard = GetSystemClipboard();
    // The link is tested before the clipboard is opened, so an unknown command leaves the old
    // clipboard content alone. Once open, the clipboard is closed whether or not the copy
    // succeeds.
    if (link.empty() || !clipboard || !clipboard->Open(nullptr))
        return false;
    clipboard->Empty();
    const bool put = CopyStringToClipboardFormat(*clipboard, IClipboard::kUnicodeText,
                                                 std::u16string(link.begin(), link.end()));
    clipboard->Close();
    if (put)
        GetObjectGridServices().MessageBoxKey("Messages.TelemetryCopyLink", kInfoFlags, {});
    return put;
}

void CGPSPathObject::RunGradientEditor() {
    IPolylineGradientEditor* editor = GetPolylineGradientEditor();
    if (!editor)
        return;
    IObjectsContainer* container = GetContainer();
    // One undo step for the edit, dropped again when the editor is cancelled.
    auto* undo = dynamic_cast<CDiagramEntityContainer*>(container);
    // Taken before the snapshot, so that a cancelled edit discards an undo step just when the
    // snapshot really added one.
    const int undoCount = undo ? undo->GetUndoCount() : 0;
    if (undo)
        undo->Snapshot();
    // The cursor in frames from the object's start. Outside the object, the values of its first
    // frame are used.
    const int cursor = container ? container->GetCurrentTime() - int(GetAbsoluteStartTime()) : 0;
    const int local = cursor >= 0 && cursor < GetDuration() ? cursor : 0;
    const GpsFrameValues v = FrameValues(local);
    IPolylineGradientEditor::Values values;
    values.colours[0] = v.colorFrom & 0xFFFFFF;
    values.colours[1] = v.colorTo & 0xFFFFFF;
    values.opacities[0] = std::uint32_t(std::clamp(v.opacityFrom, 0.0, 255.0));
    values.opacities[1] = std::uint32_t(std::clamp(v.opacityTo, 0.0, 255.0));
    values.colours[2] = values.colours[0];
    values.opacities[2] = values.opacities[0];
    // The editor works directly on the member lists, so copies are needed to restore them on
    // cancel.
    const std::vector<qc::pixel::agg_ext::GradientStop> colours = m_ColorStops;
    const std::vector<qc::pixel::agg_ext::GradientStop> alphas = m_AlphaStops;
    std::int32_t invert = 0;
    const int answer = editor->Run(m_ColorStops, m_AlphaStops, invert, values);
    if (answer == 1) {
        // An accepted edit can leave the stops in any order; they are put back in order of
        // position.
        std::sort(m_ColorStops.begin(), m_ColorStops.end(), qc::pixel::agg_ext::StopPositionLess);
        std::sort(m_AlphaStops.begin(), m_AlphaStops.end(), qc::pixel::agg_ext::StopPositionLess);
    } else {
        m_ColorStops = colours;
        m_AlphaStops = alphas;
        if (undo && undo->GetUndoCount() > undoCount)
            undo->DiscardLastUndo();
    }
    InvalidateCache();
}

// Lines the path and marker keys up with the part of a video that the telemetry covers. It cuts
// the video window to the telemetry and the object, turns what remains into positions and path
// percentages, and writes new keys. Returns false if it could not sync; the old keys are not
// deleted before the checks have passed.
bool CGPSPathObject::SyncToVideo(const std::optional<TelemetryVideoSegment>& given) {
    CBaseParameter* videos = Declared(gpspath::kVideos);
    auto* start = dynamic_cast<CParameterComplexLong*>(Declared(gpspath::kPathStart));
    auto* length = dynamic_cast<CParameterComplexLong*>(Declared(gpspath::kPathLength));
    auto* marker = dynamic_cast<CParameterComplexDouble*>(Declared(gpspath::kOffsetMarker));
    const CResourceTelemetry* telemetry = GetTelemetry();
    if (!videos || !start || !length || !marker || !telemetry || !telemetry->IsCameraTelemetry())
        return false;
    IProject* project = GetProject();
    const double f = project && project->GetFrameRate() > 0 ? project->GetFrameRate() : 25;
    std::optional<TelemetryVideoSegment> segment = given;
    if (!segment) {
        // A window handed in by the caller skips this test. Otherwise the object must have the
        // use-parent row, switched off, to look up its own window.
        if (!Declared(gpspath::kUseParent) || ParamInt(gpspath::kUseParent, 0) != 0)
            return false;
        segment =
            qc::gps::ComputeSyncWindow(ParamInt(gpspath::kVideos, -1), project, GetContainer(), 0);
        if (!segment)
            return false;
    }
    const TelemetrySegment* points = GetSelectedPointList();
    if (!points || points->points.empty())
        return false;
    // DistanceAtTelemetryTime pairs points and steps by index, so both lists must have the same
    // length.
    if (m_PathSteps.steps.size() != points->points.size())
        RebuildPathSteps();
    if (m_PathSteps.steps.size() != points->points.size())
        return false;
    // The telemetry's span on whole frames.
    const double c = telemetry->GetCoeffs().value_or(0);
    const double a = double(points->points.front().time.value_or(0));
    const double b = double(points->points.back().time.value_or(0));
    // Rounds milliseconds up to a whole frame. At 25 frames per second 1010 becomes n = 25250, so
    // k = 26 and the result is 1040. The small addend keeps a floating-point error from dropping a
    // unit when truncating.
    auto frameTime = [f](double x) {
        const auto n = std::int64_t(x * f + 1e-8);
        const std::int64_t k = n / 1000 + (n % 1000 != 0 ? 1 : 0);
        return double(k) * 1000 / f;
    };
    // The end lies one time unit past the last point, so telemetry with a single point can still
    // have a span.
    const double t0 = frameTime(a * c), t1 = frameTime((b + 1) * c);
    const double D = t1 - t0;
    if (D == 0)
        return false;
    double mS = segment->mediaStart, mE = segment->mediaEnd;
    // The scene end is moved back one frame, to the start of the last frame, to match I, which
    // also leaves out one frame.
    double sS = segment->sceneStart, sE = segment->sceneEnd - 1000 / f;
    const double g = GetPlaybackSpeed();
    const double I = std::max(GetDuration() - 1, 0) * 1000 / f * g;
    const double H = double(GetAbsoluteStartTime()) * 1000 / f * g;
    const double E = H + I;
    // Each of the four cuts moves the media and scene edges by the same amount, which keeps them
    // in step. With mS = 0, sS = 5000 and t0 = 2000, the start becomes mS = 2000, sS = 7000; an
    // object starting at H = 8000 then moves it to 3000 and 8000.
    if (double d = t0 - mS; d > 0) {
        sS += d;
        mS = t0;
    }
    if (double d = mE - t1; d > 0) {
        sE -= d;
        mE = t1;
    }
    if (double d = H - sS; d > 0) {
        sS += d;
        mS += d;
    }
    if (double d = sE - E; d > 0) {
        sE -= d;
        mE -= d;
    }
    // Must precede the deletion of the keys, so that a sync without overlap leaves them intact. It
    // also rules out I = 0, by which the positions are divided.
    if (!(mE > mS && sE > sS) || I <= 0) {
        GetObjectGridServices().MessageBoxKey("Messages.TelemetryControlNoOverlap", kSyncFlags, {});
        return false;
    }
    // True when the whole-path row exists and is off: the drawn length then grows with the marker
    // instead of showing the full synced stretch at once.
    const bool w = Declared(gpspath::kWholePath) && ParamInt(gpspath::kWholePath, 0) == 0;
    std::vector<CBaseParameter*> three{start, length, marker};
    IObjectGridServices& services = GetObjectGridServices();
    for (CBaseParameter* p : three)
        p->SetChangingMode(2, false);
    start->DeleteAllPoints();
    length->DeleteAllPoints();
    DeleteAllDoubleKeyPoints(marker);
    // Two keys of 0 hold the path's start at its beginning throughout.
    AppendLongKeyPoint(start, 0, 0, 1, 0, 0, 0);
    AppendLongKeyPoint(start, 1, 0, 0, 0, 0, 0);

    // Positions run from 0 to 1 over the object. With H = 0 and I = 10000, a scene window from
    // 2500 to 7500 gives 0.25 and 0.75.
    const double u0 = std::max(0.0, sS - H) / I;
    const double u1 = std::clamp((sE - H) / I, 0.0, 1.0);
    const double T = m_PathSteps.total;
    const double q = length->GetDivider();
    double p0 = 0, p1 = T, Y = 100;
    // If the window covers less than the full telemetry, distances are looked up at its two ends
    // and Y turns them into percent: with T = 2000, a start at 500 is 25 percent.
    if (std::fabs(1 - (mE - mS) / D) > 1e-6 && T > 0) {
        p0 = DistanceAtTelemetryTime(*points, m_PathSteps, std::max(0.0, mS - t0));
        p1 = DistanceAtTelemetryTime(*points, m_PathSteps, std::max(0.0, mE - t0));
        Y = 100 / T;
    }
    const double startPct = Y * p0;
    const double endPct = std::min(100.0, Y * p1);
    // The length row stores whole numbers, the percentage times its divider; the marker row takes
    // the percentage itself.
    const auto vStart = std::int32_t(std::nearbyint(q * startPct));
    const auto vEnd = std::int32_t(std::nearbyint(q * endPct));

    // Before the overlap, length and marker stay at 0. A second key at the same position u0 makes
    // the value jump there instead of sliding; it is left out where the new value would be 0
    // anyway.
    if (u0 > 0) {
        AppendLongKeyPoint(length, 0, 0, 1, 1, 0, 0);
        AppendLongKeyPoint(length, u0, 0, 0, 1, 0, 0);
        if (w && vStart >= 1)
            AppendLongKeyPoint(length, u0, vStart, 1, 1, 0, 0);
        else if (!w)
            AppendLongKeyPoint(length, u0, vEnd, 1, 1, 0, 0);
        AppendDoubleKeyPoint(marker, 0, 0, 1, 1, 0, 0);
        AppendDoubleKeyPoint(marker, u0, 0, 0, 0, 0, 0);
        if (startPct > 1e-6)
            AppendDoubleKeyPoint(marker, u0, startPct, 1, 1, 0, 0);
    } else {
        AppendLongKeyPoint(length, 0, w ? vStart : vEnd, 1, 1, 0, 0);
        AppendDoubleKeyPoint(marker, 0, startPct, 1, 1, 0, 0);
    }
    // If the overlap ends before the object does, both rows reach their end value at u1, drop to 0
    // at that same position and stay there until 1.
    if (std::fabs(u1 - 1) > 1e-6) {
        AppendLongKeyPoint(length, u1, vEnd, 0, 1, 0, 0);
        AppendLongKeyPoint(length, u1, 0, 1, 1, 0, 0);
        AppendLongKeyPoint(length, 1, 0, 0, 1, 0, 0);
        AppendDoubleKeyPoint(marker, u1, endPct, 0, 1, 0, 0);
        AppendDoubleKeyPoint(marker, u1, 0, 1, 1, 0, 0);
        AppendDoubleKeyPoint(marker, 1, 0, 0, 1, 0, 0);
    } else {
        AppendLongKeyPoint(length, 1, vEnd, 0, 1, 0, 0);
        AppendDoubleKeyPoint(marker, 1, endPct, 0, 1, 0, 0);
    }
    // Rows left with just a first and a last key return to mode 1; those with added jumps keep
    // mode 2.
    for (CBaseParameter* p : three)
        if (p->GetKeyPointCount() == 2)
            p->SetChangingMode(1, false);
    // Listeners are told after all three rows have their final keys and modes, so they do not see
    // a half-built set.
    services.OnParametersChanged(this, three);
    services.RedrawKeyView();
    InvalidateCache();
    return true;
}

} // namespace qc::gps
