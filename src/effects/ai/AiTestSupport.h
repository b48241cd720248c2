#pragma once
// Fixtures of the AI effects' tests: stand-ins of the media layer's style component and face
// detector registered in place of the real classes, the model catalogue and file choosers, and a
// synthetic 68-point face.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "effects/ai/StyleModels.h"
#include "platform/media/analysis/FaceLandmarker.h"
#include "platform/media/analysis/StyleTransfer.h"
#include "platform/media/core/ClassRegistry.h"

namespace qc::aitest {

// What the stand-in style component saw.
struct StyleSpyLog {
    int created = 0;
    bool failCreate = false;
    std::int32_t loadResult = 0;
    std::vector<std::pair<std::string, int>> loads; // path, mode
    std::vector<std::pair<int, int>> sizes;         // Stylize width, height
    std::vector<std::uint8_t> keep;
};

// Stylises by inverting B, G and R (alpha kept).
class CStyleSpy final : public media::IStyleTransfer {
public:
    explicit CStyleSpy(std::shared_ptr<StyleSpyLog> log) : m_Log(std::move(log)) {}
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::IStyleTransfer);
        return Object::Query(iid);
    }
    std::int32_t LoadModel(std::string_view path, std::int32_t mode) override {
        m_Log->loads.emplace_back(std::string(path), mode);
        return m_Log->loadResult;
    }
    media::Result Stylize(std::int32_t w, std::int32_t h, std::int32_t ss, const std::uint8_t* s,
                          std::int32_t ts, std::uint8_t* t, std::uint8_t keep) override {
        m_Log->sizes.emplace_back(w, h);
        m_Log->keep.push_back(keep);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = s + std::int64_t(y) * ss + x * 4;
                std::uint8_t* q = t + std::int64_t(y) * ts + x * 4;
                q[0] = std::uint8_t(255 - p[0]);
                q[1] = std::uint8_t(255 - p[1]);
                q[2] = std::uint8_t(255 - p[2]);
                q[3] = p[3];
            }
        return S_OK;
    }
    media::Result SelectDevice(std::string_view) override { return S_OK; }

private:
    std::shared_ptr<StyleSpyLog> m_Log;
};

struct StyleSpyScope {
    std::shared_ptr<StyleSpyLog> log = std::make_shared<StyleSpyLog>();
    StyleSpyScope() {
        auto l = log;
        media::RegisterClass(media::CLSID_StyleTransfer, [l]() -> media::Ref<media::Object> {
            ++l->created;
            if (l->failCreate)
                return {};
            return media::Ref<media::Object>::Adopt(
                static_cast<media::IStyleTransfer*>(new CStyleSpy(l)));
        });
    }
    ~StyleSpyScope() { media::RegisterClass(media::CLSID_StyleTransfer, nullptr); }
};

// The stand-in detector: answers the queued results in turn (the last one again when the queue
// runs out).
struct FaceFakeLog {
    int created = 0, detections = 0;
    media::Result loadResult = S_OK, detectResult = S_OK;
    std::vector<std::vector<std::int32_t>> answers;
    std::vector<std::uint8_t> lastGrey;
};

class CFaceFake final : public media::IFaceLandmarker {
public:
    explicit CFaceFake(std::shared_ptr<FaceFakeLog> log) : m_Log(std::move(log)) {}
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::IFaceLandmarker);
        return Object::Query(iid);
    }
    media::Result LoadModel(std::string_view) override { return m_Log->loadResult; }
    media::Result Detect(const std::uint8_t* pixels, std::int32_t w, std::int32_t h,
                         std::int32_t stride, std::int32_t, std::vector<std::int32_t>* r) override {
        ++m_Log->detections;
        m_Log->lastGrey.clear();
        for (int y = 0; y < h; ++y)
            m_Log->lastGrey.insert(m_Log->lastGrey.end(), pixels + std::int64_t(y) * stride,
                                   pixels + std::int64_t(y) * stride + w);
        if (m_Log->detectResult != S_OK)
            return m_Log->detectResult;
        if (!m_Log->answers.empty()) {
            *r = m_Log->answers.front();
            if (m_Log->answers.size() > 1)
                m_Log->answers.erase(m_Log->answers.begin());
        }
        return S_OK;
    }

private:
    std::shared_ptr<FaceFakeLog> m_Log;
};

struct FaceFakeScope {
    std::shared_ptr<FaceFakeLog> log = std::make_shared<FaceFakeLog>();
    FaceFakeScope() {
        auto l = log;
        media::RegisterClass(media::CLSID_FaceLandmarker, [l]() -> media::Ref<media::Object> {
            ++l->created;
            return media::Ref<media::Object>::Adopt(
                static_cast<media::IFaceLandmarker*>(new CFaceFake(l)));
        });
    }
    ~FaceFakeScope() { media::RegisterClass(media::CLSID_FaceLandmarker, nullptr); }
};

class CatalogueScope : public effects::ai::IStyleModelCatalogue {
public:
    std::vector<effects::ai::StyleModelRecord> records;
    std::vector<effects::ai::StyleModelRecord>& Records() override { return records; }
};

struct ChooserScope : effects::ai::IAiFileChooser {
    std::vector<std::vector<std::string>> answers; // one per dialog; none left: cancelled
    std::vector<std::string> filters;
    std::vector<std::uint32_t> flags;
    std::optional<std::vector<std::string>> ChooseFiles(const std::string& filter,
                                                        std::uint32_t f) override {
        filters.push_back(filter);
        flags.push_back(f);
        if (answers.empty())
            return std::nullopt;
        auto a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

// An upright face: eye corners at y = top, P39 and P42 at +-e of x, the nose line vertical.
inline std::vector<std::int32_t> Face(int cx, int top, int e = 20) {
    std::vector<std::int32_t> p(136, 0);
    auto set = [&](int n, int x, int y) {
        p[std::size_t(n) * 2] = x;
        p[std::size_t(n) * 2 + 1] = y;
    };
    for (int n = 0; n < 68; ++n)
        set(n, cx, top + e);
    set(8, cx, top + 5 * e);
    set(27, cx, top);
    set(30, cx, top + e * 3 / 2);
    set(33, cx, top + 2 * e);
    set(36, cx - 3 * e, top);
    set(39, cx - e, top);
    set(42, cx + e, top);
    set(45, cx + 3 * e, top);
    set(51, cx, top + 3 * e);
    return p;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    qc::test::WriteFileBytes(path, bytes);
}

} // namespace qc::aitest
