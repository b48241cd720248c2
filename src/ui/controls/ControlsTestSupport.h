#pragma once
// Test helpers of the shared controls: a resource folder of the test's own, solid pictures and
// pixel reads, a parent window that records what its controls tell it, and a pane of one colour.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/resources/ResourceStore.h"
#include "platform/gfx/Image.h"
#include "platform/win/WinTypes.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/headless/Harness.h"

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

// The parent of the controls under test: it records every message it receives (Recorder) and,
// apart, the notifications that reach its own handling, that is those the control let through after
// its reflection.
class TestPage : public wk::test::Recorder {
public:
    std::vector<UINT> commandCodes; // WM_COMMAND codes the control let through
    std::vector<UINT> notifyCodes;  // WM_NOTIFY codes the control let through

    BOOL Create(const RECT& r = RECT{0, 0, 400, 300}) {
        return CreateEx(0, "Page", "", wk::WS_POPUP | wk::WS_VISIBLE, r, nullptr, 0);
    }
    int Passed(UINT code) const {
        int n = 0;
        for (UINT c : commandCodes)
            n += c == code;
        return n;
    }
    int PassedNotify(UINT code) const {
        int n = 0;
        for (UINT c : notifyCodes)
            n += c == code;
        return n;
    }

protected:
    BOOL OnCommand(WPARAM w, LPARAM l) override {
        if (wk::test::Recorder::OnCommand(w, l))
            return TRUE;
        commandCodes.push_back(HIWORD(w));
        return FALSE;
    }
    BOOL OnNotify(WPARAM w, LPARAM l, LRESULT* result) override {
        if (wk::test::Recorder::OnNotify(w, l, result))
            return TRUE;
        if (const auto* hdr = reinterpret_cast<const wk::NMHDR*>(l))
            notifyCodes.push_back(hdr->code);
        return FALSE;
    }
};

// A drawn window of one colour.
class Pane : public wk::Wnd {
public:
    explicit Pane(COLORREF c) : color(c) {}
    COLORREF color;

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg != wk::WM_PAINT)
            return wk::Wnd::WindowProc(msg, w, l);
        wk::PaintCanvas dc(this);
        RECT r{};
        GetClientRect(&r);
        dc.FillSolidRect(r, color);
        return 0;
    }
};

} // namespace qc::ui::test
