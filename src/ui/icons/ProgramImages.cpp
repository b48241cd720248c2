/*
 * Keeps one image manager for the process in a function-local static, and gives the window layer a
 * callback that draws SVG text through the svg module. The get, release and test functions share
 * that one pointer, so a get after a release makes a new manager.
 */
#include "ui/icons/ProgramImages.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/streams/MemoryStream.h"
#include "formats/svg/SvgData.h"
#include "formats/svg/SvgIcons.h"
#include "platform/window/core/ImageManager.h"

namespace qc::ui {
namespace {

std::unique_ptr<wk::ImageManager>& ProgramImageManager() {
    static std::unique_ptr<wk::ImageManager> manager;
    return manager;
}

} // namespace

bool IsSvgData(const void* data, std::size_t size) {
    return svg::IsSvgData(static_cast<const std::uint8_t*>(data), size);
}

bool IsSvgStream(std::istream& stream) {
    // Reads from the current position to the end and does not rewind, so a caller that wants to
    // parse the stream afterwards has to seek back first.
    const std::string bytes((std::istreambuf_iterator<char>(stream)),
                            std::istreambuf_iterator<char>());
    return IsSvgData(bytes.data(), bytes.size());
}

void InstallProgramSvgRasterizer() {
    wk::SetSvgRasterizer([](const std::string& text, int width, int height, gfx::Image& out) {
        // The icon documents and their store belong to one thread at a time.
        static std::mutex mutex;
        std::lock_guard lock(mutex);
        IStreamPtr stream = MemoryStream::Create(text);
        svg::SvgDocument* document = nullptr;
        const SIZE size{width, height};
        bool drawn = false;
        if (svg::LoadSvgFromStream(document, stream.get(), size) == svg::kSvgIconOk) {
            std::uint8_t* bits = nullptr;
            std::int32_t stride = 0, w = 0, h = 0;
            svg::GetSvgIconBits(document, &bits, &stride, &w, &h, size, svg::kSvgIconNormal, false);
            // The reader's picture must have exactly the size asked for; with other dimensions the
            // callback returns false.
            if (bits && w == width && h == height && out.Create(width, height)) {
                // Rows are copied singly because the reader's stride may differ from the width
                // times four, 64 bytes for 16 pixels.
                for (int y = 0; y < height; ++y)
                    std::memcpy(out.Row(y), bits + std::ptrdiff_t(y) * stride,
                                std::size_t(width) * 4);
                drawn = true;
            }
        }
        // Reached on every path, and only after the rows were copied out.
        svg::FreeSvgImage(document);
        return drawn;
    });
}

wk::ImageManager* GetProgramImageManager() {
    auto& manager = ProgramImageManager();
    if (!manager)
        manager = std::make_unique<wk::ImageManager>();
    return manager.get();
}

void ReleaseProgramImageManager() {
    auto& manager = ProgramImageManager();
    if (!manager)
        return;
    manager->RemoveAll();
    manager.reset();
}

bool HasProgramImageManager() {
    return ProgramImageManager() != nullptr;
}

} // namespace qc::ui
