#pragma once
// The style transfer component: runs a fast-neural-style network (a Torch7 ".t7" file read by
// OpenCV's DNN importer) over a 32-bit picture.
//
// Network layout: the input blob is the picture's B, G, R planes (in that order, alpha dropped)
// as floats with the means 103.939 (B), 116.779 (G), 123.68 (R) subtracted, one batch of 1 x 3 x
// height x width; the output blob's three planes are B, G, R with the same means added back,
// rounded and saturated to 0..255. An output of another size is scaled back to the picture's size
// with linear interpolation. The target's alpha is the source's.
//
// Keep colours: the stylised picture's luma Y = 0.299 R + 0.587 G + 0.114 B replaces the source's,
// and the source's colour differences (each channel minus its luma) are kept: each channel of the
// result is the source's channel + (Y stylised - Y source), rounded and saturated.
//
// Load modes: 2 for the first model of a new object, 1 for a model replacing another; both load
// the same way. A model file over kMaxStyleModelBytes is refused before it is read, and the file is
// walked with bounds of our own (TorchModelCheck.h) before OpenCV's importer reads it.

#include <cstdint>
#include <string_view>

#include "platform/media/core/Object.h"

namespace media {

inline constexpr GUID CLSID_StyleTransfer{
    0x0C53091A, 0xE3C7, 0x4754, {0x90, 0x9A, 0x97, 0xCA, 0x73, 0x6A, 0x71, 0xB6}};
inline constexpr GUID IID_IStyleTransfer{
    0x1156B5E4, 0xB97B, 0x4DC0, {0x8D, 0x4B, 0x79, 0xA8, 0x15, 0xA4, 0x46, 0xBD}};

inline constexpr std::uint64_t kMaxStyleModelBytes = std::uint64_t(512) << 20;

class IStyleTransfer : public virtual Object {
public:
    static constexpr GUID IID = IID_IStyleTransfer;
    // 0 on success; E_INVALIDARG for a path that is not a regular file or over the size cap,
    // E_FAIL when the model check or the importer refuses the file. A failure leaves no model
    // loaded.
    virtual std::int32_t LoadModel(std::string_view path, std::int32_t mode) = 0;
    // width x height pixels of 4 bytes (B, G, R, A) whose rows lie stride bytes apart (negative
    // for rows stored bottom-up). E_FAIL without a model, E_INVALIDARG for a bad size or buffer;
    // the target is left untouched on failure.
    virtual Result Stylize(std::int32_t width, std::int32_t height, std::int32_t sourceStride,
                           const std::uint8_t* source, std::int32_t targetStride,
                           std::uint8_t* target, std::uint8_t keepColors) = 0;
    // The adapter by name (empty: the component's own choice). The network runs on the CPU here;
    // the name is remembered and otherwise ignored.
    virtual Result SelectDevice(std::string_view deviceName) = 0;
};

Ref<Object> CreateStyleTransfer();

} // namespace media
