#pragma once
// A scene of its own for the image object's tests: one container that is its own scene and
// project with a resource library, counting the undo snapshots it is asked for; pictures written
// as files and added to the library; a recording message presenter and scripted file chooser and
// cropping editor. Never part of the program.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "base/resources/ResourceStore.h"
#include "formats/svg/SvgData.h"
#include "formats/svg/SvgDocument.h"
#include "model/library/LibraryServices.h"
#include "model/library/LibraryStorage.h"
#include "model/library/ResourceLibrary.h"
#include "objects/image/ImageObject.h"
#include "objects/video/VideoObjectHost.h"
#include "platform/imagekit/ImageKit.h"

namespace qc::imagetest {

using Bytes = std::vector<std::uint8_t>;

// w x h BGRA from a pixel function.
template <class F> Bytes MakePixels(int w, int h, F pixel) {
    Bytes p(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = pixel(x, y); // 0xAARRGGBB
            std::uint8_t* px = &p[(std::size_t(y) * w + x) * 4];
            px[0] = std::uint8_t(c), px[1] = std::uint8_t(c >> 8), px[2] = std::uint8_t(c >> 16);
            px[3] = std::uint8_t(c >> 24);
        }
    return p;
}

inline std::string WritePng(const std::string& name, int w, int h, const Bytes& bgra) {
    Bytes out;
    EXPECT_TRUE(imgkit::EncodePng(bgra.data(), w, h, std::ptrdiff_t(w) * 4, out));
    const std::filesystem::path path = qc::test::TestRoot() / name;
    qc::test::WriteFileBytes(path, std::string(out.begin(), out.end()));
    return path.string();
}

// Left half red, right half blue.
inline std::string WriteHalves(const std::string& name, int w, int h) {
    return WritePng(name, w, h, MakePixels(w, h, [w](int x, int) {
                        return x < w / 2 ? 0xFFFF0000u : 0xFF0000FFu;
                    }));
}

inline std::string WriteText(const std::string& name, const std::string& text) {
    const std::filesystem::path path = qc::test::TestRoot() / name;
    qc::test::WriteFileBytes(path, text);
    return path.string();
}

// SVG pictures decode as the program has them decode.
inline void InstallSvgHooks() {
    SetSvgImageHooks(
        {qc::svg::IsSvgData, [](const std::uint8_t* data, std::size_t size, CBufferedImage& out) {
             qc::svg::SvgPixels picture;
             if (qc::svg::RenderSvgPixels(data, size, -1, -1, picture) != qc::svg::kSvgDrawDone ||
                 !out.Create(picture.width, picture.height, 32, false))
                 return false;
             out.CopyFromPixels(picture.bgra.data(), picture.width * 4, false);
             return true;
         }});
}

// The video objects' scene of their own, with a resource library and counted undo snapshots.
class CImageHost : public CVideoObjectHost {
public:
    int Snapshots = 0;
    std::shared_ptr<CResourceLibrary> Library;

    CImageHost() {
        qc::library::SetAppDataFolder((qc::test::TestRoot() / "appdata/").string());
        RegisterImageResourceKind();
        InstallSvgHooks();
        Library = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    }
    CImageObject* AddImage(const std::string& path = {}, CRectD rect = {0, 0, 100, 100}) {
        auto* image = static_cast<CImageObject*>(AddTop(new CImageObject()));
        image->SetStartAndDuration(0, 100, false);
        if (!path.empty()) {
            EXPECT_TRUE(image->SetResource(0, Picture(path))) << path;
        }
        image->SetRect(rect.left, rect.top, rect.right, rect.bottom);
        return image;
    }
    ResourceRef Picture(const std::string& path) {
        ResourceObjectRef resource = Library->GetOrAddImage(path);
        return ResourceRef(resource.Get());
    }
    void Snapshot(std::optional<CUndoInfo>) override { ++Snapshots; }
    std::shared_ptr<IResourceLibrary> GetResourceLibrary() const override { return Library; }
};

// The program's shipped English strings, by id.
struct ShippedStrings : qc::base::IStringGetter {
    bool GetKeyString(const std::string&, std::string&) override { return false; }
    int GetString(std::uint32_t id, std::string& text) override {
        text = qc::resources::ResourceStore::Program().LoadString(id);
        return int(text.size());
    }
};

// Records the messages shown (headline and content, with the shipped texts) and answers OK.
struct MessageRecorder {
    std::vector<std::string> shown;
    ShippedStrings strings;
    MessageRecorder() {
        qc::base::CLanguageManager::Instance().SetStringSource(&strings);
        msg::SetTaskMessagePresenter([this](const std::string& headline, const std::string& content,
                                            DWORD, wk::Wnd*, int, const std::vector<std::int32_t>&,
                                            qc::base::MessageSettings*) {
            shown.push_back(headline + "|" + content);
            return INT_PTR(1);
        });
    }
    ~MessageRecorder() {
        msg::SetTaskMessagePresenter(nullptr);
        qc::base::CLanguageManager::Instance().SetStringSource(nullptr);
    }
};

// Answers the open-file dialog with the next scripted path (nothing: cancelled).
struct ScriptedChooser : qc::library::IResourceFileChooser {
    std::vector<std::optional<std::string>> answers;
    std::vector<std::pair<std::string, DWORD>> asked;
    std::optional<std::string> ChooseFile(const std::string&, const std::string& filter,
                                          DWORD flags) override {
        asked.emplace_back(filter, flags);
        if (answers.empty())
            return std::nullopt;
        auto answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
};

// Records what the cropping editor is given and answers with a scripted rectangle.
struct RecordingCroppingEditor : IImageCroppingEditor {
    bool accept = true;
    RECT answer{0, 0, 0, 0};
    std::vector<RECT> given;
    std::vector<int> positions, shadows;
    bool Edit(CImageObject&, RECT& crop, int position, int shadow) override {
        given.push_back(crop);
        positions.push_back(position);
        shadows.push_back(shadow);
        if (accept)
            crop = answer;
        return accept;
    }
};

} // namespace qc::imagetest
