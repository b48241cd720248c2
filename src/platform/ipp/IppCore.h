#pragma once
// The image-primitive layer's common ground: status codes, region sizes, the aligned allocator
// whose failure tests can inject, and the checks every operation makes before it writes.
//
// Operations take each image as a pointer to its first pixel and a step in bytes from one row to
// the next (rows go upward in memory; a step below the row's byte count is an error), and a region
// size shared by all images of the call. They return 0 on success and a negative status otherwise;
// a failed call writes nothing.

#include <cstddef>
#include <cstdint>

namespace qc::ipp {

using Status = int;
constexpr Status kStsNoErr = 0;
constexpr Status kStsBadArgErr = -5;         // an argument outside its range, a non-finite value
constexpr Status kStsSizeErr = -6;           // zero or negative region size, mask larger than it
constexpr Status kStsNullPtrErr = -8;        // a null image, table or buffer
constexpr Status kStsMemAllocErr = -9;       // an allocation failed
constexpr Status kStsStepErr = -14;          // a step below the row's byte count
constexpr Status kStsInterpolationErr = -22; // an interpolation code the operation does not know

struct Size {
    int32_t width = 0;
    int32_t height = 0;
};

struct Rect {
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
};

struct Point {
    int32_t x = 0, y = 0;
};

// Alignment of every block Malloc returns.
constexpr size_t kMallocAlignment = 128;

// A block of at least `bytes` bytes aligned to kMallocAlignment, or null (also when a failure is
// injected). Free with Free.
void* Malloc(size_t bytes);
void Free(void* block);

// While one lives, the allocator lets `successes` more allocations through and fails the others
// (process-wide; tests).
class ScopedAllocationFailure {
public:
    explicit ScopedAllocationFailure(int32_t successes = 0);
    ~ScopedAllocationFailure();
    ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
};

// Allocations that failed because of an injected failure since the process started (tests).
int32_t InjectedAllocationFailures();

// A Malloc'ed block freed when the holder goes.
class AlignedBuffer {
public:
    AlignedBuffer() = default;
    explicit AlignedBuffer(size_t bytes) : m_data(static_cast<uint8_t*>(Malloc(bytes))) {}
    ~AlignedBuffer() { Free(m_data); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    uint8_t* get() const { return m_data; }
    explicit operator bool() const { return m_data != nullptr; }

private:
    uint8_t* m_data = nullptr;
};

} // namespace qc::ipp
