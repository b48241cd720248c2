/*
 * Walks the protobuf bytes of an ONNX model and compares what each visited tensor declares with
 * the data it carries, without building anything. CheckOnnxModel finds the graph, then hands
 * initialisers and the tensors in node attributes to one CTensorCheck, which counts elements and
 * stored values and adds the size to a running total. That total belongs to the caller, so several
 * models can share one limit. The first failure sets the reason, and tensors after it are skipped.
 */
#include "platform/media/analysis/OnnxModelCheck.h"

#include <algorithm>

namespace media {

namespace {

// TensorProto fields.
enum : std::uint32_t {
    kDims = 1,
    kDataType = 2,
    kFloatData = 4,
    kInt32Data = 5,
    kStringData = 6,
    kInt64Data = 7,
    kName = 8,
    kRawData = 9,
    kDoubleData = 10,
    kUint64Data = 11,
    kDataLocation = 14,
};

// Bytes of one element in raw data, values per element in the typed fields, and the typed field
// that holds them; 0 bytes for strings and unknown types.
struct TypeInfo {
    std::uint32_t bytes = 0;
    std::uint32_t values = 1;
    std::uint32_t field = 0;
};

// A complex number takes two typed values per element, so complex64 is 8 raw bytes or 2 entries of
// float_data. Small integers and the 16-bit floats share int32_data, one entry each, whatever
// their raw width.
TypeInfo InfoOf(std::uint64_t type) {
    switch (type) {
    case 1: // float
        return {4, 1, kFloatData};
    case 2: // uint8
    case 3: // int8
    case 9: // bool
        return {1, 1, kInt32Data};
    case 4:  // uint16
    case 5:  // int16
    case 10: // float16
    case 16: // bfloat16
        return {2, 1, kInt32Data};
    case 6: // int32
        return {4, 1, kInt32Data};
    case 7: // int64
        return {8, 1, kInt64Data};
    case 11: // double
        return {8, 1, kDoubleData};
    case 12: // uint32
        return {4, 1, kUint64Data};
    case 13: // uint64
        return {8, 1, kUint64Data};
    case 14: // complex64
        return {8, 2, kFloatData};
    case 15: // complex128
        return {16, 2, kDoubleData};
    default:
        return {};
    }
}

// Values in a packed field: fixed-size ones for float and double, varints for the others.
bool PackedCount(std::uint32_t field, std::string_view bytes, std::uint64_t& count) {
    if (field == kFloatData || field == kDoubleData) {
        const std::size_t size = field == kFloatData ? 4 : 8;
        // A size that is no whole number of values is malformed: 20 bytes of floats count as 5,
        // but 22 bytes are refused.
        if (bytes.size() % size)
            return false;
        count += bytes.size() / size;
        return true;
    }
    // Varints differ in length, so they have to be decoded to be counted. The count adds to what
    // earlier fields of the same tensor gave.
    COnnxWire wire(bytes);
    for (std::uint64_t v = 0; !wire.AtEnd(); ++count)
        if (!wire.Varint(v))
            return false;
    return true;
}

class CTensorCheck {
public:
    explicit CTensorCheck(std::uint64_t& declared) : m_declared(declared) {}

    bool Tensor(std::string_view tensor) {
        std::uint64_t type = 0, elements = 1, location = 0;
        // Indexed by field number; the largest one counted is 11, so 16 slots are enough.
        std::uint64_t typedValues[16] = {};
        std::string_view raw, name;
        bool hasRaw = false, ok = true, overflow = false;
        // Multiplies one dimension into elements, dividing first so that the product stays within
        // 2^62 and cannot wrap. A zero dimension makes the count 0, and a tensor with no
        // dimensions keeps the starting 1, a scalar.
        const auto dim = [&](std::uint64_t d) {
            if (std::int64_t(d) < 0)
                ok = false;
            else if (d != 0 && elements > (std::uint64_t(1) << 62) / d)
                overflow = true;
            else
                elements *= d;
        };
        const bool read = ForEachOnnxField(
            tensor, [&](std::uint32_t f, int t, std::string_view b, std::uint64_t v) {
                if (f == kDims && t == 0) {
                    dim(v);
                } else if (f == kDims && t == 2) {
                    COnnxWire packed(b);
                    // Testing ok here ends the loop at the first negative dimension or cut varint.
                    for (std::uint64_t d = 0; ok && !packed.AtEnd();)
                        packed.Varint(d) ? dim(d) : void(ok = false);
                } else if (f == kDataType && t == 0) {
                    type = v;
                } else if (f == kRawData && t == 2) {
                    raw = b, hasRaw = true;
                } else if (f == kName && t == 2) {
                    name = b;
                } else if (f == kDataLocation && t == 0) {
                    location = v;
                } else if (f == kFloatData || f == kInt32Data || f == kInt64Data ||
                           f == kDoubleData || f == kUint64Data) {
                    // A typed value: one per field when unpacked (varint, 32- or 64-bit), many when
                    // packed.
                    if (t == 2)
                        ok = PackedCount(f, b, typedValues[f]) && ok;
                    else
                        ++typedValues[f];
                }
            });
        // The label is built after the walk because the name may come after any other field.
        const std::string label =
            name.empty() ? std::string("a tensor") : "the tensor \"" + std::string(name) + "\"";
        if (!read || !ok)
            return Fail(label + " is not well formed");
        if (location == 1)
            return Fail(label + " keeps its data in an outside file");
        if (overflow)
            return Fail(label + " declares more elements than any model holds");
        const TypeInfo info = InfoOf(type);
        if (info.bytes == 0)
            return true; // strings and types the importer refuses by itself
        // This product can wrap, for instance 2^62 elements of 4 bytes give 0. The comparison of
        // elements with 2^62 / info.bytes comes first in the condition below and refuses such
        // counts before the wrapped value matters.
        const std::uint64_t bytes = elements * info.bytes;
        if (elements > (std::uint64_t(1) << 62) / info.bytes ||
            bytes > kMaxOnnxTensorBytes - std::min(m_declared, kMaxOnnxTensorBytes))
            return Fail(label + " takes the model's tensors past " +
                        std::to_string(kMaxOnnxTensorBytes >> 20) + " MiB");
        m_declared += bytes;
        if (hasRaw) {
            // Raw data takes precedence over typed values. A 2x2 float tensor needs 16 bytes here,
            // so one with 4 is refused.
            if (raw.size() != bytes)
                return Fail(label + " declares " + std::to_string(elements) +
                            " elements but holds " + std::to_string(raw.size()) + " bytes");
            return true;
        }
        const std::uint64_t values = typedValues[info.field];
        // Three complex64 elements need 6 floats. A tensor with neither raw nor typed data passes
        // here if its element count is 0.
        if (values != elements * info.values)
            return Fail(label + " declares " + std::to_string(elements) + " elements but holds " +
                        std::to_string(values) + " values");
        return true;
    }

    // Returns false so that callers can record a reason and fail in one expression. The first
    // reason stays, so a tensor's own message is not replaced by that of the node around it.
    bool Fail(std::string reason) {
        if (m_reason.empty())
            m_reason = std::move(reason);
        return false;
    }
    const std::string& Reason() const { return m_reason; }

private:
    // The caller's total, which must outlive this object.
    std::uint64_t& m_declared;
    std::string m_reason;
};

} // namespace

OnnxModelCheck CheckOnnxModel(std::string_view model, std::uint64_t& declaredBytes) {
    CTensorCheck check(declaredBytes);
    std::string_view graph;
    bool ok =
        ForEachOnnxField(model, [&](std::uint32_t f, int t, std::string_view b, std::uint64_t) {
            if (f == 7 && t == 2)
                graph = b;
        });
    if (!ok)
        return {false, "the model is not well formed"};
    // GraphProto: node (1) → NodeProto.attribute (5) → AttributeProto.t (5) and .tensors (10);
    // initializer (5).
    ok = ForEachOnnxField(
             graph,
             [&](std::uint32_t f, int t, std::string_view b, std::uint64_t) {
                 // The visitor cannot stop the walk, so after a failure it skips the remaining
                 // fields. The outer expression reads ok after the walk has ended, which is why it
                 // stands to the right of the call.
                 if (!ok || t != 2)
                     return;
                 if (f == 5) {
                     ok = check.Tensor(b);
                 } else if (f == 1) {
                     const bool node = ForEachOnnxField(b, [&](std::uint32_t nf, int nt,
                                                               std::string_view nb, std::uint64_t) {
                         if (!ok || nf != 5 || nt != 2)
                             return;
                         const bool attribute = ForEachOnnxField(
                             nb, [&](std::uint32_t af, int at, std::string_view ab, std::uint64_t) {
                                 if (ok && (af == 5 || af == 10) && at == 2)
                                     ok = check.Tensor(ab);
                             });
                         // Fail runs if the attribute's own bytes are cut. The trailing ok keeps a
                         // failure found in a tensor inside it.
                         ok = (attribute || check.Fail("a node's attribute is not well formed")) &&
                              ok;
                     });
                     ok = (node || check.Fail("a node is not well formed")) && ok;
                 }
             }) &&
         ok;
    // No reason is recorded when the graph's own top-level fields are cut, hence the general
    // message.
    if (!ok)
        return {false, check.Reason().empty() ? "the graph is not well formed" : check.Reason()};
    return {true, {}};
}

} // namespace media
