/*
 * Finds faces in an 8-bit grey picture with dlib's frontal detector and fits a fixed number of
 * landmark points to each. LoadModel must succeed before Detect can, and both take the same lock,
 * so a model is never swapped during a detection. dlib reports errors by throwing; both methods
 * turn standard exceptions into E_FAIL.
 */
#include "platform/media/analysis/FaceLandmarker.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/serialize.h>

#include "platform/media/core/Frames.h"

namespace media {

namespace {

// Refuses folders, devices and oversized files before dlib opens them; a size equal to the cap
// passes.
bool IsLoadableFile(const std::string& path, std::uint64_t cap) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           std::uint64_t(st.st_size) <= cap;
}

class CFaceLandmarker final : public IFaceLandmarker {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IFaceLandmarker);
        return Object::Query(iid);
    }

    Result LoadModel(std::string_view path) override {
        std::lock_guard lock(m_Lock);
        // The old model goes first, so after a failed load Detect answers E_FAIL and does not run
        // on the previous model.
        m_Predictor.reset();
        const std::string file(path);
        // An embedded NUL would end the path early in stat and name another file.
        if (file.empty() || file.find('\0') != std::string::npos ||
            !IsLoadableFile(file, kMaxFaceModelBytes))
            return E_INVALIDARG;
        try {
            auto predictor = std::make_unique<dlib::shape_predictor>();
            std::ifstream in(file, std::ios::binary);
            if (!in)
                return E_FAIL;
            dlib::deserialize(*predictor, in);
            // Detect sizes its result by this count, so a model with another number of points is
            // refused.
            if (predictor->num_parts() != unsigned(kFacePointCount))
                return E_FAIL;
            // The detector does not depend on the model file, so it is built once and kept across
            // loads.
            if (!m_Detector)
                m_Detector = std::make_unique<dlib::frontal_face_detector>(
                    dlib::get_frontal_face_detector());
            m_Predictor = std::move(predictor);
            return S_OK;
        } catch (const std::exception&) {
            return E_FAIL;
        }
    }

    Result Detect(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                  std::int32_t stride, std::int32_t pointCount,
                  std::vector<std::int32_t>* result) override {
        // Widening before abs keeps the most negative stride from overflowing; negative strides
        // are valid for bottom-up rows.
        if (!pixels || !result || width < 1 || height < 1 || width > kMaxFrameDimension ||
            height > kMaxFrameDimension || std::abs(std::int64_t(stride)) < width ||
            pointCount != kFacePointCount)
            return E_INVALIDARG;
        std::lock_guard lock(m_Lock);
        if (!m_Predictor || !m_Detector)
            return E_FAIL;
        try {
            dlib::array2d<unsigned char> image(height, width);
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* row = pixels + std::int64_t(y) * stride;
                for (int x = 0; x < width; ++x)
                    image[y][x] = row[x];
            }
            std::vector<dlib::rectangle> faces;
            std::vector<dlib::rect_detection> found;
            (*m_Detector)(image, found, 0.0);
            for (const dlib::rect_detection& d : found)
                if (d.detection_confidence >= kFaceDetectionThreshold)
                    faces.push_back(d.rect);
            std::vector<std::int32_t> points;
            // Room for at least one face, which the no-face fill below also needs.
            points.reserve(std::max<std::size_t>(faces.size(), 1) * kFacePointCount * 2);
            for (const dlib::rectangle& face : faces) {
                const dlib::full_object_detection shape = (*m_Predictor)(image, face);
                if (shape.num_parts() != unsigned(kFacePointCount))
                    continue;
                for (unsigned i = 0; i < shape.num_parts(); ++i) {
                    points.push_back(std::int32_t(shape.part(i).x()));
                    points.push_back(std::int32_t(shape.part(i).y()));
                }
            }
            // No face still yields one full block, 136 values of -1 for 68 points.
            if (points.empty())
                points.assign(std::size_t(kFacePointCount) * 2, -1);
            *result = std::move(points);
            return S_OK;
        } catch (const std::exception&) {
            // The result is assigned last, so a throw leaves the caller's vector unchanged.
            return E_FAIL;
        }
    }

private:
    std::mutex m_Lock;
    std::unique_ptr<dlib::frontal_face_detector> m_Detector;
    std::unique_ptr<dlib::shape_predictor> m_Predictor;
};

} // namespace

Ref<Object> CreateFaceLandmarker() {
    // With nothrow a failed allocation gives Adopt a null pointer instead of throwing.
    return Ref<Object>::Adopt(static_cast<IFaceLandmarker*>(new (std::nothrow) CFaceLandmarker()));
}

} // namespace media
