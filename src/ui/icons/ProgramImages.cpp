#include "ui/icons/ProgramImages.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "platform/window/core/ImageManager.h"

namespace qc::ui {
namespace {

constexpr std::size_t kSvgProbeBytes = 2048;

std::unique_ptr<wk::ImageManager>& ProgramImageManager() {
    static std::unique_ptr<wk::ImageManager> manager;
    return manager;
}

} // namespace

bool IsSvgData(const void* data, std::size_t size) {
    if (!data || size == 0)
        return false;
    const std::string_view bytes(static_cast<const char*>(data), size);
    const std::string_view head = bytes.substr(0, std::min(size, kSvgProbeBytes));
    const std::string_view tail = bytes.substr(size - std::min(size, kSvgProbeBytes));
    return head.find("<svg") != std::string_view::npos &&
           tail.find("</svg>") != std::string_view::npos;
}

bool IsSvgStream(std::istream& stream) {
    const std::string bytes((std::istreambuf_iterator<char>(stream)),
                            std::istreambuf_iterator<char>());
    return IsSvgData(bytes.data(), bytes.size());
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
