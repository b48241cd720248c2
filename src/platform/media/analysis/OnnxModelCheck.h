#pragma once
// ONNX model files read before OpenCV's importer sees them: a minimal reader of the protobuf wire
// format, and a check of the tensors the graph declares. The importer builds each initialiser and
// each Constant node's tensor from its declared dimensions and reads that many elements from the
// data the tensor holds, trusting that the two agree; the check refuses a model where they do not,
// where a tensor's data lies in an outside file, or where the declared tensors together exceed
// kMaxOnnxTensorBytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace media {

// Bytes of tensor data the models of one pair may declare together (the size of the pair's files
// bounds it as well).
inline constexpr std::uint64_t kMaxOnnxTensorBytes = std::uint64_t(3) << 29;

// The fields of one protobuf message, in order.
class COnnxWire {
public:
    explicit COnnxWire(std::string_view message)
        : m_p(message.data()), m_end(message.data() + message.size()) {}
    bool AtEnd() const { return m_p >= m_end; }
    bool Varint(std::uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64 && m_p < m_end; shift += 7) {
            const std::uint8_t b = std::uint8_t(*m_p++);
            v |= std::uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    // The next field: its number, wire type and, for length-delimited fields, the bytes (a varint
    // field's value in value).
    bool Next(std::uint32_t& field, int& type, std::string_view& bytes, std::uint64_t& value) {
        std::uint64_t key = 0;
        if (!Varint(key))
            return false;
        field = std::uint32_t(key >> 3);
        type = int(key & 7);
        switch (type) {
        case 0:
            return Varint(value);
        case 1:
            return Skip(8);
        case 5:
            return Skip(4);
        case 2: {
            std::uint64_t n = 0;
            if (!Varint(n) || n > std::uint64_t(m_end - m_p))
                return false;
            bytes = std::string_view(m_p, std::size_t(n));
            m_p += n;
            return true;
        }
        default:
            return false;
        }
    }

private:
    bool Skip(std::size_t n) {
        if (std::size_t(m_end - m_p) < n)
            return false;
        m_p += n;
        return true;
    }
    const char* m_p;
    const char* m_end;
};

// Calls visit(field, type, bytes, value) for each field; false on a malformed message.
template <class F> bool ForEachOnnxField(std::string_view message, F&& visit) {
    COnnxWire wire(message);
    while (!wire.AtEnd()) {
        std::uint32_t field = 0;
        int type = 0;
        std::string_view bytes;
        std::uint64_t value = 0;
        if (!wire.Next(field, type, bytes, value))
            return false;
        visit(field, type, bytes, value);
    }
    return true;
}

struct [[nodiscard]] OnnxModelCheck {
    bool ok = false;
    std::string reason; // empty when accepted
    explicit operator bool() const { return ok; }
};

// Checks the graph's initialisers and its Constant nodes' tensors. The sizes of tensors already
// declared by another model of the same pair come in through declaredBytes and grow by this
// model's.
OnnxModelCheck CheckOnnxModel(std::string_view model, std::uint64_t& declaredBytes);

} // namespace media
