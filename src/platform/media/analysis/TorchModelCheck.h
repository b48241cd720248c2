#pragma once
// A check of a Torch7 model file (the binary object stream torch.save writes) made before OpenCV's
// importer reads it. The importer recurses once per nested object, allocates whatever string,
// table and storage sizes the stream declares and trusts a tensor's sizes and strides against its
// storage. This walk reads the same stream with bounds of its own and refuses, with a reason, what
// the importer could not read safely:
//   - objects nested deeper than kMaxTorchNesting, or more than kMaxTorchObjects of them;
//   - strings, tables and storages that declare more than the bytes left in the file (a string
//     longer than kMaxTorchStringBytes as well);
//   - tensors of more than kMaxTorchTensorDims dimensions, negative sizes or strides, or elements
//     outside their storage; a storage of another element type;
//   - Lua functions, classes the importer does not read, an object that refers to itself while it
//     is read (the importer would read it again from the bytes that follow), and bytes after the
//     model's one object.
// Numbers are little-endian: "int" 4 bytes, "long" 8 bytes, as torch.save writes on Linux.

#include <cstdint>
#include <string>
#include <string_view>

namespace media {

inline constexpr int kMaxTorchNesting = 128;
inline constexpr std::uint32_t kMaxTorchObjects = 1u << 20;
inline constexpr std::uint32_t kMaxTorchStringBytes = 1u << 20;
inline constexpr int kMaxTorchTensorDims = 8;

struct [[nodiscard]] TorchModelCheck {
    bool ok = false;
    std::string reason; // why the model was refused; empty when accepted
    explicit operator bool() const { return ok; }
};

TorchModelCheck CheckTorchModelBytes(std::string_view bytes);
// The same over an open file of the given size, read from offset 0 (the file offset is not used).
TorchModelCheck CheckTorchModelFile(int fd, std::uint64_t size);

} // namespace media
