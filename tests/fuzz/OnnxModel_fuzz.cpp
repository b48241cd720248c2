// Fuzz target: an ONNX model from outside (one half of a segmentation pair) is checked for tensors
// that claim more than they hold, as the segmentation model does before OpenCV reads it.
#include <cstdint>
#include <string_view>

#include "platform/media/analysis/OnnxModelCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t declared = 0;
    (void)media::CheckOnnxModel(std::string_view(reinterpret_cast<const char*>(data), size),
                                declared);
    return 0;
}
