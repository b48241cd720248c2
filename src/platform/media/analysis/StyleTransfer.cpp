/*
 * Loads a Torch style network and repaints BGRA pictures with it on the CPU. Loading checks the
 * opened file before OpenCV parses it, and publishes the network only once everything has
 * succeeded. Stylizing turns the picture into mean-shifted float planes, runs the network, brings
 * its output to the picture's size and writes bytes back, optionally keeping the source's colours.
 * One mutex serialises loading, stylizing and device selection, and a picture can be processed
 * only after a successful load.
 */
#include "platform/media/analysis/StyleTransfer.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/media/analysis/TorchModelCheck.h"
#include "platform/media/core/Frames.h"
#include "platform/win/BoundedFile.h"
#include "platform/win/Log.h"

namespace media {

namespace {

// Subtracted on the way in and added on the way out, so both uses must share the same values. A
// network that returned its input unchanged would reproduce the picture.
constexpr double kMeanB = 103.939, kMeanG = 116.779, kMeanR = 123.68;

std::uint8_t Saturate(double v) {
    // Written as a negated comparison so that NaN also gives 0 and never reaches lround. Otherwise
    // 254.6 rounds to 255 and 300 is clamped to 255.
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255 : std::uint8_t(std::lround(v));
}

class CStyleTransfer final : public IStyleTransfer {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IStyleTransfer);
        return Object::Query(iid);
    }

    std::int32_t LoadModel(std::string_view path, std::int32_t /*mode*/) override {
        std::lock_guard lock(m_Lock);
        // The old network is dropped before the first check, so each failure return below leaves
        // the object without a model.
        m_Loaded = false;
        m_Net = cv::dnn::Net();
        const std::string file(path);
        // A string_view may hold a zero byte in the middle, where a C-string file call would end
        // the name early and open another path.
        if (file.empty() || file.find('\0') != std::string::npos)
            return E_INVALIDARG;
        // The importer trusts what the stream declares: the model is walked with our own bounds
        // first, and the importer then reads the same open file.
        static constexpr qc::fsutil::FileCap kCap{kMaxStyleModelBytes, "style model"};
        qc::fsutil::CFileHandle handle;
        std::uint64_t size = 0;
        if (const qc::fsutil::FileResult opened =
                qc::fsutil::OpenRegularFile(file, kCap, handle, &size);
            !opened) {
            QC_LOG_ERROR("%s", opened.message.c_str());
            return E_INVALIDARG;
        }
        if (const TorchModelCheck check = CheckTorchModelFile(handle.Get(), size); !check) {
            QC_LOG_ERROR("%s: not a style model the program can read: %s", file.c_str(),
                         check.reason.c_str());
            return E_FAIL;
        }
        // Opening this path reaches the file behind the descriptor even if its name now points
        // elsewhere, and starts reading at the beginning. The handle has to stay open until the
        // importer returns.
        const std::string opened = "/proc/self/fd/" + std::to_string(handle.Get());
        try {
            // The two flags select the binary Torch format and evaluation mode, in which layers
            // behave as for inference rather than training.
            cv::dnn::Net net = cv::dnn::readNetFromTorch(opened, true, true);
            if (net.empty())
                return E_FAIL;
            net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
            net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
            // Members are set only after the calls that may throw, so an exception cannot leave
            // m_Loaded true with a half-built network.
            m_Net = std::move(net);
            m_Loaded = true;
            return S_OK;
        } catch (const cv::Exception&) {
            return E_FAIL;
        } catch (const std::exception&) {
            return E_FAIL;
        }
    }

    Result Stylize(std::int32_t width, std::int32_t height, std::int32_t sourceStride,
                   const std::uint8_t* source, std::int32_t targetStride, std::uint8_t* target,
                   std::uint8_t keepColors) override {
        // Strides are widened to 64 bits before abs, because the lowest 32-bit value has no
        // positive counterpart. Either sign is accepted as long as a row fits: a width of 100
        // needs at least 400 bytes.
        if (width < 1 || height < 1 || width > kMaxFrameDimension || height > kMaxFrameDimension ||
            !source || !target || std::abs(std::int64_t(sourceStride)) < std::int64_t(width) * 4 ||
            std::abs(std::int64_t(targetStride)) < std::int64_t(width) * 4)
            return E_INVALIDARG;
        std::lock_guard lock(m_Lock);
        if (!m_Loaded)
            return E_FAIL;
        try {
            // Planar B, G, R less the means.
            const int sizes[4] = {1, 3, height, width};
            cv::Mat blob(4, sizes, CV_32F);
            float* planes = blob.ptr<float>();
            // The blob is one continuous block, so the planes lie this many floats apart. For 100
            // x 50, B starts at 0, G at 5000 and R at 10000.
            const std::size_t plane = std::size_t(width) * std::size_t(height);
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* row = source + std::int64_t(y) * sourceStride;
                float* b = planes + std::size_t(y) * width;
                float* g = b + plane;
                float* r = g + plane;
                for (int x = 0; x < width; ++x) {
                    b[x] = float(row[x * 4 + 0] - kMeanB);
                    g[x] = float(row[x * 4 + 1] - kMeanG);
                    r[x] = float(row[x * 4 + 2] - kMeanR);
                }
            }
            m_Net.setInput(blob);
            cv::Mat out = m_Net.forward();
            // Later code reads planes 0 to 2 of the first batch entry; further channels are
            // ignored.
            if (out.dims != 4 || out.size[0] < 1 || out.size[1] < 3)
                return E_FAIL;
            const int oh = out.size[2], ow = out.size[3];
            std::vector<cv::Mat> channels;
            for (int c = 0; c < 3; ++c) {
                // This header only points into the network's output; both branches below store a
                // separate copy of the plane.
                cv::Mat m(oh, ow, CV_32F, out.ptr<float>(0, c));
                if (oh != height || ow != width) {
                    cv::Mat scaled;
                    cv::resize(m, scaled, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
                    channels.push_back(scaled);
                } else {
                    channels.push_back(m.clone());
                }
            }
            const double means[3] = {kMeanB, kMeanG, kMeanR};
            // Writing starts only after inference and resizing are done, so an exception from them
            // leaves the target as it was.
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* in = source + std::int64_t(y) * sourceStride;
                std::uint8_t* row = target + std::int64_t(y) * targetStride;
                const float* p[3] = {channels[0].ptr<float>(y), channels[1].ptr<float>(y),
                                     channels[2].ptr<float>(y)};
                for (int x = 0; x < width; ++x) {
                    std::uint8_t s[3];
                    for (int c = 0; c < 3; ++c)
                        s[c] = Saturate(double(p[c][x]) + means[c]);
                    const std::uint8_t alpha = in[x * 4 + 3];
                    if (keepColors) {
                        // Both lumas are taken before any channel of the pixel is written, which
                        // also lets source and target be the same buffer with the same stride.
                        // Example: source B, G, R 50, 100, 150 has luma 109.25; a stylised grey of
                        // 200 adds 90.75, giving 141, 191, 241.
                        const double ys = 0.114 * s[0] + 0.587 * s[1] + 0.299 * s[2];
                        const double yo =
                            0.114 * in[x * 4] + 0.587 * in[x * 4 + 1] + 0.299 * in[x * 4 + 2];
                        for (int c = 0; c < 3; ++c)
                            row[x * 4 + c] = Saturate(in[x * 4 + c] + (ys - yo));
                    } else {
                        for (int c = 0; c < 3; ++c)
                            row[x * 4 + c] = s[c];
                    }
                    row[x * 4 + 3] = alpha;
                }
            }
            return S_OK;
        } catch (const cv::Exception&) {
            return E_FAIL;
        } catch (const std::exception&) {
            return E_FAIL;
        }
    }

    Result SelectDevice(std::string_view deviceName) override {
        std::lock_guard lock(m_Lock);
        m_Device.assign(deviceName);
        return S_OK;
    }

private:
    // Held for the whole of a load or a Stylize call, since setInput and forward change the shared
    // network. A load therefore waits for a running picture to finish.
    std::mutex m_Lock;
    cv::dnn::Net m_Net;
    bool m_Loaded = false;
    std::string m_Device;
};

} // namespace

Ref<Object> CreateStyleTransfer() {
    // If memory runs out, the nothrow form yields a null pointer instead of an exception, and
    // Adopt receives that null.
    return Ref<Object>::Adopt(static_cast<IStyleTransfer*>(new (std::nothrow) CStyleTransfer()));
}

} // namespace media
