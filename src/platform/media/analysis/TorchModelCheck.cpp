/*
 * Walks a serialized Torch7 object stream once, front to back, and reports whether its structure
 * stays within fixed limits; no weights are kept or interpreted. Two entry points wrap either
 * memory or a file descriptor in one byte source, and a recursive walker descends from the root
 * object, passing the depth down. Objects are recorded by index, so a later reference to one reads
 * no second body and a tensor can look up a storage it shares. A failing step returns false up
 * through the recursion, and the first reason recorded is the one reported.
 */
#include "platform/media/analysis/TorchModelCheck.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

namespace media {

namespace {

// The object tags of the stream.
enum : std::int32_t {
    kNil = 0,
    kNumber = 1,
    kString = 2,
    kTable = 3,
    kTorch = 4,
    kBoolean = 5,
    kFunction = 6,
    kLegacyRecursiveFunction = 7,
    kRecursiveFunction = 8,
};

// The bytes of the model, from memory or through a window over the file.
class CSource {
public:
    // The bytes are borrowed and must outlive the source. An empty view may carry a null pointer,
    // which Read would take for the file form, but with a size of 0 a read of one byte or more is
    // refused before that matters.
    explicit CSource(std::string_view bytes) : m_memory(bytes.data()), m_size(bytes.size()) {}
    CSource(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}

    // Cannot wrap below zero: Read and Skip compare with this value before they advance m_pos.
    std::uint64_t Remaining() const { return m_size - m_pos; }
    // False (nothing read) when fewer than n bytes are left or the file cannot be read.
    bool Read(void* out, std::size_t n) {
        if (n > Remaining())
            return false;
        if (m_memory) {
            std::memcpy(out, m_memory + m_pos, n);
        } else if (!ReadFile(static_cast<char*>(out), n)) {
            return false;
        }
        m_pos += n;
        return true;
    }
    // Moves the position without touching the file, so passing over a large storage costs no I/O.
    bool Skip(std::uint64_t n) {
        if (n > Remaining())
            return false;
        m_pos += n;
        return true;
    }

private:
    static constexpr std::size_t kWindow = std::size_t(64) << 10;

    bool ReadFile(char* out, std::size_t n) {
        // Refills unless the whole range lies in the window. With a window over bytes 0 to 65535,
        // a 4-byte read at 65534 would end at 65538, so the window is reloaded from 65534.
        if (m_pos < m_windowStart || m_pos + n > m_windowStart + m_windowLength) {
            // A request larger than the window, such as a long string, goes straight to the
            // caller's buffer and leaves the window valid for the range it already covers.
            if (n > kWindow)
                return Pread(out, n, m_pos);
            m_window.resize(kWindow);
            // Never less than n here: Read has checked n against Remaining(), and n is at most
            // kWindow.
            const std::size_t want = std::size_t(std::min<std::uint64_t>(kWindow, Remaining()));
            if (!Pread(m_window.data(), want, m_pos))
                return false;
            m_windowStart = m_pos;
            m_windowLength = want;
        }
        std::memcpy(out, m_window.data() + (m_pos - m_windowStart), n);
        return true;
    }
    bool Pread(char* out, std::size_t n, std::uint64_t at) const {
        // pread may deliver fewer bytes than asked, so the loop continues from what has arrived.
        // The explicit offset leaves the descriptor's own position alone.
        for (std::size_t done = 0; done < n;) {
            const ssize_t got = ::pread(m_fd, out + done, n - done, off_t(at + done));
            if (got < 0 && errno == EINTR)
                continue;
            // Zero means the file ends before the size the caller gave; without this exit the loop
            // would never finish.
            if (got <= 0)
                return false;
            done += std::size_t(got);
        }
        return true;
    }

    const char* m_memory = nullptr;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::uint64_t m_pos = 0;
    std::vector<char> m_window;
    // The window covers m_windowLength bytes from this file position. The length starts at 0, so
    // the first read of any bytes fills it.
    std::uint64_t m_windowStart = 0;
    std::size_t m_windowLength = 0;
};

// Element types of tensors and storages, as the importer maps the class names.
enum class Element : std::uint8_t { None, Double, Float, Byte, Char, Short, Int, Long };

// Never returns 0, even for None, because Storage divides by the result.
std::uint64_t ElementBytes(Element e) {
    switch (e) {
    case Element::Double:
    case Element::Long:
        return 8;
    case Element::Float:
    case Element::Int:
        return 4;
    case Element::Short:
        return 2;
    default:
        return 1;
    }
}

// "torch.<T><suffix>": the element type T; None when the name is not of that form, nothing (and
// known false) when T is not a type the importer reads.
Element ElementOf(std::string_view name, std::string_view suffix, bool& known) {
    known = true;
    constexpr std::string_view prefix = "torch.";
    // The length test comes first so that prefix and suffix cannot overlap and neither substr
    // starts past the end. "torch.FloatStorage" with the suffix "Storage" has 18 characters; less
    // 6 and 7, the 5 of "Float" remain.
    if (name.size() < prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - suffix.size()) != suffix)
        return Element::None;
    const std::string_view type =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    static constexpr std::pair<std::string_view, Element> kTypes[] = {
        {"Double", Element::Double}, {"Float", Element::Float}, {"Cuda", Element::Float},
        {"Byte", Element::Byte},     {"Char", Element::Char},   {"Short", Element::Short},
        {"Int", Element::Int},       {"Long", Element::Long},
    };
    for (const auto& [text, element] : kTypes)
        if (type == text)
            return element;
    // The form matched but the type is not in the table, as with "torch.HalfStorage". The flag
    // lets the caller tell this from a name of another form, which also yields None.
    known = false;
    return Element::None;
}

// Only the prefix is compared, so the rest of a module's name is not checked. A name shorter than
// the prefix gives a shorter substr and simply does not match.
bool IsModuleClass(std::string_view name) {
    for (std::string_view prefix : {"nn.", "cunn.", "cudnn.", "fbcunn."})
        if (name.substr(0, prefix.size()) == prefix)
            return true;
    return false;
}

// Good for one walk: the seen objects, the object count and the reason build up over it and are
// not reset. The source is held by reference and must outlive the walker.
class CWalk {
public:
    explicit CWalk(CSource& in) : m_in(in) {}

    TorchModelCheck Run() {
        bool ok = Object(0);
        if (ok && m_in.Remaining() != 0)
            ok = Fail(std::to_string(m_in.Remaining()) + " bytes follow the model's object");
        return {ok, ok ? std::string() : m_reason};
    }

private:
    // What is remembered for each object index. For anything but a storage, the element type stays
    // None, which is how Tensor recognises a reference to a table or a module.
    struct Seen {
        bool reading = false; // a Torch object whose contents are being read
        Element storage = Element::None;
        std::uint64_t elements = 0; // of a storage
    };

    // Returns false so that callers can write "return Fail(...)". Only the first reason is kept,
    // so a later, more general one cannot hide the cause.
    bool Fail(std::string reason) {
        if (m_reason.empty())
            m_reason = std::move(reason);
        return false;
    }
    bool Truncated() { return Fail("the file ends inside the model"); }
    bool Int(std::int32_t& v) { return m_in.Read(&v, sizeof v) || Truncated(); }
    bool Long(std::int64_t& v) { return m_in.Read(&v, sizeof v) || Truncated(); }
    bool Skip(std::uint64_t n) { return m_in.Skip(n) || Truncated(); }

    bool String(std::string& out) {
        std::int32_t n = 0;
        if (!Int(n))
            return false;
        // Checked before the resize, so a declared length cannot cause an allocation above the
        // limit. A negative length becomes a huge unsigned one: -8 turns into 4294967288, which
        // selects the "may hold" wording.
        if (n < 0 || std::uint32_t(n) > kMaxTorchStringBytes || std::uint64_t(n) > m_in.Remaining())
            return Fail("a string declares " + std::to_string(n) + " bytes, more than " +
                        (std::uint32_t(n) > kMaxTorchStringBytes ? "a model's string may hold"
                                                                 : "the file holds"));
        out.resize(std::size_t(n));
        return m_in.Read(out.data(), out.size()) || Truncated();
    }
    // "V <version>" then the class name, or the class name alone in files of version 0.
    bool ClassName(std::string& name) {
        if (!String(name))
            return false;
        // An empty string does not start with "V " and is returned as the class name, which
        // TorchObject then refuses.
        return name.compare(0, 2, "V ") != 0 || String(name);
    }
    // Counts one more object at the depth; false past the bounds.
    bool Enter(int depth) {
        if (depth > kMaxTorchNesting)
            return Fail("objects nested deeper than " + std::to_string(kMaxTorchNesting) +
                        " levels");
        // The count covers the whole stream, not one branch, and includes nils, numbers and mere
        // references, since Object calls this before it reads the tag.
        if (++m_objects > kMaxTorchObjects)
            return Fail("more than " + std::to_string(kMaxTorchObjects) + " objects");
        return true;
    }
    // Whether the index was read before; false with a reason when it is still being read.
    bool Known(std::int32_t index, bool& known) {
        // Only Torch objects are ever marked as being read. A table that contains a reference to
        // itself is therefore just known, while a Torch object met again inside its own body is
        // refused.
        const auto it = m_seen.find(index);
        known = it != m_seen.end();
        if (known && it->second.reading)
            return Fail("object " + std::to_string(index) + " refers to itself");
        return true;
    }

    // Reads one tagged value and leaves the position right behind it. Numbers and booleans are
    // skipped by their fixed sizes; strings are read, so that their length limit applies.
    bool Object(int depth) {
        if (!Enter(depth))
            return false;
        std::int32_t type = 0;
        if (!Int(type))
            return false;
        switch (type) {
        case kNil:
            return true;
        case kNumber:
            return Skip(8);
        case kBoolean:
            return Skip(4);
        case kString: {
            std::string text;
            return String(text);
        }
        case kTable:
            return Table(depth);
        case kTorch: {
            std::int32_t index = 0;
            return Int(index) && TorchObject(index, depth);
        }
        case kFunction:
        case kLegacyRecursiveFunction:
        case kRecursiveFunction:
            return Fail("a Lua function, which a model cannot hold");
        default:
            return Fail("an object of the unknown type " + std::to_string(type));
        }
    }

    bool Table(int depth) {
        std::int32_t index = 0;
        bool known = false;
        if (!Int(index) || !Known(index, known))
            return false;
        if (known)
            return true; // a reference to a table read before
        // Recorded before the entries are read, so that an entry may refer back to this table.
        m_seen[index] = {};
        std::int32_t pairs = 0;
        if (!Int(pairs))
            return false;
        // Each key and each value takes at least its 4-byte tag.
        if (pairs < 0 || std::uint64_t(pairs) * 8 > m_in.Remaining())
            return Fail("a table declares " + std::to_string(pairs) +
                        " entries, more than the file holds");
        for (std::int32_t i = 0; i < pairs; ++i)
            if (!Object(depth + 1) || !Object(depth + 1))
                return false;
        return true;
    }

    bool TorchObject(std::int32_t index, int depth) {
        bool known = false;
        if (!Known(index, known))
            return false;
        if (known)
            return true;
        // Must be set before the body is walked, otherwise Known could not detect a
        // self-reference. It stays set on failure, where the whole walk ends anyway.
        m_seen[index].reading = true;
        std::string name;
        if (!ClassName(name))
            return false;
        bool knownTensor = true, knownStorage = true;
        // A name can end in only one of the two suffixes, so at most one of these results is an
        // element type; a module class gives None for both and leaves both flags true.
        const Element tensor = ElementOf(name, "Tensor", knownTensor);
        const Element storage = ElementOf(name, "Storage", knownStorage);
        bool ok = false;
        if (!knownTensor || !knownStorage)
            ok = Fail("the class \"" + name + "\" has an element type the importer cannot read");
        else if (tensor != Element::None)
            ok = Tensor(tensor, depth);
        else if (storage != Element::None)
            ok = Storage(index, storage);
        else if (IsModuleClass(name))
            ok = Object(depth + 1); // the module's fields
        else
            ok = Fail("the class \"" + name + "\" is not one a model holds");
        if (ok)
            m_seen[index].reading = false;
        return ok;
    }

    bool Storage(std::int32_t index, Element element) {
        std::int64_t count = 0;
        if (!Long(count))
            return false;
        const std::uint64_t bytes = ElementBytes(element);
        // Dividing the remaining bytes avoids overflow in the comparison, and a count that passes
        // makes the multiplication below exact. For 2^40 floats with no bytes left, the limit is 0
        // / 4 = 0 and the storage is refused.
        if (count < 0 || std::uint64_t(count) > m_in.Remaining() / bytes)
            return Fail("a storage declares " + std::to_string(count) +
                        " elements, more than the file holds");
        Seen& seen = m_seen[index];
        seen.storage = element;
        seen.elements = std::uint64_t(count);
        return Skip(std::uint64_t(count) * bytes);
    }

    bool Tensor(Element element, int depth) {
        std::int32_t dims = 0;
        if (!Int(dims))
            return false;
        // Must precede the loops below, which fill arrays of exactly kMaxTorchTensorDims entries.
        if (dims < 0 || dims > kMaxTorchTensorDims)
            return Fail("a tensor of " + std::to_string(dims) + " dimensions");
        std::int64_t sizes[kMaxTorchTensorDims] = {}, strides[kMaxTorchTensorDims] = {};
        std::int64_t offset = 0;
        for (std::int32_t i = 0; i < dims; ++i)
            if (!Long(sizes[i]))
                return false;
        for (std::int32_t i = 0; i < dims; ++i)
            if (!Long(strides[i]))
                return false;
        std::int32_t tag = 0;
        if (!Long(offset) || !Int(tag))
            return false;
        if (tag == kNil)
            return dims == 0 ||
                   Fail("a tensor of " + std::to_string(dims) + " dimensions without a storage");
        if (tag != kTorch)
            return Fail("a tensor whose storage is not a Torch object");
        std::int32_t index = 0;
        bool known = false;
        if (!Int(index) || !Known(index, known))
            return false;
        // A storage written in place is read here rather than through Object, so that its class
        // can be compared with the tensor's element type before its contents. Enter still counts
        // it, one level deeper.
        if (!known) {
            if (!Enter(depth + 1))
                return false;
            m_seen[index].reading = true;
            std::string name;
            bool knownType = true;
            if (!ClassName(name))
                return false;
            if (ElementOf(name, "Storage", knownType) != element)
                return Fail("a tensor's storage is a \"" + name + "\"");
            if (!Storage(index, element))
                return false;
            m_seen[index].reading = false;
        }
        const Seen& storage = m_seen[index];
        // Matters for a storage met earlier, whose type has not been compared with this tensor's.
        // The element is never None here, so a table or module at that index fails too.
        if (storage.storage != element)
            return Fail("a tensor refers to object " + std::to_string(index) +
                        ", which is no storage of its type");
        return Extent(dims, sizes, strides, offset, storage.elements);
    }

    // The elements the importer reads (its last dimension always one element apart) stay inside
    // the storage, and the tensor holds no more elements than its storage.
    bool Extent(std::int32_t dims, const std::int64_t* sizes, const std::int64_t* strides,
                std::int64_t offset, std::uint64_t elements) {
        // Offsets count from 1. An offset just past the last element is let through for the sake
        // of empty tensors; one with elements is caught in the loop below.
        if (offset < 1 || std::uint64_t(offset - 1) > elements)
            return Fail("a tensor starts outside its storage");
        bool empty = dims == 0;
        for (std::int32_t i = 0; i < dims; ++i) {
            if (sizes[i] < 0 || sizes[i] > std::numeric_limits<std::int32_t>::max() ||
                strides[i] < 0)
                return Fail("a tensor has a negative or oversized size or stride");
            empty = empty || sizes[i] == 0;
        }
        if (empty)
            return true;
        // With sizes below 2^31, strides below 2^63 and at most 8 dimensions, neither value can
        // overflow 128 bits.
        unsigned __int128 last = std::uint64_t(offset - 1), count = 1;
        for (std::int32_t i = 0; i < dims; ++i) {
            const std::uint64_t stride = i + 1 == dims
                                             ? std::max<std::uint64_t>(1, std::uint64_t(strides[i]))
                                             : std::uint64_t(strides[i]);
            // Sizes 4 x 4 with strides 4 and 1 from offset 1 give last = 3 * 4 = 12, then 12 + 3 =
            // 15. A storage of 16 elements passes and one of 15 is refused. The separate count
            // catches zero strides, which repeat elements without moving last.
            last += (unsigned __int128)(std::uint64_t(sizes[i]) - 1) * stride;
            count *= std::uint64_t(sizes[i]);
            if (last >= elements || count > elements)
                return Fail("a tensor reaches past the end of its storage");
        }
        return true;
    }

    CSource& m_in;
    std::unordered_map<std::int32_t, Seen> m_seen;
    std::uint32_t m_objects = 0;
    std::string m_reason;
};

} // namespace

TorchModelCheck CheckTorchModelBytes(std::string_view bytes) {
    CSource source(bytes);
    // The result owns its reason text, so the caller may release the bytes once this returns.
    return CWalk(source).Run();
}

// The descriptor stays the caller's; nothing here closes it.
TorchModelCheck CheckTorchModelFile(int fd, std::uint64_t size) {
    CSource source(fd, size);
    return CWalk(source).Run();
}

} // namespace media
