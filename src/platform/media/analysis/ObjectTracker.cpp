/*
 * Follows a region by handing copies of the caller's frame buffer to an OpenCV tracker and mapping
 * the box it finds back onto the caller's points. SetFrameBuffer and SetRegion, in either order,
 * must precede Start, which clips the region to the frame and creates the tracker. After that the
 * caller redraws the buffer, calls TrackNext and reads the box with GetRegion. The start box and
 * the last found box are shared state: their ratio moves and scales the points.
 */
#include "platform/media/analysis/ObjectTracker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/tracking.hpp>
#include <opencv2/tracking/tracking_legacy.hpp>

#include "platform/media/core/Frames.h"

namespace media {

namespace {

// One interface over the current and the legacy trackers of OpenCV.
struct Follower {
    virtual ~Follower() = default;
    virtual void Init(const cv::Mat& frame, const cv::Rect2d& box) = 0;
    virtual bool Update(const cv::Mat& frame, cv::Rect2d& box) = 0;
};

// Adapts trackers that take and return whole-pixel boxes, so the start box is rounded: a left edge
// of 20.4 becomes 20. On a loss the caller's box is left as it was.
struct CurrentFollower final : Follower {
    cv::Ptr<cv::Tracker> tracker;
    explicit CurrentFollower(cv::Ptr<cv::Tracker> t) : tracker(std::move(t)) {}
    void Init(const cv::Mat& frame, const cv::Rect2d& box) override {
        tracker->init(frame, cv::Rect(cvRound(box.x), cvRound(box.y), cvRound(box.width),
                                      cvRound(box.height)));
    }
    bool Update(const cv::Mat& frame, cv::Rect2d& box) override {
        cv::Rect r;
        if (!tracker->update(frame, r))
            return false;
        box = cv::Rect2d(r);
        return true;
    }
};

struct LegacyFollower final : Follower {
    cv::Ptr<cv::legacy::Tracker> tracker;
    explicit LegacyFollower(cv::Ptr<cv::legacy::Tracker> t) : tracker(std::move(t)) {}
    void Init(const cv::Mat& frame, const cv::Rect2d& box) override {
        // These trackers report a refused region by their return value; throwing turns it into the
        // exception that Start already catches.
        if (!tracker->init(frame, box))
            throw cv::Exception(cv::Error::StsError, "init", __func__, __FILE__, __LINE__);
    }
    bool Update(const cv::Mat& frame, cv::Rect2d& box) override {
        return tracker->update(frame, box);
    }
};

// The default branch serves kTrackerCsrt, kTrackerDefault and any unknown code.
std::unique_ptr<Follower> MakeFollower(std::int32_t type) {
    switch (type) {
    case kTrackerKcf:
        return std::make_unique<CurrentFollower>(cv::TrackerKCF::create());
    case kTrackerMil:
        return std::make_unique<CurrentFollower>(cv::TrackerMIL::create());
    case kTrackerMedianFlow:
        return std::make_unique<LegacyFollower>(cv::legacy::TrackerMedianFlow::create());
    default: {
        // CSRT keeps the region's size: its scale search shrinks a region without inner texture
        // (a flat patch matches at any smaller size), and a movement map follows positions.
        cv::TrackerCSRT::Params params;
        params.number_of_scales = 1;
        return std::make_unique<CurrentFollower>(cv::TrackerCSRT::create(params));
    }
    }
}

class CObjectTracker final : public IObjectTracker {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IObjectTracker);
        return Object::Query(iid);
    }

    // After this both the buffer and the region must be set again before Start can succeed.
    Result Reset() override {
        m_follower.reset();
        m_top = nullptr;
        m_width = m_height = m_pitch = 0;
        m_points.clear();
        m_haveRegion = false;
        return S_OK;
    }

    // Keeps the pointer without copying, so the memory must stay valid while Start or TrackNext
    // may read it. The pitch is widened before abs because the smallest 32-bit value has no
    // positive counterpart. A width of 320 needs at least 1280 bytes in either direction.
    Result SetFrameBuffer(std::int32_t width, std::int32_t height, std::int32_t pitch,
                          const std::uint8_t* top) override {
        if (width < 1 || height < 1 || width > kMaxFrameDimension || height > kMaxFrameDimension ||
            std::abs(std::int64_t(pitch)) < std::int64_t(width) * 4)
            return E_INVALIDARG;
        m_width = width;
        m_height = height;
        m_pitch = pitch;
        m_top = top;
        return S_OK;
    }

    Result SetRegion(const std::vector<double>& values, std::int32_t count) override {
        if (count < 1 || values.size() < std::size_t(count) * 2)
            return E_INVALIDARG;
        // Points are gathered in a local vector, so a refused call leaves the earlier region in
        // place.
        std::vector<cv::Point2d> points;
        for (std::int32_t i = 0; i < count; ++i) {
            const double x = values[std::size_t(i) * 2], y = values[std::size_t(i) * 2 + 1];
            if (!std::isfinite(x) || !std::isfinite(y))
                return E_INVALIDARG;
            points.emplace_back(x, y);
        }
        // The bounding box of all points: (20,100), (60,140) and (40,120) give a 40 x 40 box at
        // (20,100).
        double x1 = points[0].x, x2 = x1, y1 = points[0].y, y2 = y1;
        for (const auto& p : points) {
            x1 = std::min(x1, p.x);
            x2 = std::max(x2, p.x);
            y1 = std::min(y1, p.y);
            y2 = std::max(y2, p.y);
        }
        if (x2 - x1 < 1 || y2 - y1 < 1)
            return E_INVALIDARG;
        m_points = std::move(points);
        m_start = cv::Rect2d(x1, y1, x2 - x1, y2 - y1);
        m_box = m_start;
        m_haveRegion = true;
        return S_OK;
    }

    Result Start(std::int32_t, std::int32_t type) override {
        // The old tracker goes first, so after a failed Start both TrackNext and GetRegion answer
        // E_FAIL.
        m_follower.reset();
        if (!m_haveRegion || !m_top || m_width < 1)
            return E_FAIL;
        // The box must keep an area inside the frame.
        const cv::Rect2d inside = m_start & cv::Rect2d(0, 0, m_width, m_height);
        if (inside.width < 1 || inside.height < 1)
            return E_INVALIDARG;
        try {
            // Held locally until Init succeeds, so m_follower never holds a tracker that refused
            // its region.
            auto follower = MakeFollower(type);
            follower->Init(Frame(), inside);
            m_follower = std::move(follower);
        } catch (const cv::Exception&) {
            return E_FAIL;
        }
        m_box = inside;
        // The clipped box becomes the reference for GetRegion, so that the points start at scale
        // 1, exactly where they were given.
        m_start = inside;
        return S_OK;
    }

    // A lost frame, including one on which OpenCV throws, gives S_FALSE and keeps both the tracker
    // and m_box. GetRegion then still answers the last found box, and a later call may find the
    // region again.
    Result TrackNext() override {
        if (!m_follower)
            return E_FAIL;
        if (!m_top)
            return S_FALSE;
        try {
            cv::Rect2d box;
            if (!m_follower->Update(Frame(), box) || !std::isfinite(box.x) ||
                !std::isfinite(box.y) || box.width <= 0 || box.height <= 0)
                return S_FALSE;
            m_box = box;
        } catch (const cv::Exception&) {
            return S_FALSE;
        }
        return S_OK;
    }

    Result GetRegion(std::int32_t* count, RegionArray* values) override {
        if (!count || !values)
            return E_POINTER;
        if (!m_follower)
            return E_FAIL;
        const double x1 = m_box.x, y1 = m_box.y, x2 = m_box.x + m_box.width,
                     y2 = m_box.y + m_box.height;
        values->type = kArrayR8;
        values->features = 0;
        // Four corners, clockwise from the top left, precede the points, so three given points
        // yield a count of 7 and 14 values.
        values->values = {x1, y1, x2, y1, x2, y2, x1, y2};
        // The given points keep their place relative to the box, scaled with it.
        const double sx = m_start.width > 0 ? m_box.width / m_start.width : 1.0;
        const double sy = m_start.height > 0 ? m_box.height / m_start.height : 1.0;
        for (const auto& p : m_points) {
            // With a start box at x = 20 of width 40 and a found box at x = 22 of width 44, sx is
            // 1.1 and a point at x = 40 moves to 22 + 20 x 1.1 = 44.
            values->values.push_back(x1 + (p.x - m_start.x) * sx);
            values->values.push_back(y1 + (p.y - m_start.y) * sy);
        }
        *count = std::int32_t(values->values.size() / 2);
        return S_OK;
    }

private:
    // The buffer as a top-down three-channel picture (the trackers work on BGR).
    cv::Mat Frame() const {
        // A fresh picture on each call, so the tracker works on its own pixels while the caller
        // redraws the buffer. The fourth byte of each pixel is dropped.
        cv::Mat bgr(m_height, m_width, CV_8UC3);
        for (int y = 0; y < m_height; ++y) {
            // With a pitch of -1280, row 2 starts 2560 bytes before m_top.
            const std::uint8_t* src = m_top + std::ptrdiff_t(y) * m_pitch;
            std::uint8_t* dst = bgr.ptr(y);
            for (int x = 0; x < m_width; ++x, src += 4, dst += 3) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
            }
        }
        return bgr;
    }

    // Set only by a successful Start; TrackNext and GetRegion treat null as not started.
    std::unique_ptr<Follower> m_follower;
    const std::uint8_t* m_top = nullptr;
    std::int32_t m_width = 0, m_height = 0, m_pitch = 0;
    std::vector<cv::Point2d> m_points;
    // m_start is the box the points are measured against, m_box the last one found.
    cv::Rect2d m_start, m_box;
    bool m_haveRegion = false;
};

} // namespace

Ref<Object> CreateObjectTracker() {
    return Ref<Object>::Adopt(static_cast<IObjectTracker*>(new CObjectTracker()));
}

} // namespace media
