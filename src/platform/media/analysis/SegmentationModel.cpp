/*
 * Cuts objects out of a picture with a pair of ONNX networks run by OpenCV on the CPU. LoadModel
 * reads, checks and imports both halves; PrepareImageSegmentation runs the encoder on a picture
 * and keeps its embedding; ProcessImageSegmentation feeds that embedding with points and a box to
 * the decoder and writes an 8-bit mask. The calls must come in that order, but one prepared
 * picture serves many Process calls as long as size and aspect stay the same. DrawContours turns a
 * mask into outlines and needs no model.
 */
#include "platform/media/analysis/SegmentationModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/media/analysis/OnnxModelCheck.h"
#include "platform/media/core/Frames.h"
#include "platform/win/BoundedFile.h"
#include "platform/win/Log.h"

namespace media {

namespace {

// ---- the graph inputs of an ONNX file (names and declared dimensions) -------------------------
// A minimal reader of the protobuf wire format: ModelProto.graph (7) → GraphProto.input (11) and
// .initializer (5, whose names are not inputs) → ValueInfoProto.name (1), .type (2) →
// TypeProto.tensor_type (1) → .shape (2) → TensorShapeProto.dim (1) → .dim_value (1).

struct GraphInput {
    std::string name;
    // In the order of the file, so for a picture input they read batch, channels, height, width.
    std::vector<std::int64_t> dims; // -1 where the dimension is not fixed
};

// Gives the inputs a caller has to supply, in file order. The result is nullopt when the model has
// no graph or when the model, the graph, an initialiser or an input is cut short; an input without
// a shape comes back with empty dims.
std::optional<std::vector<GraphInput>> ReadGraphInputs(std::string_view model) {
    std::string_view graph;
    if (!ForEachOnnxField(model,
                          [&](std::uint32_t f, int t, std::string_view b, std::uint64_t) {
                              if (f == 7 && t == 2)
                                  graph = b;
                          }) ||
        graph.empty())
        return std::nullopt;
    std::vector<GraphInput> inputs;
    // Collected during the walk and applied after it, because the fields of a message may come in
    // any order and an input can precede the initialiser of the same name.
    std::vector<std::string> initialisers;
    bool ok = true;
    ok = ForEachOnnxField(graph, [&](std::uint32_t f, int t, std::string_view b, std::uint64_t) {
        if (t != 2)
            return;
        if (f == 5) {
            // The walk stands left of ok so that it runs even after an earlier failure, while the
            // failure is kept.
            ok =
                ForEachOnnxField(b,
                                 [&](std::uint32_t tf, int tt, std::string_view tb, std::uint64_t) {
                                     if (tf == 8 && tt == 2)
                                         initialisers.emplace_back(tb);
                                 }) &&
                ok;
        } else if (f == 11) {
            GraphInput in;
            ok = ForEachOnnxField(
                     b,
                     [&](std::uint32_t vf, int vt, std::string_view vb, std::uint64_t) {
                         if (vt != 2)
                             return;
                         if (vf == 1)
                             in.name = std::string(vb);
                         if (vf != 2)
                             return;
                         ForEachOnnxField(vb, [&](std::uint32_t tf, int tt, std::string_view tb,
                                                  std::uint64_t) {
                             if (tf != 1 || tt != 2)
                                 return;
                             ForEachOnnxField(tb, [&](std::uint32_t sf, int st, std::string_view sb,
                                                      std::uint64_t) {
                                 if (sf != 2 || st != 2)
                                     return;
                                 ForEachOnnxField(sb, [&](std::uint32_t df, int dt,
                                                          std::string_view db, std::uint64_t) {
                                     if (df != 1 || dt != 2)
                                         return;
                                     // Stays -1 for a symbolic dimension, which has no dim_value,
                                     // and for values above 2^40. A negative dim_value reads as a
                                     // huge unsigned number and so ends up as -1 too.
                                     std::int64_t dim = -1;
                                     ForEachOnnxField(db, [&](std::uint32_t xf, int xt,
                                                              std::string_view, std::uint64_t xv) {
                                         if (xf == 1 && xt == 0 && xv <= std::uint64_t(1) << 40)
                                             dim = std::int64_t(xv);
                                     });
                                     in.dims.push_back(dim);
                                 });
                             });
                         });
                     }) &&
                 ok;
            inputs.push_back(std::move(in));
        }
    });
    if (!ok)
        return std::nullopt;
    // ONNX files may list weights among the graph inputs as well; without this step the encoder's
    // first input could be a weight instead of the picture.
    std::erase_if(inputs, [&](const GraphInput& in) {
        return std::find(initialisers.begin(), initialisers.end(), in.name) != initialisers.end();
    });
    return inputs;
}

// The pointer refers into inputs and is valid while that vector is unchanged; null when no input
// has the name.
const GraphInput* FindInput(const std::vector<GraphInput>& inputs, std::string_view name) {
    for (const GraphInput& in : inputs)
        if (in.name == name)
            return &in;
    return nullptr;
}

// ---- the model object ------------------------------------------------------------------------

constexpr float kMean[3] = {123.675f, 116.28f, 103.53f};
// Both tables are on the 0 to 255 scale and follow the order of the network's planes, red first. A
// red value of 255 becomes (255 - 123.675) / 58.395, about 2.25.
constexpr float kDeviation[3] = {58.395f, 57.12f, 57.375f};

// Holds the two networks and the state of the last prepared picture. m_loaded guards the networks
// and their sizes, m_prepared guards the embedding; both are cleared before work starts and set
// after it has succeeded.
class CSegmentationModel final : public ISegmentationModel {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(ISegmentationModel);
        return Object::Query(iid);
    }

    void SelectDevice(std::int32_t adapter) override { m_adapter = adapter; }

    // Returns 0 when loaded, or 100 when loaded with a negative variant. Failures are 1 for an
    // empty path, 3 for files that are missing, unreadable or too large, 4 for contents that do
    // not fit, and 5 for any other exception.
    std::int32_t LoadModel(const std::string& basePath, std::int32_t variant) override {
        // Cleared first, so a failed load leaves the object refusing work instead of running the
        // former networks under the new path.
        m_loaded = false;
        m_prepared = false;
        m_path = basePath;
        if (basePath.empty())
            return 1;
        try {
            // One file alone may use the whole cap of the pair, so the sum is tested separately.
            static constexpr qc::fsutil::FileCap kCap{kMaxModelPairBytes, "segmentation model"};
            const std::string encoderPath = basePath + "1", decoderPath = basePath + "2";
            std::uint64_t encoderSize = 0, decoderSize = 0;
            // Sizes are compared before anything is read, so an oversized pair costs no memory.
            if (!qc::fsutil::CheckRegularFile(encoderPath, kCap, &encoderSize) ||
                !qc::fsutil::CheckRegularFile(decoderPath, kCap, &decoderSize) ||
                encoderSize + decoderSize > kMaxModelPairBytes) {
                QC_LOG_ERROR("%s: the model pair is missing, not regular files or larger than "
                             "%ju bytes together",
                             basePath.c_str(), std::uintmax_t(kMaxModelPairBytes));
                return 3;
            }
            std::string encoderBytes, decoderBytes;
            // The sum is tested again on the bytes read, since a file can change after its size
            // was taken.
            if (!qc::fsutil::ReadRegularFile(encoderPath, kCap, encoderBytes) ||
                !qc::fsutil::ReadRegularFile(decoderPath, kCap, decoderBytes) ||
                encoderBytes.size() + decoderBytes.size() > kMaxModelPairBytes)
                return 3;
            // One total runs through both halves: an encoder declaring 1000 MiB and a decoder
            // declaring 600 MiB are refused together, as 1600 is past the 1536 MiB limit.
            std::uint64_t declared = 0;
            const std::pair<const std::string*, const std::string*> halves[] = {
                {&encoderPath, &encoderBytes}, {&decoderPath, &decoderBytes}};
            // This has to come before readNetFromONNX, which allocates and reads by the declared
            // dimensions.
            for (const auto& [path, bytes] : halves)
                if (const OnnxModelCheck check = CheckOnnxModel(*bytes, declared); !check) {
                    QC_LOG_ERROR("%s: not a model the program can read: %s", path->c_str(),
                                 check.reason.c_str());
                    return 4;
                }
            const auto encoderInputs = ReadGraphInputs(encoderBytes);
            const auto decoderInputs = ReadGraphInputs(decoderBytes);
            if (!encoderInputs || !decoderInputs || encoderInputs->empty())
                return 4;
            // The encoder's first input is taken as the picture; the empty test above makes
            // front() valid.
            const std::vector<std::int64_t>& dims = encoderInputs->front().dims;
            // The picture must be four-dimensional with three channels and a fixed height and
            // width. An open dimension is -1 and fails the test for less than 1. The batch
            // dimension may be open, as one picture is fed at a time.
            if (dims.size() != 4 || dims[1] != 3 || dims[2] < 1 || dims[3] < 1 ||
                dims[2] > kMaxFrameDimension || dims[3] > kMaxFrameDimension)
                return 4;
            // ProcessImageSegmentation sets these three inputs by name, so a decoder without them
            // is turned down at load time.
            for (const char* name : {"image_embeddings", "point_coords", "point_labels"})
                if (!FindInput(*decoderInputs, name))
                    return 4;
            // These inputs are optional, and Process supplies those the decoder has. A failure
            // further down leaves m_loaded false, so the flags are not used then.
            m_hasMaskInput = FindInput(*decoderInputs, "mask_input") != nullptr;
            m_hasMaskFlag = FindInput(*decoderInputs, "has_mask_input") != nullptr;
            m_hasOriginalSize = FindInput(*decoderInputs, "orig_im_size") != nullptr;
            // Imported into locals and moved to the members once both are good, so the members do
            // not end up with halves of two different models.
            cv::dnn::Net encoder, decoder;
            try {
                encoder = cv::dnn::readNetFromONNX(encoderBytes.data(), encoderBytes.size());
                decoder = cv::dnn::readNetFromONNX(decoderBytes.data(), decoderBytes.size());
            } catch (const cv::Exception&) {
                // An import error means unsuitable contents and gives 4; other exceptions, such as
                // running out of memory, go to the outer handler and give 5.
                return 4;
            }
            if (encoder.empty() || decoder.empty())
                return 4;
            encoder.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
            encoder.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
            decoder.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
            decoder.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
            m_encoder = std::move(encoder);
            m_decoder = std::move(decoder);
            m_netHeight = int(dims[2]);
            m_netWidth = int(dims[3]);
            m_variant = variant;
            // Set last, when networks, sizes and flags all belong to the same model.
            m_loaded = true;
        } catch (const std::exception&) {
            return 5;
        }
        return m_variant < 0 ? 100 : 0;
    }

    // Scales the picture into the network's input, normalises it and runs the encoder. Returns the
    // code of State() if no model is ready, 4 for bad arguments or an unexpected embedding, 5 for
    // an exception and 0 when prepared.
    std::int32_t PrepareImageSegmentation(std::int32_t width, std::int32_t height,
                                          std::int32_t sourceStride, const std::uint8_t* source,
                                          std::int32_t, std::uint8_t*,
                                          std::int32_t aspect) override {
        // From here until success Process refuses to run, so an embedding of the former picture is
        // not used for a new one.
        m_prepared = false;
        if (const std::int32_t state = State())
            return state;
        // Four bytes a pixel: a width of 640 needs a stride of at least 2560 either way. The
        // stride is widened before abs because the lowest 32-bit value has no positive
        // counterpart.
        if (width < 1 || height < 1 || width > kMaxFrameDimension || height > kMaxFrameDimension ||
            !source || std::abs(std::int64_t(sourceStride)) < std::int64_t(width) * 4)
            return 4;
        try {
            cv::Mat rgb(height, width, CV_32FC3);
            for (int y = 0; y < height; ++y) {
                // A negative stride walks upwards in memory, so source must point at the picture's
                // first row, not at the lowest address.
                const std::uint8_t* s = source + std::ptrdiff_t(y) * sourceStride;
                float* d = rgb.ptr<float>(y);
                for (int x = 0; x < width; ++x) {
                    // Reverses the colour bytes from blue first to red first and drops the fourth
                    // byte.
                    d[3 * x] = float(s[4 * x + 2]);
                    d[3 * x + 1] = float(s[4 * x + 1]);
                    d[3 * x + 2] = float(s[4 * x]);
                }
            }
            const cv::Size used = UsedSize(width, height, aspect != 0);
            cv::Mat resized;
            cv::resize(rgb, resized, used, 0, 0, cv::INTER_LINEAR);
            const int shape[4] = {1, 3, m_netHeight, m_netWidth};
            // Starts as zeros, and what the picture does not cover to the right and below stays
            // zero, which is the mean colour after normalisation. With a 1024x1024 network, a
            // 1920x1080 picture kept in aspect fills rows 0 to 575.
            cv::Mat blob(4, shape, CV_32F, cv::Scalar(0));
            for (int c = 0; c < 3; ++c) {
                float* plane = blob.ptr<float>(0, c);
                for (int y = 0; y < used.height; ++y) {
                    const float* r = resized.ptr<float>(y);
                    // Rows step by the network's width, not by used.width, so the padding columns
                    // are passed over.
                    float* d = plane + std::size_t(y) * std::size_t(m_netWidth);
                    for (int x = 0; x < used.width; ++x)
                        d[x] = (r[3 * x + c] - kMean[c]) / kDeviation[c];
                }
            }
            m_encoder.setInput(blob);
            // The matrix forward() returns can share memory with the network, so a copy is kept
            // for the later decoder runs.
            m_embedding = m_encoder.forward().clone();
        } catch (const std::exception&) {
            return 5;
        }
        // Process reads sizes 2 and 3 of the embedding to shape the mask input, which needs four
        // dimensions.
        if (m_embedding.dims != 4 || m_embedding.size[0] != 1)
            return 4;
        // Process compares its arguments with these, because the embedding and the scaling of
        // points depend on them.
        m_width = width;
        m_height = height;
        m_aspect = aspect != 0;
        m_prepared = true;
        return 0;
    }

    // Builds the prompt, runs the decoder, picks one mask and turns its logits into bytes. Returns
    // the code of State(), 4 for bad arguments or a picture that is not the prepared one, 6 for an
    // exception, 7 for output of an unusable shape and 0 on success. The target is written after
    // all of these checks, so a failure leaves it untouched.
    std::int32_t ProcessImageSegmentation(std::int32_t width, std::int32_t height,
                                          std::int32_t targetStride, std::uint8_t* target,
                                          const float* include, std::int32_t includeCount,
                                          const float* exclude, std::int32_t excludeCount,
                                          const float* box, std::int32_t boxFloats,
                                          std::int32_t aspect, double* threshold,
                                          double delta) override {
        if (const std::int32_t state = State())
            return state;
        constexpr std::int32_t kMaxPoints = 1 << 16;
        // The counts are in points of two floats each, while boxFloats counts floats and must be 0
        // or 4. The target has one byte a pixel, so its stride need only reach the width.
        if (!m_prepared || width != m_width || height != m_height || (aspect != 0) != m_aspect ||
            !target || std::abs(std::int64_t(targetStride)) < width || includeCount < 0 ||
            excludeCount < 0 || includeCount > kMaxPoints || excludeCount > kMaxPoints ||
            (includeCount && !include) || (excludeCount && !exclude) ||
            (boxFloats != 0 && boxFloats != 4) || (boxFloats && !box))
            return 4;
        const cv::Size used = UsedSize(width, height, m_aspect);
        cv::Mat logits;
        try {
            // Three include points, two exclude points and a box give 5 + 2 = 7 entries; without
            // the box there is one filler entry, so 6. This must match the number of add calls
            // below, which write without a bounds test.
            const int n = includeCount + excludeCount + (boxFloats ? 2 : 1);
            const int coordShape[3] = {1, n, 2}, labelShape[2] = {1, n};
            cv::Mat coords(3, coordShape, CV_32F), labels(2, labelShape, CV_32F);
            float* c = coords.ptr<float>();
            float* l = labels.ptr<float>();
            int k = 0;
            // Points come as fractions of the picture and become pixels of the part it covers in
            // the network's input: u = 0.5 with a used width of 1024 gives 512. Scaling by the
            // full network size would shift points on padded pictures.
            auto add = [&](float u, float v, float label) {
                c[2 * k] = u * float(used.width);
                c[2 * k + 1] = v * float(used.height);
                l[k++] = label;
            };
            for (int i = 0; i < includeCount; ++i)
                add(include[2 * i], include[2 * i + 1], 1);
            for (int i = 0; i < excludeCount; ++i)
                add(exclude[2 * i], exclude[2 * i + 1], 0);
            // Labels 2 and 3 mark the box's first and second corner, next to 1 for include and 0
            // for exclude.
            if (boxFloats) {
                add(box[0], box[1], 2);
                add(box[2], box[3], 3);
            } else {
                // Without a box the decoder gets a filler point labelled -1, so the prompt is not
                // empty even with no points given.
                add(0, 0, -1);
            }
            m_decoder.setInput(m_embedding, "image_embeddings");
            m_decoder.setInput(coords, "point_coords");
            m_decoder.setInput(labels, "point_labels");
            if (m_hasMaskInput) {
                // The mask input has four times the embedding's height and width, for example
                // 256x256 for 64x64. It is all zeros, and the flag below is 0 to match.
                const int maskShape[4] = {1, 1, 4 * m_embedding.size[2], 4 * m_embedding.size[3]};
                m_decoder.setInput(cv::Mat(4, maskShape, CV_32F, cv::Scalar(0)), "mask_input");
            }
            if (m_hasMaskFlag) {
                const int one[1] = {1};
                m_decoder.setInput(cv::Mat(1, one, CV_32F, cv::Scalar(0)), "has_mask_input");
            }
            if (m_hasOriginalSize) {
                const int two[1] = {2};
                cv::Mat size(1, two, CV_32F);
                // Height goes first, then width.
                size.ptr<float>()[0] = float(height);
                size.ptr<float>()[1] = float(width);
                m_decoder.setInput(size, "orig_im_size");
            }
            std::vector<cv::Mat> outputs;
            std::vector<cv::String> names = m_decoder.getUnconnectedOutLayersNames();
            const bool hasScores =
                std::find(names.begin(), names.end(), "iou_predictions") != names.end();
            const bool hasMasks = std::find(names.begin(), names.end(), "masks") != names.end();
            // Asking by name fixes the order, so outputs[0] holds the masks and outputs[1], if
            // present, the scores. A decoder without an output called masks is read through its
            // first unconnected output.
            if (hasMasks) {
                names = {"masks"};
                if (hasScores)
                    names.push_back("iou_predictions");
            } else {
                names.resize(std::min<std::size_t>(names.size(), 1));
            }
            m_decoder.forward(outputs, names);
            if (outputs.empty() || outputs[0].dims != 4 || outputs[0].size[0] != 1 ||
                outputs[0].size[1] < 1)
                return 7;
            int best = 0;
            // Scores are used if there is exactly one per mask; otherwise the first mask is taken.
            // On a tie the earlier one wins: 0.7, 0.9, 0.9 picks index 1.
            if (outputs.size() > 1 && int(outputs[1].total()) == outputs[0].size[1]) {
                const float* s = outputs[1].ptr<float>();
                for (int i = 1; i < outputs[0].size[1]; ++i)
                    if (s[i] > s[best])
                        best = i;
            }
            // A view of the chosen mask's memory inside outputs, without a copy. ToPictureSize
            // returns a matrix of its own, so logits stays valid after outputs is gone.
            cv::Mat chosen(outputs[0].size[2], outputs[0].size[3], CV_32F,
                           outputs[0].ptr<float>(0, best));
            logits = ToPictureSize(chosen, width, height, used);
        } catch (const std::exception&) {
            return 6;
        }
        if (logits.empty())
            return 7;
        const double t = threshold ? *threshold : 0.0;
        for (int y = 0; y < height; ++y) {
            const float* v = logits.ptr<float>(y);
            std::uint8_t* d = target + std::ptrdiff_t(y) * targetStride;
            for (int x = 0; x < width; ++x) {
                // A positive delta gives a soft edge rising from the threshold to threshold +
                // delta: with threshold 0 and delta 2, a logit of 1 gives 0.5 and the byte 128.
                // Otherwise the edge is hard, and a logit equal to the threshold gives 0.
                if (delta > 0) {
                    const double a = std::clamp((double(v[x]) - t) / delta, 0.0, 1.0);
                    d[x] = std::uint8_t(std::lround(a * 255.0));
                } else {
                    d[x] = double(v[x]) > t ? 255 : 0;
                }
            }
        }
        return 0;
    }

    // Traces the edges of a mask and writes them as an 8-bit picture. A negative thickness fills
    // the shapes as well, a negative style also traces the edges of holes, and a style of 2 or -2
    // keeps an unfilled line outside the shape. Bad arguments leave the target as it is.
    void DrawContours(std::int32_t width, std::int32_t height, std::int32_t sourceStride,
                      const std::uint8_t* source, std::int32_t targetStride, std::uint8_t* target,
                      std::int32_t thickness, std::int32_t style) override {
        if (width < 1 || height < 1 || !source || !target ||
            std::abs(std::int64_t(sourceStride)) < width ||
            std::abs(std::int64_t(targetStride)) < width)
            return;
        try {
            // The source is copied in full, as 0 or 255 split at 127, before the target is
            // written, so both may be the same buffer.
            cv::Mat shape(height, width, CV_8U);
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* s = source + std::ptrdiff_t(y) * sourceStride;
                std::uint8_t* d = shape.ptr<std::uint8_t>(y);
                for (int x = 0; x < width; ++x)
                    d[x] = s[x] > 127 ? 255 : 0;
            }
            std::vector<std::vector<cv::Point>> contours;
            // Works on a clone because some OpenCV releases alter the picture passed in, and shape
            // is read again below.
            cv::findContours(shape.clone(), contours, style < 0 ? cv::RETR_LIST : cv::RETR_EXTERNAL,
                             cv::CHAIN_APPROX_NONE);
            cv::Mat lines(height, width, CV_8U, cv::Scalar(0));
            // A thickness of 0 still draws a line one pixel wide; 32767 is the most OpenCV
            // accepts.
            const int th = std::clamp(std::abs(thickness), 1, 32767);
            if (thickness < 0)
                cv::drawContours(lines, contours, -1, cv::Scalar(255), cv::FILLED, cv::LINE_8);
            // Also runs after filling, so a filled shape grows outwards by about half the line's
            // width.
            cv::drawContours(lines, contours, -1, cv::Scalar(255), th, cv::LINE_8);
            const bool outsideOnly = std::abs(style) == 2;
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* l = lines.ptr<std::uint8_t>(y);
                const std::uint8_t* s = shape.ptr<std::uint8_t>(y);
                std::uint8_t* d = target + std::ptrdiff_t(y) * targetStride;
                for (int x = 0; x < width; ++x)
                    d[x] = outsideOnly && thickness >= 0 && s[x] ? 0 : l[x];
            }
        } catch (const std::exception&) {
            // A failure gives an empty picture, not leftovers of the target's former contents.
            for (int y = 0; y < height; ++y)
                std::memset(target + std::ptrdiff_t(y) * targetStride, 0, std::size_t(width));
        }
    }

private:
    // Gives 0 when a model is ready and 1 when no path is set. A failed load gives 2 if no model
    // was loaded before, or 3 if an earlier one is still held in m_encoder.
    std::int32_t State() const {
        if (m_path.empty())
            return 1;
        if (!m_loaded)
            return m_encoder.empty() ? 2 : 3;
        return 0;
    }

    // The part of the network's picture the source covers.
    cv::Size UsedSize(int width, int height, bool aspect) const {
        // Without aspect the picture is stretched over the whole input, so there is no padding.
        if (!aspect)
            return {m_netWidth, m_netHeight};
        // The smaller ratio makes both sides fit: 1920x1080 in 1024x1024 scales by 0.5333 to
        // 1024x576. Width and height must be above 0, which the callers have tested.
        const double scale =
            std::min(double(m_netWidth) / double(width), double(m_netHeight) / double(height));
        // The lower clamp matters for very thin pictures: 4000x1 would round to a height of 0,
        // which cannot be resized to.
        return {std::clamp(int(std::lround(width * scale)), 1, m_netWidth),
                std::clamp(int(std::lround(height * scale)), 1, m_netHeight)};
    }

    // Logits of the picture's size: taken as they are, or resized from the network's picture.
    static cv::Mat ToPictureSize(const cv::Mat& logits, int width, int height, cv::Size used,
                                 int netWidth, int netHeight) {
        // Decoders that scale to the picture themselves end here. The clone is needed because the
        // caller passes a view into the decoder's output.
        if (logits.cols == width && logits.rows == height)
            return logits.clone();
        // Anything else must cover the network's picture at a whole fraction of its size.
        if (logits.cols < 1 || logits.rows < 1 || netWidth % logits.cols ||
            netHeight % logits.rows || netWidth / logits.cols != netHeight / logits.rows)
            return {};
        // A 256x256 mask for a 1024x1024 network passes with factor 4 on both sides, while a width
        // of 300 leaves a remainder and gives an empty matrix, which Process reports as 7.
        cv::Mat full;
        if (logits.cols == netWidth && logits.rows == netHeight)
            full = logits;
        else
            cv::resize(logits, full, cv::Size(netWidth, netHeight), 0, 0, cv::INTER_LINEAR);
        cv::Mat out;
        // Cuts off the padding before scaling to the picture; with it left in, the mask would be
        // squeezed and no longer line up.
        cv::resize(full(cv::Rect(0, 0, used.width, used.height)), out, cv::Size(width, height), 0,
                   0, cv::INTER_LINEAR);
        return out;
    }
    cv::Mat ToPictureSize(const cv::Mat& logits, int width, int height, cv::Size used) const {
        return ToPictureSize(logits, width, height, used, m_netWidth, m_netHeight);
    }

    std::int32_t m_adapter = -1;
    std::int32_t m_variant = 0;
    // Kept even when loading fails, so that State() can tell a failed load from no path at all.
    std::string m_path;
    bool m_loaded = false;
    bool m_prepared = false;
    // The aspect choice of the prepared picture, which Process must repeat.
    bool m_aspect = false;
    bool m_hasMaskInput = false, m_hasMaskFlag = false, m_hasOriginalSize = false;
    // Taken from the encoder's declared input; UsedSize and ToPictureSize both measure against it.
    int m_netWidth = 0, m_netHeight = 0;
    int m_width = 0, m_height = 0;
    cv::dnn::Net m_encoder, m_decoder;
    // Encoder output for the prepared picture; meaningful while m_prepared is true.
    cv::Mat m_embedding;
};

} // namespace

// The new object has no model yet, so Prepare and Process return 1 until LoadModel has been given
// a path.
Ref<Object> CreateSegmentationModel() {
    return Ref<Object>::Adopt(static_cast<ISegmentationModel*>(new CSegmentationModel()));
}

} // namespace media
