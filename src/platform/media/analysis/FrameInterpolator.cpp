/*
 * Builds an in-between frame by turning both inputs grey, estimating a dense motion field between
 * them, sampling each colour frame along that field and blending the two samples. Initialize fixes
 * the frame size and the flow engine and must succeed before Interpolate works. SetQuality may
 * come before or after it, because the stored level is read whenever the DIS engine is built.
 * OpenCV exceptions are caught inside the methods and come back as E_FAIL.
 */
#include "platform/media/analysis/FrameInterpolator.h"

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "platform/media/core/Frames.h"

namespace media {

namespace {

class CFrameInterpolator final : public IFrameInterpolator {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IFrameInterpolator);
        return Object::Query(iid);
    }

    Result Initialize(std::int32_t flowType, std::int32_t width, std::int32_t height, bool,
                      std::string_view) override {
        // Cleared first, so that a refused or failed set-up also disables an engine made by an
        // earlier successful call.
        m_ready = false;
        if ((flowType != kFlowFarneback && flowType != kFlowDis) || width < 1 || height < 1 ||
            width > kMaxFrameDimension || height > kMaxFrameDimension)
            return E_INVALIDARG;
        try {
            m_type = flowType;
            m_width = width;
            m_height = height;
            if (m_type == kFlowDis)
                MakeDis();
            else
                m_farneback = cv::FarnebackOpticalFlow::create();
        } catch (const cv::Exception&) {
            return E_FAIL;
        }
        m_ready = true;
        return S_OK;
    }

    // Before Initialize the level is only stored; afterwards a DIS engine is rebuilt at once,
    // while Farneback ignores it. A level of 7 becomes 3 and -1 becomes 0.
    Result SetQuality(std::int32_t quality) override {
        m_quality = std::clamp(quality, 0, 3);
        if (m_ready && m_type == kFlowDis) {
            try {
                MakeDis();
            } catch (const cv::Exception&) {
                m_ready = false;
                return E_FAIL;
            }
        }
        return S_OK;
    }

    Result Interpolate(std::int32_t width, std::int32_t height, const std::uint8_t* first,
                       std::int32_t firstPitch, const std::uint8_t* second,
                       std::int32_t secondPitch, std::uint8_t* output, std::int32_t outputPitch,
                       float fraction, std::int32_t blur) override {
        if (!m_ready)
            return E_FAIL;
        // Wrap and the final copy use the stored size while the maps use the arguments, so the two
        // must agree.
        if (width != m_width || height != m_height)
            return E_INVALIDARG;
        if (!first || !second || !output)
            return E_POINTER;
        try {
            const cv::Mat a = Wrap(first, firstPitch);
            const cv::Mat b = Wrap(second, secondPitch);
            cv::Mat ga, gb, flow;
            cv::cvtColor(a, ga, cv::COLOR_BGRA2GRAY);
            cv::cvtColor(b, gb, cv::COLOR_BGRA2GRAY);
            if (m_type == kFlowDis)
                m_dis->calc(ga, gb, flow);
            else
                m_farneback->calc(ga, gb, flow);
            const int k = KernelSize(blur);
            // A sigma of 0 lets OpenCV derive it from the kernel size.
            if (k > 1)
                cv::GaussianBlur(flow, flow, cv::Size(k, k), 0);
            // Outside 0..1 one of the blend weights below would turn negative.
            const float f = std::clamp(fraction, 0.0f, 1.0f);
            // Each output pixel p comes from p - f·F(p) in the first frame and p + (1 - f)·F(p)
            // in the second, weighted by the distance in time.
            cv::Mat mapA(height, width, CV_32FC2), mapB(height, width, CV_32FC2);
            for (int y = 0; y < height; ++y) {
                const cv::Vec2f* fr = flow.ptr<cv::Vec2f>(y);
                cv::Vec2f* ra = mapA.ptr<cv::Vec2f>(y);
                cv::Vec2f* rb = mapB.ptr<cv::Vec2f>(y);
                for (int x = 0; x < width; ++x) {
                    // With f = 0.5 and a flow of 10 to the right, output x = 45 reads x = 40 in
                    // the first frame and x = 50 in the second.
                    ra[x] = cv::Vec2f(x - f * fr[x][0], y - f * fr[x][1]);
                    rb[x] = cv::Vec2f(x + (1 - f) * fr[x][0], y + (1 - f) * fr[x][1]);
                }
            }
            cv::Mat wa, wb;
            // Positions mapped outside the frame repeat the edge pixel instead of blending in
            // black.
            cv::remap(a, wa, mapA, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
            cv::remap(b, wb, mapB, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
            cv::Mat mixed;
            cv::addWeighted(wa, 1.0 - f, wb, f, 0.0, mixed);
            // Copied row by row because the output pitch may be negative or include padding, which
            // stays untouched.
            for (int y = 0; y < m_height; ++y)
                std::copy_n(mixed.ptr(y), std::size_t(m_width) * 4,
                            output + std::ptrdiff_t(y) * outputPitch);
        } catch (const cv::Exception&) {
            return E_FAIL;
        }
        return S_OK;
    }

private:
    // A view of rows of any pitch: a negative pitch starts at the first row shown and walks up.
    cv::Mat Wrap(const std::uint8_t* plane, std::int32_t pitch) const {
        // No copy here: the cv::Mat borrows the caller's rows, so Interpolate must only read from
        // it.
        if (pitch >= 0)
            return cv::Mat(m_height, m_width, CV_8UC4, const_cast<std::uint8_t*>(plane),
                           std::size_t(pitch));
        // cv::Mat needs a positive step: copy bottom-up rows into a top-down picture.
        cv::Mat copy(m_height, m_width, CV_8UC4);
        for (int y = 0; y < m_height; ++y)
            std::copy_n(plane + std::ptrdiff_t(y) * pitch, std::size_t(m_width) * 4, copy.ptr(y));
        return copy;
    }

    // GaussianBlur needs an odd kernel size, so even values go up: 2 gives 3, 4 gives 5 and 6
    // gives 7.
    static int KernelSize(std::int32_t blur) {
        if (blur <= 1)
            return 1;
        if (blur >= 7)
            return 7;
        return blur | 1;
    }

    void MakeDis() {
        // Indexed by m_quality, which SetQuality keeps within 0..3. Levels 2 and 3 share a preset
        // and differ in the refinement below.
        static constexpr int kPresets[] = {
            cv::DISOpticalFlow::PRESET_ULTRAFAST, cv::DISOpticalFlow::PRESET_FAST,
            cv::DISOpticalFlow::PRESET_MEDIUM, cv::DISOpticalFlow::PRESET_MEDIUM};
        m_dis = cv::DISOpticalFlow::create(kPresets[m_quality]);
        // The finest setting refines the flow further.
        if (m_quality == 3)
            m_dis->setVariationalRefinementIterations(10);
    }

    bool m_ready = false;
    std::int32_t m_type = kFlowDis;
    std::int32_t m_width = 0, m_height = 0;
    std::int32_t m_quality = 2;
    // Interpolate uses the engine that m_type names; the other may be null or left from an earlier
    // Initialize.
    cv::Ptr<cv::DISOpticalFlow> m_dis;
    cv::Ptr<cv::FarnebackOpticalFlow> m_farneback;
};

} // namespace

Ref<Object> CreateFrameInterpolator() {
    return Ref<Object>::Adopt(static_cast<IFrameInterpolator*>(new CFrameInterpolator()));
}

} // namespace media
