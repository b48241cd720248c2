#pragma once
// Test helpers of the shared controls: a resource folder of the test's own, solid pictures and
// pixel reads.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/resources/ResourceStore.h"
#include "platform/gfx/Image.h"
#include "platform/win/WinTypes.h"

namespace qc::ui::test {

// Resources of the test: files under the test's install folder come before the embedded ones.
class ResourceFolder {
public:
    ResourceFolder()
        : m_Root(qc::test::TestRoot() / "install"),
          m_Store(std::make_unique<resources::ResourceStore>(m_Root.string() + "/")) {
        std::filesystem::create_directories(m_Root / "Resources");
        resources::ResourceStore::SetCurrent(m_Store.get());
    }
    ~ResourceFolder() { resources::ResourceStore::SetCurrent(nullptr); }
    ResourceFolder(const ResourceFolder&) = delete;
    ResourceFolder& operator=(const ResourceFolder&) = delete;

    void Put(const std::string& type, const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(m_Root / "Resources" / type);
        qc::test::WriteFileBytes(m_Root / "Resources" / type / name, bytes);
    }
    void PutPng(const std::string& name, const gfx::Image& picture) {
        std::filesystem::create_directories(m_Root / "Resources" / "PNG");
        ASSERT_TRUE(picture.SavePng((m_Root / "Resources" / "PNG" / name).string()));
    }

private:
    std::filesystem::path m_Root;
    std::unique_ptr<resources::ResourceStore> m_Store;
};

inline std::uint32_t Argb(COLORREF c) {
    return 0xFF000000u | (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) |
           GetBValue(c);
}

inline gfx::Image Solid(int width, int height, COLORREF c) {
    gfx::Image image(width, height);
    image.Fill(Argb(c));
    return image;
}

inline COLORREF At(const gfx::Image& image, int x, int y) {
    const std::uint32_t argb = image.GetPixel(x, y);
    return RGB(BYTE(argb >> 16), BYTE(argb >> 8), BYTE(argb));
}

// An SVG picture of a given natural size: a filled square.
inline std::string SvgOfSize(int width, int height, const char* fill = "#ff0000") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\"><rect width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" fill=\"" + fill + "\"/></svg>";
}

} // namespace qc::ui::test
