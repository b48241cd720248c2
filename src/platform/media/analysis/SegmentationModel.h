#pragma once
// The segmentation model object: cuts one region out of a picture from prompts (include and
// exclude points, a box) with a segment-anything network pair over OpenCV's DNN module.
//
// Model files. LoadModel takes the base path "<folder>/<name>.<code>" and reads "<base>1" as the
// encoder and "<base>2" as the decoder, both ONNX, with the names and shapes of the usual
// segment-anything export:
// - encoder: its first input is the picture, float NCHW [1, 3, Sh, Sw], RGB normalised with the
//   mean (123.675, 116.28, 103.53) and deviation (58.395, 57.12, 57.375) per channel; its first
//   output is the embedding. The declared Sh and Sw (read from the file's graph) set the resize, so
//   a small network loads as well as a real one (1024 x 1024); a file that declares no fixed size
//   is refused.
// - decoder: inputs "image_embeddings", "point_coords" [1, N, 2] (pixels of the network's picture),
//   "point_labels" [1, N] (1 include, 0 exclude, 2 and 3 the box's corners, -1 a padding point
//   when there is no box), and, where the network declares them, "mask_input" [1, 1, 4h, 4w]
//   (zeros), "has_mask_input" [1] (0) and "orig_im_size" [2] (H, W); outputs "masks" (logits
//   [1, K, h', w']) and "iou_predictions" ([1, K]; with K > 1 the best-scored mask is taken).
//   Masks of the picture's own size (an export that resizes inside) are taken as they are; masks
//   of the network's size divided by a whole factor (the same for both sides) cover the network's
//   picture and are resized back (bilinear: to the network's size, the padding of the aspect-kept
//   resize cut off, then to the picture's size); any other size is refused (7).
// A pair whose two files together hold more than kMaxModelPairBytes is refused before a byte is
// read, and each file's tensors are checked against the data they hold (OnnxModelCheck.h) before
// OpenCV's importer reads it. Only CPU processing exists here: a GPU request (a negative
// variant number) loads on the CPU and answers 100.
//
// Pictures are 32-bit BGRA rows; strides may be negative (bottom-up rows). Aspect correction 1
// keeps the picture's proportions (the longest side to the network's size, the rest padded with
// zeros after normalising, as the export expects), 0 stretches it to the network's size. Resizes
// are OpenCV's bilinear over floats (half-pixel centres, edge pixels repeated).
//
// Masks: a byte per pixel, 255 inside. With delta > 0 the logit ramps from *threshold (0) to
// *threshold + delta (255), rounded; with delta 0 or less it is 255 above *threshold, else 0.
// The threshold is read, never written.
//
// DrawContours traces the outer borders of the 8-bit picture (bytes above 127 are inside; a
// negative style traces every border, holes included) and draws them into a cleared target at
// the thickness |thickness| pixels (at least 1), 255 on a line. A negative thickness fills the
// traced shapes as well; style ±2 keeps only the part of the lines outside the shape (contours
// around a cut-out); other styles draw the lines centred on the border.
//
// Results, as the callers rely on them: LoadModel 0 loaded, 100 loaded on the CPU although the GPU
// was asked, 1 empty path, 3 a model file missing or refused, 4 a file that does not read as a
// network of the expected form, 5 an exception while loading. PrepareImageSegmentation and
// ProcessImageSegmentation: 0 success, 1 no model path, 2 no model, 3 not loaded, 4 bad sizes or
// arguments (and, for Process, no prepared picture of that size), 5 an exception in the encoder,
// 6 an exception in the decoder, 7 a mask the network gave of an unusable size (nothing written).

#include <cstdint>
#include <string>

#include "platform/media/core/Object.h"

namespace media {

inline constexpr GUID CLSID_SegmentationModel{
    0x9DD17AD2, 0x0EFF, 0x4492, {0x99, 0x84, 0xDF, 0x71, 0xBB, 0x0B, 0xC1, 0x9F}};
inline constexpr GUID IID_ISegmentationModel{
    0xF11EFF1C, 0x8BCC, 0x4563, {0x99, 0x84, 0xDF, 0x71, 0xBB, 0x0B, 0xC1, 0x9F}};

// The most bytes the encoder and decoder of one pair hold together: what the importer can parse and
// turn into a network within a few GiB of memory (it keeps the file, its parsed tensors and the
// network's blobs at once).
constexpr std::uint64_t kMaxModelPairBytes = std::uint64_t(3) << 29;

class ISegmentationModel : public virtual Object {
public:
    static constexpr GUID IID = IID_ISegmentationModel;
    // -1 the default device; remembered only (the DNN runs on the CPU).
    virtual void SelectDevice(std::int32_t adapter) = 0;
    virtual std::int32_t LoadModel(const std::string& basePath, std::int32_t variant) = 0;
    virtual std::int32_t PrepareImageSegmentation(std::int32_t width, std::int32_t height,
                                                  std::int32_t sourceStride,
                                                  const std::uint8_t* source,
                                                  std::int32_t targetStride, std::uint8_t* target,
                                                  std::int32_t aspect) = 0;
    // Points are (x, y) pairs normalised to the picture; box is x0, y0, x1, y1 (boxFloats 4) or
    // none (0). The mask's W bytes of each row go to target + y * targetStride.
    virtual std::int32_t ProcessImageSegmentation(std::int32_t width, std::int32_t height,
                                                  std::int32_t targetStride, std::uint8_t* target,
                                                  const float* include, std::int32_t includeCount,
                                                  const float* exclude, std::int32_t excludeCount,
                                                  const float* box, std::int32_t boxFloats,
                                                  std::int32_t aspect, double* threshold,
                                                  double delta) = 0;
    virtual void DrawContours(std::int32_t width, std::int32_t height, std::int32_t sourceStride,
                              const std::uint8_t* source, std::int32_t targetStride,
                              std::uint8_t* target, std::int32_t thickness, std::int32_t style) = 0;
};

Ref<Object> CreateSegmentationModel();

} // namespace media
