#include "media/convert/StabilizeProxy.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <vid.stab/libvidstab.h>
}

#include "base/appparams/AppParameters.h"
#include "platform/media/core/Frames.h"
#include "platform/win/Log.h"

namespace qc {

namespace {

// vid.stab's own messages go to the program's log.
int LibraryLog(int type, const char* tag, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string line = std::string(tag ? tag : "vid.stab") + ": " + text;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    qc::log::Level level = type == VS_ERROR_TYPE  ? qc::log::Error
                           : type == VS_WARN_TYPE ? qc::log::Warning
                                                  : qc::log::Debug;
    ::qc::log::WriteText(level, __FILE__, __LINE__, "vs_log", line);
    return VS_OK;
}

// The frame's planes 0 to 3 as vid.stab reads them.
bool DescribeFrame(media::Object* object, std::int32_t width, std::int32_t height, VSFrame& frame) {
    auto video = media::Query<media::IVideoFrame>(object);
    if (!video || video->GetPixelFormat() != 0 || video->GetWidth() != width ||
        video->GetHeight() != height)
        return false;
    for (int p = 0; p < 4; ++p) {
        std::int32_t pitch = 0;
        frame.data[p] = video->GetPlane(p, &pitch);
        frame.linesize[p] = frame.data[p] ? pitch : 0;
    }
    return frame.data[0] != nullptr;
}

} // namespace

// The analysis's pre-alignment of strong shake (named: the library state holds its objects).
namespace stabilise_prealign {

// vid.stab looks for each field's motion within a fixed reach of a seventh of the frame's smaller
// side (at least 16 pixels); a shake that moves the picture further between two frames is lost.
static std::int32_t LibraryReach(std::int32_t width, std::int32_t height) {
    return std::max(16, std::min(width, height) / 7);
}

// The picture's travel between two frames, estimated on small copies of their luma by the mean
// absolute difference over the overlap: searched over a fifth of either side on a copy of about
// 54 lines, the best few places refined on copies twice and four times as large and, where
// several still match about as well, on the frames themselves. Unclear (and zero) when no shift
// matches clearly better than none.
struct Travel {
    std::int32_t dx = 0, dy = 0;
    bool clear = false;
    std::int32_t accuracy = 1; // the estimate's step, in full-size pixels
};

class CoarseMotion {
public:
    void Reset() { m_Have = false; }

    // The content's displacement from the previous frame to this one, in full-size pixels.
    Travel Next(const std::uint8_t* luma, std::int32_t pitch, std::int32_t width,
                std::int32_t height) {
        const std::int32_t scale = std::max(1, std::min(width, height) / 216);
        std::array<Level, 3> levels;
        levels[0] = Shrink(luma, pitch, width, height, scale);
        levels[1] = Halve(levels[0]);
        levels[2] = Halve(levels[1]);
        Travel found;
        found.accuracy = scale;
        if (m_Have && m_Width == width && m_Height == height && levels[2].w >= 8 &&
            levels[2].h >= 8)
            found = Search(levels, luma, pitch, scale);
        m_Levels = std::move(levels);
        m_Width = width;
        m_Height = height;
        m_Luma.resize(std::size_t(width) * std::size_t(height));
        for (std::int32_t y = 0; y < height; ++y)
            std::memcpy(m_Luma.data() + std::size_t(y) * std::size_t(width),
                        luma + std::ptrdiff_t(y) * pitch, std::size_t(width));
        m_Have = true;
        return found;
    }

private:
    struct Level {
        std::int32_t w = 0, h = 0;
        std::vector<float> pixels;
    };
    struct Place {
        std::int32_t dx, dy;
        double difference;
    };

    Travel Search(const std::array<Level, 3>& levels, const std::uint8_t* luma, std::int32_t pitch,
                  std::int32_t scale) const {
        // Every shift on the smallest copy; its local minima are the candidates.
        const Level &a = m_Levels[2], &b = levels[2];
        const std::int32_t rx = b.w / 5, ry = b.h / 5, gw = 2 * rx + 1;
        std::vector<double> grid(std::size_t(gw) * std::size_t(2 * ry + 1));
        for (std::int32_t dy = -ry; dy <= ry; ++dy)
            for (std::int32_t dx = -rx; dx <= rx; ++dx)
                grid[std::size_t(dy + ry) * std::size_t(gw) + std::size_t(dx + rx)] =
                    Difference(a, b, dx, dy);
        std::vector<Place> places;
        for (std::int32_t dy = -ry; dy <= ry; ++dy)
            for (std::int32_t dx = -rx; dx <= rx; ++dx) {
                const double d =
                    grid[std::size_t(dy + ry) * std::size_t(gw) + std::size_t(dx + rx)];
                bool minimum = true;
                for (std::int32_t ny = std::max(-ry, dy - 1); minimum && ny <= std::min(ry, dy + 1);
                     ++ny)
                    for (std::int32_t nx = std::max(-rx, dx - 1); nx <= std::min(rx, dx + 1); ++nx)
                        if (grid[std::size_t(ny + ry) * std::size_t(gw) + std::size_t(nx + rx)] <
                            d) {
                            minimum = false;
                            break;
                        }
                if (minimum)
                    places.push_back({dx, dy, d});
            }
        for (std::size_t level = 2; level-- > 0;) {
            std::sort(places.begin(), places.end(),
                      [](const Place& p, const Place& q) { return p.difference < q.difference; });
            places.resize(std::min<std::size_t>(places.size(), level == 1 ? 8 : 4));
            const std::int32_t reach = level == 1 ? 2 : 1;
            for (Place& place : places) {
                Place best{2 * place.dx, 2 * place.dy, 1e30};
                for (std::int32_t dy = 2 * place.dy - reach; dy <= 2 * place.dy + reach; ++dy)
                    for (std::int32_t dx = 2 * place.dx - reach; dx <= 2 * place.dx + reach; ++dx)
                        if (const double d = Difference(m_Levels[level], levels[level], dx, dy);
                            d < best.difference)
                            best = {dx, dy, d};
                place = best;
            }
        }
        Travel found;
        found.accuracy = scale;
        if (places.empty())
            return found;
        // Places that match about as well on the copies (a pattern that repeats, where a place that
        // falls between the copies' pixels loses to one that does not) are told apart on the
        // frames themselves; of those that still match about as well, the shortest travel.
        double least = 1e30;
        for (const Place& place : places)
            least = std::min(least, place.difference);
        std::vector<Place> close;
        for (const Place& place : places)
            if (place.difference <= 2 * least)
                close.push_back(place);
        double zero = Difference(m_Levels[0], levels[0], 0, 0);
        if (close.size() > 1) {
            for (Place& place : close)
                place = Sharpen(place, luma, pitch, scale);
            least = 1e30;
            for (const Place& place : close)
                least = std::min(least, place.difference);
            zero = FrameDifference(luma, pitch, 0, 0);
        } else {
            close.front().dx *= scale;
            close.front().dy *= scale;
        }
        const Place* chosen = nullptr;
        for (const Place& place : close)
            if (place.difference <= 1.1 * least &&
                (!chosen || std::abs(place.dx) + std::abs(place.dy) <
                                std::abs(chosen->dx) + std::abs(chosen->dy)))
                chosen = &place;
        // A flat or changing picture: no shift that matches clearly better than none.
        if (chosen->difference < 0.95 * zero) {
            found.dx = chosen->dx;
            found.dy = chosen->dy;
            found.clear = true;
        }
        return found;
    }

    // The place on the full-size frames (every fourth pixel of every fourth line) around a place
    // found on the largest copy.
    Place Sharpen(const Place& place, const std::uint8_t* luma, std::int32_t pitch,
                  std::int32_t scale) const {
        Place best{place.dx * scale, place.dy * scale, 1e30};
        const std::int32_t reach = scale / 2 + 1;
        for (std::int32_t dy = place.dy * scale - reach; dy <= place.dy * scale + reach; ++dy)
            for (std::int32_t dx = place.dx * scale - reach; dx <= place.dx * scale + reach; ++dx)
                if (const double d = FrameDifference(luma, pitch, dx, dy); d < best.difference)
                    best = {dx, dy, d};
        return best;
    }

    double FrameDifference(const std::uint8_t* luma, std::int32_t pitch, std::int32_t dx,
                           std::int32_t dy) const {
        const std::int32_t x0 = std::max(0, -dx), x1 = std::min(m_Width, m_Width - dx);
        const std::int32_t y0 = std::max(0, -dy), y1 = std::min(m_Height, m_Height - dy);
        if (x1 - x0 < m_Width / 2 || y1 - y0 < m_Height / 2)
            return 1e30;
        std::int64_t sum = 0, count = 0;
        for (std::int32_t y = y0; y < y1; y += 4) {
            const std::uint8_t* a = m_Luma.data() + std::size_t(y) * std::size_t(m_Width);
            const std::uint8_t* b = luma + std::ptrdiff_t(y + dy) * pitch + dx;
            std::int32_t row = 0;
            for (std::int32_t x = x0; x < x1; x += 4)
                row += std::abs(int(a[x]) - int(b[x]));
            sum += row;
            count += (x1 - x0 + 3) / 4;
        }
        return count ? double(sum) / double(count) : 1e30;
    }

    static Level Shrink(const std::uint8_t* luma, std::int32_t pitch, std::int32_t width,
                        std::int32_t height, std::int32_t scale) {
        Level level;
        level.w = width / scale;
        level.h = height / scale;
        level.pixels.assign(std::size_t(level.w) * std::size_t(level.h), 0.f);
        const float area = 1.f / float(scale * scale);
        for (std::int32_t y = 0; y < level.h * scale; ++y) {
            const std::uint8_t* row = luma + std::ptrdiff_t(y) * pitch;
            float* out = level.pixels.data() + std::size_t(y / scale) * std::size_t(level.w);
            for (std::int32_t x = 0; x < level.w * scale; ++x)
                out[x / scale] += float(row[x]) * area;
        }
        return level;
    }

    static Level Halve(const Level& from) {
        Level level;
        level.w = from.w / 2;
        level.h = from.h / 2;
        level.pixels.resize(std::size_t(level.w) * std::size_t(level.h));
        for (std::int32_t y = 0; y < level.h; ++y)
            for (std::int32_t x = 0; x < level.w; ++x) {
                const float* p = from.pixels.data() + std::size_t(2 * y) * std::size_t(from.w) +
                                 std::size_t(2 * x);
                level.pixels[std::size_t(y) * std::size_t(level.w) + std::size_t(x)] =
                    (p[0] + p[1] + p[from.w] + p[from.w + 1]) * 0.25f;
            }
        return level;
    }

    // The mean absolute difference of the previous picture and this one moved back by (dx, dy).
    static double Difference(const Level& previous, const Level& current, std::int32_t dx,
                             std::int32_t dy) {
        const std::int32_t x0 = std::max(0, -dx), x1 = std::min(previous.w, current.w - dx);
        const std::int32_t y0 = std::max(0, -dy), y1 = std::min(previous.h, current.h - dy);
        if (x1 - x0 < previous.w / 2 || y1 - y0 < previous.h / 2)
            return 1e30;
        double sum = 0;
        for (std::int32_t y = y0; y < y1; ++y) {
            const float* a = previous.pixels.data() + std::size_t(y) * std::size_t(previous.w);
            const float* b = current.pixels.data() + std::size_t(y + dy) * std::size_t(current.w);
            float row = 0;
            for (std::int32_t x = x0; x < x1; ++x)
                row += std::fabs(a[x] - b[x + dx]);
            sum += row;
        }
        return sum / (double(x1 - x0) * double(y1 - y0));
    }

    bool m_Have = false;
    std::array<Level, 3> m_Levels;
    // The previous frame's luma at full size.
    std::int32_t m_Width = 0, m_Height = 0;
    std::vector<std::uint8_t> m_Luma;
};

// One component of the offset that keeps the detector's view of a frame within its reach: the
// previous offset plus the picture's travel, less as much as the detector can follow itself.
static std::int32_t FollowOffset(std::int32_t previous, std::int32_t travel, std::int32_t follow,
                                 std::int32_t limit) {
    const std::int32_t wanted = previous + travel;
    std::int32_t offset = wanted > follow    ? wanted - follow
                          : wanted < -follow ? wanted + follow
                                             : 0;
    offset = std::clamp(offset, -limit, limit);
    return offset & ~1; // even, so that the chroma planes move with the luma
}

// The frame's planes moved back by (dx, dy) into the given buffers.
static VSFrame ShiftedView(const VSFrame& frame, std::int32_t width, std::int32_t height,
                           std::int32_t dx, std::int32_t dy,
                           std::vector<std::uint8_t> (&planes)[3]) {
    // The view shows at (x, y) what the frame shows at (x + dx, y + dy); black where that is
    // outside the frame.
    VSFrame view{};
    for (int p = 0; p < 3; ++p) {
        const std::int32_t w = p ? (width + 1) / 2 : width;
        const std::int32_t h = p ? (height + 1) / 2 : height;
        const std::int32_t sx = p ? dx / 2 : dx, sy = p ? dy / 2 : dy;
        std::vector<std::uint8_t>& plane = planes[p];
        plane.assign(std::size_t(w) * std::size_t(h), p ? 128 : 16);
        if (frame.data[p])
            for (std::int32_t y = std::max(0, -sy); y < std::min(h, h - sy); ++y) {
                const std::int32_t x0 = std::max(0, -sx), x1 = std::min(w, w - sx);
                if (x1 > x0)
                    std::memcpy(plane.data() + std::size_t(y) * std::size_t(w) + std::size_t(x0),
                                frame.data[p] + std::ptrdiff_t(y + sy) * frame.linesize[p] + x0 +
                                    sx,
                                std::size_t(x1 - x0));
            }
        view.data[p] = plane.data();
        view.linesize[p] = w;
    }
    return view;
}

// Leaves out the fields whose motion is far from the picture's travel (a field on a plain stripe
// matches anywhere along it), unless that would leave none.
static void KeepAgreeingMotions(LocalMotions& motions, const Travel& travel,
                                std::int32_t tolerance) {
    const int count = vs_vector_size(&motions);
    int agreeing = 0;
    auto agrees = [&](const LocalMotion* lm) {
        return lm && std::abs(lm->v.x + travel.dx) <= tolerance &&
               std::abs(lm->v.y + travel.dy) <= tolerance;
    };
    for (int i = 0; i < count; ++i)
        agreeing += agrees(static_cast<LocalMotion*>(vs_vector_get(&motions, i)));
    if (agreeing == 0 || agreeing == count)
        return;
    LocalMotions kept;
    vs_vector_init(&kept, agreeing);
    for (int i = 0; i < count; ++i)
        if (auto* lm = static_cast<LocalMotion*>(vs_vector_get(&motions, i)); agrees(lm))
            vs_vector_append_dup(&kept, lm, sizeof(LocalMotion));
    vs_vector_del(&motions);
    motions = kept;
}

} // namespace stabilise_prealign

struct CStabilizeProxy::Library {
    VSMotionDetect* detect = nullptr;
    VSTransformData* transform = nullptr;
    VSTransformations* transforms = nullptr;
    FILE* file = nullptr;
    // The analysis's pre-alignment of strong shake: the estimate of each frame's travel, the offset
    // by which the detector's view of the current frame is moved and that view's planes.
    stabilise_prealign::CoarseMotion coarse;
    std::array<std::int32_t, 2> offset{0, 0};
    bool strong = false; // an offset was needed
    std::vector<std::uint8_t> view[3];
};

CStabilizeProxy::CStabilizeProxy() : m_Lib(std::make_unique<Library>()) {
    vs_log = LibraryLog;
}

CStabilizeProxy::~CStabilizeProxy() {
    EndAnalysis();
    EndPass();
}

double CStabilizeProxy::AngleFromDegrees(std::int32_t degrees) {
    return degrees == -1 ? -1.0 : degrees * 3.141592653589793 / 180;
}

void CStabilizeProxy::ApplyAppParameters() {
    m_Shakiness = base::GetAppParameterInt("StabShakiness", m_Shakiness);
    m_Accuracy = base::GetAppParameterInt("StabAccuracy", m_Accuracy);
    m_StepSize = base::GetAppParameterInt("StabStepSize", m_StepSize);
    m_Algo = base::GetAppParameterInt("StabAlgo", m_Algo);
    m_ContrastThreshold = base::GetAppParameterDouble("StabContrastThreshold", m_ContrastThreshold);
    m_Show = base::GetAppParameterInt("StabShow", m_Show);
    m_VirtualTripod = base::GetAppParameterInt("StabVirtualTripod", m_VirtualTripod);
    m_Smoothing = base::GetAppParameterInt("StabSmoothing", m_Smoothing);
    m_CamPathAlgo = base::GetAppParameterInt("StabCamPathAlgo", m_CamPathAlgo);
    m_MaxShift = base::GetAppParameterInt("StabMaxShift", m_MaxShift);
    m_MaxAngle = AngleFromDegrees(base::GetAppParameterInt("StabMaxAngle", -1));
    m_Crop = base::GetAppParameterInt("StabCrop", m_Crop);
    m_Invert = base::GetAppParameterInt("StabInvert", m_Invert);
    m_Relative = base::GetAppParameterInt("StabRelative", m_Relative);
    m_Zoom = base::GetAppParameterInt("StabZoom", m_Zoom);
    m_OptZoom = base::GetAppParameterInt("StabOptZoom", m_OptZoom);
    m_ZoomSpeed = base::GetAppParameterDouble("StabZoomSpeed", m_ZoomSpeed);
    m_SmoothZoom = base::GetAppParameterInt("StabSmoothZoom", m_SmoothZoom);
    m_InterpolType = base::GetAppParameterInt("StabInterpolType", m_InterpolType);
    m_SimpleMotionCalculation =
        base::GetAppParameterInt("StabSimpleMotionCalculation", m_SimpleMotionCalculation);
}

bool CStabilizeProxy::Start1Stabilization(const std::string& folder) {
    EndAnalysis();
    m_Lib->detect = static_cast<VSMotionDetect*>(calloc(1, sizeof(VSMotionDetect)));
    if (!m_Lib->detect)
        return false;
    VSFrameInfo info;
    vsFrameInfoInit(&info, m_Width, m_Height, PF_YUV420P);
    VSMotionDetectConfig conf = vsMotionDetectGetDefaultConfig("vidstabdetect");
    conf.shakiness = m_Shakiness;
    conf.accuracy = m_Accuracy;
    conf.stepSize = m_StepSize;
    conf.algo = m_Algo;
    conf.contrastThreshold = m_ContrastThreshold;
    conf.show = m_Show;
    conf.virtualTripod = m_VirtualTripod;
    int r = vsMotionDetectInit(m_Lib->detect, &conf, &info);
    if (r != VS_OK) {
        QC_LOG_ERROR("vsMotionDetectInit failed: %d", r);
        free(m_Lib->detect);
        m_Lib->detect = nullptr;
        return false;
    }
    // A unique name made with O_EXCL and mode 0600: the folder is shared by every run.
    std::string path = folder + "vid_stab_XXXXXX.stat";
    int fd = mkstemps(path.data(), 5);
    m_Lib->file = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!m_Lib->file) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(path.c_str());
        }
        QC_LOG_ERROR("Stat file creating failed: %s", path.c_str());
        return false;
    }
    m_StatPath = path;
    m_Lib->coarse.Reset();
    m_Lib->offset = {0, 0};
    m_Lib->strong = false;
    r = vsPrepareFile(m_Lib->detect, m_Lib->file);
    if (r != VS_OK) {
        QC_LOG_ERROR("vsPrepareFile failed: %d", r);
        return false;
    }
    return true;
}

bool CStabilizeProxy::ProcessStep1Video(media::Object* object) {
    if (!m_Lib->detect || !m_Lib->file)
        return false;
    VSFrame frame{};
    if (!DescribeFrame(object, m_Width, m_Height, frame))
        return false;
    // A shake beyond the detector's reach: the detector sees the frame moved back by an offset
    // that leaves it a travel it can follow, and the offset is added to what it measures.
    using namespace stabilise_prealign;
    const Travel travel = m_Lib->coarse.Next(frame.data[0], frame.linesize[0], m_Width, m_Height);
    const std::int32_t reach = LibraryReach(m_Width, m_Height);
    const std::array<std::int32_t, 2> previous = m_Lib->offset;
    m_Lib->offset = {FollowOffset(previous[0], travel.dx, reach * 3 / 4, m_Width / 4),
                     FollowOffset(previous[1], travel.dy, reach * 3 / 4, m_Height / 4)};
    if (m_Lib->offset[0] != 0 || m_Lib->offset[1] != 0)
        frame =
            ShiftedView(frame, m_Width, m_Height, m_Lib->offset[0], m_Lib->offset[1], m_Lib->view);
    LocalMotions motions;
    int r = vsMotionDetection(m_Lib->detect, &motions, &frame);
    if (r != VS_OK) {
        QC_LOG_ERROR("vsMotionDetection failed: %d", r);
        return false;
    }
    // vid.stab's vector points from a field's place in this frame back to the previous one.
    const std::int32_t ox = m_Lib->offset[0], oy = m_Lib->offset[1];
    for (int i = 0; i < vs_vector_size(&motions); ++i)
        if (auto* lm = static_cast<LocalMotion*>(vs_vector_get(&motions, i))) {
            lm->v.x -= ox - previous[0];
            lm->v.y -= oy - previous[1];
            lm->f.x += ox;
            lm->f.y += oy;
        }
    // Once a shake went beyond the detector's reach, the fields that disagree with the travel
    // are left out (a clip that never needed the offset keeps vid.stab's own measurements).
    m_Lib->strong = m_Lib->strong || ox != 0 || oy != 0;
    if (travel.clear && m_Lib->strong)
        KeepAgreeingMotions(motions, travel, std::max(3 * travel.accuracy, reach / 3));
    r = vsWriteToFile(m_Lib->detect, m_Lib->file, &motions);
    vs_vector_del(&motions);
    if (r != VS_OK) {
        QC_LOG_ERROR("vsWriteToFile failed: %d", r);
        return false;
    }
    return true;
}

void CStabilizeProxy::EndAnalysis() {
    if (m_Lib->file)
        fclose(m_Lib->file);
    m_Lib->file = nullptr;
    if (m_Lib->detect) {
        vsMotionDetectionCleanup(m_Lib->detect);
        free(m_Lib->detect);
    }
    m_Lib->detect = nullptr;
}

bool CStabilizeProxy::Start2Stabilization() {
    EndPass();
    m_Lib->transform = static_cast<VSTransformData*>(calloc(1, sizeof(VSTransformData)));
    m_Lib->transforms = static_cast<VSTransformations*>(calloc(1, sizeof(VSTransformations)));
    if (!m_Lib->transform || !m_Lib->transforms)
        return false;
    VSFrameInfo src, dest;
    vsFrameInfoInit(&src, m_Width, m_Height, PF_YUV420P);
    vsFrameInfoInit(&dest, m_Width, m_Height, PF_YUV420P);
    VSTransformConfig conf = vsTransformGetDefaultConfig("vidstabtransform");
    conf.smoothing = EffectiveSmoothing();
    conf.camPathAlgo = VSCamPathAlgo(m_CamPathAlgo);
    conf.maxShift = m_MaxShift;
    conf.maxAngle = m_MaxAngle;
    conf.crop = VSBorderType(m_Crop);
    conf.invert = m_Invert;
    conf.relative = EffectiveRelative();
    conf.zoom = double(m_Zoom);
    conf.optZoom = m_OptZoom;
    conf.zoomSpeed = m_ZoomSpeed;
    conf.smoothZoom = m_SmoothZoom;
    conf.interpolType = VSInterpolType(m_InterpolType);
    conf.simpleMotionCalculation = m_SimpleMotionCalculation;
    conf.storeTransforms = 0;
    vsTransformationsInit(m_Lib->transforms);
    int r = vsTransformDataInit(m_Lib->transform, &conf, &src, &dest);
    if (r != VS_OK) {
        QC_LOG_ERROR("vsTransformDataInit failed: %d", r);
        free(m_Lib->transform);
        m_Lib->transform = nullptr;
        return false;
    }
    FILE* file = m_StatPath.empty() ? nullptr : fopen(m_StatPath.c_str(), "r");
    if (!file) {
        QC_LOG_ERROR("Stat file opening failed: %s", m_StatPath.c_str());
        return false;
    }
    VSManyLocalMotions many;
    r = vsReadLocalMotionsFile(file, &many);
    if (r == VS_OK) {
        r = vsLocalmotions2Transforms(m_Lib->transform, &many, m_Lib->transforms);
        for (int i = 0; i < vs_vector_size(&many); ++i) {
            auto* lm = static_cast<LocalMotions*>(vs_vector_get(&many, i));
            if (lm)
                vs_vector_del(lm);
        }
        vs_vector_del(&many);
        if (r != VS_OK) {
            QC_LOG_ERROR("vsLocalmotions2Transforms failed: %d", r);
            fclose(file);
            return false;
        }
    } else {
        QC_LOG_ERROR("vsReadLocalMotionsFile failed: %d", r);
        if (!vsReadOldTransforms(m_Lib->transform, file, m_Lib->transforms)) {
            QC_LOG_ERROR("vsReadOldTransforms failed: %d", 0);
            fclose(file);
            return false;
        }
    }
    fclose(file);
    r = vsPreprocessTransforms(m_Lib->transform, m_Lib->transforms);
    if (r != VS_OK) {
        QC_LOG_ERROR("vsPreprocessTransforms failed: %d", r);
        return false;
    }
    return true;
}

bool CStabilizeProxy::TransformFrame(media::Object* object) {
    if (!m_Lib->transform || !m_Lib->transforms)
        return true;
    VSFrame frame{};
    if (!DescribeFrame(object, m_Width, m_Height, frame))
        return true;
    vsTransformPrepare(m_Lib->transform, &frame, &frame);
    vsDoTransform(m_Lib->transform, vsGetNextTransform(m_Lib->transform, m_Lib->transforms));
    vsTransformFinish(m_Lib->transform);
    return true;
}

void CStabilizeProxy::EndPass() {
    if (m_Lib->transform) {
        vsTransformDataCleanup(m_Lib->transform);
        free(m_Lib->transform);
    }
    m_Lib->transform = nullptr;
    if (m_Lib->transforms) {
        vsTransformationsCleanup(m_Lib->transforms);
        free(m_Lib->transforms);
    }
    m_Lib->transforms = nullptr;
}

} // namespace qc
